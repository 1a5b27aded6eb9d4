// Drawing meshes: spline line strips by forward differences, the selection rules of the mode
// word, the patch display modes and their reports, and the point rectangles, as the graphics
// layer's call log records them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/warp/mesh/mesh_calls.h"
#include "tests/warp/mesh/mesh_test.h"
#include "warp/mesh/mesh_draw.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_render.h"
#include "warp/mesh/mesh_settings.h"

namespace {

using namespace meshfix;

constexpr float Square[4][3] = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}};

class MeshDraw : public MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    MeshResetPatchRender();
    mesh = MeshCreateMesh();
    AddGrid(mesh, 1, 1, Square);
  }
  void TearDown() override {
    MeshResetPatchRender();
    MeshTest::TearDown();
  }
  MeshMesh* mesh = nullptr;
};

// Splines: SplineStep + 1 points, the default 10 steps and 4 after MeshSetSplineDrawing, which
// makes every spline dirty; the bottom spline runs straight from (0, 0) to (8, 0).
TEST_F(MeshDraw, SplineIsDrawnWithSplineStepSegments) {
  auto* bottom = Nth<MeshSpline>(mesh, MESH_SPLINE, 1);
  struct Case {
    int32_t steps;  // 0: the default
    size_t points;
    float dx;
  } cases[] = {{0, 11, 0.8f}, {4, 5, 2.0f}, {1, 2, 8.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    if (c.steps) {
      for (MeshElement* e = mesh->splines.Head; e; e = e->next) static_cast<MeshSpline*>(e)->Fmodified = 0;
      MeshSetSplineDrawing(mesh, c.steps);
      for (MeshElement* e = mesh->splines.Head; e; e = e->next)
        EXPECT_TRUE(static_cast<MeshSpline*>(e)->Fmodified);
      EXPECT_FLOAT_EQ(mesh->StepSize[0], 1.0f / float(c.steps));
    }
    MeshCalls log;
    MeshDrawSpline(bottom);
    EXPECT_FALSE(bottom->Fmodified);
    auto prims = Primitives(log.calls);
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].kind, "line");
    EXPECT_EQ(prims[0].name, 1);
    EXPECT_EQ(prims[0].colour, mesh->SplineColor);
    auto points = Args(prims[0], "v2f");
    ASSERT_EQ(points.size(), c.points);
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i][0], c.dx * float(i), 1e-4) << i;
      EXPECT_NEAR(points[i][1], 0, 1e-4) << i;
    }
  }
}

// The selection rules of the mode word, with spline 2 and tangents 3 and 5 picked: what is
// drawn, under which names and in which colours. Every Fpick is left as it was.
TEST_F(MeshDraw, ModeWordSelectsAndHighlights) {
  Nth<MeshSpline>(mesh, MESH_SPLINE, 2)->Fpick = 1;
  Nth<MeshTangent>(mesh, MESH_TANGENT, 3)->Fpick = 1;
  Nth<MeshTangent>(mesh, MESH_TANGENT, 5)->Fpick = 1;
  const uint32_t normal = mesh->SplineColor, picked = mesh->SplinePickColor;
  const uint32_t tPicked = mesh->TangentPickColor;
  struct Case {
    const char* what;
    bool tangents;
    int32_t mode;
    // (kind, name, colour) of each primitive in order
    std::vector<std::tuple<std::string, int32_t, uint32_t>> drawn;
  } cases[] = {
      {"splines mode 0", false, 0, {}},
      {"splines mode 1",
       false,
       1,
       {{"line", 1, normal}, {"line", 2, normal}, {"line", 3, normal}, {"line", 4, normal}}},
      {"splines mode 2", false, 2, {{"line", 2, picked}}},
      {"splines mode 3",
       false,
       3,
       {{"line", 1, normal}, {"line", 2, picked}, {"line", 3, normal}, {"line", 4, normal}}},
      {"tangents mode 6",
       true,
       6,
       {{"line", 3, tPicked}, {"rectf", 3, tPicked}, {"line", 5, tPicked}, {"rectf", 5, tPicked}}},
      {"tangents mode 2", true, 2, {{"rectf", 3, tPicked}, {"rectf", 5, tPicked}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshCalls log;
    if (c.tangents) MeshDrawAllTangents(mesh, c.mode);
    else MeshDrawAllSplines(mesh, c.mode);
    std::vector<std::tuple<std::string, int32_t, uint32_t>> drawn;
    for (const Primitive& p : Primitives(log.calls)) drawn.emplace_back(p.kind, p.name, p.colour);
    EXPECT_EQ(drawn, c.drawn);
  }
  EXPECT_TRUE(Nth<MeshSpline>(mesh, MESH_SPLINE, 2)->Fpick);
  EXPECT_FALSE(Nth<MeshSpline>(mesh, MESH_SPLINE, 1)->Fpick);
  EXPECT_TRUE(Nth<MeshTangent>(mesh, MESH_TANGENT, 5)->Fpick);
}

// Tangent lines run from the handle to its vertex; rectangles are outlined for parametric
// vertices and automatic handles, filled otherwise, DrawPointWidth and DrawPointHeight about
// the point.
TEST_F(MeshDraw, OutlineAndFilledRectangles) {
  MeshSetPointDimension(mesh, 0.5f, 0.25f);
  auto* vertex = Nth<MeshVertex>(mesh, MESH_VERTEX, 2);  // (8, 0)
  auto* tangent = vertex->LeftTangent;
  struct Case {
    const char* what;
    bool vertex, flag;
    const char* kind;
  } cases[] = {{"grid vertex", true, false, "rectf"},
               {"parametric vertex", true, true, "rect"},
               {"manual handle", false, false, "rectf"},
               {"automatic handle", false, true, "rect"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshCalls log;
    float x, y;
    if (c.vertex) {
      vertex->ParametricFlag = c.flag;
      MeshDrawVertex(vertex);
      x = vertex->Point[0], y = vertex->Point[1];
    } else {
      tangent->AutoTangentFlag = c.flag;
      MeshDrawTangent(tangent, 1);
      x = tangent->Point[0], y = tangent->Point[1];
    }
    auto prims = Primitives(log.calls);
    ASSERT_EQ(prims.size(), c.vertex ? 1u : 2u);
    const Primitive& r = prims.back();
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.vertices[0].args, (std::vector<double>{x - 0.5f, y - 0.25f, x + 0.5f, y + 0.25f}));
    if (!c.vertex) {
      EXPECT_EQ(Args(prims[0], "v2f"), (std::vector<std::vector<double>>{{x, y}, {8, 0}}));
    }
  }
}

// Each display mode without what it needs reports and draws nothing; so do two modes at once.
TEST_F(MeshDraw, DisplayModeReports) {
  MeshMesh* other = MeshCreateMesh();
  AddGrid(other, 1, 1, Square);
  static const uint8_t pixel[3] = {1, 2, 3};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Case {
    int32_t mode;
    bool locked, picture;
    const char* message;
  } cases[] = {
      {4 | 8, true, true, "You have to select only one display mode."},
      {16 | 32, true, true, "You have to select only one display mode."},
      {4, false, false, "Texture mode display with no texture mesh"},
      {32, true, false, "Set parameters for render mode. Use MeshSetPatchRenderMode()"},
      {32, false, true, "Render mode display with no texture mesh"},
      {8, false, false, "X interpolation mode display with no interpolation mesh"},
      {16, false, false, "Y interpolation mode display with no interpolation mesh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MeshResetPatchRender();
    if (c.picture) MeshSetPatchRenderMode(255, 255, pixel, nullptr, 1, 1, identity, identity);
    MeshCalls log;
    const std::string out = Reported([&] {
      MeshDrawAllPatches(mesh, 1 | c.mode, c.locked ? other : nullptr);
    });
    EXPECT_EQ(out, std::string(c.message) + "\n");
    EXPECT_EQ(log.count("bgnqstrip") + log.count("bgntmesh"), 0u);
  }
}

// What each display mode sends for a 3 x 3 grid: two strips of three vertex pairs, preceded by
// the locked grid's texture coordinate, or with its x or y in place of z; render mode draws
// four cells. The locked mesh is the same square shifted by (100, 200).
TEST_F(MeshDraw, DisplayModesDrawTheGrid) {
  MeshMesh* other = MeshCreateMesh();
  const float shifted[4][3] = {{100, 200, 0}, {108, 200, 0}, {108, 208, 0}, {100, 208, 0}};
  AddGrid(other, 1, 1, shifted);
  ASSERT_EQ(MeshSetPatchDecimation(mesh, 3, 3), 0);
  ASSERT_EQ(MeshSetPatchDecimation(other, 3, 3), 0);
  static const uint8_t pixel[3] = {1, 2, 3};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  MeshSetPatchRenderMode(255, 255, pixel, nullptr, 1, 1, identity, identity);
  MeshSetPatchRenderPrecision(0);
  struct Case {
    int32_t mode;
    const char* kind;
    size_t primitives;
    std::vector<std::vector<double>> first;  // the first primitive's first calls' arguments
  } cases[] = {
      {1, "qstrip", 2, {{0, 0, 0}, {0, 4, 0}, {4, 0, 0}}},
      {1 | 4, "qstrip", 2, {{100, 200}, {0, 0, 0}, {100, 204}, {0, 4, 0}}},
      {1 | 8, "qstrip", 2, {{0, 0, 100}, {0, 4, 100}, {4, 0, 104}}},
      {1 | 16, "qstrip", 2, {{0, 0, 200}, {0, 4, 204}, {4, 0, 200}}},
      {1 | 32, "tmesh", 4, {{2, 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    MeshCalls log;
    MeshDrawAllPatches(mesh, c.mode, other);
    auto prims = Primitives(log.calls);
    ASSERT_EQ(prims.size(), c.primitives);
    std::vector<std::vector<double>> first;
    for (const auto& call : prims[0].vertices)
      if (call.name != "cpack" && first.size() < c.first.size()) first.push_back(call.args);
    EXPECT_EQ(first, c.first);
    for (const Primitive& p : prims) {
      EXPECT_EQ(p.kind, c.kind);
      EXPECT_EQ(p.name, 1);
      if (c.mode == 1) {
        EXPECT_EQ(p.colour, mesh->PatchColor);
        EXPECT_EQ(Args(p, "v3f").size(), 6u);
      }
    }
  }
}

// A subdivided patch is drawn whole in the display modes, its children in plain mode.
TEST_F(MeshDraw, ChildrenOrParentBySplitMode) {
  MeshMesh* split = MeshCreateMesh();
  MeshMesh* other = MeshCreateMesh();
  AddSplitPatch(split, Square, 0.5f);
  AddSplitPatch(other, Square, 0.5f);
  static const uint8_t pixel[3] = {1, 2, 3};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  MeshSetPatchRenderMode(255, 255, pixel, nullptr, 1, 1, identity, identity);
  struct Case {
    int32_t mode;
    std::vector<int32_t> names;
  } cases[] = {{1, {2, 3}}, {1 | 4, {1}}, {1 | 8, {1}}, {1 | 16, {1}}, {1 | 32, {1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    MeshCalls log;
    MeshDrawAllPatches(split, c.mode, other);
    std::vector<int32_t> names;
    for (const Primitive& p : Primitives(log.calls))
      if (names.empty() || names.back() != p.name) names.push_back(p.name);
    EXPECT_EQ(names, c.names);
  }
}

// Key paths: a segment of SplineStep lines between consecutive keys, in 0xff44bbbb, with no
// pick name.
TEST_F(MeshDraw, KeyCurvesBetweenConsecutiveKeys) {
  auto* vertex = Nth<MeshVertex>(mesh, MESH_VERTEX, 1);
  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, c[3] = {10, 10, 0};
  ASSERT_TRUE(MeshKeyInsert(&vertex->KeyList, a, 0));
  ASSERT_TRUE(MeshKeyInsert(&vertex->KeyList, b, 1));
  ASSERT_TRUE(MeshKeyInsert(&vertex->KeyList, c, 2));
  ASSERT_EQ(MeshKeyCount(vertex->KeyList), 3);
  MeshSetSplineDrawing(mesh, 4);
  MeshCalls log;
  MeshDrawAllKeyCurves(mesh);
  EXPECT_EQ(log.count("loadname"), 0u);
  auto prims = Primitives(log.calls);
  ASSERT_EQ(prims.size(), 2u);
  for (const Primitive& p : prims) {
    EXPECT_EQ(p.colour, 0xff44bbbbu);
    EXPECT_EQ(Args(p, "v2f").size(), 5u);
  }
  EXPECT_EQ(Args(prims[0], "v2f").front(), (std::vector<double>{0, 0}));
  EXPECT_NEAR(Args(prims[1], "v2f").back()[1], 10, 1e-4);
}

}  // namespace
