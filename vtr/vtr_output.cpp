#include "vtr/vtr_output.h"

#include <algorithm>
#include <cstdio>

#include "desktop/audio.h"
#include "desktop/desktop.h"
#include "desktop/play.h"
#include "model/timecode.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/home.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "vtr/video.h"
#include "vtr/vtr.h"
#include "vtr/vtr_capture.h"
#include "vtr/vtr_ddr.h"
#include "vtr/vtr_menu.h"
#include "vtr/vtr_timecode.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameStore.h"

void (*VtrOutputFrameHook)(int32_t entry) = nullptr;
long (*VtrOutputNap)(long ticks) = sginap;

namespace {

using namespace vtr_timecode;

int32_t duration(Tc a, Tc b) { return VtrTimeCodeDuration(a.h, a.m, a.s, a.f, b.h, b.m, b.s, b.f); }

// The screen rectangle the board sends out: the frame area, or the proxy centred on it.
struct Rect {
  int32_t x0, y0, x1, y1;
};
Rect outputRect() {
  if (!Tiles) return {FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY};
  const int32_t x0 = FrameBufferCX - ProxyWidth / 2, y0 = FrameBufferCY - ProxyHeight / 2;
  return {x0, y0, x0 + ProxyWidth - 1, y0 + ProxyHeight - 1};
}

// The player's rates and the viewer, which an output takes over for its read-ahead.
struct PlayerState {
  int16_t refresh = PlayRefreshRate, effective = PlayEffectiveRate;
  int32_t hires = PlayHires;
  ~PlayerState() {
    // An output left by an error may leave its read-ahead running, which reads the rates.
    std::atomic_ref<int16_t>(PlayRefreshRate).store(refresh, std::memory_order_relaxed);
    std::atomic_ref<int16_t>(PlayEffectiveRate).store(effective, std::memory_order_relaxed);
    PlayHires = hires;
  }
};

// Restarts the read-ahead on the front clip from entry `from`, one entry a frame.
void readAheadFrom(int32_t from) {
  KillPlayReadAhead();
  PlayHires = 1;
  if (PlayRefreshRate <= 0) PlayRefreshRate = 25;
  PlayEffectiveRate = PlayRefreshRate;
  PlayFrameNumeric.Value = from;
  ViewReel = FrontReel;
  ViewClip = FrontClip;
  ViewClipPtr = FrontClipPtr;
  ViewFramePtr = FrontClipPtr->Frame;
  ViewFrames = &FrontClipPtr->Frames;
  InitPlayReadAhead(0);
  StartPlayReadAhead(1);
}

struct Stop {
  int32_t result;
};

// A stop of the output: a menu output unwinds with 205 after the recovery; any other gives
// `result` after the output is undone.
[[noreturn]] void stopOutput(bool menu, int32_t result) {
  // The frame loop draws in 24-bit pixels without dithering; the program goes on in 32-bit
  // pixels with dithering, whichever way the stop unwinds.
  pixmode(PM_SIZE, 32);
  dither(1);
  if (menu) {
    PointerStream();
    VtrEditAbort();
  }
  VtrOutputAbort();
  throw Stop{result};
}

}  // namespace

void VtrOutputWriteFrame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const void* frame) {
  lrectwrite(Screencoord(x0), Screencoord(y0), Screencoord(x1), Screencoord(y1), static_cast<const uint32_t*>(frame));
  swapbuffers();
}

int32_t VtrOutputWaitForRoll(int32_t h, int32_t m, int32_t s, int32_t f) {
  const Tc target = {h, m, s, f};
  for (;;) {
    VideoGrabFrame(1);
    VtrRollFrameCount = VideoFrameCountGet(1);
    VtrLocationRequest(0);
    // The deck less the target the short way round the day: a deck before midnight is still
    // short of a target after it.
    const int32_t ahead = aroundTheDay(target, deckTime());
    if (ahead == 0) return 0;
    if (ahead > 0) return 1;
    redrawDeckTime();
    if (PointerReadPressure()) return 2;
  }
}

void VtrOutputTimeCodeTick() {
  int h = VtrHours, m = VtrMinutes, s = VtrSeconds, f = VtrFrames;
  TCIntsAddDuration(&h, &m, &s, &f, VtrFCM, 1);
  VtrHours = h, VtrMinutes = m, VtrSeconds = s, VtrFrames = f;
  redrawDeckTime();
}

void VtrOutputAbort() {
  VtrEditInProgress = 0;
  VtrEditActive = 0;
  syssgi(SGI_BDFLUSHCNT, 1);
  KillPlayReadAhead();
  AudioPlayStop();
  // A deck that has gone fails each of these: the rest are still sent and the poller
  // restarted.
  VtrCleanupCall([] { VtrAuto(0); });
  VtrCleanupCall([] { VtrEditOff(); });
  VtrCleanupCall([] { VtrStop(); });
  VtrCleanupCall([] { VtrPause(); });
  VtrLocationProcess(0);
}

int32_t VtrOutputClip(int32_t inH, int32_t inM, int32_t inS, int32_t inF, int32_t outH, int32_t outM,
                      int32_t outS, int32_t outF, int32_t frames, int32_t external) {
  const bool menu = external == 0;
  // The row's press is let go first: with a mouse a held button is a stop.
  if (menu) PointerWaitOff();
  VideoFrameCountSet(1);
  const Rect rect = outputRect();
  const Tc in = {inH, inM, inS, inF};
  Tc end = {outH, outM, outS, outF};
  if (frames == -1) frames = duration(in, end);
  else end = later(in, frames);
  if (frames < 0) Error(209);
  if (frames == 0) Error(210);
  if (!FrontClipPtr) Error(210);
  const int32_t tries = VtrOutputRetryNumeric.Value;
  VtrEditCheck(10);
  VtrLocationProcess(2);
  if (menu) {
    CursorChange(0);
    VtrEditInProgress = 10;
  }
  // The volume is unlocked on every way out, an unwinding error included.
  struct Volume {
    bool locked = false;
    void lock() {
      LockVolume();
      locked = true;
    }
    void unlock() {
      if (locked) UnlockVolume();
      locked = false;
    }
    ~Volume() { unlock(); }
  } volume;
  volume.lock();
  PlayerState player;
  Tc currentIn = in;
  bool first = true;
  const bool audio = menu && VtrAudioDump;
  if (audio) AudioPlaySet(0, frames, 1.0, 0);
  int32_t mask = 1;
  const int32_t clipFrames = FrontClipPtr->Frames;
  try {
    int32_t i = 0, last = 0, attempt = 0, toOutput = frames;
    while (attempt < tries) {
      MemoryBufferReadyClear();
      readAheadFrom(std::min(i, std::max(0, clipFrames - 1)));
      VtrResetInOut();
      VtrAuto(1);
      VtrSetIn(currentIn.h, currentIn.m, currentIn.s, currentIn.f, VideoFieldDominance);
      VtrSetOut(end.h, end.m, end.s, end.f, VideoFieldDominance);
      // The audio tracks go down with the first attempt of a menu output and stay.
      if (audio && first) mask = 1 | (VtrAudioA1 ? 2 : 0) | (VtrAudioA2 ? 4 : 0);
      VtrEditVideo(mask);
      if (menu) MessageDisplay(460);
      VtrPreroll();
      if (VtrAwaitStatus(VTR_CUEUP_COMPLETE, 1, 1) == 0) stopOutput(menu, 1);
      if (menu) MessageDisplay(461);
      const Tc roll = later(currentIn, Vtr[VtrCurrent].recordDelay + 1);
      VtrAutoEdit();
      if (VtrAwaitStatus(VTR_PLAY, 1, 0) == 0) stopOutput(menu, 1);
      if (menu) MessageDisplay(462);
      GraphicsVideoMask();
      frontbuffer(1);
      readsource(SRC_FRONT);
      if (Debug && menu) {
        cpack(0xff);
        clear();
        frontbuffer(0);
        backbuffer(1);
      }
      if (i != last) {
        if (i - last > FramesPerSecondNumeric.Value) attempt = 0;
        last = i;
      }
      const int32_t rolled = VtrOutputWaitForRoll(roll.h, roll.m, roll.s, roll.f);
      if (rolled == 1) {
        ++attempt;
        continue;
      }
      if (rolled == 2) stopOutput(menu, 1);
      if (menu) MessageDisplay(463);
      GraphicsVideoMask();
      VtrEditActive = 1;
      if (Tiles) {
        frontbuffer(1);
        backbuffer(1);
        cpack(0);
        clear();
      }
      frontbuffer(0);
      backbuffer(1);
      pixmode(PM_SIZE, 24);
      dither(0);
      // Frame 0 of the attempt goes out two frames after the roll point was seen: at once when
      // the counter is already there, and late at once when it is past it.
      int32_t count = VideoFrameCountGet(0);
      const int32_t wanted = VtrRollFrameCount + 2;
      int32_t base = count > wanted ? 0 : count == wanted ? count : -1;
      while (base < 0) {
        count = VideoFrameCountGet(1);
        if (count >= wanted) base = count;
      }
      if (first && audio) AudioPlayGo(1);
      bool late = false;
      while (i < last + toOutput) {
        PlayFrameList* list = i < clipFrames ? PlayWaitCurrentList() : nullptr;
        const int32_t counter = VideoFrameCountGet(0);
        const int32_t expected = base + i - last;
        if (i < clipFrames && expected < counter) {
          if (first && audio) {
            if (VtrOutputWaitForRoll(end.h, end.m, end.s, end.f) != 0) stopOutput(menu, 1);
            first = false;
          }
          if (menu) MessageDisplay(468, i + 1, attempt + 1);
          KillPlayReadAhead();
          if (Debug)
            std::printf("%d:Got %d for frame %d,  Start at %d,  Wanted %d,  VS=%d reading %d\n", attempt, counter, i,
                        base, expected, VtrRollFrameCount, FrontClipPtr->Frame[i].No);
          deckTimeUnknown();
          i = std::max(0, i - 5);
          last = std::max(0, last - 5);
          currentIn = later(in, i);
          // What is left is counted in frames, not as a timecode difference: the range may
          // cross midnight, where the timecodes wrap.
          toOutput = frames - i;
          pixmode(PM_SIZE, 32);
          dither(1);
          if (Debug)
            std::printf("New IN at %d:%02d:%02d:%02d\n", currentIn.h, currentIn.m, currentIn.s, currentIn.f);
          frontbuffer(1);
          backbuffer(1);
          GraphicsFrameMask();
          VtrAuto(0);
          VtrEditOff();
          VtrStop();
          VtrPause();
          VtrEditActive = 0;
          if (attempt >= tries - 1) {
            VtrCueTo(currentIn.h, currentIn.m, currentIn.s, currentIn.f, 0);
            stopOutput(menu, 3);
          }
          VtrOutputNap(50);
          ++attempt;
          late = true;
          break;
        }
        if (list) {
          const int32_t slot = PlayRingWord(PlayReadSlot);
          VtrOutputWriteFrame(rect.x0, rect.y0, rect.x1, rect.y1, list->Frame[slot].Buffer);
          if (VtrOutputFrameHook) VtrOutputFrameHook(i);
          PlayForwardsIncrement();
        } else {
          // Past the clip's last entry the screen keeps it, a frame period at a time, until
          // the range is done.
          VideoFrameCountGet(1);
          if (VtrOutputFrameHook) VtrOutputFrameHook(i);
        }
        VtrOutputTimeCodeTick();
        if (PointerReadPressure()) {
          AudioPlayStop();
          stopOutput(menu, 1);
        }
        ++i;
      }
      if (!late) break;
    }
    // Attempts that all found the deck past the roll point laid nothing down: a failure,
    // with the deck waiting at the in point of the last attempt, as after late frames.
    if (attempt >= tries) {
      VtrCueTo(currentIn.h, currentIn.m, currentIn.s, currentIn.f, 0);
      stopOutput(menu, 3);
    }
  } catch (const Stop& stop) {
    return stop.result;
  }
  volume.unlock();
  VtrOutputNap(4);
  pixmode(PM_SIZE, 32);
  dither(1);
  if (menu) MessageDisplay(464);
  VtrEditActive = 0;
  frontbuffer(1);
  backbuffer(1);
  GraphicsVideoMask();
  deckTimeUnknown();
  VtrUpdateTimeCode(1);
  for (int32_t k = 0; k < VtrPostRollNumeric.Value; ++k) {
    VideoGrabFrame(1);
    VtrUpdateTimeCode(1);
    if (PointerReadPressure()) break;
  }
  VtrUpdateTimeCode(1);
  if (aroundTheDay(end, deckTime()) < -1) {
    if (menu) {
      PointerStream();
      VtrEditAbort();
    }
    VtrOutputAbort();
    return 2;
  }
  VtrStop();
  VtrStop();
  if (menu) {
    const Tc back = later({outH, outM, outS, outF}, -1);
    if (Debug) std::printf("Cueing back to %2d:%02d:%02d:%02d\n", back.h, back.m, back.s, back.f);
    VtrCueTo(back.h, back.m, back.s, back.f, 0);
  }
  VtrAuto(0);
  KillPlayReadAhead();
  VtrEditInProgress = 0;
  VtrEditVideo(0);
  VtrEditOff();
  if (menu) CursorChange(1);
  VtrLocationProcess(0);
  VtrAuto(0);
  return 0;
}

void VtrPlayEdit() {
  VtrOutputClip(VtrPlayInHoursNumeric.head.Value, VtrPlayInMinutesNumeric.head.Value,
                VtrPlayInSecondsNumeric.head.Value, VtrPlayInFramesNumeric.head.Value,
                VtrPlayOutHoursNumeric.head.Value, VtrPlayOutMinutesNumeric.head.Value,
                VtrPlayOutSecondsNumeric.head.Value, VtrPlayOutFramesNumeric.head.Value, -1, 0);
}

void VtrOutputMode() {
  const int32_t start = VtrPlayStartOn, stop = VtrPlayStopOn;
  if (start < 0 || start > 3 || stop < 0 || stop > 3) return;
  if (start == 0 && (stop == 0 || stop == 3)) VtrPlayEdit();
  else Error(8);
}

void VtrOutputEdit() {
  syssgi(SGI_SSYNC);
  syssgi(SGI_BDFLUSHCNT, 90000);
  try {
    if (VideoDevice == 0) {
      VtrOutputMode();
    } else if (VideoDevice == 1) {
      const int32_t protocol = VtrCurrent >= 0 && VtrCurrent < VtrTotal ? Vtr[VtrCurrent].protocol : VtrProtocolNone;
      if (protocol == VtrProtocolWsd) VtrOutputWsd();
      else if (protocol != VtrProtocolNone) std::fprintf(stderr, "this VTR protocol is not supported\n");
    }
  } catch (...) {
    syssgi(SGI_BDFLUSHCNT, 1);
    throw;
  }
  syssgi(SGI_BDFLUSHCNT, 1);
}

int32_t VtrDump(int32_t h, int32_t m, int32_t s, int32_t f, int32_t frames) {
  FrontClipPtr = DestinationClipPtr;
  if (VideoDevice != 0) return 0;
  return VtrOutputClip(h, m, s, f, VtrPlayOutHoursNumeric.head.Value, VtrPlayOutMinutesNumeric.head.Value,
                       VtrPlayOutSecondsNumeric.head.Value, VtrPlayOutFramesNumeric.head.Value, frames, 1);
}

namespace {
int32_t KeptStopOnExit = 1;
void clearPopups() {
  drawmode(PUPDRAW);
  GraphicsScreenMask();
  color(0);
  clear();
  drawmode(NORMALDRAW);
}
}  // namespace

void VtrPlayResult() {
  KeptStopOnExit = VtrStopOnExit;
  VtrStopOnExit = 0;
  VtrEnd();
  PlayDestination(VtrPlayResultEnd, 0);
  clearPopups();
}

void VtrPlayFront() {
  KeptStopOnExit = VtrStopOnExit;
  VtrStopOnExit = 0;
  VtrEnd();
  PlayFront(VtrPlayFrontEnd, 0);
  clearPopups();
}

void VtrPlayResultEnd() {
  VtrStopOnExit = KeptStopOnExit;
  VtrStart();
}

void VtrPlayFrontEnd() {
  VtrStopOnExit = KeptStopOnExit;
  VtrStart();
}
