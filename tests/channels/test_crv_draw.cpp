/*
 * Renders curves with CrvDraw into a small window, reads the pixels back and compares them with
 * the same curve's polyline drawn vertex by vertex, so the sampler is the reference for the
 * renderer. Step mode is allowed one pixel of difference, while the adaptive case must match
 * exactly. Each picture has to be read back before the next Clear wipes it. The callback test
 * opens no window and checks which point indices CrvDrawPts and CrvDrawTans report, and in what
 * order.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "channels/crv.h"
#include "platform/irisgl/gl.h"
#include "tests/channels/crv_fixture.h"

namespace {

using P4 = std::array<float, 4>;

// An off-screen window under a projection with one unit a pixel.
class CrvDrawTest : public ::testing::Test {
 protected:
  static constexpr int W = 96, H = 64;
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(W, H);
    // Size and border requests apply to the next winopen, so they come first. Both bounds are
    // inclusive: 0 to 95 is 96 pixels.
    prefposition(0, W - 1, 0, H - 1);
    noborder();
    gid_ = winopen("curves");
    ASSERT_GT(gid_, 0);
    // RGBmode and singlebuffer take effect only at gconfig, which must therefore precede any
    // drawing.
    RGBmode();
    singlebuffer();
    gconfig();
    // The half-unit margin puts whole coordinates on pixel centres: x = 8 lies in the middle of
    // pixel 8, which spans 7.5 to 8.5.
    ortho2(-0.5f, W - 0.5f, -0.5f, H - 0.5f);
    Clear();
  }
  void TearDown() override { winclose(gid_); }
  static void Clear() {
    cpack(0);
    clear();
    // clear() fills with the current colour, so white is set afterwards; whatever is drawn next
    // then reads back as nonzero.
    cpack(0xffffffff);
  }
  static std::vector<bool> Lit() {
    std::vector<uint32_t> px(size_t(W) * H);
    // Rows arrive bottom first, giving pixel (x, y) the index y * W + x that Uncovered relies on.
    lrectread(0, 0, W - 1, H - 1, px.data());
    std::vector<bool> lit(px.size());
    for (size_t i = 0; i < px.size(); ++i) lit[i] = px[i] != 0;
    return lit;
  }
  // Lit pixels of `from` with no lit pixel of `to` within one pixel.
  static int Uncovered(const std::vector<bool>& from, const std::vector<bool>& to) {
    int missing = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (!from[size_t(y) * W + size_t(x)]) continue;
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int u = x + dx, v = y + dy;
            // Neighbours outside the window are skipped, otherwise u = -1 would index the end of
            // the previous row.
            near = near || (u >= 0 && v >= 0 && u < W && v < H && to[size_t(v) * W + size_t(u)]);
          }
        missing += !near;
      }
    return missing;
  }
  int32_t gid_ = 0;
};

// Draws the curve's STEP polyline as one line strip, as a caller would.
void DrawPolyline(CurveStruct* c) {
  std::vector<Vec4> pts = Polyline(c);
  bgnline();
  for (const Vec4& p : pts) {
    if (c->dimension == 4) {
      // All four coordinates are passed on undivided, leaving the division by w to GL.
      const float v[4] = {float(p[0]), float(p[1]), float(p[2]), float(p[3])};
      v4f(v);
    } else {
      const float v[3] = {float(p[0]), float(p[1]), c->dimension > 2 ? float(p[2]) : 0};
      v3f(v);
    }
  }
  endline();
}

// Every position and handle lies inside the 96 by 64 window, so Bezier segments, which stay within
// the hull of their control points, are not clipped.
std::vector<TestPoint> Loop() {
  return {{{8, 8, 0, 1}, {2, 30, 0, 1}, {30, 2, 0, 1}, SEG_BEZIER},
          {{60, 20, 0, 1}, {40, 0, 0, 1}, {70, 50, 0, 1}, SEG_LINEAR},
          {{85, 55, 0, 1}, {90, 30, 0, 1}, {60, 60, 0, 1}, SEG_BEZIER},
          {{30, 50, 0, 1}, {50, 62, 0, 1}, {10, 40, 0, 1}, SEG_BEZIER}};
}

TEST_F(CrvDrawTest, StepCurvesMatchTheirPolylines) {
  struct Case {
    const char* name;
    int32_t type, dim;
    bool closed, edges;
    int32_t steps;
  } cases[] = {
      {"open Bezier", BEZIER, 2, false, true, 12},
      {"closed Catmull-Rom in 3D", CATROM, 3, true, true, 8},
      {"closed B-spline", BSPLINE, 2, true, true, 5},
      {"mixed lines and Bezier as edges", BEZLIN, 2, true, true, 10},
      {"mixed lines and Bezier splined", BEZLIN, 2, false, false, 10},
      {"rational Bezier", BEZIER, 4, false, true, 16},
      {"closed linear", LINEAR, 2, true, true, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<TestPoint> pts = Loop();
    if (k.dim == 4) {
      for (TestPoint& p : pts) {
        // x and y are scaled along with w to keep the handle in place: (2, 30) with weight 1
        // becomes (4, 60) with weight 2, which still projects to (2, 30). Only the pull on the
        // curve changes.
        p.out = {p.out[0] * 2, p.out[1] * 2, 0, 2};  // weight 2 on the handles
        p.in = {p.in[0] * 2, p.in[1] * 2, 0, 2};
      }
    }
    CurvePtr c = MakeCurve(k.type, k.dim, k.closed, pts);
    ASSERT_EQ(CrvStep(c.get(), k.steps), 1);
    if (!k.edges) {
      ASSERT_EQ(CrvLinearSplined(c.get()), 1);
    }
    Clear();
    ASSERT_EQ(CrvDraw(c.get()), 1);
    EXPECT_EQ(c->flags & CHOPPING, 0);
    std::vector<bool> drawn = Lit();
    Clear();
    DrawPolyline(c.get());
    std::vector<bool> want = Lit();
    int lit = 0;
    for (bool b : want) lit += b;
    // Guards against two blank pictures, which would pass both coverage checks below.
    EXPECT_GT(lit, 100);
    // Uncovered looks one way only, so both directions are needed: this one finds stray pixels,
    // the next finds gaps.
    EXPECT_EQ(Uncovered(drawn, want), 0);
    EXPECT_EQ(Uncovered(want, drawn), 0);
  }
}

TEST_F(CrvDrawTest, OtherModesDrawTheCachedPolyline) {
  CurvePtr c = MakeCurve(CATROM, 2, true, Loop());
  ASSERT_EQ(CrvAdaptive(c.get(), 0.1f), 1);
  ASSERT_EQ(CrvDraw(c.get()), 1);
  EXPECT_EQ(c->flags & CHOPPING, 0);
  ASSERT_TRUE(c->cache);
  std::vector<bool> drawn = Lit();
  Clear();
  DrawPolyline(c.get());
  // No tolerance here: both pictures come from the same cached vertices.
  EXPECT_EQ(drawn, Lit());
  EXPECT_EQ(CrvDraw(nullptr), 0);
  CurvePtr empty(CrvBeginOpen(BEZIER, 2));
  Clear();
  // A curve without points succeeds and draws nothing, in its initial mode as well as in stride
  // mode; only a null curve gives 0.
  EXPECT_EQ(CrvDraw(empty.get()), 1);
  ASSERT_EQ(CrvStride(empty.get(), 1, 1), 1);
  EXPECT_EQ(CrvDraw(empty.get()), 1);
  for (bool b : Lit()) ASSERT_FALSE(b);
}

struct Seen {
  std::vector<int32_t> indices;
  std::vector<float> xs;
};

TEST(CrvDrawCallbacks, PointsAndHandlesInUse) {
  CurvePtr c = MakeCurve(BEZLIN, 2, false, Loop());  // flags: Bezier, linear, Bezier, Bezier
  Seen seen;
  auto point = [](const float* p, int32_t i, void* user) {
    static_cast<Seen*>(user)->indices.push_back(i);
    static_cast<Seen*>(user)->xs.push_back(p[0]);
  };
  ASSERT_EQ(CrvDrawPts(c.get(), point, &seen), 1);
  EXPECT_EQ(seen.indices, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(seen.xs, (std::vector<float>{8, 60, 85, 30}));
  EXPECT_EQ(CrvDrawPts(c.get(), nullptr, &seen), 0);
  EXPECT_EQ(CrvDrawPts(nullptr, point, &seen), 0);

  auto tangent = [](const float* in, const float* p, const float* out, int32_t i, void* user) {
    static_cast<Seen*>(user)->indices.push_back(i);
    // These compare addresses, not coordinates: the handles must not be passed as the point
    // itself.
    EXPECT_NE(in, p);
    EXPECT_NE(out, p);
  };
  // Flag i governs the segment from point i to its successor, and a point is reported once if a
  // Bezier segment touches it. Flags {0, 1, 0, 0} make segment 1 Bezier, giving points 1 and 2. In
  // a closed curve segment 3 runs back to point 0, and the indices still come in ascending order:
  // 0, 3.
  struct Case {
    const char* name;
    int32_t type;
    std::vector<int32_t> flags;
    bool closed;
    std::vector<int32_t> used;
  } cases[] = {
      {"Bezier: every point", BEZIER, {0, 0, 0, 0}, false, {0, 1, 2, 3}},
      {"lines only", BEZLIN, {0, 0, 0, 0}, true, {}},
      {"a Bezier segment uses both ends", BEZLIN, {0, 1, 0, 0}, false, {1, 2}},
      {"open: the last flag does not reach point 0", BEZLIN, {0, 0, 0, 1}, false, {3}},
      {"closed: the last segment reaches point 0", BEZLIN, {0, 0, 0, 1}, true, {0, 3}},
      {"first point Bezier", BEZLIN, {1, 0, 0, 0}, false, {0, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<TestPoint> pts = Loop();
    for (size_t i = 0; i < pts.size(); ++i) pts[i].segFlag = k.flags[i];
    CurvePtr d = MakeCurve(k.type, 2, k.closed, pts);
    Seen got;
    // The result is 1 even when no handle is in use and the callback never runs.
    ASSERT_EQ(CrvDrawTans(d.get(), tangent, &got), 1);
    EXPECT_EQ(got.indices, k.used);
  }
  CurvePtr other = MakeCurve(CATROM, 2, false, Loop());
  EXPECT_EQ(CrvDrawTans(other.get(), tangent, &seen), 0);
  EXPECT_EQ(CrvDrawTans(c.get(), nullptr, &seen), 0);
}

}  // namespace
