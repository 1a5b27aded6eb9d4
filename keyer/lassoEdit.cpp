// Editing the current lasso with the pen over the current viewer: tracing a new box or
// polygon, dragging a handle (a box corner or a polygon vertex) or the whole outline. Each
// operation runs its own pointer loop from the press to the release.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "base/eval.h"
#include "keyer/lasso.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int32_t PickNames = 10;

// The pointer's exact image position.
LassoPoint exact() {
  LassoPoint p{0, 0};
  ViewingWindowToImage(PointerX, PointerY, &p.x, &p.y);
  return p;
}

// A window point's image position rounded to whole pixels.
LassoPoint rounded(int16_t x, int16_t y) {
  LassoPoint p{0, 0};
  ViewingWindowToImage(x, y, &p.x, &p.y);
  return {float(std::trunc(double(p.x) + 0.5)), float(std::trunc(double(p.y) + 0.5))};
}

bool moved() { return PointerDeltaX != 0 || PointerDeltaY != 0; }

void setBox(LassoBox* b, int16_t ax, int16_t ay, int16_t bx, int16_t by) {
  const LassoPoint a = rounded(ax, ay), c = rounded(bx, by);
  *b = {a.x, a.y, c.x, c.y};
}

}  // namespace

int32_t LassoHandle() {
  LassoStruct* l = LassoCurrent;
  if (!l || !PointerRead() || !ViewingInside(PointerX, PointerY)) return 0;
  KeyboardCheckStatus();
  if (KeyboardStatus == 1) return LassoHandleNew();
  if (!l->HandleOn) return 0;
  l->Modified = 0;
  return l->Mode == LassoModeBox ? LassoHandleBox() : LassoHandlePoly();
}

int32_t LassoHandleNew() {
  LassoStruct* l = LassoCurrent;
  if (!l) return 0;
  while (!PointerRead()) PointerIdle();
  if (!ViewingInside(PointerX, PointerY)) return 0;
  CursorChange(LassoDragCursor);
  l->Active = 1;
  if (l->Mode == LassoModeBox) LassoBoxTrace();
  else LassoPolyTrace();
  LassoCallVariablesCallBack();
  l->Modified = 0;
  CursorChange(LassoNormalCursor);
  return 1;
}

void LassoBoxTrace() {
  LassoStruct* l = LassoCurrent;
  if (!l) return;
  const int32_t handles = l->HandleOn;
  l->HandleOn = 0;
  l->Visible = 1;
  const int16_t ax = PointerX, ay = PointerY;
  int16_t lastX = ax, lastY = ay;
  setBox(&l->Box, ax, ay, ax, ay);
  LassoCallDrawCallBack();
  while (PointerRead()) {
    if (PointerX == lastX && PointerY == lastY) continue;
    lastX = PointerX, lastY = PointerY;
    setBox(&l->Box, ax, ay, lastX, lastY);
    LassoCallDrawCallBack();
  }
  setBox(&l->Box, std::min(ax, lastX), std::min(ay, lastY), std::max(ax, lastX), std::max(ay, lastY));
  LassoBoxClampToImage();
  l->HandleOn = handles;
  LassoCallDrawCallBack();
}

void LassoPolyTrace() {
  LassoStruct* l = LassoCurrent;
  if (!l) return;
  l->Visible = 1;
  l->Poly.NbPoints = 0;
  LassoCallDrawCallBack();
  PointerRead();
  do {
    LassoPolyAddPoint();
    LassoCallDrawCallBack();
    PointerWaitOn();
  } while (ViewingInside(PointerX, PointerY));
  LassoCallDrawCallBack();
}

// A full polygon takes no more vertices: the press is followed to its release and ignored.
void LassoPolyAddPoint() {
  LassoStruct* l = LassoCurrent;
  if (!l) return;
  LassoPoly& p = l->Poly;
  if (p.NbPoints >= LassoMaxPoints) {
    while (PointerRead()) {
    }
    return;
  }
  LassoPoint& v = p.Points[p.NbPoints++];
  v = rounded(PointerX, PointerY);
  LassoCallDrawCallBack();
  while (PointerRead()) {
    if (!moved()) continue;
    v = rounded(PointerX, PointerY);
    LassoCallDrawCallBack();
  }
}

// The distance is taken before it is truncated, so that one beyond the int range (a handle far
// off the frame) saturates instead of overflowing.
int32_t LassoHandlePick(int32_t x, int32_t y) {
  const LassoPoint p = exact();
  return EvalToInt32(std::fabs(p.x - float(x))) < LassoHandleTolerance &&
         EvalToInt32(std::fabs(p.y - float(y))) < LassoHandleTolerance;
}

int32_t LassoOutlinePick() {
  const LassoStruct* l = LassoCurrent;
  if (!l) return 0;
  short buffer[PickNames] = {};
  picksize(6, 6);
  GraphicsPick(buffer, PickNames);
  initnames();
  if (l->Mode == LassoModeBox) LassoBoxDrawOutline();
  else LassoPolyDrawOutline();
  return endpick(buffer);
}

int32_t LassoHandleBox() {
  LassoStruct* l = LassoCurrent;
  if (!l) return 0;
  LassoBox& b = l->Box;
  std::pair<float*, float*> corners[4] = {{&b.x1, &b.y1}, {&b.x2, &b.y1}, {&b.x2, &b.y2}, {&b.x1, &b.y2}};
  for (auto& [x, y] : corners) {
    // A corner of a box wholly outside the frame is kept unclamped, possibly past the int range.
    if (!LassoHandlePick(EvalToInt32(*x), EvalToInt32(*y))) continue;
    LassoMoveHandle(x, y);
    LassoBoxClampToImage();
    LassoCallVariablesCallBack();
    LassoCallDrawCallBack();
    return 1;
  }
  if (LassoOutlinePick() <= 0) return 0;
  LassoOutlineTranslate();
  return 1;
}

int32_t LassoHandlePoly() {
  LassoStruct* l = LassoCurrent;
  if (!l) return 0;
  LassoPoly& p = l->Poly;
  for (int32_t j = 0; j < p.NbPoints; ++j) {
    LassoPoint& v = p.Points[j];
    if (!LassoHandlePick(EvalToInt32(v.x), EvalToInt32(v.y))) continue;
    LassoMoveHandle(&v.x, &v.y);
    LassoCallVariablesCallBack();
    LassoCallDrawCallBack();
    return 1;
  }
  if (LassoOutlinePick() <= 0) return 0;
  LassoOutlineTranslate();
  return 1;
}

// The point follows the pen from where it was at the press, so rounding errors do not add up.
void LassoMoveHandle(float* x, float* y) {
  CursorChange(LassoDragCursor);
  const LassoPoint start = exact();
  const float x0 = *x, y0 = *y;
  while (PointerRead()) {
    if (!moved()) continue;
    const LassoPoint now = exact();
    *x = x0 + (now.x - start.x);
    *y = y0 + (now.y - start.y);
    LassoCallDrawCallBack();
  }
  CursorChange(LassoNormalCursor);
}

// A box may leave the frame while it is dragged; it is clamped at the release.
void LassoOutlineTranslate() {
  LassoStruct* l = LassoCurrent;
  if (!l) return;
  CursorChange(LassoDragCursor);
  LassoPoint prev = exact();
  while (PointerRead()) {
    if (!moved()) continue;
    const LassoPoint now = exact();
    const float dx = now.x - prev.x, dy = now.y - prev.y;
    if (l->Mode == LassoModeBox) {
      l->Box.x1 += dx, l->Box.x2 += dx;
      l->Box.y1 += dy, l->Box.y2 += dy;
    } else {
      for (int32_t j = 0; j < l->Poly.NbPoints; ++j) l->Poly.Points[j].x += dx, l->Poly.Points[j].y += dy;
    }
    prev = now;
    LassoCallDrawCallBack();
  }
  if (l->Mode == LassoModeBox) LassoBoxClampToImage();
  LassoCallVariablesCallBack();
  LassoCallDrawCallBack();
  CursorChange(LassoNormalCursor);
}

void LassoBoxClampToImage() {
  LassoStruct* l = LassoCurrent;
  if (!l) return;
  LassoBox& b = l->Box;
  const float W = FrameWidth, H = FrameHeight;
  if (b.x2 < b.x1) std::swap(b.x1, b.x2);
  if (b.y2 < b.y1) std::swap(b.y1, b.y2);
  if (b.x1 > W || b.y1 > H || b.x2 < 0 || b.y2 < 0) {
    l->Visible = 0;
    return;
  }
  b.x1 = std::max(b.x1, 0.0f);
  b.y1 = std::max(b.y1, 0.0f);
  b.x2 = std::min(b.x2, W);
  b.y2 = std::min(b.y2, H);
  l->Visible = 1;
}

namespace {

void afterSet() {
  LassoBoxClampToImage();
  LassoCallVariablesCallBack();
}

// Sets one coordinate, kept on its side of the other coordinate of the same axis.
void setCoordinate(float LassoBox::*field, float LassoBox::*other, bool first, int32_t value) {
  if (!LassoCurrent) return;
  LassoBox& b = LassoCurrent->Box;
  b.*field = first ? std::min(float(value), b.*other) : std::max(float(value), b.*other);
  afterSet();
}

}  // namespace

void LassoBoxSetX1(int32_t value) { setCoordinate(&LassoBox::x1, &LassoBox::x2, true, value); }
void LassoBoxSetY1(int32_t value) { setCoordinate(&LassoBox::y1, &LassoBox::y2, true, value); }
void LassoBoxSetX2(int32_t value) { setCoordinate(&LassoBox::x2, &LassoBox::x1, false, value); }
void LassoBoxSetY2(int32_t value) { setCoordinate(&LassoBox::y2, &LassoBox::y1, false, value); }

// A box left outside the image keeps its corners unclamped, and a corner set from the largest
// integers is 2^31 as a float: held to the integers on the way back.
int32_t LassoBoxGetX1() { return LassoCurrent ? EvalToInt32(LassoCurrent->Box.x1) : 0; }
int32_t LassoBoxGetY1() { return LassoCurrent ? EvalToInt32(LassoCurrent->Box.y1) : 0; }
int32_t LassoBoxGetX2() { return LassoCurrent ? EvalToInt32(LassoCurrent->Box.x2) : 0; }
int32_t LassoBoxGetY2() { return LassoCurrent ? EvalToInt32(LassoCurrent->Box.y2) : 0; }

void LassoBoxSetCoordinates(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!LassoCurrent) return;
  LassoCurrent->Box = {float(x1), float(y1), float(std::max(x2, x1)), float(std::max(y2, y1))};
  afterSet();
}

int32_t LassoBoxGetImageCoordinates(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  if (!LassoCurrent) return 0;
  *x1 = LassoBoxGetX1(), *y1 = LassoBoxGetY1(), *x2 = LassoBoxGetX2(), *y2 = LassoBoxGetY2();
  return LassoCurrent->Visible;
}
