// The scene drawing traversal: which nodes each mode draws and in what order, the shadow
// pass and its z-buffer clear, the matrices and arguments handed to the nodes, the traverse
// stack, the schematic view in schematic mode and a database that cannot be drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/coDraw.h"
#include "tests/scene/draw_fixture.h"

using drawfix::DrawTest;

namespace {

// root ─┬─ g (HIDDEN group) ── obj (OBJECT)
//       ├─ shadow (SHADOW | OBJECT)
//       └─ axis ── leaf
TEST_F(DrawTest, ModesSelectNodesAndShadowMixDrawsParentsAfterChildren) {
  struct Case {
    int32_t mix, mode;
    bool hideShadow;
    const char* order;
  };
  const Case cases[] = {
      {0, 0, false, "shadow Z obj axis leaf"},
      {0, 1, false, "shadow Z obj"},
      {0, 2, false, "axis leaf"},
      {0, 3, false, "shadow"},
      {0, 5, false, ""},
      {0, 0, true, "obj axis leaf"},  // no shadow drawn: the z-buffer is left alone
      {1, 0, false, "obj shadow leaf axis"},
      {1, 1, false, "obj shadow"},
      {1, 2, false, "leaf axis"},
      {1, 3, false, ""},
      {1, 5, false, ""},
  };
  CoNode* g = add("g", nullptr, HIDDEN, CO_NODE_GROUP);
  add("obj", g, OBJECT, CO_NODE_SURFACE);
  CoNode* shadow = add("shadow", nullptr, SHADOW | OBJECT, CO_NODE_SHADOW);
  CoNode* axis = add("axis");
  add("leaf", axis);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mix " << c.mix << " mode " << c.mode
                                    << (c.hideShadow ? " shadow hidden" : ""));
    if (c.hideShadow) CoNodeFlag(shadow, HIDDEN);
    CoDrawSetShadowMix(c.mix);
    startLog();
    CoDrawConditional(db_, 0, 0, 0, c.mode);
    stopLog();
    EXPECT_EQ(drawOrder(), c.order);
    CoNodeUnFlag(shadow, HIDDEN);
  }
}

TEST_F(DrawTest, ShadowPassClearsTheDepthUnderTheRestInOpaqueBlack) {
  add("shadow", nullptr, SHADOW | OBJECT, CO_NODE_SHADOW);
  add("obj", nullptr, OBJECT, CO_NODE_SURFACE);
  startLog();
  CoDrawAll(db_, 0, 0, 0, 0, -1);
  stopLog();
  std::vector<std::string> seq;
  for (const auto& c : calls_) {
    if (c.name == "zbuffer" || c.name == "zclear" || c.name == "cpack" || c.name == "loadname")
      seq.push_back(c.name + (c.args.empty() ? "" : " " + std::to_string(uint32_t(c.args[0]))));
  }
  const std::vector<std::string> expected = {
      "cpack 4278190080", "loadname 1000", "zbuffer 1", "zclear", "zbuffer 0",
      "cpack 4278190080", "loadname 1001"};
  EXPECT_EQ(seq, expected);
}

// The row-vector order of the matrices: a point goes through the node nearest it first.
TEST_F(DrawTest, NodesGetTheirAncestorsMatricesAndTheArgumentsOfTheDraw) {
  CoNode* a = add("a");
  CoNode* b = add("b", a);
  add("c", b);
  drawfix::Translation(drawfix::doubleOf(a)->matrix, 10, 0, 0);
  MathMatrix& rot = drawfix::doubleOf(b)->matrix;  // 90 degrees about Z: x to y
  MathMatrixIdentity(rot);
  rot[0][0] = 0;
  rot[0][1] = 1;
  rot[1][0] = -1;
  rot[1][1] = 0;
  struct Case {
    int32_t render;
    const char* slot;
    int32_t a, b;
  };
  for (const Case& c : {Case{0, "draw", 3, 0}, Case{1, "render", 7, 1}}) {
    SCOPED_TRACE(c.slot);
    visits_.clear();
    CoDrawAll(db_, c.render, 0, 3, 7, 1);
    ASSERT_EQ(visits_.size(), 3u);
    const MathVector unit = {1, 0, 0};
    const struct {
      const char* node;
      MathVector point;  // where (1, 0, 0) of the node's parent space lands
    } expected[] = {{"a", {1, 0, 0}}, {"b", {11, 0, 0}}, {"c", {10, 1, 0}}};
    for (size_t i = 0; i < 3; ++i) {
      const drawfix::Visit& v = visits_[i];
      EXPECT_EQ(v.slot, c.slot);
      EXPECT_EQ(v.node, expected[i].node);
      EXPECT_EQ(v.a, c.a);
      EXPECT_EQ(v.b, c.b);
      MathVector p;
      VctMultMatrix(v.matrix, &unit, &p);
      EXPECT_NEAR(p.x, expected[i].point.x, 1e-5) << v.node;
      EXPECT_NEAR(p.y, expected[i].point.y, 1e-5) << v.node;
      EXPECT_NEAR(p.z, expected[i].point.z, 1e-5) << v.node;
    }
    EXPECT_EQ(visits_[2].stack, (std::vector<std::string>{"scene", "a", "b", "c"}));
  }
  int32_t depth = -1;
  CoDrawGetTraverseStack(&depth, nullptr);
  EXPECT_EQ(depth, 0) << "the stack is empty between walks";
}

// Deeper than the hundred entries a walk was once limited to.
TEST_F(DrawTest, DeepChainsAreWalkedToTheEnd) {
  CoNode* parent = nullptr;
  for (int i = 0; i < 150; ++i) parent = add(("n" + std::to_string(i)).c_str(), parent);
  CoDrawAll(db_, 0, 0, 0, 0, -1);
  ASSERT_EQ(visits_.size(), 150u);
  const drawfix::Visit& last = visits_.back();
  EXPECT_EQ(last.node, "n149");
  ASSERT_EQ(last.stack.size(), 151u);
  EXPECT_EQ(last.stack.front(), "scene");
  EXPECT_EQ(last.stack[100], "n99");
  EXPECT_EQ(last.stack.back(), "n149");
}

// The camera shows world -50..50 in the window's 100 pixels: the pointer at the window's
// centre lies on a schematic disc at (0, 0), and the nodes' 3D slots are never called.
TEST_F(DrawTest, SchematicModeDrawsAndPicksTheSchematicView) {
  CoNode* a = add("a");
  drawfix::doubleOf(a)->hit = 1;
  CoDatabaseSetSchematic(db_, 1);
  startLog();
  CoDrawAll(db_, 1, 1, 0, 0, -1);
  CoDrawConditional(db_, 0, 0, 0, 2);
  stopLog();
  size_t primitives = 0;
  for (const auto& c : calls_) primitives += c.name.rfind("bgn", 0) == 0;
  EXPECT_GT(primitives, 0u) << "the node's disc";
  EXPECT_TRUE(logged("lmbind").empty()) << "no lights for the schematic";
  setvaluator(MOUSEX, 50, 0, 99);
  setvaluator(MOUSEY, 50, 0, 99);
  EXPECT_EQ(CoDrawPickAll(db_, 1, 0, 0, 1), a);
  EXPECT_EQ(CoSelectionGetCurrentNode(db_), a);
  a->PosX = 40;
  EXPECT_EQ(CoDrawPickAll(db_, 0, 0, 0, 1), nullptr) << "the disc is no longer there";
  setvaluator(MOUSEX, 0, -32768, 32767);
  setvaluator(MOUSEY, 0, -32768, 32767);
  EXPECT_TRUE(visits_.empty()) << "no node of the scene is drawn or picked";
}

TEST_F(DrawTest, NothingIsDrawnWithoutDatabaseOrCamera) {
  add("a");
  startLog();
  CoDrawAll(nullptr, 0, 1, 0, 0, -1);
  CoDrawConditional(nullptr, 0, 1, 0, 0);
  CoDatabaseSetCamera(db_, nullptr);
  CoDrawAll(db_, 0, 1, 0, 0, -1);
  EXPECT_EQ(CoDrawPickAll(db_, 1, 0, 0, 1), nullptr);
  stopLog();
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(visits_.empty());
}

TEST(CoDrawApplyFieldParity, AdjustsTheRangeToOneField) {
  struct Case {
    int32_t parity, first, last;
    int32_t wantFirst, wantLast, wantStep;
  };
  const Case cases[] = {
      {-1, 2, 9, 2, 9, 1}, {0, 2, 9, 3, 9, 2}, {1, 2, 9, 2, 8, 2},
      {0, 3, 8, 3, 7, 2},  {1, 3, 8, 4, 8, 2}, {7, 2, 9, 2, 9, 1},
  };
  for (const Case& c : cases) {
    int32_t first = c.first, last = c.last, step = -5;
    testing::internal::CaptureStderr();
    CoDrawApplyFieldParity(c.parity, &first, &last, &step);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, c.wantFirst) << c.parity;
    EXPECT_EQ(last, c.wantLast) << c.parity;
    EXPECT_EQ(step, c.wantStep) << c.parity;
    EXPECT_EQ(err, c.parity == 7 ? "CoDrawApplyFieldParity: unknown parity 7\n" : "") << c.parity;
  }
}

}  // namespace
