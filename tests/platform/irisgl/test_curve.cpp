/*
 * Draws curve segments with crv and rcrv and compares the lit pixels with pictures the test makes
 * by other means. Lit copies the screen into one flag per pixel, Clear blacks it and leaves white
 * as the drawing colour, and Strip evaluates the cubic itself and draws it as a line strip. A
 * curve shows only once its basis is defined and selected and a precision above 0 is set; the
 * later tests cover an undefined basis, precision 0 and a curve recorded in an object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/irisgl/screen_fixture.h"

namespace {

// Rows belong to t^3, t^2, t and 1, columns to the four control points. At t = 0 only the last row
// counts, so the Bezier curve starts at g[0], while the B-spline starts at g[0] / 6 + 2 g[1] / 3 +
// g[2] / 6.
const Matrix kBezier = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
const Matrix kBspline = {{-1.0f / 6, 0.5f, -0.5f, 1.0f / 6},
                         {0.5f, -1, 0.5f, 0},
                         {-0.5f, 0, 0.5f, 0},
                         {1.0f / 6, 2.0f / 3, 1.0f / 6, 0}};

class Curve : public ScreenTest {
 protected:
  std::vector<bool> Lit() {
    std::vector<bool> lit(size_t(W) * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) lit[size_t(y) * W + size_t(x)] = at(x, y) != 0;
    return lit;
  }
  void Clear() {
    cpack(0);
    clear();
    cpack(0xffffffff);
  }
  // Every lit pixel of `a` has a lit pixel of `b` at most one pixel away, and the other way.
  static void ExpectWithinOnePixel(const std::vector<bool>& a, const std::vector<bool>& b) {
    auto covered = [](const std::vector<bool>& from, const std::vector<bool>& to) {
      int missing = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          if (!from[size_t(y) * W + size_t(x)]) continue;
          bool near = false;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              int u = x + dx, v = y + dy;
              near = near || (u >= 0 && v >= 0 && u < W && v < H && to[size_t(v) * W + size_t(u)]);
            }
          missing += !near;
        }
      return missing;
    };
    // One direction is not enough: an empty `a` is covered by anything. Two empty pictures pass
    // both ways, which is why the caller also demands a minimum count of lit pixels.
    EXPECT_EQ(covered(a, b), 0);
    EXPECT_EQ(covered(b, a), 0);
  }
  static int Count(const std::vector<bool>& lit) {
    int n = 0;
    for (bool b : lit) n += b;
    return n;
  }
};

// The segment [t^3 t^2 t 1] M G drawn by the test as a line strip at t = i / n.
void Strip(const Matrix m, const float g[4][3], int n) {
  bgnline();
  // i runs up to n inclusive, since n lines need n + 1 points.
  for (int i = 0; i <= n; ++i) {
    double t = double(i) / n, tp[4] = {t * t * t, t * t, t, 1};
    float v[3] = {};
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k)
        for (int r = 0; r < 4; ++r) s += tp[k] * m[k][r] * g[r][j];
      v[j] = float(s);
    }
    v3f(v);
  }
  endline();
}

TEST_F(Curve, SegmentsAreLineStripsOfTheBasis) {
  const float g[4][3] = {{4, 4, 0}, {10, 44, 0}, {50, -10, 0}, {60, 40, 0}};
  struct Case {
    const char* name;
    int32_t id;
    const float (*m)[4];
    short precision;
  } cases[] = {{"Bezier, 12 lines", 1965, kBezier, 12}, {"B-spline, 3 lines", 1968, kBspline, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Clear();
    defbasis(k.id, k.m);
    curvebasis(short(k.id));
    curveprecision(k.precision);
    crv(g);
    std::vector<bool> drawn = Lit();
    Clear();
    Strip(k.m, g, k.precision);
    std::vector<bool> want = Lit();
    EXPECT_GT(Count(want), 20);
    ExpectWithinOnePixel(drawn, want);
  }
}

TEST_F(Curve, RationalSegmentsDivideByW) {
  const float g[4][3] = {{4, 4, 0}, {10, 44, 0}, {50, -10, 0}, {60, 40, 0}};
  float r[4][4];
  for (int i = 0; i < 4; ++i) {
    // Doubling x, y and z along with w = 2 leaves the points where they were: {8, 8, 0, 2} is {4,
    // 4, 0}. The two pictures must therefore be equal, with no pixel of tolerance.
    for (int j = 0; j < 3; ++j) r[i][j] = 2 * g[i][j];
    r[i][3] = 2;
  }
  defbasis(1965, kBezier);
  curvebasis(1965);
  curveprecision(20);
  crv(g);
  std::vector<bool> plain = Lit();
  Clear();
  rcrv(r);
  EXPECT_EQ(Lit(), plain);
  EXPECT_GT(Count(plain), 40);
}

TEST_F(Curve, NothingWithoutABasisOrPrecision) {
  const float g[4][3] = {{4, 4, 0}, {10, 44, 0}, {50, -10, 0}, {60, 40, 0}};
  curvebasis(4321);  // never defined
  curveprecision(10);
  crv(g);
  EXPECT_EQ(Count(Lit()), 0);
  defbasis(1965, kBezier);
  curvebasis(1965);
  curveprecision(0);
  crv(g);
  EXPECT_EQ(Count(Lit()), 0);
}

TEST_F(Curve, RecordedIntoObjects) {
  const float g[4][3] = {{4, 4, 0}, {10, 44, 0}, {50, -10, 0}, {60, 40, 0}};
  defbasis(1965, kBezier);
  Object obj = genobj();
  makeobj(obj);
  curvebasis(1965);
  curveprecision(16);
  crv(g);
  closeobj();
  EXPECT_EQ(Count(Lit()), 0);
  curveprecision(1);  // the object's own selection applies when it is called
  callobj(obj);
  std::vector<bool> called = Lit();
  Clear();
  curveprecision(16);
  crv(g);
  EXPECT_EQ(called, Lit());
  delobj(obj);
}

}  // namespace
