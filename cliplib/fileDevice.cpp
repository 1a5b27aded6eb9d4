/*
 * Keeps an archive in two files, the header area under the given path and the segments in a second
 * file with .seg added. Slate, data and audio segments are transferred at once at the place the
 * last seek reached. Video segments are queued in the segment cache by writeVideoSeg and
 * readVideoSeg, and their pictures move when flushSegCache or grabSegCache runs. A header update
 * goes into a stage file beside the archive and takes the archive's name at the end of
 * flushSegCache, after the pictures. Shared state is the current descriptor, area and block
 * position, all set by seek.
 */
#include "cliplib/fileDevice.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cliplib/deviceDataVideo.h"
#include "cliplib/slate.h"
#include "cliplib/userFile.h"
#include "base/neighbours.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameIdMap.h"
#include "frames/frames.h"

namespace {

// Rounds up: 0 bytes take no block, 1 byte takes one, and Block + 1 bytes take two. The 64-bit
// argument leaves room for a frame count times a frame size.
uint32_t blocksOf(uint64_t bytes) { return uint32_t((bytes + FileDevice::Block - 1) / FileDevice::Block); }

// Goes on after short writes and after signals, so true means that all n bytes went out. A failure
// part way leaves the earlier bytes in the file.
bool writeAll(int fd, const uint8_t* b, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, b, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    b += w;
    n -= size_t(w);
  }
  return true;
}

// The end of the file before n bytes counts as a failure, so a truncated segment is not taken for
// a whole one.
bool readAll(int fd, uint8_t* b, size_t n) {
  while (n > 0) {
    const ssize_t r = read(fd, b, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    b += r;
    n -= size_t(r);
  }
  return true;
}

}  // namespace

// DeviceDataFrames has no class id to ask for, so the cast rests on the record being one of its
// two derived classes.
const DeviceDataFrames* CopyingFramesOf(const DeviceData* d) {
  if (d && (d->isA(ClassIdDeviceDataVideo) || d->isA(ClassIdDeviceDataAudio)))
    return static_cast<const DeviceDataFrames*>(d);
  return nullptr;
}

// Negative entries hold no frame and are skipped. A frame's id is reset when its last reference
// goes, so a frame that others still use keeps its id.
void CopyingReleaseFrames(const int32_t* frames, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (frames[i] >= 0 && decFrameRef(frames[i]) == 0) resetFrameId(frames[i]);
}

int32_t CopyingTakeFreeFrame() { return getNbFreeFrames() > 0 ? allocFreeFrame() : -1; }

// The frame is entered in the table before the write, so if WriteFrame throws, the release of i +
// 1 entries covers this frame too and the caller has nothing to undo.
void CopyingWriteTakenFrame(int32_t* frames, int32_t i, int32_t frame, void* picture) {
  frames[i] = frame;
  try {
    WriteFrame(frame, picture);
  } catch (...) {
    CopyingReleaseFrames(frames, i + 1);
    throw;
  }
}

// Each comparison adds 0 or 1. The slates must not be null, which holds after
// CopyingSlatesFromDevData has filled the array.
int32_t CopyingSlatePictures(Slate* const* slates, int32_t nbSlates) {
  int32_t pictures = 0;
  for (int32_t i = 0; i < nbSlates; ++i) pictures += slates[i]->getType() == Slate::SLATE_VIDEO;
  return pictures;
}

uint32_t SlatePictureBytes() { return uint32_t(NeighbourVideoFrmByteSize()) / 2; }

// The buffer is shared: a second call may hand out the same memory or replace it, so a picture
// must be used before the next call. The larger buffer is cleared each time and is at least as big
// as both FramePageSize and FrameBufferSize.
uint8_t* CopyingSlateBuffer(uint32_t bytes) {
  if (bytes <= uint32_t(FrameBufferSize)) return FrameA;
  static std::vector<uint8_t> own;
  own.assign(std::max<size_t>(bytes, size_t(std::max(FramePageSize, FrameBufferSize))), 0);
  return own.data();
}

// A slate without a frame is asked to make one; if it still has none, the picture is all zero
// bytes, so the segment keeps its length.
void CopyingSlatePicture(Slate* slate, uint8_t* buffer, uint32_t bytes) {
  if (slate->getSlateFrame() < 0) slate->genSlateFrame(0);
  if (slate->getSlateFrame() < 0) std::memset(buffer, 0, bytes);
  else ReadFrame(slate->getSlateFrame(), buffer);
}

// Each video slate gets a record of at most two entries, all -1: a slate of 120 frames gives two,
// one of a single frame gives one. Other slates leave a null slot, so slot i still belongs to
// slate i. The reference taken on each record passes to the slate record, and the one on the slate
// record to the caller.
DeviceData* CopyingSlateDevData(const Slate* const* slates, int32_t nbSlates) {
  std::vector<DeviceData*> each(size_t(nbSlates > 0 ? nbSlates : 0), nullptr);
  for (int32_t i = 0; i < nbSlates; ++i) {
    if (!slates[i] || slates[i]->getType() != Slate::SLATE_VIDEO) continue;
    const int32_t n = slates[i]->getNbFrames() < 2 ? slates[i]->getNbFrames() : 2;
    std::vector<int32_t> table(size_t(n > 0 ? n : 0), -1);
    auto* d = new DeviceDataVideo;
    d->setNbTable(table.data(), n);
    d->ref();
    each[size_t(i)] = d;
  }
  DeviceData* s = new DeviceDataSlate(each.data(), nbSlates > 0 ? nbSlates : 0);
  s->ref();
  return s;
}

// Puts a new slate in each slot without looking at what was there. A slot becomes a video slate
// when its record is a video one; with no slate record, or past its count, it becomes an empty
// slate.
void CopyingSlatesFromDevData(Slate** slates, int32_t nbSlates, const DeviceData* devData) {
  const auto* table =
      devData && devData->isA(ClassIdDeviceDataSlate) ? static_cast<const DeviceDataSlate*>(devData) : nullptr;
  for (int32_t i = 0; i < nbSlates; ++i) {
    const DeviceData* e = table ? table->getData(i) : nullptr;
    if (e && e->isA(ClassIdDeviceDataVideo)) {
      const int32_t n = e->getNbFrames() < 2 ? e->getNbFrames() : 2;
      std::vector<int32_t> table2(size_t(n > 0 ? n : 0), -1);
      slates[i] = new Slate(Slate::SLATE_VIDEO);
      slates[i]->setFrameNbs(table2.data(), n);
    } else {
      slates[i] = new Slate(Slate::SLATE_EMPTY);
    }
  }
}

FileDevice* FileDevice::open(const char* path) {
  const int fd = UserFileOpen(path, O_RDWR | O_SYNC, true, 0600, nullptr);
  if (fd < 0) {
    setError(ERROR_OPEN, "%s", "");
    return nullptr;
  }
  // Room for the four characters of .seg and the closing zero: a path of 10 characters needs 15
  // bytes.
  const size_t n = std::strlen(path) + 5;
  char* segPath = new (std::nothrow) char[n];
  if (!segPath) {
    close(fd);
    setError(ERROR_MEMORY, "%s", "");
    return nullptr;
  }
  std::snprintf(segPath, n, "%s.seg", path);
  const int segFd = UserFileOpen(segPath, O_RDWR | O_SYNC, true, 0600, nullptr);
  delete[] segPath;
  if (segFd < 0) {
    // From here on a failure has to close what was opened before it, as no device exists yet to
    // own the descriptors.
    close(fd);
    setError(ERROR_OPEN, "%s", "");
    return nullptr;
  }
  FileDevice* d = new (std::nothrow) FileDevice(path, fd, segFd);
  if (!d) {
    close(fd);
    close(segFd);
    setError(ERROR_MEMORY, "%s", "");
    return nullptr;
  }
  setError(ERROR_NONE, "%s", "");
  return d;
}

FileDevice::FileDevice(const char* path, int fd, int segFd) : ArchivingDevice(path), fd(fd), segFd(segFd) {}

FileDevice::~FileDevice() {
  setError(ERROR_NONE, "%s", "");
  // A header update that was not flushed is thrown away here, so the archive keeps its last
  // committed header.
  dropStage();
  if (close(fd) != 0) setError(ERROR_CLOSE, "%s", "");
  if (close(segFd) != 0) setError(ERROR_CLOSE, "%s", "");
}

uint32_t FileDevice::format(int32_t) {
  // The header file is cut first: should the second cut fail, segments without a header remain,
  // not a header that lists missing segments.
  if (ftruncate(fd, 0) != 0 || ftruncate(segFd, 0) != 0) return setError(ERROR_FORMAT, "%s", "");
  setError(ERROR_NONE, "%s", "");
  return 0x7FFFFFFE;
}

static std::string stagePath(const char* name) { return std::string(name) + FileDevice::StageSuffix; }

// A new file beside the archive, the real user's as the archive is, with the archive's mode;
// an update begun before and never flushed is dropped.
bool FileDevice::beginStage() {
  dropStage();
  const std::string path = stagePath(name);
  unlink(path.c_str());  // left by an update that never ended: the archive is what counts
  bool created = false;
  stageFd = UserFileOpen(path.c_str(), O_RDWR, true, 0600, &created);
  struct stat st;
  // The stage counts if this call created it, and it takes the archive's permission bits because
  // it will replace the archive.
  if (stageFd >= 0 && created && fstat(fd, &st) == 0 && fchmod(stageFd, st.st_mode & 07777) == 0) return true;
  // The close and unlink in dropStage may change errno, so the reason for the failure is kept
  // across them.
  const int e = errno;
  dropStage();
  errno = e;
  return false;
}

// The written update becomes the archive: on the disk, then under its name.
int FileDevice::commitStage() {
  if (stageFd < 0) return 0;
  const std::string path = stagePath(name);
  // The data is forced to disk before the rename, so the archive's name does not come to stand for
  // contents still in memory. If either step fails, the old archive stays under its name.
  if (fsync(stageFd) != 0 || rename(path.c_str(), name) != 0) {
    dropStage();
    return -1;
  }
  SyncDirectoryOf(name);
  // The old descriptor refers to the file that the rename replaced, so the stage's descriptor
  // takes its place, also as the current one unless that is the segment file.
  close(fd);
  fd = stageFd;
  stageFd = -1;
  if (curFd != segFd) curFd = fd;
  return 0;
}

void FileDevice::dropStage() {
  if (stageFd < 0) return;
  // The current descriptor is moved off the stage before the close, so that it does not go on
  // naming a closed file.
  if (curFd == stageFd) curFd = fd;
  close(stageFd);
  stageFd = -1;
  unlink(stagePath(name).c_str());
}

uint32_t FileDevice::seek(Areas area, uint32_t position, IOTypes type) {
  setError(ERROR_NONE, "%s", "");
  curArea = area;
  // No position: no segment of frames is read until the next seek.
  if (position == NO_BLOCK) {
    curPos = NO_BLOCK;
    return 0;
  }
  // A seek that fails leaves no file to transfer with: the reads and writes after it fail,
  // where they would go on in the file the last seek reached.
  curFd = -1;
  // Each header seek for writing begins a new, empty stage, so a second one discards what was
  // written after the first. A header has to be written after a single seek.
  if (area == AREA_HEADER && type == IO_WRITE && !beginStage()) return setError(ERROR_SEEK, "%s", "");
  // While a stage is open, a header seek for reading also goes to the stage.
  const int target = area == AREA_HEADER ? (stageFd >= 0 ? stageFd : fd) : segFd;
  if (lseek(target, off_t(position) * Block, SEEK_SET) < 0) return setError(ERROR_SEEK, "%s", "");
  curFd = target;
  curPos = position;
  return position;
}

// Counts a picture for each slate, also for those that store none: three slates of which two are
// video reserve three pictures and write two.
uint32_t FileDevice::getSlateSegSize(int32_t nbSlates) const {
  return blocksOf(uint64_t(nbSlates > 0 ? nbSlates : 0) * SlatePictureBytes());
}
uint32_t FileDevice::getDataSegSize(uint32_t bytes) const { return blocksOf(bytes); }
uint32_t FileDevice::getVideoSegSize(int32_t nbFrames, VideoEncodingTypes) const {
  return blocksOf(uint64_t(nbFrames > 0 ? nbFrames : 0) * uint32_t(FrameByteSize));
}
uint32_t FileDevice::getAudioSegSize(int32_t, uint32_t bytes, AudioEncodingTypes) const { return blocksOf(bytes); }

uint32_t FileDevice::getSlateSegDevData(const Slate* const* slates, int32_t nbSlates, DeviceData*& devData) {
  devData = CopyingSlateDevData(slates, nbSlates);
  setError(ERROR_NONE, "%s", "");
  return getSlateSegSize(nbSlates);
}

uint32_t FileDevice::writeSlateSeg(const Slate* const* slates, int32_t nbSlates) {
  const uint32_t bytes = SlatePictureBytes();
  if (curFd < 0) return setError(ERROR_WRITE, "%s", "");
  showMessage("Writing slate segment.");
  for (int32_t i = 0; i < nbSlates; ++i) {
    // The const is dropped because CopyingSlatePicture may have the slate generate its frame.
    Slate* s = const_cast<Slate*>(slates[i]);
    if (!s || s->getType() != Slate::SLATE_VIDEO) continue;
    uint8_t* picture = CopyingSlateBuffer(bytes);
    CopyingSlatePicture(s, picture, bytes);
    // Pictures follow each other without padding and without a mark for skipped slates;
    // readSlateSeg relies on the device data to tell which slates have one.
    if (!writeAll(curFd, picture, bytes)) return setError(ERROR_WRITE, "%s", "");
  }
  clearMessage();
  setError(ERROR_NONE, "%s", "");
  return getSlateSegSize(nbSlates);
}

uint32_t FileDevice::readSlateSeg(Slate** slates, int32_t nbSlates, const DeviceData* devData) {
  const uint32_t bytes = SlatePictureBytes();
  // The slates come first, since their types decide how many frames are needed. After a failure
  // below they remain in the caller's array.
  CopyingSlatesFromDevData(slates, nbSlates, devData);
  // Each video slate takes a frame of its own for its picture.
  if (getNbFreeFrames() < CopyingSlatePictures(slates, nbSlates)) return setError(ERROR_READ, "No free frame left to read into.");
  if (curFd < 0) return setError(ERROR_READ, "%s", "");
  showMessage("Reading slate segment.");
  for (int32_t i = 0; i < nbSlates; ++i) {
    if (slates[i]->getType() != Slate::SLATE_VIDEO) continue;
    uint8_t* picture = CopyingSlateBuffer(bytes);
    if (!readAll(curFd, picture, bytes)) return setError(ERROR_READ, "%s", "");
    slates[i]->setSlateFrame(reinterpret_cast<uint32_t*>(picture));
  }
  clearMessage();
  setError(ERROR_NONE, "%s", "");
  return getSlateSegSize(nbSlates);
}

// Sets aside 2 MiB and one fragment before comparing. With 4096-byte fragments and 1000 available,
// 1000 - 512 - 1 = 487 are left, and 1 MiB of new blocks needs 256 + 1, so it fits; with 600
// available 87 are left and it does not. The signed type lets a nearly full disk go below zero
// instead of wrapping.
bool FileDevice::roomFor(uint64_t fragmentSize, uint64_t available, uint32_t newBlocks) {
  if (fragmentSize == 0) return false;
  const int64_t u = int64_t(fragmentSize);
  const int64_t left = int64_t(available) - 2097152 / u - 1;
  return !(left < (int64_t(Block) * newBlocks) / u + 1);
}

uint32_t FileDevice::notEnoughSpace(uint32_t blocks) {
  if (blocks == 0 || curArea == AREA_HEADER) return setError(ERROR_NONE, "%s", "");
  struct stat st;
  if (fstat(segFd, &st) != 0) return setError(ERROR_SPACE, "%s", "");
  const uint64_t fileBlocks = (uint64_t(st.st_size) + Block - 1) / Block;
  uint32_t fresh = blocks;
  // Blocks inside the file are overwritten and need no new space. In a file of 100 blocks, 15
  // blocks written at 90 have 10 inside and ask for 5 new ones.
  if (curPos < fileBlocks) {
    const uint64_t inside = fileBlocks - curPos;
    if (blocks <= inside) return setError(ERROR_NONE, "%s", "");
    fresh = uint32_t(blocks - inside);
  }
  struct statvfs vs;
  if (fstatvfs(segFd, &vs) != 0) return setError(ERROR_SPACE, "%s", "");
  if (!roomFor(vs.f_frsize, vs.f_bavail, fresh)) {
    showAuxMessage("No more disk space to write the segment.");
    return setError(ERROR_SPACE, "%s", "");
  }
  return setError(ERROR_NONE, "%s", "");
}

uint32_t FileDevice::writeDataSeg(uint8_t* buffer, uint32_t bytes) {
  if (bytes == 0) return setError(ERROR_NONE, "%s", "");
  if (curFd < 0) return setError(ERROR_WRITE, "%s", "");
  if (notEnoughSpace(blocksOf(bytes)) == NO_BLOCK) return NO_BLOCK;
  // The trail is added using the caller's buffer, so it has to be done before the buffer is
  // written.
  addDataSegTrail(buffer, bytes);
  showMessage("Writing data segment.");
  if (!writeAll(curFd, buffer, bytes)) return setError(ERROR_WRITE, "%s", "");
  clearMessage();
  setError(ERROR_NONE, "%s", "");
  // curPos moves by whole blocks while the file offset moved by bytes, so after a segment that
  // does not fill its last block a seek must come before the next.
  curPos += blocksOf(bytes);
  return blocksOf(bytes);
}

uint32_t FileDevice::readDataSeg(uint8_t* buffer, uint32_t bytes) {
  if (bytes == 0) return setError(ERROR_NONE, "%s", "");
  if (curFd < 0) return setError(ERROR_READ, "%s", "");
  showMessage("Reading data segment.");
  if (!readAll(curFd, buffer, bytes)) return setError(ERROR_READ, "%s", "");
  clearMessage();
  // The trail can be checked once the whole segment is in the buffer. If it does not hold, curPos
  // stays at the segment's start.
  if (getDataSegTrail(buffer, bytes) == NO_BLOCK) return NO_BLOCK;
  curPos += blocksOf(bytes);
  return blocksOf(bytes);
}

// Transfers no picture: it makes the caller's record, with one reference, and queues the frame
// numbers. flushSegments reads the pictures by number later, so the frames must keep their
// contents until then.
uint32_t FileDevice::writeVideoSeg(const int32_t* frames, int32_t nbFrames, VideoEncodingTypes encoding,
                                   const Slate*, DeviceData*& devData) {
  auto* d = new DeviceDataVideo;
  d->setNbTable(frames, nbFrames);
  d->setEncoding(encoding);
  d->setIdTable(0);
  d->ref();
  devData = d;
  if (nbFrames <= 0) return setError(ERROR_NONE, "%s", "");
  // Repeats were blanked by setIdTable, so each picture is stored once: frames {5, 7, 5} queue {5,
  // 7} and take the blocks of two frames.
  std::vector<int32_t> stored;
  for (int32_t i = 0; i < nbFrames; ++i)
    if (d->getNbTable()[i] >= 0) stored.push_back(d->getNbTable()[i]);
  const uint32_t size = blocksOf(uint64_t(stored.size()) * uint32_t(FrameByteSize));
  auto* cached = new DeviceDataVideo;
  cached->setNbTable(stored.data(), int32_t(stored.size()));
  // The entry is queued while curPos still stands at the segment's start; the position moves on
  // afterwards.
  addSegCacheEntry(size, cached);
  curPos += size;
  setError(ERROR_NONE, "%s", "");
  return size;
}

// Finds or takes a frame for each entry and queues the pictures still to be read; frames taken
// here get their contents in grabSegCache. For numbers {5, 7, -1} whose first and third ids agree,
// and no id in memory, two frames are taken and tagged, and the third entry gets another reference
// to the first.
uint32_t FileDevice::readVideoSeg(int32_t* frames, int32_t nbFrames, const DeviceData* devData) {
  const DeviceDataFrames* d = CopyingFramesOf(devData);
  if (!d || d->getNbFrames() != nbFrames || (nbFrames > 0 && (!d->getNbTable() || curPos == NO_BLOCK)))
    return setError(ERROR_READ, "%s", "");
  std::vector<int32_t> listed;
  for (int32_t i = 0; i < nbFrames; ++i) {
    const int32_t tagged = d->getTaggedFrameNb(i);
    if (tagged < 0) {
      const int32_t f = CopyingTakeFreeFrame();
      if (f < 0) {
        CopyingReleaseFrames(frames, i);
        return setError(ERROR_READ, "No free frame left to read into.");
      }
      d->tagFrameNb(f, i);
      frames[i] = f;
      listed.push_back(f);
    } else {
      frames[i] = incFrameRef(tagged);
      // The picture is in memory already but still lies in the segment, so -1 makes grabSegCache
      // step over it. A repeat, with -1 in the stored table, has no picture in the segment and is
      // not listed.
      if (d->getNbTable()[i] >= 0) listed.push_back(-1);
    }
  }
  const uint32_t size = blocksOf(uint64_t(listed.size()) * uint32_t(FrameByteSize));
  auto* cached = new DeviceDataVideo;
  cached->setNbTable(listed.data(), int32_t(listed.size()));
  addSegCacheEntry(size, cached);
  curPos += size;
  setError(ERROR_NONE, "%s", "");
  return size;
}

uint32_t FileDevice::writeAudioSeg(const int32_t* frames, int32_t nbFrames, uint32_t bytes,
                                   AudioEncodingTypes encoding, const Slate*, DeviceData*& devData) {
  // The record reaches the caller before the checks, so devData carries a reference even when the
  // write fails.
  auto* d = new DeviceDataAudio;
  d->setByteSize(bytes);
  d->setEncoding(encoding);
  d->ref();
  devData = d;
  // A track without frames (a tone, made again from its clip) stores nothing and takes no
  // blocks; its segment reads back as empty.
  if (nbFrames <= 0) return setError(ERROR_NONE, "%s", "");
  // Bytes beyond what the frames hold could not be written: a short write, refused whole.
  if (uint64_t(nbFrames) * uint32_t(FrameByteSize) < bytes) return setError(ERROR_WRITE, "%s", "");
  const uint32_t size = blocksOf(bytes);
  if (notEnoughSpace(size) == NO_BLOCK) return NO_BLOCK;
  if (curFd < 0) return setError(ERROR_WRITE, "%s", "");
  showMessage("Writing audio segment.");
  uint32_t left = bytes;
  for (int32_t i = 0; i < nbFrames && left > 0; ++i) {
    // The last piece may be part of a frame: with F bytes to a frame, 2F + 100 bytes in three
    // frames go out as F, F and 100.
    const uint32_t n = left < uint32_t(FrameByteSize) ? left : uint32_t(FrameByteSize);
    ReadFrame(frames[i], FrameA);
    if (!writeAll(curFd, FrameA, n)) return setError(ERROR_WRITE, "%s", "");
    left -= n;
  }
  clearMessage();
  setError(ERROR_NONE, "%s", "");
  return size;
}

uint32_t FileDevice::readAudioSeg(int32_t* frames, int32_t nbFrames, const DeviceData* devData) {
  if (!devData || !devData->isA(ClassIdDeviceDataAudio)) return setError(ERROR_READ, "%s", "");
  if (nbFrames <= 0) return setError(ERROR_NONE, "%s", "");  // nothing was stored
  if (curFd < 0) return setError(ERROR_READ, "%s", "");
  // The byte count comes from the record and is checked against the frames asked for, so reading
  // stays within nbFrames whole frames.
  const uint32_t bytes = static_cast<const DeviceDataAudio*>(devData)->getByteSize();
  if (uint64_t(nbFrames) * uint32_t(FrameByteSize) < bytes || (nbFrames > 0 && curPos == NO_BLOCK))
    return setError(ERROR_READ, "%s", "");
  showMessage("Reading audio segment.");
  uint32_t left = bytes;
  for (int32_t i = 0; i < nbFrames; ++i) {
    const uint32_t n = left < uint32_t(FrameByteSize) ? left : uint32_t(FrameByteSize);
    if (n > 0 && !readAll(curFd, FrameA, n)) {
      CopyingReleaseFrames(frames, i);
      return setError(ERROR_READ, "%s", "");
    }
    // The frame is taken after its bytes have been read, so a failed read has just the earlier i
    // frames to release.
    const int32_t f = CopyingTakeFreeFrame();
    if (f < 0) {
      CopyingReleaseFrames(frames, i);
      return setError(ERROR_READ, "No free frame left to read into.");
    }
    CopyingWriteTakenFrame(frames, i, f, FrameA);
    left -= n;
  }
  clearMessage();
  setError(ERROR_NONE, "%s", "");
  return blocksOf(bytes);
}

// Writes the cached segments' pictures; then an update of the header area written aside
// becomes the archive, or is dropped when the pictures could not be written.
int FileDevice::flushSegCache() {
  // The pictures go before the header, so a committed header does not name pictures whose writing
  // failed.
  const int r = flushSegments();
  if (r != 0) {
    dropStage();
    return r;
  }
  if (commitStage() != 0) {
    setError(ERROR_WRITE, "%s", "");
    return -1;
  }
  return 0;
}

int FileDevice::flushSegments() {
  sortSegCache();
  int32_t total = 0;
  for (int32_t i = 0; i < segCacheCount; ++i) total += segCache[size_t(i)].data->getNbFrames();
  userInterrupt();
  int32_t r = 0;
  for (int32_t i = 0; i < segCacheCount; ++i) {
    const SegCacheEntry& e = segCache[size_t(i)];
    // One seek per segment is enough, since a segment's frames lie one after the other. A failed
    // seek drops the whole queue, so nothing is tried again on the next flush.
    if (seek(AREA_SEGMENTS, e.pos, IO_WRITE) == NO_BLOCK) {
      resetSegCache();
      return -1;
    }
    const int32_t* table = e.data->getNbTable();
    for (int32_t k = 0; k < e.data->getNbFrames(); ++k) {
      showMessage("Writing frame %d of %d.", int(++r), int(total));
      // The table has no negative entries here, as writeVideoSeg queued just the stored frames.
      ReadFrame(table[k], FrameA);
      if (!writeAll(segFd, FrameA, size_t(FrameByteSize))) {
        resetSegCache();
        setError(ERROR_WRITE, "%s", "");
        return -1;
      }
      // Asked after each frame, so a stop takes effect between two whole pictures. The -1 makes
      // flushSegCache drop the header update, and the old header stays in force.
      if (userInterrupt()) {
        resetSegCache();
        setError(ERROR_ABORTED, "%s", "");
        return -1;
      }
    }
  }
  clearMessage();
  resetSegCache();
  setError(ERROR_NONE, "%s", "");
  return 0;
}

// Fills the frames that readVideoSeg queued; until this returns 0 their pictures cannot be relied
// on.
int FileDevice::grabSegCache() {
  userInterrupt();
  sortSegCache();
  int32_t total = 0;
  for (int32_t i = 0; i < segCacheCount; ++i) total += segCache[size_t(i)].data->getNbFrames();
  int32_t r = 0;
  for (int32_t i = 0; i < segCacheCount; ++i) {
    const SegCacheEntry& e = segCache[size_t(i)];
    if (seek(AREA_SEGMENTS, e.pos, IO_READ) == NO_BLOCK) {
      resetSegCache();
      return -1;
    }
    const int32_t* table = e.data->getNbTable();
    for (int32_t k = 0; k < e.data->getNbFrames(); ++k) {
      showMessage("Reading frame %d of %d.", int(++r), int(total));
      // An entry of -1 moves the file on by one frame, which keeps the next read in step: for {-1,
      // 12} the first picture is passed over and the second goes into frame 12.
      if (table[k] < 0) {
        if (lseek(segFd, off_t(FrameByteSize), SEEK_CUR) < 0) {
          resetSegCache();
          setError(ERROR_SEEK, "%s", "");
          return -1;
        }
      } else {
        if (!readAll(segFd, FrameA, size_t(FrameByteSize))) {
          resetSegCache();
          setError(ERROR_READ, "%s", "");
          return -1;
        }
        WriteFrame(table[k], FrameA);
      }
      if (userInterrupt()) {
        resetSegCache();
        setError(ERROR_ABORTED, "%s", "");
        return -1;
      }
    }
  }
  clearMessage();
  resetSegCache();
  setError(ERROR_NONE, "%s", "");
  return 0;
}

// Nothing is erased: the segment's bytes stay in the file until other segments are written over
// them.
uint32_t FileDevice::wipeSeg(uint32_t, DeviceData*) { return setError(ERROR_NONE, "%s", ""); }
