#include "channels/chCanvas.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>

short CcColours[CcColourCount][3] = {
    {120, 120, 120},  // background
    {163, 138, 55},   // axes
    {100, 100, 100},  // grid lines
    {80, 80, 80},     // major grid lines
    {50, 50, 50},     // labels
};

namespace {

void Mark(CanvasStruct* canvas) { canvas->redraw = 1; }

bool GoodFlag(int32_t index) { return index >= 0 && index < CcFlagCount; }

void Line(float x1, float y1, float x2, float y2) {
  const float a[2] = {x1, y1}, b[2] = {x2, y2};
  bgnline();
  v2f(a);
  v2f(b);
  endline();
}

// Calls fn(v) for v = s, 2s, ... up to hi that are at least lo, then for v = -s, -2s, ...
// down to lo that are at most hi: the multiples of s in lo..hi, without 0. Each loop starts
// at the first multiple inside the range and stops after CcMaxLinesPerLoop values.
template <typename Fn>
void ForMultiples(float s, float lo, float hi, Fn&& fn) {
  if (!(s > 0) || !(lo <= hi)) return;
  double first = std::max(1.0, std::ceil(double(lo) / s));
  for (int32_t n = 0; n < CcMaxLinesPerLoop; ++n) {
    float v = float((first + n) * s);
    if (v > hi) break;
    if (v >= lo) fn(v);
  }
  first = std::max(1.0, std::ceil(-double(hi) / s));
  for (int32_t n = 0; n < CcMaxLinesPerLoop; ++n) {
    float v = float(-(first + n) * s);
    if (v < lo) break;
    if (v <= hi) fn(v);
  }
}

void GridLines(CanvasStruct* c, float sx, float sy, int32_t colour, int32_t axisColour, bool axes) {
  float l = c->worldLeft, r = c->worldRight, b = c->worldBottom, t = c->worldTop;
  if (c->clipping) {
    l = c->clipLeft;
    r = c->clipRight;
    b = c->clipBottom;
    t = c->clipTop;
  }
  if (c->xGridStep > 0) {
    c3s(CcColours[colour]);
    ForMultiples(sx, l, r, [&](float x) { Line(x, b, x, t); });
    if (axes && l <= 0 && 0 <= r) {
      c3s(CcColours[axisColour]);
      Line(0, b, 0, t);
    }
  }
  if (c->yGridStep > 0) {
    c3s(CcColours[colour]);
    ForMultiples(sy, b, t, [&](float y) { Line(l, y, r, y); });
    if (axes && b <= 0 && 0 <= t) {
      c3s(CcColours[axisColour]);
      Line(l, 0, r, 0);
    }
  }
}

// The label of a value: truncated toward zero, saturating at the 32-bit ends.
void LabelText(float value, char (&text)[16]) {
  double v = std::trunc(double(value));
  if (v > 2147483647.0) v = 2147483647.0;
  if (v < -2147483648.0) v = -2147483648.0;
  std::snprintf(text, sizeof text, "%d", int32_t(v));
}

void Write(const char* text, float x, float y) {
  cmov2(x, y);
  fmprstr(text);
}

void Label(float value, float x, float y) {
  char text[16];
  LabelText(value, text);
  Write(text, x, y);
}

// The extent of the x labels drawn so far. Labels come from 0 outwards (0, the positive
// multiples rightwards, then the negative ones leftwards), so one that keeps clear of this
// extent keeps clear of every label drawn before it.
struct Drawn {
  bool any = false;
  float low = 0, high = 0;
  // Whether a label from `from` to `to` would keep `gap` away from those drawn.
  bool Clear(float from, float to, float gap) const { return !any || from >= high + gap || to + gap <= low; }
  void Add(float from, float to) {
    low = any ? std::min(low, from) : from;
    high = any ? std::max(high, to) : to;
    any = true;
  }
};

// Least space in pixels between two x labels, and between a y label moved down from the top
// and the one below it.
constexpr int16_t LabelGapPixels = 4;

void Labels(CanvasStruct* c, float lx, float ly) {
  float l = c->worldLeft, r = c->worldRight, b = c->worldBottom, t = c->worldTop;
  if (c->clipping) {
    l = std::max(l, c->clipLeft);
    b = std::max(b, c->clipBottom);
    r = std::min(r, c->clipRight);
    t = std::min(t, c->clipTop);
  }
  c3s(CcColours[CcColourLabels]);
  // Labels are measured in the current font, which is the one they are written in.
  const fmfonthandle font = irisgl::currentFont();
  float ox = 0, oy = 0, gapX = 0, gapY = 0;
  CcScreenToWorldDistance(c, LabelGapPixels, LabelGapPixels, &gapX, &gapY);
  // The y labels start above the row of x labels along the bottom (without x labels, at the
  // bottom), so that the two never stack in the corner. A label at an edge of the canvas is
  // moved inside the edge whole, not cut by it: an x label at the left or right edge, a y label
  // at the top. An x label that would touch one already drawn is left out, which keeps a narrow
  // canvas's labels readable; the grid lines stay. Only values inside the range are labelled,
  // "0" included, so that no label is moved in for a value the canvas does not show.
  float clear = b;
  if (lx > 0) {
    CcScreenToWorldDistance(c, -6, 4, &ox, &oy);
    Drawn drawn;
    auto xLabel = [&](float x) {
      char text[16];
      LabelText(x, text);
      const int32_t pixels = std::min<int32_t>(fmgetstrwidth(font, text), 32767);
      float width = 0, unused = 0;
      CcScreenToWorldDistance(c, int16_t(pixels), 0, &width, &unused);
      const float at = std::max(std::min(x + ox, r - width), l);
      if (!drawn.Clear(at, at + width, gapX)) return;
      Write(text, at, b + oy);
      drawn.Add(at, at + width);
    };
    if (l <= 0 && 0 <= r) xLabel(0);
    ForMultiples(lx, l, r, xLabel);
    float unused = 0, row = 0;
    CcScreenToWorldDistance(c, 0, CcXLabelRowPixels, &unused, &row);
    clear = b + row;
  }
  if (ly > 0) {
    CcScreenToWorldDistance(c, 3, 0, &ox, &oy);
    // A label rises from its baseline by the font's ascent at most.
    fmfontinfo info{};
    float rise = 0, unused = 0;
    if (fmgetfontinfo(font, &info) == 0)
      CcScreenToWorldDistance(c, 0, int16_t(std::clamp<int32_t>(info.height - info.yorig, 0, 32767)), &unused, &rise);
    auto yLabel = [&](float y) {
      float at = y + oy;
      if (at > t - rise) {
        at = t - rise;
        // Moved down, it must keep clear of the label one step below, which stays in place
        // (when that one is moved too, this one is left out).
        const float below = y - ly;
        if (below >= b && below + oy >= clear && below + oy + rise + gapY > at) return;
      }
      if (at >= clear) Label(y, l + ox, at);
    };
    if (b <= 0 && 0 <= t) yLabel(0);
    ForMultiples(ly, b, t, yLabel);
  }
}

// Records the grid into the display object when the canvas is marked, then replays it.
void Grid(CanvasStruct* c, float sx, float sy) {
  if (c->redraw) {
    makeobj(c->object);
    GridLines(c, sx, sy, CcColourGrid, CcColourAxes, false);
    if (c->prefFlags[CcFlagMajor])
      GridLines(c, 10 * sx, 10 * sy, CcColourMajor, CcColourAxes, true);
    closeobj();
    c->redraw = 0;
  }
  callobj(c->object);
}

float Adapt(float s, float extent) {
  if (s * 100 * 10 < extent) return s * 100;
  if (s * 100 < extent) return s * 10;
  return s;
}

}  // namespace

CanvasStruct* CcAllocate() {
  CanvasStruct* canvas = new (std::nothrow) CanvasStruct;
  if (!canvas) return nullptr;
  canvas->object = genobj();
  makeobj(canvas->object);
  closeobj();
  return canvas;
}

void CcDispose(CanvasStruct** canvas) {
  if (!canvas) return;
  if (*canvas) {
    delobj((*canvas)->object);
    delete *canvas;
  }
  *canvas = nullptr;
}

void CcSetColour(int32_t index, int16_t red, int16_t green, int16_t blue) {
  if (index < 0 || index >= CcColourCount) return;
  CcColours[index][0] = red;
  CcColours[index][1] = green;
  CcColours[index][2] = blue;
}

void CcSetPrefFlag(CanvasStruct* canvas, int32_t index, int32_t value) {
  if (!canvas || !GoodFlag(index)) return;
  canvas->prefFlags[index] = value;
  Mark(canvas);
}

void CcTogglePrefFlag(CanvasStruct* canvas, int32_t index) {
  if (!canvas || !GoodFlag(index)) return;
  canvas->prefFlags[index] = canvas->prefFlags[index] == 0 ? 1 : 0;
  Mark(canvas);
}

int32_t CcGetPrefFlag(CanvasStruct* canvas, int32_t index) {
  return canvas && GoodFlag(index) ? canvas->prefFlags[index] : 0;
}

void CcSetXGridStep(CanvasStruct* canvas, float step) {
  if (!canvas) return;
  canvas->xGridStep = step;
  Mark(canvas);
}

void CcSetYGridStep(CanvasStruct* canvas, float step) {
  if (!canvas) return;
  canvas->yGridStep = step;
  Mark(canvas);
}

void CcSetClipping(CanvasStruct* canvas, int32_t on, float left, float right, float bottom,
                   float top) {
  if (!canvas) return;
  canvas->clipping = on;
  canvas->clipLeft = left;
  canvas->clipRight = right;
  canvas->clipBottom = bottom;
  canvas->clipTop = top;
  Mark(canvas);
}

void CcSetViewport(CanvasStruct* canvas, int16_t left, int16_t right, int16_t bottom, int16_t top) {
  if (!canvas) return;
  canvas->viewportLeft = left;
  canvas->viewportRight = right;
  canvas->viewportBottom = bottom;
  canvas->viewportTop = top;
  Mark(canvas);
}

void CcGetViewport(CanvasStruct* canvas, int16_t* left, int16_t* right, int16_t* bottom,
                   int16_t* top) {
  if (!canvas) return;
  if (left) *left = canvas->viewportLeft;
  if (right) *right = canvas->viewportRight;
  if (bottom) *bottom = canvas->viewportBottom;
  if (top) *top = canvas->viewportTop;
}

void CcViewport(CanvasStruct* canvas) {
  viewport(canvas->viewportLeft, canvas->viewportRight, canvas->viewportBottom,
           canvas->viewportTop);
}

void CcSetOrtho(CanvasStruct* canvas, float left, float right, float bottom, float top) {
  if (!canvas) return;
  canvas->worldLeft = left;
  canvas->worldRight = right;
  canvas->worldBottom = bottom;
  canvas->worldTop = top;
  Mark(canvas);
}

void CcSetOrthoLeftRight(CanvasStruct* canvas, float left, float right) {
  if (!canvas) return;
  canvas->worldLeft = left;
  canvas->worldRight = right;
  Mark(canvas);
}

void CcSetOrthoBottomTop(CanvasStruct* canvas, float bottom, float top) {
  if (!canvas) return;
  canvas->worldBottom = bottom;
  canvas->worldTop = top;
  Mark(canvas);
}

void CcGetOrtho(CanvasStruct* canvas, float* left, float* right, float* bottom, float* top) {
  if (!canvas) return;
  if (left) *left = canvas->worldLeft;
  if (right) *right = canvas->worldRight;
  if (bottom) *bottom = canvas->worldBottom;
  if (top) *top = canvas->worldTop;
}

void CcOffsetOrtho(CanvasStruct* canvas, float dx, float dy) {
  if (!canvas) return;
  canvas->worldLeft += dx;
  canvas->worldRight += dx;
  canvas->worldBottom += dy;
  canvas->worldTop += dy;
  Mark(canvas);
}

void CcScaleOrtho(CanvasStruct* canvas, float sx, float sy) {
  if (!canvas) return;
  canvas->worldLeft *= sx;
  canvas->worldRight *= sx;
  canvas->worldBottom *= sy;
  canvas->worldTop *= sy;
  Mark(canvas);
}

void CcOrtho(CanvasStruct* canvas) {
  int32_t mode = getmmode();
  if (mode != MSINGLE) mmode(MPROJECTION);
  if (canvas) ortho2(canvas->worldLeft, canvas->worldRight, canvas->worldBottom, canvas->worldTop);
  if (mode != MSINGLE) {
    static const Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    mmode(MVIEWING);
    loadmatrix(identity);
  }
}

namespace {

// A float truncated toward zero into 16 bits, saturating at the ends.
int16_t Short(float v) {
  if (!(v > -32768.0f)) return v != v ? 0 : -32768;
  if (v >= 32767.0f) return 32767;
  return int16_t(v);
}

// A double as the nearest float, out-of-range magnitudes going to infinity.
float ToFloat(double v) {
  if (v > FLT_MAX) return INFINITY;
  if (v < -FLT_MAX) return -INFINITY;
  return float(v);
}

}  // namespace

void CcScreenToWorld(CanvasStruct* c, int16_t x, int16_t y, float* wx, float* wy) {
  if (!c) return;
  float vl = c->viewportLeft, vr = c->viewportRight, vb = c->viewportBottom, vt = c->viewportTop;
  float fx = x, fy = y;
  if (vr != vl) fx = c->worldLeft + (fx - vl) / (vr - vl) * (c->worldRight - c->worldLeft);
  if (vt != vb) fy = c->worldBottom + (fy - vb) / (vt - vb) * (c->worldTop - c->worldBottom);
  if (wx) *wx = fx;
  if (wy) *wy = fy;
}

void CcWorldToScreen(CanvasStruct* c, float wx, float wy, int16_t* x, int16_t* y) {
  if (!c) return;
  float vl = c->viewportLeft, vr = c->viewportRight, vb = c->viewportBottom, vt = c->viewportTop;
  float w = c->worldRight - c->worldLeft, h = c->worldTop - c->worldBottom;
  float fx = wx, fy = wy;
  if (w != 0) fx = vl + (wx - c->worldLeft) / w * (vr - vl);
  if (h != 0) fy = vb + (wy - c->worldBottom) / h * (vt - vb);
  if (x) *x = Short(fx);
  if (y) *y = Short(fy);
}

void CcScreenToWorldDistance(CanvasStruct* c, int16_t dx, int16_t dy, float* wdx, float* wdy) {
  if (!c) return;
  float vw = float(c->viewportRight) - float(c->viewportLeft);
  float vh = float(c->viewportTop) - float(c->viewportBottom);
  // In double: pixels times a span near the float limit overflow a float, although the
  // distance itself does not.
  float fx = dx, fy = dy;
  if (vw != 0) fx = ToFloat(double(dx) * (double(c->worldRight) - c->worldLeft) / vw);
  if (vh != 0) fy = ToFloat(double(dy) * (double(c->worldTop) - c->worldBottom) / vh);
  if (wdx) *wdx = fx;
  if (wdy) *wdy = fy;
}

void CcWorldToScreenDistance(CanvasStruct* c, float wdx, float wdy, int16_t* dx, int16_t* dy) {
  if (!c) return;
  float vw = float(c->viewportRight) - float(c->viewportLeft);
  float vh = float(c->viewportTop) - float(c->viewportBottom);
  float w = c->worldRight - c->worldLeft, h = c->worldTop - c->worldBottom;
  float fx = wdx, fy = wdy;
  if (w != 0) fx = ToFloat(double(wdx) * vw / w);
  if (h != 0) fy = ToFloat(double(wdy) * vh / h);
  if (dx) *dx = Short(fx);
  if (dy) *dy = Short(fy);
}

float CcSnapFloor(float v) {
  if (v >= 0) return std::trunc(v);
  return float(std::trunc(double(v) - 1.0));
}

void CcSnapPoint(CanvasStruct* c, float* x, float* y) {
  if (!c) return;
  float m = 0;
  if (getbutton(LEFTALTKEY) || getbutton(RIGHTALTKEY))
    m = getbutton(LEFTCTRLKEY) || getbutton(RIGHTCTRLKEY) ? 10.0f : 1.0f;
  // A value whose count of steps leaves the float range (a very fine step) stays as it is.
  auto snap = [&](float* v, int32_t flag, float step) {
    if (!v) return;
    float snapped = *v;
    if (!c->prefFlags[flag] && m > 0) snapped = m * CcSnapFloor(*v / m + 0.5f);
    else if (c->prefFlags[flag] && step > 0) snapped = step * CcSnapFloor(*v / step + 0.5f);
    if (std::isfinite(snapped)) *v = snapped;
  };
  snap(x, CcFlagSnapX, c->xGridStep);
  snap(y, CcFlagSnapY, c->yGridStep);
}

void CcDraw(CanvasStruct* c) {
  if (!c) return;
  CcOrtho(c);
  if (c->prefFlags[CcFlagClear]) {
    c3s(CcColours[CcColourBackground]);
    clear();
  }
  if (!c->prefFlags[CcFlagGrid]) return;
  if (!(c->xGridStep > 0) && !(c->yGridStep > 0)) return;
  float sx = c->xGridStep, sy = c->yGridStep;
  if (!c->prefFlags[CcFlagAdaptive]) {
    Grid(c, sx, sy);
    if (c->prefFlags[CcFlagLabels]) Labels(c, 10 * sx, 10 * sy);
    return;
  }
  float w = c->worldRight - c->worldLeft, h = c->worldTop - c->worldBottom;
  sx = Adapt(sx, w);
  sy = Adapt(sy, h);
  Grid(c, sx, sy);
  if (c->prefFlags[CcFlagLabels])
    Labels(c, w / sx < 10 ? sx : 10 * sx, h / sy < 10 ? sy : 10 * sy);
}
