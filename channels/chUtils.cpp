/*
 * Emits IRIS GL vertices for simple figures, each between its own begin and end call. Plane
 * figures are built once in XY; the variants taking an axis letter push the matrix, turn that
 * plane, call the XY routine and pop. ChProjectPoint does its arithmetic without touching GL, and
 * ChDrawHandle uses its result to place a rectangle in normalised coordinates.
 */
#include "channels/chUtils.h"

#include <cmath>

#include "platform/irisgl/gl.h"

namespace {

constexpr double TwoPi = 6.283185307179586;

// Turns the matrix so that a figure drawn in the XY plane lies about the named axis; false
// for a letter that names no axis.
bool TurnToAxis(char axis) {
  switch (axis) {
    // rotate counts tenths of a degree, so 900 is 90 degrees. It carries the figure's z normal
    // onto x; the -900 about x below carries it onto y.
    case 'x': case 'X': rotate(900, 'y'); return true;
    case 'y': case 'Y': rotate(-900, 'x'); return true;
    case 'z': case 'Z': return true;
    default: return false;
  }
}

// Emits each vertex once and leaves closing the figure to the begin call. With 60 segments the
// step is 6 degrees, so vertex 15 falls at (0, radius). Zero or negative segments emit nothing.
void CircleVertices(int32_t radius, int32_t segments, bool normals) {
  float step = float(TwoPi / double(segments));
  for (int32_t i = 0; i < segments; ++i) {
    float a = float(i) * step;
    float c = cosf(a), s = sinf(a);
    if (normals) {
      const float n[3] = {c, s, 0};
      // GL gives a vertex the current normal, so the normal must be sent first.
      n3f(n);
    }
    const float v[2] = {float(radius) * c, float(radius) * s};
    v2f(v);
  }
}

}  // namespace

void ChDrawLine2s(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const short a[2] = {x1, y1}, b[2] = {x2, y2};
  bgnline();
  v2s(a);
  v2s(b);
  endline();
}

void ChDrawLine2f(float x1, float y1, float x2, float y2) {
  const float a[2] = {x1, y1}, b[2] = {x2, y2};
  bgnline();
  v2f(a);
  v2f(b);
  endline();
}

void ChDrawLine3f(float x1, float y1, float z1, float x2, float y2, float z2) {
  const float a[3] = {x1, y1, z1}, b[3] = {x2, y2, z2};
  bgnline();
  v3f(a);
  v3f(b);
  endline();
}

// `size` is the reach on each side of the point, so every arm is twice that long.
void ChDrawCross(const float point[3], float size) {
  pushmatrix();
  translate(point[0], point[1], point[2]);
  ChDrawLine3f(-size, 0, 0, size, 0, 0);
  ChDrawLine3f(0, -size, 0, 0, size, 0);
  ChDrawLine3f(0, 0, -size, 0, 0, size);
  popmatrix();
}

void ChDrawCircleXY(int32_t radius, int32_t segments) {
  bgnclosedline();
  CircleVertices(radius, segments, true);
  endclosedline();
}

void ChDrawFilledCircleXY(int32_t radius, int32_t segments) {
  bgnpolygon();
  CircleVertices(radius, segments, false);
  endpolygon();
}

void ChDrawCircle(int32_t radius, int32_t segments, char axis) {
  pushmatrix();
  // The pop runs for an unknown letter too, keeping the matrix stack balanced.
  if (TurnToAxis(axis)) ChDrawCircleXY(radius, segments);
  popmatrix();
}

void ChDrawFilledCircle(int32_t radius, int32_t segments, char axis) {
  pushmatrix();
  if (TurnToAxis(axis)) ChDrawFilledCircleXY(radius, segments);
  popmatrix();
}

void ChDrawGridXY(int32_t size, int32_t step) {
  if (step <= 0) return;
  // The 64-bit counter cannot overflow when a step passes a size near the int32 limit. Lines start
  // at -size: size 10 with step 5 gives -10, -5, 0, 5, 10, while step 4 gives -10, -6, -2, 2, 6,
  // with no thick line.
  for (int64_t v = -int64_t(size); v <= size; v += step) {
    // The width of the last line stays set after the call.
    linewidth(v == 0 ? 3 : 1);
    const int32_t a[2] = {int32_t(v), -size}, b[2] = {int32_t(v), size};
    const int32_t c[2] = {-size, int32_t(v)}, d[2] = {size, int32_t(v)};
    bgnline();
    v2i(a);
    v2i(b);
    endline();
    bgnline();
    v2i(c);
    v2i(d);
    endline();
  }
}

void ChDrawGrid(int32_t size, int32_t step, char axis) {
  pushmatrix();
  if (TurnToAxis(axis)) ChDrawGridXY(size, step);
  popmatrix();
}

void ChDrawCube(const float centre[3], const float halfSizes[3], int32_t filled) {
  // Corners of a box reaching 1 each way, so scaling by the half sizes gives the real one: centre
  // x 5 and half size 2 span 3 to 7. All six faces run clockwise seen from outside; a reordered
  // face must keep that, or culling would treat it differently.
  static const float Corners[8][3] = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1},
                                      {1, -1, -1},  {1, -1, 1},  {1, 1, 1},  {1, 1, -1}};
  // Faces x = -1, y = -1, x = +1, y = +1, z = +1, z = -1.
  static const int Faces[6][4] = {{0, 3, 2, 1}, {0, 1, 5, 4}, {4, 5, 6, 7},
                                  {3, 7, 6, 2}, {5, 1, 2, 6}, {0, 4, 7, 3}};
  pushmatrix();
  translate(centre[0], centre[1], centre[2]);
  scale(halfSizes[0], halfSizes[1], halfSizes[2]);
  for (const auto& face : Faces) {
    if (filled) {
      bgnpolygon();
    } else {
      bgnclosedline();
    }
    for (int corner : face) v3f(Corners[corner]);
    if (filled) {
      endpolygon();
    } else {
      endclosedline();
    }
  }
  popmatrix();
}

void ChDrawAxisIcon(uint32_t xColour, uint32_t yColour, uint32_t zColour) {
  cpack(xColour);
  ChDrawLine3f(0, 0, 0, 1, 0, 0);
  // The letters sit at 1.1, just past the ends of the unit axes.
  cmov(1.1f, 0, 0);
  charstr("X");
  cpack(yColour);
  ChDrawLine3f(0, 0, 0, 0, 1, 0);
  cmov(0, 1.1f, 0);
  charstr("Y");
  cpack(zColour);
  ChDrawLine3f(0, 0, 0, 0, 0, 1);
  cmov(0, 0, 1.1f);
  charstr("Z");
}

// cpack takes the bytes as alpha, blue, green, red, so X is red, Y green and Z blue.
void ChDrawAxis() { ChDrawAxisIcon(0xff0000ff, 0xff00ff00, 0xffff0000); }

int32_t ChProjectPoint(const float point[3], const MathMatrix m, float* x, float* y) {
  float q[4];
  for (int j = 0; j < 4; ++j) {
    // The point is a row vector with w = 1, so row 3 adds the translation. A result of (2, 1, 0,
    // 4) is inside and projects to (0.5, 0.25).
    q[j] = point[0] * m[0][j] + point[1] * m[1][j] + point[2] * m[2][j] + m[3][j];
  }
  // Inside when every bound holds, so that a NaN coordinate or matrix entry is outside; a w of
  // 0 would leave only the origin inside, and that divides 0 by 0.
  const bool inside = q[3] > 0 && q[2] >= -q[3] && q[2] <= q[3] && q[0] >= -q[3] && q[0] <= q[3] &&
                      q[1] >= -q[3] && q[1] <= q[3];
  if (!inside) return 0;
  *x = q[0] / q[3];
  *y = q[1] / q[3];
  return 1;
}

void ChDrawHandle(const float point[3], float halfWidth, float halfHeight, const MathMatrix m,
                  int32_t filled) {
  float x, y;
  // Only the centre is tested, so a handle near the border is still drawn in full. The half sizes
  // are in normalised units, which needs a current matrix mapping -1..1 to the viewport.
  if (!ChProjectPoint(point, m, &x, &y)) return;
  if (filled) {
    rectf(x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight);
  } else {
    rect(x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight);
  }
}
