/*
 * Drags an outline over the front buffer by polling the pointer and hands back the finished shape
 * in whole pixels. A tracker calls begin, draws the shape once, erases and redraws it as the
 * pointer moves, erases it a last time and calls end. Erasing means drawing again with identical
 * coordinates, so corners may change only between the erase and the redraw; an odd number of draws
 * would leave an inverted outline on the picture.
 */
#include "paint/rubber.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "paint/canvas.h"
#include "paint/paint.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"

namespace {

int32_t cursorEnable = 1;

bool moved() { return PointerDeltaX != 0 || PointerDeltaY != 0; }

// Everything between begin and end is drawn inverting the destination.
void invertOn() { logicop(LO_NDST); }
void invertOff() { logicop(LO_SRC); }

void line(const float a[2], const float b[2]) {
  invertOn();
  bgnline();
  v2f(a);
  v2f(b);
  endline();
  invertOff();
}

void triangle(const float a[2], const float b[2], const float c[2]) {
  invertOn();
  bgnclosedline();
  v2f(a);
  v2f(b);
  v2f(c);
  endclosedline();
  invertOff();
}

void rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  invertOn();
  recti(Icoord(x0), Icoord(y0), Icoord(x1), Icoord(y1));
  invertOff();
}

void circle(int32_t x, int32_t y, int32_t r) {
  invertOn();
  circi(Icoord(x), Icoord(y), Icoord(r));
  invertOff();
}

// In colour-index graphics the canvas has its own window, which must be selected before drawing;
// end selects the main window again. Plain replacement and a full write mask let the inversion
// reach all bits of a pixel.
void begin() {
  if (!GraphicsRGB) Window_winset(PaintGID, 0, 0);
  p_frontbufferActive();
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(0xffffffff);
  cpack(0xffffff);
}

void end() {
  if (!GraphicsRGB) Window_winset(WindowGID, 0, 0);
}

void awaitRelease() {
  while (PointerRead()) {
  }
}

bool near3(float x0, float y0, float x1, float y1) { return std::fabs(x1 - x0) <= 3 && std::fabs(y1 - y0) <= 3; }

}  // namespace

void p_rubberLine(float a[2], float b[2], int32_t constraint, float angle) {
  if (!moved()) return;
  line(a, b);
  switch (constraint) {
    case 0: b[0] = PointerX, b[1] = PointerY; break;
    case 1: b[0] = PointerX; break;
    case 2: b[1] = PointerY; break;
    // The pointer's distance from a is laid off along the angle: a (0, 0), pointer (30, 40) and 90
    // degrees give length 50 and b (0, 50). The length is not signed, so the line cannot extend
    // behind a.
    case 3: {
      const float dx = PointerX - a[0], dy = PointerY - a[1];
      const float r = std::sqrt(dx * dx + dy * dy);
      const double phi = angle * std::numbers::pi / 180.0;
      b[0] = a[0] + r * float(std::cos(phi));
      b[1] = a[1] + r * float(std::sin(phi));
      break;
    }
    default: break;
  }
  line(a, b);
}

void p_getScreenLine(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1, int32_t constraint, float angle,
                     int32_t continueMode) {
  begin();
  float a[2], b[2];
  if (continueMode == 0) {
    a[0] = b[0] = PointerX;
    a[1] = b[1] = PointerY;
  } else {
    a[0] = b[0] = float(*x0);
    a[1] = b[1] = float(*y0);
  }
  line(a, b);
  if (continueMode == 1) {
    while (!PointerRead()) p_rubberLine(a, b, constraint, angle);
  } else {
    while (PointerRead()) p_rubberLine(a, b, constraint, angle);
  }
  line(a, b);
  *x0 = int32_t(a[0]), *y0 = int32_t(a[1]);
  *x1 = int32_t(b[0]), *y1 = int32_t(b[1]);
  if (PointerY < PaintFrameBufferY) *y1 = PointerY;
  end();
}

void p_getScreenRect(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1, int32_t square) {
  begin();
  int32_t ax = PointerX, ay = PointerY, bx = ax, by = ay;
  rect(ax, ay, bx, by);
  while (PointerRead()) {
    if (!moved()) continue;
    rect(ax, ay, bx, by);
    bx = PointerX, by = PointerY;
    // With ax 50, ay 100 and the pointer at (80, 120) the side is 30 and by becomes 130; with the
    // pointer's y at or below 100 it becomes 70.
    if (square == 1) by = ay < by ? ay + std::abs(bx - ax) : ay - std::abs(bx - ax);
    rect(ax, ay, bx, by);
  }
  rect(ax, ay, bx, by);
  *x0 = ax, *y0 = ay, *x1 = bx, *y1 = by;
  end();
}

void p_getScreenCircle(int32_t* centreX, int32_t* centreY, int32_t* edgeX, int32_t* edgeY, int32_t* radius) {
  begin();
  const int32_t cx = PointerX, cy = PointerY;
  int32_t ex = cx, ey = cy, r = 0;
  // Reads ex and ey by reference, so call it after they change. The root is truncated: an offset
  // of (1, 1) gives radius 1.
  auto radiusOf = [&] { return int32_t(std::sqrt(double(cx - ex) * (cx - ex) + double(cy - ey) * (cy - ey))); };
  circle(cx, cy, r);
  while (PointerRead()) {
    if (!moved()) continue;
    circle(cx, cy, r);
    ex = PointerX, ey = PointerY;
    r = radiusOf();
    circle(cx, cy, r);
  }
  circle(cx, cy, r);
  *centreX = cx, *centreY = cy, *edgeX = ex, *edgeY = ey, *radius = r;
  end();
}

void p_getScreenTri(int32_t* ax, int32_t* ay, int32_t* bx, int32_t* by, int32_t* cx, int32_t* cy,
                    int32_t equilateral) {
  begin();
  float a[2] = {float(PointerX), float(PointerY)}, b[2] = {a[0], a[1]}, c[2] = {a[0], a[1]};
  if (!equilateral) {
    line(a, b);
    while (PointerRead()) p_rubberLine(a, b, 0, 0);
    // A release within 3 pixels of the press counts as a click: the first side then follows the
    // raised pen until the next press. That press is waited out, or the loop for the third corner
    // would end at once.
    if (near3(a[0], a[1], b[0], b[1])) {
      while (!PointerRead()) p_rubberLine(a, b, 0, 0);
      awaitRelease();
    }
    c[0] = PointerX, c[1] = PointerY;
    // The single side is erased before the triangle appears, because the triangle contains it and
    // would invert it back.
    line(a, b);
    triangle(a, b, c);
    while (!PointerRead()) {
      if (!moved()) continue;
      triangle(a, b, c);
      c[0] = PointerX, c[1] = PointerY;
      triangle(a, b, c);
    }
    awaitRelease();
    triangle(a, b, c);
  } else {
    // b on the horizontal through a at the pointer's x; the apex above or below a, by the side
    // of the pointer.
    auto follow = [&] {
      b[0] = PointerX, b[1] = a[1];
      // The height of an equilateral triangle: a (0, 0) and b (100, 0) put the apex at x 50, 86.6
      // up or down.
      const float height = std::fabs(b[0] - a[0]) * 0.866025f;
      c[0] = (a[0] + b[0]) / 2;
      c[1] = PointerY > a[1] ? a[1] + height : a[1] - height;
    };
    auto step = [&] {
      if (!moved()) return;
      triangle(a, b, c);
      follow();
      triangle(a, b, c);
    };
    triangle(a, b, c);
    while (PointerRead()) step();
    if (near3(a[0], a[1], PointerX, PointerY)) {
      while (!PointerRead()) step();
      awaitRelease();
    }
    triangle(a, b, c);
  }
  *ax = int32_t(a[0]), *ay = int32_t(a[1]);
  *bx = int32_t(b[0]), *by = int32_t(b[1]);
  *cx = int32_t(c[0]), *cy = int32_t(c[1]);
  end();
}

void p_setCursorEnable(int32_t flag) { cursorEnable = flag; }
int32_t p_getCursorEnable() { return cursorEnable; }
