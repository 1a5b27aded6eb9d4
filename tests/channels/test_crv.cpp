/*
 * Checks curves from their construction to their evaluation. A curve is begun, receives points
 * behind its current one and keeps a cubic for each segment, which evaluation then uses. Fixed
 * scenarios pin down states, return values and refused calls, while the later tests compare
 * coefficients with textbook formulas for five curve types, open and closed. That comparison is
 * repeated after each of a series of edits, because an edit updates just the neighbourhood of the
 * changed point. Two flags govern what is allowed: MODIFING has to be set to add points, and
 * CHOPPING blocks changes.
 */
#include "channels/crv.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/channels/crv_fixture.h"

namespace {

using P4 = std::array<float, 4>;

// Places the points one unit apart in x with heights 0, 1, 1, 0, 1, 1 and so on. The third
// coordinate is 0 and the fourth 1.
std::vector<P4> Row(int n) {
  std::vector<P4> v;
  for (int i = 0; i < n; ++i) v.push_back({float(i), float(i * i % 3), 0, 1});
  return v;
}

TEST(Crv, SegmentCounts) {
  // For BEZIER, LINEAR and BEZLIN a segment joins two neighbours, so n points give n - 1 segments,
  // or n when closed. CATROM and BSPLINE need four points for each segment, which leaves n - 3
  // when open and n when closed, and none at all with three points. The unknown type 7 has none.
  struct Case {
    int32_t type;
    int points;
    bool closed;
    int32_t segments;
  } cases[] = {
      {BEZIER, 3, false, 2}, {BEZIER, 3, true, 3},  {CATROM, 3, false, 0},
      {CATROM, 3, true, 0},  {CATROM, 5, false, 2}, {CATROM, 5, true, 5},
      {BSPLINE, 4, false, 1}, {BSPLINE, 4, true, 4}, {LINEAR, 1, false, 0},
      {LINEAR, 2, true, 2},  {BEZLIN, 2, false, 1}, {7, 6, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("type " + std::to_string(k.type) + " points " + std::to_string(k.points) +
                 (k.closed ? " closed" : " open"));
    CurvePtr c = MakeCurve(k.type, 2, k.closed, Row(k.points));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->numSegments, k.segments);
    // The stored count and the function have to agree.
    EXPECT_EQ(CrvNSegments(c.get()), k.segments);
  }
}

// The cases the curve's behaviour is defined by, one scenario a row.
TEST(Crv, DefiningCases) {
  struct Case {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"new curve state",
       [] {
         CurvePtr c(CrvBeginOpen(BEZIER, 3));
         ASSERT_TRUE(c);
         EXPECT_EQ(c->flags, MODIFING | LINE_AS_EDGE);
         EXPECT_EQ(c->subdivision, STEP);
         EXPECT_EQ(c->step, 10);
         EXPECT_EQ(c->subFactor, 1.0f);
         EXPECT_EQ(c->current, 0);
         EXPECT_EQ(c->points, nullptr);
         // Dimension 0 is accepted, while the next scenario shows -1 and 5 being refused.
         CurvePtr d(CrvBeginClosed(LINEAR, 0));
         ASSERT_TRUE(d);
         EXPECT_EQ(d->closed, 1);
       }},
      {"dimension 5 refused, unknown type accepted without segments",
       [] {
         EXPECT_EQ(CrvBeginOpen(0, 5), nullptr);
         EXPECT_EQ(CrvBeginClosed(0, -1), nullptr);
         CurvePtr c(CrvBeginOpen(7, 2));
         ASSERT_TRUE(c);
         // Points of an unknown type are stored like others, they just form no segments, and
         // closing the curve does not change that.
         for (const P4& p : Row(6)) EXPECT_EQ(CrvAddLinPt(c.get(), p.data()), 1);
         EXPECT_EQ(c->numSegments, 0);
         EXPECT_EQ(CrvClose(c.get()), 1);
         EXPECT_EQ(c->numSegments, 0);
       }},
      {"LINEAR evaluation",
       [] {
         // The parameter runs from 0 to 1 over the whole curve, so with one segment 0.5 is its
         // midpoint.
         CurvePtr c = MakeCurve(LINEAR, 2, false, std::vector<P4>{{0, 0, 0, 1}, {2, 0, 0, 1}});
         float out[4] = {};
         ASSERT_EQ(CrvEval(c.get(), 0.5f, out), 1);
         EXPECT_FLOAT_EQ(out[0], 1);
         EXPECT_FLOAT_EQ(out[1], 0);
         const float third[4] = {2, 2, 0, 1};
         CrvAddLinPt(c.get(), third);
         EXPECT_EQ(c->numSegments, 2);
         // With two segments 0.75 * 2 = 1.5, which is the middle of the second one, between (2, 0)
         // and (2, 2).
         ASSERT_EQ(CrvEval(c.get(), 0.75f, out), 1);
         EXPECT_FLOAT_EQ(out[0], 2);
         EXPECT_FLOAT_EQ(out[1], 1);
       }},
      {"BEZLIN segment straight until its flag says Bezier",
       [] {
         // A TestPoint lists position, incoming handle, outgoing handle and flag, whereas CrvAddPt
         // takes the flag first and the position between the handles.
         std::vector<TestPoint> pts = {{{0, 0, 0, 1}, {}, {0, 3, 0, 1}, SEG_LINEAR},
                                       {{3, 0, 0, 1}, {3, 3, 0, 1}, {}, SEG_LINEAR}};
         CurvePtr c = MakeCurve(BEZLIN, 2, false, pts);
         float out[4] = {};
         CrvEval(c.get(), 0.5f, out);
         EXPECT_FLOAT_EQ(out[1], 0);
         // The flag belongs to the point where the segment starts. With it set, the handles count:
         // the height at the middle is (3 * 3 + 3 * 3) / 8 = 2.25.
         EXPECT_EQ(CrvSegSetBez(c.get(), 0), 1);
         CrvEval(c.get(), 0.5f, out);
         EXPECT_FLOAT_EQ(out[1], 2.25f);  // the Bezier midpoint of handles at height 3
         float g[4][4] = {};
         EXPECT_EQ(CrvSegGeom(c.get(), 0, g[0], g[1], g[2], g[3]), 2);
         EXPECT_EQ(CrvSegGeom(c.get(), 1, g[0], g[1], g[2], g[3]), BEZLIN);  // out of range
       }},
      {"insertion after the current point",
       [] {
         CurvePtr c(CrvBeginOpen(LINEAR, 1));
         const float a[1] = {1}, b[1] = {2}, x[1] = {9};
         CrvAddLinPt(c.get(), a);
         // A newly added point becomes the current one, so repeated adding appends.
         EXPECT_EQ(c->current, 0);
         CrvAddLinPt(c.get(), b);
         EXPECT_EQ(c->current, 1);
         EXPECT_EQ(CrvSetCurPoint(c.get(), 0), 1);
         // Goes in behind point 0, which gives 1, 9, 2, and the current index moves on to the new
         // point.
         CrvAddLinPt(c.get(), x);
         ASSERT_EQ(c->numPoints, 3);
         EXPECT_EQ(c->current, 1);
         EXPECT_EQ(c->points[0].position[0], 1);
         EXPECT_EQ(c->points[1].position[0], 9);
         EXPECT_EQ(c->points[2].position[0], 2);
         // Three points have the indices 0 to 2. A refused index leaves the current one alone.
         EXPECT_EQ(CrvSetCurPoint(c.get(), 3), 0);
         EXPECT_EQ(c->current, 1);
       }},
      {"removing points",
       [] {
         CurvePtr c = MakeCurve(BEZIER, 2, false, Row(3));
         EXPECT_EQ(c->current, 2);
         EXPECT_EQ(CrvCptKill(c.get(), 2), 1);  // the current point: current falls with it
         EXPECT_EQ(c->current, 1);
         EXPECT_EQ(c->numSegments, 1);
         EXPECT_EQ(CrvCptKill(c.get(), 5), 0);
         EXPECT_EQ(CrvCptKill(c.get(), -1), 0);
         // The current point is at index 1 and moves down with the removal in front of it.
         EXPECT_EQ(CrvCptKill(c.get(), 0), 1);
         EXPECT_EQ(c->current, 0);
         // Removing the last point also drops the array and sets current to -1, not 0.
         EXPECT_EQ(CrvCptKill(c.get(), 0), 1);
         EXPECT_EQ(c->numPoints, 0);
         EXPECT_EQ(c->points, nullptr);
         EXPECT_EQ(c->current, -1);
         EXPECT_EQ(c->numSegments, 0);
         float out[2];
         // Without segments there is nothing to evaluate.
         EXPECT_EQ(CrvEval(c.get(), 0.5f, out), 0);
         const float p[2] = {4, 4};
         EXPECT_EQ(CrvAddLinPt(c.get(), p), 1);  // an emptied curve starts again at index 0
         EXPECT_EQ(c->current, 0);
       }},
      {"an unknown type keeps no segments when its points go",
       [] {
         CurvePtr c = MakeCurve(BEZIER, 2, true, Row(4));
         // The change to an unknown type is accepted and takes the segments away, while the points
         // stay.
         EXPECT_EQ(CrvChangeType(c.get(), 9), 1);
         EXPECT_EQ(c->numSegments, 0);
         while (c->numPoints) ASSERT_EQ(CrvCptKill(c.get(), 0), 1);
         // Changing the type also works on a curve without points.
         EXPECT_EQ(CrvChangeType(c.get(), CATROM), 1);
       }},
      {"CHOPPING refuses every change",
       [] {
         CurvePtr c = MakeCurve(BEZLIN, 2, false, Row(4));
         // Puts the curve into the CHOPPING state, which lasts until CrvPolyEnd.
         ASSERT_GT(CrvPolyBegin(c.get()), 0);
         const float p[4] = {5, 5, 0, 1};
         CurveStruct* k = c.get();
         EXPECT_EQ(CrvAddPt(k, SEG_BEZIER, p, p, p), 0);
         EXPECT_EQ(CrvAddLinPt(k, p), 0);
         EXPECT_EQ(CrvCptEdit(k, 1, SEG_BEZIER, p, p, p), 0);
         EXPECT_EQ(CrvCptKill(k, 1), 0);
         EXPECT_EQ(CrvChangeType(k, BEZIER), 0);
         EXPECT_EQ(CrvClose(k), 0);
         EXPECT_EQ(CrvOpen(k), 0);
         EXPECT_EQ(CrvSegSetBez(k, 0), 0);
         EXPECT_EQ(CrvSegSetLin(k, 0), 0);
         EXPECT_EQ(CrvLinearStraight(k), 0);
         EXPECT_EQ(CrvLinearSplined(k), 0);
         EXPECT_EQ(CrvEdit(k), 0);
         EXPECT_EQ(CrvStep(k, 4), 0);
         EXPECT_EQ(CrvStride(k, 1, 1), 0);
         EXPECT_EQ(CrvAdaptive(k, 0.1f), 0);
         // Besides returning 0, the refused calls must have left points, type, closing and flags
         // as they were. CHOPPING is the only flag added.
         EXPECT_EQ(k->numPoints, 4);
         EXPECT_EQ(k->type, BEZLIN);
         EXPECT_EQ(k->closed, 0);
         EXPECT_EQ(k->points[0].segFlag, SEG_BEZIER);
         EXPECT_EQ(k->flags, MODIFING | LINE_AS_EDGE | CHOPPING);
         EXPECT_EQ(CrvPolyEnd(k), 1);
         // The same removal that was refused above succeeds once the state has ended.
         EXPECT_EQ(CrvCptKill(k, 1), 1);
       }},
      {"MODIFING needed to add; CrvEnd and CrvEdit",
       [] {
         CurvePtr c(CrvBeginOpen(LINEAR, 2));
         const float p[2] = {1, 1};
         // Clears MODIFING. A second call has nothing to end and returns 0.
         EXPECT_EQ(CrvEnd(c.get()), 1);
         EXPECT_EQ(CrvEnd(c.get()), 0);
         EXPECT_EQ(CrvAddLinPt(c.get(), p), 0);
         EXPECT_EQ(c->numPoints, 0);
         EXPECT_EQ(CrvIsLinearSplined(c.get()), 0);
         // The stride can be set without MODIFING, unlike adding a point.
         EXPECT_EQ(CrvStride(c.get(), 2, 0), 1);
         EXPECT_EQ(CrvEdit(c.get()), 1);
         EXPECT_EQ(c->flags, MODIFING);  // LINE_AS_EDGE and NO_SKIP_STRIDE cleared
         // Answers whether LINE_AS_EDGE is absent, so the result changes from 0 to 1 when CrvEdit
         // clears that flag.
         EXPECT_EQ(CrvIsLinearSplined(c.get()), 1);
         EXPECT_EQ(CrvAddLinPt(c.get(), p), 1);
       }},
      {"points copy only their dimension",
       [] {
         CurvePtr c(CrvBeginOpen(BEZIER, 2));
         // The arrays are longer than the dimension, so that copying too many values would be
         // seen.
         const float in[4] = {1, 2, 3, 4}, pos[4] = {5, 6, 7, 8}, out[4] = {9, 10, 11, 12};
         CrvAddPt(c.get(), SEG_LINEAR, in, pos, out);
         const CurveControlPoint& p = c->points[0];
         EXPECT_EQ(p.position[1], 6);
         // The coordinates beyond the dimension keep the values 0 and 1 and do not take the 7 and
         // 8 passed in.
         EXPECT_EQ(p.position[2], 0);
         EXPECT_EQ(p.position[3], 1);
         EXPECT_EQ(p.segFlag, SEG_LINEAR);
         const float moved[2] = {-1, -2};
         // A null handle means that the stored one stays, as the checks on gi and go confirm.
         // CrvGetPoint is stricter and refuses a null destination.
         EXPECT_EQ(CrvCptEdit(c.get(), 0, SEG_BEZIER, nullptr, moved, nullptr), 1);
         int32_t flag = -1;
         float gi[4] = {0, 0, 42, 42}, gp[4] = {0, 0, 42, 42}, go[4] = {0, 0, 42, 42};
         ASSERT_EQ(CrvGetPoint(c.get(), 0, &flag, gi, gp, go), 1);
         EXPECT_EQ(flag, SEG_BEZIER);
         EXPECT_EQ(gi[0], 1);
         EXPECT_EQ(gp[0], -1);
         EXPECT_EQ(go[1], 10);
         EXPECT_EQ(gp[2], 42);  // beyond the dimension nothing is written
         EXPECT_EQ(CrvGetPoint(c.get(), 0, &flag, gi, nullptr, go), 0);
         EXPECT_EQ(CrvGetPoint(c.get(), 1, &flag, gi, gp, go), 0);
       }},
      {"null curve",
       [] {
         float v[4] = {};
         EXPECT_EQ(CrvEnd(nullptr), 0);
         EXPECT_EQ(CrvEdit(nullptr), 0);
         EXPECT_EQ(CrvChangeType(nullptr, 1), 0);
         EXPECT_EQ(CrvAddLinPt(nullptr, v), 0);
         EXPECT_EQ(CrvNSegments(nullptr), 0);
         EXPECT_EQ(CrvPtUpdate(nullptr, 0), 0);
         EXPECT_EQ(CrvSegGeom(nullptr, 0, v, v, v, v), 0);
         EXPECT_EQ(CrvEval(nullptr, 0, v), 0);
         EXPECT_EQ(CrvIsLinearSplined(nullptr), 0);
         // Has no result to compare, so returning at all is the check.
         CrvKill(nullptr);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A failed ASSERT leaves only the scenario's own lambda, so the remaining rows still run.
    k.run();
  }
}

// Control points that keep every kind of segment away from degenerate shapes.
std::vector<TestPoint> Wavy(int n) {
  std::vector<TestPoint> v;
  for (int i = 0; i < n; ++i) {
    // (i * 37) % 11 jumps between 0 and 10, which puts y between -1 and 1 without a regular slope.
    float x = float(i) * 0.7f, y = float((i * 37) % 11) / 5 - 1, z = float(i % 3) * 0.4f;
    // The handles lie off the position in each coordinate. The flags alternate, so a BEZLIN curve
    // has both straight and Bezier segments.
    v.push_back({{x, y, z, 1}, {x - 0.3f, y + 0.5f, z - 0.2f, 1}, {x + 0.4f, y - 0.6f, z + 0.1f, 1},
                 i % 2 ? SEG_LINEAR : SEG_BEZIER});
  }
  return v;
}

// Every segment's coefficients against the textbook form at t = 0, 0.25, ..., 1.
void ExpectTextbook(const CurveStruct* c) {
  for (int32_t s = 0; s < c->numSegments; ++s) {
    float a[4] = {}, b[4] = {}, cc[4] = {}, d[4] = {};
    // A failure here leaves this helper but not the test that called it.
    ASSERT_EQ(CrvSegCoeffs(c, s, a, b, cc, d), 1);
    for (int i = 0; i <= 4; ++i) {
      double t = i / 4.0;
      Vec4 want = Textbook(c, s, t);
      // Coordinates beyond the dimension are not compared.
      for (int j = 0; j < c->dimension; ++j) {
        // Evaluates a * t^3 + b * t^2 + c * t + d by Horner's scheme. Using double keeps the
        // rounding of the test itself far below the tolerance, which is there for the float
        // coefficients.
        double got = ((a[j] * t + b[j]) * t + cc[j]) * t + d[j];
        EXPECT_NEAR(got, want[size_t(j)], 1e-5) << "segment " << s << " t " << t << " coord " << j;
      }
    }
  }
}

TEST(Crv, CoefficientsMatchTextbookForms) {
  for (int32_t type : {BEZLIN, LINEAR, BEZIER, BSPLINE, CATROM}) {
    for (bool closed : {false, true}) {
      SCOPED_TRACE("type " + std::to_string(type) + (closed ? " closed" : " open"));
      // Six points are enough for segments in all five types, with three left for an open CATROM
      // or BSPLINE curve.
      CurvePtr c = MakeCurve(type, 3, closed, Wavy(6));
      // Without segments the comparison would loop over nothing and pass.
      ASSERT_GT(c->numSegments, 0);
      ExpectTextbook(c.get());
    }
  }
}

// Each edit recomputes only the segments around the point; all of them must still be current.
TEST(Crv, EditsKeepEverySegmentCurrent) {
  for (int32_t type : {BEZLIN, LINEAR, BEZIER, BSPLINE, CATROM}) {
    for (bool closed : {false, true}) {
      SCOPED_TRACE("type " + std::to_string(type) + (closed ? " closed" : " open"));
      CurvePtr c = MakeCurve(type, 2, closed, Wavy(7));
      CurveStruct* k = c.get();
      // The two points swap roles as position and handle between the edits, so that each edit
      // really moves something.
      const float p[4] = {1.5f, 2.5f, 0, 1}, h[4] = {-1, 3, 0, 1};
      // Adding works behind the current point, so this places the new one at index 1.
      ASSERT_EQ(CrvSetCurPoint(k, 0), 1);
      ASSERT_EQ(CrvAddPt(k, SEG_BEZIER, h, p, h), 1);  // inside
      ExpectTextbook(k);
      ASSERT_EQ(CrvSetCurPoint(k, k->numPoints - 1), 1);
      ASSERT_EQ(CrvAddPt(k, SEG_BEZIER, p, h, p), 1);  // after the last point
      ExpectTextbook(k);
      // On a closed curve the segments around point 0 include ones at the end of the array, so the
      // update has to wrap.
      ASSERT_EQ(CrvCptEdit(k, 0, SEG_LINEAR, h, h, p), 1);
      ExpectTextbook(k);
      ASSERT_EQ(CrvCptEdit(k, k->numPoints - 2, SEG_BEZIER, p, h, h), 1);
      ExpectTextbook(k);
      // Seven points and two additions leave nine, and after three removals six remain, still
      // enough for segments in each type.
      ASSERT_EQ(CrvCptKill(k, 0), 1);
      ExpectTextbook(k);
      ASSERT_EQ(CrvCptKill(k, k->numPoints - 1), 1);
      ExpectTextbook(k);
      ASSERT_EQ(CrvCptKill(k, 2), 1);
      ExpectTextbook(k);
      ASSERT_EQ(CrvSegSetBez(k, 1), 1);
      ExpectTextbook(k);
      // Opening or closing changes the number of segments at the ends, so those have to be dropped
      // or computed anew.
      ASSERT_EQ(closed ? CrvOpen(k) : CrvClose(k), 1);
      ExpectTextbook(k);
    }
  }
}

TEST(Crv, ControlPolygonLength) {
  // The control polygon goes (0, 0), (0, 3), (4, 0), (4, 3), with sides of 3, 5 and 3. The LINEAR
  // curve ignores the handles and measures the straight distance, the 5 of a 3-4-5 triangle.
  std::vector<TestPoint> pts = {{{0, 0, 0, 1}, {}, {0, 3, 0, 1}, SEG_BEZIER},
                                {{4, 3, 0, 1}, {4, 0, 0, 1}, {}, SEG_BEZIER}};
  CurvePtr bez = MakeCurve(BEZIER, 2, false, pts);
  CurvePtr lin = MakeCurve(LINEAR, 2, false, pts);
  // The table root is short by under 1.2 %.
  EXPECT_NEAR(bez->points[0].length, 3 + 5 + 3, 11 * 0.012);
  // The approximated root may fall short of the true length but must not exceed it.
  EXPECT_LE(bez->points[0].length, 11.0f);
  EXPECT_NEAR(lin->points[0].length, 5, 5 * 0.012);
}

// Outside [0, 1) a closed curve wraps and an open one holds its ends; no u indexes outside
// the points.
TEST(Crv, EvaluationOutsideTheUnitInterval) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    // Five points give five segments when closed and two when open.
    CurvePtr c = MakeCurve(CATROM, 2, closed, Wavy(5));
    ASSERT_GT(c->numSegments, 1);
    auto at = [&](float u) {
      float out[4] = {};
      EXPECT_EQ(CrvEval(c.get(), u, out), 1) << u;
      return ToVec(out);
    };
    int32_t segs = c->numSegments;
    if (closed) {
      for (float u : {-0.25f, -1.3f, -7.6f, 1.0f, 1.3f, 12.6f}) {
        // Taking away the floor gives the place within one round, for example -1.3 + 2 = 0.7. The
        // tolerance is wider than for the open curve because large parameters lose digits in the
        // float.
        float wrapped = u - std::floor(u);
        EXPECT_LT(Dist(at(u), at(wrapped), 2), 1e-3) << u;
      }
    } else {
      // The ends to hold are the start of the first segment and the end of the last one. The
      // parameter 1.0 already counts as outside, so it has to give that end point.
      Vec4 first = Textbook(c.get(), 0, 0), last = Textbook(c.get(), segs - 1, 1);
      for (float u : {-0.01f, -1.3f, -1e9f}) EXPECT_LT(Dist(at(u), first, 2), 1e-5) << u;
      for (float u : {1.0f, 1.3f, 7.5f, 1e9f}) EXPECT_LT(Dist(at(u), last, 2), 1e-5) << u;
    }
    float out[4] = {};
    EXPECT_EQ(CrvEval(c.get(), std::nanf(""), out), 0);
    EXPECT_EQ(CrvEval(c.get(), INFINITY, out), 0);
    // The parameter itself is finite, but even two segments make it 6e38, beyond the largest float
    // of about 3.4e38. The 1e9 used above stays well inside and is held or wrapped.
    EXPECT_EQ(CrvEval(c.get(), 3e38f, out), 0);  // u * segments overflows
  }
}

}  // namespace
