// The DVE's processing loop, which renders the effect from the current frame to the last into
// a new clip on the destination reel, and its transport: first, last, steps, keys, play in
// both directions and the time-line bar.
#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "dve/dve.h"
#include "dve/input_frames.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_filters.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int MessageDveProcess = 362;
constexpr int ErrorInterrupted = 5;

int32_t& current() { return DveFrameNumeric.Value; }
int32_t last() { return DveFramesNumeric.Value; }
constexpr int32_t First = 1;

ProcessTimer dveTimer;

// The editor item's row is bound to its action.
const void* editorItem() { return reinterpret_cast<const void*>(&DveEditAction); }

// The processing flag, set for the run and cleared on every way out of it, the errors too.
// The second field prepares the inputs half a frame later, so every way out first prepares
// them again for the frame the run stops on, while the flag still keeps the cursor as it is.
// The next frame's own preparation makes this needless inside the run.
struct Processing {
  Processing() { DveProcessing = 1; }
  ~Processing() {
    // On the way out with an error, a second one here would end the program: the first is the
    // one reported.
    try {
      end();
    } catch (...) {
    }
    DveProcessing = 0;
  }
  Processing(const Processing&) = delete;
  Processing& operator=(const Processing&) = delete;
  // Once: the inputs on the frame, then the flag cleared.
  void end() {
    if (!DveProcessing) return;
    if (DveFieldMode) DveUpdateInputs();
    DveProcessing = 0;
  }
};

}  // namespace

// ---- processing ----

void DveResultWrite(uint8_t* buffer, int32_t begin, int32_t end, int32_t frameIndex) {
  ResultClipWrite(buffer, begin, end, frameIndex);
}

void DveProcess() {
  // A run needs the module entered: before its clips are first picked it has no buffers.
  if (!DveActive || !DveResultBuffer) return;
  PointerWaitOff();
  Processing processing;
  DveResultWrite(nullptr, 1, 0, 0);
  const int32_t start = current(), count = last() - start + 1;
  ProcessTimerStart(&dveTimer, count);
  for (int32_t f = start; f <= last(); ++f) {
    current() = f;
    ProcessTime(&dveTimer);
    MessageDisplay(MessageDveProcess, count, f - start, dveTimer.minutesLeft, dveTimer.secondsLeft);
    MenuUpdate(&DveFrameNumeric, 1);
    DveSetFrame(float(f), 1);
    MenuUpdate(editorItem(), 1);
    DveLoadFrame(f);
    DveUpdateInputs();
    if (DveFieldMode == 0) {
      DveRenderFrame(3, DveResultBuffer);
    } else {
      // The second field is the scene half a frame later.
      DveRenderFrame(1, DveResultBuffer);
      DveSetFrame(float(f) + 0.5f, 1);
      DveUpdateInputs();
      DveRenderFrame(2, static_cast<uint8_t*>(IP_Buffer));
      IP_Interlace_Buffer(DveResultBuffer, IP_Buffer, DveResultBuffer, 24);
      // Back on frame f: the editor, the channels and the values the result is kept for. A key
      // set after the run lands on the frame shown.
      DveSetFrame(float(f), 1);
    }
    DveSaveRenderValues();
    if (FrameBufferY < ViewingFrameBufferY) MenuDisplay();
    else ViewingDraw(1);
    DveResultWrite(DveResultBuffer, 0, 0, f - 1);
    if (PointerRead()) {
      // The flag is cleared before the clip is closed.
      processing.end();
      DveResultWrite(nullptr, 0, 1, 0);
      Error(ErrorInterrupted);
    }
  }
  DveResultWrite(nullptr, 0, 1, 0);
  // A finished run reads all its frames done.
  if (count > 0) MessageDisplay(MessageDveProcess, count, count, 0, 0);
  CursorChange(1);
  processing.end();
}

// ---- transport ----

namespace {

void goTo(int32_t f) {
  current() = f;
  DveSetFrame(float(f), DveUpdateMode);
  DveLoadFrame(f);
  DveUpdateInputs();
}

void toKey(int32_t next) {
  int32_t frame = 0;
  if (ChStepToKey(DveCurrentChannel, current(), next, First, last(), &frame)) goTo(frame);
}

// Plays from the current frame towards the end in steps of `step`, starting again from the
// other end when it stands there. A press stops it at the frame shown and is handled again
// as a pick.
void play(int32_t step) {
  const int32_t clipping = DveClippingMode;
  DveClippingMode = 0;
  if (DvePlayLock) DveFullRedraw = 0;
  PointerWaitOff();
  swapinterval(2);
  const int32_t end = step > 0 ? last() : First;
  if (step > 0 ? current() >= last() : current() <= First) current() = step > 0 ? First : last();
  for (;; current() += step) {
    backbuffer(TRUE);
    frontbuffer(FALSE);
    DveSetFrame(float(current()), DveUpdateMode);
    if (!DvePlayLock) {
      DveLoadFrame(current());
      DveUpdateInputs();
    }
    MenuUpdate(&DveFrameNumeric, 0);
    ViewingDraw(1);
    if (PointerRead()) {
      DveFullRedraw = 1;
      PointerReProcess(PointerX, PointerY);
      break;
    }
    if (current() == end) break;
  }
  swapinterval(1);
  DveClippingMode = clipping;
  DveFullRedraw = 1;
}

}  // namespace

void DveFirst() { goTo(First); }
void DveLast() { goTo(last()); }

void DveStepBackward() {
  if (current() > First) goTo(current() - 1);
}

void DveStepForward() {
  if (current() < last()) goTo(current() + 1);
}

void DvePreviousKey() { toKey(0); }
void DveNextKey() { toKey(1); }
void DveForward() { play(1); }
void DveBackward() { play(-1); }

// ---- time line ----

void DveTimeLine() {
  KeyboardCheckStatus();
  DveFullRedraw = 0;
  const int32_t left = PickItem ? PickItem->ScreenX : 0, width = PickItem ? PickItem->Width : 1;
  int16_t x = PointerX;
  while (PointerRead()) {
    if (PointerX == x) continue;
    x = PointerX;
    const int32_t frame = TimeLineFrame(x, left, width, last());
    if (frame == current()) continue;
    current() = frame;
    DveSetFrame(float(frame), DveUpdateMode);
    if (!DvePlayLock) DveLoadBack();
    MenuUpdate(&DveFrameNumeric, 0);
    MenuUpdate(editorItem(), 0);
    ViewingDraw(1);
  }
  DveFullRedraw = 1;
  DveLoadFrame(current());
  DveUpdateInputs();
}

void DVE_DisplayTimeLine() { TimeLineDraw(current(), last()); }
