// The curve record, its control points and segments, and evaluation.
#include "channels/crv.h"

#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "channels/fast_sqrt.h"

// Builds a curve from control points and evaluates it as one cubic polynomial per segment. Edits
// change the point array, then refresh numSegments, then recompute the coefficients of the
// affected segments, which CrvEval and CrvSegCoeffs read back without touching the geometry again.
// Segment s keeps its coefficients and length in control point s, so the count must be current
// before any recompute. Edits that change the shape also drop the cached polyline, and they are
// refused while CHOPPING is set.
const float crvBasisLinear[4][4] = {
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {-1, 1, 0, 0},
    {1, 0, 0, 0},
};
// In these tables the rows are the powers t^3, t^2, t and 1, and the columns weight the geometry
// g0 to g3. At t = 1 the rows simply add up, which here leaves g3 alone.
const float crvBasisBezier[4][4] = {
    {-1, 3, -3, 1},
    {3, -6, 3, 0},
    {-3, 3, 0, 0},
    {1, 0, 0, 0},
};
// At t = 0 this gives g1 and at t = 1 it gives g2, so segment s runs from point s + 1 to point s +
// 2, with the outer two points shaping only the tangents.
const float crvBasisCatrom[4][4] = {
    {-0.5f, 1.5f, -1.5f, 0.5f},
    {1, -2.5f, 2, -0.5f},
    {-0.5f, 0, 0.5f, 0},
    {0, 1, 0, 0},
};
// The curve generally passes near its points, not through them: at t = 0 it is g0/6 + 2*g1/3 +
// g2/6.
const float crvBasisBspline[4][4] = {
    {-1.0f / 6, 0.5f, -0.5f, 1.0f / 6},
    {0.5f, -1, 0.5f, 0},
    {-0.5f, 0, 0.5f, 0},
    {1.0f / 6, 2.0f / 3, 1.0f / 6, 0},
};

namespace {

bool Chopping(const CurveStruct* c) { return (c->flags & CHOPPING) != 0; }

bool ValidPoint(const CurveStruct* c, int32_t index) {
  return index >= 0 && index < c->numPoints;
}

// The pointer is cleared because the curve lives on after its cache is gone, and a second drop or
// CrvKill would otherwise pass on the old one.
void DropCache(CurveStruct* c) {
  CrvCacheKill(c->cache);
  c->cache = nullptr;
}

// A null source leaves the target as it was, which lets callers of CrvAddPt and CrvCptEdit omit a
// handle or position. The dimension is held to 0..4 by Begin, matching the four floats of the
// target.
void CopyIn(float* to, const float* from, int32_t dimension) {
  if (from) std::memcpy(to, from, sizeof(float) * size_t(dimension));
}

void CopyOut(float* to, const float* from, int32_t dimension) {
  std::memcpy(to, from, sizeof(float) * size_t(dimension));
}

// x modulo m in 0..m-1.
int32_t Wrap(int64_t x, int32_t m) {
  // The remainder takes the sign of x, so -1 modulo 5 is -1 here and becomes 4 below. m must be
  // above zero.
  int64_t r = x % m;
  return int32_t(r < 0 ? r + m : r);
}

// The kind is the return value of CrvSegGeom for a valid segment, not the curve's type: a BEZLIN
// curve yields 1 or 2 depending on the segment.
const float (*BasisOfKind(int32_t kind))[4] {
  switch (kind) {
    case 1: return crvBasisLinear;
    case 2: return crvBasisBezier;
    case 3: return crvBasisBspline;
    case 4: return crvBasisCatrom;
    default: return nullptr;
  }
}

float Distance(const float* a, const float* b, int32_t dimension) {
  float sum = 0;
  for (int32_t j = 0; j < dimension; ++j) {
    float d = b[j] - a[j];
    sum += d * d;
  }
  return MathSqrtf(sum);
}

// The zeroed block gives an empty curve with no points, segments or cache. It starts with MODIFING
// set, without which CrvAddPt refuses points. The type is not checked here; an unknown one just
// never gets segments.
CurveStruct* Begin(int32_t type, int32_t dimension, int32_t closed) {
  if (dimension < 0 || dimension > 4) return nullptr;
  auto* c = static_cast<CurveStruct*>(std::calloc(1, sizeof(CurveStruct)));
  if (!c) return nullptr;
  c->type = type;
  c->closed = closed;
  c->dimension = dimension;
  c->subdivision = STEP;
  c->step = 10;
  c->subFactor = 1.0f;
  c->flags = MODIFING | LINE_AS_EDGE;
  return c;
}

// Recounts and recomputes every segment and drops the polyline: the whole curve changed.
void Rebuild(CurveStruct* c) {
  // The count comes first because CrvSegUpdataAll loops up to numSegments.
  CrvNSegments(c);
  CrvSegUpdataAll(c);
  DropCache(c);
}

}  // namespace

CurveStruct* CrvBeginOpen(int32_t type, int32_t dimension) { return Begin(type, dimension, 0); }

CurveStruct* CrvBeginClosed(int32_t type, int32_t dimension) { return Begin(type, dimension, 1); }

// Ends the adding of points: CrvAddPt fails until CrvEdit sets MODIFING again. CrvCptEdit and
// CrvCptKill do not test that flag and still work afterwards.
int32_t CrvEnd(CurveStruct* curve) {
  if (!curve || !(curve->flags & MODIFING)) return 0;
  curve->flags &= ~MODIFING;
  return 1;
}

// LINE_AS_EDGE decides how linear segments are sampled, so clearing it drops the polyline.
int32_t CrvEdit(CurveStruct* curve) {
  if (!curve || Chopping(curve)) return 0;
  curve->flags = MODIFING;
  DropCache(curve);
  return 1;
}

void CrvKill(CurveStruct* curve) {
  if (!curve) return;
  std::free(curve->points);
  CrvCacheKill(curve->cache);
  std::free(curve);
}

int32_t CrvChangeType(CurveStruct* curve, int32_t type) {
  if (!curve || Chopping(curve)) return 0;
  if (curve->type == type) return 1;
  curve->type = type;
  Rebuild(curve);
  return 1;
}

int32_t CrvOpen(CurveStruct* curve) {
  if (!curve || Chopping(curve)) return 0;
  curve->closed = 0;
  Rebuild(curve);
  return 1;
}

int32_t CrvClose(CurveStruct* curve) {
  if (!curve || Chopping(curve)) return 0;
  curve->closed = 1;
  Rebuild(curve);
  return 1;
}

int32_t CrvLinearStraight(CurveStruct* curve) {
  if (!curve || Chopping(curve)) return 0;
  curve->flags |= LINE_AS_EDGE;
  DropCache(curve);
  return 1;
}

int32_t CrvLinearSplined(CurveStruct* curve) {
  if (!curve || Chopping(curve)) return 0;
  curve->flags &= ~LINE_AS_EDGE;
  DropCache(curve);
  return 1;
}

int32_t CrvIsLinearSplined(const CurveStruct* curve) {
  return curve && !(curve->flags & LINE_AS_EDGE) ? 1 : 0;
}

// The fourth component starts at 1 and is kept for dimensions below 4, since later copies write
// only the first dimension components.
int32_t CrvCptInit(const CurveStruct* curve, CurveControlPoint* point) {
  if (!curve || !point) return 0;
  point->segFlag = curve->type == BEZLIN ? SEG_LINEAR : SEG_BEZIER;
  const float unit[4] = {0, 0, 0, 1};
  std::memcpy(point->position, unit, sizeof unit);
  std::memcpy(point->inHandle, unit, sizeof unit);
  std::memcpy(point->outHandle, unit, sizeof unit);
  return 1;
}

int32_t CrvAddPt(CurveStruct* curve, int32_t segFlag, const float* inHandle, const float* position,
                 const float* outHandle) {
  if (!curve || !(curve->flags & MODIFING) || Chopping(curve)) return 0;
  int32_t n = curve->numPoints;
  if (n == INT32_MAX) return 0;
  // A new point goes after the current one and becomes current itself, so successive calls append
  // in order. With 3 points and current 0 it lands at index 1 and the old 1 and 2 move to 2 and 3.
  // An empty curve ignores current, which CrvCptKill leaves at -1 after removing the last point.
  int32_t at = n == 0 ? 0 : curve->current + 1;
  if (at < 0 || at > n) return 0;
  // The curve keeps no capacity of its own: the block's usable size says whether the point
  // fits, and a block that must grow grows by half again, so a curve built a point at a time
  // is not copied once per point.
  const size_t needed = sizeof(CurveControlPoint) * (size_t(n) + 1);
  CurveControlPoint* grown = curve->points;
  if (!grown || malloc_usable_size(grown) < needed) {
    grown = static_cast<CurveControlPoint*>(std::realloc(curve->points, needed + needed / 2));
    if (!grown) return 0;
    curve->points = grown;
  }
  // Moving whole records carries the stored coefficients along with their points, so segments away
  // from the insertion stay valid and only the neighbours need CrvPtUpdate.
  std::memmove(grown + at + 1, grown + at, sizeof(CurveControlPoint) * size_t(n - at));
  curve->numPoints = n + 1;
  CurveControlPoint* p = grown + at;
  std::memset(p, 0, sizeof *p);
  CrvCptInit(curve, p);
  curve->current = at;
  // Must precede CrvPtUpdate, because CrvSegUpdate rejects a segment at or beyond numSegments.
  CrvNSegments(curve);
  CopyIn(p->inHandle, inHandle, curve->dimension);
  CopyIn(p->position, position, curve->dimension);
  CopyIn(p->outHandle, outHandle, curve->dimension);
  p->segFlag = segFlag;
  CrvPtUpdate(curve, at);
  DropCache(curve);
  return 1;
}

// Both handles sit on the position, so the point also has usable geometry if its segment is later
// made a Bezier.
int32_t CrvAddLinPt(CurveStruct* curve, const float* position) {
  return CrvAddPt(curve, SEG_LINEAR, position, position, position);
}

int32_t CrvCptEdit(CurveStruct* curve, int32_t index, int32_t segFlag, const float* inHandle,
                   const float* position, const float* outHandle) {
  if (!curve || !ValidPoint(curve, index) || Chopping(curve)) return 0;
  CurveControlPoint* p = curve->points + index;
  CopyIn(p->inHandle, inHandle, curve->dimension);
  CopyIn(p->position, position, curve->dimension);
  CopyIn(p->outHandle, outHandle, curve->dimension);
  p->segFlag = segFlag;
  CrvPtUpdate(curve, index);
  curve->current = index;
  DropCache(curve);
  return 1;
}

int32_t CrvCptKill(CurveStruct* curve, int32_t index) {
  if (!curve || !ValidPoint(curve, index) || Chopping(curve)) return 0;
  int32_t n = curve->numPoints - 1;
  std::memmove(curve->points + index, curve->points + index + 1,
               sizeof(CurveControlPoint) * size_t(n - index));
  curve->numPoints = n;
  if (n == 0) {
    curve->current = 0;
    std::free(curve->points);
    curve->points = nullptr;
  } else {
    if (curve->current == n) --curve->current;
    // A shrink that fails keeps the larger array, which stays valid.
    auto* shrunk = static_cast<CurveControlPoint*>(
        std::realloc(curve->points, sizeof(CurveControlPoint) * size_t(n)));
    if (shrunk) curve->points = shrunk;
  }
  // The index now names the point that followed the removed one, or one past the end. Updating
  // around it joins the two sides of the gap; on a closed curve an index past the end wraps to the
  // start.
  CrvNSegments(curve);
  CrvPtUpdate(curve, index);
  if (curve->current > n - 1) curve->current = n - 1;
  DropCache(curve);
  return 1;
}

int32_t CrvGetPoint(const CurveStruct* curve, int32_t index, int32_t* segFlag, float* inHandle,
                    float* position, float* outHandle) {
  if (!curve || !ValidPoint(curve, index) || !segFlag || !inHandle || !position || !outHandle)
    return 0;
  const CurveControlPoint* p = curve->points + index;
  *segFlag = p->segFlag;
  CopyOut(inHandle, p->inHandle, curve->dimension);
  CopyOut(position, p->position, curve->dimension);
  CopyOut(outHandle, p->outHandle, curve->dimension);
  return 1;
}

int32_t CrvSetCurPoint(CurveStruct* curve, int32_t index) {
  if (!curve || !ValidPoint(curve, index)) return 0;
  curve->current = index;
  return 1;
}

namespace {

// An unchanged flag counts as success and keeps the polyline. The flag belongs to the point that
// starts the segment, and only a BEZLIN curve consults it.
int32_t SetSegFlag(CurveStruct* curve, int32_t index, int32_t flag) {
  if (!curve || !ValidPoint(curve, index) || Chopping(curve)) return 0;
  if (curve->points[index].segFlag != flag) {
    curve->points[index].segFlag = flag;
    CrvPtUpdate(curve, index);
    DropCache(curve);
  }
  return 1;
}

}  // namespace

int32_t CrvSegSetLin(CurveStruct* curve, int32_t index) {
  return SetSegFlag(curve, index, SEG_LINEAR);
}

int32_t CrvSegSetBez(CurveStruct* curve, int32_t index) {
  return SetSegFlag(curve, index, SEG_BEZIER);
}

// A type outside 0..4 has no segments: a count left over from an earlier type would index a
// point array that may since have emptied.
int32_t CrvNSegments(CurveStruct* curve) {
  if (!curve) return 0;
  int32_t n = curve->numPoints;
  switch (curve->type) {
    case BEZLIN:
    case LINEAR:
    case BEZIER:
      // Closing adds the segment from the last point back to the first: 6 points give 5 segments
      // open and 6 closed.
      curve->numSegments = n < 2 ? 0 : curve->closed ? n : n - 1;
      break;
    case BSPLINE:
    case CATROM:
      // Each segment needs four consecutive points, so 6 points give 3 segments open. A closed
      // curve wraps and gets 6.
      curve->numSegments = n < 4 ? 0 : curve->closed ? n : n - 3;
      break;
    default:
      curve->numSegments = 0;
      break;
  }
  return curve->numSegments;
}

// Collects the geometry of a segment and returns its kind: 1 linear, 2 Bezier, 3 B-spline, 4
// Catmull-Rom. A linear segment writes only g0 and g1. Out of range nothing is written and the
// curve's type is returned instead of a kind, so CrvSegUpdate checks the range beforehand.
int32_t CrvSegGeom(const CurveStruct* curve, int32_t segment, float* g0, float* g1, float* g2,
                   float* g3) {
  if (!curve) return 0;
  if (segment < 0 || segment >= curve->numSegments) return curve->type;
  int32_t n = curve->numPoints, dim = curve->dimension;
  const CurveControlPoint* p0 = curve->points + Wrap(segment, n);
  const CurveControlPoint* p1 = curve->points + Wrap(int64_t(segment) + 1, n);
  int32_t type = curve->type;
  if (type == BEZLIN) type = p0->segFlag == SEG_BEZIER ? BEZIER : LINEAR;
  switch (type) {
    case LINEAR:
      CopyOut(g0, p0->position, dim);
      CopyOut(g1, p1->position, dim);
      return 1;
    case BEZIER:
      CopyOut(g0, p0->position, dim);
      CopyOut(g1, p0->outHandle, dim);
      CopyOut(g2, p1->inHandle, dim);
      CopyOut(g3, p1->position, dim);
      return 2;
    // Only BSPLINE and CATROM arrive here, as CrvNSegments gives other types no segments and the
    // range check has already returned.
    default: {
      CopyOut(g0, p0->position, dim);
      CopyOut(g1, p1->position, dim);
      CopyOut(g2, curve->points[Wrap(int64_t(segment) + 2, n)].position, dim);
      CopyOut(g3, curve->points[Wrap(int64_t(segment) + 3, n)].position, dim);
      return type == BSPLINE ? 3 : 4;
    }
  }
}

int32_t CrvSegUpdate(CurveStruct* curve, int32_t segment) {
  if (!curve || segment < 0 || segment >= curve->numSegments) return 0;
  // Zeroed because a linear segment fills two rows only, while the product below reads all four.
  float g[4][4] = {};
  int32_t kind = CrvSegGeom(curve, segment, g[0], g[1], g[2], g[3]);
  const float(*m)[4] = BasisOfKind(kind);
  if (!m) return 0;
  int32_t dim = curve->dimension;
  CurveControlPoint* p = curve->points + segment;
  for (int32_t k = 0; k < 4; ++k)
    for (int32_t j = 0; j < dim; ++j)
      p->coeffs[k][j] = m[k][0] * g[0][j] + m[k][1] * g[1][j] + m[k][2] * g[2][j] +
                        m[k][3] * g[3][j];
  // This is the length of the control polygon, not of the arc: Bezier points (0,0), (0,1), (1,1),
  // (1,0) give 3. For a linear segment the two agree.
  p->length = Distance(g[0], g[1], dim);
  if (kind != 1) p->length += Distance(g[1], g[2], dim) + Distance(g[2], g[3], dim);
  return 1;
}

int32_t CrvSegUpdataAll(CurveStruct* curve) {
  if (!curve) return 0;
  for (int32_t s = 0; s < curve->numSegments; ++s) CrvSegUpdate(curve, s);
  return 1;
}

// Recomputes the segments that depend on a point. A cubic segment s reads points s to s + 3, so
// point i affects i - 3 to i; in the other types it affects i - 1 and i.
int32_t CrvPtUpdate(CurveStruct* curve, int32_t index) {
  if (!curve) return 0;
  int32_t segs = curve->numSegments;
  auto touched = [&](int64_t x) -> int32_t {
    // An open curve maps negative numbers to -1, which CrvSegUpdate ignores, as it does those past
    // the end. A closed one wraps: with 5 segments, -1 becomes 4. Zero segments must not reach
    // Wrap, which would divide by zero.
    if (!curve->closed || segs == 0) return x < 0 || x > INT32_MAX ? -1 : int32_t(x);
    return Wrap(x, segs);
  };
  if (curve->type == BSPLINE || curve->type == CATROM) {
    for (int64_t x = int64_t(index) - 3; x <= int64_t(index) + 2; ++x)
      CrvSegUpdate(curve, touched(x));
  } else {
    CrvSegUpdate(curve, touched(index));
    CrvSegUpdate(curve, touched(int64_t(index) - 1));
  }
  return 1;
}

int32_t CrvSegCoeffs(const CurveStruct* curve, int32_t segment, float* t3, float* t2, float* t1,
                     float* t0) {
  if (!curve || segment < 0 || segment >= curve->numSegments) return 0;
  const CurveControlPoint* p = curve->points + segment;
  int32_t dim = curve->dimension;
  CopyOut(t3, p->coeffs[0], dim);
  CopyOut(t2, p->coeffs[1], dim);
  CopyOut(t1, p->coeffs[2], dim);
  CopyOut(t0, p->coeffs[3], dim);
  return 1;
}

// Within [0, 1) the segment is trunc(u * numSegments) in single precision. Outside it a closed
// curve wraps (floor and a non-negative modulo) and an open one stops at its first or last
// segment with t at that end, so no u reaches outside the points.
int32_t CrvEval(const CurveStruct* curve, float u, float* out) {
  if (!curve || curve->numPoints == 0 || !std::isfinite(u)) return 0;
  int32_t segs = curve->numSegments;
  float v = u * float(segs);
  // A finite u can still overflow when multiplied by the segment count.
  if (!std::isfinite(v)) return 0;
  int64_t s = 0;
  float t = 0;
  if (segs > 0) {
    if (curve->closed) {
      float whole = std::floor(v);
      t = v - whole;
      // The modulo is taken before the integer conversion, since a large u gives a value that
      // int64_t cannot hold. With 4 segments, u = -0.1 gives v = -0.4, whole = -1 and t = 0.6, and
      // s = -1 becomes 3.
      s = int64_t(std::fmod(double(whole), double(segs)));
      if (s < 0) s += segs;
    } else if (v >= float(segs)) {
      s = segs - 1;
      t = 1;
    } else if (v > 0) {
      // With 4 segments, u = 0.6 gives v = 2.4, hence segment 2 at t = 0.4.
      s = int64_t(v);
      t = v - float(s);
    }
  }
  const CurveControlPoint* p = curve->points + Wrap(s, curve->numPoints);
  float t2 = t * t, t3 = t2 * t;
  for (int32_t j = 0; j < curve->dimension; ++j)
    out[j] = p->coeffs[0][j] * t3 + p->coeffs[1][j] * t2 + p->coeffs[2][j] * t + p->coeffs[3][j];
  return 1;
}
