// The lights of a lit scene draw: the lighting model, the default light, the active lights in
// walk order under their transforms, the limit of eight light sources, unbinding, and the
// two-sided setting.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scene/coDraw.h"
#include "tests/scene/draw_fixture.h"

namespace {

// The light kind's side, as the traversal reaches it through its hooks.
struct LightDouble {
  struct Bind {
    std::string node;
    int32_t number;
    MathMatrix matrix;  // the viewing matrix current when bound
  };
  static inline std::vector<Bind> binds;
  static inline std::vector<const CoNode*> active;
  static int32_t isActive(CoNode* light) {
    for (const CoNode* n : active)
      if (n == light) return 1;
    return 0;
  }
  static void bind(CoNode* light, int32_t number) {
    Bind b{CoNodeGetName(light), number, {}};
    getmatrix(b.matrix);
    binds.push_back(b);
  }
};
const CoDrawLightHooks lightHooks = {LightDouble::isActive, LightDouble::bind};

class LightTest : public drawfix::DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    LightDouble::binds.clear();
    LightDouble::active.clear();
  }
  void TearDown() override {
    // A lit draw unbinds the lights and forgets the applied two-sided setting.
    CoDrawTwoSided = 0;
    CoDrawAll(db_, 0, 1, 0, 0, -1);
    DrawTest::TearDown();
  }
  CoNode* light(const char* name, CoNode* parent, bool on) {
    CoNode* node = add(name, parent, 0, CO_NODE_LIGHT);
    if (on) LightDouble::active.push_back(node);
    return node;
  }
  // The lmdef, lmbind and lmcolor calls of the log, in order.
  std::vector<std::string> lighting() const {
    std::vector<std::string> out;
    for (const auto& c : calls_) {
      if (c.name != "lmdef" && c.name != "lmbind" && c.name != "lmcolor") continue;
      std::string s = c.name;
      for (double a : c.args) {
        char number[32];
        snprintf(number, sizeof number, " %g", a);
        s += number;
      }
      out.push_back(s);
    }
    return out;
  }
  bool anyLit() const {
    for (int32_t i = 0; i < CoDatabaseGetSize(db_); ++i)
      if (CoNodeCompareFlag(CoDatabaseGetNode(db_, i), LIT)) return true;
    return false;
  }
};

const std::vector<std::string> unbinding = {
    "lmbind 1100 0", "lmbind 1101 0", "lmbind 1102 0", "lmbind 1103 0", "lmbind 1104 0",
    "lmbind 1105 0", "lmbind 1106 0", "lmbind 1107 0", "lmbind 1200 0", "lmbind 1000 0",
    "lmcolor 0"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(LightTest, WithoutAnActiveLightOneWhiteLightShinesAlongZ) {
  light("off", nullptr, false);
  add("obj", nullptr, OBJECT, CO_NODE_SURFACE);
  const std::vector<std::string> expected = joined(
      {"lmdef 200 1 201 1 204 0", "lmbind 1200 1", "lmdef 100 1 101 1 1 1 102 0 0 1 0", "lmbind 1100 1"},
      unbinding);
  for (bool hooked : {false, true}) {
    SCOPED_TRACE(hooked ? "light kind installed" : "no light kind");
    CoDrawSetLightHooks(hooked ? &lightHooks : nullptr);
    visits_.clear();
    startLog();
    CoDrawAll(db_, 0, 1, 0, 0, -1);
    stopLog();
    EXPECT_EQ(lighting(), expected);
    EXPECT_TRUE(LightDouble::binds.empty());
    ASSERT_EQ(visits_.size(), 2u);
    for (const auto& v : visits_) EXPECT_TRUE(v.flags & LIT) << v.node << " drawn lit";
    EXPECT_FALSE(anyLit()) << "LIT goes with the lights";
  }
  // An unlit draw touches no light.
  startLog();
  CoDrawAll(db_, 0, 0, 0, 0, -1);
  stopLog();
  EXPECT_TRUE(lighting().empty());
}

// root ─┬─ l1
//       ├─ g (moved 5 along X) ─┬─ l2 (moved 3 along Y)
//       │                       └─ off
//       └─ l3
TEST_F(LightTest, ActiveLightsAreNumberedInWalkOrderUnderTheirTransforms) {
  CoDrawSetLightHooks(&lightHooks);
  light("l1", nullptr, true);
  CoNode* g = add("g", nullptr, 0, CO_NODE_GROUP);
  drawfix::Translation(drawfix::doubleOf(g)->matrix, 5, 0, 0);
  CoNode* l2 = light("l2", g, true);
  drawfix::Translation(drawfix::doubleOf(l2)->matrix, 0, 3, 0);
  light("off", g, false);
  light("l3", nullptr, true);
  startLog();
  CoDrawAll(db_, 0, 1, 0, 0, -1);
  stopLog();
  EXPECT_EQ(lighting(), joined({"lmdef 200 1 201 1 204 0", "lmbind 1200 1"}, unbinding))
      << "no default light";
  ASSERT_EQ(LightDouble::binds.size(), 3u);
  const char* names[] = {"l1", "l2", "l3"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(LightDouble::binds[size_t(i)].node, names[i]);
    EXPECT_EQ(LightDouble::binds[size_t(i)].number, i + 1);
  }
  // l1 and l3 sit under the camera alone; l2 under its own move, then g's, then the camera.
  const MathMatrix& view = LightDouble::binds[0].matrix;
  MathMatrix below, expected;
  MathMatrixMult(drawfix::doubleOf(l2)->matrix, drawfix::doubleOf(g)->matrix, below);
  MathMatrixMult(below, view, expected);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(LightDouble::binds[1].matrix[r][c], expected[r][c], 1e-4) << r << c;
      EXPECT_NEAR(LightDouble::binds[2].matrix[r][c], view[r][c], 1e-6) << r << c;
    }
}

// The graphics library has eight light sources: lights past the eighth are left out, also
// when they are siblings of the eighth.
TEST_F(LightTest, NoMoreThanEightLightsAreBound) {
  CoDrawSetLightHooks(&lightHooks);
  CoNode* g = add("g", nullptr, 0, CO_NODE_GROUP);
  for (int i = 1; i <= 10; ++i) light(("l" + std::to_string(i)).c_str(), g, true);
  CoNode* h = add("h", nullptr, 0, CO_NODE_GROUP);
  light("late", h, true);
  CoDrawAll(db_, 0, 1, 0, 0, -1);
  ASSERT_EQ(LightDouble::binds.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(LightDouble::binds[size_t(i)].node, "l" + std::to_string(i + 1));
    EXPECT_EQ(LightDouble::binds[size_t(i)].number, i + 1);
  }
}

TEST_F(LightTest, TwoSidedLightingIsAppliedOnlyWhenItChanges) {
  add("obj", nullptr, OBJECT, CO_NODE_SURFACE);
  const std::string oneSided = "lmdef 200 1 201 1 204 0", twoSided = "lmdef 200 1 201 1 204 1";
  struct Step {
    const char* what;
    int32_t value;  // -1: a lit draw with CoDrawTwoSided at 1
    const char* model;  // the lighting model defined, or null for no light calls
    bool lit;           // LIT on the nodes afterwards
  };
  const Step steps[] = {
      {"turn on", 1, "2", true},
      {"again", 1, nullptr, true},
      {"turn off", 0, "1", true},
      {"lit draw", -1, "2", false},  // its unbinding forgets the applied setting
      {"off after draw", 0, nullptr, false},
      {"on after draw", 1, "2", true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    startLog();
    if (s.value < 0) {
      CoDrawTwoSided = 1;
      CoDrawAll(db_, 0, 1, 0, 0, -1);
      CoDrawTwoSided = 0;
    } else {
      CoDrawTwoSidedLighting(db_, s.value);
    }
    stopLog();
    const std::vector<std::string> calls = lighting();
    if (!s.model) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(calls[0], std::string(s.model) == "2" ? twoSided : oneSided);
    }
    EXPECT_EQ(anyLit(), s.lit);
  }
}

// What the scene's lights make of a face turned away from the light and from the viewer, as the
// two-sided setting is turned on and off: lit on either side, then dark again.
TEST_F(LightTest, TwoSidedLightingTurnedOffLeavesBackFacesDark) {
  add("obj", nullptr, OBJECT, CO_NODE_SURFACE);
  const float white[] = {DIFFUSE, 1, 1, 1, AMBIENT, 0, 0, 0, LMNULL};
  lmdef(DEFMATERIAL, 9, 0, white);
  // The colour at the window's centre of a square whose normal points away from the light,
  // wound clockwise on the screen.
  auto backFace = [&] {
    cpack(0);
    clear();
    pushmatrix();
    ChCameraSetup(camera_);
    lmbind(MATERIAL, 9);
    const float away[3] = {0, 0, -1};
    const float corners[4][2] = {{-10, -10}, {-10, 10}, {10, 10}, {10, -10}};
    n3f(away);
    bgnpolygon();
    for (const auto& p : corners) v2f(p);
    endpolygon();
    lmbind(MATERIAL, 0);
    popmatrix();
    uint32_t pixel = 0;
    lrectread(50, 50, 50, 50, &pixel);
    return pixel >> 8;  // the colour bytes; the last is alpha
  };
  const struct {
    int32_t twoSided;
    uint32_t colour;
  } steps[] = {{1, 0xffffffu}, {0, 0}, {1, 0xffffffu}, {0, 0}};
  for (const auto& s : steps) {
    CoDrawTwoSidedLighting(db_, s.twoSided);
    EXPECT_EQ(backFace(), s.colour) << "two-sided " << s.twoSided;
  }
}

}  // namespace
