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

// Offsets into the map: seven vectors of three floats, then ten constants.
enum : int {
  G = 0,         // (g.y, -g.x)
  BV = 3,        // (b.y, -b.x)
  CV = 6,        // (c.y, -c.x)
  GA = 9,        // (g.y, -g.x) / 2A
  CA = 12,       // (-c.y, c.x) / A
  GB = 15,       // (g.y, -g.x) / 2B
  BB = 18,       // (-b.y, b.x) / B
  PC = 21,       // cross(P, c)
  BCPG = 22,     // cross(b, c) + cross(P, g)
  AA = 23,       // A
  PB = 24,       // cross(P, b)
  CBPG = 25,     // cross(c, b) + cross(P, g)
  BBB = 26,      // B
  BetaA = 27,    // -(cross(b, c) + cross(P, g)) / 2A
  GammaA = 28,   // cross(P, c) / A
  BetaB = 29,    // -(cross(c, b) + cross(P, g)) / 2B
  GammaB = 30,   // cross(P, b) / B
};

float Dot(const float* v, const float p[2]) { return v[0] * p[0] + v[1] * p[1]; }

// One parameter: linear below the flatness, else the smaller root that is not negative.
bool Solve(const float* map, const float p[2], int lead, int linearVector, int linearConst,
           int linearDen, int beta, int betaConst, int gamma, int gammaConst, float* out) {
  if (std::fabs(map[lead]) <= Flat) {
    *out = (Dot(map + linearVector, p) - map[linearConst]) / (map[linearDen] - Dot(map + G, p));
    return true;
  }
  const float b = Dot(map + beta, p) + map[betaConst];
  const float c = Dot(map + gamma, p) + map[gammaConst];
  const float disc = b * b - c;
  if (disc < 0) return false;
  const float root = std::sqrt(disc);
  *out = b - root < 0 ? b + root : b - root;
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
  map[G] = gy, map[G + 1] = -gx;
  map[BV] = by, map[BV + 1] = -bx;
  map[CV] = cy, map[CV + 1] = -cx;
  map[PC] = Cross(px, py, cx, cy);
  map[BCPG] = Cross(bx, by, cx, cy) + pg;
  map[AA] = a;
  map[PB] = Cross(px, py, bx, by);
  map[CBPG] = Cross(cx, cy, bx, by) + pg;
  map[BBB] = b;
  if (std::fabs(a) > Flat) {
    map[GA] = gy / (2 * a), map[GA + 1] = -gx / (2 * a);
    map[CA] = -cy / a, map[CA + 1] = cx / a;
    map[BetaA] = -map[BCPG] / (2 * a);
    map[GammaA] = map[PC] / a;
  }
  if (std::fabs(b) > Flat) {
    map[GB] = gy / (2 * b), map[GB + 1] = -gx / (2 * b);
    map[BB] = -by / b, map[BB + 1] = bx / b;
    map[BetaB] = -map[CBPG] / (2 * b);
    map[GammaB] = map[PB] / b;
  }
}

void MeshInverseMapSolve(const float point[2], const float map[MeshInverseMapSize], float result[2]) {
  float u, v;
  if (!Solve(map, point, AA, CV, PC, BCPG, GA, BetaA, CA, GammaA, &u) ||
      !Solve(map, point, BBB, BV, PB, CBPG, GB, BetaB, BB, GammaB, &v)) {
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
