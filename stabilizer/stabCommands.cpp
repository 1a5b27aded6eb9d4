#include "stabilizer/stabCommands.h"

#include "base/error.h"
#include "base/message.h"
#include "channels/chEdit.h"
#include "ddr/ddr_process.h"
#include "desktop/desktop.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "stabilizer/stabInternal.h"
#include "stabilizer/stabMenus.h"
#include "zevezazave/frameGeometry.h"

ProcessTimer StabilizerTimer{};

namespace {

constexpr int ErrorInterrupted = 5;
constexpr int ErrorBothAxesFixed = 620;
constexpr int MessageResultProgress = 540;
constexpr int MessageAnalyzeProgress = 541;

StabTrackerFieldBlock* blockOf(int32_t tracker) {
  if (tracker < 0 || size_t(tracker) >= StabilizerTrackerFields.size()) return nullptr;
  return &StabilizerTrackerFields[size_t(tracker)];
}

// The menu when the frame area lies below the viewer's, else the viewer alone.
void redraw() {
  if (FrameBufferY < ViewingFrameBufferY) MenuDisplay();
  else ViewingDraw(1);
}

void refreshResult(StabStruct* ctx, int32_t frame) {
  stRefreshResult(ctx, ctx->currentTrack, frame, ctx->oversampling);
}

// Auto (tracking as it goes) and Apply: the result of every frame from the current one to the
// last, written at positions 1, 2, ... of a new result clip.
void writeResults(bool track) {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx) return;
  if (ctx->mode == StabModeTracking) {
    uiAnalyze();
    return;
  }
  const int32_t t = ctx->currentTrack;
  StabTrackerStruct* tracker = stTrackerOf(ctx, t);
  if (!tracker) return;
  if (tracker->fixedX && tracker->fixedY) Error(ErrorBothAxesFixed);

  CursorChange(0);
  // The first frame written makes the new clip.
  ctx->writeData = nullptr;
  const int32_t n = ctx->nbFrames - ctx->currentFrame + 1;
  DdrProcessBegin();
  StabilizerProcessing = 1;
  vuClearOverlay();
  PointerWaitOff();
  ProcessTimerStart(&StabilizerTimer, n);
  auto finish = [&] {
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    DdrProcessEnd(0, DestinationFrames ? *DestinationFrames : 0);
    StabilizerProcessing = 0;
    vuDrawOverlay(ctx, 0);
  };
  int32_t written = 0;
  bool interrupted = false;
  try {
    // Bounded by the frames to do: without a writer or a result slot nothing is counted as
    // written, and the run still ends at the last frame.
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t f = ctx->currentFrame;
      if (track) stTrackFrame(ctx, t, f);
      uiRefresh(ctx, f, 0);
      stRenderResult(ctx, t, f);
      redraw();
      uint8_t* result = ctx->image[3].buffer;
      if (ctx->writeFrame && result) ctx->writeFrame(ctx, ++written, result);
      if (result) DdrProcessRecordFrame(result, f - 1);
      ProcessTime(&StabilizerTimer);
      MessageDisplay(MessageResultProgress, n, written, StabilizerTimer.minutesLeft, StabilizerTimer.secondsLeft);
      if (PointerRead()) {
        interrupted = true;
        finish();
        CursorChange(1);
        Error(ErrorInterrupted);
      }
      uiStepForward();
    }
  } catch (...) {
    // A press has ended the run already; any other error (a full store) ends it here, so
    // the clip keeps its frames and the viewer its boxes.
    if (!interrupted) {
      finish();
      CursorChange(1);
    }
    throw;
  }
  finish();
  refreshResult(ctx, ctx->currentFrame);
  CursorChange(1);
}

}  // namespace

void uiStep() {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx) return;
  CursorChange(0);
  const int32_t f = ctx->currentFrame;
  stabAnalyzeTracks(ctx, f);
  uiRefresh(ctx, f, 0);
  refreshResult(ctx, f);
  redraw();
  uiStepForward();
  CursorChange(1);
}

void uiAnalyze() {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx) return;
  CursorChange(0);
  const int32_t n = ctx->nbFrames - ctx->currentFrame + 1;
  PointerWaitOff();
  ProcessTimerStart(&StabilizerTimer, n);
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t f = ctx->currentFrame;
    stabAnalyzeTracks(ctx, f);
    uiRefresh(ctx, f, 0);
    refreshResult(ctx, f);
    redraw();
    ProcessTime(&StabilizerTimer);
    MessageDisplay(MessageAnalyzeProgress, n, i, StabilizerTimer.minutesLeft, StabilizerTimer.secondsLeft);
    if (PointerRead()) break;
    uiStepForward();
  }
  CursorChange(1);
}

void uiAuto() { writeResults(true); }
void uiApply() { writeResults(false); }

void uiSnap() {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx || !stTrackerOf(ctx, ctx->currentTrack)) return;
  const int32_t t = ctx->currentTrack, f = ctx->currentFrame;
  stSnapReference(ctx, t, f);
  if (StabTrackerFieldBlock* b = blockOf(t)) {
    uiSetField(&b->RefX, stGetRefX(ctx, t, f), 0);
    uiSetField(&b->RefY, stGetRefY(ctx, t, f), 0);
  }
}

void uiRemoveShiftKey() {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx || !stTrackerOf(ctx, ctx->currentTrack)) return;
  const int32_t t = ctx->currentTrack, f = ctx->currentFrame;
  stEditorBackup(ctx->editor, 1);
  stabRemShift(ctx, t, f);
  StabTrackerFieldBlock* b = blockOf(t);
  if (!b) return;
  const int32_t changedX = uiSetField(&b->ShiftX, stGetShiftX(ctx, t, f), 0);
  const int32_t changedY = uiSetField(&b->ShiftY, stGetShiftY(ctx, t, f), 0);
  if (changedX || changedY) {
    refreshResult(ctx, f);
    MenuDisplay();
  }
}

namespace {
int32_t toleranceUndoPending = 0;
}  // namespace

void uiToleranceChanged(int32_t reason) {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx) return;
  ctx->tolerance = StabilizerToleranceField.FloatValue;
  if (reason == 0) {
    toleranceUndoPending = 1;
  } else if (reason == 1 || reason == 2 || reason == 3 || reason == 5 || reason == 6) {
    toleranceUndoPending = stEditorBackup(ctx->editor, toleranceUndoPending);
  } else {
    return;
  }
  if (stRejudgeMatch(ctx, ctx->currentTrack, ctx->currentFrame, ctx->tolerance) == 1) vuDrawOverlay(ctx, 0);
}

int32_t stRejudgeMatch(StabStruct* ctx, int32_t tracker, int32_t f, float tolerance) {
  StabTrackerStruct* t = stTrackerOf(ctx, tracker);
  if (!t) return 0;
  bool tracked = false;
  if (f != t->rejectedFrame) {
    stTrackFrame(ctx, tracker, f);
    tracked = true;
  }
  // Only the frame's own rejected match is judged: the record another frame left would drop
  // the key that the frame's search has just made.
  if (f != t->rejectedFrame) return tracked ? 1 : 0;
  const bool keyed = ChGetKeyFromFrame(t->shiftX, float(f)) != nullptr;
  if (!stabIsMatch(ctx, tracker, t->rejectedValues, t->rejectedStatistics, tolerance / 100.0f)) {
    if (!keyed) return 0;
    stabRemShift(ctx, tracker, f);
    return 1;
  }
  if (keyed) return 0;
  stKeyShift(ctx, tracker, f, t->rejectedX, t->rejectedY);
  return 1;
}

// ---- Copy ----

namespace {

// Copy's own editor, made on first use and kept.
ChannelEditorStruct* copyEditor = nullptr;
ChannelStruct *copyX = nullptr, *copyY = nullptr;

}  // namespace

void uiCopyTrack() {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx) return;
  if (!copyEditor) {
    copyEditor = CeAllocate();
    if (!copyEditor) return;
    copyX = ChAllocate("x");
    copyY = ChAllocate("y");
    CeAddChannel(copyEditor, copyX);
    CeAddChannel(copyEditor, copyY);
    CeSetCurrentChannel(copyEditor, CeGetChannel(copyEditor));
    ChSetInterpType(CeGetChannel(copyEditor), ChInterpLinear);
  }
  ChannelStruct* top = CeGetChannel(copyEditor);
  if (ChGetSize(copyX) || ChGetSize(copyY)) ChClear(top);
  const int32_t t = ctx->currentTrack, now = ctx->currentFrame;
  const float refX = stGetRefX(ctx, t, now), refY = stGetRefY(ctx, t, now);
  // Positions about the frame's centre, x in square pixels.
  for (int32_t k = 1; k <= ctx->nbFrames; ++k) {
    ChSetValue(copyX, (refX - stGetShiftX(ctx, t, k) + (1.0f - float(ctx->frameWidth)) * 0.5f) *
                          GraphicsPixelAspectRatio);
    ChSetValue(copyY, refY - stGetShiftY(ctx, t, k) + (1.0f - float(ctx->frameHeight)) * 0.5f);
    ChKey(top, float(k), 1);
  }
  CeCopyChannel(copyEditor);
}
