// Action's processing loop, result clip, preview, time line and transport.
#include "action/process.h"

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/layerImage.h"
#include "action/layerRows.h"
#include "action/render.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "ddr/ddr_process.h"
#include "desktop/desktop.h"
#include "desktop/play.h"
#include "effects/module.h"
#include "model/clip_desktop.h"
#include "platform/irisgl/gl.h"
#include "scene/coEditor.h"
#include "scene/coTextureCache.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

int32_t ActionFramesWritten = 0;

namespace {

constexpr int MessageProcess = 292;
constexpr int ErrorInterrupted = 5;
constexpr int ErrorStoreFull = 113;
constexpr int ErrorIndirect = 459;

ProcessTimer Timer;
// The result clip was made by the running process (it stays even when no frame fits in it).
bool ClipMade = false;

int32_t& Current() { return ActionFrameNumeric.Value; }
int32_t Count() { return ActionFramesNumeric.Value; }

void Call(void (*f)()) {
  if (f != nullptr) f();
}

// The items that show the time: the current-frame field and the channel editor.
void TimeItemsUpdate(int32_t force) {
  MenuUpdate(&ActionFrameNumeric, force);
  Call(ActionServices.channelEditorUpdate);
}

void ToKey(int32_t next) {
  ChannelStruct* channel = ActionChannelEditor != nullptr ? CeGetCurrentChannel(ActionChannelEditor) : nullptr;
  int32_t frame = 0;
  if (!ChStepToKey(channel, Current(), next, 1, Count(), &frame)) return;
  Current() = frame;
  ActionGotoFrame();
}

// Plays towards the last frame (step 1) or the first (step -1), starting again from the
// other end when it stands at its end already. A press stops at the frame shown and goes
// back to the menus as a pick.
void Play(int32_t step) {
  PointerWaitOff();
  const int32_t end = step > 0 ? Count() : 1;
  if (step > 0 ? Current() >= end : Current() <= end) Current() = step > 0 ? 1 : Count();
  swapinterval(2);
  const int32_t locked = ActionCurrentSettings.PlayLockMode;
  ActionLayerUpdateLongEffects(locked ? 0 : 1);
  for (;; Current() += step) {
    backbuffer(TRUE);
    frontbuffer(FALSE);
    if (locked) ActionSetTime(float(Current()), ActionUpdateMode);
    else ActionGotoFrame();
    TimeItemsUpdate(0);
    ViewingDraw(1);
    if (PointerRead()) {
      PointerReProcess(PointerX, PointerY);
      swapinterval(1);
      ActionLayerUpdateLongEffects(1);
      ActionLayersAtFrame(Current());
      return;
    }
    if (step > 0 ? Current() >= end : Current() <= end) break;
  }
  swapinterval(1);
  ActionLayerUpdateLongEffects(1);
}

// The keypad's reasons that end an entry: a drag released, a typed value, the step buttons.
bool EndsEntry(int32_t reason) { return reason == 2 || reason == 3 || reason == 5 || reason == 6; }

}  // namespace

// ---- time ----

void ActionGotoFrame() {
  ActionSetTime(float(Current()), ActionUpdateMode);
  ActionLayersAtFrame(Current());
}

void ActionLayersAtFrame(int32_t frame) {
  if (ActionServices.layersLoadFrame != nullptr) ActionServices.layersLoadFrame(frame, 0);
}

// ---- processing ----

void ActionProcess() {
  if (ActionCurrentSettings.Indirect) Error(ErrorIndirect);
  ActionProcessFrames(ActionCurrentSettings.LinetestMode, 0);
}

uint8_t* ActionProcessFrames(int32_t quality, int32_t silent) {
  PointerWaitOff();
  PointerGetUserInterrupt();
  CursorChange(0);
  ActionSaveResult(nullptr, 1, 0, 0);
  const int32_t first = Current(), total = Count() - first + 1;
  ProcessTimerStart(&Timer, total);
  ActionLayerUpdateNodes(CoEditorGetDatabase(ActionEditor), -1);

  uint8_t* picture = nullptr;
  int32_t stoppedBy = 0;
  // Whatever ends the run (the store's handler raises 113 from inside the allocator), the
  // clip is ended, the time brought back from a second field and the cursor given back.
  const auto close = [] {
    ActionSaveResult(nullptr, 0, 1, 0);
    ActionSetTime(float(Current()), 1);
    CursorChange(1);
  };
  try {
    for (int32_t f = first; f <= Count(); ++f) {
      Current() = f;
      if (!silent) {
        ProcessTime(&Timer);
        MessageDisplay(MessageProcess, total, f - first, Timer.minutesLeft, Timer.secondsLeft);
        MenuUpdate(&ActionFrameNumeric, 1);
      }
      ActionSetTime(float(f), 1);
      if (!silent) Call(ActionServices.channelEditorUpdate);
      ActionLayersAtFrame(f);
      const int32_t done = ActionRenderResult(quality, 1);
      if (done) {
        ActionResultValidate();
        if (!silent) {
          if (FrameBufferY < ViewingFrameBufferY) MenuDisplay();
          else ViewingDraw(1);
        }
        // Renders are read back as 24-bit pictures (render.cpp), so the result buffer holds
        // the frame as it is stored.
        picture = ActionResultBuffer;
        if (!silent && !ActionSaveResult(picture, 0, 0, f)) {
          stoppedBy = ErrorStoreFull;
          break;
        }
      }
      if (!silent && (!done || PointerGetUserInterrupt())) {
        stoppedBy = ErrorInterrupted;
        break;
      }
    }
  } catch (...) {
    close();
    throw;
  }
  close();
  // A finished run reads all its frames done; a stopped one keeps the line it stopped on.
  if (!stoppedBy && !silent && total > 0) MessageDisplay(MessageProcess, total, total, 0, 0);
  if (stoppedBy) Error(stoppedBy);
  ActionResultValidate();
  return picture;
}

int32_t ActionSaveResult(const uint8_t* buffer, int32_t start, int32_t finish, int32_t frame) {
  if (start) {
    ActionFramesWritten = 0;
    ClipMade = false;
    return 1;
  }
  if (finish) {
    // A clip made for a frame the store had no room for is shown and closed all the same.
    if (ActionFramesWritten > 0 || ClipMade) {
      ReelCenterClip(DestinationReel, DestinationClip, 0);
      DdrProcessEnd(0, DestinationClipPtr != nullptr ? DestinationClipPtr->Frames : 0);
    }
    ClipMade = false;
    return 1;
  }
  if (buffer == nullptr) return 1;
  if (ActionFramesWritten == 0 && !ClipMade) {
    ReelAllocateClip(DestinationReel, 0, DestinationClip);
    DdrProcessBegin();
    ClipMade = true;
  }
  if (DestinationClipPtr == nullptr) return 0;
  // The frame is taken before its entry is added, so that a full store leaves the clip
  // holding the frames written and no entry naming no frame; an entry the clip cannot take
  // gives its frame back.
  const int32_t no = clipstore::allocFreeFrame();
  if (no < 0) return 0;
  ModuleAddResultEntry(no);
  if (ModelNeighbours.WriteFrame != nullptr) ModelNeighbours.WriteFrame(no, const_cast<uint8_t*>(buffer));
  DdrProcessRecordFrame(const_cast<uint8_t*>(buffer), frame - 1);
  ++ActionFramesWritten;
  return 1;
}

void ActionPreview() {
  CursorChange(0);
  ActionRenderResult(0, 0);
  // A field render leaves the time half a frame on.
  ActionSetTime(float(Current()), 1);
  CursorChange(1);
  ActionResultValidate();
}

// ---- time line ----

int32_t ActionTimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t frames) {
  if (x < left) return 1;
  if (x >= left + width || width <= 0) return frames;
  return int32_t(double(frames - 1) * double(x - left) / double(width) + 1.0);
}

int32_t ActionTimeLineMarker(int32_t left, int32_t width, int32_t current, int32_t frames) {
  if (frames <= 1) return left;
  return left + int32_t(double(current - 1) / double(frames - 1) * double(width - 3));
}

void ActionTimeLineDisplay() {
  const int32_t x = ActionTimeLineMarker(ButtonCanvasLeft, ButtonCanvasRight - ButtonCanvasLeft, Current(), Count());
  uint8_t colour = 0;
  if (MenuItem != nullptr) colour = MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor;
  cpack(MenuColors[colour].Display);
  rectfs(Scoord(x), ButtonCanvasBottom, Scoord(x + 4), ButtonCanvasTop);
}

void ActionTimeLine() {
  KeyboardCheckStatus();
  const int32_t locked = ActionCurrentSettings.PlayLockMode;
  ActionLayerUpdateLongEffects(locked ? 0 : 1);
  const int32_t left = PickItem != nullptr ? PickItem->ScreenX : 0, width = PickItem != nullptr ? PickItem->Width : 1;
  int16_t x = PointerX;
  while (PointerRead()) {
    if (PointerX == x) continue;
    x = PointerX;
    const int32_t frame = ActionTimeLineFrame(x, left, width, Count());
    if (frame == Current()) continue;
    Current() = frame;
    ActionSetTime(float(frame), ActionUpdateMode);
    if (!locked) ActionLayerLoadBack(nullptr, frame, 1, 0, 1);
    TimeItemsUpdate(0);
    ViewingDraw(1);
  }
  ActionLayerUpdateLongEffects(1);
  ActionLayersAtFrame(Current());
}

// ---- transport ----

void ActionFirst() {
  Current() = 1;
  ActionGotoFrame();
}

void ActionPreviousKey() { ToKey(0); }
void ActionNextKey() { ToKey(1); }

void ActionStepBackward() {
  if (Current() <= 1) return;
  --Current();
  ActionGotoFrame();
}

void ActionStepForward() {
  if (Current() >= Count()) return;
  ++Current();
  ActionGotoFrame();
}

void ActionLast() {
  Current() = Count();
  ActionGotoFrame();
}

void ActionForward() { Play(1); }
void ActionBackward() { Play(-1); }

void ActionFrame(int32_t reason) {
  if (reason <= 0) return;
  if (EndsEntry(reason)) ActionGotoFrame();
  else ActionSetTime(float(Current()), ActionUpdateMode);
}

void ActionFrames(int32_t reason) {
  ActionFrameNumeric.Max = Count();
  if (!EndsEntry(reason) || Current() <= Count()) return;
  Current() = Count();
  ActionGotoFrame();
}

void ActionPlayResultSave() { PlayDestination(ActionLayersReload, 0); }

void ActionLayersReload() {
  ActionLayersInvalidate(ActionLayers);
  ActionResultInvalidate();
  CoTextureTouchDefinition();
  ActionGotoFrame();
}
