// Drawing curves in the current window, and handing their control points and Bezier handles
// to a caller's drawing callback.
#include <mutex>

#include "channels/crv.h"
#include "platform/irisgl/gl.h"

namespace {

// Graphics-library basis numbers of the segment kinds (1967 is not used).
constexpr int32_t kBasisLinear = 1964;
constexpr int32_t kBasisBezier = 1965;
constexpr int32_t kBasisCatrom = 1966;
constexpr int32_t kBasisBspline = 1968;

// The flag is static, so the bases are defined once per process, on the first draw. DrawSteps
// selects them by number, so this has to run before it.
void DefineBases() {
  static std::once_flag defined;
  std::call_once(defined, [] {
    defbasis(kBasisLinear, crvBasisLinear);
    defbasis(kBasisBezier, crvBasisBezier);
    defbasis(kBasisCatrom, crvBasisCatrom);
    defbasis(kBasisBspline, crvBasisBspline);
  });
}

// Kinds are those CrvSegGeom returns. Their order differs from that of the basis numbers: kind 3
// gives 1968 and kind 4 gives 1966. -1 makes DrawSteps skip the segment.
int32_t BasisOfKind(int32_t kind) {
  switch (kind) {
    case 0:
    case 1: return kBasisLinear;
    case 2: return kBasisBezier;
    case 3: return kBasisBspline;
    case 4: return kBasisCatrom;
    default: return -1;
  }
}

// Coordinates the curve lacks are drawn as 0, so a two-coordinate point (5, 7) goes out as (5, 7,
// 0).
void Vertex(const float* p, int32_t dim) {
  if (dim == 4) {
    v4f(p);
    return;
  }
  const float v[3] = {dim > 0 ? p[0] : 0, dim > 1 ? p[1] : 0, dim > 2 ? p[2] : 0};
  v3f(v);
}

void DrawSteps(const CurveStruct* c) {
  // Limited before the cast because the call takes a short: 40000 steps become 32767 instead of a
  // negative number.
  curveprecision(short(c->step > 32767 ? 32767 : c->step));
  const int32_t dim = c->dimension;
  for (int32_t s = 0; s < c->numSegments; ++s) {
    // Zeroed so that coordinates beyond the dimension are 0 when crv reads three from each vector.
    float g[4][4] = {};
    int32_t kind = CrvSegGeom(c, s, g[0], g[1], g[2], g[3]);
    int32_t basis = BasisOfKind(kind);
    if (basis < 0) continue;
    curvebasis(short(basis));
    if (kind == 1 && (c->flags & LINE_AS_EDGE)) {
      bgnline();
      Vertex(g[0], dim);
      Vertex(g[1], dim);
      endline();
    } else if (dim == 4) {
      rcrv(g);
    } else {
      const Coord geom[4][3] = {{g[0][0], g[0][1], g[0][2]},
                                {g[1][0], g[1][1], g[1][2]},
                                {g[2][0], g[2][1], g[2][2]},
                                {g[3][0], g[3][1], g[3][2]}};
      crv(geom);
    }
  }
}

void DrawPolyline(CurveStruct* c) {
  if (CrvPolyBegin(c) > 0) {
    float p[4] = {};
    bgnline();
    while (CrvPolyPt(c, p)) Vertex(p, c->dimension);
    endline();
  }
  // Clears the CHOPPING set by CrvPolyBegin, which would otherwise block every later change. The
  // polyline stays cached for the next draw.
  CrvPolyEnd(c);
}

}  // namespace

int32_t CrvDraw(CurveStruct* curve) {
  if (!curve) return 0;
  DefineBases();
  if (curve->subdivision == STEP)
    DrawSteps(curve);
  else
    DrawPolyline(curve);
  return 1;
}

int32_t CrvDrawPts(const CurveStruct* curve, CrvPointCallback callback, void* user) {
  if (!curve || !callback) return 0;
  for (int32_t i = 0; i < curve->numPoints; ++i) callback(curve->points[i].position, i, user);
  return 1;
}

int32_t CrvDrawTans(const CurveStruct* curve, CrvTangentCallback callback, void* user) {
  if (!curve || !callback || (curve->type != BEZIER && curve->type != BEZLIN)) return 0;
  const CurveControlPoint* p = curve->points;
  const int32_t n = curve->numPoints;
  for (int32_t i = 0; i < n; ++i) {
    // A point's handles matter if a Bezier segment starts or ends there. With flags 0, 1, 0 on an
    // open BEZLIN curve, points 1 and 2 are reported; on a closed one, point 0 also ends the last
    // point's segment.
    bool used = curve->type == BEZIER || p[i].segFlag == SEG_BEZIER ||
                (i > 0 && p[i - 1].segFlag == SEG_BEZIER) ||
                (i == 0 && curve->closed && p[n - 1].segFlag == SEG_BEZIER);
    if (used) callback(p[i].inHandle, p[i].position, p[i].outHandle, i, user);
  }
  return 1;
}
