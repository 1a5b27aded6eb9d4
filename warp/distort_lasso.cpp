// The distort module's outline geometry: circles and rectangles, the centre, moving, scaling,
// turning and weighted displacement, the two handle operations, even resampling, clamping
// into the image, segment crossing, radial projection of one outline onto another, the convex
// hull of a freehand stroke, and the convex containment and crossing tests. Single precision
// unless a step says double.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "warp/distort.h"
#include "zevezazave/frameGeometry.h"

namespace {

// The one finish of every outline built from scratch: centre, the move handle on it, the
// size-and-turn handle where the builder says, both handle operations.
void FinishBuilt(LassoShape* shape, float h2x, float h2y) {
  // The centre is derived from the points, so a builder must have set Points and Count before it
  // calls this. The move handle is then put on that centre, which is why the centre comes first.
  LassoGeoCenter(shape, shape->Centre);
  shape->Handle1[0] = shape->Centre[0], shape->Handle1[1] = shape->Centre[1];
  shape->Handle2[0] = h2x, shape->Handle2[1] = h2y;
  shape->Handle1Op = LassoHandleTranslate;
  shape->Handle2Op = LassoHandleScale;
  shape->Changed = 1;
}

// Applies f(x, y) to every point and both handles.
template <class F>
void ForPointsAndHandles(LassoShape* shape, F f) {
  for (int32_t i = 0; i < shape->Count; ++i) f(shape->Points[i].x, shape->Points[i].y);
  f(shape->Handle1[0], shape->Handle1[1]);
  f(shape->Handle2[0], shape->Handle2[1]);
}

// Writes g(source x, source y) into the destination's points 0 .. source count - 1 and its two
// handles; the centre is the caller's.
template <class G>
void MapPointsAndHandles(LassoShape* dst, const LassoShape* src, G g) {
  // The source coordinates reach g by value, so dst and src may be the same shape. The
  // destination's Count and weights are not written: a separate dst must already hold the
  // outline's Count.
  for (int32_t i = 0; i < src->Count; ++i) g(src->Points[i].x, src->Points[i].y, dst->Points[i].x, dst->Points[i].y);
  g(src->Handle1[0], src->Handle1[1], dst->Handle1[0], dst->Handle1[1]);
  g(src->Handle2[0], src->Handle2[1], dst->Handle2[0], dst->Handle2[1]);
}

// Keeps loops over an outline within the Points array whatever the field holds; a negative Count
// reads as an empty outline.
int32_t Count(const LassoShape* shape) { return std::clamp(shape->Count, 0, DistortLassoPoints); }

// The side of P to edge A-B: zero counts as the positive side.
bool Side(const LassoPointRecord& a, const LassoPointRecord& b, const float p[2]) {
  const float s = (a.x - p[0]) * (b.y - p[1]) - (b.x - p[0]) * (a.y - p[1]);
  return double(s) >= 0.0;
}

// Casts a ray for each source point, from the given start along the direction centre to point, and
// stores where it meets target. src may be dst, since a slot is never ahead of the point being
// read, but target may not be: the copy on entry would overwrite it.
void Project(LassoShape* dst, const LassoShape* src, const LassoShape* target, const float from[2]) {
  *dst = *src;
  const float c[2] = {src->Centre[0], src->Centre[1]};
  const float start[2] = {from[0], from[1]};
  int32_t slot = 0;
  for (int32_t i = 0; i < Count(src); ++i) {
    // The ray is 100 times the point's offset from the centre, to reach well beyond the source
    // outline. A point lying on the centre gives a ray of length 0, which meets no edge.
    const float q[2] = {float(double(start[0]) + double(src->Points[i].x - c[0]) * 100.0),
                        float(double(start[1]) + double(src->Points[i].y - c[1]) * 100.0)};
    float hit[2];
    if (LassoIntersectSegment(target, start, q, hit)) {
      dst->Points[slot].x = hit[0], dst->Points[slot].y = hit[1];
      ++slot;
    }
  }
  // The count stays the source's, so the ramp drawing can pair point i of one outline with point i
  // of the other. Slots after the last hit keep the source points copied on entry.
  dst->Count = src->Count;
  FinishBuilt(dst, dst->Points[0].x, dst->Points[0].y);
}

}  // namespace

void LassoInit(LassoShape* shape) {
  shape->Handle1Op = nullptr;
  shape->Handle2Op = nullptr;
  shape->Changed = 1;
  shape->Count = 0;
}

void LassoPrint(const LassoShape* shape) {
  std::printf("Length = %d\n", shape->Count);
  for (int32_t i = 0; i < Count(shape); ++i)
    std::printf("%s= (%.3f, %.3f)\n", " V ", double(shape->Points[i].x), double(shape->Points[i].y));
}

// The centre is the mean of the points, not the centroid of the area: a stretch with densely
// spaced points pulls it towards itself. An empty outline gives 0, 0 and avoids the division.
void LassoGeoCenter(const LassoShape* shape, float result[2]) {
  const int32_t n = Count(shape);
  if (n == 0) {
    result[0] = result[1] = 0.0f;
    return;
  }
  float sx = 0.0f, sy = 0.0f;
  for (int32_t i = 0; i < n; ++i) sx += shape->Points[i].x, sy += shape->Points[i].y;
  const double k = 1.0 / double(float(n));
  result[0] = float(double(sx) * k);
  result[1] = float(double(sy) * k);
}

void LassoTranslate(LassoShape* dst, const float offset[2], const LassoShape* src) {
  // Copied first, so that the offset may point into the shape being moved.
  const float ox = offset[0], oy = offset[1];
  MapPointsAndHandles(dst, src, [&](float x, float y, float& dx, float& dy) { dx = x + ox, dy = y + oy; });
  dst->Centre[0] = src->Centre[0] + ox;
  dst->Centre[1] = src->Centre[1] + oy;
  dst->Changed = 1;
}

void LassoScale(LassoShape* dst, float sx, float sy, const LassoShape* src) {
  const float cx = src->Centre[0], cy = src->Centre[1];
  MapPointsAndHandles(dst, src, [&](float x, float y, float& dx, float& dy) {
    dx = (x - cx) * sx + cx;
    dy = (y - cy) * sy + cy;
  });
  dst->Centre[0] = cx, dst->Centre[1] = cy;
  dst->Changed = 1;
}

void LassoRotate(LassoShape* dst, float turn, const LassoShape* src) {
  // Turn 0 reads entry 360 and each further entry is 1/360 of a turn: 0.25 gives 0.25 * 360 + 360
  // = 450. DistortMapRotate forms its index the same way, so the outline follows the fully
  // weighted part of the map.
  const int32_t k = std::clamp(int32_t(double(turn) * 360.0 + 360.0), 0, DistortTableSize - 1);
  const float s = DistortSin[k], c = DistortCos[k];
  const float cx = src->Centre[0], cy = src->Centre[1];
  MapPointsAndHandles(dst, src, [&](float x, float y, float& ox, float& oy) {
    const float dx = x - cx, dy = y - cy;
    ox = cx + dx * c - dy * s;
    oy = cy + dx * s + dy * c;
  });
  dst->Centre[0] = cx, dst->Centre[1] = cy;
  dst->Changed = 1;
}

// The weight is looked up at the source position, so repeated calls from one fixed base with a
// growing drag do not accumulate. The weight field must have been sampled beforehand.
void LassoDisplace(LassoShape* dst, float dx, float dy, const LassoShape* src) {
  if (DistortZFMap == nullptr) return;
  const auto move = [&](float x, float y, float& ox, float& oy) {
    const int32_t i = int32_t(x - float(FrameBufferX)), j = int32_t(y - float(FrameBufferY));
    // A point off the frame has no weight; its destination is left as it was, not set to the
    // source position.
    if (i < 0 || i >= FrameWidth || j < 0 || j >= FrameHeight) return;
    const float w = DistortZFMap[size_t(j) * size_t(FrameWidth) + size_t(i)];
    ox = x + dx * w;
    oy = y + dy * w;
  };
  MapPointsAndHandles(dst, src, move);
  move(src->Centre[0], src->Centre[1], dst->Centre[0], dst->Centre[1]);
}

// The offset is what brings the move handle exactly to x, y; points, centre and both handles all
// shift by it.
void LassoHandleTranslate(LassoShape* shape, float x, float y) {
  const float offset[2] = {x - shape->Handle1[0], y - shape->Handle1[1]};
  LassoTranslate(shape, offset, shape);
}

// Turns and scales the shape about its centre so that the second handle follows x, y. The work is
// done with the centre moved to the origin and moved back at the end.
void LassoHandleScale(LassoShape* shape, float x, float y) {
  const float c[2] = {shape->Centre[0], shape->Centre[1]};
  float vx = shape->Handle2[0] - c[0], vy = shape->Handle2[1] - c[1];
  float ux = x - c[0], uy = y - c[1];
  const float lv = std::sqrt(vx * vx + vy * vy), lu = std::sqrt(ux * ux + uy * uy);
  // A target within 5 pixels of the centre is ignored, which keeps the shape from collapsing to a
  // size it could not be dragged out of; a handle on the centre has no direction and would divide
  // by zero.
  if (lu < 5.0f || double(lv) < 0.001) return;
  const float iv = float(1.0 / double(lv)), iu = float(1.0 / double(lu));
  vx *= iv, vy *= iv, ux *= iu, uy *= iu;
  const float toOrigin[2] = {-c[0], -c[1]};
  LassoTranslate(shape, toOrigin, shape);
  if (std::fabs(double(vx - ux)) > 0.001 && std::fabs(double(vy - uy)) > 0.001) {
    // With unit vectors the dot product is the cosine of the turn, and the sign of the cross
    // product gives its direction. From v = (1, 0) to u = (0, 1) the cosine is 0 and the sine 1,
    // so (10, 0) goes to (0, 10).
    const float cosine = uy * vy + vx * ux;
    // A cosine rounded just above 1 leaves no room for a sine: it is taken as 0, not as the
    // root of a negative number.
    float sine = std::sqrt(float(std::max(0.0, 1.0 - double(cosine) * double(cosine))));
    if (vx * uy - ux * vy < 0.0f) sine = -sine;
    if (cosine > 1.0f || sine > 1.0f) ringbell();
    ForPointsAndHandles(shape, [&](float& px, float& py) {
      const float nx = px * cosine - py * sine, ny = py * cosine + px * sine;
      px = nx, py = ny;
    });
  }
  if (lv != lu) {
    // A handle 50 from the centre dragged to 100 gives k = 2. The centre is at the origin here and
    // needs no scaling.
    const float k = lu / lv;
    ForPointsAndHandles(shape, [&](float& px, float& py) { px *= k, py *= k; });
  }
  LassoTranslate(shape, c, shape);
}

// Walks the closed outline and sets a point every spacing units of its length, starting at point
// 0. The points pass through DistortScratchShape, whose own points are lost. Centre, handles and
// weights stay as they were. The spacing must be above 0: otherwise no length is used up and the
// outline fills to DistortLassoPoints.
void LassoResample(LassoShape* shape, float spacing) {
  const int32_t count = Count(shape);
  LassoShape& work = DistortScratchShape;
  // Resampling the work area itself reads from a copy of it.
  static LassoShape source;
  const LassoShape* in = shape;
  if (shape == &work) {
    source = *shape;
    in = &source;
  }
  const float d = spacing;
  work.Points[0].x = in->Points[0].x, work.Points[0].y = in->Points[0].y;
  int32_t n = 1;
  // s is the path length at the last point set, b the length at the start of the current edge, and
  // a the length walked but not yet used. On a 10 by 10 square with spacing 4, the first edge
  // gives points at 4 and 8 and leaves a = 2; the second makes a = 12 and sets its first point at
  // s = 12, t = (12 - 10) / 10 = 0.2.
  float s = 0.0f, b = 0.0f, a = 0.0f;
  for (int32_t i = 0; i < count && n < DistortLassoPoints; ++i) {
    const LassoPointRecord& p = in->Points[i];
    const LassoPointRecord& q = in->Points[(i + 1) % count];
    const float ex = q.x - p.x, ey = q.y - p.y;
    const float length = std::sqrt(ex * ex + ey * ey);
    a += length;
    // A zero-length edge takes no points (its fraction would be 0 / 0).
    while (length > 0.0f && d <= a && n < DistortLassoPoints) {
      s += d;
      a -= d;
      const float t = (s - b) / length;
      const float rest = float(1.0 - double(t));
      work.Points[n].x = q.x * t + p.x * rest;
      work.Points[n].y = q.y * t + p.y * rest;
      ++n;
    }
    b += length;
  }
  for (int32_t i = 0; i < n; ++i) shape->Points[i].x = work.Points[i].x, shape->Points[i].y = work.Points[i].y;
  shape->Count = n;
  shape->Changed = 1;
}

void LassoResampleNumber(LassoShape* shape, int32_t n) {
  // Count stands in for the outline's length, which fits points about one pixel apart. 300 points
  // with n = 100 give a spacing of 2. n must be above 0 and below Count, or the spacing is not
  // positive.
  LassoResample(shape, float(double(float(shape->Count) / float(n)) - 1.0));
}

void LassoInsideFrame(LassoShape* shape) {
  // The XX and YY bounds are exclusive. The margin keeps an inner outline strictly within the
  // frame rectangle that serves as the outer one when only one shape is drawn, so projection rays
  // start inside it. Centre and handles are not clamped.
  const float x0 = float(FrameBufferX) + 2.0f, x1 = float(FrameBufferXX) - 2.0f;
  const float y0 = float(FrameBufferY) + 2.0f, y1 = float(FrameBufferYY) - 2.0f;
  for (int32_t i = 0; i < Count(shape); ++i) {
    LassoPointRecord& p = shape->Points[i];
    if (p.x > x1) p.x = x1;
    else if (p.x < x0) p.x = x0;
    if (p.y > y1) p.y = y1;
    else if (p.y < y0) p.y = y0;
  }
}

// Returns 1 with the crossing of segment p-q and the first edge, in index order, that it meets;
// this need not be the one nearest p. With no crossing it returns 0 and leaves result untouched.
int32_t LassoIntersectSegment(const LassoShape* shape, const float p[2], const float q[2], float result[2]) {
  const int32_t count = Count(shape);
  const float dx = q[0] - p[0], dy = q[1] - p[1];
  for (int32_t k = 0; k < count; ++k) {
    const LassoPointRecord& A = shape->Points[k];
    const LassoPointRecord& B = shape->Points[(k + 1) % count];
    const float ex = A.x - B.x, ey = A.y - B.y;
    const float fx = p[0] - A.x, fy = p[1] - A.y;
    // a / den is the fraction along p-q and b / den the fraction along A-B. For (0, 0)-(100, 0)
    // and the edge (50, -10)-(50, 10), den is 2000 and a and b are both 1000: halfway along each.
    const float den = dy * ex - ey * dx;
    const float a = ey * fx - fy * ex;
    const float b = dx * fy - fx * dy;
    // Parallel lines and edges of length 0 end here, before any division; the negated test also
    // skips a NaN.
    if (!(std::fabs(double(den)) > 0.0001)) continue;
    const double D = den, Da = a, Db = b;
    // Both fractions are tested for 0 to 1 without dividing, so a negative den turns the
    // comparisons round. The small slack lets a segment through a shared corner still meet an edge
    // despite rounding.
    const bool inside = den > 0.0f
                            ? Da >= -0.0001 && Da <= D + 0.0001 && Db >= -0.0001 && Db <= D + 0.0001
                            : Da >= D - 0.0001 && Da <= 0.0001 && Db >= D - 0.0001 && Db <= 0.0001;
    if (!inside) continue;
    // The quotient is rounded by half the denominator towards the numerator's sign.
    const auto along = [&](float start, float delta) {
      const double num = Da * double(delta);
      const double half = (num >= 0.0) == (D >= 0.0) ? D / 2.0 : -D / 2.0;
      return float(double(start) + (num + half) / D);
    };
    result[0] = along(p[0], dx);
    result[1] = along(p[1], dy);
    return 1;
  }
  return 0;
}

void LassoProjectInternal(LassoShape* dst, const LassoShape* src, const LassoShape* target) {
  const float from[2] = {src->Centre[0], src->Centre[1]};
  Project(dst, src, target, from);
}

void LassoProjectInternal2(LassoShape* dst, const LassoShape* src, const LassoShape* target) {
  const float from[2] = {target->Centre[0], target->Centre[1]};
  Project(dst, src, target, from);
}

// Tests each pair of points against all others, so the time grows with the cube of the count; that
// is why longer strokes show the busy cursor. The weights serve as marks and lose their former
// values.
void LassoConvexHull(LassoShape* shape) {
  const int32_t n = Count(shape);
  if (n < 4) return;
  const bool busy = n >= 51;
  if (busy) CursorChange(0);
  LassoPointRecord* p = shape->Points;
  for (int32_t i = 0; i < n; ++i) p[i].weight = 0.0f;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      if (i == j || (p[i].weight == 1.0f && p[j].weight == 1.0f)) continue;
      const float ax = p[j].x - p[i].x, ay = p[j].y - p[i].y;
      bool edge = true;
      for (int32_t k = 0; k < n && edge; ++k) {
        if (k == i || k == j) continue;
        const float bx = p[k].x - p[i].x, by = p[k].y - p[i].y;
        // The pair is a hull edge when no other point lies on its negative side. Equality passes,
        // so points along a straight hull side are kept as well.
        edge = ax * by >= bx * ay;
      }
      if (edge) p[i].weight = p[j].weight = 1.0f;
    }
  int32_t kept = 0;
  // Kept points stay in stroke order and are not sorted around the hull, so the result is a proper
  // outline only if the stroke itself runs round it.
  for (int32_t i = 0; i < n; ++i)
    if (p[i].weight == 1.0f) {
      p[kept].x = p[i].x, p[kept].y = p[i].y;
      ++kept;
    }
  shape->Count = kept;
  shape->Changed = 1;
  if (busy) CursorChange(1);
}

void LassoCircle(LassoShape* shape, const float centre[2], float radius) {
  // About one point per 3 pixels of circumference: radius 30 gives 62.85, cut to 62. The limit is
  // applied while still in double, so a huge radius cannot overflow the integer.
  const double points = std::trunc(double(radius) * 6.2851853474 / 3.0);
  const int32_t n = points <= 0.0 ? 0 : int32_t(std::min(points, double(DistortLassoPoints)));
  const float cx = centre[0], cy = centre[1];
  shape->Count = n;
  for (int32_t i = 0; i < n; ++i) {
    const float angle = float(double(float(i)) * 6.283185307 / double(float(n)));
    // Sine goes with x, so point 0, and with it the size-and-turn handle, lies at centre + (0,
    // radius).
    shape->Points[i].x = cx + radius * std::sin(angle);
    shape->Points[i].y = cy + radius * std::cos(angle);
  }
  FinishBuilt(shape, shape->Points[0].x, shape->Points[0].y);
}

void LassoSquare(LassoShape* shape, float x1, float y1, float x2, float y2) {
  const float xy[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  for (int32_t i = 0; i < 4; ++i) shape->Points[i].x = xy[i][0], shape->Points[i].y = xy[i][1];
  shape->Count = 4;
  FinishBuilt(shape, x2, y2);
}

// The point is inside when it lies on the same side of every edge, so the outline must be convex
// but may run either way round. A point exactly on an edge counts as positive: it is held by one
// winding and refused by the other.
int32_t LassoContains(const LassoShape* shape, const float point[2]) {
  const int32_t n = Count(shape);
  // An outline of fewer than three points encloses no area and holds nothing: an empty one has
  // no last point to close it with, one point only a closing edge of length 0 that every point
  // is on the side of, and two points would hold the whole line through them.
  if (n < 3) return 0;
  const LassoPointRecord* p = shape->Points;
  const bool first = Side(p[n - 1], p[0], point);
  for (int32_t k = n - 2; k >= 0; --k)
    if (Side(p[k], p[k + 1], point) != first) return 0;
  return 1;
}

// Compares every fifth point of a with its first; a change of side means a crossing. 0 covers both
// a wholly inside b and a wholly outside, so ChooseShapes still has to test containment. b must be
// convex.
int32_t LassoCrosses(const LassoShape* a, const LassoShape* b) {
  const float p0[2] = {a->Points[0].x, a->Points[0].y};
  const int32_t inside0 = LassoContains(b, p0);
  for (int32_t k = 0; k < Count(a); k += 5) {
    const float pk[2] = {a->Points[k].x, a->Points[k].y};
    if (LassoContains(b, pk) != inside0) return 1;
  }
  return 0;
}
