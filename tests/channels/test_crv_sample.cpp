#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "channels/crv.h"
#include "tests/channels/crv_fixture.h"

namespace {

using P4 = std::array<float, 4>;

// An S-shaped open Bezier curve of three segments, and the same points as other types.
std::vector<TestPoint> Wave() {
  return {{{0, 0, 0, 1}, {-1, -1, 0, 1}, {1, 2, 0, 1}, SEG_BEZIER},
          {{3, 1, 0, 1}, {2, 2, 0, 1}, {4, 0, 0, 1}, SEG_BEZIER},
          {{5, -2, 0, 1}, {4, -3, 0, 1}, {6, -1, 0, 1}, SEG_LINEAR},
          {{7, 0, 0, 1}, {6.5f, 1, 0, 1}, {8, 0, 0, 1}, SEG_BEZIER},
          {{8, 3, 0, 1}, {8, 2, 0, 1}, {8, 4, 0, 1}, SEG_BEZIER}};
}

// Nearest distance from p to the exact curve: a coarse scan of every segment, then a
// ternary refinement around the best sample.
double DistanceToCurve(const CurveStruct* c, const Vec4& p) {
  double best = 1e30;
  for (int32_t s = 0; s < c->numSegments; ++s) {
    const int n = 64;
    int bi = 0;
    double bd = 1e30;
    for (int i = 0; i <= n; ++i) {
      double d = Dist(Textbook(c, s, double(i) / n), p, c->dimension);
      if (d < bd) bd = d, bi = i;
    }
    double lo = std::max(0.0, (bi - 1.0) / n), hi = std::min(1.0, (bi + 1.0) / n);
    for (int it = 0; it < 60; ++it) {
      double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
      if (Dist(Textbook(c, s, a), p, c->dimension) < Dist(Textbook(c, s, b), p, c->dimension))
        hi = b;
      else
        lo = a;
    }
    best = std::min({best, bd, Dist(Textbook(c, s, (lo + hi) / 2), p, c->dimension)});
  }
  return best;
}

// A step count or stride read from a file can ask for billions of points: past the sampler's
// limit a curve has no polyline, at once, and one within it samples as asked.
TEST(CrvSample, APolylinePastTheSampleLimitIsRefused) {
  struct Case {
    const char* name;
    bool stride;
    float value;
    bool sampled;
  } cases[] = {
      {"step 10", false, 10, true},
      {"step 2000000000", false, 2e9f, false},
      {"step 5000000", false, 5e6f, false},
      {"stride 0.5", true, 0.5f, true},
      {"stride 1e-30", true, 1e-30f, false},
      {"stride 1e-6", true, 1e-6f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurvePtr curve = MakeCurve(LINEAR, 2, false, std::vector<P4>{{0, 0, 0, 1}, {2, 1, 0, 1}});
    ASSERT_EQ(CrvLinearSplined(curve.get()), 1);
    ASSERT_EQ(c.stride ? CrvStride(curve.get(), c.value, 1) : CrvStep(curve.get(), int32_t(c.value)), 1);
    const size_t n = Polyline(curve.get()).size();
    if (!c.sampled) EXPECT_EQ(n, 0u);
    else if (!c.stride) EXPECT_EQ(n, size_t(c.value) + 1);
    else EXPECT_GT(n, 2u);
  }
}

TEST(CrvSample, StepPolylines) {
  {
    SCOPED_TRACE("open LINEAR, splined: 11 samples at 0, 0.1, ..., 1");
    CurvePtr c = MakeCurve(LINEAR, 2, false, std::vector<P4>{{0, 0, 0, 1}, {2, 1, 0, 1}});
    EXPECT_EQ(CrvDeviation(c.get()), -1);
    ASSERT_EQ(CrvLinearSplined(c.get()), 1);
    std::vector<Vec4> pts = Polyline(c.get());
    ASSERT_EQ(pts.size(), 11u);
    for (int i = 0; i <= 10; ++i) {
      EXPECT_NEAR(pts[size_t(i)][0], 0.2 * i, 1e-5);
      EXPECT_NEAR(pts[size_t(i)][1], 0.1 * i, 1e-5);
    }
    EXPECT_EQ(CrvDeviation(c.get()), -1);
    ASSERT_EQ(CrvLinearStraight(c.get()), 1);
    EXPECT_EQ(CrvDeviation(c.get()), -1);  // the polyline was dropped
    pts = Polyline(c.get());
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[1][0], 2);
    EXPECT_EQ(CrvDeviation(c.get()), 0);
    // Clearing LINE_AS_EDGE through CrvEdit rebuilds the samples too.
    ASSERT_EQ(CrvEdit(c.get()), 1);
    EXPECT_EQ(Polyline(c.get()).size(), 11u);
  }
  {
    SCOPED_TRACE("closed LINEAR as edges repeats its first point");
    CurvePtr c = MakeCurve(LINEAR, 2, true,
                           std::vector<P4>{{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 2, 0, 1}});
    ASSERT_EQ(CrvAdaptive(c.get(), 0.01f), 1);  // in any mode
    std::vector<Vec4> pts = Polyline(c.get());
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[3], pts[0]);
    EXPECT_EQ(pts[2][1], 2);
  }
  {
    SCOPED_TRACE("BEZLIN straight segments give their first point");
    CurvePtr c = MakeCurve(BEZLIN, 2, false, Wave());  // segment 2 straight
    for (int32_t steps : {1, 7, 40}) {
      ASSERT_EQ(CrvStep(c.get(), steps), 1);
      std::vector<Vec4> pts = Polyline(c.get());
      ASSERT_EQ(pts.size(), size_t(3 * steps + 1 + 1));
      EXPECT_EQ(pts[size_t(2 * steps)][0], 5);  // the straight segment's first point
      EXPECT_EQ(pts[size_t(2 * steps + 1)][0], 7);  // then the next segment starts
    }
    ASSERT_EQ(CrvSegSetLin(c.get(), 3), 1);  // the last segment straight too: ends on point 4
    ASSERT_EQ(CrvStep(c.get(), 5), 1);
    std::vector<Vec4> pts = Polyline(c.get());
    ASSERT_EQ(pts.size(), size_t(2 * 5 + 1 + 1 + 1));
    EXPECT_EQ(pts.back()[1], 3);
    ASSERT_EQ(CrvLinearSplined(c.get()), 1);  // now every segment is sampled
    EXPECT_EQ(Polyline(c.get()).size(), size_t(4 * 5 + 1));
  }
  for (int32_t type : {BEZIER, CATROM, BSPLINE}) {
    for (bool closed : {false, true}) {
      SCOPED_TRACE("samples of type " + std::to_string(type) + (closed ? " closed" : " open"));
      CurvePtr c = MakeCurve(type, 2, closed, Wave());
      ASSERT_EQ(CrvStep(c.get(), 9), 1);
      std::vector<Vec4> pts = Polyline(c.get());
      int32_t segs = c->numSegments;
      ASSERT_EQ(pts.size(), size_t(segs * 9 + 1));
      for (int32_t s = 0; s < segs; ++s)
        for (int i = 0; i <= 9; ++i)
          EXPECT_LT(Dist(pts[size_t(s * 9 + i)], Textbook(c.get(), s, i / 9.0), 2), 1e-4)
              << "segment " << s << " step " << i;
    }
  }
}

TEST(CrvSample, StrideFlagsAndSpacing) {
  CurvePtr c = MakeCurve(BEZIER, 2, false, Wave());
  CurveStruct* k = c.get();
  EXPECT_EQ(CrvStride(k, 0, 1), 0);
  EXPECT_EQ(CrvStride(k, std::nanf(""), 1), 0);
  ASSERT_EQ(CrvStride(k, 5.0f, 1), 1);
  EXPECT_EQ(k->flags & NO_SKIP_STRIDE, 0);
  EXPECT_EQ(CrvIsStrideSkipping(k), 1);
  ASSERT_EQ(CrvStride(k, 5.0f, 0), 1);
  EXPECT_NE(k->flags & NO_SKIP_STRIDE, 0);
  EXPECT_EQ(CrvIsStrideSkipping(k), 0);
  ASSERT_EQ(CrvStride(k, 2.0f, CrvIsStrideSkipping(k)), 1);
  EXPECT_EQ(CrvIsStrideSkipping(k), 0);
  EXPECT_EQ(k->subFactor, 2.0f);
  EXPECT_EQ(k->subdivision, STRIDE);
  EXPECT_EQ(CrvIsStrideSkipping(nullptr), 0);

  for (bool keepStarts : {false, true}) {
    SCOPED_TRACE(keepStarts ? "keeping segment starts" : "skipping");
    CurvePtr d = MakeCurve(BEZIER, 2, false, Wave());
    ASSERT_EQ(CrvStride(d.get(), 0.5f, keepStarts ? 0 : 1), 1);
    std::vector<Vec4> pts = Polyline(d.get());
    EXPECT_EQ(CrvDeviation(d.get()), -1);
    ASSERT_GT(pts.size(), 20u);
    EXPECT_EQ(Dist(pts.front(), ToVec(d->points[0].position), 2), 0);
    EXPECT_LT(Dist(pts.back(), ToVec(d->points[4].position), 2), 1e-4);
    // Samples sit on chords of about a twentieth of the stride.
    for (const Vec4& p : pts) EXPECT_LT(DistanceToCurve(d.get(), p), 0.02) << p[0] << " " << p[1];
    for (size_t i = 1; i + 1 < pts.size(); ++i) EXPECT_LT(Dist(pts[i - 1], pts[i], 2), 0.5 * 1.2);
    if (keepStarts) {
      for (int32_t s = 1; s < 4; ++s) {
        Vec4 start = ToVec(d->points[s].position);
        bool found = false;
        for (const Vec4& p : pts) found = found || Dist(p, start, 2) < 1e-4;
        EXPECT_TRUE(found) << "segment " << s;
      }
    }
  }
}

// Four coordinates are compared after division by w; where w is 0 the point is measured as
// it stands, so a segment at infinity is still walked by its x, y and z.
TEST(CrvSample, FourCoordinatesWithZeroW) {
  CurvePtr c = MakeCurve(LINEAR, 4, false, std::vector<P4>{{0, 0, 0, 0}, {4, 0, 0, 0}});
  ASSERT_EQ(CrvLinearSplined(c.get()), 1);
  ASSERT_EQ(CrvStride(c.get(), 1.0f, 1), 1);
  std::vector<Vec4> pts = Polyline(c.get());
  EXPECT_GE(pts.size(), 4u);
  for (const Vec4& p : pts)
    for (double v : p) EXPECT_TRUE(std::isfinite(v));
  CurvePtr h = MakeCurve(BEZIER, 4, false, std::vector<P4>{{0, 0, 0, 2}, {4, 4, 0, 2}});
  ASSERT_EQ(CrvAdaptive(h.get(), 0.01f), 1);
  pts = Polyline(h.get());
  ASSERT_GE(pts.size(), 2u);
  EXPECT_NEAR(pts.back()[0], 4, 1e-5);
  EXPECT_NEAR(pts.back()[3], 2, 1e-5);
}

TEST(CrvSample, ChordPolylinesStayWithinTolerance) {
  for (int32_t type : {BEZIER, CATROM, BSPLINE, BEZLIN}) {
    for (float tolerance : {0.2f, 0.01f, 0.0005f}) {
      SCOPED_TRACE("type " + std::to_string(type) + " tolerance " + std::to_string(tolerance));
      CurvePtr c = MakeCurve(type, 2, type == BSPLINE, Wave());
      ASSERT_EQ(CrvAdaptive(c.get(), tolerance), 1);
      std::vector<Vec4> pts = Polyline(c.get());
      ASSERT_GE(pts.size(), size_t(c->numSegments) + 1);
      for (const Vec4& p : pts) EXPECT_LT(DistanceToCurve(c.get(), p), 1e-4);
      float dev = CrvDeviation(c.get());
      EXPECT_GE(dev, 0);
      EXPECT_LT(dev, tolerance);
    }
  }
  CurvePtr c = MakeCurve(BEZIER, 2, false, Wave());
  EXPECT_EQ(CrvAdaptive(c.get(), 0), 0);
  EXPECT_EQ(CrvAdaptive(c.get(), -1), 0);
}

// A segment whose points all coincide is never halved: it gives 3^(k+1) copies at the level
// k the previous segment ended on.
TEST(CrvSample, CoincidentPointsGivePowersOfThree) {
  {
    SCOPED_TRACE("alone, level 0");
    CurvePtr c = MakeCurve(BEZIER, 3, false, std::vector<P4>{{1, 2, 3, 1}, {1, 2, 3, 1}});
    ASSERT_EQ(CrvAdaptive(c.get(), 0.001f), 1);
    std::vector<Vec4> pts = Polyline(c.get());
    ASSERT_EQ(pts.size(), 4u);  // three copies and the end point
    for (const Vec4& p : pts) EXPECT_EQ(p, (Vec4{1, 2, 3, 0}));
    EXPECT_EQ(CrvDeviation(c.get()), 0);
  }
  {
    SCOPED_TRACE("after a curved segment");
    std::vector<TestPoint> pts = {{{0, 0, 0, 1}, {}, {0, 4, 0, 1}, SEG_BEZIER},
                                  {{4, 0, 0, 1}, {4, 0, 0, 1}, {4, 0, 0, 1}, SEG_BEZIER},
                                  {{4, 0, 0, 1}, {4, 0, 0, 1}, {4, 0, 0, 1}, SEG_BEZIER}};
    CurvePtr c = MakeCurve(BEZIER, 2, false, pts);
    ASSERT_EQ(CrvAdaptive(c.get(), 0.001f), 1);
    std::vector<Vec4> line = Polyline(c.get());
    size_t run = 0;
    while (run < line.size() && line[line.size() - 1 - run] == (Vec4{4, 0, 0, 0})) ++run;
    // The copies of the coincident segment, then the curve's end point.
    size_t copies = run - 1, power = 3;
    while (power < copies) power *= 3;
    EXPECT_EQ(copies, power);
    EXPECT_GE(copies, 9u);
  }
}

// A tolerance that single precision cannot resolve stops refining at the deepest level whose
// step count is still an int, instead of overflowing it.
TEST(CrvSample, ChordLevelIsBounded) {
  CurvePtr c = MakeCurve(BEZIER, 2, false, Wave());
  ASSERT_EQ(CrvCptKill(c.get(), 4), 1);
  ASSERT_EQ(CrvCptKill(c.get(), 3), 1);
  ASSERT_EQ(CrvCptKill(c.get(), 2), 1);
  ASSERT_EQ(c->numSegments, 1);
  ASSERT_EQ(CrvAdaptive(c.get(), 1e-30f), 1);  // its square is 0
  int32_t n = CrvPolyBegin(c.get());
  CrvPolyEnd(c.get());
  EXPECT_EQ(n, 3 * (1 << 18) + 1);
  CachePtr copy(CrvCache(c.get()));
  ASSERT_TRUE(copy);
  float p[2];
  bool finite = true;
  while (CrvCachePt(copy.get(), p)) finite = finite && std::isfinite(p[0]) && std::isfinite(p[1]);
  EXPECT_TRUE(finite);
  EXPECT_GE(CrvDeviation(c.get()), 0);
}

// A tolerance no segment can meet refines each to the most steps a segment takes; the next
// segment starts at the level the last one ended on, held to what keeps it within that
// bound, not at over a billion steps.
TEST(CrvSample, ChordStepsOfEverySegmentAreBounded) {
  CurvePtr c = MakeCurve(BEZIER, 2, false, Wave());
  ASSERT_EQ(CrvCptKill(c.get(), 4), 1);
  ASSERT_EQ(CrvCptKill(c.get(), 3), 1);
  ASSERT_EQ(c->numSegments, 2);
  ASSERT_EQ(CrvAdaptive(c.get(), 1e-30f), 1);
  const int32_t n = CrvPolyBegin(c.get());
  CrvPolyEnd(c.get());
  EXPECT_GT(n, 3 * (1 << 18) + 1) << "the second segment is sampled too";
  EXPECT_LE(n, 2 * 3 * (1 << 18) + 1);
}

// A tolerance below what single precision resolves at the curve's scale, or one of 0 as a
// geometry file may give, refines every segment to its most steps: past the sample limit the
// curve has no polyline and is left free to edit, and a tolerance it can meet samples it again.
TEST(CrvSample, ChordPolylinePastTheSampleLimitIsRefused) {
  struct Case {
    const char* name;
    int32_t segments;
    float origin, scale;  // point i at (origin + scale i, origin)
    float tolerance;
  } cases[] = {
      {"tolerance 0 from a file", 20, 0, 1, 0},
      {"tolerance 1e-5 at coordinates near 1000", 16, 1000, 100, 1e-5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TestPoint> points;
    for (int32_t i = 0; i <= c.segments; ++i) {
      const float x = c.origin + c.scale * float(i), y = c.origin, dx = 0.3f * c.scale;
      points.push_back({{x, y, 0, 1}, {x - dx, y + c.scale / 2, 0, 1},
                        {x + dx, y + c.scale / 2, 0, 1}});
    }
    CurvePtr curve = MakeCurve(BEZIER, 2, false, points);
    ASSERT_EQ(curve->numSegments, c.segments);
    if (c.tolerance > 0) {
      ASSERT_EQ(CrvAdaptive(curve.get(), c.tolerance), 1);
    } else {
      ASSERT_EQ(CrvAdaptive(curve.get(), 1), 1);
      curve->subFactor = c.tolerance;  // a file's factor is taken unchecked
    }
    if (CrvPolyBegin(curve.get()) != 0) {
      ADD_FAILURE() << "sampled " << curve->cache->count << " points";
      CrvPolyEnd(curve.get());
    }
    EXPECT_EQ(curve->flags & CHOPPING, 0);
    EXPECT_EQ(CachePtr(CrvCache(curve.get())).get(), nullptr);
    ASSERT_EQ(CrvAdaptive(curve.get(), 0.01f * c.scale), 1);
    EXPECT_GT(Polyline(curve.get()).size(), size_t(c.segments));
  }
}

TEST(CrvSample, PolylineReadingAndCaches) {
  CurvePtr empty(CrvBeginOpen(BEZIER, 2));
  EXPECT_EQ(CrvPolyBegin(empty.get()), 0);
  EXPECT_EQ(empty->flags & CHOPPING, 0);
  EXPECT_EQ(CrvCache(empty.get()), nullptr);
  EXPECT_EQ(CrvPolyEnd(empty.get()), 0);
  float p[4] = {};
  EXPECT_EQ(CrvPolyPt(empty.get(), p), 0);

  CurvePtr c = MakeCurve(CATROM, 2, false, Wave());
  ASSERT_EQ(CrvAdaptive(c.get(), 0.05f), 1);
  int32_t n = CrvPolyBegin(c.get());
  ASSERT_GT(n, 2);
  EXPECT_NE(c->flags & CHOPPING, 0);
  ASSERT_EQ(CrvPolyPt(c.get(), p), 1);
  ASSERT_EQ(CrvPolyPt(c.get(), p), 1);
  EXPECT_EQ(CrvPolyBegin(c.get()), n);  // a second begin rewinds the same polyline
  int32_t read = 0;
  while (CrvPolyPt(c.get(), p)) ++read;
  EXPECT_EQ(read, n);
  EXPECT_EQ(CrvPolyEnd(c.get()), 1);
  EXPECT_EQ(CrvPolyEnd(c.get()), 0);
  ASSERT_TRUE(c->cache);

  CachePtr copy(CrvCache(c.get()));
  ASSERT_TRUE(copy);
  // The curve's own cache was read to its end: the copy is handed over rewound.
  float first[2] = {};
  ASSERT_EQ(CrvCachePt(copy.get(), first), 1);
  EXPECT_EQ(first[0], c->cache->data[0]);
  EXPECT_EQ(first[1], c->cache->data[1]);
  EXPECT_EQ(copy->deviation, 0);
  EXPECT_GT(CrvDeviation(c.get()), 0);
  ASSERT_EQ(CrvCacheBegin(copy.get()), n);
  EXPECT_EQ(copy->stride, 2);
  for (int32_t i = 0; i < n; ++i) {
    float q[2];
    ASSERT_EQ(CrvCachePt(copy.get(), q), 1);
    EXPECT_EQ(q[0], c->cache->data[2 * i]);
    EXPECT_EQ(q[1], c->cache->data[2 * i + 1]);
  }
  EXPECT_EQ(CrvCachePt(copy.get(), p), 0);
  EXPECT_EQ(CrvCacheEnd(copy.get()), 1);

  CachePtr made(CrvCacheMake(3, 4));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->count, 4);
  EXPECT_EQ(made->deviation, 0);
  EXPECT_EQ(made->data[11], 0);
  CachePtr none(CrvCacheMake(3, -2));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->data, nullptr);
  EXPECT_EQ(CrvCacheBegin(none.get()), 0);
  EXPECT_EQ(CrvCacheMake(-1, 2), nullptr);
  EXPECT_EQ(CrvCacheCopy(nullptr), nullptr);
  EXPECT_EQ(CrvCacheBegin(nullptr), 0);
  EXPECT_EQ(CrvCachePt(nullptr, p), 0);
  EXPECT_EQ(CrvCacheEnd(nullptr), 0);
  CrvCacheKill(nullptr);

  // Any change drops the polyline; a sampling call does too.
  ASSERT_EQ(CrvSegSetLin(c.get(), 0), 1);
  EXPECT_EQ(c->cache, nullptr);
  EXPECT_EQ(CrvPolyBegin(c.get()), n);
  CrvPolyEnd(c.get());
  ASSERT_EQ(CrvStep(c.get(), 3), 1);
  EXPECT_EQ(c->cache, nullptr);
  EXPECT_EQ(CrvStep(c.get(), 0), 0);
  EXPECT_EQ(c->step, 3);
}

TEST(CrvSample, ForwardDifferencesReachTheSegmentEnd) {
  CurvePtr c = MakeCurve(BEZIER, 3, true, Wave());
  for (int32_t s = 0; s < c->numSegments; ++s) {
    for (int32_t steps : {1, 3, 50}) {
      float p[4], d1[4], d2[4], d3[4];
      ASSERT_EQ(CrvSegFwdDiffs(c.get(), s, steps, p, d1, d2, d3), 1);
      for (int32_t i = 0; i < steps; ++i)
        for (int j = 0; j < 3; ++j) {
          p[j] += d1[j];
          d1[j] += d2[j];
          d2[j] += d3[j];
        }
      Vec4 end = Textbook(c.get(), s, 1);
      EXPECT_LT(Dist(ToVec(p), end, 3), 1e-4) << "segment " << s << " steps " << steps;
    }
  }
  float v[4];
  EXPECT_EQ(CrvSegFwdDiffs(c.get(), 0, 0, v, v, v, v), 0);
  EXPECT_EQ(CrvSegFwdDiffs(c.get(), c->numSegments, 4, v, v, v, v), 0);
  EXPECT_EQ(CrvSegFwdDiffs(c.get(), -1, 4, v, v, v, v), 0);
  EXPECT_EQ(CrvSegFwdDiffs(nullptr, 0, 4, v, v, v, v), 0);
}

}  // namespace
