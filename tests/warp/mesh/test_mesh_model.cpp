/*
 * Checks the mesh model's element lists, mesh locking, settings and grid allocation through its
 * C-style functions. Shared helpers flatten linked lists into vectors, and Snapshot turns a mesh
 * into a vector of integers, so "nothing changed" becomes one comparison before and after a
 * refused or failed call. Several tests run a table of cases whose actions are lambdas over the
 * test's own meshes, with SCOPED_TRACE naming the failing row. State is global in places: Debug
 * selects the diagnostics, MeshList holds the meshes, and MeshFailAllocation arms a failure that
 * has to be switched off again after each use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/home.h"
#include "tests/warp/mesh/mesh_fixture.h"
#include "tests/warp/mesh/mesh_test.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_grid.h"
#include "warp/mesh/mesh_settings.h"

namespace {

// The corners run round the square from the origin, so corner 2 is (10, 10, 0). Expected
// coordinates of 10 in the tests below come from here.
constexpr float Square[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

// TEST_F takes the suite name from this class, while the set-up is inherited from the shared
// fixture.
class MeshModelTest : public meshfix::MeshTest {};

// Collects the elements by address in link order. A null head gives an empty vector, which is what
// the step that empties the deleted list compares with.
std::vector<MeshElement*> Chain(MeshElement* head) {
  std::vector<MeshElement*> out;
  for (MeshElement* e = head; e != nullptr; e = e->next) out.push_back(e);
  return out;
}

std::vector<int32_t> Indices(MeshElement* head) {
  std::vector<int32_t> out;
  for (MeshElement* e = head; e != nullptr; e = e->next) out.push_back(e->index);
  return out;
}

// Everything a failed operation must leave as it was: each list's elements, order, numbers and
// counts, every patch's grid and the grid size.
std::vector<intptr_t> Snapshot(MeshMesh* mesh) {
  // Addresses are stored as integers, so equality means the very same elements and grid buffers,
  // not equal contents. Coordinates, colours and an edge's spline links are not recorded; a test
  // that depends on those must compare them itself.
  std::vector<intptr_t> out{mesh->PatchStepS, mesh->PatchStepT};
  // Counting through the kinds relies on the enumerators from MESH_PATCH to MESH_TANGENT being
  // consecutive.
  for (int32_t kind = MESH_PATCH; kind <= MESH_TANGENT; ++kind) {
    const MeshElementList& list = *MeshKindList(mesh, kind);
    // The counts come before the elements, so an element that crosses from the live to the deleted
    // list shows up even where the addresses would follow in the same order.
    out.insert(out.end(), {list.Count, list.DeletedCount, reinterpret_cast<intptr_t>(list.Tail)});
    for (MeshElement* head : {list.Head, list.DeletedHead})
      for (MeshElement* e = head; e != nullptr; e = e->next) {
        out.insert(out.end(), {reinterpret_cast<intptr_t>(e), e->index});
        // Only patches own a grid. Its address is included so that a reallocation to the same size
        // is noticed as well, and Fmodified so that a patch wrongly marked as up to date is too.
        if (kind == MESH_PATCH) {
          auto* p = static_cast<MeshPatch*>(e);
          out.insert(out.end(),
                     {reinterpret_cast<intptr_t>(p->p_vertices), p->GridS, p->GridT, p->Fmodified});
        }
      }
  }
  return out;
}

TEST_F(MeshModelTest, ElementsAreRenumberedOnDeletionAndTakingBack) {
  MeshMesh* mesh = MeshCreateMesh();
  ASSERT_NE(mesh, nullptr);
  MeshPatch* p[3];
  // The assignment inside the assertion fills the array, and ASSERT ends the test before a null
  // patch could be used by the steps.
  for (MeshPatch*& patch : p) ASSERT_NE(patch = MeshAllocPatch(mesh), nullptr);
  MeshElementList& list = mesh->patches;
  EXPECT_EQ(Indices(list.Head), (std::vector<int32_t>{1, 2, 3}));

  // Steps build on one another: each expects the lists as the previous one left them, so they
  // can't be reordered or run alone.
  struct Step {
    const char* what;
    std::function<bool()> action;
    std::vector<MeshElement*> live;  // in list order
    std::vector<int32_t> liveIndices;
    std::vector<MeshElement*> deleted;  // from the head
    std::vector<int32_t> deletedIndices;
  };
  // Live elements count 1, 2, 3 from the head; deleted ones go in at the head and count down,
  // ending with -1 at the far end. Deleting p[1] and then p[0] gives p[0] = -2, p[1] = -1, and
  // p[2] drops from 3 to 1. Taking back p[1] appends it behind p[2] as 2 and moves p[0] up to -1.
  const Step steps[] = {
      {"delete the second",
       [&] { return MeshListMoveToDeleted(list, p[1]); },
       {p[0], p[2]},
       {1, 2},
       {p[1]},
       {-1}},
      {"delete the first",
       [&] { return MeshListMoveToDeleted(list, p[0]); },
       {p[2]},
       {1},
       {p[0], p[1]},
       {-2, -1}},
      {"take back the one at -1",
       [&] { return MeshListTakeBack(list, p[1]); },
       {p[2], p[1]},
       {1, 2},
       {p[0]},
       {-1}},
      {"take back the last",
       [&] { return MeshListTakeBack(list, p[0]); },
       {p[2], p[1], p[0]},
       {1, 2, 3},
       {},
       {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.action());
    EXPECT_EQ(Chain(list.Head), step.live);
    EXPECT_EQ(Indices(list.Head), step.liveIndices);
    // back() needs a non-empty vector, so every step must leave at least one live element.
    EXPECT_EQ(list.Tail, step.live.back());
    EXPECT_EQ(list.Count, int32_t(step.live.size()));
    EXPECT_EQ(Chain(list.DeletedHead), step.deleted);
    EXPECT_EQ(Indices(list.DeletedHead), step.deletedIndices);
    // The deleted count is kept as a negative number: with two deleted patches it is -2, the same
    // as the index of the deleted head.
    EXPECT_EQ(list.DeletedCount, -int32_t(step.deleted.size()));
  }
  // A new element follows the live ones.
  MeshPatch* fourth = MeshAllocPatch(mesh);
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(fourth->index, 4);
  EXPECT_EQ(list.Tail, fourth);
}

TEST_F(MeshModelTest, AnElementMissingFromItsListIsReportedAndLeftWhereItIs) {
  MeshMesh* mesh = MeshCreateMesh();
  MeshSpline* a = MeshAllocSpline(mesh);
  MeshSpline* b = MeshAllocSpline(mesh);
  ASSERT_TRUE(MeshListMoveToDeleted(mesh->splines, a));
  // Taken after the deletion, when a is deleted with index -1 and b, created second, has moved up
  // to index 1. Those are the numbers in the expected reports.
  const std::vector<intptr_t> before = Snapshot(mesh);
  struct Case {
    const char* what;
    int32_t debug;
    std::function<bool()> action;
    std::string expected;
  };
  // Each action looks for an element in the list it is not in. The type and index line appears
  // even with Debug at 0; Debug at 1 puts a further line in front of it.
  const Case cases[] = {
      {"deleting a deleted one", 0, [&] { return MeshListMoveToDeleted(mesh->splines, a); },
       "Type : 3 Index : -1\n"},
      {"taking back a live one", 0, [&] { return MeshListTakeBack(mesh->splines, b); },
       "Type : 3 Index : 1\n"},
      {"with debug output", 1, [&] { return MeshListUnlink(mesh->splines, a); },
       "Not in linked list\nType : 3 Index : -1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Debug = c.debug;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.action());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    EXPECT_EQ(Snapshot(mesh), before);
  }
}

TEST_F(MeshModelTest, LockedMeshesFormOneRing) {
  MeshMesh* a = MeshCreateMesh();
  MeshMesh* b = MeshCreateMesh();
  MeshMesh* c = MeshCreateMesh();
  EXPECT_EQ(MeshLockMesh(a, b), 0);
  EXPECT_EQ(a->circular, b);
  EXPECT_EQ(b->circular, a);
  // The new mesh is inserted directly after the first argument: a -> b -> a becomes a -> c -> b ->
  // a. Locking thus works when the first mesh is already in a ring.
  EXPECT_EQ(MeshLockMesh(a, c), 0);
  EXPECT_EQ(a->circular, c);
  EXPECT_EQ(c->circular, b);
  EXPECT_EQ(b->circular, a);
  std::vector<MeshMesh*> others;
  // The visit starts at the successor of b and stops before coming back to b, hence a first and
  // then c.
  MeshForOtherLockedMeshes(b, [&](MeshMesh* m) { others.push_back(m); });
  EXPECT_EQ(others, (std::vector<MeshMesh*>{a, c}));

  // Refusals change no ring.
  MeshMesh* d = MeshCreateMesh();
  MeshMesh* fused = MeshCreateMesh();
  fused->Fused = 1;  // as its first patch leaves it
  // The third row shows that the rule is uneven: a mesh already in a ring is refused as the second
  // argument, though a was accepted as the first one above.
  struct Case {
    const char* what;
    MeshMesh *x, *y;
  } const refusals[] = {{"a fused mesh", fused, d},
                        {"onto a fused mesh", d, fused},
                        {"a locked mesh", d, b},
                        {"a mesh with itself", d, d}};
  for (const Case& r : refusals) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(MeshLockMesh(r.x, r.y), -1);
    EXPECT_EQ(d->circular, nullptr);
    EXPECT_EQ(fused->circular, nullptr);
    EXPECT_EQ(a->circular, c);
    EXPECT_EQ(c->circular, b);
    EXPECT_EQ(b->circular, a);
  }
  // The first patch of a ring mesh: no further locking.
  meshfix::AddGrid(d, 1, 1, Square);
  EXPECT_EQ(MeshLockMesh(d, MeshCreateMesh()), -1);
}

TEST_F(MeshModelTest, CountsAndVisitsAcceptOnlyTheirKinds) {
  MeshMesh* mesh = MeshCreateMesh();
  meshfix::AddGrid(mesh, 2, 1, Square);  // 2 patches, 7 edges, 7 splines, 6 vertices, 14 tangents
  // Static storage lets the lambda given to MeshLoop use the vector without capturing it. It
  // therefore outlives each case and has to be cleared before each visit.
  static std::vector<MeshElement*> visited;
  struct Case {
    int32_t kind;
    int32_t count;   // MeshNumberOfEntries
    int32_t visits;  // MeshLoop
    // Kind 2, the edges, is where the two functions differ: MeshNumberOfEntries reports it as
    // invalid and returns 0, while MeshLoop visits all 7.
    bool reported;
  } const cases[] = {{0, 0, 0, true},  {1, 2, 2, false},   {2, 0, 7, true}, {3, 7, 7, false},
                     {4, 6, 6, false}, {5, 14, 14, false}, {6, 0, 0, true}, {-1, 0, 0, true}};
  Debug = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MeshNumberOfEntries(mesh, c.kind), c.count);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              c.reported ? "Internal Error : Invalid Mesh Element type\n" : "");
    visited.clear();
    MeshLoop(mesh, c.kind, [](MeshElement* e) { visited.push_back(e); });
    // Has to be an ASSERT: with a wrong number of visits the index checks below would only add
    // noise.
    ASSERT_EQ(int32_t(visited.size()), c.visits);
    for (size_t k = 0; k < visited.size(); ++k) {
      EXPECT_EQ(visited[k]->type, c.kind);
      EXPECT_EQ(visited[k]->index, int32_t(k) + 1);
    }
  }
}

TEST_F(MeshModelTest, DiagnosticsReachStandardErrorOnlyInDebugMode) {
  MeshMesh* mesh = MeshCreateMesh();
  // The second 0 checks that the output stops again once Debug is cleared, not just that it is off
  // at the start.
  for (int32_t debug : {0, 1, 0}) {
    Debug = debug;
    testing::internal::CaptureStderr();
    MeshNumberOfEntries(mesh, 2);
    // Zero steps is a refused value, used here to provoke a diagnostic; the refusal is silent when
    // Debug is 0.
    MeshSetSplineDrawing(mesh, 0);
    MeshDiagnostic("text");
    const std::string out = testing::internal::GetCapturedStderr();
    if (debug == 0)
      EXPECT_EQ(out, "");
    else
      EXPECT_EQ(out,
                "Internal Error : Invalid Mesh Element type\n"
                "Spline drawing with 0 steps refused: at least 1\n"
                "text\n");
  }
}

TEST_F(MeshModelTest, NewMeshesAreNumberedAndTakeTheDefaults) {
  EXPECT_EQ(MeshRecordZ, 1);
  EXPECT_EQ(MeshZInterpolation, 1);
  EXPECT_EQ(MeshSkipOwnSpline, 0);
  MeshMesh* a = MeshCreateMesh();
  MeshMesh* b = MeshCreateMesh();
  // Numbering from 1 requires MeshList to be empty when the test starts, so no mesh may be created
  // before these two.
  EXPECT_EQ(a->index, 1);
  EXPECT_EQ(b->index, 2);
  EXPECT_EQ(MeshList.Count, 2);
  EXPECT_EQ(b->type, MESH_MESH);
  EXPECT_EQ(b->circular, nullptr);
  struct Colour {
    const char* name;
    uint32_t value, expected;
  } const colours[] = {
      {"PatchColor", b->PatchColor, 0xff00bb33},
      {"PatchPickColor", b->PatchPickColor, 0xff0000ff},
      {"PatchSpecialColor", b->PatchSpecialColor, 0},
      {"SplineColor", b->SplineColor, 0xff555555},
      {"SplinePickColor", b->SplinePickColor, 0xff0000ff},
      {"SplineInteriorColor", b->SplineInteriorColor, 0xff44bbbb},
      {"VertexColor", b->VertexColor, 0xff7777ff},
      {"VertexPickColor", b->VertexPickColor, 0xff0000ff},
      {"VertexSpecialColor", b->VertexSpecialColor, 0},
      {"TangentColor", b->TangentColor, 0xffff4000},
      {"TangentPickColor", b->TangentPickColor, 0xff0000ff},
      {"TangentSpecialColor", b->TangentSpecialColor, 0},
  };
  for (const Colour& c : colours) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(b->DrawPointWidth, 0.5f);
  EXPECT_EQ(b->DrawPointHeight, 0.5f);
  EXPECT_EQ(b->SplineStep, 10);
  // StepSize holds the step, its square and its cube. The comparisons are exact, so the expected
  // values repeat the same float multiplications, brackets included; a decimal such as 0.001f
  // might differ in the last bit.
  EXPECT_EQ(b->StepSize[0], 0.1f);
  EXPECT_EQ(b->StepSize[1], 0.1f * 0.1f);
  EXPECT_EQ(b->StepSize[2], 0.1f * (0.1f * 0.1f));
  EXPECT_EQ(b->PatchStepS, 11);
  EXPECT_EQ(b->PatchStepT, 11);
}

TEST_F(MeshModelTest, ReadOutsCopyTheFields) {
  MeshMesh* mesh = MeshCreateMesh();
  meshfix::AddGrid(mesh, 1, 1, Square);
  MeshPatch* patch = meshfix::PatchNumber(mesh, 1);
  MeshVertex* v[4];
  MeshGetPatchVertices(patch, &v[0], &v[1], &v[2], &v[3]);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k], patch->vertex[k]);
  MeshSpline* bottom = patch->edge[HD]->SplineList->spline;
  MeshVertex *b, *e;
  MeshGetSplineVertices(bottom, &b, &e);
  EXPECT_EQ(b, v[0]);
  EXPECT_EQ(e, v[1]);
  MeshTangent *tb, *te;
  MeshGetSplineTangents(bottom, &tb, &te);
  EXPECT_EQ(tb, v[0]->RightTangent);
  EXPECT_EQ(te, v[1]->LeftTangent);
  MeshTangent* t[4];
  MeshGetVertexTangents(v[0], &t[0], &t[1], &t[2], &t[3]);
  // v[0] is a corner of the grid with splines leaving it on two sides only, so two of its four
  // tangents are null.
  EXPECT_EQ(t[0], nullptr);
  EXPECT_EQ(t[1], v[0]->RightTangent);
  EXPECT_EQ(t[2], nullptr);
  EXPECT_EQ(t[3], v[0]->UpTangent);
  // The backup gets values that differ from the current point, so a read-out that takes the wrong
  // one of the two arrays can't pass.
  v[2]->BackupPoint[0] = 7, v[2]->BackupPoint[1] = 8, v[2]->BackupPoint[2] = 9;
  float x, y, z;
  MeshGetVertex(v[2], &x, &y, &z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{10, 10, 0}));
  MeshGetBackupVertex(v[2], &x, &y, &z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{7, 8, 9}));
  tb->BackupPoint[0] = -1, tb->BackupPoint[1] = -2;
  MeshGetTangent(tb, &x, &y);
  EXPECT_EQ(x, tb->Point[0]);
  EXPECT_EQ(y, tb->Point[1]);
  MeshGetBackupTangent(tb, &x, &y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -2);
}

TEST_F(MeshModelTest, ColourAndStepSettingsFollowTheirKinds) {
  MeshMesh* mesh = MeshCreateMesh();
  // A null member pointer never equals a real field, so for kinds 0, 2 and 6 every colour is
  // expected to stay 0. For splines the special colour is the interior one.
  struct Case {
    int32_t kind;
    uint32_t MeshMesh::*colour;
    uint32_t MeshMesh::*pick;
    uint32_t MeshMesh::*special;
  } const cases[] = {
      {1, &MeshMesh::PatchColor, &MeshMesh::PatchPickColor, &MeshMesh::PatchSpecialColor},
      {3, &MeshMesh::SplineColor, &MeshMesh::SplinePickColor, &MeshMesh::SplineInteriorColor},
      {4, &MeshMesh::VertexColor, &MeshMesh::VertexPickColor, &MeshMesh::VertexSpecialColor},
      {5, &MeshMesh::TangentColor, &MeshMesh::TangentPickColor, &MeshMesh::TangentSpecialColor},
      {0, nullptr, nullptr, nullptr},
      {2, nullptr, nullptr, nullptr},
      {6, nullptr, nullptr, nullptr},
  };
  uint32_t MeshMesh::*const all[] = {
      &MeshMesh::PatchColor,   &MeshMesh::PatchPickColor,   &MeshMesh::PatchSpecialColor,
      &MeshMesh::SplineColor,  &MeshMesh::SplinePickColor,  &MeshMesh::SplineInteriorColor,
      &MeshMesh::VertexColor,  &MeshMesh::VertexPickColor,  &MeshMesh::VertexSpecialColor,
      &MeshMesh::TangentColor, &MeshMesh::TangentPickColor, &MeshMesh::TangentSpecialColor};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Clearing all twelve fields for each case exposes a setter that also writes to another kind's
    // colours.
    for (auto field : all) mesh->*field = 0;
    MeshSetColor(mesh, c.kind, 0x11223344, 0x55667788);
    MeshSetSpecialColor(mesh, c.kind, 0x99aabbcc);
    for (auto field : all) {
      const uint32_t expected = field == c.colour    ? 0x11223344
                                : field == c.pick    ? 0x55667788
                                : field == c.special ? 0x99aabbcc
                                                     : 0;
      EXPECT_EQ(mesh->*field, expected);
    }
  }

  meshfix::AddGrid(mesh, 2, 1, Square);
  // Clears the flags first, so the ones found set below can only come from the change of the step
  // count.
  MeshLoop(mesh, MESH_SPLINE, [](MeshElement* e) { static_cast<MeshSpline*>(e)->Fmodified = 0; });
  MeshSetSplineDrawing(mesh, 4);
  EXPECT_EQ(mesh->SplineStep, 4);
  EXPECT_EQ(mesh->StepSize[0], 0.25f);
  EXPECT_EQ(mesh->StepSize[1], 0.0625f);
  EXPECT_EQ(mesh->StepSize[2], 0.015625f);
  for (MeshElement* e = mesh->splines.Head; e != nullptr; e = e->next)
    EXPECT_TRUE(static_cast<MeshSpline*>(e)->Fmodified) << e->index;
  MeshSetSplineDrawing(mesh, 3);
  EXPECT_EQ(mesh->StepSize[0], float(1.0 / 3.0));
  // A refused count must leave both the step count and the sizes derived from it at the values for
  // 3.
  for (int32_t refused : {0, -5}) {
    MeshSetSplineDrawing(mesh, refused);
    EXPECT_EQ(mesh->SplineStep, 3);
    EXPECT_EQ(mesh->StepSize[0], float(1.0 / 3.0));
  }
  MeshSetPointDimension(mesh, 1.5f, 2.5f);
  EXPECT_EQ(mesh->DrawPointWidth, 1.5f);
  EXPECT_EQ(mesh->DrawPointHeight, 2.5f);
}

// Three meshes locked a -> c -> b, b with a 5 x 5 grid from before locking, two patches each.
struct Ring {
  MeshMesh *a, *b, *c;
  Ring() {
    a = MeshCreateMesh();
    b = MeshCreateMesh();
    c = MeshCreateMesh();
    // Must come before the locking: in a ring the new size would reach the other meshes too, and b
    // would no longer differ from them.
    MeshSetPatchDecimation(b, 5, 5);
    MeshLockMesh(a, b);
    MeshLockMesh(a, c);
    // Grids are added last because a mesh with a patch is fused and can't be locked any more.
    for (MeshMesh* m : {a, b, c}) meshfix::AddGrid(m, 2, 1, Square);
  }
};

TEST_F(MeshModelTest, PatchDecimationReachesTheRingUnlessUnchangedOrRefused) {
  Ring ring;
  // Gathers all three snapshots, since a call on one mesh may alter the other two.
  const auto whole = [&] {
    return std::vector<std::vector<intptr_t>>{Snapshot(ring.a), Snapshot(ring.b), Snapshot(ring.c)};
  };
  // Unchanged on the mesh given: nothing is reallocated anywhere, b keeps its own size.
  // Below 2: refused with a diagnostic, and no grid of 1 point a side divides by zero later.
  struct Case {
    int32_t s, t, result;
    std::string report;
  } const unchanged[] = {{11, 11, 0, ""},
                         {1, 11, -1, "Patch grid of 1 x 11 points refused: at least 2 x 2\n"},
                         {11, 0, -1, "Patch grid of 11 x 0 points refused: at least 2 x 2\n"}};
  Debug = 1;
  for (const Case& c : unchanged) {
    // Both sizes are packed into one number for the trace: 1 x 11 shows as 111, 11 x 0 as 1100.
    SCOPED_TRACE(c.s * 100 + c.t);
    const auto before = whole();
    testing::internal::CaptureStderr();
    EXPECT_EQ(MeshSetPatchDecimation(ring.a, c.s, c.t), c.result);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
    EXPECT_EQ(whole(), before);
  }
  // The 11 x 11 call matched the size of a and so ended without reaching b, whose size differs.
  EXPECT_EQ(ring.b->PatchStepS, 5);

  for (MeshMesh* m : {ring.a, ring.b, ring.c}) MeshDecimateAllPatches(m);
  // Called on c, the change has to travel round the ring to a, which had 11 x 11, and b, which had
  // 5 x 5.
  EXPECT_EQ(MeshSetPatchDecimation(ring.c, 21, 4), 0);
  // The depth counter must be back at 0 once the outermost call has returned.
  EXPECT_EQ(MeshDepth.SetPatchDecimation, 0);
  for (MeshMesh* m : {ring.a, ring.b, ring.c}) {
    SCOPED_TRACE(m->index);
    EXPECT_EQ(m->PatchStepS, 21);
    EXPECT_EQ(m->PatchStepT, 4);
    for (MeshElement* e = m->patches.Head; e != nullptr; e = e->next) {
      auto* p = static_cast<MeshPatch*>(e);
      EXPECT_TRUE(p->Fmodified);
      EXPECT_EQ(p->GridS, 21);
      EXPECT_EQ(p->GridT, 4);
      MeshDecimatePatch(p);
      EXPECT_FALSE(p->Fmodified);
      // Points take three floats each, so the last of 21 x 4 points, number 83, starts at float
      // 249. It must coincide with the patch corner vertex[2].
      const float* last = p->p_vertices + 3 * (21 * 4 - 1);
      EXPECT_EQ(last[0], p->vertex[2]->Point[0]);
      EXPECT_EQ(last[1], p->vertex[2]->Point[1]);
    }
  }
}

TEST_F(MeshModelTest, AFailedAllocationLeavesTheMeshesAsTheyWere) {
  Ring ring;
  MeshMesh* loose = MeshCreateMesh();
  MeshEdge* edge = MeshAllocEdge(loose);
  MeshSpline* spline = MeshAllocSpline(loose);
  // A patch taken back after the grid size changed needs a grid of the new size.
  meshfix::AddGrid(loose, 1, 1, Square);
  MeshPatch* back = meshfix::PatchNumber(loose, 1);
  // While the patch is on the deleted list the size change passes it by. It returns with its old
  // grid, and the allocation is left to MeshDecimatePatch, which the last case exercises.
  MeshListMoveToDeleted(loose->patches, back);
  MeshSetPatchDecimation(loose, 7, 7);
  MeshListTakeBack(loose->patches, back);

  struct Case {
    const char* what;
    int32_t allocations;        // that the operation makes when none fails
    std::function<bool()> run;  // true when it succeeded
  } const cases[] = {
      {"a new mesh", 1, [] { return MeshCreateMesh() != nullptr; }},
      {"a new patch", 2, [&] { return MeshAllocPatch(loose) != nullptr; }},
      {"a new spline", 1, [&] { return MeshAllocSpline(loose) != nullptr; }},
      {"a new vertex", 1, [&] { return MeshAllocVertex(loose) != nullptr; }},
      {"a new tangent", 1, [&] { return MeshAllocTangent(loose) != nullptr; }},
      {"a new edge", 1, [&] { return MeshAllocEdge(loose) != nullptr; }},
      {"an edge link", 1, [&] { return MeshEdgeAppendSpline(edge, spline); }},
      {"the ring's grids", 6, [&] { return MeshSetPatchDecimation(ring.b, 9, 13) == 0; }},
      {"a grid of the new size", 1,
       [&] {
         MeshDecimatePatch(back);
         return !back->Fmodified;
       }},
  };
  const auto whole = [&] {
    std::vector<std::vector<intptr_t>> out;
    for (MeshElement* m = MeshList.Head; m != nullptr; m = m->next)
      out.push_back(Snapshot(static_cast<MeshMesh*>(m)));
    // Adds what Snapshot leaves out: the list of meshes itself, and the edge's spline links, which
    // the edge link case would change.
    out.push_back({MeshList.Count, reinterpret_cast<intptr_t>(MeshList.Tail),
                   reinterpret_cast<intptr_t>(edge->SplineList)});
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each allocation is made to fail in turn. A stated count that is too high shows here, because
    // the operation would then succeed with n beyond its last allocation.
    for (int32_t n = 1; n <= c.allocations; ++n) {
      SCOPED_TRACE(n);
      // Taken afresh each time, because the successful run that ends each case leaves its new
      // elements in place.
      const auto before = whole();
      MeshFailAllocation(n);
      EXPECT_FALSE(c.run());
      MeshFailAllocation(0);
      EXPECT_EQ(whole(), before);
    }
    // Failing the allocation after the last one must have no effect; if the operation made more
    // than the stated number, it would fail here.
    MeshFailAllocation(c.allocations + 1);
    EXPECT_TRUE(c.run());
    MeshFailAllocation(0);
  }
  EXPECT_EQ(back->GridS, 7);
  // A 7 x 7 grid has 49 points, so the last is number 48 and its x is at float 144.
  EXPECT_EQ(back->p_vertices[3 * 48], 10.0f);  // the top-right corner, point (6, 6)
}

}  // namespace
