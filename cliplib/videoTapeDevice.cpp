/*
 * Archives slates, pictures, sound and plain bytes on a tape deck, placing each segment by a frame
 * count from an origin timecode that open() sets. What goes to or comes from the tape passes
 * through a short-lived staging clip, handed to the deck by record() or filled by capture().
 * Slates and data segments move at once, while video segments are only queued and move when
 * flushSegCache or grabSegCache joins neighbouring ones into runs. Bytes, and the sound built on
 * them, are drawn into frames by the tape coder and recorded in several copies. seek() must give a
 * position first, and curPos then advances by the size of each segment handled.
 */
#include "cliplib/videoTapeDevice.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

#include "cliplib/deviceDataVideo.h"
#include "cliplib/fileDevice.h"
#include "cliplib/slate.h"
#include "desktop/audio.h"
#include "desktop/desktop.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"
#include "frames/memory.h"

// The deck and its panel are reached only through these hooks. One left null is skipped or
// replaced by a default at the place of use, so a new call needs the same test.
VideoTapeNeighbourHooks VideoTapeNeighbours;

// Timecode of tape position 0, set by open() and added to positions by tapeTime. It is static, so
// a second open() moves the origin for every device object.
int32_t VideoTapeDevice::initialTimecodeH = 0;
int32_t VideoTapeDevice::initialTimecodeM = 0;
int32_t VideoTapeDevice::initialTimecodeS = 0;
int32_t VideoTapeDevice::initialTimecodeF = 0;
// The deck's stop-on-exit setting as open() found it, put back by the destructor or by a failed
// open.
int32_t VideoTapeDevice::savedStopOnExit = 0;

namespace {

const VideoTapeNeighbourHooks& vtr() { return VideoTapeNeighbours; }

// Gives the deck time to act between commands; without a sleep hook there is no wait at all.
void pause(unsigned seconds) {
  if (vtr().sleep) vtr().sleep(seconds);
}

// The failure texts of one segment kind, by transfer result 1 to 3.
enum SegKinds { SEG_SLATE = 0, SEG_DATA = 1, SEG_VIDEO = 2 };
const char* const DumpTexts[3][3] = {
    {"SLATE SEGMENT DUMP USER ABORTED.", "SLATE SEGMENT DUMP VTR ABORTED.", "SLATE SEGMENT DUMP DUPLICATED FRAMES."},
    {"DATA SEGMENT DUMP USER ABORTED.", "DATA SEGMENT DUMP VTR ABORTED.", "DATA SEGMENT DUMP DUPLICATED FRAMES."},
    {"VIDEO SEGMENT DUMP USER ABORTED.", "VIDEO SEGMENT DUMP VTR ABORTED.", "VIDEO SEGMENT DUMP DUPLICATED FRAMES."},
};
const char* const CaptureTexts[3][3] = {
    {"SLATE SEGMENT CAPTURE USER ABORTED.", "SLATE SEGMENT CAPTURE VTR ABORTED.",
     "SLATE SEGMENT CAPTURE DROPPED FRAMES."},
    {"DATA SEGMENT CAPTURE USER ABORTED.", "DATA SEGMENT CAPTURE VTR ABORTED.", "DATA SEGMENT CAPTURE DROPPED FRAMES."},
    {"VIDEO SEGMENT CAPTURE USER ABORTED.", "VIDEO SEGMENT CAPTURE VTR ABORTED.",
     "VIDEO SEGMENT CAPTURE DROPPED FRAMES."},
};
// Results run from 1 and the table from 0, so result 2 of SEG_DATA gives "DATA SEGMENT DUMP VTR
// ABORTED.". A result outside 1 to 3 gives an empty text rather than a read past the table.
const char* dumpText(SegKinds kind, int32_t result) {
  return result >= 1 && result <= 3 ? DumpTexts[kind][result - 1] : "";
}
// Also takes the -1 that capture() returns when its prepare step fails, which gives an empty text.
const char* captureText(SegKinds kind, int32_t status) {
  return status >= 1 && status <= 3 ? CaptureTexts[kind][status - 1] : "";
}

// A staging clip that meets a full frame store gives up the transfer rather than have the
// frame store raise its error with the clip half built.
const char FullStoreText[] = "NO FREE FRAME FOR THE STAGING CLIP.";

// Menus pushed by pushVtr, so that popVtr pops only what was pushed.
std::vector<bool> PushedMenus;

// The clip on the staging reel, or -1 when it has gone (a stopped capture deletes it).
int16_t stagingIndex(const ClipRecord* rec) {
  // The pointer is only compared with the clips on the reel, never followed, so it may be stale.
  if (!rec) return -1;
  for (int16_t i = 0; i < ReelClipCount(VideoTapeDevice::StagingReel); ++i)
    if (ReelClipAt(VideoTapeDevice::StagingReel, i) == rec) return i;
  return -1;
}

// The staging clip of one transfer: deleted (its frame references with it) when the transfer
// is over, however it ends.
class StagingClip {
 public:
  StagingClip() = default;
  // Not copyable: two holders of one clip would both try to delete it.
  StagingClip(const StagingClip&) = delete;
  StagingClip& operator=(const StagingClip&) = delete;
  // On an unwinding error the clip still goes; a second error while it goes is dropped.
  ~StagingClip() {
    try {
      release();
    } catch (...) {
    }
  }

  // A new empty clip on reel 17, made the destination clip.
  void create() {
    // A clip still held from an earlier attempt goes first, or the reel would keep it with its
    // frames.
    release();
    DestinationReel = VideoTapeDevice::StagingReel;
    rec = ReelAllocateClip(VideoTapeDevice::StagingReel, 0, -1);
  }
  // Takes ownership of a clip that the front end made during a capture.
  void adopt(ClipRecord* taken) {
    release();
    rec = taken;
  }
  // Appends an entry for a frame whose reference the clip takes over.
  void append(int32_t frame) {
    // Relies on ClipAllocateFrames leaving ClipFramePtr at the entry it has just added; nothing
    // may move that global between the two lines.
    ClipAllocateFrames(rec, 1);
    ClipFramePtr->No = frame;
  }
  // Appends a frame the clip shares: one more reference on it.
  void share(int32_t frame) { append(incFrameRef(frame)); }
  // May be called repeatedly: the clip is looked up on the reel first, and nothing is deleted when
  // it has already gone.
  void release() {
    const int16_t at = stagingIndex(rec);
    if (at >= 0) ClipDelete(VideoTapeDevice::StagingReel, at);
    rec = nullptr;
  }
  ClipRecord* get() const { return rec; }
  int32_t frames() const { return rec ? rec->Frames : 0; }

 private:
  ClipRecord* rec = nullptr;
};

// The trailer the writer put in the last 4 of a data segment's bytes: version 1 and the CRC of
// the bytes before, or version 0 with no CRC, as archives written before the CRC have. The
// groups' checksums add bytes up, so bytes that moved within a group pass them.
bool trailerHolds(const uint8_t* buffer, uint32_t bytes) {
  // Must come before the subtractions below, which would wrap around for fewer than 4 bytes.
  if (bytes < 4) return false;
  const uint8_t* t = buffer + bytes - 4;
  // Both trailer fields have the high byte first: 00 01 12 34 reads as version 1 with CRC 0x1234.
  const int version = t[0] << 8 | t[1];
  return version == 0 || (version == 1 && (t[2] << 8 | t[3]) == ArchivingDevice::computeCrc16(buffer, bytes - 4));
}

// Deck work entered for one transfer and left however it ends.
class DeckWork {
 public:
  // With enter false the object does nothing, for a caller that has already entered deck work
  // itself.
  explicit DeckWork(bool enter) : entered(enter) {
    if (entered) VideoTapeDevice::pushVtr();
  }
  DeckWork(const DeckWork&) = delete;
  DeckWork& operator=(const DeckWork&) = delete;
  ~DeckWork() {
    try {
      leave();
    } catch (...) {
    }
  }
  // The flag makes a second call harmless, so the destructor can follow an explicit leave().
  // Called directly it lets a deck error out, which the destructor would swallow.
  void leave() {
    if (entered) VideoTapeDevice::popVtr();
    entered = false;
  }

 private:
  bool entered;
};

// The segment cache emptied however a flush or grab ends, a raised deck error included: an
// entry left queued would take part in the next transfer, the other way round.
class SegCacheReset {
 public:
  explicit SegCacheReset(ArchivingDevice& device) : device(device) {}
  SegCacheReset(const SegCacheReset&) = delete;
  SegCacheReset& operator=(const SegCacheReset&) = delete;
  ~SegCacheReset() { device.resetSegCache(); }

 private:
  ArchivingDevice& device;
};

// Records the staging clip at `position`: up to three attempts while the deck aborts or
// duplicates frames. The result of the last attempt (0 done); the clip is deleted.
int32_t record(StagingClip& staging, uint32_t position, const char* progress) {
  const int32_t n = staging.frames();
  // Starts as the "VTR aborted" result, which also stands when there is no dump hook.
  int32_t result = 2;
  {
    // The inner block ends deck work before the staging clip is deleted below.
    DeckWork work(true);
    ArchivingDevice::showAuxMessage(progress);
    int32_t h, m, s, f;
    VideoTapeDevice::tapeTime(position, &h, &m, &s, &f);
    for (int32_t attempt = 0; attempt < VideoTapeDevice::Attempts; ++attempt) {
      VideoTapeDevice::displayTimecodes(h, m, s, f, n);
      // Set again for each attempt, since the deck finds its source through this global.
      DestinationClipPtr = staging.get();
      result = vtr().VtrDump ? vtr().VtrDump(h, m, s, f, n) : 2;
      // Done (0) and stopped by the user (1) both end the loop; only a deck abort or duplicated
      // frames are worth another try.
      if (result == 0 || result == 1) break;
    }
    ArchivingDevice::showAuxMessage("");
  }
  staging.release();
  return result;
}

// Captures n frames at `position` into the staging clip: a clip the front end makes
// (`prepare` null) or the one `prepare` builds before each attempt. Up to three attempts
// while the deck aborts or drops frames; the last status (0 done).
int32_t capture(StagingClip& staging, uint32_t position, int32_t n, const char* progress, bool enterDeckWork,
                const std::function<bool()>& prepare) {
  int32_t status = 2;
  DeckWork work(enterDeckWork);
  ArchivingDevice::showAuxMessage(progress);
  int32_t h, m, s, f;
  VideoTapeDevice::tapeTime(position, &h, &m, &s, &f);
  for (int32_t attempt = 0; attempt < VideoTapeDevice::Attempts; ++attempt) {
    VideoTapeDevice::displayTimecodes(h, m, s, f, n);
    if (prepare) {
      if (!prepare()) {
        // Matches none of the deck's own results, so captureText gives no text for it.
        status = -1;
        break;
      }
    } else {
      // Whatever an earlier attempt left goes before the front end makes a new clip; -1 says that
      // no existing clip is the destination.
      staging.release();
      DestinationReel = VideoTapeDevice::StagingReel;
      DestinationClip = -1;
    }
    // The last argument tells the deck whether to make the clip itself (1) or to fill the one that
    // prepare built (0).
    ClipRecord* got = vtr().VtrCapture ? vtr().VtrCapture(h, m, s, f, n, prepare ? 0 : 1) : nullptr;
    status = vtr().VtrCaptureStatus ? *vtr().VtrCaptureStatus : 2;
    if (got && status == 0) {
      // Only a clip the front end made changes hands here; one from prepare already belongs to the
      // staging object.
      if (!prepare) staging.adopt(got);
      break;
    }
    if (status == 0) status = 2;  // no clip came back: the deck gave up
    if (status == 1) break;
  }
  ArchivingDevice::showAuxMessage("");
  return status;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening and deck work

VideoTapeDevice* VideoTapeDevice::open() {
  // Finds the deck, rewinds and plays it to read a timecode, and sets the archive origin from
  // that. Every exit after the stop-on-exit flag is cleared must either go through giveUp, which
  // undoes what was entered, or return a device whose destructor restores the flag.
  char* name = vtr().VtrGetName ? vtr().VtrGetName() : nullptr;
  if (!name) {
    setError(ERROR_NO_DEVICE, "%s", "");
    return nullptr;
  }
  int32_t* stopOnExit = vtr().VtrStopOnExit;
  savedStopOnExit = stopOnExit ? *stopOnExit : 0;
  // Cleared for as long as the device is open; the saved value comes back when it closes.
  if (stopOnExit) *stopOnExit = 0;
  bool entered = false;
  // Undoes only what has been done so far: `entered` decides whether there is deck work to leave.
  // The error is set last, so that it is the one the caller finds.
  auto giveUp = [&](int code) -> VideoTapeDevice* {
    showAuxMessage("");
    if (entered) popVtr();
    if (stopOnExit) *stopOnExit = savedStopOnExit;
    setError(code, "%s", "");
    return nullptr;
  };
  try {
    pushVtr();
    entered = true;
    showMessage("Accessing %s.", name);
    showAuxMessage("Rewinding to beginning of archives.");
    if (vtr().VtrRewind) vtr().VtrRewind();
    pause(3);
    if (vtr().VtrAwaitStatus && vtr().VtrAwaitStatus(0x20, 0, 1) == 0) return giveUp(ERROR_ABORTED);
    if (vtr().VtrPlay) vtr().VtrPlay();
    pause(1);
    if (vtr().VtrPlay) vtr().VtrPlay();
    if (vtr().VtrAwaitStatus && vtr().VtrAwaitStatus(0x04, 1, 0) == 0) return giveUp(ERROR_ABORTED);
    pause(4);
    if (vtr().VtrLocationRequest) vtr().VtrLocationRequest(1);
    if (vtr().VtrPause) vtr().VtrPause();
    const int32_t h = vtr().VtrHours ? *vtr().VtrHours : 0, m = vtr().VtrMinutes ? *vtr().VtrMinutes : 0,
                  s = vtr().VtrSeconds ? *vtr().VtrSeconds : 0, f = vtr().VtrFrames ? *vtr().VtrFrames : 0;
    int32_t th = h, tm = m, ts = s, tf = f;
    // Adds 1 minute 25 seconds to where the tape stands, and the lines below drop the seconds and
    // frames. From 01:00:40:00 the sum is 01:02:05:00 and the origin 01:02:00:00. At most a minute
    // is dropped, so the origin stays at least 25 seconds ahead of the timecode read.
    if (vtr().VtrTimeCodeAdd) vtr().VtrTimeCodeAdd(&th, &tm, &ts, &tf, h, m, s, f, 0, 1, 25, 0);
    initialTimecodeH = th;
    initialTimecodeM = tm;
    initialTimecodeS = 0;
    initialTimecodeF = 0;
    showAuxMessage("");
    // Cleared before the pop: if popVtr raises an error, the giveUp in the handler must not pop a
    // second time.
    entered = false;
    popVtr();
  } catch (...) {
    // Restores the panel and the deck setting, then lets the error carry on to the caller.
    giveUp(ERROR_OPEN);
    throw;
  }
  VideoTapeDevice* d = new (std::nothrow) VideoTapeDevice();
  // Deck work has been left by now, so here giveUp only restores the stop-on-exit setting and sets
  // the error.
  if (!d) return giveUp(ERROR_MEMORY);
  setError(ERROR_NONE, "%s", "");
  return d;
}

VideoTapeDevice::VideoTapeDevice() : ArchivingDevice("VTR"), coding() {}

VideoTapeDevice::~VideoTapeDevice() {
  if (vtr().VtrStopOnExit) *vtr().VtrStopOnExit = savedStopOnExit;
  setError(ERROR_NONE, "%s", "");
}

void VideoTapeDevice::pushVtr() {
  if (vtr().VtrStart) vtr().VtrStart();
  // The stack depth is compared because the named menu may not get pushed; popVtr would then
  // remove a menu belonging to someone else.
  const int16_t depth = MenuStackPointer;
  PushMenuByName("ClipMgtVtrDevice");
  PushedMenus.push_back(MenuStackPointer != depth);
  MenuDisplay();
  MessageReDisplay();
  CursorChange(0);
  if (vtr().VtrVideoIdle) vtr().VtrVideoIdle();
}

void VideoTapeDevice::popVtr() {
  // Takes the newest entry, so nested pushVtr and popVtr calls pair up in reverse order. With
  // nothing on the list no menu is popped, yet the deck is still told that work has ended.
  const bool pushed = !PushedMenus.empty() && PushedMenus.back();
  if (!PushedMenus.empty()) PushedMenus.pop_back();
  if (pushed) PushMenu(-1);
  MenuDisplay();
  MessageReDisplay();
  if (vtr().VtrEnd) vtr().VtrEnd();
  CursorChange(0);
}

// Shows the in point, the out point and the duration of a transfer of n frames. The out point is
// in plus n, the frame after the last: 90 frames from 01:00:00:00 at 30 a second show out
// 01:00:03:00 and duration 00:00:03:00.
void VideoTapeDevice::displayTimecodes(int32_t h, int32_t m, int32_t s, int32_t f, int32_t n) {
  const int rate = vtr().VtrFCM ? *vtr().VtrFCM : FCM_30;
  int in[4] = {h, m, s, f};
  int out[4] = {h, m, s, f};
  TCIntsAddDuration(&out[0], &out[1], &out[2], &out[3], rate, n);
  int dur[4];
  TCFramesToInts(n, &dur[0], &dur[1], &dur[2], &dur[3], rate);
  const struct {
    NumericTcStruct* group;
    const int* value;
  } groups[] = {{vtr().VtrRecIn, in}, {vtr().VtrRecOut, out}, {vtr().VtrRecDur, dur}};
  for (const auto& g : groups) {
    if (!g.group) continue;
    NumericRecord* fields[4] = {g.group->Hours, g.group->Minutes, g.group->Seconds, g.group->Frames};
    for (int i = 0; i < 4; ++i) {
      // A panel may lack a whole group or single fields; those present are still updated.
      if (!fields[i]) continue;
      fields[i]->Value = g.value[i];
      MenuUpdate(fields[i], 0);
    }
  }
}

uint32_t VideoTapeDevice::groupCapacity() {
  // The coder's capacity formula, worked out from the current partition without a coder object. A
  // 720 x 486 frame gives 460 x 700 - 4 = 321996 bytes. The product is taken in 64 bits.
  const int64_t c = int64_t(FrameHeight - 26) * (FrameWidth - 20) - 4;
  // Callers divide by this, so a frame too small to carry data gives 1 and not 0 or a negative
  // number.
  return c > 0 ? uint32_t(c) : 1;
}

// Turns a frame count from the origin into the deck's timecode. With the origin at 01:02:00:00 and
// 30 frames a second, position 90 is 01:02:03:00. The position must already include
// SegmentAreaOffset for a segment, as curPos does after seek().
void VideoTapeDevice::tapeTime(uint32_t position, int32_t* h, int32_t* m, int32_t* s, int32_t* f) {
  const int rate = vtr().VtrFCM ? *vtr().VtrFCM : FCM_30;
  int ph, pm, ps, pf;
  TCFramesToInts(long(position), &ph, &pm, &ps, &pf, rate);
  if (vtr().VtrTimeCodeAdd) {
    vtr().VtrTimeCodeAdd(h, m, s, f, initialTimecodeH, initialTimecodeM, initialTimecodeS, initialTimecodeF, ph, pm,
                         ps, pf);
    return;
  }
  // Without the deck's own addition the frames are added to a copy, so the shared origin stays as
  // it is.
  int th = initialTimecodeH, tm = initialTimecodeM, ts = initialTimecodeS, tf = initialTimecodeF;
  TCIntsAddDuration(&th, &tm, &ts, &tf, rate, long(position));
  *h = th, *m = tm, *s = ts, *f = tf;
}

// Joins queued segments into runs that one pass of the tape can handle. Entries must be sorted by
// position. With a bridge of 5, entries at 0 (10 frames) and 12 (8 frames) lie 2 apart and make
// one run of 20 frames; with a bridge of 0 only entries that touch are joined, so they make two.
std::vector<VideoTapeDevice::Run> VideoTapeDevice::planRuns(const SegCacheEntry* entries, int32_t n,
                                                            uint32_t bridge) {
  std::vector<Run> runs;
  for (int32_t i = 0; i < n; ++i) {
    const SegCacheEntry& e = entries[i];
    if (!runs.empty()) {
      Run& r = runs.back();
      const uint32_t end = r.pos + r.frames;
      // The first test keeps the unsigned subtraction from wrapping. An entry that overlaps the
      // run, or repeats its position, therefore starts a run of its own.
      if (e.pos >= end && (e.pos == end || e.pos - end < bridge)) {
        r.last = i;
        r.frames = e.pos + e.size - r.pos;
        continue;
      }
    }
    runs.push_back({i, i, e.pos, e.size});
  }
  return runs;
}

// ---------------------------------------------------------------------------------------------
// Areas and sizes

uint32_t VideoTapeDevice::format(int32_t capacity) {
  // The reserve is held back from the usable size, so a tape no longer than the reserve cannot be
  // formatted.
  if (capacity <= int32_t(FormatReserve)) return setError(ERROR_FORMAT, "%s", "");
  setError(ERROR_NONE, "%s", "");
  return uint32_t(capacity) - FormatReserve;
}

uint32_t VideoTapeDevice::seek(Areas area, uint32_t position, IOTypes) {
  setError(ERROR_NONE, "%s", "");
  // No position: no segment of frames is read until the next seek.
  if (position == NO_BLOCK) {
    curPos = NO_BLOCK;
    return 0;
  }
  // Segment positions count from the start of their area, while curPos and the value returned
  // count from the tape origin.
  if (area == AREA_SEGMENTS) position += SegmentAreaOffset;
  curArea = area;
  curPos = position;
  return position;
}

uint32_t VideoTapeDevice::getSlateSegSize(int32_t nbSlates) const {
  // Counts every slate as a picture. writeSlateSeg records video slates only, so it may use fewer
  // frames than this.
  return nbSlates > 0 ? uint32_t(nbSlates) + SlateGap : 0;
}

uint32_t VideoTapeDevice::getDataSegSize(uint32_t bytes) const {
  if (bytes == 0) return 0;
  // Each full group adds 36 frames, 12 for each of three copies, on top of a fixed 507. With
  // 321996 bytes to a group, 1000 bytes take 507 frames and 400000 bytes take 543.
  return 36 * (bytes / groupCapacity()) + 507;
}

uint32_t VideoTapeDevice::getVideoSegSize(int32_t nbFrames, VideoEncodingTypes) const {
  // The trail is the run of black frames that flushSegCache records after the pictures; the two
  // must agree or the next segment would land in the wrong place.
  return nbFrames > 0 ? uint32_t(nbFrames) + VideoTrail : 0;
}

uint32_t VideoTapeDevice::getAudioSegSize(int32_t, uint32_t bytes, AudioEncodingTypes) const {
  // Sound is stored as a data segment, so its size follows from the bytes plus the 4 of the
  // trailer; the number of frames plays no part.
  return getDataSegSize(bytes + 4);
}

PoString VideoTapeDevice::getSegLocation(uint32_t position, uint32_t size) const {
  if (size == 0) return PoString("");
  int32_t h, m, s, f;
  // Takes a position counted from the segment area, not a curPos, which already has the offset in
  // it.
  tapeTime(SegmentAreaOffset + position, &h, &m, &s, &f);
  // The black trail is left out, so the text counts pictures only.
  const int32_t count = int32_t(size) - VideoTrail;
  char text[64];
  std::snprintf(text, sizeof text, "At %02d:%02d:%02d:%02d - %d frame%s", int(h), int(m), int(s), int(f), int(count),
                count == 1 ? "" : "s");
  return PoString(text);
}

// Nothing on the tape is touched; the call only reports success.
uint32_t VideoTapeDevice::wipeSeg(uint32_t, DeviceData*) { return setError(ERROR_NONE, "%s", ""); }

// ---------------------------------------------------------------------------------------------
// Slates

uint32_t VideoTapeDevice::getSlateSegDevData(const Slate* const* slates, int32_t nbSlates, DeviceData*& devData) {
  devData = CopyingSlateDevData(slates, nbSlates);
  setError(ERROR_NONE, "%s", "");
  return getSlateSegSize(nbSlates);
}

uint32_t VideoTapeDevice::writeSlateSeg(const Slate* const* slates, int32_t nbSlates) {
  if (nbSlates <= 0) return setError(ERROR_NONE, "%s", "");
  std::vector<int32_t> pictures;
  for (int32_t i = 0; i < nbSlates; ++i) {
    Slate* s = const_cast<Slate*>(slates[i]);
    // Slates that are not video get no frame on the tape; readSlateSeg skips them in the same way,
    // which keeps pictures and slates paired.
    if (!s || s->getType() != Slate::SLATE_VIDEO) continue;
    if (s->getSlateFrame() < 0) s->genSlateFrame(1);
    // Without a screen to draw on no slate frame is made: the slate is recorded black.
    pictures.push_back(s->getSlateFrame() >= 0 ? s->getSlateFrame() : BlackFrame);
  }
  if (!pictures.empty()) {
    StagingClip staging;
    staging.create();
    // The clip holds references of its own, so deleting it after the dump leaves the slates'
    // frames alone.
    for (int32_t f : pictures) staging.share(f);
    const int32_t result = record(staging, curPos, "Dumping slate segment.");
    if (result != 0) return setError(ERROR_WRITE, "%s", dumpText(SEG_SLATE, result));
  }
  // The gap is counted even when no picture was recorded, as in readSlateSeg, so that both advance
  // curPos by the same amount. After a failure curPos stays where it was.
  const uint32_t size = uint32_t(pictures.size()) + SlateGap;
  curPos += size;
  setError(ERROR_NONE, "%s", "");
  return size;
}

uint32_t VideoTapeDevice::readSlateSeg(Slate** slates, int32_t nbSlates, const DeviceData* devData) {
  if (nbSlates <= 0) return setError(ERROR_NONE, "%s", "");
  // The slates take their contents from the device data first, because the picture count below
  // goes by what they then hold.
  CopyingSlatesFromDevData(slates, nbSlates, devData);
  const int32_t p = CopyingSlatePictures(slates, nbSlates);
  if (p > 0) {
    // The staging clip takes a frame for each picture, and each slate one of its own.
    if (getNbFreeFrames() < 2 * int64_t(p)) return setError(ERROR_READ, "%s", FullStoreText);
    StagingClip staging;
    const int32_t status = capture(staging, curPos, p, "Capturing slate segment.", true, nullptr);
    if (status != 0) return setError(ERROR_READ, "%s", captureText(SEG_SLATE, status));
    // k counts captured pictures and i slates: with slates video, other, video, the second picture
    // goes to the third slate.
    int32_t k = 0;
    for (int32_t i = 0; i < nbSlates && k < staging.frames(); ++i) {
      if (slates[i]->getType() != Slate::SLATE_VIDEO) continue;
      // FrameA is a shared work buffer; its picture is handed to the slate before the next read
      // overwrites it.
      ReadFrame(staging.get()->Frame[k++].No, FrameA);
      slates[i]->setSlateFrame(reinterpret_cast<uint32_t*>(FrameA));
    }
  }
  const uint32_t size = uint32_t(p) + SlateGap;
  curPos += size;
  setError(ERROR_NONE, "%s", "");
  return size;
}

// ---------------------------------------------------------------------------------------------
// Video segments

uint32_t VideoTapeDevice::writeVideoSeg(const int32_t* frames, int32_t nbFrames, VideoEncodingTypes encoding,
                                        const Slate*, DeviceData*& devData) {
  auto* d = new DeviceDataVideo;
  d->setNbTable(frames, nbFrames > 0 ? nbFrames : 0);
  d->setEncoding(encoding);
  d->setIdTable(1);
  // A reference for the caller, who receives the object through devData while the segment cache
  // uses it too.
  d->ref();
  devData = d;
  if (nbFrames <= 0) return setError(ERROR_NONE, "%s", "");
  const uint32_t size = getVideoSegSize(nbFrames, encoding);
  // Nothing is recorded yet: the size returned only reserves the place, and a deck failure shows
  // up in flushSegCache.
  addSegCacheEntry(size, d);
  curPos += size;
  setError(ERROR_NONE, "%s", "");
  return size;
}

// Hands out frame numbers at once and queues the capture that fills them, so the pictures are not
// there until grabSegCache has succeeded.
uint32_t VideoTapeDevice::readVideoSeg(int32_t* frames, int32_t nbFrames, const DeviceData* devData) {
  if (nbFrames <= 0) return setError(ERROR_NONE, "%s", "");
  const auto* d = devData && devData->isA(ClassIdDeviceDataVideo) ? static_cast<const DeviceDataFrames*>(devData)
                                                                     : nullptr;
  if (!d || d->getNbFrames() != nbFrames || !d->getNbTable()) return setError(ERROR_READ, "%s", "");
  // A segment of frames has a place in the segment area, and a seek to no position gives it
  // none: read from where the device was, it would be another segment's pictures.
  if (curArea != AREA_SEGMENTS || curPos == NO_BLOCK) return setError(ERROR_READ, "%s", "");
  // Only frames taken here are listed for capture. If the second of three is already tagged as 40
  // and the free frames are 51 and 52, the caller gets 51, 40, 52 and the list holds 51,
  // BlackFrame, 52.
  std::vector<int32_t> listed(size_t(nbFrames), BlackFrame);
  for (int32_t i = 0; i < nbFrames; ++i) {
    const int32_t tagged = d->getTaggedFrameNb(i);
    if (tagged >= 0) {
      // This picture already has a frame from an earlier read, so the caller shares it through one
      // more reference.
      frames[i] = incFrameRef(tagged);
      continue;
    }
    const int32_t f = CopyingTakeFreeFrame();
    if (f < 0) {
      // Gives back the references collected so far, entries 0 to i - 1; entry i was never filled.
      CopyingReleaseFrames(frames, i);
      return setError(ERROR_READ, "%s", FullStoreText);
    }
    // Remembers the frame in the device data, so that a later read of the same segment shares it.
    d->tagFrameNb(f, i);
    frames[i] = f;
    listed[size_t(i)] = f;
  }
  auto* cached = new DeviceDataVideo;
  cached->setNbTable(listed.data(), nbFrames);
  cached->setEncoding(d->getEncoding());
  const uint32_t size = getVideoSegSize(nbFrames, VideoEncodingTypes(d->getEncoding()));
  addSegCacheEntry(size, cached);
  curPos += size;
  setError(ERROR_NONE, "%s", "");
  return size;
}

int VideoTapeDevice::flushSegCache() {
  // Declared first, so the queue is emptied on every way out, failures included.
  SegCacheReset reset(*this);
  sortSegCache();
  // Bridge 0: a recording lays down every frame of its run, so a gap bridged here would overwrite
  // whatever the tape holds there.
  for (const Run& run : planRuns(segCache.data(), segCacheCount, 0)) {
    StagingClip staging;
    staging.create();
    for (int32_t i = run.first; i <= run.last; ++i) {
      const DeviceData* d = segCache[size_t(i)].data;
      const int32_t* table = d ? d->getNbTable() : nullptr;
      for (int32_t k = 0; table && k < d->getNbFrames(); ++k) staging.share(table[k]);
      for (int32_t k = 0; k < VideoTrail; ++k) staging.share(BlackFrame);
    }
    const int32_t result = record(staging, run.pos, "Dumping video segment.");
    // The first failure ends the flush; runs before it are already on the tape and those after it
    // are dropped with the queue.
    if (result != 0) {
      setError(ERROR_WRITE, "%s", dumpText(SEG_VIDEO, result));
      return -1;
    }
  }
  setError(ERROR_NONE, "%s", "");
  return 0;
}

int VideoTapeDevice::grabSegCache() {
  if (segCacheCount == 0) return 0;
  SegCacheReset reset(*this);
  saveFrameIdMap();
  sortSegCache();
  // Deck work is entered once for all the runs, which is why capture() is told not to enter it
  // again.
  DeckWork work(true);
  // Reading may run across short gaps, which saves stopping and cueing the deck for each segment.
  for (const Run& run : planRuns(segCache.data(), segCacheCount, BridgeLimit)) {
    StagingClip staging;
    // Builds a clip with one entry for each tape frame of the run, so that every captured picture
    // meets its own frame. It is rebuilt for each attempt.
    auto prepare = [&]() {
      staging.create();
      uint32_t at = run.pos;
      for (int32_t i = run.first; i <= run.last; ++i) {
        const SegCacheEntry& e = segCache[size_t(i)];
        // Fills the gap between two segments: when one ends at 110 and the next starts at 113,
        // three black entries stand for 110 to 112.
        for (; at < e.pos; ++at) staging.share(BlackFrame);
        const int32_t* table = e.data ? e.data->getNbTable() : nullptr;
        for (int32_t k = 0; table && k < e.data->getNbFrames(); ++k) staging.share(table[k]);
        for (int32_t k = 0; k < VideoTrail; ++k) staging.share(BlackFrame);
        at = e.pos + e.size;
      }
      return true;
    };
    const int32_t status = capture(staging, run.pos, int32_t(run.frames), "Capturing video segment.", false, prepare);
    if (status != 0) {
      staging.release();
      setError(ERROR_READ, "%s", captureText(SEG_VIDEO, status));
      return -1;
    }
  }
  work.leave();
  setError(ERROR_NONE, "%s", "");
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Data segments and audio

uint32_t VideoTapeDevice::writeDataSeg(uint8_t* buffer, uint32_t bytes) {
  if (bytes == 0) return setError(ERROR_NONE, "%s", "");
  // Writes into the last 4 bytes of the caller's buffer, so `bytes` must include room for the
  // trailer.
  addDataSegTrail(buffer, bytes);
  // A count that is an exact multiple of the capacity still gets one more group, as the coder's
  // groupsFor has it; readDataSeg reckons the same way.
  const int64_t groups = int64_t(bytes / groupCapacity()) + 1;
  const int64_t made = DataLead + 1 + GroupFrames * groups + DataTrail + DataGap;
  // Checked before encoding, so a full store is found before the deck is troubled. One copy's
  // frames are enough, as the other copies share them.
  if (getNbFreeFrames() < made) return setError(ERROR_WRITE, "%s", FullStoreText);
  showAuxMessage("Encoding data segment.");
  StagingClip staging;
  staging.create();
  VideoTapeClipFrames frames(staging.get());
  coding.setFrames(&frames);
  coding.resetOrigin();
  const bool coded = coding.writeBlankFrames(DataLead) && coding.writeAlignFrame() &&
                     coding.encodeBuffer(buffer, bytes) && coding.writeBlankFrames(DataTrail) &&
                     coding.writeBlankFrames(DataGap);
  // The frame source is a local object, so the coder must not keep its address.
  coding.setFrames(nullptr);
  if (!coded) {
    showAuxMessage("");
    return setError(ERROR_WRITE, "%s", FullStoreText);
  }
  // The recording carries three identical copies, sharing the frames of the first.
  const int32_t m = staging.frames();
  for (int32_t copy = 1; copy < Copies; ++copy)
    for (int32_t i = 0; i < m; ++i) staging.share(staging.get()->Frame[i].No);
  const int32_t result = record(staging, curPos, "Dumping data segment copies.");
  if (result != 0) return setError(ERROR_WRITE, "%s", dumpText(SEG_DATA, result));
  const uint32_t size = uint32_t(Copies * m);
  curPos += size;
  setError(ERROR_NONE, "%s", "");
  return size;
}

uint32_t VideoTapeDevice::readDataSeg(uint8_t* buffer, uint32_t bytes) {
  if (bytes == 0) return setError(ERROR_NONE, "%s", "");
  const uint32_t groups = bytes / groupCapacity();
  // One copy as writeDataSeg lays it out, less its closing gap: the 12 in the middle is the last
  // group, which is there even when it is not full.
  const uint32_t copyFrames = GroupFrames * groups + DataLead + 1 + GroupFrames + DataTrail;
  if (getNbFreeFrames() < int64_t(copyFrames)) return setError(ERROR_READ, "%s", FullStoreText);
  uint32_t at = curPos;
  bool decoded = false;
  // A copy that does not decode is captured again up to Attempts times before the next copy is
  // tried. A capture that fails outright ends the read at once, as capture() has already made its
  // own retries.
  for (int32_t copy = 1; copy <= Copies && !decoded; ++copy) {
    for (int32_t attempt = 0; attempt < Attempts && !decoded; ++attempt) {
      char progress[48];
      std::snprintf(progress, sizeof progress, "Capturing data segment copy %d.", int(copy));
      StagingClip staging;
      const int32_t status = capture(staging, at, int32_t(copyFrames), progress, true, nullptr);
      if (status != 0) return setError(ERROR_READ, "%s", captureText(SEG_DATA, status));
      showAuxMessage("Decoding data segment.");
      VideoTapeClipFrames frames(staging.get());
      coding.setFrames(&frames);
      coding.resetOrigin();
      // The order matters: alignFrames finds the origin and leaves the frames positioned at the
      // first group, decodeBuffer then fills the buffer, and only then is there a trailer to
      // check.
      decoded = coding.alignFrames() && coding.decodeBuffer(buffer, bytes) && trailerHolds(buffer, bytes);
      coding.setFrames(nullptr);
      showAuxMessage("");
    }
    // Steps to the start of the next copy, past the gap that was left out of the capture.
    at += copyFrames + DataGap;
  }
  if (!decoded) return setError(ERROR_READ, "%s", "CANNOT DECODE DATA SEGMENT.");
  // Covers all the copies whichever one decoded, so curPos ends where writeDataSeg left it.
  const uint32_t size = Copies * copyFrames + Copies * DataGap;
  curPos += size;
  setError(ERROR_NONE, "%s", "");
  return size;
}

uint32_t VideoTapeDevice::writeAudioSeg(const int32_t* frames, int32_t nbFrames, uint32_t bytes,
                                        AudioEncodingTypes encoding, const Slate*, DeviceData*& devData) {
  auto* d = new DeviceDataAudio;
  d->setByteSize(bytes);
  d->setEncoding(encoding);
  d->ref();
  devData = d;
  if (nbFrames <= 0) return setError(ERROR_NONE, "%s", "");
  // Bytes beyond what the frames hold would be a segment the read refuses: refused whole.
  if (uint64_t(nbFrames) * uint32_t(FrameByteSize) < bytes) return setError(ERROR_WRITE, "%s", "");
  // The size is tested before 4 is taken from it, and those 4 bytes are kept for the trailer that
  // writeDataSeg adds.
  if (!AudioBuffer || AudioBufferSize < 4 || bytes > uint32_t(AudioBufferSize) - 4)
    return setError(ERROR_WRITE, "%s", "");
  auto* out = reinterpret_cast<uint8_t*>(AudioBuffer);
  uint32_t left = bytes;
  for (int32_t i = 0; i < nbFrames && left > 0; ++i) {
    // With frames of 1000 bytes, 2500 bytes are gathered as 1000, 1000 and 500; the rest of the
    // last frame is not stored.
    const uint32_t n = left < uint32_t(FrameByteSize) ? left : uint32_t(FrameByteSize);
    ReadFrame(frames[i], FrameA);
    std::memcpy(out + (bytes - left), FrameA, n);
    left -= n;
  }
  if (writeDataSeg(out, bytes + 4) == NO_BLOCK) return NO_BLOCK;
  return getAudioSegSize(nbFrames, bytes, encoding);
}

uint32_t VideoTapeDevice::readAudioSeg(int32_t* frames, int32_t nbFrames, const DeviceData* devData) {
  if (nbFrames <= 0) return setError(ERROR_NONE, "%s", "");
  if (!devData || !devData->isA(ClassIdDeviceDataAudio) || curArea != AREA_SEGMENTS || curPos == NO_BLOCK)
    return setError(ERROR_READ, "%s", "");
  const uint32_t bytes = static_cast<const DeviceDataAudio*>(devData)->getByteSize();
  if (!AudioBuffer || AudioBufferSize < 4 || bytes > uint32_t(AudioBufferSize) - 4)
    return setError(ERROR_READ, "%s", "");
  // Every byte needs a frame to go into.
  if (uint64_t(nbFrames) * uint32_t(FrameByteSize) < bytes) return setError(ERROR_READ, "%s", "");
  // Checked before the tape is read, so a full store does not cost a whole capture.
  if (getNbFreeFrames() < nbFrames) return setError(ERROR_READ, "%s", FullStoreText);
  auto* in = reinterpret_cast<uint8_t*>(AudioBuffer);
  if (readDataSeg(in, bytes + 4) == NO_BLOCK) return NO_BLOCK;
  uint32_t done = 0;
  for (int32_t i = 0; i < nbFrames; ++i) {
    const uint32_t n = bytes - done < uint32_t(FrameByteSize) ? bytes - done : uint32_t(FrameByteSize);
    // Cleared for each frame, so the part past the last byte is zero, as are whole frames beyond
    // the data.
    std::memset(FrameA, 0, size_t(FrameBufferSize));
    std::memcpy(FrameA, in + done, n);
    done += n;
    const int32_t f = CopyingTakeFreeFrame();
    if (f < 0) {
      // Frames 0 to i - 1 are already filled and referenced, so they are given back before the
      // read fails.
      CopyingReleaseFrames(frames, i);
      return setError(ERROR_READ, "%s", FullStoreText);
    }
    CopyingWriteTakenFrame(frames, i, f, FrameA);
  }
  setError(ERROR_NONE, "%s", "");
  return getAudioSegSize(nbFrames, bytes, AUDIO_ENCODING_DEFAULT);
}
