/*
 * Turns a geometry stroke into drawing calls, one entry point per primitive kind. Each works in
 * screen coordinates under the graphics state its caller has set. In mode 1 it draws a thin
 * outline directly and returns. In other modes the draw type picks a shape pass followed by its
 * coverage composite, brush work along the outline, or both.
 */
#include "paint/primitives.h"

#include <cmath>

#include "paint/alloc.h"
#include "paint/brush_outline.h"
#include "paint/canvas.h"
#include "paint/shape_passes.h"
#include "platform/irisgl/gl.h"

namespace {

constexpr int16_t Pressure = BrushOutlinePressure;

// Forces the top byte, which cpack reads as alpha, to 255, so the preview's alpha blending shows
// the line at full strength whatever alpha the stroke's colour carries.
void previewColour(uint32_t colour1) { cpack(colour1 | 0xFF000000u); }

void vertex(float x, float y) {
  const float v[2] = {x, y};
  v2f(v);
}

// What a closed kind draws outside the preview: shape and composite for draw types 0 and 1,
// the brush outline for 2, all three for 3.
template <class Shape, class Brush>
void byDrawType(PaintStroke* s, int32_t mode, int32_t nx, int32_t ny, Shape&& shape,
                Brush&& brush) {
  // For type 3 the order matters: the shape is composited before the brush starts, so the brush
  // outline lands on top of it.
  const uint8_t type = s->draw_type1;
  if (type <= 1 || type == 3) {
    shape();
    p_finishStrokeCoverage(nx, ny, mode);
  }
  if (type >= 2) brush();
}

struct Circle {
  float cx, cy, r;
};

Circle circleOf(PaintStroke* s) {
  float x0, y0, x1, y1;
  p_strokePointToScreen(s, 0, &x0, &y0);
  p_strokePointToScreen(s, 1, &x1, &y1);
  Circle c{x0, y0, 0};
  // The two points are then the ends of a diameter: (10, 20) and (50, 20) give centre (30, 20) and
  // radius 20; otherwise the first point is the centre and the radius is 40.
  if (s->alternate_define == 1) c.cx = (x0 + x1) / 2, c.cy = (y0 + y1) / 2;
  c.r = std::hypot(x1 - c.cx, y1 - c.cy);
  return c;
}

}  // namespace

void p_paintDrawRectangle(PaintStroke* s, int32_t mode, int32_t nx, int32_t ny,
                          const float* matrix, uint32_t colour1) {
  float x0, y0, x1, y1;
  p_getRectangleCorners(s, &x0, &y0, &x1, &y1);
  if (mode == 1) {
    previewColour(colour1);
    rect(x0, y0, x1, y1);
    return;
  }
  byDrawType(
      s, mode, nx, ny, [&] { p_drawRectangleShape(s, nx, ny, mode); },
      [&] { p_brushRectangleOutline(s, x0, y0, x1, y1, matrix, mode); });
}

void p_paintDrawCircle(PaintStroke* s, int32_t mode, int32_t nx, int32_t ny,
                       const float* matrix, uint32_t colour1) {
  const Circle c = circleOf(s);
  if (mode == 1) {
    previewColour(colour1);
    circ(c.cx, c.cy, c.r);
    return;
  }
  byDrawType(
      s, mode, nx, ny, [&] { p_drawCircleShape(s, nx, ny, c.cx, c.cy, c.r, mode); },
      [&] { p_brushEllipseOutline(s, c.cx, c.cy, c.r, c.r, matrix, mode); });
}

void p_paintDrawEllipse(PaintStroke* s, int32_t mode, int32_t nx, int32_t ny,
                        const float* matrix, uint32_t colour1) {
  float cx, cy, x1, y1, x2, y2;
  p_strokePointToScreen(s, 0, &cx, &cy);
  p_strokePointToScreen(s, 1, &x1, &y1);
  p_strokePointToScreen(s, 2, &x2, &y2);
  // Only the x of the second point and the y of the third count; the absolute values let either
  // lie on any side of the centre.
  const float rx = std::fabs(x1 - cx), ry = std::fabs(y2 - cy);
  if (mode == 1) {
    if (!inittables) p_initTable();
    previewColour(colour1);
    bgnline();
    // Runs one step past the table, and the modulo brings back entry 0, which closes the outline.
    for (int32_t k = 0; k <= CircleTableSize; ++k) {
      const int32_t i = k % CircleTableSize;
      vertex(cx + circleTable[i][0] * rx, cy + circleTable[i][1] * ry);
    }
    endline();
    return;
  }
  byDrawType(
      s, mode, nx, ny, [&] { p_drawEllipseShape(s, nx, ny, cx, cy, rx, ry, mode); },
      [&] { p_brushEllipseOutline(s, cx, cy, rx, ry, matrix, mode); });
}

void p_paintDrawLine(PaintStroke* s, int32_t mode, int32_t nx, int32_t ny, const float* matrix,
                     uint32_t colour1) {
  if (mode == 1) {
    previewColour(colour1);
    bgnline();
    for (int32_t i = 0; i < s->pointCount; ++i) {
      float x, y;
      p_strokePointToScreen(s, i, &x, &y);
      vertex(x, y);
    }
    endline();
    return;
  }
  // Outside the preview, draw types 0 and 3 draw nothing for a line.
  if (s->draw_type1 == 1) {
    p_drawLineShape(s, nx, ny, mode);
    p_finishStrokeCoverage(nx, ny, mode);
  } else if (s->draw_type1 == 2) {
    // Consecutive points are joined, so four points give three segments and a single point gives
    // none.
    for (int32_t i = 0; i + 1 < s->pointCount; ++i) {
      float x0, y0, x1, y1;
      p_strokePointToScreen(s, i, &x0, &y0);
      p_strokePointToScreen(s, i + 1, &x1, &y1);
      p_strokeBrushSegment(s, x0, y0, x1, y1, Pressure, 1, matrix, mode);
    }
  }
}

void p_paintDrawPolygon(PaintStroke* s, int32_t mode, int32_t nx, int32_t ny,
                        const float* matrix, uint32_t colour1) {
  const bool open = s->aux_draw_type == 2;
  if (mode == 1) {
    float* xy = nullptr;
    const int32_t count = p_getScreenOutline(s, &xy, 0);
    if (count <= 0) return;
    previewColour(colour1);
    bgnline();
    for (int32_t i = 0; i < count; ++i) v2f(xy + i * 2);
    // Repeating the first vertex closes the outline; an open polygon goes without that last edge.
    if (!open) v2f(xy);
    endline();
    p_free(&xy);
    return;
  }
  const auto brush = [&] { p_brushPolygonOutline(s, matrix, mode); };
  // Types 0 and 3 would fill the shape, so an open outline gets the brush alone; wire and brush
  // types take the usual path below.
  if (open && (s->draw_type1 == 0 || s->draw_type1 == 3)) return brush();  // never filled
  byDrawType(
      s, mode, nx, ny, [&] { p_drawPolygonShape(s, nx, ny, mode); }, brush);
}
