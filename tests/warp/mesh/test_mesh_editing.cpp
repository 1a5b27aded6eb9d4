/*
 * Moves, scales and rotates vertices and handles of a small tiled strip and checks where the
 * neighbouring handles end up. A fresh strip is built for each test, with three vertices of its
 * bottom row kept at hand. An edit at one vertex can reach the handles at the far ends of its
 * splines, so several tests look at the modified flags as well as the positions. Scaling and
 * rotating work from backup points, which have to be taken before the edit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/home.h"
#include "tests/warp/mesh/mesh_fixture.h"
#include "tests/warp/mesh/mesh_test.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_editing.h"
#include "warp/mesh/mesh_topology.h"

namespace {

constexpr float Square[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

// Tiling to the right makes neighbouring patches share vertices, so middle belongs to the first
// and second patch and next to the second and third. Both have a left and a right handle, while
// corner has no left neighbour.
class MeshEditingTest : public meshfix::MeshTest {
 protected:
  void SetUp() override {
    meshfix::MeshTest::SetUp();
    mesh = MeshCreateMesh();
    // Three patches in a row: bottom vertices (0, 0), (10, 0), (20, 0), (30, 0).
    MeshPatch* first = meshfix::NewPatch(mesh, Square);
    MeshPatch* second = MeshTilePatch(mesh, first, VR);
    third = MeshTilePatch(mesh, second, VR);
    corner = first->vertex[0];
    middle = first->vertex[1];
    next = second->vertex[1];
  }
  // Every handle's backup taken where it stands, as the drag's start does.
  void Backup() {
    // z is copied too, because scaling and rotating are expected to hand it back unchanged.
    for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
      auto* v = static_cast<MeshVertex*>(e);
      for (int c = 0; c < 3; ++c) v->BackupPoint[c] = v->Point[c];
    }
    for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next) {
      auto* t = static_cast<MeshTangent*>(e);
      for (int c = 0; c < 3; ++c) t->BackupPoint[c] = t->Point[c];
    }
  }
  MeshMesh* mesh = nullptr;
  MeshPatch* third = nullptr;
  MeshVertex *corner = nullptr, *middle = nullptr, *next = nullptr;
};

// Twice the signed area of the triangle o, a, b in x and y; it is 0 when the three points lie on
// one line. For (0, 0), (1, 0), (0, 1) it gives 1.
float Cross(const float* o, const float* a, const float* b) {
  return (a[0] - o[0]) * (b[1] - o[1]) - (b[0] - o[0]) * (a[1] - o[1]);
}

TEST_F(MeshEditingTest, AnAutomaticPairStaysOnOneLineThroughTheVertex) {
  // The last target is the vertex's own starting place, so a move of no distance is covered too.
  const float targets[][3] = {{11, 2, 0}, {9, -3, 4}, {10, 0, 0}};
  for (const auto& target : targets) {
    MeshSetVertex(middle, target);
    const MeshTangent* l = middle->LeftTangent;
    const MeshTangent* r = middle->RightTangent;
    ASSERT_TRUE(l->AutoTangentFlag && r->AutoTangentFlag);
    EXPECT_NEAR(Cross(middle->Point, l->Point, r->Point), 0, 1e-4);
    // Parallel to the chord between the neighbours (0, 0) and (20, 0), 0.3 of each chord.
    EXPECT_NEAR(l->Point[1], target[1], 1e-5);
    EXPECT_NEAR(r->Point[1], target[1], 1e-5);
    // The handles are horizontal here, so the x difference is the whole handle length. For (11, 2)
    // the left chord is sqrt(125), about 11.18, which gives a handle of about 3.35.
    const float toLeft = std::hypot(target[0], target[1]);
    const float toRight = std::hypot(20 - target[0], target[1]);
    EXPECT_NEAR(target[0] - l->Point[0], 0.3f * toLeft, 1e-4);
    EXPECT_NEAR(r->Point[0] - target[0], 0.3f * toRight, 1e-4);
    EXPECT_FLOAT_EQ(middle->Point[2], target[2]);
    EXPECT_FLOAT_EQ(middle->save_z, target[2]);
  }
}

TEST_F(MeshEditingTest, AManualHandleFollowsTheVertexAndTheFarSideIsRecomputed) {
  // The handle stands at (4, 1) from a vertex at (0, 0). Moving the vertex to (5, 0) keeps that
  // offset, so the handle lands on (9, 1).
  MeshTangent* manual = corner->RightTangent;
  const float handle[2] = {4, 1};
  MeshSetTangent(manual, handle);
  ASSERT_FALSE(manual->AutoTangentFlag);
  // Cleared after the handle is set, so that the flags checked below come from the vertex move
  // alone.
  meshfix::ClearModified(mesh);
  const float target[3] = {5, 0, 0};
  MeshSetVertex(corner, target);
  EXPECT_FLOAT_EQ(manual->Point[0], 9);
  EXPECT_FLOAT_EQ(manual->Point[1], 1);
  // The far end's automatic pair now reaches from (5, 0) to (20, 0).
  EXPECT_FLOAT_EQ(middle->LeftTangent->Point[0], 8.5f);
  // Left of middle the chord is now 5 long, and 10 - 0.3 * 5 = 8.5; on the right it is still 10,
  // and 10 + 0.3 * 10 = 13.
  EXPECT_FLOAT_EQ(middle->RightTangent->Point[0], 13);
  EXPECT_TRUE(middle->spline[PR]->Fmodified);  // the spline on the far side
  EXPECT_TRUE(corner->spline[PR]->Fmodified);
  EXPECT_TRUE(corner->spline[PU]->Fmodified);
  // The effect stops at the neighbour's own splines: what begins at the next vertex keeps its
  // flags clear.
  EXPECT_FALSE(next->spline[PR]->Fmodified);
  EXPECT_FALSE(third->Fmodified);
}

TEST_F(MeshEditingTest, ScaleAndRotateStartFromTheBackup) {
  MeshTangent* r = corner->RightTangent;
  MeshTangent* u = corner->UpTangent;
  const float rh[2] = {2, 1}, uh[2] = {-1, 3};
  MeshSetTangent(r, rh);
  MeshSetTangent(u, uh);
  corner->Point[2] = 6;
  Backup();
  MeshScaleVertex(corner, 2, 2, 0, 0);  // about its own backup position
  EXPECT_FLOAT_EQ(corner->Point[0], 0);
  EXPECT_FLOAT_EQ(corner->Point[1], 0);
  EXPECT_FLOAT_EQ(corner->Point[2], 6);  // z kept
  EXPECT_FLOAT_EQ(r->Point[0], 4);
  EXPECT_FLOAT_EQ(r->Point[1], 2);
  EXPECT_FLOAT_EQ(u->Point[0], -2);
  EXPECT_FLOAT_EQ(u->Point[1], 6);
  // A second scale starts from the backup again, not from the last result.
  MeshScaleVertex(corner, 3, 1, -1, 0);
  // From the backup, x is -1 + 3 * (0 + 1) = 2 for the vertex and -1 + 3 * (2 + 1) = 8 for the
  // handle. Starting from the last result (4, 2), the handle would reach 14.
  EXPECT_FLOAT_EQ(corner->Point[0], 2);
  EXPECT_FLOAT_EQ(r->Point[0], 8);
  EXPECT_FLOAT_EQ(r->Point[1], 1);

  // Rotation by 90 degrees about the origin: backup (1, 0) to (0, 1), its handle (2, 1) to
  // (-1, 2).
  corner->BackupPoint[0] = 1, corner->BackupPoint[1] = 0;
  // Only the vertex's backup was changed by hand; the handle's is still (2, 1) from Backup().
  MeshRotateVertex(corner, 90, 0, 0);
  EXPECT_NEAR(corner->Point[0], 0, 1e-6);
  EXPECT_NEAR(corner->Point[1], 1, 1e-6);
  EXPECT_FLOAT_EQ(corner->Point[2], 6);
  EXPECT_NEAR(r->Point[0], -1, 1e-6);
  EXPECT_NEAR(r->Point[1], 2, 1e-6);
}

TEST_F(MeshEditingTest, FarTangentsAreAtTheOtherEndOfTheSpline) {
  // Each handle's partner belongs to the same spline, not to the same vertex: the left handle of
  // middle pairs with the right handle of corner.
  MeshTangent* tangents[] = {middle->LeftTangent, middle->RightTangent, middle->UpTangent};
  MeshTangent* expected[] = {corner->RightTangent, next->LeftTangent,
                             middle->spline[PU]->EndVertex->DownTangent};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(MeshFarTangent(tangents[k]), expected[k]);
  EXPECT_EQ(MeshFarTangent(expected[2]), middle->UpTangent);
}

TEST_F(MeshEditingTest, SettingAHandleTurnsItsUnbrokenOpposite) {
  // The middle bottom vertex's pair: left at (7, 0), right at (13, 0).
  struct Case {
    const char* name;
    float to[2];
    bool broken;
    float opposite[2];  // where the left handle ends
  };
  // The handle is 3 long, so a 30 degree turn puts the right one near (12.6, 1.5) and the left one
  // near (7.4, -1.5). The left handle copies the angle, not the length, which is why the longer
  // handle leaves it at (7, 0).
  const float a30 = float(M_PI / 6);
  const Case cases[] = {
      {"a 30 degree turn", {10 + 3 * std::cos(a30), 3 * std::sin(a30)}, false,
       {10 - 3 * std::cos(a30), -3 * std::sin(a30)}},
      {"a longer handle only", {15, 0}, false, {7, 0}},
      {"the exact opposite direction", {5, 0}, false, {7, 0}},
      {"onto the vertex", {10, 0}, false, {7, 0}},
      {"a broken tangent", {10, 3}, true, {7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float home[3] = {10, 0, 0};
    MeshSetVertex(middle, home);
    MeshTangent* r = middle->RightTangent;
    MeshTangent* l = middle->LeftTangent;
    // The case before leaves manual handles behind. Both are made automatic and unbroken, laid out
    // again at (7, 0) and (13, 0), and only then given the case's broken flag.
    r->AutoTangentFlag = l->AutoTangentFlag = 1;
    r->BrokenTangentFlag = l->BrokenTangentFlag = 0;
    MeshAutoTangent(r);
    r->BrokenTangentFlag = l->BrokenTangentFlag = c.broken ? 1u : 0u;
    meshfix::ClearModified(mesh);
    MeshSetTangent(r, c.to);
    EXPECT_FLOAT_EQ(r->Point[0], c.to[0]);
    EXPECT_FLOAT_EQ(r->Point[1], c.to[1]);
    EXPECT_FLOAT_EQ(r->Point[2], 0);
    EXPECT_NEAR(l->Point[0], c.opposite[0], 1e-5);
    EXPECT_NEAR(l->Point[1], c.opposite[1], 1e-5);
    EXPECT_FALSE(r->AutoTangentFlag);
    EXPECT_EQ(bool(l->AutoTangentFlag), c.broken);  // only an unbroken opposite turns manual
    EXPECT_TRUE(middle->spline[PR]->Fmodified);
    // An unbroken opposite marks its spline even when the angle is 0 and the handle stays where it
    // was.
    EXPECT_EQ(bool(middle->spline[PL]->Fmodified), !c.broken);
  }
}

TEST_F(MeshEditingTest, AHandleOnItsVertexGivesNoTurn) {
  MeshTangent* r = middle->RightTangent;
  MeshTangent* l = middle->LeftTangent;
  // Written directly, so that the old direction has no length and no angle can be measured from
  // it; the left handle then has to stay at (7, 0).
  r->Point[0] = 10, r->Point[1] = 0;  // |a| = 0
  const float to[2] = {10, 5};
  MeshSetTangent(r, to);
  EXPECT_FLOAT_EQ(l->Point[0], 7);
  EXPECT_FLOAT_EQ(l->Point[1], 0);
}

TEST_F(MeshEditingTest, VectorHelpers) {
  // Counterclockwise is positive and lengths do not matter. Opposite directions and a zero vector
  // give 0, which keeps the other handle still in the cases above.
  struct Case {
    float a[2], b[2], angle;
  };
  const Case cases[] = {
      {{1, 0}, {0, 1}, float(M_PI / 2)}, {{1, 0}, {0, -2}, float(-M_PI / 2)},
      {{1, 0}, {-1, 0}, 0},               {{0, 0}, {1, 1}, 0},
      {{2, 2}, {1, 1}, 0},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(MeshSignedAngle(c.a, c.b), c.angle);
  EXPECT_FLOAT_EQ(MeshLength(3, 4), 5);
  const float d[2] = {1, 2};
  float out[2];
  // The cosine comes before the sine: with 0 and 1 this is a quarter turn, x = 1 * 0 - 2 * 1 = -2
  // and y = 1 * 1 + 2 * 0 = 1.
  MeshTurn(d, 0, 1, out);
  EXPECT_FLOAT_EQ(out[0], -2);
  EXPECT_FLOAT_EQ(out[1], 1);
}

}  // namespace
