/*
 * Checks the line drawings of a patch: handles, outline, tangents, grid lines, bilinear lines and
 * normals. The nets and the larger grid carry their own identity, because a point's number is
 * stored in its coordinates. A CallLog records the graphics calls a drawing makes and Primitives
 * groups them, so the tests can turn recorded coordinates back into point numbers and compare what
 * was drawn and in what order. Refused input must leave the log empty.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "channels/chCamera.h"
#include "channels/math.h"
#include "scene/coPatch.h"
#include "tests/scene/patch_fixture.h"

using patchfix::CallLog;
using patchfix::Grid;
using patchfix::Net;
using patchfix::Primitive;
using patchfix::Primitives;

namespace {

// Control point k at (k / 100, k / 1000, 0): every point of a drawing names its own number.
CoPatchControlNet NumberedNet() {
  // Indices i and j give k = 4 * i + j, so (3, 0) is point 12 with x = 0.12. The expected point
  // lists below rely on this order.
  return Net([](int i, int j) {
    const int k = 4 * i + j;
    return std::vector<float>{float(k) / 100.0f, float(k) / 1000.0f, 0.0f};
  });
}
// Adding a half rounds to the nearest number; truncation alone would turn an x stored slightly
// below 0.12 into 11. This suits the non-negative numbers used here.
int PointOf(double x) { return int(x * 100.0 + 0.5); }

std::vector<int> PointsOf(const Primitive& p) {
  std::vector<int> out;
  for (const auto& v : p.named("v3f")) out.push_back(PointOf(v.args.at(0)));
  return out;
}

// A camera whose combined matrix is the identity, over a viewport of the given size.
struct Camera {
  ChCameraStruct camera;
  Camera(int16_t width, int16_t height) {
    // The viewport starts away from zero, so its size has to come from the difference of its
    // edges: 410 - 10 for a width of 400, not 410.
    ChCameraSetViewport(&camera, 10, int16_t(10 + width), 20, int16_t(20 + height));
    MathMatrixIdentity(camera.matrix);
  }
};

TEST(CoPatchWire, HandlesOfEachModeUnderTheirNumbers) {
  const CoPatchControlNet net = NumberedNet();
  Camera camera(400, 300);
  struct Case {
    int32_t mode, index;
    std::vector<int> names;  // pick names in order; -1 for an unnamed handle
  };
  // Index -1 draws and names a whole set: the four corners in mode 2, followed by the eight other
  // border points in mode 4. The inner handles 5, 6, 9 and 10 are left out of that set, yet 5 can
  // still be drawn by its own index.
  const std::vector<Case> cases = {
      {2, -1, {0, 3, 12, 15}},
      {4, -1, {0, 3, 12, 15, 1, 2, 4, 7, 8, 11, 13, 14}},
      {4, 5, {-1}},
      {2, 15, {-1}},
      {4, 16, {}},
      {4, -2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " index " << c.index);
    CallLog log;
    CoPatchDrawHandles(&camera.camera, MathIdentityMatrix, &net, c.mode, c.index);
    const auto handles = Primitives(log.calls);
    ASSERT_EQ(handles.size(), c.names.size());
    EXPECT_EQ(log.count("loadname"), c.index == -1 ? c.names.size() : 0u);
    for (size_t i = 0; i < handles.size(); ++i) {
      const auto& r = handles[i].calls.at(0).args;
      EXPECT_EQ(handles[i].name, c.names[i]);
      // Handle h stands for control point (h mod 4) * 4 + h / 4.
      const int h = c.index == -1 ? c.names[i] : c.index;
      // Handles are numbered across the net the other way from control points: handle 7 gives 3 *
      // 4 + 1, which is point 13.
      EXPECT_EQ(PointOf((r[0] + r[2]) / 2), (h % 4) * 4 + h / 4) << "handle " << h;
    }
  }
}

// 5 pixels across in the -1..1 projection: 2 units span the viewport's width or height.
TEST(CoPatchWire, HandlesAreFivePixelSquaresInAnyViewport) {
  const CoPatchControlNet net = NumberedNet();
  // At 400 by 200, five pixels are 0.025 units across and 0.05 up, so a square on screen has
  // unequal sides in projected units.
  for (auto [w, h] : {std::pair<int16_t, int16_t>{400, 200}, {300, 300}, {120, 480}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    Camera camera(w, h);
    CallLog log;
    CoPatchDrawHandles(&camera.camera, MathIdentityMatrix, &net, 2, 0);
    ASSERT_EQ(log.count("rectf"), 1u);
    const auto& r = log.calls.back().args;
    EXPECT_NEAR((r[2] - r[0]) * w / 2, 5.0, 1e-4);
    EXPECT_NEAR((r[3] - r[1]) * h / 2, 5.0, 1e-4);
  }
  // The surface's matrix comes first: a translation moves every handle.
  Camera camera(400, 300);
  MathMatrix moved;
  MathMatrixIdentity(moved);
  // The translation sits in the last row of the matrix. Handle 12 is point 3 at x = 0.03, so its
  // centre must land at 0.53.
  moved[3][0] = 0.5f;
  CallLog log;
  CoPatchDrawHandles(&camera.camera, moved, &net, 2, 12);
  ASSERT_EQ(log.count("rectf"), 1u);
  EXPECT_NEAR((log.calls.back().args[0] + log.calls.back().args[2]) / 2, 0.5 + 0.03, 1e-5);
  // A viewport with no width draws nothing.
  Camera flat(0, 300);
  CallLog none;
  CoPatchDrawHandles(&flat.camera, MathIdentityMatrix, &net, 4, -1);
  EXPECT_TRUE(none.calls.empty());
}

TEST(CoPatchWire, OutlineAndTangentLines) {
  const CoPatchControlNet net = NumberedNet();
  {
    CallLog log;
    CoPatchDrawWireFrame(&net, 2);
    const auto lines = Primitives(log.calls);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, "closedline");
    EXPECT_EQ(lines[0].name, -1);
    EXPECT_EQ(PointsOf(lines[0]), (std::vector<int>{0, 12, 15, 3}));
  }
  {
    CallLog log;
    CoPatchDrawWireFrame(&net, 4);
    const auto lines = Primitives(log.calls);
    ASSERT_EQ(lines.size(), 4u);
    // Each line has a corner as its middle point and ends at that corner's two neighbours on the
    // border, as corner 0 does between 1 and 4.
    const std::vector<std::vector<int>> want = {{1, 0, 4}, {8, 12, 13}, {2, 3, 7}, {11, 15, 14}};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(lines[i].kind, "line");
      EXPECT_EQ(lines[i].name, -1);
      EXPECT_EQ(PointsOf(lines[i]), want[i]);
    }
  }
  for (int32_t mode : {0, 1, 3, 5}) {
    CallLog log;
    CoPatchDrawWireFrame(&net, mode);
    EXPECT_TRUE(log.calls.empty()) << "mode " << mode;
  }
}

TEST(CoPatchWire, QuickGridLinesAndOutline) {
  Grid g = Grid::Quick(720, 486, 10);
  // Columns fall at pixels 0, 10 and so on to 710, which makes 72, plus one on the last pixel,
  // 719. Rows likewise are 49 up to 480 plus one at 485.
  ASSERT_EQ(g.columns, 73);
  ASSERT_EQ(g.rows, 50);
  for (size_t i = 0; i < g.vertices.size(); ++i) g.vertices[i] = float(i / 3);  // each point its index
  auto indices = [](const Primitive& p) {
    std::vector<int> out;
    for (const auto& v : p.named("v3f")) out.push_back(int(v.args.at(0)));
    return out;
  };
  auto row = [&](int r) {
    std::vector<int> out;
    for (int c = 0; c < g.columns; ++c) out.push_back(r * g.columns + c);
    return out;
  };
  auto column = [&](int c) {
    std::vector<int> out;
    for (int r = 0; r < g.rows; ++r) out.push_back(r * g.columns + c);
    return out;
  };
  {
    CallLog log;
    CoPatchDrawWireFrameQuick(g.v(), 720, 486, 10, 0);
    const auto lines = Primitives(log.calls);
    // Row lines come first and column lines after them, which is why column c is looked up at 50 +
    // c.
    ASSERT_EQ(lines.size(), 50u + 73u);
    for (int r = 0; r < 50; ++r) EXPECT_EQ(indices(lines[size_t(r)]), row(r));
    for (int c = 0; c < 73; ++c) EXPECT_EQ(indices(lines[size_t(50 + c)]), column(c));
    EXPECT_EQ(log.count("loadname"), 0u);
  }
  {
    CallLog log;
    CoPatchDrawWireFrameQuick(g.v(), 720, 486, 10, 1);
    const auto lines = Primitives(log.calls);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(indices(lines[0]), row(0));
    EXPECT_EQ(indices(lines[1]), row(49));
    EXPECT_EQ(indices(lines[2]), column(0));
    EXPECT_EQ(indices(lines[3]), column(72));
  }
  CallLog none;
  CoPatchDrawWireFrameQuick(g.v(), 720, 486, 0, 0);
  CoPatchDrawWireFrameQuick(nullptr, 720, 486, 10, 0);
  EXPECT_TRUE(none.calls.empty());
}

TEST(CoPatchWire, BilinearThirdsAndNormalLines) {
  const CoPatchControlNet net = NumberedNet();
  {
    CallLog log;
    CoPatchDrawBilinear(&net);
    const auto lines = Primitives(log.calls);
    ASSERT_EQ(lines.size(), 4u);
    // At t, from P0 + t (P12 - P0) to P3 + t (P15 - P3), then from P0 + t (P3 - P0) to
    // P12 + t (P15 - P12): in point numbers 12 t to 3 + 12 t, then 3 t to 12 + 3 t.
    const double want[4][2] = {{12 * 0.33, 3 + 12 * 0.33}, {3 * 0.33, 12 + 3 * 0.33},
                               {12 * 0.67, 3 + 12 * 0.67}, {3 * 0.67, 12 + 3 * 0.67}};
    // Multiplying by 100 gives fractional point numbers, 3.96 to 6.96 for the first line, which
    // PointOf would round away.
    for (size_t i = 0; i < 4; ++i) {
      const auto v = lines[i].named("v3f");
      ASSERT_EQ(v.size(), 2u);
      EXPECT_NEAR(v[0].args[0] * 100, want[i][0], 1e-4);
      EXPECT_NEAR(v[1].args[0] * 100, want[i][1], 1e-4);
    }
  }
  Grid g = Grid::Quick(40, 30, 10);
  for (size_t i = 0; i < g.vertices.size(); ++i) {
    g.vertices[i] = float(i);
    g.normals[i] = i % 3 == 2 ? 1.0f : 0.0f;
  }
  CallLog log;
  CoPatchDrawNormals(g.v(), g.n(), 40, 30, 10);
  const auto lines = Primitives(log.calls);
  ASSERT_EQ(lines.size(), size_t(g.columns * g.rows));
  EXPECT_EQ(log.calls.front().name, "cpack");
  EXPECT_EQ(uint32_t(log.calls.front().args[0]), 0xffffffffu);
  const auto last = lines.back().named("v3f");
  // The normals have length 1 along z, so the difference in z is the whole length of the drawn
  // line.
  EXPECT_EQ(last[1].args[2] - last[0].args[2], 20.0);
}

}  // namespace
