// The quad mapping of a patch. For the bilinear map p(u, v) = q0 + u b + v c + u v g, with
// b = q1 - q0, c = q3 - q0 and g = q0 - q1 + q2 - q3, eliminating v gives
// A u² + (cross(b, c) - cross(p - q0, g)) u - cross(p - q0, c) = 0 with A = cross(b, g), and
// eliminating u the same in v with b and c exchanged and B = cross(c, g). The map keeps the
// coefficient vectors and constants that turn a point into those equations' terms.
#include "warp/mesh/mesh_quad.h"

#include <cmath>

namespace {

constexpr float Flat = 0.0001f;  // below this |A| or |B| the equation is linear

float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// Offsets into the map: seven vectors of three floats (the third unused), then ten constants.
// u solves u² - 2 beta u + gamma = 0, or the linear equation when |A| is flat; v the same
// with b and c exchanged and B in place of A.
enum : int {
  GVector = 0,        // (g.y, -g.x): dot with p gives cross(p, g)
  BVector = 3,        // (b.y, -b.x)
  CVector = 6,        // (c.y, -c.x)
  BetaUVector = 9,    // (g.y, -g.x) / 2A
  GammaUVector = 12,  // (-c.y, c.x) / A
  BetaVVector = 15,   // (g.y, -g.x) / 2B
  GammaVVector = 18,  // (-b.y, b.x) / B
  CrossPC = 21,       // cross(P, c)
  LinearU = 22,       // cross(b, c) + cross(P, g)
  LeadU = 23,         // A
  CrossPB = 24,       // cross(P, b)
  LinearV = 25,       // cross(c, b) + cross(P, g)
  LeadV = 26,         // B
  BetaU = 27,         // -(cross(b, c) + cross(P, g)) / 2A
  GammaU = 28,        // cross(P, c) / A
  BetaV = 29,         // -(cross(c, b) + cross(P, g)) / 2B
  GammaV = 30,        // cross(P, b) / B
};

float Dot(const float* v, const float p[2]) { return v[0] * p[0] + v[1] * p[1]; }

// The offsets of one parameter's terms.
struct Terms {
  int lead, crossVector, crossConst, linear, betaVector, beta, gammaVector, gamma;
};
constexpr Terms UTerms{LeadU, CVector, CrossPC, LinearU, BetaUVector, BetaU, GammaUVector, GammaU};
constexpr Terms VTerms{LeadV, BVector, CrossPB, LinearV, BetaVVector, BetaV, GammaVVector, GammaV};

// One parameter: linear when flat, else the smaller root unless it is negative. False when
// the roots are not real.
bool Solve(const float* map, const float p[2], const Terms& k, float* out) {
  if (std::fabs(map[k.lead]) <= Flat) {
    *out =
        (Dot(map + k.crossVector, p) - map[k.crossConst]) / (map[k.linear] - Dot(map + GVector, p));
    return true;
  }
  const float beta = Dot(map + k.betaVector, p) + map[k.beta];
  const float gamma = Dot(map + k.gammaVector, p) + map[k.gamma];
  const float disc = beta * beta - gamma;
  if (disc < 0) return false;
  const float root = std::sqrt(disc);
  *out = beta - root < 0 ? beta + root : beta - root;
  return true;
}

}  // namespace

void MeshInverseMapSetup(const float q0[3], const float q1[3], const float q2[3], const float q3[3],
                         float map[MeshInverseMapSize]) {
  const float bx = q1[0] - q0[0], by = q1[1] - q0[1];
  const float cx = q3[0] - q0[0], cy = q3[1] - q0[1];
  const float gx = q0[0] - q1[0] + q2[0] - q3[0], gy = q0[1] - q1[1] + q2[1] - q3[1];
  const float px = q0[0], py = q0[1];
  const float a = Cross(bx, by, gx, gy), b = Cross(cx, cy, gx, gy);
  const float pg = Cross(px, py, gx, gy);
  map[GVector] = gy, map[GVector + 1] = -gx;
  map[BVector] = by, map[BVector + 1] = -bx;
  map[CVector] = cy, map[CVector + 1] = -cx;
  map[CrossPC] = Cross(px, py, cx, cy);
  map[LinearU] = Cross(bx, by, cx, cy) + pg;
  map[LeadU] = a;
  map[CrossPB] = Cross(px, py, bx, by);
  map[LinearV] = Cross(cx, cy, bx, by) + pg;
  map[LeadV] = b;
  // The quadratic terms exist only where the equation is not flat; elsewhere the earlier
  // values stay and are not used.
  if (std::fabs(a) > Flat) {
    map[BetaUVector] = gy / (2 * a), map[BetaUVector + 1] = -gx / (2 * a);
    map[GammaUVector] = -cy / a, map[GammaUVector + 1] = cx / a;
    map[BetaU] = -map[LinearU] / (2 * a);
    map[GammaU] = map[CrossPC] / a;
  }
  if (std::fabs(b) > Flat) {
    map[BetaVVector] = gy / (2 * b), map[BetaVVector + 1] = -gx / (2 * b);
    map[GammaVVector] = -by / b, map[GammaVVector + 1] = bx / b;
    map[BetaV] = -map[LinearV] / (2 * b);
    map[GammaV] = map[CrossPB] / b;
  }
}

void MeshInverseMapSolve(const float point[2], const float map[MeshInverseMapSize],
                         float result[2]) {
  float u, v;
  if (!Solve(map, point, UTerms, &u) || !Solve(map, point, VTerms, &v)) {
    result[0] = result[1] = -1;
    return;
  }
  result[0] = u;
  result[1] = v;
}

void MeshPatchSideRange(const MeshPatch* patch, int32_t side, float* first, float* second) {
  const float(*st)[3] = patch->st;
  switch (side) {
    case VL: *first = st[0][1], *second = st[3][1]; break;
    case VR: *first = st[1][1], *second = st[2][1]; break;
    case HD: *first = st[0][0], *second = st[1][0]; break;
    case HU: *first = st[3][0], *second = st[2][0]; break;
    default: break;
  }
}

int32_t MeshOrientation(const float p[2], const float q[2], const float r[2]) {
  const float c = (q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1]);
  if (c >= -Flat && c <= Flat) return 0;
  return c < 0 ? -1 : 1;
}

int32_t MeshPointInQuad(const float p[2], const float a[2], const float b[2], const float c[2],
                        const float d[2]) {
  if (MeshOrientation(a, b, p) == -1 || MeshOrientation(b, c, p) == -1 ||
      MeshOrientation(c, d, p) == -1 || MeshOrientation(d, a, p) == -1)
    return 0;
  return 1;
}
