// The distort module's pointer control over its picture: outlines drawn as circles,
// rectangles or freehand strokes, the two handles of each outline dragged, the warp drag
// started; and the rows that prepare an edit, undo and reset.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/error.h"
#include "base/message.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "warp/distort.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int ErrorAbandoned = 10;      // the reset was not confirmed
constexpr int MessageDistortReset = 561;  // the reset's question

bool Moved() { return PointerDeltaX != 0 || PointerDeltaY != 0; }

// The left and bottom edges count as inside, the right and top ones do not, so a pointer at
// FrameBufferXX is already out.
bool InsideImage() {
  return PointerX >= FrameBufferX && PointerX < FrameBufferXX && PointerY >= FrameBufferY && PointerY < FrameBufferYY;
}

// The full write mask comes before the frame mask and the clearing; each drawing tool calls this
// once, before its first outline.
void OverlayPrepare() {
  wmpack(0xFFFFFF);
  GraphicsFrameMask();
  DistortClearOverlay();
}

void ShowShapes() {
  DistortClearOverlay();
  DistortDrawShapes();
}

// Every row that prepares an edit: waits for the pen, makes its change, shows the outlines.
template <class F>
void Row(F change) {
  PointerWaitOff();
  change();
  ShowShapes();
}

// The outline is emptied at once but nothing is drawn yet: the state only tells DistortPC which
// outline the next press in the image draws.
void Define(LassoShape* shape, int32_t state) {
  Row([=] {
    shape->Count = 0;
    DistortDefineState = state;
    // 7 marks the weight field as belonging to no mode. It was made from the old outlines, so
    // every change of outline or mode in these rows drops it.
    DistortWeightMode = 7;
  });
}

// DistortDefineState is left alone: with an outline still to be drawn, the next press draws it
// before the new mode can act.
void SetMode(int32_t mode) {
  Row([=] {
    DistortMode = mode;
    DistortWeightMode = 7;
  });
}

// An unknown tool leaves the outline empty, yet the state still moves on to editing, so the next
// press looks for a handle or starts a warp drag.
void DrawWithTool(LassoShape* shape) {
  shape->Count = 0;
  switch (DistortTool) {
    case 0: DistortPC_Circle(shape); break;
    case 1: DistortPC_Freehand(shape); break;
    case 2: DistortPC_Square(shape); break;
    default: break;
  }
  DistortDefineState = 2;
  DistortWeightMode = 7;
}

// Handle 1 and the centre on the outline's centre, handle 2 on the point given, both
// handle operations set.
void PlaceHandles(LassoShape* shape, const LassoPointRecord& last) {
  // The centre has to be computed first, since handle 1 is copied from it.
  LassoGeoCenter(shape, shape->Centre);
  shape->Handle1[0] = shape->Centre[0], shape->Handle1[1] = shape->Centre[1];
  shape->Handle2[0] = last.x, shape->Handle2[1] = last.y;
  shape->Handle1Op = LassoHandleTranslate;
  shape->Handle2Op = LassoHandleScale;
}

// While the pen stays down, the handle's operation follows the pointer.
void DragHandle(LassoShape* shape, void (*op)(LassoShape*, float, float)) {
  while (PointerPressureOn) {
    PointerRead();
    if (!Moved()) {
      PointerIdle();
      continue;
    }
    DistortClearOverlay();
    // The operation gets the pointer's absolute position, not the distance moved since the last
    // pass.
    op(shape, float(PointerX), float(PointerY));
    DistortDrawShapes();
  }
}

}  // namespace

void DistortPC() {
  PointerRead();
  DistortDrawPreview();
  swapbuffers();
  if (KeyboardCheckStatus() & 4) return;
  // The hover wait ends with a press or when the pointer leaves the image; leaving without a press
  // changes nothing.
  while (!PointerPressureOn && InsideImage()) {
    if (PointerRead()) break;
    PointerIdle();
  }
  if (!PointerPressureOn || DistortMode == 7) return;
  switch (DistortDefineState) {
    case 0: DrawWithTool(&DistortShape1); break;
    case 1: DrawWithTool(&DistortShape2); break;
    case 2:
      // MoveHandle runs the whole drag before it returns 1. Where handles of both outlines lie
      // under the pointer, outline 1 wins, and a warp drag starts only when no handle was hit.
      if (MoveHandle(&DistortShape1) || MoveHandle(&DistortShape2)) DistortWeightMode = 7;
      else DistortPC_Drag();
      break;
    default: break;
  }
  ShowShapes();
}

// The hover only: the pick itself runs the item's action.
void DistortPCGhost(int32_t reason) {
  if (reason == 0) DistortPC();
}

void DistortPC_Circle(LassoShape* shape) {
  OverlayPrepare();
  const float c[2] = {float(PointerX), float(PointerY)};
  LassoCircle(shape, c, 5.0f);
  DistortDrawShapes();
  while (PointerRead() && PointerPressure != 0) {
    if (!Moved()) {
      PointerIdle();
      continue;
    }
    // From a centre at (100, 100), a pointer at (130, 140) gives hypot(30, 40) = 50. Below 5 or
    // beyond 400 the radius stays at the limit, while handle 2 still follows the pointer and so
    // leaves the circle's edge.
    const float r = std::clamp(std::hypot(float(PointerX) - c[0], float(PointerY) - c[1]), 5.0f, 400.0f);
    DistortClearOverlay();
    LassoCircle(shape, c, r);
    shape->Handle2[0] = float(PointerX), shape->Handle2[1] = float(PointerY);
    DistortDrawShapes();
  }
  PointerWaitOff();
}

void DistortPC_Square(LassoShape* shape) {
  // The press point stays one corner for the whole drag; the pointer gives the opposite one.
  const float x0 = float(PointerX), y0 = float(PointerY);
  OverlayPrepare();
  LassoSquare(shape, x0, y0, x0, y0);
  DistortDrawShapes();
  while (PointerRead()) {
    if (!Moved()) {
      PointerIdle();
      continue;
    }
    DistortClearOverlay();
    LassoSquare(shape, x0, y0, float(PointerX), float(PointerY));
    DistortDrawShapes();
  }
  PointerWaitOff();
  // Resampling waits until the pen is up, because each move rebuilds the rectangle from its two
  // corners.
  LassoResample(shape, 3.0f);
  shape->Changed = 1;
}

void DistortPC_Freehand(LassoShape* shape) {
  OverlayPrepare();
  float last[2] = {float(PointerX), float(PointerY)};
  shape->Points[0] = {last[0], last[1], 0.0f};
  shape->Count = 1;
  PlaceHandles(shape, shape->Points[0]);
  DistortDrawShapes();
  // The count test keeps the index within the array: the last point stored is number 1999, after
  // which the stroke ends even with the pen down.
  while (PointerRead() && shape->Count < DistortLassoPoints) {
    if (!Moved()) {
      PointerIdle();
      continue;
    }
    // A new point needs 3 pixels of travel in x or in y from the last one stored: (2, 2) is
    // skipped, (3, 0) is taken.
    if (std::abs(int32_t(float(PointerX) - last[0])) < 3 && std::abs(int32_t(float(PointerY) - last[1])) < 3) continue;
    DistortClearOverlay();
    last[0] = float(PointerX), last[1] = float(PointerY);
    LassoPointRecord& p = shape->Points[shape->Count++];
    p = {last[0], last[1], 0.0f};
    PlaceHandles(shape, p);
    DistortDrawShapes();
  }
  PointerWaitOff();
  DistortClearOverlay();
  // The hull drops the hollows of the stroke. It and the resampling replace the points, so the
  // handles are placed again afterwards, handle 2 on the last point of the new outline.
  LassoConvexHull(shape);
  LassoResample(shape, 3.0f);
  PlaceHandles(shape, shape->Points[std::max(0, shape->Count - 1)]);
  shape->Changed = 1;
  DistortDrawShapes();
}

int32_t HandlePick(const float point[2], float x, float y) {
  return std::fabs(point[0] - x) <= 7.0f && std::fabs(point[1] - y) <= 7.0f ? 1 : 0;
}

int32_t MoveHandle(LassoShape* shape) {
  // Emptying an outline resets only its count, so its old handle positions remain and must not be
  // picked.
  if (shape->Count <= 0) return 0;
  const float x = float(PointerX), y = float(PointerY);
  // Handle 2 is tested first, so it wins where both handles lie within reach, as on a very small
  // outline.
  if (HandlePick(shape->Handle2, x, y)) {
    DragHandle(shape, shape->Handle2Op ? shape->Handle2Op : LassoHandleScale);
    return 1;
  }
  if (HandlePick(shape->Handle1, x, y)) {
    DragHandle(shape, shape->Handle1Op ? shape->Handle1Op : LassoHandleTranslate);
    return 1;
  }
  return 0;
}

void DistortLasso() {
  Row([] {});
}

// Unlike Define1, this leaves DistortDefineState as it is, so removing an outline does not by
// itself ask for a new one.
void RemoveLasso1() {
  Row([] {
    DistortShape1.Count = 0;
    DistortWeightMode = 7;
  });
}

void RemoveLasso2() {
  Row([] {
    DistortShape2.Count = 0;
    DistortWeightMode = 7;
  });
}

void Define1() { Define(&DistortShape1, 0); }
void Define2() { Define(&DistortShape2, 1); }

void ChangeMode() {
  ShowShapes();
  DistortWeightMode = 7;
}

void PullOn() { SetMode(0); }
void StretchOn() { SetMode(1); }
void ScaleOn() { SetMode(2); }
void TranslateOn() { SetMode(3); }
void RotateOn() { SetMode(4); }

void DistortUndo() {
  PointerWaitOff();
  CursorChange(0);
  DistortClearOverlay();
  // An exchange rather than a copy: the undone map becomes the saved one, so a second undo brings
  // it back.
  if (DistortMap != nullptr && DistortMapUndo != nullptr)
    std::swap_ranges(DistortMap, DistortMap + size_t(FrameWidth) * size_t(FrameHeight), DistortMapUndo);
  // After a frame change the saved shapes are empty: undo restores only the map, the outlines
  // staying.
  if (DistortShapeUndoHeld) {
    // The outlines are exchanged whole, 2000 point slots each, through the shared scratch outline,
    // whose former content is lost.
    DistortScratchShape = DistortShape1, DistortShape1 = DistortShape1Undo, DistortShape1Undo = DistortScratchShape;
    DistortScratchShape = DistortShape2, DistortShape2 = DistortShape2Undo, DistortShape2Undo = DistortScratchShape;
  }
  DistortDrawAll(0, 12);
  DistortDrawShapes();
  CursorChange(1);
}

void DistortReset() {
  MessageDisplay(MessageDistortReset);
  // Error must not return here: nothing else keeps the steps below from running without a
  // confirmation.
  if (!MenuCheckConfirm(nullptr)) Error(ErrorAbandoned);
  PointerWaitOff();
  CursorChange(0);
  DistortClearOverlay();
  // The map has to be saved before it is zeroed. The outlines are saved too, though the reset
  // keeps them, because undo exchanges them once the flag is set and would otherwise bring in
  // older ones.
  DistortCopyMap(DistortMapUndo, DistortMap);
  DistortShape1Undo = DistortShape1;
  DistortShape2Undo = DistortShape2;
  DistortShapeUndoHeld = true;
  WarpMapZero(DistortWarp);
  // The drag base becomes identity as well; otherwise a map rebuilt from it would bring the old
  // warp back.
  DistortCopyMap(DistortMapCopy, DistortMap);
  DistortDrawAll(0, 12);
  DistortDrawShapes();
  CursorChange(1);
}
