#include "cliplib/clipLibDevice.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cliplib/deviceDataVideo.h"
#include "cliplib/slate.h"
#include "cliplib/userFile.h"
#include "model/clip_desktop.h"
#include "zevezazave/frameRefMapSA.h"

namespace {

constexpr int32_t FirstPictureFrame = 10;  // frames 0 to 9 hold the partition's data
// A data segment, or a part of one written ahead, from this size on starts to reach the disk
// before its trailer is made.
constexpr uint32_t LargeDataSeg = 65536;

bool blackFrame(int32_t frame) { return frame == FrameBlack || frame == FrameBlackSecond; }

uint32_t blocksOf(uint64_t bytes) { return uint32_t((bytes + ClipLibDevice::Block - 1) / ClipLibDevice::Block); }

bool writeAll(int fd, const uint8_t* b, size_t n, off_t at) {
  while (n > 0) {
    const ssize_t w = pwrite(fd, b, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    b += w;
    n -= size_t(w);
    at += w;
  }
  return true;
}

bool readAll(int fd, uint8_t* b, size_t n, off_t at) {
  while (n > 0) {
    const ssize_t r = pread(fd, b, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    b += r;
    n -= size_t(r);
    at += r;
  }
  return true;
}

}  // namespace

ClipLibDevice* ClipLibDevice::open(const char* path, int create, FrameRefMapSA* refMap, int shieldMode) {
  // With the real user's rights and never through a link: the program may run as root, and
  // the file is handed to the user. An existing file must be the user's regular file.
  const int fd = UserFileOpen(path, O_RDWR | O_SYNC, create != 0, 0600, nullptr);
  if (fd < 0) {
    setError(ERROR_OPEN, "%s", "");
    return nullptr;
  }
  ClipLibDevice* d = new (std::nothrow) ClipLibDevice(path, fd, refMap, shieldMode);
  if (!d) {
    close(fd);
    setError(ERROR_MEMORY, "%s", "");
    return nullptr;
  }
  setError(ERROR_NONE, "%s", "");
  return d;
}

ClipLibDevice::ClipLibDevice(const char* path, int fd, FrameRefMapSA* refMap, int shieldMode)
    : ArchivingDevice(path), fd(fd), refMap(refMap), shieldMode(shieldMode) {}

ClipLibDevice::~ClipLibDevice() {
  setError(ERROR_NONE, "%s", "");
  dropUpdate();
  // The file still lists what was wiped since it was last written, and lists nothing stored
  // since: those frames are let go (a failed update kept them for a retry, closing ends that).
  takeBackWiped();
  for (DeviceData* d : unwritten) {
    reference(d->getNbTable(), d->getNbFrames(), -1);
    d->unref();
  }
  if (close(fd) != 0) setError(ERROR_CLOSE, "%s", "");
}

bool ClipLibDevice::beginUpdate() {
  if (updateFd >= 0) return true;
  if (inPlace) {
    // The library's own descriptor writes through to the disk at every write; the update
    // writes through one of its own that does not, and the caller syncs the file once. It is
    // opened by the name, so it must still be the file the device opened with the user's
    // rights: a name swapped since for a link to another file is not written.
    updateFd = ::open(name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {}, own {};
    if (updateFd >= 0 && (fstat(updateFd, &opened) != 0 || fstat(fd, &own) != 0 || opened.st_dev != own.st_dev ||
                          opened.st_ino != own.st_ino)) {
      close(updateFd);
      updateFd = -1;
      errno = EPERM;
    }
    return updateFd >= 0;
  }
  const size_t n = std::strlen(name) + std::strlen(UpdateSuffix) + 1;
  updatePath = new (std::nothrow) char[n];
  if (!updatePath) return false;
  std::snprintf(updatePath, n, "%s%s", name, UpdateSuffix);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    dropUpdate();
    return false;
  }
  // A file left by an update that never finished is stale: the library is what counts.
  unlink(updatePath);
  updateFd = ::open(updatePath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (updateFd < 0 || fchown(updateFd, st.st_uid, st.st_gid) != 0 || fchmod(updateFd, st.st_mode & 07777) != 0) {
    dropUpdate();
    return false;
  }
  // The copy goes through a buffer no larger than the file, left unfilled: every byte of it
  // that is written out has just been read.
  const size_t size = size_t(std::min<off_t>(off_t(1) << 20, st.st_size));
  std::unique_ptr<uint8_t[]> b(size ? new (std::nothrow) uint8_t[size] : nullptr);
  if (size && !b) {
    dropUpdate();
    return false;
  }
  for (off_t at = 0; at < st.st_size;) {
    const size_t n = size_t(std::min<off_t>(off_t(size), st.st_size - at));
    if (!readAll(fd, b.get(), n, at) || !writeAll(updateFd, b.get(), n, at)) {
      dropUpdate();
      return false;
    }
    at += off_t(n);
  }
  return true;
}

void ClipLibDevice::dropUpdate() {
  aheadBytes = 0;
  if (updateFd >= 0) {
    close(updateFd);
    if (updatePath) unlink(updatePath);
    updateFd = -1;
  }
  delete[] updatePath;
  updatePath = nullptr;
}

uint32_t ClipLibDevice::format(int32_t) { return setError(ERROR_NONE, "%s", ""); }

uint32_t ClipLibDevice::seek(Areas area, uint32_t position, IOTypes) {
  setError(ERROR_NONE, "%s", "");
  if (position == NO_BLOCK || area == AREA_SEGMENTS) return 0;
  curArea = area;
  curPos = position;
  return position;
}

uint32_t ClipLibDevice::getSlateSegSize(int32_t) const { return setError(ERROR_NONE, "%s", ""); }
uint32_t ClipLibDevice::getVideoSegSize(int32_t, VideoEncodingTypes) const { return setError(ERROR_NONE, "%s", ""); }
uint32_t ClipLibDevice::getAudioSegSize(int32_t, uint32_t, AudioEncodingTypes) const {
  return setError(ERROR_NONE, "%s", "");
}
uint32_t ClipLibDevice::getDataSegSize(uint32_t bytes) const { return blocksOf(bytes); }

uint32_t ClipLibDevice::getSlateSegDevData(const Slate* const* slates, int32_t nbSlates, DeviceData*& devData) {
  std::vector<DeviceData*> each(size_t(nbSlates > 0 ? nbSlates : 0), nullptr);
  for (int32_t i = 0; i < nbSlates; ++i) {
    const Slate* s = slates[i];
    if (!s || s->getType() != Slate::SLATE_VIDEO) continue;
    auto* d = new DeviceDataVideo;
    d->setNbTable(s->getFrameNbs(), s->getNbFrames());
    d->setProxyFrame(s->getProxyIndex());
    d->ref();
    each[size_t(i)] = d;
  }
  devData = new DeviceDataSlate(each.data(), nbSlates > 0 ? nbSlates : 0);
  devData->ref();
  return setError(ERROR_NONE, "%s", "");
}

uint32_t ClipLibDevice::writeSlateSeg(const Slate* const*, int32_t) { return setError(ERROR_NONE, "%s", ""); }

uint32_t ClipLibDevice::readSlateSeg(Slate** slates, int32_t nbSlates, const DeviceData* devData) {
  const auto* table =
      devData && devData->isA(ClassIdDeviceDataSlate) ? static_cast<const DeviceDataSlate*>(devData) : nullptr;
  for (int32_t i = 0; i < nbSlates; ++i) {
    const DeviceData* e = table ? table->getData(i) : nullptr;
    if (e && e->isA(ClassIdDeviceDataVideo)) {
      const auto* v = static_cast<const DeviceDataVideo*>(e);
      slates[i] = new Slate(Slate::SLATE_VIDEO);
      // The catalogue reads these frames, as a restored clip does.
      std::vector<int32_t> shown(v->getNbTable() ? size_t(std::max(v->getNbFrames(), 0)) : 0);
      for (size_t k = 0; k < shown.size(); ++k) shown[k] = shownFrame(v->getNbTable()[k]);
      slates[i]->setFrameNbs(shown.data(), int32_t(shown.size()));
      slates[i]->setProxyIndex(v->getProxyFrame());
    } else {
      slates[i] = new Slate(Slate::SLATE_EMPTY);
    }
  }
  return setError(ERROR_NONE, "%s", "");
}

// Only into a temporary written in place: a library's update may yet fail before it writes
// its header, and its copy must then hold nothing of it.
void ClipLibDevice::writeDataSegAhead(uint32_t position, uint32_t offset, const uint8_t* data, uint32_t n) {
  aheadBytes = 0;
  if (!inPlace || n < LargeDataSeg || !beginUpdate()) return;
  const off_t at = off_t(position) * Block + offset;
  if (!writeAll(updateFd, data, n, at)) return;
  sync_file_range(updateFd, at, n, SYNC_FILE_RANGE_WRITE);
  aheadPosition = position;
  aheadOffset = offset;
  aheadBytes = n;
}

uint32_t ClipLibDevice::writeDataSeg(uint8_t* buffer, uint32_t bytes) {
  if (bytes == 0) return setError(ERROR_NONE, "%s", "");
  // What was written ahead for this segment, short of its trailer, is not written again; a
  // write over it elsewhere makes it void.
  uint32_t skipFrom = 0, skipTo = 0;
  if (aheadBytes && aheadPosition == curPos) {
    if (bytes >= 4 && aheadOffset + uint64_t(aheadBytes) <= bytes - 4) {
      skipFrom = aheadOffset;
      skipTo = aheadOffset + aheadBytes;
    }
    aheadBytes = 0;
  } else if (aheadBytes && uint64_t(curPos) * Block < uint64_t(aheadPosition) * Block + aheadOffset + aheadBytes &&
             uint64_t(aheadPosition) * Block + aheadOffset < uint64_t(curPos) * Block + bytes) {
    aheadBytes = 0;
  }
  if (!beginUpdate()) return setError(ERROR_WRITE, "%s", "");
  // The file grows as the segment is written: a write past its end extends it.
  const off_t at = off_t(curPos) * Block;
  // The bytes [from, to) but those written ahead.
  auto put = [&](uint32_t from, uint32_t to) {
    const uint32_t end = std::min(to, std::max(from, skipFrom));
    if (end > from && !writeAll(updateFd, buffer + from, end - from, at + off_t(from))) return false;
    from = std::max(from, std::min(to, skipTo));
    return to <= from || writeAll(updateFd, buffer + from, to - from, at + off_t(from));
  };
  // A large segment's body goes to the disk while its checksum is computed, the trailer after
  // it: the update's file is no library until it is synced and renamed.
  const uint32_t body = bytes >= LargeDataSeg ? bytes - 4 : 0;
  if (body) {
    if (!put(0, body)) return setError(ERROR_WRITE, "%s", "");
    sync_file_range(updateFd, at, body, SYNC_FILE_RANGE_WRITE);
  }
  addDataSegTrail(buffer, bytes);
  if (!put(body, bytes)) return setError(ERROR_WRITE, "%s", "");
  writtenEnd = std::max(writtenEnd, at + off_t(bytes));
  setError(ERROR_NONE, "%s", "");
  curPos += blocksOf(bytes);
  return blocksOf(bytes);
}

int ClipLibDevice::duplicateFile() const { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

bool ClipLibDevice::endAtWritten() {
  if (!inPlace) return true;
  struct stat st;
  if (fstat(ioFd(), &st) != 0) return false;
  return st.st_size <= writtenEnd || ftruncate(ioFd(), writtenEnd) == 0;
}

uint32_t ClipLibDevice::readDataSeg(uint8_t* buffer, uint32_t bytes) {
  if (bytes == 0) return setError(ERROR_NONE, "%s", "");
  const off_t at = off_t(curPos) * Block;
  struct stat st;
  if (fstat(ioFd(), &st) != 0 || std::min(st.st_size, inPlace ? writtenEnd : st.st_size) < at + off_t(bytes))
    return setError(ERROR_READ, "%s", "");
  if (!readAll(ioFd(), buffer, bytes, at)) return setError(ERROR_READ, "%s", "");
  if (getDataSegTrail(buffer, bytes) == NO_BLOCK) return NO_BLOCK;
  curPos += blocksOf(bytes);
  return blocksOf(bytes);
}

bool ClipLibDevice::validFrame(int32_t frame) const {
  if (frame >= FirstPictureFrame && frame < refMap->getNbFrames()) return true;
  // The reserved black frames are ordinary clip entries that are never counted.
  if (blackFrame(frame)) return false;
  std::fprintf(stderr, "%s: frame %d is not a picture frame of the partition, skipped.\n", name, int(frame));
  return false;
}

// A number that is no frame of this partition (a library from a larger store, or a damaged
// file) is shown as the black frame, the clip's missing picture: a clip keeps its length and
// its sync with its sound, and no read of it fails.
// Without a partition's map (a segment file read on its own) there is nothing to judge by.
int32_t ClipLibDevice::shownFrame(int32_t frame) const {
  return !refMap || blackFrame(frame) || validFrame(frame) ? frame : FrameBlack;
}

// The picture frames of a table: the table itself when all of them are (the usual case),
// else those of them kept in `good`, each other one but a black frame reported.
std::span<const int32_t> ClipLibDevice::pictureFrames(const int32_t* frames, int32_t n,
                                                      std::vector<int32_t>& good) const {
  if (!frames || n <= 0) return {};
  const int32_t last = refMap->getNbFrames();
  int32_t i = 0;
  while (i < n && frames[i] >= FirstPictureFrame && frames[i] < last) ++i;
  if (i == n) return {frames, size_t(n)};
  good.assign(frames, frames + i);
  for (; i < n; ++i)
    if (validFrame(frames[i])) good.push_back(frames[i]);
  return good;
}

void ClipLibDevice::protect(const int32_t* frames, int32_t n, bool shield) {
  assert(refMap && "refMap");
  std::vector<int32_t> good;
  const std::span<const int32_t> f = pictureFrames(frames, n, good);
  if (shield) refMap->shield(f.data(), int32_t(f.size()));
  else refMap->incRef(f.data(), int32_t(f.size()));
}

void ClipLibDevice::reference(const int32_t* frames, int32_t n, int delta, std::vector<int32_t>* noted) {
  assert(refMap && "refMap");
  std::vector<int32_t> good;
  const std::span<const int32_t> f = pictureFrames(frames, n, good);
  if (delta > 0) refMap->incRef(f.data(), int32_t(f.size()));
  else refMap->decRef(f.data(), int32_t(f.size()));
  if (noted) noted->insert(noted->end(), f.begin(), f.end());
}

void ClipLibDevice::written() {
  if (refMap && !takenBack.empty()) refMap->decRef(takenBack.data(), int32_t(takenBack.size()));
  takenBack.clear();
  wipedFrames.clear();
  for (DeviceData* d : unwritten) d->unref();
  unwritten.clear();
}

void ClipLibDevice::takeBackWiped() {
  if (wipedFrames.empty()) return;
  // A frame freed by the wipe is taken out of the free pool again.
  refMap->incRef(wipedFrames.data(), int32_t(wipedFrames.size()));
  takenBack.insert(takenBack.end(), wipedFrames.begin(), wipedFrames.end());
  wipedFrames.clear();
}

void ClipLibDevice::abandonUpdate() {
  dropUpdate();
  takeBackWiped();
}

uint32_t ClipLibDevice::writeVideoSeg(const int32_t* frames, int32_t nbFrames, VideoEncodingTypes encoding,
                                      const Slate*, DeviceData*& devData) {
  auto* d = new DeviceDataVideo;
  d->setNbTable(frames, nbFrames);
  d->setEncoding(encoding);
  d->ref();
  devData = d;
  protect(frames, nbFrames, shieldMode != 0);
  if (!shieldMode) {
    d->ref();
    unwritten.insert(d);
  }
  return setError(ERROR_NONE, "%s", "");
}

uint32_t ClipLibDevice::readVideoSeg(int32_t* frames, int32_t nbFrames, const DeviceData* devData) {
  if (!devData || devData->getNbFrames() != nbFrames || (nbFrames > 0 && !devData->getNbTable()))
    return setError(ERROR_READ, "%s", "");
  assert(refMap && "refMap");
  if (nbFrames > 0) std::memcpy(frames, devData->getNbTable(), size_t(nbFrames) * sizeof(int32_t));
  // The stored table is left as it is.
  for (int32_t i = 0; i < nbFrames; ++i) frames[i] = shownFrame(frames[i]);
  reference(frames, nbFrames, +1);
  return setError(ERROR_NONE, "%s", "");
}

uint32_t ClipLibDevice::writeAudioSeg(const int32_t* frames, int32_t nbFrames, uint32_t bytes,
                                      AudioEncodingTypes encoding, const Slate*, DeviceData*& devData) {
  auto* d = new DeviceDataAudio;
  d->setNbTable(frames, nbFrames);
  d->setByteSize(bytes);
  d->setEncoding(encoding);
  d->ref();
  devData = d;
  protect(frames, nbFrames, shieldMode != 0);
  if (!shieldMode) {
    d->ref();
    unwritten.insert(d);
  }
  return setError(ERROR_NONE, "%s", "");
}

uint32_t ClipLibDevice::readAudioSeg(int32_t* frames, int32_t nbFrames, const DeviceData* devData) {
  return readVideoSeg(frames, nbFrames, devData);
}

// The end of an update: its file becomes the library.
int ClipLibDevice::flushSegCache() {
  if (updateFd >= 0) {
    if (!inPlace && (fsync(updateFd) != 0 || rename(updatePath, name) != 0)) {
      dropUpdate();
      setError(ERROR_WRITE, "%s", "");
      return -1;
    }
    if (!inPlace) SyncDirectoryOf(name);
    close(fd);
    fd = updateFd;
    updateFd = -1;
    aheadBytes = 0;
    delete[] updatePath;
    updatePath = nullptr;
    written();
  }
  setError(ERROR_NONE, "%s", "");
  return 0;
}

int ClipLibDevice::grabSegCache() {
  setError(ERROR_NONE, "%s", "");
  return 0;
}

uint32_t ClipLibDevice::wipeSeg(uint32_t, DeviceData* devData) {
  if (!shieldMode && devData) {
    const auto made = unwritten.find(devData);
    const bool inFile = made == unwritten.end();
    reference(devData->getNbTable(), devData->getNbFrames(), -1, inFile ? &wipedFrames : nullptr);
    if (!inFile) {
      unwritten.erase(made);
      devData->unref();
    }
  }
  return setError(ERROR_NONE, "%s", "");
}
