#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/home.h"
#include "platform/irisgl/gl.h"
#include "tests/warp/mesh/mesh_fixture.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_curve.h"
#include "warp/mesh/mesh_settings.h"

namespace {

using Point = std::array<float, 3>;

class MeshCurveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug = 0;
    mesh_ = MeshCreateMesh();
  }
  void TearDown() override {
    meshfix::FreeAllMeshes();
    Debug = 0;
  }
  // A spline from p0 to p3 with its handles at p1 and p2, horizontal unless told.
  MeshSpline* Curve(Point p0, Point p1, Point p2, Point p3, bool horizontal = true) {
    MeshVertex* b = meshfix::Vertex(mesh_, p0[0], p0[1], p0[2]);
    MeshVertex* e = meshfix::Vertex(mesh_, p3[0], p3[1], p3[2]);
    MeshSpline* s = meshfix::Spline(mesh_, b, e, horizontal);
    memcpy(s->BgnTangent->Point, p1.data(), sizeof(float) * 3);
    memcpy(s->EndTangent->Point, p2.data(), sizeof(float) * 3);
    return s;
  }
  // A straight spline with its handles at the thirds: its parameter is proportional to length.
  MeshSpline* Straight(Point p0, Point p3, bool horizontal = true) {
    Point p1, p2;
    for (int k = 0; k < 3; ++k) {
      p1[k] = p0[k] + (p3[k] - p0[k]) / 3;
      p2[k] = p0[k] + 2 * (p3[k] - p0[k]) / 3;
    }
    p1[2] = p2[2] = 0;
    return Curve(p0, p1, p2, p3, horizontal);
  }
  MeshMesh* mesh_ = nullptr;
};

// The Bezier point in double precision, as the test's own reference.
Point Bezier(const float c[4][3], double u) {
  const double s = 1 - u;
  Point out{};
  for (int k = 0; k < 2; ++k)
    out[k] = float(s * s * s * c[0][k] + 3 * u * s * s * c[1][k] + 3 * u * u * s * c[2][k] +
                   u * u * u * c[3][k]);
  out[2] = float(c[0][2] + u * (c[3][2] - c[0][2]));
  return out;
}

Point Evaluate(const MeshSpline* s, float u) {
  Point out{-99, -99, -99};
  MeshSplineEvaluate(u, s, out.data());
  return out;
}

TEST_F(MeshCurveTest, SplinePointsClampTheParameterAndInterpolateDepthLinearly) {
  // Handle depths are never used.
  MeshSpline* s = Curve({0, 0, 2}, {2, 5, 100}, {7, -4, -100}, {9, 3, 6});
  float c[4][3];
  MeshSplineControlPoints(s, c);
  struct Case {
    float u;
    Point expected;
  } const cases[] = {{-0.5f, {0, 0, 2}}, {0, {0, 0, 2}},         {2, {9, 3, 6}},
                     {1, {9, 3, 6}},     {0.5f, Bezier(c, 0.5)}, {0.25f, Bezier(c, 0.25)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.u);
    EXPECT_EQ(Evaluate(s, k.u), k.expected);
  }
  EXPECT_EQ(Evaluate(s, 0.5f)[2], 4.0f);
  EXPECT_EQ(Evaluate(nullptr, 0.5f), (Point{-99, -99, -99}));
}

TEST_F(MeshCurveTest, NearestParameterIsTheFirstLocalMinimumFromTheBegin) {
  MeshSpline* line = Straight({0, 0, 0}, {10, 0, 0});
  // Up from (0, 0), across and down to (10, 0): a target nearest the end vertex still gives 0
  // when the walk from the begin vertex first moves away from it.
  MeshSpline* arch = Curve({0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0});
  struct Case {
    const char* what;
    MeshSpline* spline;
    float x, y;
    float expected, tolerance;
  } const cases[] = {
      {"beyond the end", line, 20, 3, 1.0f, 0},   {"behind the begin", line, -5, 1, 0, 0},
      {"at the begin", line, 0, 0, 0, 0},         {"above the middle", line, 4, 2, 0.4f, 0.0011f},
      {"near the arch's end", arch, 6, -1, 0, 0}, {"above the arch", arch, 5, 9, 0.5f, 0.0011f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float target[2] = {c.x, c.y};
    const float u = MeshSplineNearestParameter(c.spline, target);
    if (c.tolerance == 0)
      EXPECT_EQ(u, c.expected);
    else
      EXPECT_NEAR(u, c.expected, c.tolerance);
  }
  float result[3] = {-1, -1, -1};
  const float target[2] = {4, 2};
  EXPECT_EQ(MeshSplineVector(nullptr, target, result), -1);
  EXPECT_EQ(result[0], -1);
  EXPECT_EQ(MeshSplineVector(line, target, result), 0);
  EXPECT_NEAR(result[0], 4, 0.011);
  EXPECT_NEAR(result[1], 0, 1e-5);
}

TEST_F(MeshCurveTest, EdgePointsComeFromTheSplineWhoseSegmentCoversThem) {
  // Two splines along y = 0 whose facing segments split the edge differently by side; the
  // second begins at a vertex of its own, so that which spline answered shows.
  MeshSpline* first = Straight({0, 0, 0}, {10, 0, 0});
  MeshSpline* second = Straight({20, 0, 0}, {30, 0, 0});
  MeshEdge* edge = meshfix::Edge(mesh_, {first, second});
  first->LeftSideSegment.min = 0, first->LeftSideSegment.max = 0.5f;
  second->LeftSideSegment.min = 0.5f, second->LeftSideSegment.max = 1;
  first->RightSideSegment.min = 0, first->RightSideSegment.max = 0.8f;
  second->RightSideSegment.min = 0.8f, second->RightSideSegment.max = 1;
  struct Case {
    float w;
    int32_t side;
    float x;  // NAN: no spline covers w
  } const cases[] = {
      // Bottom and right sides face the left segments.
      {0.25f, HD, 5},
      {0.5f, HD, 10},
      {0.50005f, HD, 10},
      {0.75f, HD, 25},
      {-1, HD, 0},
      {2, HD, 30},
      {0.5f, VR, 10},
      {0.9f, VR, 28},
      // Left and top sides face the right segments.
      {0.5f, HU, 6.25f},
      {0.8f, HU, 10},
      {0.9f, VL, 25},
      {0.5f, 7, NAN},
  };
  Debug = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "w " << c.w << " side " << c.side);
    float result[3] = {-99, -99, -99};
    testing::internal::CaptureStderr();
    MeshEdgeEvaluate(c.w, edge, c.side, result);
    const std::string report = testing::internal::GetCapturedStderr();
    if (std::isnan(c.x)) {
      EXPECT_EQ(result[0], -99);
      EXPECT_EQ(report, "Can not find spline\n\n");
    } else {
      EXPECT_NEAR(result[0], c.x, 1e-4);
      EXPECT_EQ(report, "");
    }
  }
  // A gap between the segments.
  second->LeftSideSegment.min = 0.6f;
  float result[3] = {-99, -99, -99};
  testing::internal::CaptureStderr();
  MeshEdgeEvaluate(0.55f, edge, HD, result);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can not find spline\n\n");
  EXPECT_EQ(result[0], -99);
}

TEST_F(MeshCurveTest, ChainPointsFollowTheSplitRangesOfTheSplines) {
  // Chains right along x and up along y from 0 through 2 and 7 to 10, with the parts
  // 0 .. 0.2, 0.2 .. 0.7 and 0.7 .. 1 of the curve they were split from. The walk goes on
  // through each spline's end vertex, while each spline begins at a vertex of its own moved
  // off the axis by its number, so that the spline that answered shows at the boundaries.
  const float at[4] = {0, 2, 7, 10};
  const float range[4] = {0, 0.2f, 0.7f, 1};
  struct Chain {
    bool horizontal;
    MeshVertex* start;
    MeshVertex* end;
  } chains[2];
  for (int h = 0; h < 2; ++h) {
    const bool horizontal = h == 0;
    const auto point = [&](float along, float off) {
      return horizontal ? meshfix::Vertex(mesh_, along, off) : meshfix::Vertex(mesh_, off, along);
    };
    MeshVertex* previousEnd = nullptr;
    for (int k = 0; k < 3; ++k) {
      MeshVertex* b = point(at[k], float(k));
      MeshVertex* e = point(at[k + 1], float(k));
      MeshSpline* s = meshfix::Spline(mesh_, b, e, horizontal);
      s->gmin = range[k], s->gmax = range[k + 1];
      if (previousEnd != nullptr)
        previousEnd->spline[horizontal ? PR : PU] = s;
      else
        chains[h].start = b;
      previousEnd = e;
    }
    chains[h] = {horizontal, chains[h].start, previousEnd};
  }
  struct Case {
    float r;
    float along;  // NAN: not found
    float off;    // the number of the spline that answers
  } const cases[] = {{0.1f, 1, 0},     {0.2f, 2, 1}, {0.45f, 4.5f, 1}, {0.7f, 7, 2},
                     {0.85f, 8.5f, 2}, {-1, 0, 0},   {1, NAN, 0},      {5, NAN, 0}};
  Debug = 1;
  for (int32_t side : {VL, VR, HD, HU}) {
    const Chain& chain = chains[side == VL || side == VR ? 1 : 0];
    const int axis = chain.horizontal ? 0 : 1;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "side " << side << " r " << c.r);
      float result[3] = {-99, -99, -99};
      testing::internal::CaptureStderr();
      MeshChainEvaluate(c.r, chain.start, chain.end, side, result);
      const std::string report = testing::internal::GetCapturedStderr();
      if (std::isnan(c.along)) {
        EXPECT_EQ(result[axis], -99);
        EXPECT_EQ(report, "Can not find spline\n\n");
      } else {
        EXPECT_NEAR(result[axis], c.along, 1e-4);
        EXPECT_NEAR(result[1 - axis], c.off, 1e-5);
        EXPECT_EQ(report, "");
      }
    }
  }
  // Starting at the end vertex, or where the chain has no spline in the walking direction.
  for (MeshVertex* start : {chains[0].end, chains[1].start}) {
    float result[3] = {-99, -99, -99};
    testing::internal::CaptureStderr();
    MeshChainEvaluate(0.5f, start, chains[0].end, HD, result);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can not find spline\n\n");
    EXPECT_EQ(result[0], -99);
  }
}

// Control points of curves of different shapes: a line, an arch, an S and a loop.
constexpr float Shapes[][4][3] = {
    {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}},
    {{-5, 0, 0}, {-5, 8, 0}, {5, 8, 0}, {5, 0, 0}},
    {{0, 0, 0}, {10, 0, 0}, {-10, 10, 0}, {0, 10, 0}},
    {{-4, -4, 0}, {9, 6, 0}, {-9, 6, 0}, {4, -4, 0}},
};

TEST_F(MeshCurveTest, ForwardDifferencesFollowTheCurve) {
  for (const auto& shape : Shapes) {
    SCOPED_TRACE(shape[1][0]);
    float coefficients[4][3], d[4][3];
    MeshBezierCoefficients(coefficients, shape);
    EXPECT_EQ(coefficients[3][0], shape[0][0]);
    const float steps[3] = {0.01f, 0.01f * 0.01f, 0.01f * 0.01f * 0.01f};
    MeshForwardDiffSetup(d, coefficients, steps);
    double worst = 0;
    for (int k = 1; k <= 100; ++k) {
      MeshForwardDiffStep(d);
      const Point want = Bezier(shape, k / 100.0);
      worst =
          std::fmax(worst, std::fmax(std::fabs(d[0][0] - want[0]), std::fabs(d[0][1] - want[1])));
    }
    EXPECT_LT(worst, 1e-4);
  }
  // A spline's own differences use its mesh's step: SplineStep steps reach the end vertex.
  MeshSetSplineDrawing(mesh_, 4);
  MeshSpline* s = Curve({0, 0, 0}, {10, 0, 0}, {-10, 10, 0}, {0, 10, 0});
  s->Fmodified = 1;
  MeshSplineForwardDiff(s);
  EXPECT_FALSE(s->Fmodified);
  EXPECT_EQ(s->ForwardDiff[0][0], 0);
  float d[4][3];
  memcpy(d, s->ForwardDiff, sizeof d);
  for (int k = 1; k <= 4; ++k) {
    MeshForwardDiffStep(d);
    float want[3];
    MeshSplineEvaluate(k * 0.25f, s, want);
    EXPECT_NEAR(d[0][0], want[0], 1e-5) << k;
    EXPECT_NEAR(d[0][1], want[1], 1e-5) << k;
  }
}

TEST_F(MeshCurveTest, SplittingGivesTwoCurvesThatFollowTheWhole) {
  const float c[4][3] = {{0, 0, 2}, {10, 0, 50}, {-10, 10, 50}, {0, 10, 6}};
  float left[4][3], right[4][3];
  memset(left, 0x7f, sizeof left);
  memset(right, 0x7f, sizeof right);
  MeshBezierSplit(c, 0, left, right);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(left[k][0], c[0][0]) << k;
    EXPECT_EQ(left[k][1], c[0][1]) << k;
    EXPECT_EQ(right[k][0], c[k][0]) << k;
    EXPECT_EQ(right[k][1], c[k][1]) << k;
  }
  EXPECT_EQ(left[0][2], 2);
  EXPECT_EQ(left[3][2], 2);

  for (float u : {0.5f, 0.3f}) {
    SCOPED_TRACE(u);
    MeshBezierSplit(c, u, left, right);
    const Point mid = Bezier(c, u);
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(left[3][k], mid[k], 1e-5);
      EXPECT_EQ(left[3][k], right[0][k]);
    }
    EXPECT_FLOAT_EQ(left[3][2], 2 + u * 4);
    EXPECT_EQ(right[0][2], left[3][2]);
    EXPECT_EQ(left[0][2], 2);
    EXPECT_EQ(right[3][2], 6);
    // The halves run along the whole curve.
    for (double t : {0.25, 0.5, 0.75}) {
      const Point a = Bezier(left, t), b = Bezier(c, t * u);
      const Point e = Bezier(right, t), f = Bezier(c, u + t * (1 - u));
      for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(a[k], b[k], 1e-5);
        EXPECT_NEAR(e[k], f[k], 1e-5);
      }
    }
  }
}

// An off-screen window with one unit a pixel.
class MeshDrawTest : public ::testing::Test {
 protected:
  static constexpr int W = 128, H = 32;
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(W, H);
    prefposition(0, W - 1, 0, H - 1);
    noborder();
    gid_ = winopen("mesh");
    ASSERT_GT(gid_, 0);
    RGBmode();
    singlebuffer();
    gconfig();
    ortho2(-0.5f, W - 0.5f, -0.5f, H - 0.5f);
  }
  void TearDown() override { winclose(gid_); }
  // The columns of row y that are lit.
  static std::vector<int> LitColumns(int y) {
    std::vector<uint32_t> px(size_t(W) * H);
    lrectread(0, 0, W - 1, H - 1, px.data());
    std::vector<int> lit;
    for (int x = 0; x < W; ++x)
      if (px[size_t(y) * W + size_t(x)] & 0xffffff) lit.push_back(x);
    return lit;
  }
  int32_t gid_ = 0;
};

TEST_F(MeshDrawTest, ALineOfNSegmentsEndsNStepsOnAndLeavesTheDifferences) {
  // From (2, 5) in steps of 8 along x: n segments reach x = 2 + 8 n.
  for (int32_t n : {10, 3, 1}) {
    SCOPED_TRACE(n);
    cpack(0);
    clear();
    cpack(0xffffffff);
    const float d[4][3] = {{2, 5, 0}, {8, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    float copy[4][3];
    memcpy(copy, d, sizeof d);
    MeshDrawForwardDiff(n, d);
    EXPECT_EQ(memcmp(copy, d, sizeof d), 0);
    const std::vector<int> lit = LitColumns(5);
    ASSERT_FALSE(lit.empty());
    EXPECT_EQ(lit.front(), 2);
    EXPECT_GE(lit.back(), 2 + 8 * n - 1);
    EXPECT_LE(lit.back(), 2 + 8 * n);
    EXPECT_EQ(int(lit.size()), lit.back() - lit.front() + 1);
  }
}

}  // namespace
