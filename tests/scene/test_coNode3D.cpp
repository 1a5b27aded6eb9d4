/*
 * Exercises the operations that go through a node's 3D record, node3D, whose function slots a kind
 * fills in. The tests put small functions of their own in the slots and call the CoNode functions
 * in front of them, checking what those add: neutral answers where a record or slot is absent, the
 * stored last pick, the depth clear and the composition along a selection path. Matrices use row
 * vectors, with the translation in row 3, so the left factor of a product acts on a point first.
 * The slot functions capture nothing and get their data through statics or kindRecord.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/irisgl/calllog.h"
#include "scene_fixture.h"

namespace {

using CoNode3DTest = SceneTest;

// A kind whose matrix is a translation by its kind record's three floats and whose angles are
// the same three values, in degrees.
void TranslationMatrix(CoNode* node, MathMatrix m) {
  // Only four entries are written, so the rest of m must already hold the identity when this is
  // called.
  const float* t = static_cast<const float*>(node->kindRecord);
  m[3][0] = t[0];
  m[3][1] = t[1];
  m[3][2] = t[2];
  m[0][1] = t[0] * 0.01f;  // not a pure translation, so the order of the product shows
}
void Angles(CoNode* node, float* x, float* y, float* z) {
  const float* t = static_cast<const float*>(node->kindRecord);
  *x = t[0];
  *y = t[1];
  *z = t[2];
}

// The product is built in r and copied at the end, so out may be the same array as a or b. The
// tests rely on this when they accumulate in place.
void Multiply(const float a[4][4], const float b[4][4], float out[4][4]) {
  float r[4][4] = {};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i][j] = r[i][j];
}

void ExpectMatrix(const MathMatrix got, const float want[4][4], const char* what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(got[i][j], want[i][j], 1e-4) << what << " [" << i << "][" << j << "]";
}

const float Identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

TEST_F(CoNode3DTest, WithoutARecordOrSlotEveryOperationIsNeutral) {
  CoNode* bare = Make("bare");
  CoNode* empty = Make("empty", 1);
  // Three ways to lack an operation: no node, a node without node3D, and a record with empty
  // slots. The cast gives the list a single element type, which a bare nullptr would keep the
  // compiler from deducing.
  for (CoNode* n : {static_cast<CoNode*>(nullptr), bare, empty}) {
    SCOPED_TRACE(n ? CoNodeGetName(n) : "null");
    // Outputs start with values the neutral answer doesn't contain, so a getter that returns 0
    // without writing them is caught. Layers turn into -1, not 0.
    int32_t layers[2] = {5, 5}, visible = 3;
    EXPECT_EQ(CoNodeGetLayers(n, layers, &visible), 0);
    EXPECT_EQ(layers[0], -1);
    EXPECT_EQ(layers[1], -1);
    EXPECT_EQ(visible, 0);
    float x = 1, y = 2, z = 3;
    EXPECT_EQ(CoNodeGetPosition(n, &x, &y, &z), 0);
    EXPECT_EQ(x + y + z, 0);
    x = y = z = 1;
    EXPECT_EQ(CoNodeGetRotation(n, &x, &y, &z), 0);
    EXPECT_EQ(x + y + z, 0);
    x = y = z = 1;
    EXPECT_EQ(CoNodeGetPositionPart(n, &x, &y, &z, nullptr), 0);
    EXPECT_EQ(x + y + z, 0);
    MathMatrix m = {{2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}};
    // The neutral matrix is the identity, so such a node can stand in a chain of products without
    // changing it.
    CoNodeGetMatrix(n, m);
    ExpectMatrix(m, Identity, "matrix");
    EXPECT_EQ(CoNodeDraw(nullptr, n, m, 0), 0);
    EXPECT_EQ(CoNodeRender(nullptr, n, m, 0, -1), 0);
    EXPECT_EQ(CoNodeDrawShadow(nullptr, n, m, 0, nullptr), 0);
    EXPECT_EQ(CoNodeRenderShadow(nullptr, n, m, 0, -1, nullptr), 0);
    CoPickRecord pick{1, 1, 1, {1, 1}};
    EXPECT_EQ(CoNodePick(nullptr, n, m, 0, &pick), 0);
    EXPECT_EQ(CoNodeSetPosition(n, 1, 2, 3, 0, 0), 0);
    EXPECT_EQ(CoNodeSetRotation(n, 1, 2, 3, 0, 0), 0);
    EXPECT_EQ(CoNodeSetPositionPart(n, 1, 2, 3, &pick, 0, 0), 0);
    EXPECT_EQ(CoNodeDeletePart(n, &pick, 0, 0), 0);
    ChPathStruct* path = nullptr;
    EXPECT_EQ(CoNodeGetMotionPath(n, &pick, &path, nullptr, nullptr), 0);
    CoNodeScaleAnimation(n, 2, 2, 2);
    CoNodeSetLayers(n, 0, 2, layers);
    CoNodeSetImages(n, 0, 2, nullptr, nullptr);
  }
  // The mode lives in the 3D record. That is why bare has no pointer to it and reads 0, while
  // empty accepts a value and shows it through the pointer.
  EXPECT_EQ(CoNodeGetMotionPathPointer(bare), nullptr);
  EXPECT_EQ(CoNodeGetMotionPathMode(bare), 0);
  CoNodeSetMotionPathMode(empty, 0);
  EXPECT_EQ(*CoNodeGetMotionPathPointer(empty), 0);
  CoPickRecord last{4, 4, 4, {4, 4}};
  EXPECT_EQ(CoNodeGetLastPickedPart(bare, &last), 0);
  EXPECT_EQ(CoNodeGetLastPickedPart(empty, &last), 0);
  EXPECT_EQ(last.part, -1);
  EXPECT_EQ(last.data[1], -1);
}

TEST_F(CoNode3DTest, APickHitIsKeptAsTheLastPickedPart) {
  static int32_t answer;
  CoNode* n = Make("n", 1);
  // An answer of -2 plays a miss: the record is filled in all the same, but the return value is 0.
  n->node3D->pick = [](ChCameraStruct*, CoNode*, const MathMatrix, int32_t argument, CoPickRecord* out) {
    *out = CoPickRecord{answer, argument, 2, {3, 4}};
    return answer == -2 ? int32_t(0) : int32_t(1);
  };
  MathMatrix m;
  MathMatrixIdentity(m);
  // The rows run in order on one node, so each starts from the pick before it. After the hit on
  // part 5 the miss leaves 5 in place; a hit with part -1 is stored but reported as not known;
  // part 0 counts as a real part.
  struct Case {
    int32_t part;
    int32_t hit;
    int32_t lastPart;  // kept after the pick
    int32_t known;     // CoNodeGetLastPickedPart
  } cases[] = {{5, 1, 5, 1}, {-2, 0, 5, 1}, {-1, 1, -1, 0}, {0, 1, 0, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.part);
    answer = k.part;
    CoPickRecord out;
    EXPECT_EQ(CoNodePick(nullptr, n, m, 9, &out), k.hit);
    CoPickRecord last;
    EXPECT_EQ(CoNodeGetLastPickedPart(n, &last), k.known);
    EXPECT_EQ(last.part, k.lastPart);
    if (k.hit) {
      EXPECT_EQ(last.handle, 9);
    }
  }
}

TEST_F(CoNode3DTest, ClearDepthNodesClearTheZBufferBeforeTheKindDraws) {
  static std::vector<irisgl::GLCall>* log;
  std::vector<irisgl::GLCall> calls;
  log = &calls;
  CoNode* n = Make("n", 1);
  CoNode* noSlot = Make("noSlot", 1);
  // The kind leaves a mark in the call record when it draws.
  n->node3D->draw = [](ChCameraStruct*, CoNode*, const MathMatrix, int32_t) { log->push_back({"draw", {}}); };
  n->node3D->render = [](ChCameraStruct*, CoNode*, const MathMatrix, int32_t, int32_t) { log->push_back({"render", {}}); };
  n->node3D->drawShadow = [](ChCameraStruct*, CoNode*, const MathMatrix, int32_t, void*) { log->push_back({"shadow", {}}); };
  n->node3D->renderShadow = [](ChCameraStruct*, CoNode*, const MathMatrix, int32_t, int32_t, void*) {
    log->push_back({"rshadow", {}});
  };
  MathMatrix m;
  MathMatrixIdentity(m);
  // Reading the log also empties it, so each comparison covers just the calls made since the last
  // one.
  auto names = [&] {
    std::string s;
    for (const irisgl::GLCall& c : calls) s += c.name + " ";
    calls.clear();
    return s;
  };
  // GL calls now land in the same vector the slot functions write to, so one list shows their
  // relative order.
  irisgl::setCallLog(&calls);
  EXPECT_EQ(CoNodeDraw(nullptr, n, m, 1), 1);
  EXPECT_EQ(names(), "draw ");
  CoNodeFlag(n, CLEAR_DEPTH);
  CoNodeFlag(noSlot, CLEAR_DEPTH);
  EXPECT_EQ(CoNodeDraw(nullptr, n, m, 1), 1);
  EXPECT_EQ(CoNodeRender(nullptr, n, m, 0, -1), 1);
  EXPECT_EQ(CoNodeDrawShadow(nullptr, n, m, 0, nullptr), 1);
  EXPECT_EQ(CoNodeRenderShadow(nullptr, n, m, 0, -1, nullptr), 1);
  EXPECT_EQ(names(), "zclear draw zclear render zclear shadow zclear rshadow ");
  // The flag alone clears nothing: without a draw slot the call returns 0 and issues no zclear.
  EXPECT_EQ(CoNodeDraw(nullptr, noSlot, m, 1), 0);
  EXPECT_EQ(names(), "");
  // calls is about to go out of scope, so it must be detached first. The checks above are EXPECTs,
  // which don't leave the test early and skip this line.
  irisgl::setCallLog(nullptr);
}

TEST_F(CoNode3DTest, WorldMatricesComposeAlongThePath) {
  // root -> a -> b -> c, each a translation kind.
  float ta[3] = {1, 2, 3}, tb[3] = {10, 20, 30}, tc[3] = {-5, 7, 0.5f};
  CoNode* a = Make("a", 1);
  CoNode* b = Make("b", 1);
  CoNode* c = Make("c", 1);
  CoNodeAddChild(a, b);
  CoNodeAddChild(b, c);
  const std::pair<CoNode*, float*> kinds[] = {{a, ta}, {b, tb}, {c, tc}};
  for (auto [n, t] : kinds) {
    n->kindRecord = t;
    n->node3D->getMatrix = TranslationMatrix;
    n->node3D->getRotation = Angles;
  }
  // Makes the path to c the current one. It holds a, b and c at indices 0 to 2; root isn't part of
  // it, hence the size of 3.
  CoSelectionAddNodePaths(c, 0);
  CoSelectionPath* path = CoSelectionGetCurrentPath(db);
  ASSERT_EQ(CoSelectionGetPathSize(path), 3);

  float m[3][4][4];
  for (int i = 0; i < 3; ++i) CoNodeGetMatrix(kinds[i].first, m[i]);
  float want[4][4];
  MathMatrix got;
  // A point of the node at index passes through its own matrix first.
  CoNodeGetWorldMatrixIndex(db, path, 0, got);
  ExpectMatrix(got, m[0], "index 0");
  // In the last row x is 10 + 1 = 11 and z is 30 + 3 = 33, while y is 20 + 2 plus b's x of 10
  // times a's 0.01, so 22.1.
  Multiply(m[1], m[0], want);
  CoNodeGetWorldMatrixIndex(db, path, 1, got);
  ExpectMatrix(got, want, "index 1");
  // Writes over its own input. The last row becomes x = -5 + 11 = 6, y = 7 + 22.1 - 5 * 0.11 =
  // 28.55 and z = 0.5 + 33 = 33.5, and this row is the world position checked below.
  Multiply(m[2], want, want);
  CoNodeGetWorldMatrix(db, path, got);
  ExpectMatrix(got, want, "whole path");
  CoNodeGetCurrentWorldMatrix(db, got);
  ExpectMatrix(got, want, "current");
  float position[3];
  CoNodeGetCurrentWorldPosition(db, position);
  EXPECT_NEAR(position[0], want[3][0], 1e-4);
  EXPECT_NEAR(position[1], want[3][1], 1e-4);
  EXPECT_NEAR(position[2], want[3][2], 1e-4);
  for (int32_t index : {3, -1}) {
    CoNodeGetWorldMatrixIndex(db, path, index, got);
    ExpectMatrix(got, Identity, "outside the path");
  }
  CoNodeGetWorldMatrixIndex(nullptr, path, 0, got);
  ExpectMatrix(got, Identity, "no database");
  CoNodeGetWorldMatrixIndex(db, nullptr, 0, got);
  ExpectMatrix(got, Identity, "no path");

  // Rotations: Rz Ry Rx of each node, the later node's applied first.
  auto rotation = [](float degrees, int axis, float r[4][4]) {
    const double t = degrees * M_PI / 180.0;
    const float cs = float(std::cos(t)), sn = float(std::sin(t));
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) r[i][j] = Identity[i][j];
    // For axis z, p is x and q is y, so a turn by 90 degrees takes the row vector (1, 0, 0) to (0,
    // 1, 0).
    const int p = (axis + 1) % 3, q = (axis + 2) % 3;  // x: y z, y: z x, z: x y
    r[p][p] = cs;
    r[p][q] = sn;
    r[q][p] = -sn;
    r[q][q] = cs;
  };
  float acc[4][4], r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) acc[i][j] = Identity[i][j];
  // Two nodes only, to match index 1. New factors go on the left, so acc ends as b's Rz Ry Rx
  // times a's, and a vector meets b's z turn first. Turns about different axes don't commute, so a
  // wrong order would show.
  for (int n = 0; n < 2; ++n) {
    for (int axis = 0; axis < 3; ++axis) {
      rotation(kinds[n].second[axis], axis, r);
      Multiply(r, acc, acc);
    }
  }
  CoNodeGetWorldRotationIndex(db, path, 1, got);
  ExpectMatrix(got, acc, "rotation");
  CoNodeGetWorldRotationIndex(db, path, 3, got);
  ExpectMatrix(got, Identity, "rotation outside the path");
}

TEST_F(CoNode3DTest, SetLayersBranchReachesEveryNodeTheNodeLast) {
  static std::string order;
  order.clear();
  CoNode* a = Make("a", 1);
  CoNode* b = Make("b", 1);
  CoNode* c = Make("c", 1);
  CoNode* d = Make("d");  // no 3D record: skipped, its children still reached
  CoNode* e = Make("e", 1);
  CoNodeAddChild(a, b);
  CoNodeAddChild(a, d);
  CoNodeAddChild(b, c);
  CoNodeAddChild(d, e);
  // d is left out because its node3D is null and can't be written through.
  for (CoNode* n : {a, b, c, e})
    n->node3D->setLayers = [](CoNode* node, int32_t first, int32_t count, const int32_t* layers) {
      order += std::string(CoNodeGetName(node)) + std::to_string(first) + std::to_string(count) +
               std::to_string(layers[1]) + " ";
    };
  const int32_t layers[2] = {4, 6};
  CoNodeSetLayersBranch(a, 0, 2, layers);
  // An entry is the name, first, count and layers[1], so e026 means node e, first 0, count 2,
  // second layer 6. The last child's branch comes first and a node follows its descendants: e
  // below d, then c, b and finally a.
  EXPECT_EQ(order, "e026 c026 b026 a026 ");
}

}  // namespace
