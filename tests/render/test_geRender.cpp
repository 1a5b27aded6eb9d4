// Adaptive subdivided drawing, read back from the graphics layer's call log: leaf strips and
// their vertex order, the rotation and its ties, normals and texture coordinates, the depth
// limit, the quadrilateral pairs, leaf counts of chosen screen lengths and the guards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/geRender.h"
#include "tests/render/ge_draw_fixture.h"

namespace {

using V = std::array<float, 3>;

struct GeRender : GeDraw {};

// Leaves of kind k with n vertices each.
int countLeaves(const std::vector<Primitive>& ps, const std::string& kind, size_t n) {
  int count = 0;
  for (const auto& p : ps) count += p.kind == kind && p.vertices.size() == n;
  return count;
}

TEST_F(GeRender, InitAndExitSwitchNormalisation) {
  CallLog log;
  geRenderInit();
  geRenderExit();
  EXPECT_EQ(argsOf(log.calls, "nmode"), (std::vector<std::vector<double>>{{NNORMALIZE}, {NAUTO}}));
}

TEST_F(GeRender, ShortTriangleIsOneStripUnchanged) {
  geRenderSetAccuracy(4);
  // P0-P1 is the longest edge, so the corners keep their order.
  const float p0[3] = {0, 0, 0}, p1[3] = {3, 0, 0}, p2[3] = {1, 2, 0};
  const float n0[3] = {0, 0, 1}, n1[3] = {0, 1, 0}, n2[3] = {1, 0, 0};
  const float t0[2] = {0, 0}, t1[2] = {1, 0}, t2[2] = {0, 1};
  CallLog log;
  geRenderTriangle(p0, p1, p2, n0, n1, n2, t0, t1, t2);
  const auto ps = primitivesOf(log.calls);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].kind, "tmesh");
  EXPECT_EQ(ps[0].vertices, (std::vector<V>{{0, 0, 0}, {3, 0, 0}, {1, 2, 0}}));
  EXPECT_EQ(ps[0].normals, (std::vector<std::vector<float>>{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));
  EXPECT_EQ(ps[0].uvs, (std::vector<std::vector<float>>{{0, 0}, {1, 0}, {0, 1}}));
  // Each vertex: normal, texture point, position.
  std::vector<std::string> names;
  for (const auto& c : log.calls) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"bgntmesh", "n3f", "t2f", "v3f", "n3f", "t2f", "v3f",
                                             "n3f", "t2f", "v3f", "endtmesh"}));
}

// Longest edge between a and 2a, the other two shorter than a: V0, M, V2, V1, whatever corner
// the longest edge starts at.
TEST_F(GeRender, OneHalvingIsAFourVertexStrip) {
  geRenderSetAccuracy(4);  // a^2 16, 4a^2 64
  const float a[3] = {0, 0, 0}, b[3] = {6, 0, 0}, c[3] = {3, 1, 0};
  const float na[3] = {0, 0, 1}, nb[3] = {0, 1, 0}, nc[3] = {1, 0, 0};
  const float ta[2] = {0, 0}, tb[2] = {1, 0}, tc[2] = {0.5f, 1};
  struct Order {
    const float *p0, *p1, *p2, *n0, *n1, *n2, *t0, *t1, *t2;
  };
  for (const Order& o : {Order{a, b, c, na, nb, nc, ta, tb, tc}, Order{c, a, b, nc, na, nb, tc, ta, tb},
                         Order{b, c, a, nb, nc, na, tb, tc, ta}}) {
    CallLog log;
    geRenderTriangle(o.p0, o.p1, o.p2, o.n0, o.n1, o.n2, o.t0, o.t1, o.t2);
    const auto ps = primitivesOf(log.calls);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].vertices, (std::vector<V>{{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {6, 0, 0}}));
    EXPECT_EQ(ps[0].normals[1], (std::vector<float>{0, 0.5f, 0.5f})) << "mean, not renormalised";
    EXPECT_EQ(ps[0].uvs[1], (std::vector<float>{0.5f, 0}));
    EXPECT_EQ(ps[0].normals[3], (std::vector<float>{0, 1, 0}));
  }
  // An other edge not shorter than a: split further instead.
  const float tall[3] = {3, 4, 0};
  CallLog log;
  geRenderTriangle(a, b, tall, na, nb, nc, nullptr, nullptr, nullptr);
  EXPECT_GT(primitivesOf(log.calls).size(), 1u);
}

// Lengths handed straight to the routine, short enough to draw at once: the first corner
// drawn shows the rotation.
TEST_F(GeRender, RotationTies) {
  geRenderSetAccuracy(100);
  const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const geProjected r = {0, 0, 1, 0, 0};
  struct Case {
    float d01, d12, d20;
    float first;  // x + 2y of the first corner drawn: 0 P0, 1 P1, 2 P2
  };
  for (const Case& c : {Case{5, 5, 5, 0}, Case{5, 3, 5, 0}, Case{5, 5, 3, 0}, Case{3, 5, 5, 1},
                        Case{3, 5, 4, 1}, Case{3, 4, 5, 2}}) {
    CallLog log;
    SubdivTriangleRender2(p[0], p[1], p[2], &r, &r, &r, p[0], p[1], p[2], nullptr, nullptr, nullptr,
                          c.d01, c.d12, c.d20);
    const auto ps = primitivesOf(log.calls);
    ASSERT_EQ(ps.size(), 1u);
    const V v = ps[0].vertices[0];
    EXPECT_EQ(v[0] + 2 * v[1], c.first) << c.d01 << " " << c.d12 << " " << c.d20;
  }
}

TEST_F(GeRender, NullNormalOrTextureSendsNone) {
  geRenderSetAccuracy(1);
  const float p0[3] = {0, 0, 0}, p1[3] = {8, 0, 0}, p2[3] = {0, 8, 0};
  const float n[3] = {0, 0, 1};
  const float t[2] = {0, 0};
  {
    CallLog log;
    geRenderTriangle(p0, p1, p2, nullptr, n, n, t, t, t);
    EXPECT_EQ(log.count("n3f"), 0u);
    EXPECT_GT(log.count("t2f"), 0u);
    EXPECT_EQ(log.count("t2f"), log.count("v3f"));
  }
  {
    CallLog log;
    geRenderTriangle(p0, p1, p2, n, n, n, nullptr, t, t);
    EXPECT_EQ(log.count("t2f"), 0u);
    EXPECT_EQ(log.count("n3f"), log.count("v3f"));
  }
  // The texture pointer of the corner drawn first decides.
  const geProjected r = {0, 0, 1, 0, 0};
  CallLog log;
  SubdivTriangleRender2NoN(p0, p1, p2, &r, &r, &r, t, nullptr, t, 0, 1, 0);
  EXPECT_EQ(log.count("t2f"), 0u);
  EXPECT_EQ(log.count("v3f"), 3u);
}

// A right isosceles triangle halves into two of half the squared hypotenuse, so its leaves
// are 2 L^2 / h^2 triangles where h^2 is the squared hypotenuse at which they stop.
TEST_F(GeRender, LeafCountsOfChosenLengths) {
  const float p0[3] = {0, 0, 0}, p1[3] = {8, 0, 0}, p2[3] = {0, 8, 0};
  const float n[3] = {0, 0, 1};
  struct Case {
    float accuracy;
    int strips;
    size_t vertices;
  };
  // a 1: stops at h^2 1 (at h^2 2 the legs are not below a): 128 single triangles.
  // a 1.1: at h^2 2 the legs (1) are below a^2 1.21: 64 strips of two triangles.
  // a 0 is raised to 0.5: stops at h^2 0.25: 512 single triangles.
  // a 8: h^2 128 is below 4a^2 but the legs are not below a: one split, two triangles.
  for (const Case& c : {Case{1, 128, 3}, Case{1.1f, 64, 4}, Case{0, 512, 3}, Case{-3, 512, 3},
                        Case{NAN, 512, 3}, Case{8, 2, 3}}) {
    geRenderSetAccuracy(c.accuracy);
    CallLog log;
    geRenderTriangle(p0, p1, p2, n, n, n, nullptr, nullptr, nullptr);
    const auto ps = primitivesOf(log.calls);
    EXPECT_EQ(int(ps.size()), c.strips) << c.accuracy;
    EXPECT_EQ(countLeaves(ps, "tmesh", c.vertices), c.strips) << c.accuracy;
    // The leaves cover the triangle: their areas add up to its area.
    double area = 0;
    for (const auto& p : ps)
      for (size_t k = 2; k < p.vertices.size(); ++k) {
        const V &a = p.vertices[k - 2], &b = p.vertices[k - 1], &d = p.vertices[k];
        area += std::fabs((b[0] - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (b[1] - a[1])) / 2;
      }
    EXPECT_DOUBLE_EQ(area, 32.0) << c.accuracy;
  }
  EXPECT_EQ(geRenderDepth.triangle, 0);
}

// Started at depth 39, the triangle splits once at 40; both halves are too long at 41, print
// an overflow line each and are drawn unsplit.
TEST_F(GeRender, DepthOverflowDrawsUnsplitAndGoesOn) {
  geRenderSetAccuracy(1);
  const float p0[3] = {0, 0, 0}, p1[3] = {8, 0, 0}, p2[3] = {0, 8, 0};
  const float n[3] = {0, 0, 1};
  for (int normals = 0; normals < 2; ++normals) {
    geRenderDepth = {39, 39, 0};
    CallLog log;
    testing::internal::CaptureStdout();
    geRenderTriangle(p0, p1, p2, normals ? n : nullptr, n, n, nullptr, nullptr, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string name = normals ? "SubdivTriangleRender2" : "SubdivTriangleRender2NoN";
    const std::string line = name + ": level overflow 41 > 40\n";
    EXPECT_EQ(out, line + line);
    const auto ps = primitivesOf(log.calls);
    ASSERT_EQ(ps.size(), 2u);
    // The halves (P1, M, P0) and (M, P2, P0), each drawn from its longest edge.
    EXPECT_EQ(ps[0].vertices, (std::vector<V>{{0, 0, 0}, {8, 0, 0}, {4, 4, 0}}));
    EXPECT_EQ(ps[1].vertices, (std::vector<V>{{0, 8, 0}, {0, 0, 0}, {4, 4, 0}}));
    EXPECT_EQ(geRenderDepth.triangle, 39);
    EXPECT_EQ(geRenderDepth.triangleNoN, 39);
  }
  geRenderDepth = {0, 0, 39};
  const float q[4][3] = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}};
  CallLog log;
  testing::internal::CaptureStdout();
  geRenderQuadriliteral(q[0], q[1], q[2], q[3], n, n, n, n, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "SubdivQuadriliteralRender: level overflow 41 > 40\n"
            "SubdivQuadriliteralRender: level overflow 41 > 40\n");
  EXPECT_EQ(primitivesOf(log.calls).size(), 2u);
  EXPECT_EQ(geRenderDepth.quadriliteral, 39);
}

TEST_F(GeRender, QuadriliteralStrips) {
  const float n[3] = {0, 0, 1};
  auto draw = [&](float w, float h) {
    const float q[4][3] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    CallLog log;
    geRenderQuadriliteral(q[0], q[1], q[2], q[3], n, n, n, n, nullptr, nullptr, nullptr, nullptr);
    return primitivesOf(log.calls);
  };
  geRenderSetAccuracy(4);  // a^2 16, 4a^2 64
  auto small = draw(3, 2);
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].kind, "qstrip");
  EXPECT_EQ(small[0].vertices, (std::vector<V>{{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {3, 2, 0}}));
  // Equal pairs: P0-P1 and P2-P3 are split, strip P3, P0, M23, M01, P2, P1.
  auto square = draw(6, 6);
  ASSERT_EQ(square.size(), 1u);
  EXPECT_EQ(square[0].vertices,
            (std::vector<V>{{0, 6, 0}, {0, 0, 0}, {3, 6, 0}, {3, 0, 0}, {6, 6, 0}, {6, 0, 0}}));
  // P1-P2 and P3-P0 longer: strip P0, P1, M30, M12, P3, P2.
  auto tall = draw(3, 6);
  ASSERT_EQ(tall.size(), 1u);
  EXPECT_EQ(tall[0].vertices,
            (std::vector<V>{{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {3, 3, 0}, {0, 6, 0}, {3, 6, 0}}));
  EXPECT_EQ(tall[0].normals[2], (std::vector<float>{0, 0, 1}));
  // A 32-pixel square: 1-pixel leaves at a = 1, 2-pixel squares of two halves at a = 1.5.
  geRenderSetAccuracy(1);
  auto fine = draw(32, 32);
  EXPECT_EQ(countLeaves(fine, "qstrip", 4), 32 * 32);
  EXPECT_EQ(fine.size(), size_t(32 * 32));
  geRenderSetAccuracy(1.5f);
  auto coarse = draw(32, 32);
  EXPECT_EQ(countLeaves(coarse, "qstrip", 6), 16 * 16);
  EXPECT_EQ(coarse.size(), size_t(16 * 16));
  EXPECT_EQ(geRenderDepth.quadriliteral, 0);
}

// A corner on or behind the eye plane gives no screen lengths: the piece is drawn unsplit.
TEST_F(GeRender, CornerBehindTheEyeIsDrawnUnsplit) {
  Matrix m = {{1.0f / 64, 0, 0, 0}, {0, 1.0f / 64, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};  // z' = z
  loadmatrix(m);
  geRenderInit();
  geRenderSetAccuracy(1);
  const float n[3] = {0, 0, 1};
  for (float z : {0.0f, -1.0f}) {
    const float p0[3] = {0, 0, z}, p1[3] = {1000, 0, 1}, p2[3] = {0, 1000, 1}, p3[3] = {1000, 1000, 1};
    CallLog log;
    geRenderTriangle(p0, p1, p2, n, n, n, nullptr, nullptr, nullptr);
    geRenderQuadriliteral(p0, p1, p3, p2, n, n, n, n, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(primitivesOf(log.calls).size(), 2u) << z;
  }
}

// A piece seen from very close splits into no more than the leaf budget (and the halves
// still pending when it runs out).
TEST_F(GeRender, LeafBudgetEndsAHugePiece) {
  const int64_t budget = geRenderMaxLeaves;
  geRenderMaxLeaves = 1000;
  geRenderSetAccuracy(1);
  const float p0[3] = {0, 0, 0}, p1[3] = {1e6f, 0, 0}, p2[3] = {0, 1e6f, 0};
  const float n[3] = {0, 0, 1};
  CallLog log;
  // The first pieces down reach the depth limit before any leaf is drawn.
  testing::internal::CaptureStdout();
  geRenderTriangle(p0, p1, p2, n, n, n, nullptr, nullptr, nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("level overflow 41 > 40"), std::string::npos);
  const size_t leaves = primitivesOf(log.calls).size();
  EXPECT_GE(leaves, 1000u);
  EXPECT_LE(leaves, 1000u + 2 * geRenderMaxDepth);
  geRenderMaxLeaves = budget;
}

}  // namespace
