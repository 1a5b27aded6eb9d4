// Cubic curve segments: bases defined by defbasis, the current one selected by curvebasis;
// crv and rcrv draw a segment as a line strip of curveprecision lines, the points of
// [t^3 t^2 t 1] x basis x geometry at t = 0, 1/n, ..., 1 (rcrv divides x, y and z by w).
// Bases are definitions of the process, like patterns and line styles; the selection and the
// precision are the layer's current state, recorded into display objects as drawing is.
#include <array>
#include <map>

#include "platform/irisgl/internal.h"

namespace {

using Basis = std::array<float, 16>;  // row-major: rows t^3, t^2, t, 1; columns G0..G3

std::map<int32_t, Basis> Bases;
int32_t CurrentBasis = -1;
int32_t Precision = 10;

using Geometry = std::array<float, 16>;  // four control points of four coordinates

void drawSegment(const Geometry& g, bool rational) {
  auto it = Bases.find(CurrentBasis);
  if (it == Bases.end() || Precision <= 0 || !irisgl::detail::current()) return;
  const Basis& m = it->second;
  double c[4][4] = {};
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) c[k][j] += double(m[size_t(k * 4 + i)]) * g[size_t(i * 4 + j)];
  bgnline();
  for (int32_t s = 0; s <= Precision; ++s) {
    double t = double(s) / Precision;
    double p[4];
    for (int j = 0; j < 4; ++j) p[j] = ((c[0][j] * t + c[1][j]) * t + c[2][j]) * t + c[3][j];
    if (rational)
      for (int j = 0; j < 3; ++j) p[j] /= p[3];
    const float v[3] = {float(p[0]), float(p[1]), float(p[2])};
    v3f(v);
  }
  endline();
}

}  // namespace

void defbasis(int32_t id, const Matrix mat) {
  Basis b;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 4; ++i) b[size_t(k * 4 + i)] = mat[k][i];
  Bases[id] = b;
}

void curvebasis(short basisId) {
  IRISGL_RECORD(curvebasis(basisId));
  CurrentBasis = basisId;
}

void curveprecision(short segments) {
  IRISGL_RECORD(curveprecision(segments));
  Precision = segments;
}

void crv(const Coord geom[4][3]) {
  Geometry g{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) g[size_t(i * 4 + j)] = geom[i][j];
    g[size_t(i * 4 + 3)] = 1;
  }
  IRISGL_RECORD(drawSegment(g, false));
  drawSegment(g, false);
}

void rcrv(const Coord geom[4][4]) {
  Geometry g{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) g[size_t(i * 4 + j)] = geom[i][j];
  IRISGL_RECORD(drawSegment(g, true));
  drawSegment(g, true);
}
