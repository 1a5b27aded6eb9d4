/*
 * Stores segments of slates, data, video and audio on a tape as runs of whole fixed-size blocks
 * and reads them back. open() builds the device; a caller then seeks, and the segment methods move
 * bytes through read() and write(), which split them into single-block calls that advance curPos.
 * Area, position and direction are remembered between calls, so a segment call must follow a seek
 * or a transfer that left the tape at the segment's first block. Segment methods return a count of
 * blocks, or NO_BLOCK after a failure with the cause passed to setError.
 */
#include "cliplib/unixTapeDevice.h"

#include <errno.h>
#include <fcntl.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "cliplib/deviceDataVideo.h"
#include "cliplib/fileDevice.h"
#include "cliplib/slate.h"
#include "platform/tape/tape.h"
#include "base/neighbours.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameIdMap.h"
#include "frames/frames.h"

// With frames of 1000000 bytes, a drive maximum of 262144 gives 262144, while a maximum of 0 or of
// 600000 gives 500000. A frame size below 2 gives 0, which open() refuses.
uint32_t UnixTapeDevice::chooseBlockSize(uint32_t frameBytes, int32_t driveMax) {
  const uint32_t half = frameBytes / 2;
  return driveMax > 0 && uint32_t(driveMax) < half ? uint32_t(driveMax) : half;
}

UnixTapeDevice* UnixTapeDevice::open(const char* path) {
  const int fd = TapeOpen(path, O_RDWR);
  if (fd < 0) {
    std::perror("ERROR_OPEN");
    setError(ERROR_OPEN, "%s", "");
    return nullptr;
  }
  TapeBlockInfo info{};
  if (TapeIoctl(fd, MTIOCGETBLKINFO, &info) != 0) {
    std::perror("MTIOCGETBLKINFO");
    TapeClose(fd);
    setError(ERROR_OPEN, "%s", "");
    return nullptr;
  }
  const uint32_t blockSize = chooseBlockSize(uint32_t(NeighbourVideoFrmByteSize()), info.maxblksz);
  TapeOp fixed{5, int32_t(blockSize)};
  // A zero size is caught before the ioctl, because the constructor later divides by it. errno is
  // set by hand in that case so that perror has a cause to print.
  if (blockSize == 0 || TapeIoctl(fd, MTSCSI_SETFIXED, &fixed) != 0) {
    if (blockSize == 0) errno = EINVAL;
    std::perror("MTSCSI_SETFIXED");
    TapeClose(fd);
    setError(ERROR_OPEN, "%s", "");
    return nullptr;
  }
  UnixTapeDevice* d = new (std::nothrow) UnixTapeDevice(path, fd, blockSize);
  // Without blockBuf the destructor neither rewinds nor closes, so the descriptor is closed here.
  // The error is set after the delete because the destructor resets it to ERROR_NONE.
  if (!d || !d->blockBuf) {
    delete d;
    TapeClose(fd);
    setError(ERROR_MEMORY, "%s", "");
    return nullptr;
  }
  setError(ERROR_NONE, "%s", "");
  return d;
}

// frameBlocks is rounded up, so a stored frame begins on a block of its own: 1000 bytes in blocks
// of 300 take (1000 + 299) / 300 = 4 blocks. It relies on blockSize being above 0.
UnixTapeDevice::UnixTapeDevice(const char* path, int fd, uint32_t blockSize)
    : ArchivingDevice(path),
      fd(fd),
      blockSize(blockSize),
      blockBuf(new (std::nothrow) uint8_t[blockSize]()),
      frameBlocks(uint32_t((uint64_t(uint32_t(FrameByteSize)) + blockSize - 1) / blockSize)) {}

// blockBuf doubles as the sign that open() succeeded and that this object owns the descriptor. A
// failed rewind still goes on to the close, and either failure leaves ERROR_CLOSE set.
UnixTapeDevice::~UnixTapeDevice() {
  setError(ERROR_NONE, "%s", "");
  if (blockBuf) {
    showMessage("Rewinding tape.");
    if (!operation(MTREW, 1, "MTREW")) setError(ERROR_CLOSE, "%s", "");
    clearMessage();
    if (TapeClose(fd) != 0) {
      std::perror("ERROR_CLOSE");
      setError(ERROR_CLOSE, "%s", "");
    }
  }
  delete[] blockBuf;
}

// The error code is left to the callers, since the same failed rewind is ERROR_FORMAT in format(),
// ERROR_SEEK in seek() and ERROR_CLOSE in the destructor.
bool UnixTapeDevice::operation(short op, int32_t count, const char* label) {
  TapeOp o{op, count};
  if (TapeIoctl(fd, MTIOCTOP, &o) == 0) return true;
  std::perror(label);
  return false;
}

// A short read is a failure too, and curPos moves on only for a full block. lastIO changes even
// when the read fails, so a later seek for writing starts with a rewind.
uint32_t UnixTapeDevice::readBlock(uint8_t* buffer) {
  lastIO = IO_READ;
  const ssize_t n = TapeRead(fd, buffer, blockSize);
  if (n == ssize_t(blockSize)) {
    ++curPos;
    return setError(ERROR_NONE, "%s", "");
  }
  if (n < 0) std::perror("ERROR_READ");
  else std::printf("ERROR_READ: %d bytes\n", int(n));
  return setError(ERROR_READ, "%s", "");
}

uint32_t UnixTapeDevice::writeBlock(const uint8_t* buffer) {
  lastIO = IO_WRITE;
  // Worked out anew for each block: a block in the header area clears it, which tells seek() that
  // a file mark already stands between the two areas.
  wroteSegs = curArea == AREA_SEGMENTS ? 1 : 0;
  const ssize_t n = TapeWrite(fd, buffer, blockSize);
  if (n == ssize_t(blockSize)) {
    // A block written in file 0 ends the recorded data there, after any failed segment.
    if (wroteSegs) cutAt = NO_BLOCK;
    ++curPos;
    return setError(ERROR_NONE, "%s", "");
  }
  // Gives up the whole segment, not just the failed block: if a segment begun at block 40 fails at
  // block 47, cutAt becomes 40 and the next header seek puts the mark there.
  if (wroteSegs) cutAt = segStart;
  if (n < 0) std::perror("ERROR_WRITE");
  else std::printf("ERROR_WRITE: %d bytes\n", int(n));
  return setError(ERROR_WRITE, "%s", "");
}

uint32_t UnixTapeDevice::read(uint8_t* buffer, uint32_t bytes) {
  uint32_t at = 0;
  for (; bytes - at >= blockSize; at += blockSize)
    if (readBlock(buffer + at) == NO_BLOCK) return NO_BLOCK;
  // The tape moves whole blocks, so the tail goes through blockBuf and only the wanted bytes are
  // copied, which keeps the caller's buffer from being overrun. For 1000 bytes in blocks of 300,
  // three blocks are read directly and 100 bytes come from the fourth.
  if (at < bytes) {
    if (readBlock(blockBuf) == NO_BLOCK) return NO_BLOCK;
    std::memcpy(buffer + at, blockBuf, bytes - at);
  }
  return 0;
}

uint32_t UnixTapeDevice::write(const uint8_t* buffer, uint32_t bytes) {
  uint32_t at = 0;
  for (; bytes - at >= blockSize; at += blockSize)
    if (writeBlock(buffer + at) == NO_BLOCK) return NO_BLOCK;
  if (at < bytes) {
    // The rest of the last block is zeroed first, or bytes of an earlier transfer left in blockBuf
    // would go to the tape.
    std::memset(blockBuf, 0, blockSize);
    std::memcpy(blockBuf, buffer + at, bytes - at);
    if (writeBlock(blockBuf) == NO_BLOCK) return NO_BLOCK;
  }
  return 0;
}

// Leaves an empty segment area: one block is written at the start, which fails here if the tape
// does not accept it, and after a rewind a file mark takes its place. The tape then stands behind
// the mark, at block 0 of the header area, as curArea and curPos record.
uint32_t UnixTapeDevice::format(int32_t megabytes) {
  showMessage("Rewinding tape.");
  if (!operation(MTREW, 1, "MTREW")) return setError(ERROR_FORMAT, "%s", "");
  const ssize_t n = TapeWrite(fd, blockBuf, blockSize);
  if (n != ssize_t(blockSize)) {
    if (n < 0) std::perror("ERROR_FORMAT");
    else std::printf("ERROR_FORMAT: %d bytes\n", int(n));
    return setError(ERROR_FORMAT, "%s", "");
  }
  if (!operation(MTREW, 1, "MTREW")) return setError(ERROR_FORMAT, "%s", "");
  clearMessage();
  if (!operation(MTWEOF, 1, "MTWEOF")) return setError(ERROR_FORMAT, "%s", "");
  lastIO = IO_WRITE;
  curArea = AREA_HEADER;
  curPos = 0;
  cutAt = NO_BLOCK;
  setError(ERROR_NONE, "%s", "");
  // A count past NO_BLOCK (a drive of small blocks) is held just below it: NO_BLOCK is a failure.
  const double blocks = std::floor(0.85 * double(megabytes) * 1048576.0 / double(blockSize));
  return blocks < 0 ? uint32_t(-1) : uint32_t(std::min(blocks, double(NO_BLOCK - 1)));
}

uint32_t UnixTapeDevice::seek(Areas area, uint32_t position, IOTypes type) {
  setError(ERROR_NONE, "%s", "");
  // After the rewind the tape stands at block 0 of the segment area. lastIO itself is not changed
  // here but by the next block moved or mark written, so a second seek in the new direction before
  // any transfer rewinds again.
  if (int(type) != lastIO) {
    showMessage("Rewinding tape.");
    if (!operation(MTREW, 1, "MTREW")) return setError(ERROR_SEEK, "%s", "");
    clearMessage();
    curArea = AREA_SEGMENTS;
    curPos = 0;
  }
  // No position: the direction is set, and no segment of frames is read until the next seek.
  if (position == NO_BLOCK) {
    curPos = NO_BLOCK;
    return 0;
  }
  // Segments handled one after another need no tape motion, because curPos has already advanced to
  // the end of the previous one.
  if (area == curArea && position == curPos) return position;
  showMessage("Seeking to segment.");
  bool ok;
  if (area == AREA_HEADER) {
    assert(position == 0 && "position == 0");
    if (curArea == AREA_HEADER) {
      // Going back over the mark and forward across it again puts the tape at the first block of
      // the header area, wherever in that area it stood.
      ok = operation(MTBSF, 1, "MTBSF") && operation(MTFSF, 1, "MTFSF");
    } else if (!wroteSegs) {
      // The mark that ends the segment area is still in place, so skipping to just past it is
      // enough.
      ok = operation(MTFSF, 1, "MTFSF");
    } else if (cutAt != NO_BLOCK) {
      ok = operation(MTSEEK, int32_t(cutAt), "MTSEEK") && operation(MTWEOF, 1, "MTWEOF");
      if (ok) cutAt = NO_BLOCK;
      // Writing a mark counts as a write even if this seek was for reading, so the next seek for
      // reading rewinds.
      lastIO = IO_WRITE;
    } else {
      // Writing into the segment area discards what followed on the tape, including the old mark
      // and header. The end of the recorded data is therefore the end of the last segment, and a
      // new mark there opens the header area.
      ok = operation(MTEOM, 1, "MTEOM") && operation(MTWEOF, 1, "MTWEOF");
      lastIO = IO_WRITE;
    }
  } else {
    // Tape file 0 starts at the beginning of the tape, so a segment position is also the drive's
    // block number and can be used from either area.
    ok = operation(MTSEEK, int32_t(position), "MTSEEK");
  }
  if (!ok) return setError(ERROR_SEEK, "%s", "");
  clearMessage();
  curArea = area;
  curPos = position;
  return position;
}

uint32_t UnixTapeDevice::getSlateSegSize(int32_t nbSlates) const {
  return uint32_t((uint64_t(nbSlates > 0 ? nbSlates : 0) * SlatePictureBytes() + blockSize - 1) / blockSize);
}
// The sum is formed in 64 bits, so a byte count near the 32-bit limit does not wrap. 601 bytes in
// blocks of 300 take 3 blocks.
uint32_t UnixTapeDevice::getDataSegSize(uint32_t bytes) const {
  return uint32_t((uint64_t(bytes) + blockSize - 1) / blockSize);
}
// Counts every frame as stored. writeVideoSeg returns less when its table has entries of -1.
uint32_t UnixTapeDevice::getVideoSegSize(int32_t nbFrames, VideoEncodingTypes) const {
  return uint32_t(nbFrames > 0 ? nbFrames : 0) * frameBlocks;
}
// Whole frames take frameBlocks each and the remainder is rounded up separately, matching the
// writes of writeAudioSeg. With frames of 1000 bytes and blocks of 300, 2500 bytes take 2 x 4 + 2
// = 10 blocks.
uint32_t UnixTapeDevice::getAudioSegSize(int32_t, uint32_t bytes, AudioEncodingTypes) const {
  const uint32_t fbs = uint32_t(FrameByteSize);
  if (fbs == 0) return 0;
  return uint32_t((uint64_t(bytes % fbs) + blockSize - 1) / blockSize) + (bytes / fbs) * frameBlocks;
}

uint32_t UnixTapeDevice::getSlateSegDevData(const Slate* const* slates, int32_t nbSlates, DeviceData*& devData) {
  devData = CopyingSlateDevData(slates, nbSlates);
  setError(ERROR_NONE, "%s", "");
  return getSlateSegSize(nbSlates);
}

uint32_t UnixTapeDevice::writeSlateSeg(const Slate* const* slates, int32_t nbSlates) {
  // writeBlock copies this to cutAt if a block fails, so it has to be set before the first write.
  segStart = curPos;
  const uint32_t bytes = SlatePictureBytes();
  showMessage("Writing slate segment.");
  for (int32_t i = 0; i < nbSlates; ++i) {
    Slate* s = const_cast<Slate*>(slates[i]);
    if (!s || s->getType() != Slate::SLATE_VIDEO) continue;
    uint8_t* picture = CopyingSlateBuffer(bytes);
    CopyingSlatePicture(s, picture, bytes);
    if (write(picture, bytes) == NO_BLOCK) return NO_BLOCK;
  }
  clearMessage();
  setError(ERROR_NONE, "%s", "");
  return getSlateSegSize(nbSlates);
}

uint32_t UnixTapeDevice::readSlateSeg(Slate** slates, int32_t nbSlates, const DeviceData* devData) {
  const uint32_t bytes = SlatePictureBytes();
  // Comes first because the slates' types, used by the frame count and the loop below, depend on
  // it.
  CopyingSlatesFromDevData(slates, nbSlates, devData);
  // Each video slate takes a frame of its own for its picture.
  if (getNbFreeFrames() < CopyingSlatePictures(slates, nbSlates)) return setError(ERROR_READ, "No free frame left to read into.");
  showMessage("Reading slate segment.");
  for (int32_t i = 0; i < nbSlates; ++i) {
    if (slates[i]->getType() != Slate::SLATE_VIDEO) continue;
    uint8_t* picture = CopyingSlateBuffer(bytes);
    if (read(picture, bytes) == NO_BLOCK) return NO_BLOCK;
    slates[i]->setSlateFrame(reinterpret_cast<uint32_t*>(picture));
  }
  clearMessage();
  setError(ERROR_NONE, "%s", "");
  return getSlateSegSize(nbSlates);
}

uint32_t UnixTapeDevice::writeDataSeg(uint8_t* buffer, uint32_t bytes) {
  segStart = curPos;
  if (bytes == 0) return setError(ERROR_NONE, "%s", "");
  // Works on the caller's buffer in place and must run before the write. readDataSeg passes the
  // same byte count to getDataSegTrail.
  addDataSegTrail(buffer, bytes);
  showMessage("Writing data segment.");
  if (write(buffer, bytes) == NO_BLOCK) return NO_BLOCK;
  clearMessage();
  setError(ERROR_NONE, "%s", "");
  return getDataSegSize(bytes);
}

uint32_t UnixTapeDevice::readDataSeg(uint8_t* buffer, uint32_t bytes) {
  if (bytes == 0) return setError(ERROR_NONE, "%s", "");
  showMessage("Reading data segment.");
  if (read(buffer, bytes) == NO_BLOCK) return NO_BLOCK;
  clearMessage();
  // Even when all blocks arrived, the segment counts as read only if this call does not return
  // NO_BLOCK.
  if (getDataSegTrail(buffer, bytes) == NO_BLOCK) return NO_BLOCK;
  return getDataSegSize(bytes);
}

// devData is handed over with a reference before anything is written, so the caller holds one
// after a failure or an abort too. Entries of -1 in the table store no picture: five entries with
// two of -1 and 4 blocks a frame give 12 blocks.
uint32_t UnixTapeDevice::writeVideoSeg(const int32_t* frames, int32_t nbFrames, VideoEncodingTypes encoding,
                                       const Slate*, DeviceData*& devData) {
  segStart = curPos;
  auto* d = new DeviceDataVideo;
  d->setNbTable(frames, nbFrames);
  d->setEncoding(encoding);
  d->setIdTable(0);
  d->ref();
  devData = d;
  userInterrupt();
  uint32_t written = 0;
  for (int32_t i = 0; i < nbFrames; ++i) {
    showMessage("Writing frame %d of %d.", int(i + 1), int(nbFrames));
    const int32_t f = d->getNbTable()[i];
    if (f != -1) {
      ReadFrame(f, FrameA);
      if (write(FrameA, uint32_t(FrameByteSize)) == NO_BLOCK) return NO_BLOCK;
      ++written;
    }
    if (userInterrupt()) return setError(ERROR_ABORTED, "%s", "");
  }
  clearMessage();
  setError(ERROR_NONE, "%s", "");
  return written * frameBlocks;
}

uint32_t UnixTapeDevice::readVideoSeg(int32_t* frames, int32_t nbFrames, const DeviceData* devData) {
  const DeviceDataFrames* d = CopyingFramesOf(devData);
  // The table and a known tape position are needed only when there are frames to read.
  if (!d || d->getNbFrames() != nbFrames || (nbFrames > 0 && (!d->getNbTable() || curPos == NO_BLOCK)))
    return setError(ERROR_READ, "%s", "");
  userInterrupt();
  uint32_t pictures = 0;
  for (int32_t i = 0; i < nbFrames; ++i) {
    showMessage("Reading frame %d of %d.", int(i + 1), int(nbFrames));
    const int32_t tagged = d->getTaggedFrameNb(i);
    if (tagged < 0) {
      if (read(FrameA, uint32_t(FrameByteSize)) == NO_BLOCK) {
        CopyingReleaseFrames(frames, i);
        return NO_BLOCK;
      }
      // A frame is taken only after its picture has been read, so a failed read has just the
      // entries before i to release.
      const int32_t f = CopyingTakeFreeFrame();
      if (f < 0) {
        CopyingReleaseFrames(frames, i);
        return setError(ERROR_READ, "No free frame left to read into.");
      }
      CopyingWriteTakenFrame(frames, i, f, FrameA);
      d->tagFrameNb(f, i);
      ++pictures;
    } else {
      // The frame is already in the store, but its picture still lies on the tape. It is read and
      // dropped so that the next read begins at the next picture.
      if (d->getNbTable()[i] != -1) {
        if (read(FrameA, uint32_t(FrameByteSize)) == NO_BLOCK) {
          CopyingReleaseFrames(frames, i);
          return NO_BLOCK;
        }
        ++pictures;
      }
      // The entry shares an existing frame, so it takes its own reference, which
      // CopyingReleaseFrames can give back if a later step fails.
      frames[i] = incFrameRef(tagged);
    }
    if (userInterrupt()) {
      // Entry i is already filled at this point, hence i + 1 where the failures above pass i.
      CopyingReleaseFrames(frames, i + 1);
      return setError(ERROR_ABORTED, "%s", "");
    }
  }
  saveFrameIdMap();
  clearMessage();
  setError(ERROR_NONE, "%s", "");
  return pictures * frameBlocks;
}

uint32_t UnixTapeDevice::writeAudioSeg(const int32_t* frames, int32_t nbFrames, uint32_t bytes,
                                       AudioEncodingTypes encoding, const Slate*, DeviceData*& devData) {
  segStart = curPos;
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
  showMessage("Writing audio segment.");
  uint32_t left = bytes;
  // Stops when the bytes run out, so surplus frames are not written. 2500 bytes in frames of 1000
  // go out as 1000, 1000 and 500.
  for (int32_t i = 0; i < nbFrames && left > 0; ++i) {
    const uint32_t n = left < uint32_t(FrameByteSize) ? left : uint32_t(FrameByteSize);
    ReadFrame(frames[i], FrameA);
    if (write(FrameA, n) == NO_BLOCK) return NO_BLOCK;
    left -= n;
  }
  clearMessage();
  setError(ERROR_NONE, "%s", "");
  return getAudioSegSize(nbFrames, bytes, encoding);
}

uint32_t UnixTapeDevice::readAudioSeg(int32_t* frames, int32_t nbFrames, const DeviceData* devData) {
  // The type is checked before the static_cast below, which does no check of its own.
  if (!devData || !devData->isA(ClassIdDeviceDataAudio)) return setError(ERROR_READ, "%s", "");
  if (nbFrames <= 0) return setError(ERROR_NONE, "%s", "");  // nothing was stored
  const uint32_t bytes = static_cast<const DeviceDataAudio*>(devData)->getByteSize();
  if (uint64_t(nbFrames) * uint32_t(FrameByteSize) < bytes || (nbFrames > 0 && curPos == NO_BLOCK))
    return setError(ERROR_READ, "%s", "");
  showMessage("Reading audio segment.");
  uint32_t left = bytes;
  // Runs over all entries, unlike the write loop: those past the stored bytes read nothing but
  // still take a frame, so that each entry of `frames` holds one on success.
  for (int32_t i = 0; i < nbFrames; ++i) {
    const uint32_t n = left < uint32_t(FrameByteSize) ? left : uint32_t(FrameByteSize);
    if (n > 0 && read(FrameA, n) == NO_BLOCK) {
      CopyingReleaseFrames(frames, i);
      return NO_BLOCK;
    }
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
  return getAudioSegSize(nbFrames, bytes, AUDIO_ENCODING_DEFAULT);
}

// Writes go straight to the tape and nothing is held back between calls, so there is nothing to
// flush here or to fetch in grabSegCache.
int UnixTapeDevice::flushSegCache() {
  setError(ERROR_NONE, "%s", "");
  return 0;
}
int UnixTapeDevice::grabSegCache() {
  setError(ERROR_NONE, "%s", "");
  return 0;
}
// Reports success with no blocks and leaves the tape untouched, in keeping with appendOnly().
uint32_t UnixTapeDevice::wipeSeg(uint32_t, DeviceData*) { return setError(ERROR_NONE, "%s", ""); }
