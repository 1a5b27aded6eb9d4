// The distort module's outline geometry as tables: built circles and rectangles, resampling,
// the size-and-turn handle, segment crossing, convex containment, the hull of a stroke, and
// the centre and turn against the same formulas in double.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "warp/distort.h"
#include "zevezazave/frameGeometry.h"

namespace {

struct XY {
  float x, y;
};

// Shapes are large: one on the heap per use.
std::unique_ptr<LassoShape> Shape(std::initializer_list<XY> points = {}) {
  auto s = std::make_unique<LassoShape>();
  LassoInit(s.get());
  for (const XY& p : points) {
    s->Points[s->Count].x = p.x, s->Points[s->Count].y = p.y, s->Points[s->Count].weight = 0.0f;
    ++s->Count;
  }
  return s;
}

void ExpectPoints(const LassoShape& s, const std::vector<XY>& want, const char* what) {
  ASSERT_EQ(s.Count, int32_t(want.size())) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(s.Points[i].x, want[i].x, 1e-4) << what << " point " << i;
    EXPECT_NEAR(s.Points[i].y, want[i].y, 1e-4) << what << " point " << i;
  }
}

class DistortLasso : public ::testing::Test {
 protected:
  void SetUp() override { DistortBuildTables(); }
};

TEST_F(DistortLasso, CirclesTakeAPointEveryThreePixelsUpTo2000) {
  struct Case {
    float radius;
    int32_t points;
  } cases[] = {{5.0f, 10}, {400.0f, 838}, {1000.0f, 2000}, {0.4f, 0}};
  for (const Case& c : cases) {
    auto s = Shape();
    const float centre[2] = {100.0f, 200.0f};
    LassoCircle(s.get(), centre, c.radius);
    EXPECT_EQ(s->Count, c.points) << c.radius;
    EXPECT_EQ(s->Changed, 1);
    EXPECT_EQ(s->Handle1Op, &LassoHandleTranslate);
    EXPECT_EQ(s->Handle2Op, &LassoHandleScale);
    if (c.points == 0) {
      EXPECT_EQ(s->Centre[0], 0.0f);
      EXPECT_EQ(s->Centre[1], 0.0f);
      continue;
    }
    // Point 0 straight above the centre, and the move handle on the centre.
    EXPECT_NEAR(s->Points[0].x, 100.0f, 1e-4);
    EXPECT_NEAR(s->Points[0].y, 200.0f + c.radius, 1e-3);
    EXPECT_EQ(s->Handle2[0], s->Points[0].x);
    EXPECT_EQ(s->Handle2[1], s->Points[0].y);
    EXPECT_NEAR(s->Centre[0], 100.0f, c.radius * 1e-3);
    EXPECT_EQ(s->Handle1[0], s->Centre[0]);
    // Clockwise on the screen: the second point lies to the right of the first.
    EXPECT_GT(s->Points[1].x, s->Points[0].x);
  }
}

TEST_F(DistortLasso, RectangleAndItsResamplingAtTen) {
  auto s = Shape();
  LassoSquare(s.get(), 10, 20, 30, 50);
  ExpectPoints(*s, {{10, 20}, {30, 20}, {30, 50}, {10, 50}}, "rectangle");
  EXPECT_EQ(s->Centre[0], 20.0f);
  EXPECT_EQ(s->Centre[1], 35.0f);
  EXPECT_EQ(s->Handle2[0], 30.0f);
  EXPECT_EQ(s->Handle2[1], 50.0f);
  LassoResample(s.get(), 10.0f);
  ExpectPoints(*s,
               {{10, 20}, {20, 20}, {30, 20}, {30, 30}, {30, 40}, {30, 50}, {20, 50}, {10, 50}, {10, 40}, {10, 30},
                {10, 20}},
               "resampled");
  // Spacing from a count: 4 points into 2 gives 4 / 2 - 1 = 1 pixel.
  auto r = Shape();
  LassoSquare(r.get(), 0, 0, 2, 2);
  LassoResampleNumber(r.get(), 2);
  EXPECT_EQ(r->Count, 9);
  // An empty outline keeps its first slot as its one point.
  auto e = Shape();
  e->Points[0].x = 7, e->Points[0].y = 8;
  LassoResample(e.get(), 3.0f);
  ExpectPoints(*e, {{7, 8}}, "empty");
}

TEST_F(DistortLasso, SizeAndTurnHandle) {
  // Centre at (100, 100); handle 2 and the pointer relative to it; the first point at the
  // handle, so that it shows the shape's turn and size.
  struct Case {
    const char* name;
    XY handle, pointer, pointAfter;
  } cases[] = {
      {"pointer within 5 pixels", {10, 0}, {3, 0}, {10, 0}},
      {"above to below: size only", {0, 10}, {0, -30}, {0, 30}},
      {"a quarter turn counter-clockwise, twice the size", {10, 0}, {0, 20}, {0, 20}},
      {"y components equal: size only", {10, 10}, {-20, 20}, {20, 20}},
  };
  for (const Case& c : cases) {
    auto s = Shape({{100 + c.handle.x, 100 + c.handle.y}, {100 - c.handle.x, 100 - c.handle.y}});
    s->Centre[0] = s->Centre[1] = 100.0f;
    s->Handle2[0] = 100 + c.handle.x, s->Handle2[1] = 100 + c.handle.y;
    s->Handle1[0] = s->Handle1[1] = 100.0f;
    LassoHandleScale(s.get(), 100 + c.pointer.x, 100 + c.pointer.y);
    EXPECT_NEAR(s->Points[0].x, 100 + c.pointAfter.x, 1e-4) << c.name;
    EXPECT_NEAR(s->Points[0].y, 100 + c.pointAfter.y, 1e-4) << c.name;
    EXPECT_NEAR(s->Handle2[0], 100 + c.pointAfter.x, 1e-4) << c.name;
    EXPECT_NEAR(s->Handle2[1], 100 + c.pointAfter.y, 1e-4) << c.name;
    EXPECT_NEAR(s->Centre[0], 100.0f, 1e-4) << c.name;
    EXPECT_NEAR(s->Handle1[1], 100.0f, 1e-4) << c.name;
  }
  // Nearly the handle's own direction: a finite turn, never a root of a negative number.
  auto s = Shape({{110, 100}});
  s->Centre[0] = s->Centre[1] = 100.0f;
  s->Handle2[0] = 110.0f, s->Handle2[1] = 100.002f;
  LassoHandleScale(s.get(), 120.0f, 99.99f);
  EXPECT_TRUE(std::isfinite(s->Points[0].x) && std::isfinite(s->Points[0].y));
}

TEST_F(DistortLasso, SegmentCrossing) {
  auto square = Shape({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  struct Case {
    const char* name;
    XY p, q;
    int32_t crosses;
  } cases[] = {
      {"a point: no length", {5, 5}, {5, 5}, 0},
      {"inside, short of the edges", {4, 5}, {6, 5}, 0},
      {"ends exactly on the right edge", {5, 5}, {10, 5}, 1},
      {"through the bottom edge", {5, 5}, {5, -5}, 1},
      {"outside beside it", {20, 0}, {20, 10}, 0},
  };
  for (const Case& c : cases) {
    const float p[2] = {c.p.x, c.p.y}, q[2] = {c.q.x, c.q.y};
    float at[2] = {-1, -1};
    EXPECT_EQ(LassoIntersectSegment(square.get(), p, q, at), c.crosses) << c.name;
  }
  // The crossing of the bottom edge, from the centre straight down: each quotient carries half
  // a unit away from zero (a zero numerator counts as positive).
  const float p[2] = {5, 5}, q[2] = {5, -5};
  float at[2];
  ASSERT_EQ(LassoIntersectSegment(square.get(), p, q, at), 1);
  EXPECT_FLOAT_EQ(at[0], 5.5f);
  EXPECT_FLOAT_EQ(at[1], -0.5f);
}

TEST_F(DistortLasso, ConvexContainment) {
  auto ccw = Shape({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  auto cw = Shape({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  auto empty = Shape();
  auto point = Shape({{5, 5}});
  auto segment = Shape({{0, 0}, {10, 0}});
  struct Case {
    const char* name;
    const LassoShape* shape;
    XY p;
    int32_t inside;
  } cases[] = {
      {"inside, counter-clockwise", ccw.get(), {5, 5}, 1},
      {"inside, clockwise", cw.get(), {5, 5}, 1},
      {"on an edge, counter-clockwise", ccw.get(), {5, 0}, 1},
      {"on an edge, clockwise", cw.get(), {5, 0}, 0},
      {"outside", ccw.get(), {15, 5}, 0},
      {"an empty outline", empty.get(), {0, 0}, 0},
      {"a one-point outline", point.get(), {50, -20}, 0},
      {"a two-point outline, on its line", segment.get(), {20, 0}, 0},
  };
  for (const Case& c : cases) {
    const float p[2] = {c.p.x, c.p.y};
    EXPECT_EQ(LassoContains(c.shape, p), c.inside) << c.name;
  }
  // Crossing: a small square inside, one half out, one wholly out.
  auto within = Shape({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
  auto across = Shape();
  LassoSquare(across.get(), 5, 5, 25, 25);
  LassoResample(across.get(), 1.0f);
  auto beyond = Shape({{20, 20}, {30, 20}, {30, 30}, {20, 30}});
  EXPECT_EQ(LassoCrosses(within.get(), ccw.get()), 0);
  EXPECT_EQ(LassoCrosses(across.get(), ccw.get()), 1);
  EXPECT_EQ(LassoCrosses(beyond.get(), ccw.get()), 0);
}

TEST_F(DistortLasso, HullOfAStroke) {
  auto three = Shape({{0, 0}, {10, 0}, {5, 1}});
  LassoConvexHull(three.get());
  ExpectPoints(*three, {{0, 0}, {10, 0}, {5, 1}}, "three points");
  // A five-pointed star drawn tip, notch, tip, ...: the tips remain, in drawing order.
  std::vector<XY> star, tips;
  for (int i = 0; i < 10; ++i) {
    const double a = i * M_PI / 5.0, r = i % 2 == 0 ? 100.0 : 40.0;
    const XY p{float(200 + r * std::sin(a)), float(200 + r * std::cos(a))};
    star.push_back(p);
    if (i % 2 == 0) tips.push_back(p);
  }
  auto s = Shape();
  for (const XY& p : star) s->Points[s->Count].x = p.x, s->Points[s->Count++].y = p.y;
  LassoConvexHull(s.get());
  ExpectPoints(*s, tips, "star");
}

TEST_F(DistortLasso, CentreAndTurnMatchTheFormulasInDouble) {
  const std::vector<XY> points = {{12.5f, 7.25f}, {40.0f, 3.0f}, {33.3f, 29.9f}, {5.5f, 21.0f}, {18.0f, 11.0f}};
  auto s = Shape();
  for (const XY& p : points) s->Points[s->Count].x = p.x, s->Points[s->Count++].y = p.y;
  float c[2];
  LassoGeoCenter(s.get(), c);
  double sx = 0, sy = 0;
  for (const XY& p : points) sx += p.x, sy += p.y;
  EXPECT_NEAR(c[0], sx / 5, 1e-5 * std::abs(sx / 5));
  EXPECT_NEAR(c[1], sy / 5, 1e-5 * std::abs(sy / 5));

  s->Centre[0] = c[0], s->Centre[1] = c[1];
  s->Handle1[0] = c[0], s->Handle1[1] = c[1];
  s->Handle2[0] = points[0].x, s->Handle2[1] = points[0].y;
  for (float turn : {-1.0f, -0.5f, 0.25f, 1.0f}) {
    auto d = Shape();
    d->Count = s->Count;
    LassoRotate(d.get(), turn, s.get());
    const int k = int(double(turn) * 360.0 + 360.0);
    const double angle = k == 360 ? 0.0 : k / 721.0 * 3 * M_PI / 2 - 3 * M_PI / 4;
    for (size_t i = 0; i < points.size(); ++i) {
      const double dx = points[i].x - double(c[0]), dy = points[i].y - double(c[1]);
      const double x = c[0] + dx * std::cos(angle) - dy * std::sin(angle);
      const double y = c[1] + dx * std::sin(angle) + dy * std::cos(angle);
      EXPECT_NEAR(d->Points[i].x, x, 1e-5 * std::max(1.0, std::abs(x))) << turn << " point " << i;
      EXPECT_NEAR(d->Points[i].y, y, 1e-5 * std::max(1.0, std::abs(y))) << turn << " point " << i;
    }
    EXPECT_EQ(d->Centre[0], c[0]);
    EXPECT_EQ(d->Changed, 1);
  }
}

TEST_F(DistortLasso, MovesScalesAndWeightedDisplacement) {
  auto s = Shape({{10, 10}, {20, 10}});
  s->Centre[0] = 15, s->Centre[1] = 10;
  s->Handle1[0] = 15, s->Handle1[1] = 10;
  s->Handle2[0] = 20, s->Handle2[1] = 10;
  LassoHandleTranslate(s.get(), 25, 30);
  ExpectPoints(*s, {{20, 30}, {30, 30}}, "moved by handle 1");
  EXPECT_EQ(s->Centre[0], 25.0f);
  auto big = Shape();
  big->Count = 2;
  LassoScale(big.get(), 2.0f, 0.5f, s.get());
  ExpectPoints(*big, {{15, 30}, {35, 30}}, "scaled about the centre");

  // Weights over a 4 x 3 image at screen (100, 200): 0.5 everywhere; the second point lies
  // off the image and keeps the destination's value.
  const int16_t saved[5] = {FrameWidth, FrameHeight, FrameBufferX, FrameBufferY, 0};
  FrameWidth = 4, FrameHeight = 3, FrameBufferX = 100, FrameBufferY = 200;
  std::vector<float> weights(12, 0.5f);
  float* const savedField = DistortZFMap;
  DistortZFMap = weights.data();
  auto src = Shape({{101.5f, 201.0f}, {90.0f, 201.0f}});
  auto dst = Shape({{0, 0}, {-1, -1}});
  LassoDisplace(dst.get(), 4.0f, -2.0f, src.get());
  ExpectPoints(*dst, {{103.5f, 200.0f}, {-1, -1}}, "displaced");
  DistortZFMap = savedField;
  FrameWidth = saved[0], FrameHeight = saved[1], FrameBufferX = saved[2], FrameBufferY = saved[3];
}

}  // namespace
