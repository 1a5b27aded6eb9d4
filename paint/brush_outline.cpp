#include "paint/brush_outline.h"

#include <algorithm>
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

}  // namespace

int32_t p_brushStepReached(int32_t dx, int32_t dy) {
  // The rate's range is 1 to 100; kept below 104 as the line flow keeps it.
  const int32_t divisor = 104 - std::clamp<int32_t>(BrushRateNumeric.Value, 0, 103);
  return (4 * std::abs(dx)) / divisor >= 1 || (4 * std::abs(dy)) / divisor >= 1;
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
  PaintLineOnCanvas(int16_t(x0), int16_t(y0), int16_t(x1), int16_t(y1), pressure);
  if (Samples == 0 && first == 1) {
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
    if (!p_brushStepReached(int32_t(p.x) - int32_t(last.x), int32_t(p.y) - int32_t(last.y)))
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
    if (!p_brushStepReached(int32_t(p.x) - int32_t(last.x), int32_t(p.y) - int32_t(last.y)))
      continue;
    p_strokeBrushSegment(s, last.x, last.y, p.x, p.y, BrushOutlinePressure, 1, matrix, mode);
    Samples = 0;
    last = p;
  }
  if (s->aux_draw_type != 2)
    p_strokeBrushSegment(s, last.x, last.y, xy[0], xy[1], BrushOutlinePressure, 1, matrix, mode);
  p_free(&xy);
}
