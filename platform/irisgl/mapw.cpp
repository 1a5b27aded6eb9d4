// mapw: the viewing object is run on the current window's state with an identity single
// matrix, the viewport and matrix it leaves are read, and the state is put back; the window
// point is then carried back through the inverse of that matrix at depths -1 and 1.
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/irisgl/internal.h"

namespace {

// Inverse of a 4 x 4 matrix by Gauss-Jordan elimination with partial pivoting; false when
// singular.
bool Invert(const double in[16], double out[16]) {
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = in[i * 4 + j];
      a[i][j + 4] = i == j ? 1 : 0;
    }
  for (int k = 0; k < 4; ++k) {
    int p = k;
    for (int r = k + 1; r < 4; ++r)
      if (std::abs(a[r][k]) > std::abs(a[p][k])) p = r;
    if (a[p][k] == 0) return false;
    if (p != k)
      for (int j = 0; j < 8; ++j) std::swap(a[k][j], a[p][j]);
    double d = a[k][k];
    for (int j = 0; j < 8; ++j) a[k][j] /= d;
    for (int r = 0; r < 4; ++r) {
      if (r == k) continue;
      double f = a[r][k];
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[k][j];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i * 4 + j] = a[i][j + 4];
  return true;
}

}  // namespace

void mapw(Object vobj, Screencoord sx, Screencoord sy, Coord* wx1, Coord* wy1, Coord* wz1,
          Coord* wx2, Coord* wy2, Coord* wz2) {
  using namespace irisgl::detail;
  Window* w = current();
  if (!w || !wx1 || !wy1 || !wz1 || !wx2 || !wy2 || !wz2) return;
  DrawState saved = w->ds;
  auto hook = std::move(recordHook);
  recordHook = nullptr;
  w->ds.mmode = MSINGLE;
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(w->ds.view, identity, sizeof identity);
  callobj(vobj);
  float m[16];
  combinedMatrix(*w, m);
  short vp[4];
  std::memcpy(vp, w->ds.vp, sizeof vp);
  w->ds = std::move(saved);
  recordHook = std::move(hook);

  // Row vectors: clip = world x M, so world = clip x inverse(M).
  double md[16], inv[16];
  for (int i = 0; i < 16; ++i) md[i] = m[i];
  if (!Invert(md, inv)) return;
  const double nx = 2.0 * (sx - vp[0]) / double(vp[1] - vp[0] + 1) - 1.0;
  const double ny = 2.0 * (sy - vp[2]) / double(vp[3] - vp[2] + 1) - 1.0;
  Coord* out[2][3] = {{wx1, wy1, wz1}, {wx2, wy2, wz2}};
  for (int k = 0; k < 2; ++k) {
    const double c[4] = {nx, ny, k == 0 ? -1.0 : 1.0, 1.0};
    double r[4];
    for (int j = 0; j < 4; ++j) r[j] = c[0] * inv[j] + c[1] * inv[4 + j] + c[2] * inv[8 + j] + c[3] * inv[12 + j];
    if (r[3] == 0) r[3] = 1;
    for (int j = 0; j < 3; ++j) *out[k][j] = Coord(r[j] / r[3]);
  }
}
