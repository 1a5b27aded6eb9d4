/*
 * Lets the user place a rectangle over the viewed picture by pen, typed numbers or menu buttons.
 * The functions work on the shared CropBoxCurrent, so a box must be created or set before most of
 * them are called. Buttons and typed fields go through CropBoxSetPosition, which stores the
 * corners, refreshes the four fields, draws and notifies; the pen drag in CropBoxPC changes the
 * corners itself and then does the same work. Corners are inclusive image pixels, so a width is x2
 * - x1 + 1.
 */
#include "effects/cropbox.h"

#include <cmath>

#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

CropBox* CropBoxCurrent = nullptr;
// The width and height maxima are copied in from the current box by CropBoxSet and
// CropBoxSetMaxima.
NumericRecord CropBoxWidthNumeric = {{0}, {0}, {0}, 1};
NumericRecord CropBoxHeightNumeric = {{0}, {0}, {0}, 1};
NumericRecord CropBoxXNumeric = {{0}, {-10000}, {10000}, 1};
NumericRecord CropBoxYNumeric = {{0}, {-10000}, {10000}, 1};

// Ties the buttons and number fields to their handlers. A field's handler reads the typed number
// from its record and ignores its argument.
MenuFunctionRecord CropBoxMenuFunctions[] = {
    {"CropBoxClear", MENU_BUTTON, 0x226, nullptr, CropBoxClear, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CropBoxFitWidth", MENU_BUTTON, 0x226, nullptr, CropBoxFitWidth, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CropBoxFitHeight", MENU_BUTTON, 0x226, nullptr, CropBoxFitHeight, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CropBoxFitFrame", MENU_BUTTON, 0x226, nullptr, CropBoxFitFrame, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CropBoxReset", MENU_BUTTON, 0x226, nullptr, CropBoxResetItem, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CropBoxWidth", MENU_INT, 0x226, &CropBoxWidthNumeric, CropBoxSetWidth, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CropBoxHeight", MENU_INT, 0x226, &CropBoxHeightNumeric, CropBoxSetHeight, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"CropBoxX", MENU_INT, 0x226, &CropBoxXNumeric, CropBoxSetX, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CropBoxY", MENU_INT, 0x226, &CropBoxYNumeric, CropBoxSetY, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

namespace {

void tell(int32_t reason) {
  if (CropBoxCurrent && CropBoxCurrent->valueChanged) CropBoxCurrent->valueChanged(reason);
}

void setField(NumericRecord& field, int32_t value) {
  // An unchanged field is not redisplayed, which spares menu drawing during a drag and after a
  // typed entry that already holds the value.
  if (field.Value == value) return;
  field.Value = value;
  MenuUpdate(&field, 1);
}

// The four fields follow the corners.
void updateFields() {
  const CropBox* b = CropBoxCurrent;
  // Corners 100 and 299 give a width of 200.
  setField(CropBoxWidthNumeric, b->x2 - b->x1 + 1);
  setField(CropBoxHeightNumeric, b->y2 - b->y1 + 1);
  setField(CropBoxXNumeric, b->x1);
  setField(CropBoxYNumeric, b->y1);
}

void handle(int16_t x, int16_t y) { rectfi(x - 3, y - 3, x + 3, y + 3); }

}  // namespace

// The new box becomes current at once. An earlier box is not freed, so a caller can keep several
// and switch with CropBoxSet.
CropBox* CropBoxCreate() {
  auto* box = new CropBox{};
  box->visible = 1;
  CropBoxCurrent = box;
  return box;
}

// The box must not be null, since its maxima are read. The displayed values stay as they were
// until the corners are next set or dragged.
void CropBoxSet(CropBox* box) {
  CropBoxCurrent = box;
  CropBoxWidthNumeric.Max = box->maxWidth;
  CropBoxHeightNumeric.Max = box->maxHeight;
}

// Hiding erases the outline at once; showing sets the flag, and the outline appears at the next
// CropBoxDraw.
void CropBoxSetVisibility(int32_t flag) {
  CropBoxCurrent->visible = flag;
  if (flag == 0) CropBoxClear();
}

void CropBoxSetValueChangedCallback(void (*fn)(int32_t)) { CropBoxCurrent->valueChanged = fn; }

// Kept in two places: the box's copy limits the pen drag and survives a switch of boxes, the
// fields' copy goes with typed entry. The present corners are not changed.
void CropBoxSetMaxima(int32_t maxWidth, int32_t maxHeight) {
  CropBoxCurrent->maxWidth = maxWidth;
  CropBoxCurrent->maxHeight = maxHeight;
  CropBoxWidthNumeric.Max = maxWidth;
  CropBoxHeightNumeric.Max = maxHeight;
}

// Corners are taken as given, without ordering or clamping. The callbacks come last, so they find
// the corners, fields and drawing up to date; with several flags set, each one sends its own call.
void CropBoxSetPosition(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t flags) {
  CropBox* b = CropBoxCurrent;
  b->x1 = x1, b->y1 = y1, b->x2 = x2, b->y2 = y2;
  updateFields();
  if (flags & CropBoxFlagDraw) CropBoxDraw();
  if (flags & CropBoxFlagFinished) tell(CropBoxFinished);
  if (flags & CropBoxFlagMoved) tell(CropBoxMoved);
  if (flags & CropBoxFlagResized) tell(CropBoxResized);
}

void CropBoxGetPosition(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  const CropBox* b = CropBoxCurrent;
  *x1 = b->x1, *y1 = b->y1, *x2 = b->x2, *y2 = b->y2;
}

void CropBoxSetDefaultPosition(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  CropBox* b = CropBoxCurrent;
  b->defaultX1 = x1, b->defaultY1 = y1, b->defaultX2 = x2, b->defaultY2 = y2;
}

void CropBoxReset(int32_t flags) {
  const CropBox* b = CropBoxCurrent;
  CropBoxSetPosition(b->defaultX1, b->defaultY1, b->defaultX2, b->defaultY2, flags);
}

void CropBoxDraw() {
  const CropBox* b = CropBoxCurrent;
  if (!b || !b->visible) return;
  // The outline goes into the pop-up planes, leaving the picture beneath untouched. Clearing them
  // first removes the previous outline, and the mode is set back at the end so later drawing does
  // not land there.
  drawmode(PUPDRAW);
  color(0);
  clear();
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  int16_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  ViewingImageToWindow(float(b->x1), float(b->y1), &X1, &Y1);
  // One is added because the far corner is inclusive: a box from 100 to 199 is outlined from 100
  // to 200, around its last pixel.
  ViewingImageToWindow(float(b->x2 + 1), float(b->y2 + 1), &X2, &Y2);
  linewidth(1);
  setlinestyle(0);
  color(1);
  recti(X1, Y1, X2, Y2);
  const int16_t mx = int16_t((X1 + X2) / 2), my = int16_t((Y1 + Y2) / 2);
  handle(X1, Y1), handle(X1, Y2), handle(X2, Y1), handle(X2, Y2);
  handle(X1, my), handle(X2, my), handle(mx, Y1), handle(mx, Y2);
  drawmode(NORMALDRAW);
}

void CropBoxClear() {
  drawmode(PUPDRAW);
  ViewingGraphicsFrameMask();
  color(0);
  clear();
  drawmode(NORMALDRAW);
}

// Decides from the press position what was grabbed, then follows the pen until it lifts. Grabbing
// one edge resizes one way, a corner both ways, and the inside moves the whole box.
void CropBoxPC() {
  CropBox* b = CropBoxCurrent;
  if (!b) return;
  KeyboardCheckStatus();
  // A box of no width or height (as the typed fields may make it) has no proportions to keep.
  const int32_t width = b->x2 - b->x1 + 1, height = b->y2 - b->y1 + 1;
  const bool keepAspect = KeyboardStatus == 1 && width > 0 && height > 0;
  // Taken once before the drag, so that rounding in the steps does not gradually change the
  // proportions.
  const float aspect = keepAspect ? float(width) / float(height) : 1.0f;
  float px = 0, py = 0;
  ViewingWindowToImage(PointerX, PointerY, &px, &py);
  const float t = CropBoxTolerance;
  int32_t* xEdge = nullptr;
  int32_t* yEdge = nullptr;
  // The tolerance widens the span at both ends, so a corner can be caught from slightly outside
  // the box.
  const bool inY = py >= float(b->y1) - t && py <= float(b->y2) + t;
  const bool inX = px >= float(b->x1) - t && px <= float(b->x2) + t;
  if (std::fabs(px - float(b->x1)) <= t && inY) xEdge = &b->x1;
  // Tested after the near edge, so on a box so narrow that both are within reach the far edge is
  // taken.
  if (std::fabs(px - float(b->x2)) <= t && inY) xEdge = &b->x2;
  if (std::fabs(py - float(b->y1)) <= t && inX) yEdge = &b->y1;
  if (std::fabs(py - float(b->y2)) <= t && inX) yEdge = &b->y2;
  const bool moving = !xEdge && !yEdge && px >= float(b->x1) && px <= float(b->x2) && py >= float(b->y1) &&
                      py <= float(b->y2);
  // A press away from the box ends here, with no callback.
  if (!xEdge && !yEdge && !moving) return;
  int16_t lastX = PointerX, lastY = PointerY;
  while (PointerRead()) {
    if (PointerX == lastX && PointerY == lastY) {
      PointerIdle();
      continue;
    }
    lastX = PointerX, lastY = PointerY;
    ViewingWindowToImage(PointerX, PointerY, &px, &py);
    if (moving) {
      const float dx = ViewingPointerDeltaX(), dy = ViewingPointerDeltaY();
      b->x1 = int32_t(float(b->x1) + dx), b->x2 = int32_t(float(b->x2) + dx);
      b->y1 = int32_t(float(b->y1) + dy), b->y2 = int32_t(float(b->y2) + dy);
    }
    if (xEdge) {
      const int32_t old = *xEdge;
      *xEdge = int32_t(px);
      // Edges that meet or cross, or a box that is too wide, put the old edge back. With a maximum
      // of 720 and x1 at 0, x2 may reach 719, which is 720 pixels; 720 is refused.
      if (b->x1 >= b->x2 || b->x2 - b->x1 >= b->maxWidth) *xEdge = old;
      if (keepAspect) b->y2 = int32_t(float(b->y1) + float(b->x2 - b->x1 + 1) / aspect);
    }
    if (yEdge) {
      const int32_t old = *yEdge;
      *yEdge = int32_t(py);
      if (b->y1 >= b->y2 || b->y2 - b->y1 >= b->maxHeight) *yEdge = old;
      // On a corner this runs after the x step and sets x2 again, so the height decides the final
      // width.
      if (keepAspect) b->x2 = int32_t(float(b->x1) + float(b->y2 - b->y1 + 1) * aspect);
    }
    updateFields();
    // The callback runs before the redraw here, the reverse of CropBoxSetPosition.
    tell(moving ? CropBoxMoved : CropBoxResized);
    CropBoxDraw();
  }
  // Sent once when the pen lifts, even if it did not move.
  tell(CropBoxFinished);
}

void CropBoxFitWidth() {
  const CropBox* b = CropBoxCurrent;
  const int32_t w = b->x2 - b->x1;
  // The difference is a whole number, so this turns away zero and negative ones before the
  // division.
  if (w < 0.01) return;
  // Height grows by the same factor about the box's own middle. In a frame 720 wide, x 0 to 360
  // and y 100 to 200 give factor 2 and centre 150, so y becomes 50 to 250; it may pass the frame's
  // edges.
  const double s = double(FrameWidth) / w, c = (b->y1 + b->y2) * 0.5;
  CropBoxSetPosition(0, int32_t((b->y1 - c) * s + c), FrameWidth - 1, int32_t((b->y2 - c) * s + c),
                     CropBoxFlagDraw | CropBoxFlagFinished);
}

void CropBoxFitHeight() {
  const CropBox* b = CropBoxCurrent;
  const int32_t h = b->y2 - b->y1;
  if (h < 0.01) return;
  // The same with the axes exchanged: in a frame 480 high, y 0 to 240 and x 100 to 300 give x 0 to
  // 400.
  const double s = double(FrameHeight) / h, c = (b->x1 + b->x2) * 0.5;
  CropBoxSetPosition(int32_t((b->x1 - c) * s + c), 0, int32_t((b->x2 - c) * s + c), FrameHeight - 1,
                     CropBoxFlagDraw | CropBoxFlagFinished);
}

// Both axes are set outright, so the box's proportions are not kept.
void CropBoxFitFrame() { CropBoxSetPosition(0, 0, FrameWidth - 1, FrameHeight - 1, CropBoxFlagDraw | CropBoxFlagFinished); }

void CropBoxResetItem() { CropBoxReset(CropBoxFlagDraw | CropBoxFlagFinished); }

void CropBoxSetWidth(int32_t) {
  const CropBox* b = CropBoxCurrent;
  // The left edge stays: 200 typed with x1 at 100 puts x2 at 299, which reads back as 200.
  CropBoxSetPosition(b->x1, b->y1, b->x1 + CropBoxWidthNumeric.Value - 1, b->y2, CropBoxFlagDraw | CropBoxFlagResized);
}

void CropBoxSetHeight(int32_t) {
  const CropBox* b = CropBoxCurrent;
  // The top edge stays and the bottom one moves.
  CropBoxSetPosition(b->x1, b->y1, b->x2, b->y1 + CropBoxHeightNumeric.Value - 1, CropBoxFlagDraw | CropBoxFlagResized);
}

void CropBoxSetX(int32_t) {
  const CropBox* b = CropBoxCurrent;
  // Both edges shift by the same amount, so the width is kept: 50 typed for a box from 100 to 299
  // gives -50, and the box becomes 50 to 249.
  const int32_t d = CropBoxXNumeric.Value - b->x1;
  CropBoxSetPosition(CropBoxXNumeric.Value, b->y1, b->x2 + d, b->y2, CropBoxFlagDraw | CropBoxFlagMoved);
}

void CropBoxSetY(int32_t) {
  const CropBox* b = CropBoxCurrent;
  // As for x, the shift carries the bottom edge along and keeps the height.
  const int32_t d = CropBoxYNumeric.Value - b->y1;
  CropBoxSetPosition(b->x1, CropBoxYNumeric.Value, b->x2, b->y2 + d, CropBoxFlagDraw | CropBoxFlagMoved);
}
