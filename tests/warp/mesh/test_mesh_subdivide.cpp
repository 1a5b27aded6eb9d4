// Subdivision and its removal: patch splits of roots and children in either pick order, the
// refusals, mirrored splits and removals on locked meshes, keyed spline splits, allocation
// failures at every step, and random edit scripts on a ring, every step checked against the
// mesh invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/warp/mesh/mesh_invariants.h"
#include "tests/warp/mesh/mesh_rings.h"
#include "tests/warp/mesh/mesh_test.h"
#include "warp/mesh/mesh_backup.h"
#include "warp/mesh/mesh_curve.h"
#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_lock.h"
#include "warp/mesh/mesh_subdivide.h"

namespace {

using namespace meshfix;

class MeshSubdivideTest : public MeshTest {};

// Non-fatal, so a test runs on after a fault. As a macro it reports the line of the check that
// failed, and the comparison with the empty string prints the fault text.
#define EXPECT_SOUND(mesh) EXPECT_EQ(RingFault(mesh), "")

// Adds the flag itself instead of testing it, so the sum is a count only as long as the flag holds
// 0 or 1.
int32_t Parametric(MeshMesh* mesh) {
  int32_t n = 0;
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next)
    n += static_cast<MeshVertex*>(e)->ParametricFlag;
  return n;
}

// Gives the live interior splines in list order, as pointers into the mesh. After a single cut the
// vector holds just the divider, which is why callers take its front.
std::vector<MeshSpline*> Interior(MeshMesh* mesh) {
  std::vector<MeshSpline*> out;
  for (MeshElement* e = mesh->splines.Head; e != nullptr; e = e->next)
    if (static_cast<MeshSpline*>(e)->InteriorFlag) out.push_back(static_cast<MeshSpline*>(e));
  return out;
}

// The point of the spline at u, as a 2D pick point.
std::vector<float> At(MeshSpline* s, float u) {
  float p[3];
  MeshSplineEvaluate(u, s, p);
  return {p[0], p[1]};
}

// Splits the patch across its left and right sides at the two parameters.
int32_t SplitAcross(MeshPatch* p, float ul, float ur) {
  // On a side that is already cut this is its first piece, so a parameter then means a place on
  // that piece and not on the whole side.
  MeshSpline* l = SideSplines(p, VL).front();
  MeshSpline* r = SideSplines(p, VR).front();
  // The right side goes first here. The parameters travel as points, so the cut lands near them
  // but not exactly on them, and the checks on the result need a tolerance. The vectors from At
  // live until the call has returned, which keeps the pointers good.
  return MeshSubdividePatch2(r, At(r, ur).data(), l, At(l, ul).data());
}

// Splits the patch between its bottom and top sides.
int32_t SplitUpward(MeshPatch* p, float ub, float ut) {
  // As in SplitAcross, a cut side gives its first piece, but here the bottom side is handed over
  // first.
  MeshSpline* b = SideSplines(p, HD).front();
  MeshSpline* t = SideSplines(p, HU).front();
  return MeshSubdividePatch2(b, At(b, ub).data(), t, At(t, ut).data());
}

// The live spline control points, sorted: the geometry of the mesh's curves.
std::vector<std::vector<float>> Curves(MeshMesh* mesh) {
  // Gives one row of twelve floats for a spline, four control points of x, y and z.
  std::vector<std::vector<float>> out;
  for (MeshElement* e = mesh->splines.Head; e != nullptr; e = e->next) {
    float c[4][3];
    MeshSplineControlPoints(static_cast<MeshSpline*>(e), c);
    std::vector<float> row;
    for (auto& p : c) row.insert(row.end(), {p[0], p[1], p[2]});
    out.push_back(row);
  }
  // Sorting takes the list order out of the comparison: a spline that was retired and taken back
  // may stand at another place in the live list, though its curve is the same.
  std::sort(out.begin(), out.end());
  return out;
}

// Follows one cut of a lone patch through every count. The root stays live beside its two
// children, which makes 3 patches, and the four corners gain one vertex on each cut side, which
// makes 6.
TEST_F(MeshSubdivideTest, RootSplitMakesParentTwoChildrenAndAnInteriorSpline) {
  MeshMesh* mesh = Ring(1);
  Quilt(mesh, 1, 1);
  MeshPatch* root = Nth<MeshPatch>(mesh, MESH_PATCH, 1);
  // Unequal parameters make the cut slant, so a result with the two sides mixed up would show in
  // the st checks below.
  ASSERT_EQ(SplitAcross(root, 0.25f, 0.5f), 0);
  EXPECT_SOUND(mesh);
  EXPECT_EQ(Count(mesh, MESH_PATCH), 3);
  EXPECT_EQ(Parametric(mesh), 2);
  EXPECT_EQ(Count(mesh, MESH_VERTEX), 6);
  // The uncut bottom and top stay, the two cut sides give four halves, and the divider is one
  // more: 7 live splines.
  EXPECT_EQ(Count(mesh, MESH_SPLINE), 2 + 4 + 1);
  EXPECT_EQ(mesh->splines.DeletedCount, -2);  // the two cut sides
  ASSERT_EQ(Interior(mesh).size(), 1u);
  EXPECT_TRUE(root->ParentPatchFlag);
  // The children take the indices after the root, the lower one first. The tests that follow count
  // on this order as well.
  MeshPatch* lower = Nth<MeshPatch>(mesh, MESH_PATCH, 2);
  MeshPatch* upper = Nth<MeshPatch>(mesh, MESH_PATCH, 3);
  for (MeshPatch* k : {lower, upper}) {
    EXPECT_TRUE(k->ChildPatchFlag);
    EXPECT_EQ(k->ParentPatch, root);
  }
  // The cut lies at 0.25 of the left side and 0.5 of the right in the root's square.
  EXPECT_NEAR(lower->st[3][1], 0.25f, 1e-3f);
  // Corners run from the bottom left to the bottom right, top right and top left, and the second
  // number of st is the height. Corner 2 of the lower child is therefore the right end of the cut.
  EXPECT_NEAR(lower->st[2][1], 0.5f, 1e-3f);
  EXPECT_NEAR(upper->st[0][1], 0.25f, 1e-3f);
  // Both children must share the very same vertex, not two at one place, or moving one would tear
  // them apart.
  EXPECT_EQ(upper->vertex[0], lower->vertex[3]);
  EXPECT_NEAR(lower->vertex[3]->UParameter, 0.25f, 1e-3f);
  EXPECT_NEAR(lower->vertex[2]->UParameter, 0.5f, 1e-3f);
}

// Cutting a child does not make it a parent. It is retired and its two parts hang directly on the
// root, so the live patches are the root, the upper child and the two new ones.
TEST_F(MeshSubdivideTest, ChildResplitKeepsTheHierarchyFlat) {
  MeshMesh* mesh = Ring(1);
  Quilt(mesh, 1, 1);
  MeshPatch* root = Nth<MeshPatch>(mesh, MESH_PATCH, 1);
  ASSERT_EQ(SplitAcross(root, 0.5f, 0.5f), 0);
  MeshPatch* lower = Nth<MeshPatch>(mesh, MESH_PATCH, 2);
  ASSERT_EQ(SplitUpward(lower, 0.5f, 0.5f), 0);
  EXPECT_SOUND(mesh);
  EXPECT_EQ(Count(mesh, MESH_PATCH), 4);
  EXPECT_LT(lower->index, 0);
  // The retired child heads the deleted list and has a negative index, while the live patches
  // close up to 1 through 4.
  EXPECT_EQ(mesh->patches.DeletedHead, lower);
  // With the lower child gone the upper one moves up to index 2, and the new parts are 3 and 4.
  // Patch 3 is the left part, so its bottom-right corner lies at 0.5 across the root.
  for (int32_t i = 2; i <= 4; ++i) EXPECT_EQ(Nth<MeshPatch>(mesh, MESH_PATCH, i)->ParentPatch, root);
  EXPECT_NEAR(Nth<MeshPatch>(mesh, MESH_PATCH, 3)->st[1][0], 0.5f, 1e-3f);
}

TEST_F(MeshSubdivideTest, ReversePickOrderGivesTheSameMesh) {
  std::vector<float> shapes[2];
  for (int order = 0; order < 2; ++order) {
    // Each order gets a ring of its own, and the meshes are freed at the end of the pass, so both
    // runs start from the same state.
    MeshMesh* mesh = Ring(1);
    Quilt(mesh, 2, 1);
    MeshPatch* p = Nth<MeshPatch>(mesh, MESH_PATCH, 2);
    MeshSpline* l = SideSplines(p, VL).front();
    MeshSpline* r = SideSplines(p, VR).front();
    // Both points are taken before the split, while the two sides are still live, and their
    // unequal parameters keep the sides distinguishable.
    const std::vector<float> pl = At(l, 0.3f), pr = At(r, 0.6f);
    ASSERT_EQ(order == 0 ? MeshSubdividePatch(l, pl.data(), r, pr.data())
                         : MeshSubdividePatch(r, pr.data(), l, pl.data()),
              0);
    EXPECT_SOUND(mesh);
    shapes[order] = Snapshot(mesh);
    FreeAllMeshes();
  }
  // Compared without tolerance: the pick order may not change even the last bit of a coordinate.
  EXPECT_EQ(shapes[0], shapes[1]);
}

TEST_F(MeshSubdivideTest, RefusedSplitsChangeNothing) {
  MeshMesh* mesh = Ring(1);
  Quilt(mesh, 1, 1);
  MeshPatch* root = Nth<MeshPatch>(mesh, MESH_PATCH, 1);
  MeshSpline* l = SideSplines(root, VL).front();
  MeshSpline* r = SideSplines(root, VR).front();
  MeshSpline* b = SideSplines(root, HD).front();
  // At parameter 0 the point is the patch corner itself, so a cut from there would make no new
  // vertex on that side.
  const std::vector<float> corner = At(l, 0), middle = At(r, 0.5f);
  std::vector<float> before = Snapshot(mesh);
  EXPECT_EQ(MeshSubdividePatch(l, corner.data(), r, middle.data()), -1);
  // 0.00005 is so close to the start of the spline that the cut would all but fall on the corner.
  EXPECT_EQ(MeshSplitPatch(root, l, 0.00005f, r, 0.5f), -1);
  EXPECT_EQ(MeshSplitPatch(root, l, 0.5f, b, 0.5f), -1);  // sides of two orientations
  EXPECT_EQ(MeshSplitPatch(root, r, 0.5f, l, 0.5f), -1);  // the order of the sides swapped
  // One snapshot from before the first attempt covers all four refusals, so a vertex or half
  // spline left behind by any of them shows here.
  EXPECT_EQ(Snapshot(mesh), before);

  // A child's corner made by the first cut already has the divider running into the root's
  // square: the second cut, from that corner, is refused before its other side is split.
  ASSERT_EQ(SplitAcross(root, 0.5f, 0.5f), 0);
  MeshPatch* lower = Nth<MeshPatch>(mesh, MESH_PATCH, 2);
  MeshSpline* ll = SideSplines(lower, VL).front();
  MeshSpline* lr = SideSplines(lower, VR).front();
  MeshSpline* divider = Interior(mesh).front();
  // Taken again because the successful cut has changed the mesh since the first snapshot.
  before = Snapshot(mesh);
  // Parameter 1 on the child's left side is its upper end, the vertex which the first cut made
  // there.
  EXPECT_EQ(MeshSplitPatch(lower, ll, 1, lr, 0.5f), -1);
  EXPECT_EQ(Snapshot(mesh), before);
  // The divider's own ends are no split points of the root any more.
  EXPECT_EQ(MeshSubdividePatchOk(divider->BgnVertex, lr), 0);
}

TEST_F(MeshSubdivideTest, SubdividePatchOkRefusals) {
  MeshMesh* mesh = Ring(1);
  Quilt(mesh, 2, 1);
  MeshPatch* p = Nth<MeshPatch>(mesh, MESH_PATCH, 1);
  ASSERT_EQ(SplitAcross(p, 0.5f, 0.5f), 0);
  MeshSpline* divider = Interior(mesh).front();
  // The patch below a horizontal spline is on its right side segment, so this is the lower child,
  // with the divider as its top side.
  MeshPatch* lower = divider->RightSideSegment.Patch;
  MeshSpline* lb = SideSplines(lower, HD).front();
  MeshSpline* ll = SideSplines(lower, VL).front();
  MeshSpline* lr = SideSplines(lower, VR).front();
  MeshVertex* grid = Nth<MeshVertex>(mesh, MESH_VERTEX, 1);
  // A pair of picks with the expected answer. The elements may be of different kinds, and the name
  // goes into the failure message.
  struct Row {
    const char* name;
    MeshElement *a, *b;
    int32_t ok;
  };
  // The last row pairs a side of the lower child with a side of the neighbouring grid patch. Both
  // are valid sides, but no one patch has both.
  const Row rows[] = {
      {"opposite sides of one patch", ll, lr, 1},
      {"either order", lr, ll, 1},
      {"two orientations", ll, lb, 0},
      {"no second element", ll, nullptr, 0},
      {"a grid vertex", grid, lr, 0},
      {"a vertex with a spline into the patch", divider->EndVertex, ll, 0},
      {"a patch is no pick", lower, ll, 0},
      {"sides of no common patch", ll, SideSplines(Nth<MeshPatch>(mesh, MESH_PATCH, 2), VR).front(), 0},
  };
  for (const Row& row : rows) EXPECT_EQ(MeshSubdividePatchOk(row.a, row.b), row.ok) << row.name;
}

// Locked meshes split at the same spline parameters, not at the same places.
TEST_F(MeshSubdivideTest, LockedPairSplitsAtEqualParameters) {
  MeshMesh* a = Ring(2);
  // The meshes of a ring are linked through circular, so in a ring of two this is the other mesh.
  MeshMesh* b = a->circular;
  Quilt(a, 2, 2);
  // Stretching one mesh three times in x makes equal parameters fall at different places, so a
  // split that copied positions instead of parameters would fail below.
  MeshScaleValues(b, 3, 0.5f);
  MeshPatch* p = Nth<MeshPatch>(a, MESH_PATCH, 3);
  ASSERT_EQ(SplitAcross(p, 0.3f, 0.7f), 0);
  EXPECT_SOUND(a);
  std::vector<float> ua, ub;
  for (MeshMesh* m : {a, b})
    for (MeshElement* e = m->vertices.Head; e != nullptr; e = e->next) {
      auto* v = static_cast<MeshVertex*>(e);
      if (!v->ParametricFlag) continue;
      (m == a ? ua : ub).push_back(v->UParameter);
      float expected[3];
      // Evaluates the spline the vertex was made on. That spline was retired by the cut, but the
      // mesh still holds it in its deleted list, so it can be read.
      MeshSplineEvaluate(v->UParameter, v->para_spline, expected);
      EXPECT_NEAR(v->Point[0], expected[0], 1e-4f);
      EXPECT_NEAR(v->Point[1], expected[1], 1e-4f);
    }
  ASSERT_EQ(ua.size(), 2u);
  // Exact equality: the partner must get the very same parameters, not ones found again from
  // points on its own curve.
  EXPECT_EQ(ua, ub);
  // New vertices go to the end of the list, so the count is also the index of the last one made.
  // The two last vertices of the pair correspond.
  MeshVertex* va = Nth<MeshVertex>(a, MESH_VERTEX, Count(a, MESH_VERTEX));
  MeshVertex* vb = Nth<MeshVertex>(b, MESH_VERTEX, Count(b, MESH_VERTEX));
  EXPECT_NEAR(vb->Point[0], 3 * va->Point[0], 1e-3f);
}

// A vertex made on a spline names it only while the mesh holds it: once a backup frees the
// retired spline, no vertex may name it, or a later spline allocated in the same block and
// split at the same parameter would take that vertex instead of making its own.
TEST_F(MeshSubdivideTest, BackupLeavesNoVertexNamingAFreedSpline) {
  MeshMesh* mesh = Ring(1);
  Quilt(mesh, 1, 1);
  // Lists the vertices whose spline is in neither the live nor the deleted list. It compares
  // addresses and does not read through the pointer, which might name freed memory.
  auto stale = [](MeshMesh* m) {
    std::string out;
    for (MeshElement* e = m->vertices.Head; e != nullptr; e = e->next) {
      const MeshSpline* named = static_cast<MeshVertex*>(e)->para_spline;
      if (named == nullptr) continue;
      bool held = false;
      for (MeshElement* head : {m->splines.Head, m->splines.DeletedHead})
        for (MeshElement* s = head; s != nullptr && !held; s = s->next) held = s == named;
      if (!held) out += "vertex " + std::to_string(e->index) + " ";
    }
    return out;
  };
  // Each round splits every spline the last round made at its middle, a backup after each.
  std::vector<MeshSpline*> next = {SideSplines(Nth<MeshPatch>(mesh, MESH_PATCH, 1), HU).front()};
  // The rounds split 1, 2 and 4 splines, which gives the 7 parametric vertices expected at the
  // end.
  for (int round = 0; round < 3; ++round) {
    std::vector<MeshSpline*> made;
    for (MeshSpline* s : next) {
      const int32_t before = Count(mesh, MESH_VERTEX);
      ASSERT_EQ(MeshSplitSpline(s, 0.5f), 0);
      // A split that took an old vertex for its own would still return 0, and only the unchanged
      // count would give it away.
      ASSERT_EQ(Count(mesh, MESH_VERTEX), before + 1) << "round " << round;
      ASSERT_EQ(MeshBackupMesh(mesh), 0);
      EXPECT_EQ(stale(mesh), "") << "round " << round;
      EXPECT_SOUND(mesh);
      MeshVertex* v = Nth<MeshVertex>(mesh, MESH_VERTEX, Count(mesh, MESH_VERTEX));
      ASSERT_TRUE(v->ParametricFlag);
      // The halves are reached through the slots of the new vertex to its left and right, because
      // the spline that was split has been retired and may be freed by now.
      made.insert(made.end(), {v->spline[PL], v->spline[PR]});
    }
    next = made;
  }
  EXPECT_EQ(Parametric(mesh), 7);
}

// The curve of four control points at t.
void Bezier(const float p[4][2], double t, double out[2]) {
  // Worked in double and without the mesh's own evaluator, so an error in that evaluator cannot
  // hide one in the split.
  const double s = 1 - t;
  for (int c = 0; c < 2; ++c)
    out[c] = s * s * s * p[0][c] + 3 * s * s * t * p[1][c] + 3 * s * t * t * p[2][c] + t * t * t * p[3][c];
}

// Cuts a spline whose two keys hold quite different curves, and checks that in each key the two
// halves together still trace the whole curve of that key.
TEST_F(MeshSubdivideTest, KeyedSplitKeepsEveryKeyedCurve) {
  MeshMesh* mesh = Ring(1);
  Quilt(mesh, 1, 1);
  // Two global keys of both kinds have to exist before the shapes are written, since the code
  // below fills existing key nodes.
  MeshInsertKeyBeforeGlobal(mesh, MESH_VERTEX, 0);
  MeshInsertKeyBeforeGlobal(mesh, MESH_TANGENT, 0);
  MeshInsertKeyBeforeGlobal(mesh, MESH_VERTEX, 1);
  MeshInsertKeyBeforeGlobal(mesh, MESH_TANGENT, 1);
  MeshSpline* s = SideSplines(Nth<MeshPatch>(mesh, MESH_PATCH, 1), HD).front();
  // Each key a shape of its own: the bottom curve bent up in key 0 and down in key 1.
  MeshKey* k[4] = {s->BgnVertex->KeyList, s->BgnTangent->KeyList, s->EndTangent->KeyList,
                   s->EndVertex->KeyList};
  const float shapes[2][4][2] = {{{0, 0}, {0.2f, 0.6f}, {0.9f, 0.4f}, {1, 0.1f}},
                                 {{-0.5f, 0.2f}, {0.1f, -0.7f}, {0.6f, -0.2f}, {1.5f, 0}}};
  for (int key = 0; key < 2; ++key)
    for (int j = 0; j < 4; ++j) {
      MeshKey* at = MeshKeyAt(k[j], key);
      at->Point[0] = shapes[key][j][0], at->Point[1] = shapes[key][j][1];
    }
  const float u = 0.35f;
  // The pick lies on the live curve, which writing to the keys has not moved. The parameter found
  // there is the one at which both keyed curves are cut.
  const std::vector<float> pick = At(s, u);
  MeshVertex *bgn = s->BgnVertex, *end = s->EndVertex;
  ASSERT_EQ(MeshSubdivideSpline(s, pick.data()), 0);
  EXPECT_SOUND(mesh);
  // After the split the old begin vertex leads to the first half and the old end vertex to the
  // second, and the two halves meet at the new vertex.
  MeshSpline* s1 = bgn->spline[PR];
  MeshSpline* s2 = end->spline[PL];
  ASSERT_EQ(s1->EndVertex, s2->BgnVertex);
  // Read back from the vertex instead of using 0.35, because finding the picked point on the curve
  // may give a slightly different parameter.
  const float w = s1->EndVertex->UParameter;
  for (int key = 0; key < 2; ++key) {
    float halves[2][4][2];
    const MeshKey* parts[2][4] = {{MeshKeyAt(bgn->KeyList, key), MeshKeyAt(s1->BgnTangent->KeyList, key),
                                   MeshKeyAt(s1->EndTangent->KeyList, key), MeshKeyAt(s1->EndVertex->KeyList, key)},
                                  {MeshKeyAt(s2->BgnVertex->KeyList, key), MeshKeyAt(s2->BgnTangent->KeyList, key),
                                   MeshKeyAt(s2->EndTangent->KeyList, key), MeshKeyAt(end->KeyList, key)}};
    for (int h = 0; h < 2; ++h)
      for (int j = 0; j < 4; ++j)
        for (int c = 0; c < 2; ++c) halves[h][j][c] = parts[h][j]->Point[c];
    // Steps of 0.125 are exact in binary, so t takes nine values and ends on exactly 1, where the
    // halves meet or the curve ends.
    for (double t = 0; t <= 1.0001; t += 0.125) {
      double whole[2], part[2];
      // The first half covers 0 to w of the whole curve and the second w to 1. With w = 0.35, t =
      // 0.5 stands for 0.175 on the first and 0.675 on the second.
      Bezier(shapes[key], t * w, whole);
      Bezier(halves[0], t, part);
      EXPECT_NEAR(part[0], whole[0], 1e-5) << key << " " << t;
      EXPECT_NEAR(part[1], whole[1], 1e-5) << key << " " << t;
      Bezier(shapes[key], w + t * (1 - w), whole);
      Bezier(halves[1], t, part);
      EXPECT_NEAR(part[0], whole[0], 1e-5) << key << " " << t;
      EXPECT_NEAR(part[1], whole[1], 1e-5) << key << " " << t;
    }
  }
}

TEST_F(MeshSubdivideTest, RemovingASplitRestoresCountsAndCurves) {
  MeshMesh* mesh = Ring(1);
  Quilt(mesh, 2, 2);
  const std::vector<int32_t> counts = {Count(mesh, 1), Count(mesh, 2), Count(mesh, 3), Count(mesh, 4), Count(mesh, 5)};
  const auto curves = Curves(mesh);
  MeshPatch* root = Nth<MeshPatch>(mesh, MESH_PATCH, 4);
  ASSERT_EQ(SplitUpward(root, 0.4f, 0.6f), 0);
  MeshSpline* divider = Interior(mesh).front();
  // Noted before the deletion, which retires the divider, so that the two vertices can still be
  // checked afterwards.
  MeshVertex* ends[2] = {divider->BgnVertex, divider->EndVertex};
  // The deletion sets the pointer it is given to null, so it gets a copy.
  MeshSpline* reference = divider;
  ASSERT_EQ(MeshDeleteSpline(&reference), 0);
  EXPECT_EQ(reference, nullptr);
  EXPECT_SOUND(mesh);
  // The same object at the same index: the root stayed in the live list throughout and merely
  // loses its parent flag.
  EXPECT_EQ(Nth<MeshPatch>(mesh, MESH_PATCH, 4), root);
  EXPECT_FALSE(root->ParentPatchFlag);
  EXPECT_EQ(mesh->patches.DeletedCount, -2);
  for (MeshVertex* v : ends) EXPECT_LT(v->index, 0);  // the divider's ends lose their splits
  EXPECT_EQ((std::vector<int32_t>{Count(mesh, 1), Count(mesh, 2), Count(mesh, 3), Count(mesh, 4), Count(mesh, 5)}), counts);
  // Equal to the last bit, because the uncut sides return from the deleted list instead of being
  // fitted again from their halves.
  EXPECT_EQ(Curves(mesh), curves);
}

// Global keys added or deleted between a split and its removal: the spline the removal takes
// back from the deleted list missed them, and its handles are brought to the mesh's count.
TEST_F(MeshSubdivideTest, RemovingASplitAfterGlobalKeysChangedKeepsEveryKeyCount) {
  // Changes vertex and tangent keys together, so that the two global counts stay equal.
  const auto globally = [](MeshMesh* m, void (*change)(MeshMesh*, int32_t, int32_t)) {
    change(m, MESH_VERTEX, 0);
    change(m, MESH_TANGENT, 0);
  };
  struct Case {
    const char* name;
    int32_t keysBefore;  // global keys before the split
    void (*change)(MeshMesh*, int32_t, int32_t);
    int32_t changes;  // of each kind, between the split and its removal
    bool patchSplit;
  };
  // In the first and third rows the side is retired without keys and needs two on its return. In
  // the second it is retired with two and has to lose one.
  const Case cases[] = {
      {"spline split, two keys added", 0, MeshInsertKeyBeforeGlobal, 2, false},
      {"spline split, a key deleted", 2, MeshDeleteKeyGlobal, 1, false},
      {"patch split, two keys added", 0, MeshInsertKeyBeforeGlobal, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshMesh* mesh = Ring(1);
    Quilt(mesh, 2, 2);
    for (int32_t k = 0; k < c.keysBefore; ++k) globally(mesh, MeshInsertKeyBeforeGlobal);
    MeshPatch* p = Nth<MeshPatch>(mesh, MESH_PATCH, 2);
    MeshSpline* side = SideSplines(p, VR).front();  // an outer side, split by both
    if (c.patchSplit)
      ASSERT_EQ(SplitAcross(p, 0.5f, 0.4f), 0);
    else
      ASSERT_EQ(MeshSubdivideSpline(side, At(side, 0.4f).data()), 0);
    for (int32_t k = 0; k < c.changes; ++k) globally(mesh, c.change);
    if (c.patchSplit) {
      MeshSpline* divider = Interior(mesh).front();
      ASSERT_EQ(MeshDeleteSpline(&divider), 0);
    } else {
      ASSERT_EQ(MeshRemoveSplineSplit(Nth<MeshVertex>(mesh, MESH_VERTEX, Count(mesh, MESH_VERTEX))), 0);
    }
    EXPECT_SOUND(mesh);
    // A positive index shows that the same object is live again, not a new spline in its place.
    ASSERT_GT(side->index, 0);  // the side taken back
    for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next)
      EXPECT_EQ(MeshKeyCount(static_cast<MeshVertex*>(e)->KeyList), mesh->NumGlobalVertexKeys)
          << "vertex " << e->index;
    for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next)
      EXPECT_EQ(MeshKeyCount(static_cast<MeshTangent*>(e)->KeyList), mesh->NumGlobalTangentKeys)
          << "tangent " << e->index;
    FreeAllMeshes();
  }
}

TEST_F(MeshSubdivideTest, VerticesWithSplinesAcrossAreRefused) {
  MeshMesh* mesh = Ring(1);
  Quilt(mesh, 1, 1);
  ASSERT_EQ(SplitAcross(Nth<MeshPatch>(mesh, MESH_PATCH, 1), 0.5f, 0.5f), 0);
  MeshSpline* divider = Interior(mesh).front();
  // This end lies on the root's left side, where the two halves of that side and the divider meet.
  MeshVertex* three = divider->BgnVertex;
  // A second cut from below and from above through the middle of the divider.
  MeshPatch* upper = divider->LeftSideSegment.Patch;
  const std::vector<float> mid = At(divider, 0.5f);
  ASSERT_EQ(MeshSubdividePatch(divider, mid.data(), SideSplines(upper, HU).front(),
                               At(SideSplines(upper, HU).front(), 0.5f).data()),
            0);
  // The cut through the divider retires it and makes a vertex that names it at 0.5. Were the
  // divider still live, the null would stop the test at the next check.
  MeshVertex* four = divider->index > 0 ? nullptr : MeshFindSplineVertex(mesh, divider, 0.5f);
  ASSERT_NE(four, nullptr);
  MeshPatch* lower = four->spline[PL]->RightSideSegment.Patch;
  // The vertex is already there, so it is picked directly and needs no point. The new cut meets it
  // from below, which gives it splines in all four directions.
  ASSERT_EQ(MeshSubdividePatch(SideSplines(lower, HD).front(), At(SideSplines(lower, HD).front(), 0.5f).data(),
                               four, nullptr),
            0);
  EXPECT_SOUND(mesh);
  ASSERT_EQ(MeshVertexHasFourSplines(four), 1);
  const std::vector<float> before = Snapshot(mesh);
  for (MeshVertex* v : {three, four}) EXPECT_EQ(MeshRemoveSplineSplit(v), -1);
  EXPECT_EQ(Snapshot(mesh), before);
  // Deleting the centre vertex removes both cuts through it, and then the first divider the
  // cuts had split: the root comes back.
  MeshVertex* reference = four;
  ASSERT_EQ(MeshDeleteVertex(&reference), 0);
  EXPECT_EQ(reference, nullptr);
  EXPECT_SOUND(mesh);
  EXPECT_EQ(Count(mesh, MESH_PATCH), 1);
  EXPECT_FALSE(Nth<MeshPatch>(mesh, MESH_PATCH, 1)->ParentPatchFlag);
  EXPECT_EQ(Parametric(mesh), 0);
}

TEST_F(MeshSubdivideTest, UnionThatIsNoEarlierPatchBecomesANewChild) {
  MeshMesh* mesh = Ring(1);
  Quilt(mesh, 1, 1);
  MeshPatch* root = Nth<MeshPatch>(mesh, MESH_PATCH, 1);
  ASSERT_EQ(SplitUpward(root, 0.5f, 0.5f), 0);
  MeshPatch* right = Nth<MeshPatch>(mesh, MESH_PATCH, 3);
  ASSERT_EQ(SplitAcross(right, 0.5f, 0.5f), 0);
  MeshSpline* second = nullptr;
  // stag marks a horizontal spline. The first divider is vertical and was cut in two by the
  // second, so of the three interior splines only the second has it set.
  for (MeshSpline* s : Interior(mesh))
    if (s->stag) second = s;
  ASSERT_NE(second, nullptr);
  MeshVertex* far = second->EndVertex;  // on the root's right side
  MeshVertex* near = second->BgnVertex;  // on the first divider
  ASSERT_EQ(MeshRemovePatchSplit(second), 0);
  EXPECT_SOUND(mesh);
  EXPECT_EQ(Count(mesh, MESH_PATCH), 3);
  MeshPatch* merged = Nth<MeshPatch>(mesh, MESH_PATCH, 3);
  // The merged patch covers the same half of the root as the retired child did, but it is a new
  // element and not that child taken back.
  EXPECT_NE(merged, right);
  EXPECT_TRUE(merged->ChildPatchFlag);
  EXPECT_EQ(merged->ParentPatch, root);
  EXPECT_NEAR(merged->st[0][0], 0.5f, 1e-3f);
  EXPECT_NEAR(merged->st[2][1], 1, 1e-3f);
  EXPECT_LT(far->index, 0);
  EXPECT_LT(near->index, 0);
  // With the vertex on it gone, the two pieces of the first divider are one spline again.
  ASSERT_EQ(Interior(mesh).size(), 1u);
}

TEST_F(MeshSubdivideTest, LockedPairRemovesByIndex) {
  MeshMesh* a = Ring(2);
  Quilt(a, 2, 1);
  ASSERT_EQ(SplitAcross(Nth<MeshPatch>(a, MESH_PATCH, 1), 0.5f, 0.5f), 0);
  ASSERT_EQ(MeshSubdivideSpline(SideSplines(Nth<MeshPatch>(a, MESH_PATCH, 2), HU).front(),
                                At(SideSplines(Nth<MeshPatch>(a, MESH_PATCH, 2), HU).front(), 0.5f).data()),
            0);
  EXPECT_SOUND(a);
  // The spline split came after the patch split, so its vertex is the last one in the list.
  MeshVertex* v = Nth<MeshVertex>(a, MESH_VERTEX, Count(a, MESH_VERTEX));
  ASSERT_EQ(MeshRemoveSplineSplit(v), 0);
  EXPECT_SOUND(a);
  ASSERT_EQ(MeshRemovePatchSplit(Interior(a).front()), 0);
  EXPECT_SOUND(a);
  for (MeshMesh* m : {a, a->circular}) {
    EXPECT_EQ(Count(m, MESH_PATCH), 2);
    EXPECT_EQ(Interior(m).size(), 0u);
  }
}

// Every allocation of a change made to fail in turn: the caller hears of it and the ring is
// as it was; the first run that gets all its memory does the change.
TEST_F(MeshSubdivideTest, AllocationFailureLeavesTheRingAsItWas) {
  // prepare runs with all the memory it wants, and only change meets the failures. The change
  // returns 0 when done and -1 when it gave up.
  struct Step {
    const char* name;
    std::function<void(MeshMesh*)> prepare;
    std::function<int32_t(MeshMesh*)> change;
  };
  // Every change looks up its elements from the ring again, so it can be repeated after a failed
  // attempt and needs nothing from the attempt before.
  const Step steps[] = {
      {"patch split", [](MeshMesh*) {},
       [](MeshMesh* m) { return SplitAcross(Nth<MeshPatch>(m, MESH_PATCH, 2), 0.4f, 0.6f); }},
      {"spline split", [](MeshMesh*) {},
       [](MeshMesh* m) {
         MeshSpline* s = SideSplines(Nth<MeshPatch>(m, MESH_PATCH, 1), HU).front();
         return MeshSubdivideSpline(s, At(s, 0.3f).data());
       }},
      {"spline join",
       [](MeshMesh* m) {
         MeshSpline* s = SideSplines(Nth<MeshPatch>(m, MESH_PATCH, 1), HU).front();
         MeshSubdivideSpline(s, At(s, 0.3f).data());
       },
       [](MeshMesh* m) { return MeshRemoveSplineSplit(Nth<MeshVertex>(m, MESH_VERTEX, Count(m, MESH_VERTEX))); }},
      {"patch join", [](MeshMesh* m) { SplitAcross(Nth<MeshPatch>(m, MESH_PATCH, 2), 0.4f, 0.6f); },
       [](MeshMesh* m) { return MeshRemovePatchSplit(Interior(m).front()); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    MeshMesh* ring = Ring(3);
    Quilt(ring, 2, 2);
    // With a global key of both kinds the change has keys to carry as well, not just points.
    MeshInsertKeyBeforeGlobal(ring, MESH_VERTEX, 0);
    MeshInsertKeyBeforeGlobal(ring, MESH_TANGENT, 0);
    step.prepare(ring);
    ASSERT_EQ(RingFault(ring), "");
    int32_t failures = 0;
    // n is the number of the allocation that fails. The loop ends at the first n beyond what the
    // change asks for, so every earlier allocation has failed once.
    for (int32_t n = 1;; ++n) {
      const std::vector<float> before = Snapshot(ring);
      MeshFailAllocation(n);
      const int32_t result = step.change(ring);
      // Switched off before the checks, which need memory of their own.
      MeshFailAllocation(0);
      if (result == 0) break;
      ++failures;
      ASSERT_EQ(result, -1) << n;
      ASSERT_EQ(Snapshot(ring), before) << n;
      // Ends the loop if the change goes on failing however late the failure is set.
      ASSERT_LT(n, 2000);
    }
    // Without a single failure the loop would have proved nothing about giving up.
    EXPECT_GT(failures, 0);
    EXPECT_EQ(RingFault(ring), "");
    FreeAllMeshes();
  }
}

// Random scripts of splits, removals and deletions on a ring of three meshes.
TEST_F(MeshSubdivideTest, RandomScriptsKeepTheInvariants) {
  // A fixed seed, and the standard fixes the sequence of mt19937. The numbers are reduced by hand
  // because the results of the library's distributions differ between implementations.
  std::mt19937 random(167);
  auto pick = [&](int32_t n) { return n > 0 ? int32_t(random() % uint32_t(n)) : 0; };
  // Gives 0.1 up to just under 0.9, which keeps the cuts away from the ends of the splines, where
  // they would be refused.
  auto uniform = [&] { return 0.1f + 0.8f * float(random() % 1000) / 1000.0f; };
  // Gathers the elements before anything is changed, so an operation does not disturb the list it
  // was picked from.
  auto live = [](MeshMesh* m, int32_t kind, auto wanted) {
    std::vector<MeshElement*> out;
    for (MeshElement* e = MeshKindList(m, kind)->Head; e != nullptr; e = e->next)
      if (wanted(e)) out.push_back(e);
    return out;
  };
  int32_t changes = 0;
  for (int script = 0; script < 500; ++script) {
    MeshMesh* ring = Ring(3);
    Quilt(ring, 2, 2);
    for (int step = 0; step < 8; ++step) {
      const int32_t what = pick(6);
      int32_t result = -1;
      if (what <= 1) {
        // Leaves are children and uncut roots. A root that has been cut stays in the list as a
        // parent but cannot be cut itself.
        auto leaves = live(ring, MESH_PATCH, [](MeshElement* e) { return !static_cast<MeshPatch*>(e)->ParentPatchFlag; });
        if (leaves.empty()) continue;
        auto* p = static_cast<MeshPatch*>(leaves[size_t(pick(int32_t(leaves.size())))]);
        // The tags of opposite sides follow one another, so side + 1 is the right side for the
        // left one and the top for the bottom.
        const int32_t side = what == 0 ? VL : HD;
        auto first = SideSplines(p, side), second = SideSplines(p, side + 1);
        MeshSpline* s1 = first[size_t(pick(int32_t(first.size())))];
        MeshSpline* s2 = second[size_t(pick(int32_t(second.size())))];
        result = MeshSubdividePatch3(p, s2, At(s2, uniform()).data(), s1, At(s1, uniform()).data());
      } else if (what == 2) {
        auto splines = live(ring, MESH_SPLINE, [](MeshElement*) { return true; });
        if (splines.empty()) continue;
        auto* s = static_cast<MeshSpline*>(splines[size_t(pick(int32_t(splines.size())))]);
        result = MeshSplitSpline(s, uniform());
      } else if (what == 3) {
        auto inner = Interior(ring);
        if (inner.empty()) continue;
        MeshSpline* s = inner[size_t(pick(int32_t(inner.size())))];
        result = MeshDeleteSpline(&s);
      } else if (what == 4) {
        auto made = live(ring, MESH_VERTEX, [](MeshElement* e) { return static_cast<MeshVertex*>(e)->ParametricFlag != 0; });
        if (made.empty()) continue;
        auto* v = static_cast<MeshVertex*>(made[size_t(pick(int32_t(made.size())))]);
        result = MeshDeleteVertex(&v);
      } else {
        auto roots = live(ring, MESH_PATCH, [](MeshElement* e) {
          auto* p = static_cast<MeshPatch*>(e);
          return !p->ParentPatchFlag && !p->ChildPatchFlag;
        });
        if (roots.empty()) continue;
        auto* p = static_cast<MeshPatch*>(roots[size_t(pick(int32_t(roots.size())))]);
        result = MeshDeletePatch(&p);
      }
      // Refusals are allowed and simply not counted. The invariants are checked after them too,
      // since a refusal has to leave a sound ring.
      changes += result == 0;
      const std::string fault = RingFault(ring);
      ASSERT_EQ(fault, "") << "script " << script << " step " << step << " operation " << what;
    }
    FreeAllMeshes();
  }
  // Of at most 4000 steps more than 1500 must really change the ring, or the scripts would pass by
  // being refused.
  EXPECT_GT(changes, 1500);
}

}  // namespace
