/*
 * Shifts, centres and measures strokes in the coordinates of their stored points. Point moves
 * write straight into the arrays, while translation and centre changes travel as a PaintStrokeArgs
 * whose code tells p_setStrokeArgs which values to take. Recentring may shift the points as well,
 * so it measures the box last. The result is kept in s->bbox, which a plain point move does not
 * refresh: p_findOneStrokeBBox has to follow a change to points, tangents or width.
 */
#include "paint/stroke_transform.h"

#include <algorithm>
#include <cmath>

#include <cstring>

#include "channels/math.h"
#include "paint/alloc.h"
#include "paint/canvas.h"
#include "paint/entry.h"
#include "paint/paste.h"
#include "paint/stroke_args.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/stroke_points.h"
#include "paint/stroke_shapes.h"
#include "paint/text_stroke.h"
#include "text/gfont/textindirect.h"

void p_addPointDelta(float* points, float dx, float dy, int32_t count, int32_t pointSize) {
  if (!points || count < 1 || pointSize < 2) return;
  for (int32_t i = 0; i < count; ++i) {
    points[i * pointSize] += dx;
    points[i * pointSize + 1] += dy;
  }
}

void p_moveStrokePoints(PaintStroke* s, float dx, float dy) {
  // Tangents take the same delta as the points and so keep their offset from them; p_addPointDelta
  // skips an absent array.
  if (!s || s->data_points_type != 0) return;
  for (void* a : {s->data_points, s->left_tangent_data_points, s->right_tangent_data_points})
    p_addPointDelta(static_cast<float*>(a), dx, dy, s->pointCount, s->data_points_size);
}

void p_moveOneStroke(PaintStroke* s, float dx, float dy) {
  if (!s) return;
  p_moveStrokePoints(s, dx, dy);
  for (ChannelStruct* c : {s->chCX, s->chGradStartX, s->chGradEndX})
    if (c) ChOffset(c, 0, dx);
  for (ChannelStruct* c : {s->chCY, s->chGradStartY, s->chGradEndY})
    if (c) ChOffset(c, 0, dy);
  p_moveAllShapes(s->shapes, dx, dy);
}

void p_translateOneStroke(PaintStroke* s, float dx, float dy) {
  if (!s) return;
  float x, y, z;
  // The setter is given an absolute translation, so the current one is read first and the delta
  // added: at x 40 a dx of 5 writes 45.
  p_getTransTXYZ(s, &x, &y, &z);
  PaintStrokeArgs args{};
  args.code = 32;
  args.translateX = x + dx;
  args.translateY = y + dy;
  p_setStrokeArgs(s, &args);
}

void p_translateStrokes(PaintStroke* list, float dx, float dy, int32_t selectedOnly) {
  for (PaintStroke* s = list; s; s = s->next)
    if (!selectedOnly || s->selected == 1) p_translateOneStroke(s, dx, dy);
}

void p_calStrokeCenter(PaintStroke* s, float* x, float* y) {
  if (!s || !x || !y) return;
  *x = *y = 0;
  if (!s->data_points || s->pointCount < 1 || s->data_points_type != 0 || s->data_points_size < 2)
    return;
  const float* p = static_cast<const float*>(s->data_points);
  const int32_t n = s->pointCount, size = s->data_points_size;
  // A second point that is missing counts as the first.
  const float* p1 = n > 1 ? p + size : p;
  switch (s->type) {
    case 0:
      if (n < 2) return;
      // With alternate_define 1 the first point is the centre itself; otherwise the two points are
      // opposite corners, so (10, 20) and (30, 60) give (20, 40).
      if (s->alternate_define == 1) {
        *x = p[0], *y = p[1];
      } else {
        *x = (p[0] + p1[0]) / 2, *y = (p[1] + p1[1]) / 2;
      }
      return;
    case 1:
      // The flag works the other way round from type 0: with 1 the points are the ends of a
      // diameter, otherwise the first point is the centre.
      if (s->alternate_define == 1) {
        *x = (p[0] + p1[0]) / 2, *y = (p[1] + p1[1]) / 2;
      } else {
        *x = p[0], *y = p[1];
      }
      return;
    case 2:
    case 3:
    case 6:
    case 7:
      *x = p[0], *y = p[1];
      return;
    case 4:
    case 5:
    case 8: {
      // The mean of the points, not the middle of their extent: x values 0, 0 and 30 give 10, not
      // 15.
      float sx = 0, sy = 0;
      for (int32_t i = 0; i < n; ++i) sx += p[i * size], sy += p[i * size + 1];
      *x = sx / float(n), *y = sy / float(n);
      return;
    }
    default:
      return;
  }
}

void p_setOneStrokeCenter(PaintStroke* s, float x, float y) {
  if (!s) return;
  PaintStrokeArgs args{};
  args.code = 35;
  args.centreX = x;
  args.centreY = y;
  p_setStrokeArgs(s, &args);
}

void p_findOneStrokeCenter(PaintStroke* s) {
  if (!s) return;
  float x, y;
  p_calStrokeCenter(s, &x, &y);
  p_setOneStrokeCenter(s, x, y);
}

void p_resetOneStrokeCenter(PaintStroke* s) {
  if (!s) return;
  if (p_nonSquarePixelRatio() && s->type != 6 && s->type != 3) {
    float before[9], after[9], tx, ty, tz;
    // The old matrix has to be taken before the centre changes. Together with the new one it gives
    // an x shift, worked out at the first point, that is then added to all points.
    p_genMatrix(s, before);
    p_getTransTXYZ(s, &tx, &ty, &tz);
    p_setOneStrokeCenter(s, s->orig_cxy[0] - tx, s->orig_cxy[1] - ty);
    p_genMatrix(s, after);
    if (s->data_points && s->pointCount > 0 && s->data_points_type == 0) {
      const float* p = static_cast<const float*>(s->data_points);
      p_moveStrokePoints(s, p_calXRatioMove(before, after, p[0], p[1]), 0);
    }
  } else {
    p_findOneStrokeCenter(s);
  }
  p_findOneStrokeBBox(s);
}

void p_resetStrokeCenter(PaintStroke* list, int32_t selectedOnly) {
  for (PaintStroke* s = list; s; s = s->next)
    if (!selectedOnly || s->selected == 1) p_resetOneStrokeCenter(s);
}

void p_findOnePointTangent(float* points, float* left, float* right, float* autoContinuity,
                           int32_t count, int32_t size, int32_t index, int32_t openEnds) {
  if (!points || !left || !right || !autoContinuity || count < 1 || size < 2) return;
  if (index < 0 || index >= count) return;
  const float* entry = autoContinuity + index * size;
  // The flag and mode are truncated as floats: values from a file may lie beyond the int
  // range, or be NaN (automatic, any other mode).
  if (std::trunc(entry[0]) == 0) return;
  const float truncatedMode = std::trunc(entry[1]);
  const int32_t mode = truncatedMode == 0 ? 0 : truncatedMode == 2 ? 2 : 1;
  // Neighbours wrap round the ends: with 4 points, index 0 has neighbours 3 and 1. With a single
  // point both neighbours are the point itself.
  const int32_t before = index == 0 ? count - 1 : index - 1;
  const int32_t after = index == count - 1 ? 0 : index + 1;
  const int32_t isFirst = openEnds && index == 0;
  const int32_t isLast = openEnds && index == count - 1;
  float in[3] = {}, out[3] = {};
  const float* p = points + index * size;
  MathBezierAutoTangents(2, mode, isFirst, isLast, points + before * size, p,
                         points + after * size, in, out);
  left[index * size] = in[0];
  left[index * size + 1] = in[1];
  right[index * size] = out[0];
  right[index * size + 1] = out[1];
}

void p_findOneStrokeTangent(PaintStroke* s) {
  if (!s || s->pointCount < 1 || s->data_points_type != 0 || !s->data_points ||
      !s->left_tangent_data_points || !s->right_tangent_data_points ||
      !s->auto_continuity_tangent_data_points)
    return;
  float* p = static_cast<float*>(s->data_points);
  float* left = static_cast<float*>(s->left_tangent_data_points);
  float* right = static_cast<float*>(s->right_tangent_data_points);
  if (s->type == 5 && s->point_interp == 3) {
    float* autoContinuity = static_cast<float*>(s->auto_continuity_tangent_data_points);
    for (int32_t i = 0; i < s->pointCount; ++i)
      p_findOnePointTangent(p, left, right, autoContinuity, s->pointCount, s->data_points_size, i,
                            s->aux_draw_type == 2);
    return;
  }
  // Tangent arrays must hold as many floats as the point array, since the whole stride is cleared.
  // The product is formed in size_t to avoid 32-bit int overflow.
  const size_t bytes = size_t(s->pointCount) * s->data_points_size * sizeof(float);
  std::memset(left, 0, bytes);
  std::memset(right, 0, bytes);
}

namespace {

// Running extent that starts inside out, so the first cover of a point within 10000 of the origin
// sets all four sides: cover(50, 50, 5, 5) leaves 45, 45, 55, 55. If nothing is covered, the
// inverted values remain.
struct Box {
  float x0 = 10000, y0 = 10000, x1 = -10000, y1 = -10000;
  void cover(float x, float y, float mx, float my) {
    x0 = std::min(x0, x - mx);
    y0 = std::min(y0, y - my);
    x1 = std::max(x1, x + mx);
    y1 = std::max(y1, y + my);
  }
  // The rectangle between two corners, in either order.
  void span(float xa, float ya, float xb, float yb) {
    x0 = std::min({x0, xa, xb});
    y0 = std::min({y0, ya, yb});
    x1 = std::max({x1, xa, xb});
    y1 = std::max({y1, ya, yb});
  }
};

constexpr float WidestWire = 255;

float margin(PaintStroke* s) {
  switch (s->draw_type1) {
    case 0:
      if (s->type == 5 && s->aux_draw_type == 2) return p_getBrushSize(s) / 2 + 1;
      return 5;
    case 1: {
      // The wire width is an unclipped leaf, which a geometry file or a channel edit can give
      // any value: the margin counts it up to the 255 its row allows, of either sign.
      const float w = p_getWireWidth(s);
      // NaN is caught before the cast to int32_t, which would be undefined for it. A width of 10
      // gives 14 + 5 = 19; 300 is held to 255 and gives 360 + 5 = 365.
      return std::isnan(w) ? 5 : float(int32_t(std::clamp(w, -WidestWire, WidestWire) * 1.414f)) + 5;
    }
    case 2:
    case 3:
      return p_getBrushSize(s) / 2 + 1;
    default:
      return 0;
  }
}

}  // namespace

void p_findOneStrokeBBox(PaintStroke* s) {
  if (!s) return;
  if (!s->data_points || s->pointCount < 1) {
    s->bbox[0] = s->bbox[1] = s->bbox[2] = s->bbox[3] = 0;
    return;
  }
  Box box;
  float m = margin(s);
  const int32_t n = s->pointCount, size = s->data_points_size;
  // 16-bit strokes are recorded pen paths, not primitives: only float points are measured.
  const float* p = s->data_points_type == 0 && size >= 2 ? static_cast<float*>(s->data_points)
                                                         : nullptr;
  auto X = [&](int32_t i) { return p[i * size]; };
  auto Y = [&](int32_t i) { return p[i * size + 1]; };
  if (p) switch (s->type) {
      case 0:
      case 8:
        if (n < 2) break;
        if (s->alternate_define == 1) {
          // The first point is the centre and the second a corner, so the opposite corner is its
          // mirror image: centre (50, 50) and corner (70, 60) give (30, 40).
          box.cover(2 * X(0) - X(1), 2 * Y(0) - Y(1), m, m);
          box.cover(X(1), Y(1), m, m);
        } else {
          for (int32_t i = 0; i < n; ++i) box.cover(X(i), Y(i), m, m);
        }
        break;
      case 1: {
        if (n < 2) break;
        double cx = X(0), cy = Y(0);
        if (s->alternate_define == 1) {
          cx = (double(X(0)) + X(1)) / 2;
          cy = (double(Y(0)) + Y(1)) / 2;
        }
        // The second point lies on the rim under either definition: diameter ends (0, 0) and (6,
        // 8) give centre (3, 4) and radius 5, before the margin.
        const float r = float(std::hypot(X(1) - cx, Y(1) - cy)) + m;
        box.cover(float(cx), float(cy), r, r);
        break;
      }
      case 2:
        if (n < 3) break;
        // The second point contributes only its x distance and the third only its y distance; the
        // absolute values allow them on either side of the centre.
        box.cover(X(0), Y(0), std::fabs(X(1) - X(0)) + m, std::fabs(Y(2) - Y(0)) + m);
        break;
      case 3:
        box.cover(X(0), Y(0), 16, 16);
        break;
      case 4:
      case 5: {
        if (n < 2) break;
        const float rate = p_getBrushRate(s);
        float* outline = nullptr;
        // The generated outline is measured instead of the stored points, since a curve can swing
        // outside them. Its points keep the stroke's stride, and the array has to be freed here
        // once it is covered.
        const int32_t made = p_getPolygonPoints(s, &outline, rate > 0 ? 1 / rate : 1, 0);
        for (int32_t i = 0; i < made; ++i) box.cover(outline[i * size], outline[i * size + 1], m, m);
        p_free(&outline);
        break;
      }
      case 7: {
        m += 4;
        // Made as a draw makes it, in the stroke's own font and with its cache key, so that
        // the box and the drawn text agree on one outline.
        if (!s->textOutline) p_getTextOutline(s, 0);
        if (!s->textOutline) break;
        const float* b = s->textOutline->bbox;
        const float cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2;
        // The outline's box is moved so that its middle falls on the first point: an outline of 0,
        // 0, 100, 20 at (200, 50) covers 150 to 250 by 40 to 60, then grows by m.
        box = {X(0) + b[0] - cx - m, Y(0) + b[1] - cy - m, X(0) + b[2] - cx + m,
               Y(0) + b[3] - cy + m};
        break;
      }
      case 6: {
        // The paste is centred on P0; its drop shadow, scaled and sheared, on P1 (P0 for a
        // one-point stroke); its emboss reaches the emboss offset further round P0.
        const PaintPaste* paste =
            s->paste_name ? p_getPasteBySequenceName(s->paste_name, PaintFrameNumeric.Value - 1)
                          : nullptr;
        if (!paste) break;
        const float hw = float(paste->width) / 2 + m, hh = float(paste->height) / 2 + m;
        box.cover(X(0), Y(0), hw, hh);
        if (s->aux_draw_type == 1) {
          const int32_t i = n > 1 ? 1 : 0;
          const float sx = p_getShadScaleX(s), sy = p_getShadScaleY(s);
          const float kx = p_getShadShearX(s), ky = p_getShadShearY(s);
          // Shear widens only the side it leans to, before scaling: hw 50, kx 10 and sx 2 reach
          // 100 to the left and 120 to the right. A negative scale swaps the corners, which span
          // accepts.
          box.span(X(i) - (hw + std::max(0.0f, -kx)) * sx, Y(i) - (hh + std::max(0.0f, -ky)) * sy,
                   X(i) + (hw + std::max(0.0f, kx)) * sx, Y(i) + (hh + std::max(0.0f, ky)) * sy);
        } else if (s->aux_draw_type == 3) {
          const float e = p_getEmbossOffset(s);
          box.cover(X(0), Y(0), hw + e, hh + e);
        }
        break;
      }
      default:
        break;
    }
  s->bbox[0] = box.x0;
  s->bbox[1] = box.y0;
  s->bbox[2] = box.x1;
  s->bbox[3] = box.y1;
}

void p_findAllStrokeBBox(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next) p_findOneStrokeBBox(s);
}
