#include "vtr/vtr_capture.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "desktop/deck_services.h"
#include "desktop/desktop.h"
#include "imgproc/mp.h"
#include "model/timecode.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/home.h"
#include "base/log.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "vtr/video.h"
#include "vtr/vtr_timecode.h"
#include "vtr/vtr.h"
#include "vtr/vtr_ddr.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"
#include "frames/frames.h"
#include "frames/memory.h"

int32_t InputDuration = 0;
int32_t VtrCaptureStatus = 0;
int32_t VtrRollFrameCount = 0;
std::atomic<int16_t>* MemoryBufferReady = nullptr;
int32_t MemoryBufferReadyCount = 0;
ClipRecord* VtrCaptureRecord = nullptr;

void (*VtrCaptureWriterHook)(int32_t entry) = nullptr;
void (*VtrCaptureWriterWaitHook)(int32_t entry) = nullptr;

namespace {

constexpr int32_t WriterPatience = 10000;  // ticks the writer gets to finish
constexpr int32_t SettleFrames = 10;
constexpr int32_t RollLead = 9;  // frames before the start at which the roll wait ends

// What one capture shares with its writer and audio processes. It lives here, not on the
// capture's stack, since an error unwinds the stack while the children still read it.
struct CaptureState {
  ClipRecord* clip = nullptr;
  int32_t duration = 0;
  pid_t writer = -1;
  pid_t audio = -1;
  AudioCaptureControl audioControl;
  bool volumeLocked = false;
};
CaptureState Capture;

using namespace vtr_timecode;

int32_t framesOf(Tc t) { return int32_t(TCIntsToFrames(t.h, t.m, t.s, t.f, VtrFCM)); }
Tc timeOf(long frames) {
  int h, m, s, f;
  TCFramesToInts(frames, &h, &m, &s, &f, VtrFCM);
  return {h, m, s, f};
}

const VtrStruct& deck() { return Vtr[VtrCurrent]; }

// Redraws the timecode rows whose value differs from `before`, or all four when the edit
// state changed since the last redraw.
void redrawChanged(Tc before) {
  const bool all = VtrEditActive != VtrEditActivePrevious;
  if (all || before.h != VtrHours) MenuUpdate(&VtrHours, 2);
  if (all || before.m != VtrMinutes) MenuUpdate(&VtrMinutes, 2);
  if (all || before.s != VtrSeconds) MenuUpdate(&VtrSeconds, 2);
  if (all || before.f != VtrFrames) MenuUpdate(&VtrFrames, 2);
  VtrEditActivePrevious = VtrEditActive;
}

void resetVideoPath() {
  VideoOutput(0);
  VideoSetOutFormat(VideoOutputFormat);
  VideoSetInFormat(VideoInputFormat);
  VideoOutput(1);
}

bool ready(int32_t i) { return MemoryBufferReady[i].load(std::memory_order_acquire) != 0; }
bool writerGone() { return Capture.writer < 0 || ProcessKill(Capture.writer, 0) != 0; }

void lockVolume() {
  LockVolume();
  Capture.volumeLocked = true;
}
void unlockVolume() {
  if (!Capture.volumeLocked) return;
  Capture.volumeLocked = false;
  UnlockVolume();
}
// Leaves the volume unlocked on every way out of a capture, an unwinding error included.
struct VolumeGuard {
  ~VolumeGuard() { unlockVolume(); }
};

ClipRecord* newDestination(int32_t count) { return VtrCaptureNewClip(count); }

}  // namespace

ClipRecord* VtrCaptureNewClip(int32_t count) {
  ClipRecord* clip = ReelAllocateClip(DestinationReel, 0, DestinationClip);
  if (!clip) Error(113);
  VtrCaptureRecord = clip;
  for (int32_t k = 0; k < count; ++k) {
    ClipAllocateFrames(clip, 1);
    const int32_t frame = allocFreeFrame();
    if (frame < 0) {
      clip->Frames = k;
      Error(113);
    }
    clip->Frame[k].No = frame;
  }
  return clip;
}

namespace {

void startWriter(ClipRecord* clip, const char* failure) { VtrCaptureStartWriter(clip, failure); }

}  // namespace

void VtrCaptureStartWriter(ClipRecord* clip, const char* failure) {
  Capture.clip = clip;
  Capture.duration = InputDuration;
  MemoryBufferReadyClear();
  InputClipSprocDone.store(1);
  InputClipSprocWritten.store(0);
  const pid_t pid = sproc(InputClipSproc, PR_SALL, nullptr);
  if (pid < 0) ErrorUnix("%s", failure);
  Capture.writer = pid;
  while (InputClipSprocDone.load() != 0 && !writerGone()) sginap(1);
}

namespace {

void startAudio() {
  if (!VtrNeighbours.InputAudioSproc) return;
  // The child waits on hold until the first frame is grabbed; it records as many frames as
  // the buffer holds (-1), each read the child's own size (-2).
  AudioCaptureControl& c = Capture.audioControl;
  c.hold.store(1, std::memory_order_release);
  c.frameCount.store(-1);
  c.chunkFrames.store(-2);
  const pid_t pid = sproc(VtrNeighbours.InputAudioSproc, PR_SALL, &c);
  if (pid < 0) ErrorUnix("InputAudioSproc");
  Capture.audio = pid;
}

void setHold(int32_t on) { Capture.audioControl.hold.store(on, std::memory_order_release); }

// Cuts the destination clip to `n` entries, dropping the references of the rest.
void cutClip(ClipRecord* clip, int32_t n) {
  if (!clip) return;
  if (n < 0) n = 0;
  if (n > clip->Frames) n = clip->Frames;
  for (int32_t k = n; k < clip->Frames; ++k) decFrameRef(clip->Frame[k].No);
  clip->Frames = n;
}

// Ends the writer at the end of a capture: an unfinished writer is an interrupted capture.
void finishWriter() {
  InputClipSprocExit.store(1);
  if (!VtrCaptureJoinWriter()) VtrEditAbort();
}

// Raised to leave an external capture that was stopped.
struct Stopped {
  int32_t status;
};

// Stops a capture: a menu capture is aborted (205, the frames written are kept), an
// external one is left with its status.
[[noreturn]] void stop(bool menu, int32_t status) {
  if (menu) {
    unlockVolume();
    VtrEditAbort();
  }
  throw Stopped{status};
}

void readPatch() {
  uint32_t patch[11 * 11 * 2];
  lrectread(Screencoord(VideoBufferX), Screencoord(VideoBufferY), Screencoord(VideoBufferX + 10),
            Screencoord(VideoBufferY + 10), patch);
}

void frontForReading() {
  frontbuffer(1);
  backbuffer(0);
  pixmode(PM_SIZE, PIX_FS);
  readsource(SRC_FRONT);
}

void postRoll() {
  frontbuffer(1);
  backbuffer(1);
  for (int32_t k = 0; k < VtrPostRollNumeric.Value; ++k) {
    VideoGrabFrame(0);
    if (PointerReadPressure()) break;
  }
  VtrPause();
  deckTimeUnknown();
}

// ---- pen-started captures -------------------------------------------------------------

int32_t freeForPen() {
  const int32_t n = getNbFreeFrames() - 1;
  if (n <= 0) Error(213);
  return n;
}

ClipRecord* penStart(int32_t code, int32_t duration) {
  VtrCaptureRecord = nullptr;
  VtrLocationProcess(2);
  InputFrames = 0;
  InputDuration = duration;
  // The edit code comes first: a refused allocation is then recovered (poller restarted).
  VtrEditInProgress = code;
  ClipRecord* clip = newDestination(duration);
  startWriter(clip, "Starting InputClip Process");
  lockVolume();
  return clip;
}

// True when a deck read at `now`, after `previous`, has passed `out`: beyond it field by field,
// or gone round midnight (fields back, yet forward the short way) from a look at or before it,
// since nothing lies beyond an out point on the day's last frame. Unknown positions (-1) count
// for no look.
bool passedOut(Tc previous, Tc now, Tc out) {
  if (compare(now, out) > 0) return true;
  return previous.h >= 0 && now.h >= 0 && compare(previous, out) <= 0 && compare(now, previous) < 0 &&
         aroundTheDay(previous, now) > 0;
}

// Live video into buffer 0 until the pen is pressed; with `show` the deck timecode follows.
// True when the deck passed `until` first.
bool liveUntilPen(bool show, const Tc* until) {
  frontForReading();
  PointerSuppressed();
  while (PointerReadPressure()) VideoGrabFrame(0);
  Tc previous = {-1, -1, -1, -1};
  for (;;) {
    VideoGrabFrame(0);
    if (!ready(0)) lrectreadBuffer(FrameBuffers[0], 3, int16_t(PIX_FS));
    if (show) {
      VtrCaptureTimeCodeShow();
      const Tc now = deckTime();
      if (until && passedOut(previous, now, *until)) return true;
      previous = now;
    }
    if (PointerReadPressure()) return false;
  }
}

[[noreturn]] void dropped(int32_t frame) {
  unlockVolume();
  VtrRecover();
  char text[16];
  std::snprintf(text, sizeof text, "%d", frame);
  Error(206, text);
}

// Grabs into the ring until `count` frames are handed or, with penStop, the pen is pressed
// again (looked at on even frames once it was released).
void grabToRing(int32_t count, bool penStop) {
  frontForReading();
  VtrEditActive = 1;
  VideoDroppedFrame = 0;
  // The late-grab check times each grab from the one before: the first grab into the ring is
  // timed from here, not across the live video or the wait for the pen before it.
  UsecRestart();
  bool released = false;
  int32_t i = 0;
  while (InputFrames < count) {
    VideoGrabFrame(1);
    while (ready(i)) {
      if (writerGone()) dropped(InputFrames + 1);
      sginap(0);
    }
    lrectreadBuffer(FrameBuffers[i], 3, int16_t(PIX_FS));
    if (VideoDroppedFrame && !VideoDebug) dropped(InputFrames + 1);
    MemoryBufferReady[i].store(1, std::memory_order_release);
    i = (i + 1) % MemoryTotalBuffers;
    VtrCaptureTimeCodeTick();
    InputFrames += 1;
    if (penStop) {
      const bool pressed = PointerReadPressure() != 0;
      if (!pressed) released = true;
      else if (released && InputFrames % 2 == 0) break;
    }
  }
  pixmode(PM_SIZE, 32);
  MessageDisplay(454);
  VtrEditActive = 0;
}

void penFinish(ClipRecord* clip) {
  finishWriter();
  cutClip(clip, InputFrames);
  unlockVolume();
  ReelCenterClip(DestinationReel, DestinationClip, 0);
  ClipPlayResultEnable = 1;
  CursorChange(1);
  VtrEditInProgress = 0;
  VtrLocationProcess(0);
}

}  // namespace

void MemoryBufferReadyClear() {
  const int32_t n = MemoryTotalBuffers > 0 ? MemoryTotalBuffers : 0;
  if (n > MemoryBufferReadyCount) {
    auto* flags = new (std::nothrow) std::atomic<int16_t>[size_t(n)];
    if (!flags) Error(220);
    delete[] MemoryBufferReady;
    MemoryBufferReady = flags;
    MemoryBufferReadyCount = n;
  }
  for (int32_t i = 0; i < MemoryBufferReadyCount; ++i) MemoryBufferReady[i].store(0, std::memory_order_release);
}

bool VtrCaptureWriterGone() { return writerGone(); }

bool VtrCaptureJoinWriter() {
  bool finished = true;
  for (int32_t t = 0; InputClipSprocDone.load() == 0 && Capture.writer >= 0; ++t) {
    // A writer that ended without saying so failed (its WriteFrame raised). The flag is
    // read again: a writer that finished sets it just before it ends.
    if (ProcessKill(Capture.writer, 0) != 0) {
      finished = InputClipSprocDone.load() != 0;
      break;
    }
    if (t >= WriterPatience) {
      ProcessKill(Capture.writer, SIGKILL);
      InputClipSprocDone.store(1);
      finished = false;
      break;
    }
    sginap(1);
  }
  if (Capture.writer >= 0) {
    int status = 0;
    ProcessWaitpid(Capture.writer, &status, 0);
    Capture.writer = -1;
  }
  // The frames handed to a writer that did not finish count only as far as it wrote them:
  // the clip is cut to those.
  if (!finished) InputFrames = std::min(InputFrames, InputClipSprocWritten.load());
  return finished;
}

void VtrCaptureJoinAudio() {
  if (Capture.audio < 0) return;
  setHold(1);
  int status = 0;
  ProcessWaitpid(Capture.audio, &status, 0);
  Capture.audio = -1;
}

void InputClipSproc(void*) {
  sysmp(MP_MUSTRUN, MpDiskReadProcessor);
  schedctl(NDPRI, 0, MpProcessors < 3 ? 39 : 30);
  StartBurst();
  ClipRecord* clip = Capture.clip;
  const int32_t duration = Capture.duration;
  InputClipSprocExit.store(0);
  InputClipSprocDone.store(0);
  const int32_t buffers = MemoryTotalBuffers;
  int32_t b = 0;
  for (int32_t k = 0; k < duration; ++k) {
    while (MemoryBufferReady[b].load(std::memory_order_acquire) == 0) {
      if (VtrCaptureWriterWaitHook) VtrCaptureWriterWaitHook(k);
      if (InputClipSprocExit.load()) {
        // The main process sets the exit flag only after its last hand-over, so a frame
        // handed over since the look above is still written.
        if (MemoryBufferReady[b].load(std::memory_order_acquire) != 0) break;
        InputClipSprocDone.store(1);
        return;
      }
      sginap(3);
    }
    if (VtrCaptureWriterHook) VtrCaptureWriterHook(k);
    const int32_t n = clip->Frame[k].No;
    // The frames below 10 hold the store's data, never pictures.
    if (n >= FramesDataFrames) WriteFrame(n, FrameBuffers[b]);
    InputClipSprocWritten.store(k + 1);
    MemoryBufferReady[b].store(0, std::memory_order_release);
    b = (b + 1) % buffers;
  }
  InputClipSprocDone.store(1);
}

void VtrCaptureTimeCodeTick() {
  const Tc before = deckTime();
  int h = VtrHours, m = VtrMinutes, s = VtrSeconds, f = VtrFrames;
  TCIntsAddDuration(&h, &m, &s, &f, VtrFCM, 1);
  VtrHours = h, VtrMinutes = m, VtrSeconds = s, VtrFrames = f;
  redrawChanged(before);
}

void VtrCaptureTimeCodeShow() {
  const Tc before = deckTime();
  VtrLocationRequest(0);
  redrawChanged(before);
}

int32_t VtrWaitForRoll(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames) {
  frontbuffer(1);
  backbuffer(0);
  VideoDroppedFrame = 0;
  const Tc target = {hours, minutes, seconds, frames};
  for (;;) {
    VideoGrabFrame(1);
    VtrRollFrameCount = VideoFrameCountGet(0);
    VtrLocationRequest(0);
    // The deck less the target the short way round the day: a deck before midnight is still
    // short of a target after it.
    const int32_t ahead = aroundTheDay(target, deckTime());
    if (ahead > 0) return 1;
    if (ahead == 0) return 0;
    // Buffer 0 is touched only while it holds no frame for the writer.
    if (FrameBuffers && FrameBuffers[0] && !(MemoryBufferReadyCount > 0 && ready(0))) {
      auto* words = reinterpret_cast<uint32_t*>(FrameBuffers[0]);
      words[0] = 0;
      words[FrameBufferSize / 4 - 1] = 0;
    }
    redrawDeckTime();
    if (PointerReadPressure()) return 2;
  }
}

void VtrCaptureAbort() {
  VtrEditInProgress = 0;
  VtrEditActive = 0;
  syssgi(SGI_BDFLUSHCNT, 1);
  InputClipSprocExit.store(1);
  VtrCleanupCall([] { VtrPause(); });
  // The writer may still read the clip's entries and write its frames.
  VtrCaptureJoinWriter();
  VtrCaptureJoinAudio();
  unlockVolume();
  ClipDelete(DestinationReel, DestinationClip);
  VtrLocationProcess(0);
}

ClipRecord* VtrCaptureClip(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, int32_t count,
                           int32_t newClip, int32_t external) {
  const bool menu = external == 0;
  const bool penStop = menu && VtrRecStopOn == 1;
  VolumeGuard guard;
  try {
    // The row's press is let go first: with a mouse a held button is a stop, and the cue-up
    // wait would take it for one before the deck is looked at.
    if (menu) PointerWaitOff();
    VtrCaptureRecord = nullptr;
    if (!(menu && VideoDebug)) resetVideoPath();
    InputClipSprocDone.store(1);
    InputDuration = count;
    InputFrames = 0;
    if (count < 0) Error(209);
    if (count == 0) Error(210);
    if (newClip == 1 && getNbFreeFrames() < count) Error(113);
    Tc start = {hours, minutes, seconds, frames};
    const Tc end = later(start, count);
    VtrEditCheck(1);
    VtrPlay();
    VtrLocationProcess(2);
    CursorChange(0);
    VtrEditInProgress = 1;

    ClipRecord* clip;
    if (newClip == 1) {
      clip = newDestination(count);
    } else {
      clip = DestinationClipPtr;
      if (!clip || clip->Frames != InputDuration)
        ClipAssertFail("DestinationClipPtr->Frames == InputDuration", __FILE__, __LINE__);
      VtrCaptureRecord = clip;
    }
    SetTimeCode(clip, start.h, start.m, start.s, start.f, VtrFCM);

    startWriter(clip, "InputClipSproc");
    if (menu && VtrAudioCapture) startAudio();

    const int32_t tries = VtrOutputRetryNumeric.Value;
    lockVolume();
    int32_t last = 0, attempt = 0, i = 0;
    bool firstDrop = true;
    bool complete = false;
    while (attempt < tries) {
      const Tc preroll = later(start, -deck().preRoll);
      VtrStop();
      VtrPlay();
      AudioMonitorSet(0);
      if (!Debug) {
        VtrResetInOut();
        VtrSetIn(start.h, start.m, start.s, start.f, VideoFieldDominance);
        VtrSetOut(end.h, end.m, end.s, end.f, VideoFieldDominance);
      }
      if (menu) MessageDisplay(450);
      if (!Debug) {
        VtrPreroll();
        if (VtrAwaitStatus(VTR_CUEUP_COMPLETE, 1, 1) == 0) stop(menu, 1);
      } else if (VtrCueTo(preroll.h, preroll.m, preroll.s, preroll.f, VideoFieldDominance) != 0) {
        stop(menu, 2);
      }
      if (menu) MessageDisplay(451);
      if (PointerReadPressure()) stop(menu, 1);
      const Tc roll = later(start, deck().playDelay - RollLead);
      if (menu) MessageDisplay(452);
      VtrRoll();
      if (VtrAwaitStatus(VTR_PLAY, 1, 1) == 0) stop(menu, 1);
      GraphicsVideoMask();
      // An attempt that made more than a second of progress earns a full set of retries.
      if (InputFrames != last && std::abs(InputFrames - last) > FramesPerSecondNumeric.Value) attempt = 0;
      last = InputFrames;

      const int32_t rolled = VtrWaitForRoll(roll.h, roll.m, roll.s, roll.f);
      if (rolled == 1) {
        if (Debug) std::printf("Error Waiting for %d:%d:%d:%d in InputCLip\n", roll.h, roll.m, roll.s, roll.f);
        resetVideoPath();
        attempt += 1;
        continue;
      }
      if (rolled == 2) stop(menu, 1);

      // Settle up to the frame before the one counted VtrRollFrameCount + 10, which the
      // frame loop takes first: a grab that waited for a new frame has not taken it yet.
      frontForReading();
      PointerSuppressed();
      while (VideoFrameCountGet(0) < VtrRollFrameCount + SettleFrames - 1) {
        VideoGrabFrame(0);
        readPatch();
        VtrCaptureTimeCodeTick();
      }

      if (menu) MessageDisplay(penStop ? 458 : 453);
      frontForReading();
      VtrEditActive = 1;
      VideoDroppedFrame = 0;
      const int32_t base = VtrRollFrameCount + SettleFrames;
      setHold(0);

      bool nextAttempt = false;
      while (!nextAttempt && attempt < tries) {
        VideoGrabFrame(0);
        bool ended = false;
        while (ready(i)) {
          if (PointerReadPressure()) {
            if (!penStop) stop(menu, 1);
            ended = true;
            break;
          }
          if (writerGone()) stop(menu, 1);
          sginap(0);
        }
        if (ended) {
          attempt = tries;
          complete = true;
          break;
        }
        const int32_t counter = VideoFrameCountGet(0);
        lrectreadBuffer(FrameBuffers[i], 3, int16_t(PIX_FS));
        if (PointerReadPressure()) {
          if (!penStop) stop(menu, 1);
          attempt = tries;
          complete = true;
          break;
        }
        const int32_t expected = base + (InputFrames - last);
        // A frame counted before the one the attempt waits for (the settling grabs ended
        // short of it) is not the tape's next frame: it is left and the next one taken.
        if (counter < expected) continue;
        if (expected < counter) {
          if (menu) MessageDisplay(459, InputFrames + 1, attempt + 1);
          if (firstDrop && VtrAudioCapture && Capture.audio >= 0) {
            VtrWaitForRoll(end.h, end.m, end.s, end.f);
            setHold(1);
          }
          firstDrop = false;
          VideoSetInFormat(VideoInputFormat);
          for (int k = 0; k < 30; ++k) VtrVideoIdle();
          Log("%d : Dropped %d,  Count = %d instead of %d,  start = %d :%d, at %02d:%02d:%02d:%02d\n", attempt,
              InputFrames, counter, expected, base, VideoFrameCountGet(0), start.h, start.m, start.s, start.f);
          if (attempt < VtrOutputRetryNumeric.Value - 1) {
            start = later(start, std::max(0, InputFrames - last));
            VtrEditActive = 0;
            deckTimeUnknown();
            attempt += 1;
            nextAttempt = true;
            break;
          }
          if (menu) {
            unlockVolume();
            char text[16];
            std::snprintf(text, sizeof text, "%d", InputFrames + 1);
            VtrRecover();
            Error(206, text);
          }
          stop(menu, 3);
        }
        MemoryBufferReady[i].store(1, std::memory_order_release);
        i = (i + 1) % MemoryTotalBuffers;
        VtrCaptureTimeCodeTick();
        InputFrames += 1;
        if (InputFrames >= InputDuration) {
          attempt = tries;
          complete = true;
        }
      }
    }
    // Attempts that all found the deck past the roll point left frames uncaptured: that is a
    // failed capture, as when the last attempt dropped a frame, never a finished one.
    if (!complete) {
      if (menu) {
        unlockVolume();
        char text[16];
        std::snprintf(text, sizeof text, "%d", InputFrames + 1);
        VtrRecover();
        Error(206, text);
      }
      stop(menu, 3);
    }

    pixmode(PM_SIZE, 32);
    if (menu) MessageDisplay(454);
    VtrEditActive = 0;
    postRoll();
    // A writer that did not finish stops the capture as on the ring wait (a menu capture
    // keeps the frames it wrote).
    InputClipSprocExit.store(1);
    if (!VtrCaptureJoinWriter()) stop(menu, 1);
    VtrEditInProgress = 0;
    if (penStop) {
      cutClip(clip, InputFrames);
      const Tc in = {VtrRecInHoursNumeric.head.Value, VtrRecInMinutesNumeric.head.Value,
                     VtrRecInSecondsNumeric.head.Value, VtrRecInFramesNumeric.head.Value};
      const Tc out = timeOf(framesOf(in) + clip->Frames);
      VtrRecOutHoursNumeric.head.Value = out.h;
      VtrRecOutMinutesNumeric.head.Value = out.m;
      VtrRecOutSecondsNumeric.head.Value = out.s;
      VtrRecOutFramesNumeric.head.Value = out.f;
      VtrRecAmendDurNC(-1);
    }
    unlockVolume();
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    if (menu) {
      ClipPlayResultEnable = 1;
      CursorChange(1);
    }
    VtrLocationProcess(0);
    VtrCaptureStatus = 0;
    if (VtrAudioCapture && Capture.audio >= 0) {
      VtrCaptureJoinAudio();
      AudioEndVtrCapture(clip, 0);
    }
    return clip;
  } catch (const Stopped& s) {
    VtrCaptureStatus = s.status;
    VtrCaptureAbort();
    return nullptr;
  }
}

ClipRecord* VtrCapture(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, int32_t count,
                       int32_t newClip) {
  if (VtrCurrent == VtrNoneIndex) Error(223);
  syssgi(SGI_SSYNC);
  syssgi(SGI_BDFLUSHCNT, count);
  ClipRecord* result = nullptr;
  try {
    if (VideoDevice == 0) {
      result = VtrCaptureClip(hours, minutes, seconds, frames, count, newClip, 1);
    } else if (VideoDevice == 1) {
      if (VtrCurrent >= 0 && VtrCurrent < VtrTotal && Vtr[VtrCurrent].protocol == VtrProtocolWsd) result = VtrCaptureWsd(hours, minutes, seconds, frames, count, 1);
      else std::fprintf(stderr, "this VTR protocol is not supported\n");
    }
  } catch (...) {
    syssgi(SGI_BDFLUSHCNT, 1);
    throw;
  }
  syssgi(SGI_BDFLUSHCNT, 1);
  return result;
}

void VtrCaptureMode() {
  const int32_t startOn = VtrRecStartOn, stopOn = VtrRecStopOn;
  if (startOn == 2 || stopOn == 2) {
    if (startOn >= 0 && startOn <= 2 && stopOn >= 0 && stopOn <= 3) Error(8);
    return;
  }
  if (startOn == 0) {
    const Tc in = {VtrRecInHoursNumeric.head.Value, VtrRecInMinutesNumeric.head.Value,
                   VtrRecInSecondsNumeric.head.Value, VtrRecInFramesNumeric.head.Value};
    const Tc out = {VtrRecOutHoursNumeric.head.Value, VtrRecOutMinutesNumeric.head.Value,
                    VtrRecOutSecondsNumeric.head.Value, VtrRecOutFramesNumeric.head.Value};
    if (stopOn == 0 || stopOn == 3)
      VtrCaptureClip(in.h, in.m, in.s, in.f, VtrTimeCodeDuration(in.h, in.m, in.s, in.f, out.h, out.m, out.s, out.f),
                     1, 0);
    else if (stopOn == 1)
      VtrCaptureClip(in.h, in.m, in.s, in.f, getNbFreeFrames(), 1, 0);
  } else if (startOn == 1) {
    if (stopOn == 0) VtrCapturePenIn();
    else if (stopOn == 1) VtrCapturePen();
    else if (stopOn == 3) VtrCaptureCount();
  }
}

void VtrInputEdit() {
  syssgi(SGI_SSYNC);
  syssgi(SGI_BDFLUSHCNT, 90000);
  try {
    if (VideoDevice == 0) {
      VtrCaptureMode();
      InputClipSprocExit.store(1);
    } else if (VideoDevice == 1) {
      if (VtrCurrent >= 0 && VtrCurrent < VtrTotal && Vtr[VtrCurrent].protocol == VtrProtocolWsd) VtrCaptureWsdRange();
      else std::fprintf(stderr, "this VTR protocol is not supported\n");
    }
  } catch (...) {
    syssgi(SGI_BDFLUSHCNT, 1);
    throw;
  }
  syssgi(SGI_BDFLUSHCNT, 1);
}

void VtrCapturePen() {
  VolumeGuard guard;
  const int32_t duration = freeForPen();
  CursorChange(0);
  ClipRecord* clip = penStart(3, duration);
  SetTimeCode(clip, 0, 0, 0, 0, VtrFCM);
  MessageDisplay(457);
  liveUntilPen(false, nullptr);
  MessageDisplay(458);
  grabToRing(InputDuration, true);
  penFinish(clip);
}

void VtrCaptureCount() {
  VolumeGuard guard;
  VtrEditCheck(5);
  const int32_t duration = VtrRecStopAfterNumeric.Value;
  // A count never typed is 0: no clip of no frame.
  if (duration <= 0) Error(210);
  if (duration > getNbFreeFrames()) Error(213);
  CursorChange(0);
  ClipRecord* clip = penStart(5, duration);
  SetTimeCode(clip, 0, 0, 0, 0, VtrFCM);
  MessageDisplay(457);
  liveUntilPen(false, nullptr);
  MessageDisplay(453);
  grabToRing(InputDuration, false);
  postRoll();
  penFinish(clip);
}

void VtrCapturePenIn() {
  VolumeGuard guard;
  PointerWaitOff();  // the row's press, before the roll's wait reads the pen
  VtrEditCheck(4);
  const int32_t duration = freeForPen();
  CursorChange(0);
  ClipRecord* clip = penStart(4, duration);
  VtrRoll();
  if (VtrAwaitStatus(VTR_PLAY, 1, 1) == 0) {
    unlockVolume();
    VtrEditAbort();
  }
  MessageDisplay(457);
  const Tc out = {VtrRecOutHoursNumeric.head.Value, VtrRecOutMinutesNumeric.head.Value,
                  VtrRecOutSecondsNumeric.head.Value, VtrRecOutFramesNumeric.head.Value};
  if (liveUntilPen(true, &out)) {
    unlockVolume();
    VtrRecover();
    Error(214);
  }
  const Tc before = {VtrRecInHoursNumeric.head.Value, VtrRecInMinutesNumeric.head.Value,
                     VtrRecInSecondsNumeric.head.Value, VtrRecInFramesNumeric.head.Value};
  // The room left in plain frames, before the record-in fields wrap at midnight: a record in
  // that would fall after midnight lies past a record out on the day's last frame.
  const int32_t room = framesOf(out) - (framesOf(deckTime()) + 2);
  VtrRecInHoursNumeric.head.Value = VtrHours;
  VtrRecInMinutesNumeric.head.Value = VtrMinutes;
  VtrRecInSecondsNumeric.head.Value = VtrSeconds;
  VtrRecInFramesNumeric.head.Value = VtrFrames;
  NumericTcStructAddDuration(VtrRecInHoursNumeric, 2);
  const Tc in = {VtrRecInHoursNumeric.head.Value, VtrRecInMinutesNumeric.head.Value,
                 VtrRecInSecondsNumeric.head.Value, VtrRecInFramesNumeric.head.Value};
  InputDuration = std::min(room, duration);
  // A press at record out, or too near it for the two frames the deck needs, leaves nothing to
  // capture: refused as a press after record out, the record range as it was.
  if (InputDuration <= 0) {
    VtrRecInHoursNumeric.head.Value = before.h;
    VtrRecInMinutesNumeric.head.Value = before.m;
    VtrRecInSecondsNumeric.head.Value = before.s;
    VtrRecInFramesNumeric.head.Value = before.f;
    unlockVolume();
    VtrRecover();
    Error(214);
  }
  MessageDisplay(453);
  grabToRing(InputDuration, false);
  postRoll();
  penFinish(clip);
  SetTimeCode(clip, in.h, in.m, in.s, in.f, VtrFCM);
  VtrRecAmendDurNC(-1);
}
