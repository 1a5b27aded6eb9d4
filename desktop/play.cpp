// The clip player's state, its start-up and shut-down, the three openers and the close, the
// change of the viewed clip and of the frame size, and the Play menu's rows.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "desktop/play.h"
#include "imgproc/mp.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/neighbours.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"

// The Max of 100 only stands until a clip is viewed: setFrameField and PlayResetViewer replace it
// with the clip's last frame number, counted from 0.
NumericRecord PlayFrameNumeric = {{0}, {0}, {100}, 1.0f};
NumericRecord PlayFramesPerSecondNumeric = {{1}, {1}, {60}, 1.0f};
// Starts at 3, the Stop code, so no transport row is active before the first opening.
int32_t PlayStatus = 3;
int32_t PlayRepeat = 0, AudioSync = 0, PlayHires = 0;
int16_t PlayRefreshRate = 60;
int16_t PlayEffectiveRate = 60;
int32_t PlayDroppedFrames = 0;
int16_t PlayPixelSize = 8;
int32_t PlayMenuMode = 0, PlayRestoreBuffers = 0;
void (*PlayEndCallback)() = nullptr;
ClipSet PlayClipSet = {};
int32_t PlaySavedFieldDominance = 0;
int32_t SoftEditButtonOn = 0, ShowSoftEditButton = 0;
int32_t PlayResSize = 0, PlaySource = 0, PlayBWFull = 0;
int32_t PlayReelReDraw = 0;
int32_t PlaySwipeState = 0;
Viewer* PlayViewers[4] = {};
Viewer* PlayCurrentViewer = nullptr;
Viewer* PlaySavedViewer = nullptr;
PlayVideoHooks PlayVideo;

namespace {

constexpr int32_t SoftReelIndex = 19;
constexpr int32_t MontageClass = 121, TimewarpClass = 110;
constexpr int32_t AltBit = 4;

// The frame size the ring was last made for (-1: none yet).
int32_t PlayHiresRecorded = -1;

int32_t fieldDominance() { return NeighbourValue(ShellNeighbours.VideoFieldDominance); }

// The preparation common to the three openers, and its undoing when an opener fails.
void prepare() {
  MpStopAnoyingProcess(1);
  ReelPushReset();
  PlayReelReDraw = 0;
  PlaySavedFieldDominance = fieldDominance();
}
void unprepare() {
  ReelPopReset();
  MpStopAnoyingProcess(0);
}

// The clip's own rate requested, within the rates the player has (a project rate above 60, a
// file's or a stored clip's, would index past the swap intervals).
void takeClipRate(const ClipRecord& clip) {
  PlayFramesPerSecondNumeric.Value =
      std::clamp<int32_t>(clip.FramesPerSecond, PlayFramesPerSecondNumeric.Min, PlayFramesPerSecondNumeric.Max);
}

// Max is set first because Value is clamped against it. With 48 frames Max is 47, so frame 60
// becomes 47 and frame -1 becomes 0; with no frames both are 0.
void setFrameField(int32_t frame, int32_t frames) {
  PlayFrameNumeric.Max = frames > 0 ? frames - 1 : 0;
  PlayFrameNumeric.Value = frame < 0 ? 0 : frame > PlayFrameNumeric.Max ? PlayFrameNumeric.Max : frame;
}

// The size is recorded before the ring is made, so that PlayDisplaySwitch can later tell whether
// PlayHires has really changed. MpRestrict is matched by MpUnRestrict in EndPlay.
void startReadAhead() {
  MpRestrict();
  PlayHiresRecorded = PlayHires;
  InitPlayReadAhead(1);
  StartPlayReadAhead(1);
}

// MenuSwipeX gets back the position EndPlay kept before PlaySwipe runs, so the player reopens with
// the swipe where the user left it.
void applySwipe() {
  MenuSwipeX = PlaySwipeState;
  PlaySwipe();
  MenuSwipeXFunction = PlaySwipe;
  CursorChange(1);
}

// Works through the steps that can fail first: buffers, then sound. The read-ahead starts only
// after both have succeeded, so the error paths have no process to stop; they undo what was done
// so far and pass the error on.
void openOn(bool front, void (*endCallback)(), int32_t saveBuffers) {
  // The caller's viewer comes back at the close; a viewer of the player itself would draw
  // from the ring after the read-ahead has gone.
  Viewer* caller = ViewingGetCurrentViewer();
  // A null PlaySavedViewer makes EndPlay leave the current viewer alone.
  PlaySavedViewer = caller;
  for (Viewer* v : PlayViewers)
    if (v == caller) PlaySavedViewer = nullptr;
  CursorChange(0);
  prepare();
  // The buffers go into free frames of the partition: without one the player does not open.
  if (saveBuffers) {
    // If the save itself fails there is nothing to restore, so only the preparation is undone.
    try {
      FramesSaveBuffers();
    } catch (...) {
      unprepare();
      PlaySavedViewer = nullptr;
      throw;
    }
  }
  PlayRestoreBuffers = saveBuffers ? 1 : 0;
  SoftEditButtonOn = 0, ShowSoftEditButton = 0;
  PlaySoftEditSwitch();
  if (front) {
    ViewReel = FrontReel, ViewClip = FrontClip, ViewFrame = FrontFrame, ViewClipPtr = FrontClipPtr;
    ViewFrames = FrontFrames;
  } else {
    ViewReel = DestinationReel, ViewClip = DestinationClip, ViewFrame = DestinationFrame;
    ViewClipPtr = DestinationClipPtr, ViewFrames = DestinationFrames;
  }
  ViewFramePtr = ViewClipPtr ? ViewClipPtr->Frame : nullptr;
  // With no clip in the role (a pick that failed clears its clip pointer only), its frame
  // count may still be an earlier clip's: the player then shows no frames.
  if (!ViewClipPtr) ViewFrames = nullptr;
  std::snprintf(ClipViewName, sizeof ClipViewName, "%s", front && ViewClipPtr ? ViewClipPtr->Name : "untitled");
  // A sound the player refuses (a rate or channel count it cannot play) fails the opening.
  try {
    // The sound is set up from the viewed clip and frame, so the role's values must already be in
    // place.
    AudioEnable = AudioSetup(ViewClipPtr, ViewFrame);
  } catch (...) {
    AudioEnable = 0;
    if (saveBuffers) FramesRestoreBuffers();
    PlayRestoreBuffers = 0;
    unprepare();
    PlaySavedViewer = nullptr;
    throw;
  }
  PlayEndCallback = endCallback;
  // A clip with no rate of its own keeps the rate requested last.
  if (ViewClipPtr && ViewClipPtr->FramesPerSecond != 0) takeClipRate(*ViewClipPtr);
  setFrameField(ViewFrame, ViewFrames ? *ViewFrames : 0);
  startReadAhead();
  // Mode 0 tells EndPlay to restore the buffers and run the callback; Play sets 1, for which
  // EndPlay centres the clip on its reel instead.
  PlayMenuMode = 0;
  ViewingSetViewer(PlayCurrentViewer);
  ViewingDisplay();
  applySwipe();
}

}  // namespace

void PlayInit() {
  PlayOpenViewers();
  const int32_t standard = NeighbourVideoStandard();
  NumericRecord* fps = ShellNeighbours.FramesPerSecondNumeric;
  if (standard == 0 || standard == 1) {
    // Standard 0 gives 25 frames per second and standard 1 gives 30. The shared rate field follows
    // too, except when it holds 24, which is kept.
    const int32_t rate = standard == 0 ? 25 : 30;
    PlayFramesPerSecondNumeric.Value = rate;
    if (fps && fps->Value != 24) fps->Value = rate;
  }
  // Without the hook the code is 9, which asks PlaySelectRefresh to measure the display.
  const int32_t hires = PlayVideo.VideoHiresRate ? *PlayVideo.VideoHiresRate : 9;
  PlaySelectRefresh(hires, PlayMeasureRetraces);
  // Comes after the refresh choice, because a measurement sets this same counter to 0.
  glcompat(GLC_SET_VSYNC, 1);
  PlayPixelSize = int16_t(PIX_PS);
}

void PlayUnInit() { KillPlayReadAhead(); }

// Zeroes the retrace counter, sleeps 99 ticks and reads it back. With 10 ms ticks a 60 Hz display
// counts about 59. PlayRefreshForCount expects a count over exactly this wait, so the two must
// change together.
int32_t PlayMeasureRetraces() {
  glcompat(GLC_SET_VSYNC, 0);
  sginap(99);
  int32_t count = 0;
  glcompat(GLC_GET_VSYNC, reinterpret_cast<intptr_t>(&count));
  return count;
}

// Opens on the Destination clip number within the given reel, or on a picked clip when Alt is
// held. Errors in the pick, the range check or the sound undo the preparation before they leave.
void Play(int16_t reel) {
  ViewingSetViewer(PlayCurrentViewer);
  prepare();
  try {
    if (KeyboardCheckStatus() & AltBit) {
      if (!ClipSelect(0x10, 2)) ErrorAbort();
    } else {
      ViewReel = reel, ViewClip = DestinationClip, ViewFrame = DestinationFrame;
      if (ViewClip == -1) Error(591);
    }
    // Checks both ways of choosing before Clip is indexed: in a reel of 5 clips, clip 4 passes and
    // clip 5 is refused.
    if (ViewReel < 0 || ViewReel >= ReelCount || ViewClip < 0 || ViewClip >= Reel[ViewReel].ClipCount) Error(591);
  } catch (...) {
    unprepare();
    throw;
  }
  ViewClipPtr = Clip[ViewReel][ViewClip];
  try {
    AudioEnable = AudioSetup(ViewClipPtr, ViewFrame);
  } catch (...) {
    AudioEnable = 0;
    unprepare();
    throw;
  }
  ViewFramePtr = FrontFramePtr = ViewClipPtr->Frame;
  ViewFrames = &ViewClipPtr->Frames;
  std::snprintf(ClipViewName, sizeof ClipViewName, "%s", ViewClipPtr->Name);

  MoClip* soft = ViewClipPtr->SoftClip;
  // Only montage and timewarp soft clips offer the soft-edit button; for other clips its reel is
  // hidden, whatever the button's state.
  if (soft && (objIsA(soft, MontageClass) || objIsA(soft, TimewarpClass))) {
    ShowSoftEditButton = 1;
    Reel[SoftReelIndex].Visible = SoftEditButtonOn;
    if (SoftEditButtonOn) ReelReDraw = 1;
  } else {
    ShowSoftEditButton = 0;
    Reel[SoftReelIndex].Visible = 0;
  }
  CurrentViewFrame = -1;
  ClipSetSave(&PlayClipSet);
  setFrameField(ViewFrame, ViewClipPtr->Frames);
  startReadAhead();
  applySwipe();
  PlayMenuMode = 1;
}

void PlayDestination(void (*endCallback)(), int32_t saveBuffers) { openOn(false, endCallback, saveBuffers); }
void PlayFront(void (*endCallback)(), int32_t saveBuffers) { openOn(true, endCallback, saveBuffers); }

// Stops the read-ahead before the buffers, the clip or the viewer are touched, since it reads the
// viewed clip's frames. The swipe position is saved before its function is removed.
void EndPlay() {
  IdleFunction = nullptr;
  MpStopAnoyingProcess(0);
  PlaySwipeState = MenuSwipeX;
  MenuSwipeXFunction = nullptr;
  KillPlayReadAhead();
  MpUnRestrict();
  if (PlayMenuMode == 1) {
    if (ViewReel >= 0 && ViewClip >= 0) ReelCenterClip(ViewReel, ViewClip, PlayFrameNumeric.Value);
  } else {
    // The buffers come back before the callback runs, so the callback finds the caller's pictures
    // in them.
    if (PlayRestoreBuffers) FramesRestoreBuffers();
    if (PlayEndCallback) PlayEndCallback();
  }
  // Stores the rate the table shows for the requested one, which may differ from it. The index
  // stays within the table's 61 rows because requests are limited to 1..60. The hires branch below
  // reads this value back.
  if (ViewClipPtr) ViewClipPtr->FramesPerSecond = int16_t(SwapInterval[PlayFramesPerSecondNumeric.Value].Rate);
  ReelPopReset();
  ReelReDraw |= PlayReelReDraw;
  if (PlayHires) {
    PlayHires = 0;
    if (ViewClipPtr) takeClipRate(*ViewClipPtr);
    PlayPixelSize = int16_t(PIX_PS);
    PlayBWFull = 0, PlayResSize = 0;
    // Recorded together with PlayHires, so the next PlayDisplaySwitch sees no change of size.
    PlayHiresRecorded = 0;
    PlayCurrentViewer = PlayViewers[0];
    ViewingSetViewer(PlayCurrentViewer);
  }
  AudioUpdateTrack(ViewClipPtr);
  // Done after the hires reset, which selects the player's first viewer, so that the caller's
  // viewer is the one left current.
  if (PlaySavedViewer) {
    ViewingSetViewer(PlaySavedViewer);
    ViewingDisplay();
    PlaySavedViewer = nullptr;
  }
  SoftEditButtonOn = 0;
  SoftEditMenuEnabled = 0;
  int32_t* dominance = ShellNeighbours.VideoFieldDominance;
  // If the dominance changed during play, the saved value is written back, and when the video
  // device is 0 the board is programmed with it through whichever hooks are set.
  if (dominance && *dominance != PlaySavedFieldDominance) {
    *dominance = PlaySavedFieldDominance;
    if (PlayVideo.VideoDevice && *PlayVideo.VideoDevice == 0) {
      if (PlayVideo.VideoSiriusFieldDominance) PlayVideo.VideoSiriusFieldDominance(*dominance);
      if (PlayVideo.VideoSiriusGrabField) PlayVideo.VideoSiriusGrabField();
    }
  }
}

void PlaySetViewerClip(ClipStruct* clip) {
  if (!clip) return;
  // The read-ahead reads the viewed clip's frames and tables: it stops before they change.
  KillPlayReadAhead();
  // Clamped here, ahead of PlayResetViewer, because AudioSetup below already takes this frame:
  // moving from frame 25 to a clip of 10 frames gives frame 9.
  if (PlayFrameNumeric.Value > clip->Frames - 1) PlayFrameNumeric.Value = clip->Frames > 0 ? clip->Frames - 1 : 0;
  ViewClipPtr = clip;
  ViewFramePtr = FrontFramePtr = clip->Frame;
  ViewFrames = &clip->Frames;
  // A sound the player refuses leaves the player on the new clip, silent, with its tables
  // made for it.
  try {
    AudioEnable = AudioSetup(clip, PlayFrameNumeric.Value);
  } catch (...) {
    AudioEnable = 0;
    PlayResetViewer(clip->Frames);
    throw;
  }
  PlayResetViewer(clip->Frames);
}

// Rebuilds the ring for the current clip. Passing -1 keeps the frame range as it is. The process
// is stopped first because it works on the ring that InitPlayReadAhead makes anew.
void PlayResetViewer(int32_t frames) {
  if (frames != -1) {
    PlayFrameNumeric.Max = frames > 0 ? frames - 1 : 0;
    if (PlayFrameNumeric.Value > PlayFrameNumeric.Max) PlayFrameNumeric.Value = PlayFrameNumeric.Max;
  }
  KillPlayReadAhead();
  InitPlayReadAhead(1);
  StartPlayReadAhead(1);
}

// Rebuilds the ring only when needed. Hires still on at the recorded size with PlayBWFull at 0
// just updates the menu, and hires still off does nothing. A changed size, or hires with
// PlayBWFull set, restarts the read-ahead.
void PlayDisplaySwitch() {
  if (PlayHires && PlayBWFull == 0 && PlayHires == PlayHiresRecorded) {
    MenuUpdate(&PlayHires, 1);
    return;
  }
  if (!PlayHires && PlayHires == PlayHiresRecorded) return;
  KillPlayReadAhead();
  PlayHiresRecorded = PlayHires;
  InitPlayReadAhead(1);
  // Restarts in the direction last in use, whereas the openers pass 1, so backward play is not
  // turned round by a change of size.
  StartPlayReadAhead(PlayReadAheadDir.load(std::memory_order_acquire));
  PlaySwipe();
}

namespace {
void playEntry() { SoftEditMenuInit(); }
void playExit() { SoftEditMenuUnInit(); }
void playNothing() {}
}  // namespace

// The seven transport rows share PlayStatus and differ by their number, from 0 for PlayStart to 6
// for PlayEnd, which must match the status codes. PlayStop, number 3, has no action. PlayHires and
// PlayBWFull share PlayDisplaySwitch, which looks at both values.
MenuFunctionRecord PlayMenuFunctions[] = {
    {"Play", MENU_BUTTON, 0x29a, nullptr, playEntry, PlaySoftEditSwitch, 0, nullptr, MenuPickRect, nullptr},
    {"EndPlay", MENU_BUTTON, 0x28a, nullptr, playExit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PlayDisplay", MENU_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, PlayDisplayViewer, ViewingMenuPickBuffer,
     [](int32_t) { ViewingGhost(); }},
    {"PlayStart", MENU_INT, 0x243, &PlayStatus, PlayStart, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PlayBackwards", MENU_INT, 0x43, &PlayStatus, PlayBackwards, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PlayStepBackward", MENU_INT, 0x43, &PlayStatus, PlayStepBackward, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"PlayStop", MENU_INT, 0x243, &PlayStatus, nullptr, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"PlayStepForward", MENU_INT, 0x43, &PlayStatus, PlayStepForward, nullptr, 4, nullptr, MenuPickRect, nullptr},
    {"PlayForwards", MENU_INT, 0x43, &PlayStatus, PlayForwards, nullptr, 5, nullptr, MenuPickRect, nullptr},
    {"PlayEnd", MENU_INT, 0x243, &PlayStatus, PlayEnd, nullptr, 6, nullptr, MenuPickRect, nullptr},
    {"PlayTimeLine", MENU_BUTTON, 0x212, &PlayFrameNumeric, PlayTimeLine, nullptr, 0, PlayDisplayTimeLine,
     MenuPickRect, nullptr},
    {"PlayRepeat", MENU_TOGGLE, 0x20b, &PlayRepeat, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PlayFrame", MENU_INT, 0x204, &PlayFrameNumeric, PlayFrameNC, nullptr, 0, DisplayPlayFrame, MenuPickRect,
     nullptr},
    {"PlayFrames", MENU_INT, 0x210, &PlayFrameNumeric.Max, SystemToggleTimeStamp, nullptr, 0, DisplayPlayFrames,
     MenuPickRect, nullptr},
    {"PlayHires", MENU_TOGGLE, 0x213, &PlayHires, PlayDisplaySwitch, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"PlayFps", MENU_INT, 0x206, &PlayFramesPerSecondNumeric, PlayFpsNC, nullptr, 0, DisplayPlayFps, MenuPickRect,
     nullptr},
    {"PlayResSize", MENU_INT, 0x4213, &PlayResSize, playNothing, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PlaySource", MENU_INT, 0x4213, &PlaySource, playNothing, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PlayBWFull", MENU_INT, 0x4213, &PlayBWFull, PlayDisplaySwitch, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SoftEditButtonOn", MENU_TOGGLE, 0x20b, &SoftEditButtonOn, PlaySoftEditSwitch, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ShowSoftEditButton", MENU_TOGGLE, 0x20b, &ShowSoftEditButton, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"AudioSync", MENU_TOGGLE, 0x20b, &AudioSync, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};
