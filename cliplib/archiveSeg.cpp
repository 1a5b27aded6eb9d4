/*
 * Holds the frames of video and audio clips as archive segments and moves them between memory, the
 * archiving device and the object stream. Saving runs through save, which sets the first block,
 * lets the subclass's flush seek and write, and then marks the blocks in the archive. Loading goes
 * the other way, seeking to the stored first block and reading the frames into a fresh array.
 * Failures are left in one static error code shared by all segments. A per-thread stack of loans
 * lets video segments hold frames without references of their own until they drop the frames or
 * the loan ends.
 */
#include "cliplib/archiveSeg.h"

#include <ctime>
#include <memory>
#include <new>

#include "cliplib/archive.h"
#include "cliplib/deviceDataVideo.h"
#include "cliplib/slate.h"
#include "model/po_stream.h"
#include "zevezazave/frameRefMap.h"

int ArchiveSeg::error = 0;

namespace {

// References go before the array, since the array is what names the frames. The pointer is passed
// by reference and nulled, so a second call does nothing.
void dropFrames(int32_t*& frames, int32_t n) {
  if (!frames) return;
  decFrameRefs(frames, n);
  delete[] frames;
  frames = nullptr;
}

// A stored frame count, which sizes the array a load allocates, must agree with the device
// data the frames are read through.
bool countFits(PoInput& in, int32_t n, const DeviceData* devData) {
  // Device data that lists 0 frames makes no claim and passes. With 12 listed, a stored count of
  // 10 is marked corrupt, while 12 is accepted.
  if (n < 0 || (devData && devData->getNbFrames() != 0 && devData->getNbFrames() != n)) {
    in.corruptRecord("a segment whose frame count disagrees with its device data");
    return false;
  }
  return true;
}

// The frames a load hands out are those the device data lists or new frames of the store: a
// stored frame count beyond both cannot load, and sizes no array.
bool framesCanLoad(int32_t n, const DeviceData* devData) {
  // For example, 500 frames pass if the device data lists exactly 500, or else if at least 500
  // frames are free in the store. A count of zero or less needs no frames and passes.
  return n <= 0 || (devData && devData->getNbFrames() == n) || n <= getNbFreeFrames();
}

// Puts the device at a segment to be read or written; false, with the device's error, when it
// cannot get there (a read from where it is would give another segment's pictures, a write
// would land over another segment).
bool seekTo(ArchivingDevice& device, uint32_t firstBlock,
            ArchivingDevice::IOTypes type = ArchivingDevice::IO_READ) {
  // The seek must run first, because the error code tested after it is the one it leaves. A seek
  // that returns NO_BLOCK but leaves ERROR_NONE still counts as having arrived.
  return device.seek(ArchivingDevice::AREA_SEGMENTS, firstBlock, type) != NO_BLOCK ||
         ArchivingDevice::error == ArchivingDevice::ERROR_NONE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ArchiveSeg

ArchiveSeg::ArchiveSeg() : id(0L), creationDate(int32_t(time(nullptr))) { error = 0; }

ArchiveSeg::ArchiveSeg(const PbUId& i, const char* n, const char* c, const char* d, long date)
    : id(i), name(n), comment(c), description(d), creationDate(int32_t(date)) {
  // Making a segment clears the shared error code, so a caller must read an earlier failure before
  // constructing another segment.
  error = 0;
}

// The slate belongs to the segment alone and is deleted, while the device data is counted and only
// loses this segment's reference.
ArchiveSeg::~ArchiveSeg() {
  delete slate;
  if (devData) devData->unref();
}

// A tree read from a stream names its comparison by code whatever objects it holds, so this
// one may meet objects that are no segments: they order before every segment, by identity
// among themselves, which keeps the order total and reads nothing past them.
int ArchiveSeg::compareId(const PoBase& a, const PoBase& b) {
  const bool segA = a.isA(ClassIdArchiveSeg), segB = b.isA(ClassIdArchiveSeg);
  if (segA && segB) return static_cast<const ArchiveSeg&>(a).id.cmp(static_cast<const ArchiveSeg&>(b).id);
  if (segA != segB) return segA ? 1 : -1;
  return a.who().cmp(b.who());
}

// Narrows a device's code to the segment's own: an abort stays distinguishable, and other failures
// become ERROR_DEVICE. It stores and returns the same value, so callers can return its result
// directly.
int ArchiveSeg::deviceError(int deviceCode) {
  error = deviceCode == ArchivingDevice::ERROR_NONE      ? ERROR_NONE
          : deviceCode == ArchivingDevice::ERROR_ABORTED ? ERROR_ABORTED
                                                         : ERROR_DEVICE;
  return error;
}

// Takes ownership of the slate. Without the test for the same pointer, setting the current slate
// again would delete it and keep a dangling pointer.
void ArchiveSeg::setSlate(Slate* s) {
  if (s == slate) return;
  delete slate;
  slate = s;
}

// The order of the fields is the stored format and must match read. The inner block ends the base
// part before this class's own fields are written.
PbError ArchiveSeg::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdPoBase);
    PoBase::write(base);
  }
  out << id << name << comment << description;
  out << long(creationDate);
  out << (archive ? archive->getId() : PbUId(0L));
  out << static_cast<unsigned long>(firstBlock) << static_cast<unsigned long>(nbBlocks);
  out.put(devData);
  return 0;
}

// The numbers pass through locals of the wider types that write uses. The archive's id is read
// only to step over it: the archive pointer is not restored here and has to be set through
// setArchive.
PbError ArchiveSeg::read(PoInput& in) {
  poClassRead(in, *this);
  PbUId archiveId(0L);
  long date = creationDate;
  unsigned long first = firstBlock, blocks = nbBlocks;
  in >> id >> name >> comment >> description >> date >> archiveId >> first >> blocks;
  creationDate = int32_t(date);
  firstBlock = uint32_t(first);
  nbBlocks = uint32_t(blocks);
  DeviceData* d = nullptr;
  in >> d;
  // The old device data is released only after the new one has been read from the stream.
  if (devData) devData->unref();
  devData = d;
  return 0;
}

// With three references, the caller's release leaves 2, the archive's own. The extra reference
// keeps the segment alive while remove drops those two, and giving it back then brings the count
// to 0 and deletes the segment.
int ArchiveSeg::unrefArchive() {
  int n = unrefNoDelete();
  if (n == 2 && archive) {
    // Only the table of contents (its array and its tree) holds the segment still.
    ref();
    archive->remove(this);
    n = unrefNoDelete();
  }
  if (n == 0) delete this;
  return n;
}

int ArchiveSeg::load() {
  if (!archive) return error = ERROR_NOT_ON_ARCHIVE;
  return 0;
}

// The base class has no frames to write, so it succeeds without touching the device. Subclasses
// write at firstBlock and set nbBlocks.
int ArchiveSeg::flush(Archive&) { return 0; }

uint32_t ArchiveSeg::getMaxBlocks(const ArchivingDevice&) const { return NO_BLOCK; }

// firstBlock is set before the flush because flush seeks to it. If flush fails, firstBlock is
// reset and archive is not assigned, and the code flush left in error is returned.
int ArchiveSeg::save(Archive& a, uint32_t first) {
  firstBlock = first;
  if (flush(a) != 0) {
    firstBlock = NO_BLOCK;
    return error;
  }
  archive = &a;
  // Marked after the flush, since nbBlocks is then the size actually written, not the estimate of
  // getMaxBlocks.
  a.markBlocks(firstBlock, nbBlocks, 1);
  if (slate) slate->setLocation(a.getDevice().getSegLocation(firstBlock, nbBlocks).text());
  touch();
  return 0;
}

int ArchiveSeg::wipe() {
  if (!archive) return error = ERROR_NOT_ON_ARCHIVE;
  ArchivingDevice& device = archive->getDevice();
  device.seek(ArchivingDevice::AREA_SEGMENTS, firstBlock, ArchivingDevice::IO_WIPE);
  device.wipeSeg(nbBlocks, devData);
  if (devData) devData->unref();
  devData = nullptr;
  // The blocks are released while firstBlock and nbBlocks still name them. Once archive is null, a
  // further load or wipe returns ERROR_NOT_ON_ARCHIVE.
  archive->releaseBlocks(firstBlock, nbBlocks);
  archive = nullptr;
  firstBlock = NO_BLOCK;
  nbBlocks = 0;
  return 0;
}

static PoBase* createArchiveSeg() { return new ArchiveSeg; }
// The qualified call bypasses virtual dispatch, so for an object of a derived class it still reads
// only this class's part.
static PbError readArchiveSeg(PoInput& in, PoBase* obj) { return static_cast<ArchiveSeg*>(obj)->ArchiveSeg::read(in); }
PoClass ArchiveSeg::ignitor(ClassIdArchiveSeg, "ArchiveSeg", createArchiveSeg, readArchiveSeg, ClassIdArchiveSeg);
static PoFunction compareIdFunction(FunctionCodeArchiveSegCompareId, "ArchiveSeg::compareId",
                                    reinterpret_cast<PoAnyFunction>(ArchiveSeg::compareId));

// ---------------------------------------------------------------------------------------------
// VideoArchiveSeg

VideoArchiveSeg::~VideoArchiveSeg() { VideoArchiveSeg::unload(); }

PbError VideoArchiveSeg::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdArchiveSeg);
    ArchiveSeg::write(base);
  }
  out << int(encoding) << int(nbFrames) << int(seqType);
  return 0;
}

PbError VideoArchiveSeg::read(PoInput& in) {
  poClassRead(in, *this);
  int e = encoding, n = nbFrames, s = seqType;
  in >> e >> n >> s;
  // The check comes before any assignment, so a rejected record leaves encoding, nbFrames and
  // seqType as they were.
  if (!countFits(in, n, devData)) return 1;
  encoding = ArchivingDevice::VideoEncodingTypes(e);
  nbFrames = n;
  seqType = FrameSeqType(s);
  return 0;
}

int VideoArchiveSeg::setFrames(int32_t* f, int32_t n, FrameSeqType type) {
  // The old frames must go first, as unload releases them by the old nbFrames. The array passed in
  // must therefore not be the one the segment already holds, which is deleted here.
  unload();
  nbFrames = n > 0 ? n : 0;
  frames = f;
  seqType = type;
  if (frames)
    incFrameRefs(frames, nbFrames);
  touch();
  return 0;
}

int VideoArchiveSeg::setLentFrames(int32_t* f, int32_t n, FrameSeqType type) {
  SegmentFrameLoan* const l = SegmentFrameLoan::current();
  if (!l || !f) return setFrames(f, n, type);
  // Unloading precedes lending because it gives back any earlier loan. In the other order it would
  // cancel the new one.
  unload();
  if (!l->lend(*this)) return setFrames(f, n, type);
  nbFrames = n > 0 ? n : 0;
  frames = f;
  seqType = type;
  touch();
  return 0;
}

// The caller must release the added frame references but not delete the array, which stays the
// segment's. On an unloaded segment the result is null although n still reports the count.
int32_t* VideoArchiveSeg::getFrames(int32_t& n, FrameSeqType& type) {
  if (frames)
    incFrameRefs(frames, nbFrames);
  n = nbFrames;
  type = seqType;
  return frames;
}

// nbFrames is kept, so a segment on an archive can be loaded again later.
void VideoArchiveSeg::unload() {
  if (loan) {
    // The loan's holders keep the frames: the array goes without references.
    loan->giveBack(*this);
    delete[] frames;
    frames = nullptr;
    return;
  }
  dropFrames(frames, nbFrames);
}

int VideoArchiveSeg::load() {
  if (!archive) return error = ERROR_NOT_ON_ARCHIVE;
  if (frames) return 0;
  if (!framesCanLoad(nbFrames, devData)) return deviceError(ArchivingDevice::ERROR_READ);
  // The segment takes the array only once the read has succeeded: a read that fails or raises
  // leaves the segment unloaded, so that the next load reads it again.
  std::unique_ptr<int32_t[]> got(new (std::nothrow) int32_t[size_t(nbFrames > 0 ? nbFrames : 1)]);
  if (!got) return deviceError(ArchivingDevice::ERROR_MEMORY);
  ArchivingDevice& device = archive->getDevice();
  if (!seekTo(device, firstBlock) || device.readVideoSeg(got.get(), nbFrames, devData) == NO_BLOCK)
    return deviceError(ArchivingDevice::error);
  frames = got.release();
  return 0;
}

int VideoArchiveSeg::flush(Archive& a) {
  ArchivingDevice& device = a.getDevice();
  if (!seekTo(device, firstBlock, ArchivingDevice::IO_WRITE)) {
    nbBlocks = 0;
    return deviceError(ArchivingDevice::error);
  }
  // The old device data is dropped only after the seek has succeeded, and the pointer is nulled
  // because the write hands back new data through it.
  if (devData) devData->unref();
  devData = nullptr;
  uint32_t r = device.writeVideoSeg(frames, nbFrames, encoding, slate, devData);
  if (r == NO_BLOCK) {
    nbBlocks = 0;
    return deviceError(ArchivingDevice::error);
  }
  nbBlocks = r;
  return 0;
}

uint32_t VideoArchiveSeg::getMaxBlocks(const ArchivingDevice& device) const {
  return device.getVideoSegSize(nbFrames, encoding);
}

static PoBase* createVideoArchiveSeg() { return new VideoArchiveSeg; }
static PbError readVideoArchiveSeg(PoInput& in, PoBase* obj) {
  return static_cast<VideoArchiveSeg*>(obj)->VideoArchiveSeg::read(in);
}
PoClass VideoArchiveSeg::ignitor(ClassIdVideoArchiveSeg, "VideoArchiveSeg", createVideoArchiveSeg,
                                 readVideoArchiveSeg, ClassIdVideoArchiveSeg);

// ---------------------------------------------------------------------------------------------
// SegmentFrameLoan

namespace {
thread_local SegmentFrameLoan* CurrentLoan = nullptr;
}  // namespace

// Loans nest: each remembers the one it replaces and its destructor restores it, so they must end
// in reverse order on the thread that made them.
SegmentFrameLoan::SegmentFrameLoan() : outer(CurrentLoan) { CurrentLoan = this; }

SegmentFrameLoan::~SegmentFrameLoan() {
  CurrentLoan = outer;
  for (VideoArchiveSeg* s : lent)
    if (s) {
      // A segment still listed here has outlived the loan. It gets its own references and a null
      // loan, so its later unload releases them in the ordinary way.
      s->loan = nullptr;
      if (s->frames) incFrameRefs(s->frames, s->nbFrames);
    }
}

SegmentFrameLoan* SegmentFrameLoan::current() { return CurrentLoan; }

bool SegmentFrameLoan::lend(VideoArchiveSeg& seg) {
  try {
    // Noted before the segment is changed, so running out of memory leaves it untouched and the
    // caller can fall back to setFrames.
    lent.push_back(&seg);
  } catch (const std::bad_alloc&) {
    return false;
  }
  seg.loan = this;
  seg.loanSlot = lent.size() - 1;
  return true;
}

void SegmentFrameLoan::giveBack(VideoArchiveSeg& seg) {
  // The slot is cleared, not erased, so other segments' indices stay valid: with slots 0, 1 and 2
  // in use, giving back 1 leaves the last segment at 2.
  lent[seg.loanSlot] = nullptr;
  seg.loan = nullptr;
}

// ---------------------------------------------------------------------------------------------
// AudioArchiveSeg

AudioArchiveSeg::~AudioArchiveSeg() { AudioArchiveSeg::unload(); }

PbError AudioArchiveSeg::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdArchiveSeg);
    ArchiveSeg::write(base);
  }
  out << int(encoding) << int(nbFrames) << static_cast<unsigned int>(byteSize);
  return 0;
}

PbError AudioArchiveSeg::read(PoInput& in) {
  poClassRead(in, *this);
  int e = encoding, n = nbFrames;
  unsigned b = byteSize;
  in >> e >> n >> b;
  if (!countFits(in, n, devData)) return 1;
  encoding = ArchivingDevice::AudioEncodingTypes(e);
  nbFrames = n;
  byteSize = b;
  return 0;
}

// Works like the video version but also keeps the byte size, which the device needs to size and
// write the segment. Audio frames are not lent, so references are taken at once.
int AudioArchiveSeg::setFrames(int32_t* f, int32_t n, uint32_t bytes) {
  unload();
  nbFrames = n > 0 ? n : 0;
  frames = f;
  byteSize = bytes;
  if (frames)
    incFrameRefs(frames, nbFrames);
  touch();
  return 0;
}

int32_t* AudioArchiveSeg::getFrames(int32_t& n, uint32_t& bytes) {
  if (frames)
    incFrameRefs(frames, nbFrames);
  n = nbFrames;
  bytes = byteSize;
  return frames;
}

void AudioArchiveSeg::unload() { dropFrames(frames, nbFrames); }

int AudioArchiveSeg::load() {
  if (!archive) return error = ERROR_NOT_ON_ARCHIVE;
  if (frames) return 0;
  if (!framesCanLoad(nbFrames, devData)) return deviceError(ArchivingDevice::ERROR_READ);
  // The segment takes the array only once the read has succeeded: a read that fails or raises
  // leaves the segment unloaded, so that the next load reads it again.
  std::unique_ptr<int32_t[]> got(new (std::nothrow) int32_t[size_t(nbFrames > 0 ? nbFrames : 1)]);
  if (!got) return deviceError(ArchivingDevice::ERROR_MEMORY);
  ArchivingDevice& device = archive->getDevice();
  if (!seekTo(device, firstBlock) || device.readAudioSeg(got.get(), nbFrames, devData) == NO_BLOCK)
    return deviceError(ArchivingDevice::error);
  frames = got.release();
  return 0;
}

// As for video, a failed seek or write leaves nbBlocks at 0, and save then resets firstBlock.
int AudioArchiveSeg::flush(Archive& a) {
  ArchivingDevice& device = a.getDevice();
  if (!seekTo(device, firstBlock, ArchivingDevice::IO_WRITE)) {
    nbBlocks = 0;
    return deviceError(ArchivingDevice::error);
  }
  if (devData) devData->unref();
  devData = nullptr;
  uint32_t r = device.writeAudioSeg(frames, nbFrames, byteSize, encoding, slate, devData);
  if (r == NO_BLOCK) {
    nbBlocks = 0;
    return deviceError(ArchivingDevice::error);
  }
  nbBlocks = r;
  return 0;
}

uint32_t AudioArchiveSeg::getMaxBlocks(const ArchivingDevice& device) const {
  return device.getAudioSegSize(nbFrames, byteSize, encoding);
}

static PoBase* createAudioArchiveSeg() { return new AudioArchiveSeg; }
static PbError readAudioArchiveSeg(PoInput& in, PoBase* obj) {
  return static_cast<AudioArchiveSeg*>(obj)->AudioArchiveSeg::read(in);
}
PoClass AudioArchiveSeg::ignitor(ClassIdAudioArchiveSeg, "AudioArchiveSeg", createAudioArchiveSeg,
                                 readAudioArchiveSeg, ClassIdAudioArchiveSeg);
