// The clip player: its state, the read-ahead process that fills the ring of frame lists,
// the swap-interval tables that pace the transport, and the pure rules the transport uses.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "desktop/desktop.h"
#include "model/mo_edit.h"
#include "base/numeric_record.h"
#include "shell/viewer.h"
#include "frames/frames.h"

// ---- Player state ----------------------------------------------------------------------
extern NumericRecord PlayFrameNumeric;            // current frame of the viewed clip
extern NumericRecord PlayFramesPerSecondNumeric;  // requested rate, 1..60
extern int32_t PlayStatus;                        // 0 Start .. 3 Stop .. 6 End
extern int32_t PlayRepeat, AudioSync, PlayHires;
extern int16_t PlayRefreshRate;
extern int16_t PlayEffectiveRate;
extern int32_t PlayDroppedFrames;
extern int16_t PlayPixelSize;
extern int32_t PlayMenuMode, PlayRestoreBuffers;
extern void (*PlayEndCallback)();
extern ClipSet PlayClipSet;
extern int32_t PlaySavedFieldDominance;
extern int32_t SoftEditButtonOn, ShowSoftEditButton;
extern int32_t PlayResSize, PlaySource, PlayBWFull;
extern int32_t PlayReelReDraw;   // the player's reel-redraw request, added to ReelReDraw at the close
extern int32_t PlaySwipeState;   // MenuSwipeX kept from one opening to the next
extern int32_t PlaySoftEditWasOn, PlaySoftEditFirst;
extern Viewer* PlayViewers[4];
extern Viewer* PlayCurrentViewer;
extern Viewer* PlaySavedViewer;

// What the player reads and calls of the video front end above it; the program points these
// at their owners. Unset, the hires rate asks for a measurement, the video rate is 29.97, no
// board is programmed and the retrace counter is the graphics layer's.
struct PlayVideoHooks {
  const int32_t* VideoHiresRate = nullptr;
  const float* VideoFrameRate = nullptr;
  const int32_t* VideoDevice = nullptr;
  int32_t* VideoFieldDominance = nullptr;
  void (*VideoSiriusFieldDominance)(int32_t dominance) = nullptr;
  void (*VideoSiriusGrabField)() = nullptr;
};
extern PlayVideoHooks PlayVideo;

// ---- Openers and the close -------------------------------------------------------------
void Play(int16_t reel);
void PlayDestination(void (*endCallback)(), int32_t saveBuffers);
void PlayFront(void (*endCallback)(), int32_t saveBuffers);
void EndPlay();
void PlaySetViewerClip(ClipStruct* clip);
void PlayResetViewer(int32_t frames);
void PlayDisplaySwitch();
// The retrace count over 99 ticks, from the graphics layer's retrace counter.
int32_t PlayMeasureRetraces();

// ---- Swap-interval tables --------------------------------------------------------------
struct SwapIntervalEntry {
  int32_t Rate;          // the rate shown for this requested rate
  const int16_t* Cycle;  // retrace counts of successive swaps, ended by 0
};
constexpr int SwapIntervalRows = 61;
extern const std::array<SwapIntervalEntry, SwapIntervalRows> SwapInterval_60;
extern const std::array<SwapIntervalEntry, SwapIntervalRows> SwapInterval_50;
extern const std::array<SwapIntervalEntry, SwapIntervalRows> SwapInterval_30;
extern const std::array<SwapIntervalEntry, SwapIntervalRows> SwapInterval_72;
extern const std::array<SwapIntervalEntry, SwapIntervalRows> SwapInterval_75;
extern const std::array<SwapIntervalEntry, SwapIntervalRows> SwapInterval_25;
extern const SwapIntervalEntry* SwapInterval;

// The refresh rate for a retrace count taken over 99 ticks.
int16_t PlayRefreshForCount(int32_t count);
// The refresh rate a hires-rate code selects; 0 when the code asks for a measurement
// (9, and codes the table does not know).
int16_t PlayRefreshForHiresRate(int32_t code);
// The table of a refresh rate (25, 30, 50, 60, 72 or 75); the 60 Hz one for any other.
const SwapIntervalEntry* PlaySwapTableFor(int16_t refresh);
// Sets PlayRefreshRate and SwapInterval from the hires-rate code, measuring with the
// retrace counter when the code asks for it (60 Hz when there is no counter).
void PlaySelectRefresh(int32_t hiresRate, int32_t (*measure)());

// 1 when more than 1.25 frame periods of the requested rate passed since the last call.
int32_t PlayDroppedFrame();
// The microsecond clock the late-frame rule reads (UsecRead; tests put their own).
extern int32_t (*PlayUsecRead)(int restart);
// The same rule on an elapsed time, for the transport and its tests.
int32_t PlayDroppedAfter(uint32_t usec, int32_t requestedRate);
// Requested rate of a shuttle `pixels` from the centre, clamped to `max`.
int32_t PlayShuttleRate(int32_t pixels, int32_t max);

// ---- Read-ahead ring -------------------------------------------------------------------
extern PlayFrameList** PlayFrameLists;  // the ring; its first record's Words are its header
extern std::atomic<int32_t> PlayReadAheadRestart;
extern std::atomic<int32_t> PlayReadAheadStop;
extern std::atomic<pid_t> PlayReadAheadPid;
extern std::atomic<int32_t> PlayReadAheadDir;
extern DissolveFrameInfoStruct* PlayDissolveSources;
extern float* PlayMixA;
extern float* PlayMixB;
// Reads one list into its buffers, which the read-ahead then hands over; null: the frame
// store (ReadFrameList for full frames, ReadProxyList for proxies).
extern void (*PlayReadListFunction)(PlayFrameList* list, int32_t hires);

// Header words of the ring (in its first record).
enum : int { PlayWriteIndex = 0, PlayReadList = 1, PlayReadSlot = 2 };
int32_t PlayRingWord(int which);
void PlayRingSetWord(int which, int32_t value);

void InitPlayReadAhead(int32_t allowDissolves);
void StartPlayReadAhead(int32_t direction);
void KillPlayReadAhead();
int32_t PlayReadAheadRedirect(int32_t direction);
void PlayReadAheadProcess(void*);

// The slot on show, waiting (and restarting a read-ahead found gone) until its list is ready.
PlayFrameList* PlayWaitCurrentList();
// Consumer: moves on one slot, handing back a list when it is used up.
void PlayForwardsIncrement();
void PlayBackwardsDec();
// ---- Display ---------------------------------------------------------------------------
void PlayOpenViewers();
void PlayDisplayFrame();
void PlayDrawDissolve(void* buffer, float a, float b, int32_t mode);
// The field pattern that carries weight b: 3 - dominance on NTSC, dominance + 2 otherwise.
int16_t PlayDissolvePattern(int32_t standard, int32_t dominance);
void PlayDrawPlain(const void* buffer);
void RefreshViewer();
void PlayTimeLine();
void PlayDisplayTimeLine();
// The frame of pointer column x on a time line from `left`, `width` pixels wide.
int32_t PlayTimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t max);
void PlayFrameNC(int32_t reason);
void DisplayPlayFrame();
void DisplayPlayFrames();
void DisplayPlayFps();
void PlayFpsNC(int32_t reason);
void PlaySwipe();
void PlaySoftEditSwitch();
void PlayDisplayViewer();

// ---- Transport -------------------------------------------------------------------------
void PlayForwards();
void PlayBackwards();
void PlayStepForward();
void PlayStepBackward();
void PlayStart();
void PlayEnd();
void PlayShuttle();
// The shuttle's state for pointer column x against the centre: requested rate, status and
// direction (0 unchanged); Alt keeps `remembered` at normal speed.
struct PlayShuttleMove {
  int32_t Rate;
  int32_t Status;
  int32_t Direction;
};
PlayShuttleMove PlayShuttleAt(int32_t x, int32_t centre, int32_t alt, int32_t remembered, int32_t max,
                              float videoRate, const SwapIntervalEntry* table);

// The first frame (from 1) handed to AudioPlaySet by a play loop in direction `dir` from
// player frame `current` of 0..last (player frames count from 0, the sound's from 1), so that
// the first picture is heard with its own sound. The sound child starts at the beginning of
// that frame: forwards it plays on from there, backwards it plays what lies before it, so
// backwards the frame after the first picture's is given. Forwards from the last frame the
// sound starts with the first; backwards from the first frame the pass wraps to the last, so
// the first picture is silent and the last is heard with its own sound.
int32_t PlayAudioStartFrame(int32_t dir, int32_t current, int32_t last);

// Step of one slot through the fractional accumulator of the rate ratio r (r >= 1).
int32_t PlayReadAheadStep(double r, double* accumulator);
