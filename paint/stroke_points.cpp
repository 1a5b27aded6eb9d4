/*
 * Turns a stroke's defining points into a newly allocated array of outline points for lines,
 * rectangles, circles, ellipses, polygons, curves and text contours. Each stroke function checks
 * its input with usable, works out how many points it can write, opens an Out of that capacity and
 * gives the array to the caller, who then owns it. The return value is the number of points, 0
 * when the input is refused or memory runs out. The step is a fraction of one edge or segment, so
 * smaller steps mean more points; circles and ellipses take their spacing from the brush rate
 * control instead. Text contours are wrapped in a temporary stroke and go through the polygon
 * code.
 */
#include "paint/stroke_points.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "paint/alloc.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "text/gfont/gfpath.h"

namespace {

// The float step the curves advance by, clamped as p_stepCount takes it; a step that is no
// number (from a brush rate read from a file) counts as 0.
float clampStep(float step) {
  // The negated test also catches NaN. Both cases then give 100 steps per edge.
  if (!(step > 0)) return 0.01f;
  if (step > 1) return 1;
  return step;
}

// A growing point array with a fixed stride. put does not check the capacity, so open must be
// given the largest number of points the shape can write.
struct Out {
  float* points = nullptr;
  int32_t size = 2, count = 0;
  bool open(int32_t capacity, int32_t pointSize) {
    // The stride follows the stroke's own points but is at least 2, so x and y fit. Components
    // beyond them stay zero from p_calloc.
    size = std::max<int32_t>(pointSize, 2);
    points = static_cast<float*>(p_calloc(size_t(std::max(capacity, 1)) * size, sizeof(float)));
    return points != nullptr;
  }
  void put(float x, float y) {
    points[count * size] = x;
    points[count * size + 1] = y;
    ++count;
  }
  // Hands the array out, or frees it when nothing was written.
  int32_t give(float** to) {
    // Ownership passes to the caller here; Out has no destructor, so an array that is opened must
    // reach this call.
    if (count == 0) p_free(&points);
    *to = points;
    return count;
  }
};

// Clears the output first, so a refused call leaves null there rather than an old pointer. Only
// type 0 data passes, because X and Y read the array as floats.
bool usable(PaintStroke* s, float** points, int32_t needed) {
  if (points) *points = nullptr;
  return s && points && s->data_points && s->data_points_type == 0 && s->data_points_size >= 2 &&
         s->pointCount >= std::max(needed, 1);
}

float X(const PaintStroke* s, int32_t i) {
  return static_cast<const float*>(s->data_points)[i * s->data_points_size];
}
float Y(const PaintStroke* s, int32_t i) {
  return static_cast<const float*>(s->data_points)[i * s->data_points_size + 1];
}

// The whole pixels of a coordinate as the ellipse's spacing test compares them, saturated:
// points read from a file may lie anywhere, or be no number (taken as 0).
int64_t wholePixels(float v) {
  // NaN is tested separately because clamp would pass it on to an undefined conversion.
  if (std::isnan(v)) return 0;
  return int64_t(std::clamp(double(v), double(INT32_MIN), double(INT32_MAX)));
}

// n points from (x0, y0) towards (x1, y1), the end not written.
void edge(Out& out, float x0, float y0, float x1, float y1, int32_t n) {
  // n must be at least 1. Leaving out the end lets edges be chained without doubling a corner:
  // from 0 to 8 with n = 4 gives 0, 2, 4, 6, and the next edge starts with 8.
  const float dx = (x1 - x0) / float(n), dy = (y1 - y0) / float(n);
  float x = x0, y = y0;
  for (int32_t i = 0; i < n; ++i) {
    out.put(x, y);
    x += dx;
    y += dy;
  }
}

// Hands back the corners unsampled, in an array of their own that stays valid when the stroke's
// points change.
int32_t copyPoints(PaintStroke* s, float** points) {
  Out out;
  if (!out.open(s->pointCount, s->data_points_size)) return 0;
  for (int32_t i = 0; i < s->pointCount; ++i) out.put(X(s, i), Y(s, i));
  return out.give(points);
}

// The curve segments: c holds p0..p3 of x, then of y; one value per dimension out.

void p_linearSegment(const float* c, float* out, float t, int32_t dims) {
  // Only the middle two of the four values matter, so linear segments can share the neighbour
  // gathering of the splines.
  for (int32_t d = 0; d < dims; ++d, c += 4) out[d] = c[1] + (c[2] - c[1]) * t;
}

// Passes through its points: the weights are 0, 1, 0, 0 at t = 0 and 0, 0, 1, 0 at t = 1.
void p_catmullRomSegment(const float* c, float* out, float t, int32_t dims) {
  const float t2 = t * t, t3 = t2 * t;
  const float b0 = t2 - t3 / 2 - t / 2, b1 = 3 * t3 / 2 - 5 * t2 / 2 + 1,
              b2 = -3 * t3 / 2 + 2 * t2 + t / 2, b3 = t3 / 2 - t2 / 2;
  for (int32_t d = 0; d < dims; ++d, c += 4) out[d] = c[0] * b0 + c[1] * b1 + c[2] * b2 + c[3] * b3;
}

// Smooths instead of passing through: at t = 0 the weights are 1, 4, 1, 0 over 6, so the values 0,
// 6, 0 give 4 rather than 6.
void p_bsplineSegment(const float* c, float* out, float t, int32_t dims) {
  const float t2 = t * t, t3 = t2 * t;
  const float b0 = -t3 + 3 * t2 - 3 * t + 1, b1 = 3 * t3 - 6 * t2 + 4,
              b2 = -3 * t3 + 3 * t2 + 3 * t + 1, b3 = t3;
  for (int32_t d = 0; d < dims; ++d, c += 4)
    out[d] = (c[0] * b0 + c[1] * b1 + c[2] * b2 + c[3] * b3) / 6;
}

// Here the inner two values are control points, not neighbours: the curve runs from the first to
// the last and is only pulled towards the others.
void p_bezierSegment(const float* c, float* out, float t, int32_t dims) {
  const float u = 1 - t;
  const float b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
  for (int32_t d = 0; d < dims; ++d, c += 4) out[d] = c[0] * b0 + c[1] * b1 + c[2] * b2 + c[3] * b3;
}

// Evaluates every segment n times from t = 0 by the float step, and the end of an open shape.
// The segment function is a template argument so that it is inlined into the sampling loop.
template <void (*F)(const float*, float*, float, int32_t)>
void sampleSegments(Out& out, const PaintStroke* s, int32_t segments, int32_t n, float step,
                    int32_t open) {
  const int32_t count = s->pointCount;
  const bool bezier = s->point_interp == 3;
  const int32_t size = s->data_points_size;
  const float* p = static_cast<const float*>(s->data_points);
  const float* left = static_cast<const float*>(s->left_tangent_data_points);
  const float* right = static_cast<const float*>(s->right_tangent_data_points);
  // The second remainder is needed because % keeps the sign in C++: with 5 points, -1 becomes 4.
  auto wrap = [count](int32_t i) { return ((i % count) + count) % count; };
  float c[8], v[2], t = 0;
  for (int32_t k = 0; k < segments; ++k) {
    if (bezier) {
      // A closed curve starts with the segment from the last point back to the first.
      const int32_t i = open ? k : wrap(k - 1), j = wrap(i + 1);
      // A segment leaves its start along that point's right tangent and enters its end along that
      // point's left one. The tangent entries are used as absolute positions with the same stride
      // as the points.
      const float* ctl[4] = {p + i * size, right + i * size, left + j * size, p + j * size};
      for (int d = 0; d < 2; ++d)
        for (int e = 0; e < 4; ++e) c[d * 4 + e] = ctl[e][d];
    } else {
      for (int e = 0; e < 4; ++e) {
        int32_t i = k - 1 + e;
        // An open shape repeats its end points as missing neighbours: the first segment uses
        // points 0, 0, 1, 2. A closed shape takes them from the other end.
        i = open ? std::clamp(i, 0, count - 1) : wrap(i);
        c[e] = p[i * size];
        c[4 + e] = p[i * size + 1];
      }
    }
    // Restarting at 0 keeps rounding of the added steps from building up across segments.
    t = 0;
    for (int32_t i = 0; i < n; ++i) {
      F(c, v, t, 2);
      out.put(v[0], v[1]);
      t += step;
    }
  }
  // Reuses c and t as the last loop left them, so there must be at least one segment. A closed
  // shape needs no such point, since it ends where its first segment began.
  if (open) {  // the end of the last segment
    F(c, v, t, 2);
    out.put(v[0], v[1]);
  }
}

}  // namespace

// The quotient is cut, not rounded: a step of 0.25 gives 4 and 0.4 gives 2. Since the step is at
// most 1, the count is at least 1.
int32_t p_stepCount(float step) { return int32_t(1.0 / double(clampStep(step))); }

// Writes n points starting at the first point; the second point itself is not among them.
int32_t p_getLinePoints(PaintStroke* s, float** points, float step) {
  if (!usable(s, points, 2)) return 0;
  const int32_t n = p_stepCount(step);
  Out out;
  if (!out.open(n, s->data_points_size)) return 0;
  edge(out, X(s, 0), Y(s, 0), X(s, 1), Y(s, 1), n);
  return out.give(points);
}

int32_t p_getRectPoints(PaintStroke* s, float** points, float step) {
  if (!usable(s, points, 2)) return 0;
  const int32_t n = p_stepCount(step);
  float ax = X(s, 0), ay = Y(s, 0);
  const float bx = X(s, 1), by = Y(s, 1);
  if (s->alternate_define) {  // the first point is the centre
    // Mirrors the second point through the centre to get the opposite corner: centre (5, 5) and
    // corner (8, 9) give (2, 1).
    ax = ax - (bx - ax);
    ay = ay - (by - ay);
  }
  Out out;
  if (!out.open(4 * n, s->data_points_size)) return 0;
  // The four edges run round in one direction, each starting at the corner the previous one left
  // out, which makes exactly 4n points. The start corner is not repeated at the end.
  edge(out, ax, ay, bx, ay, n);
  edge(out, bx, ay, bx, by, n);
  edge(out, bx, by, ax, by, n);
  edge(out, ax, by, ax, ay, n);
  return out.give(points);
}

int32_t p_getEllipsePoints(PaintStroke* s, float** points, float) {
  // An ellipse also needs a third point for its vertical radius. The null test comes first because
  // usable has not yet checked the stroke.
  if (!usable(s, points, s && s->type == 2 ? 3 : 2)) return 0;
  float cx = X(s, 0), cy = Y(s, 0);
  // The first two points are then opposite ends: for a circle, (0, 0) and (6, 8) give centre (3,
  // 4) and radius 5.
  if (s->alternate_define) {
    cx = (X(s, 0) + X(s, 1)) / 2;
    cy = (Y(s, 0) + Y(s, 1)) / 2;
  }
  float rx = std::fabs(X(s, 1) - cx), ry;
  if (s->type == 1) {
    const float dy = Y(s, 1) - cy;
    rx = ry = std::sqrt(rx * rx + dy * dy);
  } else {
    ry = std::fabs(Y(s, 2) - cy);
  }
  // The threshold divides by 104 - rate: the rate setting stays below 104.
  const int32_t divisor = 104 - std::clamp<int32_t>(BrushRateNumeric.Value, 0, 103);
  Out out;
  // The loop writes at most CircleTableSize - 1 points and two follow it, which is exactly this
  // capacity.
  if (!out.open(CircleTableSize + 1, s->data_points_size)) return 0;
  auto scaled = [&](int32_t i, float* x, float* y) {
    *x = circleTable[i][0] * rx + cx;
    *y = circleTable[i][1] * ry + cy;
  };
  float x, y;
  scaled(0, &x, &y);
  for (int32_t i = 1; i < CircleTableSize; ++i) {
    float ex, ey;
    scaled(i, &ex, &ey);
    // The difference is taken in 64 bits, since two saturated coordinates can lie further apart
    // than an int32_t holds.
    const int64_t dx = std::llabs(wholePixels(x) - wholePixels(ex)), dy = std::llabs(wholePixels(y) - wholePixels(ey));
    // A table point is kept once it is at least a quarter of the divisor away in x or y: 1 pixel
    // at rate 100, 26 pixels at rate 0. Distances are measured from the last kept point, so small
    // steps add up until they count.
    if ((dx * 4) / divisor >= 1 || (dy * 4) / divisor >= 1) {
      out.put(x, y);
      x = ex;
      y = ey;
    }
  }
  // Writes the kept point still pending, then the first table point again to close the outline. A
  // tiny circle therefore still gives two points.
  out.put(x, y);
  scaled(0, &x, &y);
  out.put(x, y);
  return out.give(points);
}

// A sample value other than 1 asks for the bare corners, which only triangles and straight
// polygons have; the curves are sampled regardless.
int32_t p_getPolygonPoints(PaintStroke* s, float** points, float step, int32_t sample) {
  if (!usable(s, points, 1)) return 0;
  const int32_t count = s->pointCount;
  if (s->type == 4) {
    if (count < 3) return 0;
    if (sample != 1) return copyPoints(s, points);
    const int32_t n = p_stepCount(step);
    Out out;
    if (!out.open(3 * n, s->data_points_size)) return 0;
    edge(out, X(s, 0), Y(s, 0), X(s, 1), Y(s, 1), n);
    edge(out, X(s, 1), Y(s, 1), X(s, 2), Y(s, 2), n);
    edge(out, X(s, 2), Y(s, 2), X(s, 0), Y(s, 0), n);
    return out.give(points);
  }
  switch (s->point_interp) {
    case 0:
      if (sample != 1) return copyPoints(s, points);
      break;
    case 1:
    case 2:
      // The two splines draw on four points per segment, so fewer are refused even for an open
      // shape.
      if (count < 4) return 0;
      break;
    case 3:
      if (count < 2) return 0;
      break;
    default:
      return 0;
  }
  const bool bezier = s->point_interp == 3;
  if (bezier && (!s->left_tangent_data_points || !s->right_tangent_data_points)) return 0;
  const int32_t open = s->aux_draw_type == 2 ? 1 : 0;
  // A closed shape has one segment per point, an open one has one fewer: 5 points give 5 or 4
  // segments.
  const int32_t segments = count - open;
  if (segments < 1) return 0;
  int32_t n = p_stepCount(step);
  // Must be limited in the same way as inside p_stepCount, or n steps would not span the segment.
  step = clampStep(step);
  if (s->type == 5 && (s->draw_type1 == 0 || s->draw_type1 == 3) && segments * n + open > 256) {
    // A filled polygon stays within 256 points; past 256 segments its corners are the outline.
    if (segments > 256) return copyPoints(s, points);
    // Ten closed segments at step 0.01 would give 1000 points; n becomes 25 and the step 0.04,
    // giving 250. The step has to change along with n, or the samples would cover only part of
    // each segment.
    n = std::max(1, (256 - open) / segments);
    step = 1.0f / float(n);
  }
  Out out;
  if (!out.open(segments * n + open, s->data_points_size)) return 0;
  switch (s->point_interp) {
    case 0:
      sampleSegments<p_linearSegment>(out, s, segments, n, step, open);
      break;
    case 1:
      sampleSegments<p_catmullRomSegment>(out, s, segments, n, step, open);
      break;
    case 2:
      sampleSegments<p_bsplineSegment>(out, s, segments, n, step, open);
      break;
    default:
      sampleSegments<p_bezierSegment>(out, s, segments, n, step, open);
      break;
  }
  return out.give(points);
}

// The vertices are counted first and then copied into a flat array, because the polygon code reads
// its points by index.
int32_t p_getTextPoints(const GfPath* contour, float** points, float step) {
  if (points) *points = nullptr;
  if (!contour || !points) return 0;
  int32_t count = 0;
  for (const GfVertex* v = contour->first; v; v = v->next) ++count;
  if (count == 0) return 0;
  float* corners = static_cast<float*>(p_malloc(size_t(count) * 2 * sizeof(float)));
  if (!corners) return 0;
  int32_t i = 0;
  for (const GfVertex* v = contour->first; v; v = v->next, ++i) {
    corners[i * 2] = v->x;
    corners[i * 2 + 1] = v->y;
  }
  PaintStroke outline;
  outline.data_points = corners;
  outline.pointCount = count;
  outline.data_points_size = 2;
  outline.type = 5;
  // This draw type avoids the 256-point limit on filled polygons, so a contour of 100 vertices at
  // step 0.25 yields all 400 points. The zero auxiliary type closes the contour.
  outline.draw_type1 = 2;
  outline.point_interp = 0;
  outline.aux_draw_type = 0;
  const int32_t made = p_getPolygonPoints(&outline, points, step, 1);
  // The sampled points are in an array of their own, so the temporary corners can go.
  p_free(&corners);
  return made;
}

// Overwrites the first `sides` points of an array that must already be large enough; a refused
// call changes nothing, and pointCount is left alone.
void p_makePolygon(PaintStroke* s, float radius, float centreX, float centreY, int32_t sides) {
  if (!s || !s->data_points || sides < 2 || sides > 256 || sides > s->pointCount) return;
  // The start angles set the shape upright: a triangle gets corners at -30, 90 and 210 degrees and
  // a square one at -45, so each has a level side. From six sides on, the first corner lies at
  // angle 0.
  const double degrees = sides == 3 ? -30 : sides == 4 ? -45 : sides == 5 ? -54 : 0;
  float angle = float(degrees * std::numbers::pi / 180);
  const float advance = float(2 * std::numbers::pi / sides);
  float* p = static_cast<float*>(s->data_points);
  for (int32_t i = 0; i < sides; ++i) {
    p[i * 2] = std::cos(angle) * radius + centreX;
    p[i * 2 + 1] = std::sin(angle) * radius + centreY;
    angle += advance;
  }
}
