#include "paint/cursor.h"

#include "paint/brushes.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/rubber.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"

int16_t PaintCursorX = 0, PaintCursorY = 0;
int32_t PaintCursor = 0;

namespace {

bool geometryMode() { return PaintMenu == 1; }

bool inside(int16_t x, int16_t y) {
  return x >= PaintFrameBufferX && x <= PaintFrameBufferXX && y >= PaintFrameBufferY && y <= PaintFrameBufferYY;
}

bool moved() { return PointerX != PaintCursorX || PointerY != PaintCursorY; }

// Line style 1 is the shell's one pixel in four.
void crosshair(int16_t x, int16_t y) {
  color(2);
  setlinestyle(1);
  move2i(x, PaintFrameBufferY);
  draw2i(x, PaintFrameBufferYY);
  move2i(PaintFrameBufferX, y);
  draw2i(PaintFrameBufferXX, y);
  setlinestyle(0);
}

// The brush outline in whole screen pixels whatever the zoom, and the clone source's outline:
// the clone offset is in image pixels, the recursive clone's in screen pixels.
void circles(int16_t x, int16_t y, int32_t r) {
  const int32_t sub = p_getSubPixel();
  if (!sub) p_setSubPixel(1);
  color(2);
  circi(x, y, r);
  if (PaintMedium == 1 || PaintMedium == 9) {
    const float z = PaintMedium == 1 ? p_getZfactor(PaintZoomNumeric.Value) : 1.0f;
    color(1);
    circ(float(x) + float(CloneX) * z, float(y) + float(CloneY) * z, float(r));
  }
  if (!sub) p_setSubPixel(0);
}

void shape(int16_t x, int16_t y, int32_t r) {
  if (geometryMode())
    crosshair(x, y);
  else
    circles(x, y, r);
}

// Runs `draw` in the pop-up planes with exclusive-or, limited to the canvas, in the paint
// window when the main window is not in RGB; everything is put back after. Nothing is drawn
// while the cursor is disabled. `needWindow`: skip without a paint window.
template <class Draw>
void inPopUpPlanes(bool needWindow, Draw draw) {
  const int32_t r = BrushSizeNumeric.Value >> 1;
  int32_t window = -1;
  if (!GraphicsRGB) {
    if (needWindow && PaintGID == -1) return;
    window = winget();
    Window_winset(PaintGID, 0, 0);
  }
  Screencoord left, right, bottom, top;
  getscrmask(&left, &right, &bottom, &top);
  if (p_getCursorEnable()) {
    if (geometryMode() && PaintWideScreen == 1)
      scrmask(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY);
    else
      PaintGraphicsFrameMask();
    drawmode(PUPDRAW);
    logicop(LO_XOR);
    setlinestyle(0);
    draw(r);
    logicop(LO_SRC);
    setlinestyle(0);
    drawmode(NORMALDRAW);
  }
  scrmask(left, right, bottom, top);
  if (window != -1) Window_winset(window, 0, 0);
}

// The hook's step: the shape at the old place erased, drawn at the pointer when it is over the
// canvas.
void follow(int32_t r) {
  if (PaintCursor == 1) shape(PaintCursorX, PaintCursorY, r);
  PaintCursor = 0;
  if (inside(PointerX, PointerY)) {
    shape(PointerX, PointerY, r);
    PaintCursor = 1;
  }
  PaintCursorX = PointerX;
  PaintCursorY = PointerY;
}

}  // namespace

void PaintCursorFunction() {
  inPopUpPlanes(true, [](int32_t r) {
    if (!moved()) return;
    if (geometryMode()) {
      if (PointerSample && CursorCurrent == 25) follow(r);
    } else if (CursorCurrent == 11 || CursorCurrent == 28 || CursorCurrent == 31) {
      follow(r);
    }
  });
}

void DrawPaintCursor() {
  inPopUpPlanes(false, [](int32_t r) {
    if (!inside(PointerX, PointerY)) return;
    // A brush outline is left only with the painting glyphs; none shown is none recorded.
    if (!geometryMode() && CursorCurrent != 11 && CursorCurrent != 28) return;
    shape(PointerX, PointerY, r);
    PaintCursorX = PointerX;
    PaintCursorY = PointerY;
    PaintCursor = 1;
  });
}

void RemovePaintCursor() {
  if (!PaintCursor) return;
  inPopUpPlanes(false, [](int32_t r) {
    shape(PaintCursorX, PaintCursorY, r);
    PaintCursor = 0;
  });
}
