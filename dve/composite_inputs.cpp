// The composite's inputs (front, back and matte read frame by frame with their lock frames and
// corrections), the mode handlers, the time line, the transport rows and the processing loop
// that renders the effect into a new clip.
#include <cstring>

#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "dve/composite.h"
#include "dve/input_frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_filters.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

int32_t CompLastFrontFrame = -1000, CompLastBackFrame = -1000;
int32_t CompPrevModes[4] = {-1, -1, -1, -1};

namespace {

constexpr int MessageCompProcess = 312;
constexpr int ErrorInterrupted = 5;

int32_t& current() { return CompFrameNumeric.Value; }
int32_t frames() { return CompFramesNumeric.Value; }

ProcessTimer compositeTimer;

}  // namespace

// ---- inputs ----

int32_t CompLoadFront(int32_t frame, uint8_t* buffer) {
  return InputReadFrame(FrontClipPtr, InputLockedFrame(CompFrontLockFrame, frame), buffer, CurrentFrontFrame);
}

int32_t CompLoadBack(int32_t frame, uint8_t* buffer) {
  return InputReadFrame(BackClipPtr, InputLockedFrame(CompBackLockFrame, frame), buffer, CurrentBackFrame);
}

// The matte is locked with the front.
int32_t CompLoadMatte(int32_t frame, uint8_t* buffer) {
  return InputReadFrame(MatteClipPtr, InputLockedFrame(CompFrontLockFrame, frame), buffer, CurrentMatteFrame);
}

int32_t CompLoadBackCorrected(int32_t frame, uint8_t* buffer) {
  InputDropIfCorrectionMoves(CompBackCorrection, CurrentBackFrame, frame, CompLastBackFrame);
  const int32_t loaded = CompLoadBack(frame, buffer);
  if (loaded) InputCorrect(CompBackCorrection, buffer, frame, CompCorrectionBuffer);
  CompLastBackFrame = frame;
  return loaded;
}

void CompLoadCurrentBack() {
  if (CompBackMode == 0 && CurrentBackFrame != -1) return;
  if (!CompLoadBackCorrected(current(), CompBackBuffer)) return;
  if (!GraphicsRead24 && IP_Buffer) {
    IP_PixSizeChange_Buffer(CompBackBuffer, IP_Buffer, 24, 32);
    std::memcpy(CompBackBuffer, IP_Buffer, size_t(FrameBufferSize));
  }
  CompInvalidate();
}

void CompLoadInputs() {
  CompLoadCurrentBack();
  const int32_t f = current();
  if (CompFrontMode != 0 || CurrentFrontFrame == -1) {
    InputDropIfCorrectionMoves(CompFrontCorrection, CurrentFrontFrame, f, CompLastFrontFrame);
    if (CompLoadFront(f, CompFrontBuffer)) {
      InputCorrect(CompFrontCorrection, CompFrontBuffer, f, CompCorrectionBuffer);
      RenderTouchFront(CompositeRender);
      CompInvalidate();
    }
  }
  if (CompMatteMode != 0 || CurrentMatteFrame == -1) {
    InputDropIfCorrectionMoves(CompMatteCorrection, CurrentMatteFrame, f, CompLastFrontFrame);
    if (CompLoadMatte(f, CompMatteBuffer)) {
      InputCorrect(CompMatteCorrection, CompMatteBuffer, f, CompCorrectionBuffer);
      RenderTouchMatte(CompositeRender);
      CompInvalidate();
    }
  }
  RenderGenerateFront(CompositeRender, 0);
  CompLastFrontFrame = f;
}

void CompGoToFrame() {
  CompSetFrame(float(current()), CompUpdateMode);
  CompLoadInputs();
}

// ---- mode handlers ----

namespace {
// Locks at the current frame in mode 2; on a change, or a new lock, the drawing modes follow
// and the inputs are read again.
// A lock frame read with a setup stays while the modes are applied.
void applyLockMode(int32_t mode, int32_t& lock, int32_t& previous) {
  if (mode != 2) lock = -1;
  else if (!CompApplyingModes || lock == -1) lock = current();
  if (mode == previous && mode != 2) return;
  CompInvalidate();
  CompSetRenderModes();
  if (!CompApplyingModes) CompLoadInputs();
  previous = mode;
}
}  // namespace

void CompSetFrontMode() {
  InputRereadLeavingOff(CompFrontMode, CompPrevModes[0], CurrentFrontFrame);
  applyLockMode(CompFrontMode, CompFrontLockFrame, CompPrevModes[0]);
}
void CompSetBackMode() { applyLockMode(CompBackMode, CompBackLockFrame, CompPrevModes[1]); }

void CompSetMatteMode() {
  if (CompMatteMode == CompPrevModes[2]) return;
  InputRereadLeavingOff(CompMatteMode, CompPrevModes[2], CurrentMatteFrame);
  CompInvalidate();
  CompSetRenderModes();
  if (!CompApplyingModes) CompLoadInputs();
  CompPrevModes[2] = CompMatteMode;
}

void CompSetEdgeMode() {
  if (CompEdgeMode == CompPrevModes[3]) return;
  CompPrevModes[3] = CompEdgeMode;
  CompInvalidate();
  RenderTouchFront(CompositeRender);
}

void CompSetShadowMode() {
  CompInvalidate();
  CompSetRenderModes();
}

// ---- time line ----

int32_t CompTimeLineMarker(int32_t left, int32_t width, int32_t current, int32_t frames) {
  return TimeLineMarker(left, width, current, frames);
}

int32_t CompTimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t frames) {
  return TimeLineFrame(x, left, width, frames);
}

void CompDisplayTimeLine() { TimeLineDraw(current(), frames()); }

void CompTimeLine() {
  const int32_t left = PickItem ? PickItem->ScreenX : 0, width = PickItem ? PickItem->Width : 1;
  int16_t x = PointerX;
  while (PointerRead()) {
    if (PointerX == x) continue;
    x = PointerX;
    const int32_t frame = CompTimeLineFrame(x, left, width, frames());
    if (frame == current()) continue;
    current() = frame;
    CompSetFrame(float(frame), CompUpdateMode);
    if (!CompPlayLock) CompLoadCurrentBack();
    MenuUpdate(&CompFrameNumeric, 0);
    MenuUpdate(CompEditItem(), 0);
    ViewingDraw(1);
  }
  CompLoadInputs();
}

// ---- transport ----

void CompFirst() {
  current() = 1;
  CompGoToFrame();
}

void CompLast() {
  current() = frames();
  CompGoToFrame();
}

void CompStepBackward() {
  if (current() <= 1) return;
  --current();
  CompGoToFrame();
}

void CompStepForward() {
  if (current() >= frames()) return;
  ++current();
  CompGoToFrame();
}

namespace {
// Tracker keys come in from the stabilizer unclipped, so the key's frame is held within the
// effect's frames.
void toKey(int32_t next) {
  int32_t frame = 0;
  if (!ChStepToKey(CeGetCurrentChannel(CompEditor), current(), next, 1, frames(), &frame)) return;
  current() = frame;
  CompGoToFrame();
}

// Plays from the current frame towards `last` in steps of `step`; a press stops it there and
// is handed back to the menu loop.
void play(int32_t step, int32_t last) {
  const int32_t clipping = CompClippingMode;
  CompClippingMode = 0;
  PointerWaitOff();
  swapinterval(2);
  for (;; current() += step) {
    backbuffer(1);
    frontbuffer(0);
    if (!CompPlayLock) CompGoToFrame();
    else CompSetFrame(float(current()), CompUpdateMode);
    MenuUpdate(&CompFrameNumeric, 0);
    ViewingDraw(1);
    if (PointerRead()) {
      PointerReProcess(PointerX, PointerY);
      break;
    }
    if (current() == last) break;
  }
  CompClippingMode = clipping;
  swapinterval(1);
}
}  // namespace

void CompPreviousKey() { toKey(0); }
void CompNextKey() { toKey(1); }

void CompForward() {
  if (current() >= frames()) current() = 1;
  play(1, frames());
}

void CompBackward() {
  if (current() < 1) current() = 1;
  play(-1, 1);
}

// ---- numeric rows ----

void CompFrameChanged(int32_t reason) {
  if (reason == 0) CompFrameNumeric.Max = frames();
  else if (reason == 2 || reason == 3) CompGoToFrame();
  else CompSetFrame(float(current()), CompUpdateMode);
}

void CompFramesChanged(int32_t reason) {
  CompFrameNumeric.Max = frames();
  if ((reason == 2 || reason == 3) && current() > frames()) {
    current() = frames();
    CompGoToFrame();
  }
}

// ---- processing ----

namespace {
// The second field is evaluated half a frame later; the run leaves the editor and the channels
// on the frame it stops on, so that the values shown and the next key are that frame's.
void backOnTheFrame() {
  if (CompFieldMode) CompSetFrame(float(current()), 1);
}

// The run's state, put back on every way out of it, the errors too (a full store, a failed
// write): the processing flag cleared and the editor on the frame the run stops on. The two
// ends of the run put the editor back themselves, before the clip is closed; an error can
// leave it on the second field. Setting the frame touches only the channels: it cannot raise.
struct Processing {
  Processing() { CompProcessing = 1; }
  ~Processing() {
    if (CeGetCurrentFrame(CompEditor) != float(current())) backOnTheFrame();
    CompProcessing = 0;
  }
  Processing(const Processing&) = delete;
  Processing& operator=(const Processing&) = delete;
};
}  // namespace

void CompProcess() {
  // A run needs the module entered: before its clips are first picked it has no buffers.
  if (!CompActive || !CompResultBuffer) return;
  PointerWaitOff();
  Processing processing;
  CompWriteResult(nullptr, 1, 0, 0);
  const int32_t first = current(), total = frames() - first + 1;
  ProcessTimerStart(&compositeTimer, total);
  RenderTouchTexture(CompositeRender);
  const int16_t pixelSize = GraphicsRead24 ? 24 : 32;
  for (int32_t f = first; f <= frames(); ++f) {
    current() = f;
    ProcessTime(&compositeTimer);
    MessageDisplay(MessageCompProcess, total, f - first, compositeTimer.minutesLeft, compositeTimer.secondsLeft);
    MenuUpdate(&CompFrameNumeric, 1);
    CompSetFrame(float(f), 1);
    MenuUpdate(CompEditItem(), 1);
    CompLoadInputs();
    if (CompFieldMode == 0) {
      CompFinalRender(CompResultBuffer, 3);
    } else {
      CompFinalRender(CompResultBuffer, 1);
      CompSetFrame(float(f) + 0.5f, 1);
      CompFinalRender(static_cast<uint8_t*>(IP_Buffer), 2);
      IP_Interlace_Buffer(CompResultBuffer, IP_Buffer, CompResultBuffer, pixelSize);
    }
    CompSaveRenderValues();
    if (!GraphicsRGB) {
      backbuffer(1);
      frontbuffer(0);
    }
    if (FrameBufferY < ViewingFrameBufferY) MenuDisplay();
    else ViewingDraw(1);
    if (!GraphicsRead24) {
      IP_PixSizeChange_Buffer(CompResultBuffer, IP_Buffer, 32, 24);
      CompWriteResult(static_cast<uint8_t*>(IP_Buffer), 0, 0, f - 1);
    } else {
      CompWriteResult(CompResultBuffer, 0, 0, f - 1);
    }
    if (PointerRead()) {
      backOnTheFrame();
      CompWriteResult(nullptr, 0, 1, f - 1);
      Error(ErrorInterrupted);
    }
  }
  backOnTheFrame();
  CompWriteResult(nullptr, 0, 1, frames() - 1);
  // A finished run reads all its frames done.
  if (total > 0) MessageDisplay(MessageCompProcess, total, total, 0, 0);
  CursorChange(1);
}

void CompWriteResult(uint8_t* buffer, int32_t begin, int32_t end, int32_t index) {
  ResultClipWrite(buffer, begin, end, index);
}
