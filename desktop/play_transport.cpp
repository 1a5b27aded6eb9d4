// The transport of the clip player: the play loops paced by the buffer-swap interval with
// late-frame counting, the shuttle in the proxy viewers, stepping and the jumps to either
// end. Frames come from the read-ahead ring; the loops do no disk I/O of their own.
#include <algorithm>
#include <exception>

#include "desktop/play.h"
#include "imgproc/mp.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/clock.h"
#include "base/home.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "zevezazave/frameStore.h"

namespace {

constexpr int32_t AltBit = 4;
constexpr int16_t SoftReelIndex = 19;
constexpr int32_t StepPauseUsec = 500000;

bool plain(int32_t f) { return !PlayMixA || PlayMixA[f] == 1.0f; }

int32_t projectRate() {
  const NumericRecord* fps = ShellNeighbours.FramesPerSecondNumeric;
  int32_t v = fps ? fps->Value : PlayFramesPerSecondNumeric.Value;
  return std::clamp(v, 0, SwapIntervalRows - 1);
}

int32_t requested() { return std::clamp(PlayFramesPerSecondNumeric.Value, 0, SwapIntervalRows - 1); }

float videoFrameRate() { return PlayVideo.VideoFrameRate ? *PlayVideo.VideoFrameRate : 29.97f; }

// The swap-interval cycle of the requested rate: its counts installed one per swap. A change
// of the requested rate to another cycle starts that cycle afresh: a position kept from a
// longer one would lie past its end.
struct Cycle {
  int32_t position = 0;
  int16_t inForce = 0;
  const int16_t* counts = nullptr;
  void start() {
    position = 0;
    counts = SwapInterval[requested()].Cycle;
    inForce = counts[0];
    swapinterval(inForce);
  }
  void next() {
    const int16_t* now = SwapInterval[requested()].Cycle;
    if (now != counts) counts = now, position = 0;
    ++position;
    if (counts[position] == 0) position = 0;
    if (counts[position] != inForce) {
      inForce = counts[position];
      swapinterval(inForce);
    }
  }
};

// Draws into the back buffer with the screen as shown copied there first.
void backBufferFromScreen(int16_t source) {
  GraphicsScreenMask();
  backbuffer(1);
  frontbuffer(0);
  readsource(source);
  rectcopy(0, 0, Screencoord(GraphicsMaxX), Screencoord(GraphicsMaxY), 0, 0);
}

// Draws the current slot's frame and returns its clip index; a dissolve pair is drawn in one
// go and its second slot consumed.
int32_t drawCurrent() {
  PlayFrameList* list = PlayWaitCurrentList();
  const int32_t slot = PlayRingWord(PlayReadSlot);
  const int32_t f = list->FrameNo[slot];
  PlayFrameNumeric.Value = f;
  if (plain(f)) PlayDrawPlain(list->Frame[slot].Buffer);
  else PlayDrawDissolve(list->Frame[slot].Buffer, PlayMixA[f], PlayMixB[f], 1);
  return f;
}

// The frame of the current slot: the one the next pass draws.
int32_t dueNext() { return PlayWaitCurrentList()->FrameNo[PlayRingWord(PlayReadSlot)]; }

// Skips the frame due next: one slot, or both slots of a dissolve pair.
void skipNext() {
  const bool pair = !plain(dueNext());
  PlayForwardsIncrement();
  if (pair) PlayForwardsIncrement();
}

// Puts back what a play loop or a shuttle changed for its run when a throw leaves it early (a
// read-ahead that cannot be started again raises its refusal from a wait on the ring). The
// operation's own end puts back the same, in its order among the redraws.
template <class PutBack>
class OnThrow {
 public:
  explicit OnThrow(PutBack putBack) : putBack_(putBack) {}
  ~OnThrow() {
    if (std::uncaught_exceptions() > unwinding_) putBack_();
  }
  OnThrow(const OnThrow&) = delete;
  OnThrow& operator=(const OnThrow&) = delete;

 private:
  PutBack putBack_;
  const int unwinding_ = std::uncaught_exceptions();
};

void softEditRefresh() {
  SoftEditUpdateReel();
  if (!SoftEditUpdateMenus()) MenuDisplay();
}

void playLoop(int32_t dir) {
  const int32_t savedSoftEdit = SoftEditMenuEnabled;
  bool firstPass = true;
  LockVolume();
  syssgi(SGI_SSYNC);
  // Left early, the sound would play on (for ever with repeat) and the soft edit stay hidden.
  const OnThrow putBack([savedSoftEdit] {
    AudioPlayStop();
    // The pointer reads the tablet again.
    if (PointerSuppressedMode) PointerSwitchStream();
    syssgi(SGI_BDFLUSHCNT, 1);
    swapinterval(1);
    PlayStatus = 3;
    PlayDroppedFrames = 0;
    SoftEditMenuEnabled = savedSoftEdit;
  });
  syssgi(SGI_BDFLUSHCNT, 90000);
  PointerWaitOff();
  PlayReadAheadRedirect(dir);

  const int32_t last = PlayFrameNumeric.Max;
  const int32_t current = PlayFrameNumeric.Value;
  const int32_t audioStart = PlayAudioStartFrame(dir, current, last);
  if (dir > 0) PointerSuppressed();
  float speed = 1.0f;
  if (AudioSync) {
    const int32_t project = projectRate() > 0 ? projectRate() : 1;
    const int32_t n = int32_t(SwapInterval[project].Rate * (double(PlayRefreshRate) / project) /
                              SwapInterval[requested()].Cycle[0]);
    speed = float(getEffectiveFrameRate(n) / videoFrameRate());
  }
  AudioPlaySet(audioStart, last + 1, dir > 0 ? speed : -speed, 0);

  backBufferFromScreen(2);
  const bool realRate = SwapInterval[requested()].Rate == SwapInterval[projectRate()].Rate;
  Cycle cycle;
  cycle.start();
  while (PointerRead()) sginap(2);
  if (dir < 0) {
    backBufferFromScreen(1);
    UsecRead(1);
    PointerSuppressed();
  }
  SoftEditMenuEnabled = 0;

  const int32_t endFrame = dir > 0 ? last : 0;
  for (;;) {
    swapbuffers();
    MenuUpdate(&PlayFrameNumeric, 0);
    AudioPlayGo(PlayRepeat ? 2 : 1);
    AudioUpdatePlayStrips();
    if (realRate && !(dir < 0 && firstPass)) {
      if (firstPass) {
        UsecRead(1);
      } else if (!Demo && PlayDroppedFrame()) {
        ++PlayDroppedFrames;
        // Never the end frame itself: without repeat the play would miss its end and go round.
        if (AudioEnable && (PlayRepeat || dueNext() != endFrame)) skipNext();
      }
    } else {
      cycle.next();
    }
    const int32_t f = drawCurrent();
    if (PointerRead()) break;
    if (f == endFrame && !firstPass && !PlayRepeat) break;
    PlayForwardsIncrement();
    firstPass = false;
  }

  AudioPlayStop();
  AudioUpdatePlayStrips();
  MenuUpdate(&PlayFrameNumeric, 0);
  swapbuffers();
  PointerSwitchStream();
  syssgi(SGI_BDFLUSHCNT, 1);
  if (dir > 0 && MpProcessors >= 2) schedctl(NDPRI, 0, 39);
  swapinterval(1);
  // A dissolve frame leaves the ring on its second half: start again from the frame shown,
  // so that a redraw and a step both find the frame shown in the current slot.
  if (!plain(PlayFrameNumeric.Value)) StartPlayReadAhead(dir);
  PlayStatus = 3;
  PlayDroppedFrames = 0;
  UnlockVolume();
  SoftEditMenuEnabled = savedSoftEdit;
  softEditRefresh();
  PointerWaitOff();
}

void step(int32_t dir) {
  for (;;) {
    if (SoftEditMenuEnabled && (KeyboardCheckStatus() & AltBit)) {
      ReelNavigateTransition(SoftReelIndex, dir > 0 ? 1 : 0);
      SoftEditUpdateViewer();
      SoftEditUpdateMenus();
      if (!PointerRead()) return;
      continue;
    }
    UsecRead(1);
    PlayReadAheadRedirect(dir);
    PlayFrameList* list = PlayWaitCurrentList();
    if (!plain(list->FrameNo[PlayRingWord(PlayReadSlot)])) PlayForwardsIncrement();
    PlayForwardsIncrement();
    list = PlayWaitCurrentList();
    PlayFrameNumeric.Value = list->FrameNo[PlayRingWord(PlayReadSlot)];
    PlayStatus = 3;
    softEditRefresh();
    // The frame stepped to is heard with its own sound, shifted by the slip.
    if (AudioEnable) AudioPlay(PlayFrameNumeric.Value + 1 + AudioSlipNumeric.Value, 1, 0);
    if (!PointerRead()) return;
    while (PointerRead() && UsecRead(0) < StepPauseUsec) sginap(1);
    if (dir < 0) sginap(10);
    if (!PointerRead()) return;
  }
}

void jump(int32_t toEnd) {
  PlayFrameNumeric.Value = toEnd ? PlayFrameNumeric.Max : 0;
  StartPlayReadAhead(toEnd ? -1 : 1);
  PlayStatus = 3;
  if (KeyboardCheckStatus() & AltBit) {
    AudioUpdatePlayStrips();
    PlayDisplayFrame();
    SoftEditUpdateReel();
    SoftEditUpdateMenus();
  } else {
    softEditRefresh();
  }
}

}  // namespace

int32_t PlayAudioStartFrame(int32_t dir, int32_t current, int32_t last) {
  if (dir > 0) return (current < last ? current : 0) + 1;
  return (current == 0 ? last + 1 : current) + 2;
}

void PlayForwards() { playLoop(1); }
void PlayBackwards() { playLoop(-1); }
void PlayStepForward() { step(1); }
void PlayStepBackward() { step(-1); }
void PlayStart() { jump(0); }
void PlayEnd() { jump(1); }

PlayShuttleMove PlayShuttleAt(int32_t x, int32_t centre, int32_t alt, int32_t remembered, int32_t max,
                              float videoRate, const SwapIntervalEntry* table) {
  if (x == centre) return {-1, 3, 0};
  const int32_t dir = x > centre ? 1 : -1;
  if (alt) return {remembered, dir > 0 ? 5 : 1, dir};
  const int32_t rate = PlayShuttleRate(x - centre, max);
  const float shown = float(table[std::clamp(rate, 0, SwapIntervalRows - 1)].Rate);
  int32_t status;
  if (shown > videoRate) status = dir > 0 ? 6 : 0;
  else if (shown < videoRate) status = dir > 0 ? 4 : 2;
  else status = dir > 0 ? 5 : 1;
  return {rate, status, dir};
}

void PlayShuttle() {
  const int32_t remembered = PlayFramesPerSecondNumeric.Value;
  int32_t lastX = PointerX;
  const int32_t centre = FrameBufferCX;
  LockVolume();
  backBufferFromScreen(2);
  int32_t dir = 1;
  PlayReadAheadRedirect(1);
  // Left early, the read-ahead would step at the drag's rate in every later play, and the
  // drag's request would become the clip's rate at the close. The ring may be gone: no wait.
  const OnThrow putBack([remembered] {
    swapinterval(1);
    std::atomic_ref<int16_t>(PlayEffectiveRate).store(PlayRefreshRate, std::memory_order_relaxed);
    PlayStatus = 3;
    PlayFramesPerSecondNumeric.Value = remembered;
  });
  Cycle cycle;
  cycle.start();
  for (;;) {
    swapbuffers();
    MenuUpdate(&PlayFrameNumeric, 0);
    cycle.next();
    // The read-ahead reads the rate as it runs.
    std::atomic_ref<int16_t>(PlayEffectiveRate)
        .store(int16_t(std::max<int32_t>(PlayRefreshRate, SwapInterval[requested()].Rate)), std::memory_order_relaxed);
    const int32_t f = drawCurrent();
    const bool pressed = PointerRead() != 0;
    if (plain(f) && !pressed) break;
    PlayForwardsIncrement();
    if (!pressed) break;
    const int32_t x = PointerX;
    const int32_t alt = (KeyboardCheckStatus() & AltBit) ? 1 : 0;
    const PlayShuttleMove move =
        PlayShuttleAt(x, centre, alt, remembered, PlayFramesPerSecondNumeric.Max, videoFrameRate(), SwapInterval);
    if (move.Direction == 0) {
      if (PlayStatus != 3) {
        PlayStatus = 3;
        MenuUpdate(&PlayStatus, 1);
      }
      continue;
    }
    if (move.Direction != dir) {
      dir = move.Direction;
      PlayReadAheadRedirect(dir);
    }
    if (x == lastX) continue;
    lastX = x;
    if (alt) {
      if (PlayStatus != move.Status) {
        PlayStatus = move.Status;
        PlayFramesPerSecondNumeric.Value = move.Rate;
        MenuUpdate(&PlayStatus, 1);
        MenuUpdate(&PlayFramesPerSecondNumeric, 1);
      }
      continue;
    }
    PlayFramesPerSecondNumeric.Value = move.Rate;
    cycle.position = 0;
    PlayStatus = move.Status;
    MenuUpdate(&PlayStatus, 1);
    MenuUpdate(&PlayFramesPerSecondNumeric, 1);
  }
  swapbuffers();
  swapinterval(1);
  std::atomic_ref<int16_t>(PlayEffectiveRate).store(PlayRefreshRate, std::memory_order_relaxed);
  // The wait for the restart probes the read-ahead and starts a new one if it has gone.
  PlayReadAheadRestart.store(1, std::memory_order_release);
  PlayWaitCurrentList();
  PlayStatus = 3;
  PlayFramesPerSecondNumeric.Value = remembered;
  UnlockVolume();
  softEditRefresh();
}
