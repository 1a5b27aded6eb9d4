#include "paint/brush_outline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "paint/alloc.h"
#include "paint/brushdab.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/flows.h"
#include "paint/geometry.h"
#include "paint/shape_passes.h"
#include "paint/shapes.h"
#include "paint/show.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/pointer.h"

namespace {

constexpr uint32_t AlphaMask = 0xFF000000u, ColourMask = 0x00FFFFFFu;

// The pointer of screen point (x, y) under the stroke's matrix.
void placePointer(const float* matrix, float x, float y) {
  p_transformPoint(matrix, &x, &y, 1);
  PointerX = int16_t(x);
  PointerY = int16_t(y);
}

struct Last {
  float x, y;
};

// Quarter pixels between samples, as the line flow steps. The rate's range is 1 to 100; kept
// below 104 as the line flow keeps it.
int32_t flowStep() { return 104 - std::clamp<int32_t>(BrushRateNumeric.Value, 0, 103); }

// The line flow keeps its samples in quarter pixels in 16 bits: dabs are laid only within
// these screen coordinates, with room for the jitter. The canvas itself is not the bound here:
// the stroke's transform places the dabs after the flow.
constexpr double FlowLimit = 8000;

bool inFlowRange(float x, float y) { return std::fabs(x) <= FlowLimit && std::fabs(y) <= FlowLimit; }

// The part [*t0, *t1] of the segment from (x, y) by (dx, dy) that lies within the flow's range
// (parametric clip); false when no part does.
bool clipToFlowRange(double x, double y, double dx, double dy, double* t0, double* t1) {
  *t0 = 0, *t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x + FlowLimit, FlowLimit - x, y + FlowLimit, FlowLimit - y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) *t0 = std::max(*t0, t);
    else *t1 = std::min(*t1, t);
  }
  return *t0 <= *t1;
}

// The line flow from (x0, y0) to (x1, y1) as PaintLineOnCanvas starts it (whole-pixel ends,
// a sample every flowStep quarter pixels, the last on the end point), holding only the samples
// within the flow's range: the flow starts one step before the first of them, so the dabs keep
// the places they have on the whole segment. Returns 1 when the whole segment is shorter than
// a step.
int32_t startClippedLine(float x0, float y0, float x1, float y1, int16_t pressure) {
  Samples = 0;
  const double ax = std::trunc(double(x0)), ay = std::trunc(double(y0));
  const double dx = std::trunc(double(x1)) - ax, dy = std::trunc(double(y1)) - ay;
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(dx) || !std::isfinite(dy)) return 0;
  const double n = std::floor(4 * std::max(std::fabs(dx), std::fabs(dy)) / flowStep());
  if (n == 0) return 1;
  double t0, t1;
  if (!clipToFlowRange(ax, ay, dx, dy, &t0, &t1)) return 0;
  const double first = std::max(1.0, std::ceil(t0 * n)), last = std::min(n, std::floor(t1 * n));
  if (first > last) return 0;
  const double incX = 4 * dx / n, incY = 4 * dy / n;
  const double startX = 4 * ax + (first - 1) * incX, startY = 4 * ay + (first - 1) * incY;
  // Ends so far out that the step grid is beyond double precision lay nothing.
  if (!(std::fabs(startX) < 32768 && std::fabs(startY) < 32768 && last - first < 70000)) return 0;
  IncX = float(incX);
  IncY = float(incY);
  CumulativeX = float(startX);
  CumulativeY = float(startY);
  PointerSubX = int16_t(CumulativeX);
  PointerSubY = int16_t(CumulativeY);
  PointerX = int16_t(PointerSubX / 4);
  PointerY = int16_t(PointerSubY / 4);
  Samples = int32_t(last - first + 1);
  PointerFlowFunction = PointerFlowLine;
  FloatLinePressure = float(pressure) / 50.0f;
  return 0;
}

// The difference of two screen coordinates in whole pixels. Points from a file may lie anywhere:
// each is saturated far beyond any screen, so that the truncation and the difference are defined.
int64_t pixelStep(float to, float from) { return int64_t(p_screenPixel(to)) - p_screenPixel(from); }

}  // namespace

int32_t p_brushStepReached(int64_t dx, int64_t dy) {
  const int64_t divisor = flowStep();
  return (4 * std::llabs(dx)) / divisor >= 1 || (4 * std::llabs(dy)) / divisor >= 1;
}

void p_strokeBrushSegment(PaintStroke* s, float x0, float y0, float x1, float y1,
                          int16_t pressure, int32_t first, const float* matrix, int32_t mode) {
  if (paintGeometryPick == 1) {
    const uint32_t saved = uint32_t(getwritemask());
    wmpack(0);
    const float points[4] = {x0, y0, x1, y1};
    const uint32_t colours[2] = {0xFFFFFF, 0xFFFFFF};
    p_drawThickPolyline(points, colours, 2, 0,
                        p_getBrushSize(s) * p_getZfactor(PaintZoomNumeric.Value));
    wmpack(saved);
    return;
  }
  const int16_t savedX = PointerX, savedY = PointerY;
  const uint32_t colour =
      MaskMode == 1 && paintGeometryCutting == 0 ? MaskColor : p_getColour1(s);
  const bool startInRange = inFlowRange(x0, y0);
  int32_t shortSegment = 0;
  if (startInRange && inFlowRange(x1, y1)) {
    PaintLineOnCanvas(int16_t(x0), int16_t(y0), int16_t(x1), int16_t(y1), pressure);
    shortSegment = Samples == 0;
  } else {
    shortSegment = startClippedLine(x0, y0, x1, y1, pressure);
  }
  if (shortSegment && first == 1 && startInRange) {
    if (GraphicsRGB) {
      PointerSubX = int16_t(x0 * 4);
      PointerSubY = int16_t(y0 * 4);
    } else {
      wmpack(ColourMask);
      placePointer(matrix, x0, y0);
    }
    PointerPressure = pressure;
    p_strokeBrushDab(matrix, mode, colour);
  }
  while (PointerFlowLine()) {
    if (!GraphicsRGB) placePointer(matrix, float(PointerSubX) * 0.25f, float(PointerSubY) * 0.25f);
    p_strokeBrushDab(matrix, mode, colour);
  }
  PointerX = savedX;
  PointerY = savedY;
}

void p_strokeBrushDab(const float* matrix, int32_t mode, uint32_t colour) {
  if (!GraphicsRGB) return;
  if (mode == 2 || mode == 3) {
    p_zbufferActive();
    wmpack(AlphaMask);
    blendfunction(BF_ONE, BF_ZERO);
    DrawBrush(0, 1);
    wmpack(ColourMask);
    p_backbufferActive();
    blendfunction(BF_SA, BF_MSA);
    float box[4] = {float(BrushX), float(BrushY), float(BrushXX), float(BrushYY)};
    p_transformBBox(box, matrix);
    const Screencoord x0 = Screencoord(int32_t(box[0]) - 2), y0 = Screencoord(int32_t(box[1]) - 2);
    rectcopy(x0, y0, Screencoord(int32_t(box[2]) + 2), Screencoord(int32_t(box[3]) + 2), x0, y0);
    return;
  }
  p_backbufferActive();
  wmpack(ColourMask);
  blendfunction(BF_SA, BF_MSA);
  DrawBrush(colour, 0);
  blendfunction(BF_ONE, BF_ZERO);
}

void p_brushEllipseOutline(PaintStroke* s, float cx, float cy, float rx, float ry,
                           const float* matrix, int32_t mode) {
  if (!inittables) p_initTable();
  const auto at = [&](int32_t k) {
    return Last{cx + circleTable[k][0] * rx, cy + circleTable[k][1] * ry};
  };
  const Last start = at(0);
  Last last = start;
  for (int32_t k = 1; k < CircleTableSize; ++k) {
    const Last p = at(k);
    if (!p_brushStepReached(pixelStep(p.x, last.x), pixelStep(p.y, last.y)))
      continue;
    p_strokeBrushSegment(s, last.x, last.y, p.x, p.y, BrushOutlinePressure, 0, matrix, mode);
    last = p;
  }
  p_strokeBrushSegment(s, last.x, last.y, start.x, start.y, BrushOutlinePressure, 0, matrix, mode);
}

void p_brushRectangleOutline(PaintStroke* s, float x0, float y0, float x1, float y1,
                             const float* matrix, int32_t mode) {
  const float corners[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (int k = 0; k < 4; ++k)
    p_strokeBrushSegment(s, corners[k][0], corners[k][1], corners[k + 1][0], corners[k + 1][1],
                         BrushOutlinePressure, 1, matrix, mode);
}

void p_brushPolygonOutline(PaintStroke* s, const float* matrix, int32_t mode) {
  float* xy = nullptr;
  const int32_t count = p_getScreenOutline(s, &xy, 0);
  if (count <= 0) return;
  const int32_t step = mode == 0 && count >= 3 ? 2 : 1;
  Last last{xy[0], xy[1]};
  for (int32_t i = 0; i < count - 1; i += step) {
    const Last p{xy[(i + 1) * 2], xy[(i + 1) * 2 + 1]};
    if (!p_brushStepReached(pixelStep(p.x, last.x), pixelStep(p.y, last.y)))
      continue;
    p_strokeBrushSegment(s, last.x, last.y, p.x, p.y, BrushOutlinePressure, 1, matrix, mode);
    Samples = 0;
    last = p;
  }
  if (s->aux_draw_type != 2)
    p_strokeBrushSegment(s, last.x, last.y, xy[0], xy[1], BrushOutlinePressure, 1, matrix, mode);
  p_free(&xy);
}
