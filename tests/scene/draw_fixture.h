// A node database with an orthographic camera, drawn in an off-screen window, whose nodes are
// test doubles: each node's 3D slots record what the traversal hands them (into the graphics
// call log as a loadname of the node's number, and into a list of visits), its matrix and
// layers come from the test, and its pick hits when the test says so.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "channels/chCamera.h"
#include "channels/math.h"
#include "platform/irisgl/calllog.h"
#include "platform/irisgl/gl.h"
#include "scene/coDatabase.h"
#include "scene/coDraw.h"
#include "scene/coNode.h"
#include "scene/coSelection.h"
#include "tests/support/offscreen.h"

namespace drawfix {

// What one slot call received.
struct Visit {
  std::string slot;   // "draw", "render", "pick"
  std::string node;
  MathMatrix matrix;
  int32_t a = 0, b = 0;  // style; option and field; pick argument
  int32_t flags = 0;
  std::vector<std::string> stack;  // the traverse stack, names from the walk's start
};

// Node numbers start clear of the small pick names that the cameras' icons load.
constexpr short NumberBase = 1000;

// The test's side of a node.
struct Double {
  short number = 0;  // NumberBase up, in order of creation
  std::string name;
  MathMatrix matrix;
  int32_t hit = 0;
  int32_t layers[2] = {-1, -1};
  int32_t layerCount = 0;
  int32_t layersVisible = 0;
  Double() { MathMatrixIdentity(matrix); }
};

inline std::vector<Visit>* visits = nullptr;

inline Double* doubleOf(const CoNode* node) { return static_cast<Double*>(CoNodeGetAppData(node)); }

inline std::vector<std::string> stackNames() {
  int32_t depth = 0;
  CoNode** stack = nullptr;
  CoDrawGetTraverseStack(&depth, &stack);
  std::vector<std::string> names;
  for (int32_t i = 0; i < depth; ++i) names.push_back(CoNodeGetName(stack[i]));
  return names;
}

inline void record(const char* slot, CoNode* node, const MathMatrix m, int32_t a, int32_t b) {
  loadname(doubleOf(node)->number);
  if (!visits) return;
  Visit v;
  v.slot = slot;
  v.node = CoNodeGetName(node);
  MathMatrixCopy(m, v.matrix);
  v.a = a;
  v.b = b;
  v.flags = node->flags;
  v.stack = stackNames();
  visits->push_back(v);
}

inline void drawSlot(ChCameraStruct*, CoNode* node, const MathMatrix m, int32_t style) {
  record("draw", node, m, style, 0);
}
inline void renderSlot(ChCameraStruct*, CoNode* node, const MathMatrix m, int32_t option,
                       int32_t field) {
  record("render", node, m, option, field);
}
inline int32_t pickSlot(ChCameraStruct*, CoNode* node, const MathMatrix m, int32_t argument,
                        CoPickRecord* picked) {
  if (visits) {
    Visit v;
    v.slot = "pick";
    v.node = CoNodeGetName(node);
    MathMatrixCopy(m, v.matrix);
    v.a = argument;
    v.stack = stackNames();
    visits->push_back(v);
  }
  const int32_t hit = doubleOf(node)->hit;
  if (hit) picked->part = 0;
  return hit;
}
inline void matrixSlot(CoNode* node, MathMatrix m) { MathMatrixCopy(doubleOf(node)->matrix, m); }
inline int32_t layersSlot(CoNode* node, int32_t layers[2], int32_t* visible) {
  const Double* d = doubleOf(node);
  layers[0] = d->layers[0];
  layers[1] = d->layers[1];
  *visible = d->layersVisible;
  return d->layerCount;
}

// A node of the database hanging under `parent` (the root when null), with its slots filled
// by the doubles and `flags` set.
inline CoNode* AddNode(CoDatabase* db, std::deque<Double>& doubles, const char* name,
                       CoNode* parent, int32_t flags, int32_t type) {
  CoNode* node = CoNodeAllocate(db, name, type, 1);
  EXPECT_NE(node, nullptr);
  Double& d = doubles.emplace_back();
  d.number = short(NumberBase + doubles.size() - 1);
  d.name = name;
  CoNodeSetAppData(node, &d, nullptr, nullptr);
  node->node3D->draw = drawSlot;
  node->node3D->render = renderSlot;
  node->node3D->pick = pickSlot;
  node->node3D->getMatrix = matrixSlot;
  node->node3D->getLayers = layersSlot;
  if (parent) {
    EXPECT_EQ(CoNodeAddChild(parent, node), 1);
  }
  CoNodeFlag(node, flags);
  return node;
}

// The names of the nodes whose slots were called, in order, from the loadname calls of the
// log, with the z-buffer clears between them as "Z".
inline std::string DrawOrder(const std::vector<irisgl::GLCall>& calls,
                             const std::deque<Double>& doubles) {
  std::string out;
  for (const auto& c : calls) {
    std::string word;
    if (c.name == "loadname") {
      const int k = int(c.args.at(0)) - NumberBase;
      if (k >= 0 && size_t(k) < doubles.size()) word = doubles[size_t(k)].name;
    } else if (c.name == "zclear") {
      word = "Z";
    }
    if (word.empty()) continue;
    out += out.empty() ? word : " " + word;
  }
  return out;
}

// The off-screen window opens once for the suite; every test gets a fresh database.
class DrawTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gid_ = OffscreenWindowOpen(100, 100, "scene"); }
  // The screen gets its default size back for the suites that follow.
  static void TearDownTestSuite() {
    if (gid_ > 0) winclose(gid_);
    gid_ = 0;
    irisgl::setScreenSize(1280, 1024);
  }
  void SetUp() override {
    ASSERT_GT(gid_, 0);
    CoDatabaseInit();
    db_ = CoDatabaseAllocate();
    ASSERT_NE(db_, nullptr);
    camera_ = ChCameraAllocate();
    ChCameraSetViewport(camera_, 0, 99, 0, 99);
    ChCameraSetOrtho(camera_, 0, -50, 50, -50, 50, -1000, 1000);
    CoDatabaseSetCamera(db_, camera_);
    visits = &visits_;
  }
  void TearDown() override {
    visits = nullptr;
    irisgl::setCallLog(nullptr);
    CoDrawSetShadowMix(0);
    CoDrawSetLightHooks(nullptr);
    CoDatabaseDispose(&db_);
    ChCameraDispose(&camera_);
  }

  CoNode* add(const char* name, CoNode* parent = nullptr, int32_t flags = 0,
              int32_t type = CO_NODE_AXIS) {
    return AddNode(db_, doubles_, name, parent, flags, type);
  }

  std::string drawOrder() const { return DrawOrder(calls_, doubles_); }

  void startLog() {
    calls_.clear();
    irisgl::setCallLog(&calls_);
  }
  void stopLog() { irisgl::setCallLog(nullptr); }

  // The logged calls named `name`.
  std::vector<std::vector<double>> logged(const std::string& name) const {
    std::vector<std::vector<double>> out;
    for (const auto& c : calls_)
      if (c.name == name) out.push_back(c.args);
    return out;
  }

  static int32_t gid_;
  CoDatabase* db_ = nullptr;
  ChCameraStruct* camera_ = nullptr;
  std::deque<Double> doubles_;
  std::vector<Visit> visits_;
  std::vector<irisgl::GLCall> calls_;
};
inline int32_t DrawTest::gid_ = 0;

// Row-vector transforms: a point times the matrix.
inline void Translation(MathMatrix m, float x, float y, float z) {
  MathMatrixIdentity(m);
  m[3][0] = x;
  m[3][1] = y;
  m[3][2] = z;
}

}  // namespace drawfix
