// Outline point generators: the step rule, lines, rectangles, ellipses by brush rate, triangles,
// the four curve kinds against their polynomials in double, the filled-polygon cap, text contours
// and regular polygons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/stroke_points.h"
#include "stroke_fixture.h"
#include "stroke_list_fixture.h"
#include "text/gfont/gfpath.h"

using namespace stroke_list_test;

namespace {

using StrokePoints = StrokeListTest;

// Holds a generator's result reduced to x and y, so a test can compare a whole outline with one
// vector whatever the stroke's point size is. count is the generator's own return value, and xy
// holds 2 * count floats.
struct Outline {
  std::vector<float> xy;  // x, y of each point
  int32_t count = 0;
};

// Runs a generator and takes its points (x, y of each, at the stroke's point size), freeing the
// array; checks that nothing is handed out for 0.
template <typename F>
Outline take(F generate, int32_t pointSize = 2) {
  // The pointer starts out non-null on purpose: the null check below then passes only if the
  // generator itself wrote null when it returned 0. A null start would hide a generator that
  // leaves the argument alone.
  float* points = reinterpret_cast<float*>(1);
  Outline out;
  out.count = generate(&points);
  if (out.count == 0) {
    EXPECT_EQ(points, nullptr);
    return out;
  }
  for (int32_t i = 0; i < out.count; ++i) {
    out.xy.push_back(points[i * pointSize]);
    out.xy.push_back(points[i * pointSize + 1]);
    // Values past x and y must come out as 0, so a stroke's extra values may not leak into its
    // outline.
    for (int32_t k = 2; k < pointSize; ++k) EXPECT_EQ(points[i * pointSize + k], 0);
  }
  p_free(&points);
  return out;
}

// Disposes of the stroke at the end of the scope, also when an ASSERT returns early from the test.
// Keep one Owned per stroke, because each one disposes of the pointer it holds.
struct Owned {
  PaintStroke* s;
  explicit Owned(PaintStroke* stroke) : s(stroke) {}
  ~Owned() { p_disposeStroke(&s); }
  PaintStroke* operator->() { return s; }
};

// A float step just below a tenth, the largest that gives 10 samples (0.1f itself gives 9).
const float Tenth = std::nextafter(0.1f, 0.0f);

// The count is 1 / step cut down to a whole number, at least 1 and at most 100; zero, negative and
// NaN steps give 100. The division has to be in double: 1.0f / 3 lies just above a third, so the
// quotient is 2.9999999 and the count 2, where single precision would round it to 3.
TEST(StepRule, ClampsTheStepAndCountsInDouble) {
  const struct {
    float step;
    int32_t n;
  } cases[] = {{0.3f, 3}, {0, 100}, {-2, 100}, {5, 1}, {1, 1}, {1.0f / 3, 2}, {0.01f, 100},
               {0.5f, 2}, {0.1f, 9}, {std::nextafter(0.1f, 0.0f), 10}, {std::nanf(""), 100}};
  for (const auto& c : cases) EXPECT_EQ(p_stepCount(c.step), c.n) << c.step;
}

TEST_F(StrokePoints, LinesRectanglesAndTrianglesSpaceTheirEdges) {
  // Step 0.3 gives 3 samples, spaced by a third of the line and not by 0.3 of it: (0,0), (3,1),
  // (6,2). The end point (9,3) is not part of the outline.
  Owned line(makeStroke("l", 8, {0, 0, 9, 3}));
  Outline o = take([&](float** p) { return p_getLinePoints(line.s, p, 0.3f); });
  ASSERT_EQ(o.count, 3);
  float x = 0, y = 0;  // repeated single-precision addition
  for (int i = 0; i < 3; ++i, x += 3.0f, y += 1.0f) {
    EXPECT_EQ(o.xy[i * 2], x);
    EXPECT_EQ(o.xy[i * 2 + 1], y);
  }
  EXPECT_NEAR(o.xy[4], 6, 1e-6) << "the last point two thirds along";
  EXPECT_EQ(take([&](float** p) { return p_getLinePoints(line.s, p, 0); }).count, 100);

  // Step 5 is clamped to one sample an edge, which leaves the bare corners. With alternate_define
  // set, the first point is the centre and the second a corner: half sizes 5 and 10 around (10,10)
  // span (5,0) to (15,20).
  Owned rect(makeStroke("r", 0, {10, 10, 15, 20}));
  o = take([&](float** p) { return p_getRectPoints(rect.s, p, 5); });
  EXPECT_EQ(o.xy, (std::vector<float>{10, 10, 15, 10, 15, 20, 10, 20}));
  rect->alternate_define = 1;
  o = take([&](float** p) { return p_getRectPoints(rect.s, p, 5); });
  EXPECT_EQ(o.xy, (std::vector<float>{5, 0, 15, 0, 15, 20, 5, 20}));
  o = take([&](float** p) { return p_getRectPoints(rect.s, p, 0.5f); });
  ASSERT_EQ(o.count, 8);
  EXPECT_EQ(o.xy[2], 10) << "half way along the first edge";

  // The last argument switches edge sampling on. With 0 the step is ignored and only the three
  // corners come back; with 1 each edge gives its start and its midpoint, including the closing
  // edge from (0,10) to (0,0).
  Owned tri(makeStroke("t", 4, {0, 0, 10, 0, 0, 10}));
  o = take([&](float** p) { return p_getPolygonPoints(tri.s, p, 0.5f, 1); });
  EXPECT_EQ(o.xy, (std::vector<float>{0, 0, 5, 0, 10, 0, 5, 5, 0, 10, 0, 5}));
  o = take([&](float** p) { return p_getPolygonPoints(tri.s, p, 0.5f, 0); });
  EXPECT_EQ(o.xy, (std::vector<float>{0, 0, 10, 0, 0, 10}));

  // Too few points, no points, no stroke.
  Owned one(makeStroke("o", 0, {1, 1}));
  EXPECT_EQ(take([&](float** p) { return p_getRectPoints(one.s, p, 1); }).count, 0);
  EXPECT_EQ(take([&](float** p) { return p_getLinePoints(one.s, p, 1); }).count, 0);
  Owned two(makeStroke("t2", 4, {0, 0, 1, 1}));
  EXPECT_EQ(take([&](float** p) { return p_getPolygonPoints(two.s, p, 1, 1); }).count, 0);
  EXPECT_EQ(take([&](float** p) { return p_getLinePoints(nullptr, p, 1); }).count, 0);
}

TEST_F(StrokePoints, PointsKeepTheStrokesPointSize) {
  PaintStroke* s = p_createStroke(8, 0, 2, 0, 0, 0, "wide", nullptr, nullptr, nullptr, 4, 0);
  Owned own(s);
  float* p = static_cast<float*>(s->data_points);
  // The first point is (1, 2) with extra values 7, 7, and the second starts at p[4]. Step 1 yields
  // just the first point, and take() with size 4 checks that the two 7s were written as 0.
  p[0] = 1, p[1] = 2, p[2] = 7, p[3] = 7, p[4] = 5, p[5] = 6;
  const Outline o = take([&](float** out) { return p_getLinePoints(s, out, 1); }, 4);
  EXPECT_EQ(o.xy, (std::vector<float>{1, 2}));
}

TEST_F(StrokePoints, EllipsesKeepTheTableStepsTheBrushRateAllows) {
  Restore<int32_t> rate(BrushRateNumeric.Value);
  // The table has to be filled before any ellipse is generated, and before circleTable is read for
  // the closing point below.
  p_initTable();
  // The offset between the two points is (120, 160), hence the radius of 200. Neighbouring table
  // entries are then about 2 * pi * 200 / 180 = 7 pixels apart, which the expected counts build
  // on.
  Owned circle(makeStroke("c", 1, {300, 300, 420, 460}));  // radius 200
  const struct {
    int32_t rate, minimumStep;
  } cases[] = {{100, 1}, {1, 26}, {90, 1}};
  for (const auto& c : cases) {
    BrushRateNumeric.Value = c.rate;
    const Outline o = take([&](float** p) { return p_getEllipsePoints(circle.s, p, 0); });
    ASSERT_GE(o.count, 3) << c.rate;
    ASSERT_LE(o.count, 181);
    // Each written point lies a threshold step away from the one before (the closing two
    // aside), and every table entry scaled between them was nearer.
    for (int32_t i = 1; i + 1 < o.count; ++i) {
      const int dx = std::abs(int(o.xy[i * 2]) - int(o.xy[i * 2 - 2]));
      const int dy = std::abs(int(o.xy[i * 2 + 1]) - int(o.xy[i * 2 - 1]));
      EXPECT_GE(std::max(dx, dy), c.minimumStep) << c.rate << " point " << i;
    }
    EXPECT_EQ(o.xy[o.count * 2 - 2], circleTable[0][0] * 200 + 300) << "closed on entry 0";
    EXPECT_EQ(o.xy[0], o.xy[o.count * 2 - 2]);
    if (c.rate == 100) {
      EXPECT_EQ(o.count, 181) << "7-pixel table steps are all kept";
    }
    if (c.rate == 1) {
      // A threshold of 26 pixels takes about four table steps of 7, so well under 60 of the 181
      // entries survive.
      EXPECT_LT(o.count, 181 / 3);
    }
  }
  // An ellipse takes its radii from the second and third points; alternate centres halfway.
  BrushRateNumeric.Value = 100;
  // The x radius is the x distance to the second point, 50, and the y radius the y distance to the
  // third, 20 whatever its sign. The 99 and the 7 are there to show that the other coordinates
  // don't count.
  Owned ellipse(makeStroke("e", 2, {0, 0, 50, 99, 7, -20}));
  Outline o = take([&](float** p) { return p_getEllipsePoints(ellipse.s, p, 0); });
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (int32_t i = 0; i < o.count; ++i) {
    x0 = std::min(x0, o.xy[i * 2]), x1 = std::max(x1, o.xy[i * 2]);
    y0 = std::min(y0, o.xy[i * 2 + 1]), y1 = std::max(y1, o.xy[i * 2 + 1]);
  }
  EXPECT_NEAR(x1, 50, 1e-3);
  EXPECT_NEAR(x0, -50, 1e-3);
  EXPECT_NEAR(y1, 20, 1e-3);
  EXPECT_NEAR(y0, -20, 1e-3);
  Owned twoPoint(makeStroke("e2", 2, {0, 0, 50, 99}));
  EXPECT_EQ(take([&](float** p) { return p_getEllipsePoints(twoPoint.s, p, 0); }).count, 0);
  circle->alternate_define = 1;
  o = take([&](float** p) { return p_getEllipsePoints(circle.s, p, 0); });
  // The centre is (360, 380) and the radius half the distance between the points, 100, so the
  // outline starts at x = 460.
  EXPECT_NEAR(o.xy[0], 360 + std::hypot(60.0, 80.0), 1e-3) << "centre halfway, radius to P1";

  // Points read from a file may lie past any pixel number, at an infinite radius or be no
  // number: the spacing is still measured, in saturated whole pixels.
  const float far = 3e9f, inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  // 3e9 is past the int32_t maximum of 2147483647, and converting such a float, an infinity or a
  // NaN to an integer is undefined in C++. Only the number of points is checked, since the
  // coordinates themselves need not be finite.
  const std::vector<float> odd[] = {{far, far, -far, far}, {0, 0, inf, 0}, {nan, 0, 5, 5}, {0, 0, 1e30f, 7}};
  for (const std::vector<float>& points : odd) {
    Owned s(makeStroke("odd", 1, points));
    const Outline out = take([&](float** p) { return p_getEllipsePoints(s.s, p, 0); });
    EXPECT_GE(out.count, 2) << points[2];
    EXPECT_LE(out.count, 181) << points[2];
  }
}

// The Part's polynomials in double, for the curve kinds 0 to 3.
double basis(int interp, const double c[4], double t) {
  const double t2 = t * t, t3 = t2 * t, u = 1 - t;
  switch (interp) {
    case 0:
      return c[1] + (c[2] - c[1]) * t;
    case 1:
      return c[0] * (t2 - t3 / 2 - t / 2) + c[1] * (3 * t3 / 2 - 5 * t2 / 2 + 1) +
             c[2] * (-3 * t3 / 2 + 2 * t2 + t / 2) + c[3] * (t3 / 2 - t2 / 2);
    case 2:
      return (c[0] * (-t3 + 3 * t2 - 3 * t + 1) + c[1] * (3 * t3 - 6 * t2 + 4) +
              c[2] * (-3 * t3 + 3 * t2 + 3 * t + 1) + c[3] * t3) /
             6;
    default:
      return c[0] * u * u * u + c[1] * 3 * t * u * u + c[2] * 3 * t2 * u + c[3] * t3;
  }
}

TEST_F(StrokePoints, CurvesFollowTheirPolynomials) {
  std::mt19937 random(136);
  std::uniform_real_distribution<float> value(-1, 1);
  const int32_t count = 7;
  const float step = 0.3f;
  for (int interp = 0; interp < 4; ++interp)
    for (int open = 0; open < 2; ++open) {
      std::vector<float> xy(count * 2);
      for (float& v : xy) v = value(random);
      Owned s(makeStroke("curve", 5, xy));
      s->draw_type1 = 2;
      s->point_interp = uint8_t(interp);
      s->aux_draw_type = open ? 2 : 0;
      float* left = static_cast<float*>(s->left_tangent_data_points);
      float* right = static_cast<float*>(s->right_tangent_data_points);
      for (int32_t i = 0; i < count * 2; ++i) left[i] = value(random), right[i] = value(random);
      const Outline o = take([&](float** p) { return p_getPolygonPoints(s.s, p, step, 1); });
      // With 7 points a closed curve has 7 segments and 21 samples; an open one has 6 segments and
      // 18 samples, plus one at the end, 19.
      const int32_t segments = count - open, n = 3;
      ASSERT_EQ(o.count, segments * n + open) << interp << " open " << open;
      // Wraps an index in both directions: -1 becomes 6 and 7 becomes 0. The second modulo is
      // needed because % keeps the sign of a negative operand.
      auto at = [&](const float* a, int32_t i) { return a + ((i % count + count) % count) * 2; };
      int32_t written = 0;
      for (int32_t k = 0; k < segments; ++k) {
        const float* ctl[4];
        if (interp == 3) {
          // A closed Bezier outline begins with the segment from the last point to the first, an
          // open one at point 0. The inner controls are the right tangent of the start and the
          // left tangent of the end, used as positions and not as offsets.
          const int32_t i = open ? k : k - 1;
          ctl[0] = at(xy.data(), i), ctl[1] = at(right, i), ctl[2] = at(left, i + 1);
          ctl[3] = at(xy.data(), i + 1);
        } else {
          for (int e = 0; e < 4; ++e) {
            const int32_t i = k - 1 + e;
            // The window runs from one point before the segment to one after it. For k = 0 an open
            // curve repeats its end and uses points 0, 0, 1, 2, while a closed one wraps to 6, 0,
            // 1, 2.
            ctl[e] = at(xy.data(), open ? std::clamp(i, 0, count - 1) : i);
          }
        }
        const bool last = k == segments - 1;
        float t = 0;
        // Unlike line edges, curves advance t by the step itself: 0, 0.3, 0.6. The extra sample of
        // the last open segment therefore sits at t = 0.9, short of the segment's end.
        for (int32_t j = 0; j < n + (open && last ? 1 : 0); ++j, t += step) {
          for (int d = 0; d < 2; ++d) {
            const double c[4] = {ctl[0][d], ctl[1][d], ctl[2][d], ctl[3][d]};
            EXPECT_NEAR(o.xy[written * 2 + d], basis(interp, c, t), 1e-5)
                << "interp " << interp << " open " << open << " segment " << k << " t " << t;
          }
          ++written;
        }
      }
      EXPECT_EQ(written, o.count);
    }
}

TEST_F(StrokePoints, CurveCountsAndTheFilledPolygonCap) {
  // Draw types 0 and 3 are held to about 256 points by lowering the samples per segment, never
  // below one: 100 closed segments get 2 each instead of 10, so 200, while draw type 2 keeps 1000.
  // An open outline adds its end point after the cap: 257 points make 256 segments and 257
  // samples. Kinds 1 and 2 need four points, kind 3 needs two, and kind 4 gives nothing.
  const struct {
    int32_t points, interp, open, drawType;
    float step;
    int32_t expected;
  } cases[] = {
      {4, 1, 0, 2, Tenth, 40},     {4, 1, 1, 2, Tenth, 31},    {4, 2, 0, 2, Tenth, 40},
      {3, 1, 0, 2, Tenth, 0},      {3, 2, 1, 2, Tenth, 0},     {1, 3, 0, 2, Tenth, 0},
      {2, 3, 1, 2, Tenth, 11},     {2, 3, 0, 2, Tenth, 20},    {100, 0, 0, 0, Tenth, 200},
      {100, 0, 0, 3, Tenth, 200},  {100, 0, 0, 2, Tenth, 1000}, {100, 0, 1, 0, Tenth, 199},
      {300, 0, 0, 0, Tenth, 300},  {257, 0, 1, 0, 0.5f, 257}, {258, 0, 1, 0, 0.5f, 258},
      {5, 0, 0, 0, Tenth, 50},     {5, 4, 0, 0, Tenth, 0},
  };
  for (const auto& c : cases) {
    std::vector<float> xy;
    for (int32_t i = 0; i < c.points; ++i) {
      xy.push_back(float(std::cos(i * 0.1) * 100));
      xy.push_back(float(std::sin(i * 0.1) * 100));
    }
    Owned s(makeStroke("p", 5, xy));
    s->point_interp = uint8_t(c.interp);
    s->aux_draw_type = c.open ? 2 : 0;
    s->draw_type1 = uint8_t(c.drawType);
    const Outline o = take([&](float** p) { return p_getPolygonPoints(s.s, p, c.step, 1); });
    EXPECT_EQ(o.count, c.expected) << c.points << " points, interp " << c.interp << " open "
                                   << c.open << " draw " << c.drawType;
    if (c.points == 300) {
      EXPECT_EQ(o.xy, xy) << "past 256 segments the corners are the outline";
    }
  }
  // A linear polygon without sampling gives its corners.
  Owned s(makeStroke("p", 5, {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(take([&](float** p) { return p_getPolygonPoints(s.s, p, Tenth, 0); }).xy,
            (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST_F(StrokePoints, TextContoursAreClosedStraightPolygons) {
  GfPath* square = AllocPath(nullptr, AllocVertex(0, 0));
  GfVertex* v = square->first;
  // The path lists each corner once, without repeating the first. The generator closes it, which
  // is where the final (0, 5) between (0, 10) and (0, 0) comes from.
  for (const auto& p : {std::pair{10.0f, 0.0f}, {10.0f, 10.0f}, {0.0f, 10.0f}})
    v = v->next = AllocVertex(p.first, p.second);
  const Outline o = take([&](float** p) { return p_getTextPoints(square, p, 0.5f); });
  EXPECT_EQ(o.xy, (std::vector<float>{0, 0, 5, 0, 10, 0, 10, 5, 10, 10, 5, 10, 0, 10, 0, 5}));
  // Without the cap: 300 corners at step 1 stay 300 points.
  GfPath* many = AllocPath(nullptr, AllocVertex(0, 0));
  v = many->first;
  for (int i = 1; i < 300; ++i) v = v->next = AllocVertex(float(i), float(i % 7));
  // Two samples on each of 300 segments make 600, where a filled polygon with this many segments
  // would be reduced to its corners.
  EXPECT_EQ(take([&](float** p) { return p_getTextPoints(many, p, 0.5f); }).count, 600);
  // This path lives on the stack and has no vertices, so it is not passed to freePath with the two
  // allocated ones.
  GfPath empty{nullptr, nullptr, 1};
  EXPECT_EQ(take([&](float** p) { return p_getTextPoints(&empty, p, 0.5f); }).count, 0);
  EXPECT_EQ(take([&](float** p) { return p_getTextPoints(nullptr, p, 0.5f); }).count, 0);
  freePath(square);
  freePath(many);
}

TEST_F(StrokePoints, RegularPolygonsStandOnAnEdge) {
  Owned s(makeStroke("poly", 5, std::vector<float>(16, 99)));
  // The first corner is at -90 + 180 / sides degrees, and the others follow at equal angles: -45
  // for 4 sides, -30 for 3 and -54 for 5. This puts the first and last corners at the same y, so
  // the edge between them is level.
  p_makePolygon(s.s, 10, 0, 0, 4);
  const std::vector<float> corners = points(s.s);
  const float r = 10 / std::sqrt(2.0f);
  const float expected[8] = {r, -r, r, r, -r, r, -r, -r};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(corners[i], expected[i], 1e-4) << i;
  EXPECT_EQ(corners[8], 99) << "only the corners are written";

  p_makePolygon(s.s, 10, 5, 5, 3);
  EXPECT_NEAR(points(s.s)[0], 5 + 10 * std::cos(-M_PI / 6), 1e-4);
  EXPECT_NEAR(points(s.s)[1], points(s.s)[5], 1e-4) << "corners 1 and 3 level";
  p_makePolygon(s.s, 10, 0, 0, 5);
  EXPECT_NEAR(points(s.s)[1], 10 * std::sin(-54 * M_PI / 180), 1e-4);

  const std::vector<float> before = points(s.s);
  // The stroke has 8 points, and a call must not write past them or change the count to fit. Each
  // of these calls has to leave the pentagon from above untouched, the null stroke included.
  p_makePolygon(s.s, 10, 0, 0, 9);  // more sides than points
  p_makePolygon(s.s, 10, 0, 0, 257);
  p_makePolygon(s.s, 10, 0, 0, 1);
  p_makePolygon(nullptr, 10, 0, 0, 4);
  EXPECT_EQ(points(s.s), before);
}

}  // namespace
