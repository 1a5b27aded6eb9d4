// Topology undo: the records and their lists, the restore of splits, removals, deletions and
// tiles on a locked ring and their redo by a second restore, the refusals of the reversals with
// their diagnostics, and a patch taken back after the grid size changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/warp/mesh/mesh_invariants.h"
#include "tests/warp/mesh/mesh_rings.h"
#include "tests/warp/mesh/mesh_test.h"
#include "warp/mesh/mesh_backup.h"
#include "warp/mesh/mesh_curve.h"
#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_grid.h"
#include "warp/mesh/mesh_settings.h"
#include "warp/mesh/mesh_subdivide.h"
#include "warp/mesh/mesh_undo.h"

namespace {

using namespace meshfix;

// The undo mode and the pending element are set without naming a mesh, so they outlive the meshes
// of a test. TearDown puts both back, which matters when a failed ASSERT leaves a test between
// setting the pending element and the record that consumes it.
class MeshUndoTest : public MeshTest {
 protected:
  void TearDown() override {
    MeshSetUndoMode(MESH_UNDO_NORMAL);
    MeshSetUndoPending(nullptr);
    MeshTest::TearDown();
  }
};

// The evaluation writes three floats, and the first two are kept, since the subdivide calls here
// take a position in the plane.
std::vector<float> At(MeshSpline* s, float u) {
  float p[3];
  MeshSplineEvaluate(u, s, p);
  return {p[0], p[1]};
}

// Splits the patch across its left and right sides at the two parameters.
int32_t SplitAcross(MeshPatch* p, float ul, float ur) {
  // The parameter runs along the first spline of the side, not along the whole side, and front()
  // needs the side to have at least one spline.
  MeshSpline* l = SideSplines(p, VL).front();
  MeshSpline* r = SideSplines(p, VR).front();
  // The vectors returned by At are temporaries that live until the end of the full expression, so
  // their data pointers stay valid during the call but must not be kept beyond it.
  return MeshSubdividePatch2(l, At(l, ul).data(), r, At(r, ur).data());
}

// The counterpart of SplitAcross: it joins the bottom side to the top side, so the two children
// lie left and right of the new divider.
int32_t SplitUpward(MeshPatch* p, float ub, float ut) {
  MeshSpline* b = SideSplines(p, HD).front();
  MeshSpline* t = SideSplines(p, HU).front();
  return MeshSubdividePatch2(b, At(b, ub).data(), t, At(t, ut).data());
}

// Returns the first flagged spline in list order, or null if there is none. With several interior
// splines in the mesh the answer depends on their order in the list.
MeshSpline* Divider(MeshMesh* mesh) {
  for (MeshElement* e = mesh->splines.Head; e != nullptr; e = e->next)
    if (static_cast<MeshSpline*>(e)->InteriorFlag) return static_cast<MeshSpline*>(e);
  return nullptr;
}

// The operations of a mesh's undo list, newest first.
std::vector<MeshUndoOperation> Operations(const MeshMesh* mesh) {
  std::vector<MeshUndoOperation> out;
  for (const MeshUndo* r = mesh->UndoHead; r != nullptr; r = r->next) out.push_back(r->operation);
  return out;
}

// RingFault gives a text that is empty for a sound ring, so a failure prints the fault. As a macro
// it reports the line of the case that used it.
#define EXPECT_SOUND(mesh) EXPECT_EQ(RingFault(mesh), "")

// The function returns void because the ASSERT macros need that. A failed ASSERT leaves just the
// case, and the loop below still runs its record checks and frees the meshes.
struct UndoCase {
  const char* name;
  std::function<void(MeshMesh*)> run;  // on a 2 x 2 quilt of a ring of three
};

// A restore runs the records of the undo list, and the reversals write records of their own on the
// redo list. That list then becomes the undo list, which is why a second restore brings the edit
// back.
TEST_F(MeshUndoTest, RestoreUndoesAndRedoesTopology) {
  const UndoCase cases[] = {
      {"a split patch is whole again, its children deleted, and splits again with the same children",
       [](MeshMesh* ring) {
         ASSERT_EQ(BackupRing(ring), 0);
         const auto backedUp = LiveState(ring);
         MeshPatch* p = Nth<MeshPatch>(ring, MESH_PATCH, 2);
         ASSERT_EQ(SplitAcross(p, 0.3f, 0.6f), 0);
         EXPECT_SOUND(ring);
         // The quilt holds patches 1 to 4 and the split parent keeps its place in the list, so the
         // two children are appended as 5 and 6.
         MeshPatch* lower = Nth<MeshPatch>(ring, MESH_PATCH, 5);
         MeshPatch* upper = Nth<MeshPatch>(ring, MESH_PATCH, 6);
         const auto split = LiveState(ring);
         // One split makes one record. Undoing it makes two, one per child, and splitting again
         // uses up both and leaves one: the count goes 1, 2, 1.
         EXPECT_EQ(Operations(ring), std::vector<MeshUndoOperation>{MeshUndoSplitPatch});
         RestoreRing(ring);
         EXPECT_SOUND(ring);
         EXPECT_FALSE(p->ParentPatchFlag);
         // A negative index marks an element that is off the live lists. The object still exists,
         // so the pointer can be read here and compared after the second restore.
         EXPECT_LT(lower->index, 0);
         EXPECT_LT(upper->index, 0);
         EXPECT_EQ(Count(ring, MESH_PATCH), 4);
         EXPECT_EQ(ring->RedoCount, 0);
         EXPECT_EQ(ring->RedoHead, nullptr);
         EXPECT_EQ(Operations(ring), (std::vector<MeshUndoOperation>{MeshRedoSplitPatch, MeshRedoSplitPatch}));
         EXPECT_EQ(ring->UndoCount, 2);
         // The head is the newest record, so the lower child was recorded first and the upper
         // child last.
         EXPECT_EQ(ring->UndoHead->element, upper);
         EXPECT_EQ(ring->UndoTail->element, lower);
         EXPECT_EQ(StateDifference(LiveState(ring), backedUp), "");
         RestoreRing(ring);
         EXPECT_SOUND(ring);
         EXPECT_TRUE(p->ParentPatchFlag);
         EXPECT_EQ(Nth<MeshPatch>(ring, MESH_PATCH, 5), lower);
         EXPECT_EQ(Nth<MeshPatch>(ring, MESH_PATCH, 6), upper);
         EXPECT_EQ(StateDifference(LiveState(ring), split), "");
         EXPECT_EQ(Operations(ring), std::vector<MeshUndoOperation>{MeshUndoSplitPatch});
       }},
      {"a removed split comes back with its divider and a second restore merges again",
       [](MeshMesh* ring) {
         // The split is made before the backup, so the restore must stop at the split patch and
         // take back just the removal of the divider.
         ASSERT_EQ(SplitUpward(Nth<MeshPatch>(ring, MESH_PATCH, 3), 0.5f, 0.4f), 0);
         ASSERT_EQ(BackupRing(ring), 0);
         const auto backedUp = LiveState(ring);
         MeshSpline* divider = Divider(ring);
         // Both neighbours are fetched while the divider is live, to follow the same two objects
         // through the removal and both restores.
         MeshPatch* left = divider->LeftSideSegment.Patch;
         MeshPatch* right = divider->RightSideSegment.Patch;
         // The delete call takes the address of a pointer, so it gets a copy and divider stays
         // usable for the checks.
         MeshSpline* reference = divider;
         ASSERT_EQ(MeshDeleteSpline(&reference), 0);
         EXPECT_SOUND(ring);
         const auto removed = LiveState(ring);
         RestoreRing(ring);
         EXPECT_SOUND(ring);
         EXPECT_GT(divider->index, 0);
         EXPECT_EQ(Divider(ring), divider);
         EXPECT_GT(left->index, 0);
         EXPECT_GT(right->index, 0);
         EXPECT_EQ(StateDifference(LiveState(ring), backedUp), "");
         RestoreRing(ring);
         EXPECT_SOUND(ring);
         EXPECT_LT(divider->index, 0);
         EXPECT_LT(left->index, 0);
         EXPECT_EQ(StateDifference(LiveState(ring), removed), "");
       }},
      {"a deleted patch, its edges and splines are live again at the end of the live lists",
       [](MeshMesh* ring) {
         ASSERT_EQ(BackupRing(ring), 0);
         const auto backedUp = LiveState(ring);
         MeshPatch* p = Nth<MeshPatch>(ring, MESH_PATCH, 2);  // bottom right: two sides unshared
         MeshEdge* right = p->edge[VR];
         MeshEdge* bottom = p->edge[HD];
         MeshPatch* reference = p;
         ASSERT_EQ(MeshDeletePatch(&reference), 0);
         EXPECT_SOUND(ring);
         // The edge must really have left the live list, or finding it near the end of the list
         // later would prove nothing.
         ASSERT_LT(right->index, 0);
         RestoreRing(ring);
         EXPECT_SOUND(ring);
         // The test for the end comes after the step, so the ring's first mesh is checked too and
         // a ring of one would also end.
         for (MeshMesh* m = ring;;) {
           EXPECT_EQ(Nth<MeshPatch>(m, MESH_PATCH, 4)->vertex[1]->GridIndex[0], 10002) << m->index;
           m = m->circular;
           if (m == ring) break;
         }
         // The patch was second; the two behind it moved up when it was deleted, and it is
         // appended again as the fourth.
         EXPECT_EQ(p->index, 4);
         const int32_t edges = Count(ring, MESH_EDGE), splines = Count(ring, MESH_SPLINE);
         // Two edges come back in either order, so both must sit in the last two places. With 12
         // edges, the indices 11 and 12 pass and 10 fails.
         EXPECT_GE(std::min(right->index, bottom->index), edges - 1);
         EXPECT_GE(right->SplineList->spline->index, splines - 1);
         EXPECT_GE(bottom->SplineList->spline->index, splines - 1);
         EXPECT_EQ(StateDifference(LiveState(ring), backedUp), "");
         EXPECT_EQ(Operations(ring), std::vector<MeshUndoOperation>{MeshUndoCreatePatch});
       }},
      {"an empty undo list changes no topology",
       [](MeshMesh* ring) {
         ASSERT_EQ(BackupRing(ring), 0);
         const std::vector<float> before = Snapshot(ring);
         RestoreRing(ring);
         EXPECT_EQ(Snapshot(ring), before);
         EXPECT_EQ(ring->UndoCount + ring->RedoCount, 0);
       }},
      {"a record made for a live spline fails on the diagnostic channel while older records run",
       [](MeshMesh* ring) {
         ASSERT_EQ(BackupRing(ring), 0);
         const auto backedUp = LiveState(ring);
         ASSERT_EQ(SplitAcross(Nth<MeshPatch>(ring, MESH_PATCH, 1), 0.5f, 0.5f), 0);
         // The record is written by hand for a spline that is still live. MeshRecordUndo takes the
         // pending element and clears it. Being the newest, this record runs first and fails, and
         // the older patch split must still be undone.
         MeshSetUndoPending(Nth<MeshSpline>(ring, MESH_SPLINE, 1));
         ASSERT_NE(MeshRecordUndo(ring, MESH_SPLINE, MeshUndoSplitSpline), nullptr);
         EXPECT_EQ(MeshUndoPending(), nullptr);
         const std::string said = Reported([&] { RestoreRing(ring); });
         EXPECT_NE(said.find("Spline must not be in list before reinstating it.\nCan not uno split spline\n"),
                   std::string::npos)
             << said;
         EXPECT_SOUND(ring);
         EXPECT_EQ(StateDifference(LiveState(ring), backedUp), "");
         // The failed reversal leaves no record behind: the two entries belong to the children of
         // the patch split.
         EXPECT_EQ(Operations(ring), (std::vector<MeshUndoOperation>{MeshRedoSplitPatch, MeshRedoSplitPatch}));
       }},
      {"a spline split is rejoined and split again",
       [](MeshMesh* ring) {
         ASSERT_EQ(BackupRing(ring), 0);
         const auto backedUp = LiveState(ring);
         MeshSpline* s = SideSplines(Nth<MeshPatch>(ring, MESH_PATCH, 4), HU).front();
         ASSERT_EQ(MeshSubdivideSpline(s, At(s, 0.3f).data()), 0);
         EXPECT_SOUND(ring);
         const auto split = LiveState(ring);
         RestoreRing(ring);
         EXPECT_SOUND(ring);
         EXPECT_GT(s->index, 0);
         EXPECT_EQ(StateDifference(LiveState(ring), backedUp), "");
         // As with a patch, undoing one split leaves two records, here one for each half of the
         // spline.
         EXPECT_EQ(Operations(ring), (std::vector<MeshUndoOperation>{MeshRedoSplitSpline, MeshRedoSplitSpline}));
         RestoreRing(ring);
         EXPECT_SOUND(ring);
         // After splitting again the two halves stand in for the whole spline, so it is off the
         // live list once more.
         EXPECT_LT(s->index, 0);
         EXPECT_EQ(StateDifference(LiveState(ring), split), "");
       }},
      {"a removed spline split comes back and goes again",
       [](MeshMesh* ring) {
         MeshSpline* s = SideSplines(Nth<MeshPatch>(ring, MESH_PATCH, 1), VL).front();
         ASSERT_EQ(MeshSubdivideSpline(s, At(s, 0.6f).data()), 0);
         ASSERT_EQ(BackupRing(ring), 0);
         const auto backedUp = LiveState(ring);
         // The vertex made by the spline split is the last in the list, so the count is also its
         // index.
         MeshVertex* v = Nth<MeshVertex>(ring, MESH_VERTEX, Count(ring, MESH_VERTEX));
         ASSERT_EQ(MeshRemoveSplineSplit(v), 0);
         const auto joined = LiveState(ring);
         RestoreRing(ring);
         EXPECT_SOUND(ring);
         EXPECT_GT(v->index, 0);
         EXPECT_EQ(StateDifference(LiveState(ring), backedUp), "");
         RestoreRing(ring);
         EXPECT_SOUND(ring);
         EXPECT_EQ(StateDifference(LiveState(ring), joined), "");
       }},
      {"a split of a child of a child is undone and redone exactly",
       [](MeshMesh* ring) {
         ASSERT_EQ(BackupRing(ring), 0);
         const auto backedUp = LiveState(ring);
         ASSERT_EQ(SplitUpward(Nth<MeshPatch>(ring, MESH_PATCH, 1), 0.3f, 0.6f), 0);
         ASSERT_EQ(SplitUpward(Nth<MeshPatch>(ring, MESH_PATCH, 3), 0.4f, 0.7f), 0);
         ASSERT_EQ(SplitAcross(Nth<MeshPatch>(ring, MESH_PATCH, 4), 0.5f, 0.2f), 0);
         EXPECT_SOUND(ring);
         const auto split = LiveState(ring);
         RestoreRing(ring);
         EXPECT_EQ(StateDifference(LiveState(ring), backedUp), "");
         RestoreRing(ring);
         EXPECT_SOUND(ring);
         EXPECT_EQ(StateDifference(LiveState(ring), split), "");
       }},
      {"tiles and a child split are undone newest first and redone oldest first",
       [](MeshMesh* ring) {
         ASSERT_EQ(BackupRing(ring), 0);
         const auto backedUp = LiveState(ring);
         MeshPatch* tile = MeshTilePatch(ring, Nth<MeshPatch>(ring, MESH_PATCH, 4), HU);
         ASSERT_NE(tile, nullptr);
         ASSERT_EQ(SplitUpward(tile, 0.5f, 0.5f), 0);
         // The last patch is the second child of the tile's split. The three edits build on one
         // another, so a reversal finds the mesh as its edit left it only when the newest record
         // runs first.
         ASSERT_EQ(SplitAcross(Nth<MeshPatch>(ring, MESH_PATCH, Count(ring, MESH_PATCH)), 0.5f, 0.5f), 0);
         EXPECT_SOUND(ring);
         const auto edited = LiveState(ring);
         RestoreRing(ring);
         EXPECT_SOUND(ring);
         EXPECT_LT(tile->index, 0);
         EXPECT_EQ(StateDifference(LiveState(ring), backedUp), "");
         RestoreRing(ring);
         EXPECT_SOUND(ring);
         EXPECT_EQ(StateDifference(LiveState(ring), edited), "");
       }},
  };
  for (const UndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new ring for each case, because the cases address patches by list position and count
    // records from zero.
    MeshMesh* ring = Ring(3);
    Quilt(ring, 2, 2);
    c.run(ring);
    // Starts at the neighbour, so the edited mesh itself, which does hold records, is left out.
    for (MeshMesh* m = ring->circular; m != ring; m = m->circular) {
      EXPECT_EQ(m->UndoCount, 0);  // the mirrored changes keep no records of their own
      EXPECT_EQ(m->RedoCount, 0);
    }
    FreeAllMeshes();
  }
}

TEST_F(MeshUndoTest, RecordListsAndModes) {
  MeshMesh* mesh = Ring(1);
  EXPECT_EQ(MeshGetUndoMode(), MESH_UNDO_NORMAL);
  EXPECT_EQ(MeshPopUndo(mesh), nullptr);
  EXPECT_EQ(MeshUndoOne(mesh), 0);
  // A null pending element is allowed: it still makes a record, so the count below is three.
  MeshElement* elements[3] = {mesh, MeshList.Head, nullptr};
  for (MeshElement* e : elements) {
    MeshSetUndoPending(e);
    MeshRecordUndo(mesh, MESH_PATCH, nullptr);
  }
  EXPECT_EQ(mesh->UndoCount, 3);
  EXPECT_EQ(mesh->UndoTail->element, mesh);
  // While the mode is reversing, a new record goes to the redo list and the undo list keeps its
  // three. The mode is put back before the ASSERT that could leave the test.
  MeshSetUndoMode(MESH_UNDO_REVERSING);
  MeshSetUndoPending(mesh);
  MeshUndo* redo = MeshRecordUndo(mesh, MESH_SPLINE, MeshUndoSplitSpline);
  MeshSetUndoMode(MESH_UNDO_NORMAL);
  ASSERT_NE(redo, nullptr);
  EXPECT_EQ(redo->kind, MESH_SPLINE);
  EXPECT_EQ(redo->mesh, mesh);
  EXPECT_EQ(mesh->RedoHead, redo);
  EXPECT_EQ(mesh->RedoTail, redo);
  EXPECT_EQ(mesh->RedoCount, 1);
  MeshUndo* newest = MeshPopUndo(mesh);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->element, nullptr);
  EXPECT_EQ(newest->next, nullptr);
  // A popped record is unlinked and belongs to the caller, who releases it with free.
  free(newest);
  // Two of the three records are left. They have no operation, yet taking one still counts as 1.
  // The third call returns 0 although the redo list holds a record.
  EXPECT_EQ(MeshUndoOne(mesh), 1);
  EXPECT_EQ(MeshUndoOne(mesh), 1);
  EXPECT_EQ(MeshUndoOne(mesh), 0);
  EXPECT_EQ(mesh->UndoCount, 0);
  EXPECT_EQ(mesh->UndoHead, nullptr);
  EXPECT_EQ(mesh->UndoTail, nullptr);
}

// The reversals called on what they cannot reverse: each reports, returns -1 and changes nothing.
TEST_F(MeshUndoTest, RefusedReversalsChangeNothing) {
  MeshMesh* ring = Ring(2);
  Quilt(ring, 2, 1);
  ASSERT_EQ(SplitAcross(Nth<MeshPatch>(ring, MESH_PATCH, 1), 0.5f, 0.5f), 0);
  // Patch 1 of two was split, so its children are 3 and 4. Patches 2 and 3 are therefore both live
  // but no pair of siblings.
  MeshPatch* whole = Nth<MeshPatch>(ring, MESH_PATCH, 2);
  MeshPatch* child = Nth<MeshPatch>(ring, MESH_PATCH, 3);
  MeshSpline* live = SideSplines(whole, VR).front();
  const int32_t records = ring->UndoCount;
  struct Row {
    const char* name;
    std::function<int32_t()> reversal;
    const char* message;
  };
  const Row rows[] = {
      {"reattach no patch", [] { return MeshReattachPatch(nullptr); },
       "Trying to reattach (undo delete) a null patch"},
      {"rejoin a live spline", [&] { return MeshRejoinSpline(live); },
       "Spline must not be in list before reinstating it."},
      {"re-split live parts", [&] { return MeshResplitSpline(live, live); },
       "Spline must not be in list before reinstating it."},
      {"re-split patches of no parent", [&] { return MeshResplitPatch(whole, child); },
       "The patch pair given do not makeup a parent patch"},
      {"re-split no patches", [&] { return MeshResplitPatch(nullptr, child); },
       "The patch pair given do not makeup a parent patch"},
      {"rejoin an unsplit patch", [&] { return MeshRejoinPatch(whole); }, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<float> before = Snapshot(ring);
    int32_t result = 0;
    const std::string said = Reported([&] { result = row.reversal(); });
    EXPECT_EQ(result, -1);
    // An empty message is found in any text, so the row that has one checks just the result and
    // the unchanged state.
    EXPECT_NE(said.find(row.message), std::string::npos) << said;
    EXPECT_EQ(Snapshot(ring), before);
    EXPECT_EQ(ring->UndoCount, records);
  }
  // The undo operations report their reversal's failure.
  const std::pair<MeshUndoOperation, const char*> operations[] = {
      {MeshUndoCreatePatch, "Error: can not undo create patch"},
      {MeshUndoDeletePatch, "Error: can not undo delete patch"},
      {MeshUndoSplitSpline, "Can not uno split spline"},
      {MeshRedoSplitSpline, "Can not re-split spline"},
      {MeshUndoSplitPatch, "Can not uno split patch"},
      {MeshRedoSplitPatch, "Can not re-split patch"},
  };
  for (const auto& [operation, message] : operations) {
    // The record is a local object that is in no list; it is handed straight to the operation.
    MeshUndo record{nullptr, MESH_PATCH, ring, operation, nullptr};
    MeshMesh* alone = Ring(1);  // an empty list: no companion to take
    // The init capture is needed because a structured binding can not be captured by name before
    // C++20.
    const std::string said = Reported([&, operation = operation] { EXPECT_EQ(operation(alone, &record), -1); });
    EXPECT_NE(said.find(message), std::string::npos) << message;
    // A failed operation must also leave the mode normal, or later records would land on the redo
    // list.
    EXPECT_EQ(MeshGetUndoMode(), MESH_UNDO_NORMAL);
  }
}

// A patch deleted, the grid size changed, the patch restored: drawn with a grid of the new size.
TEST_F(MeshUndoTest, PatchTakenBackGetsAGridOfTheCurrentSize) {
  MeshMesh* ring = Ring(2);
  Quilt(ring, 2, 1);
  // Gives the patch a grid of the old size before it is deleted, so that there is something out of
  // date to replace.
  MeshDecimateAllPatches(ring);
  ASSERT_EQ(BackupRing(ring), 0);
  MeshPatch* p = Nth<MeshPatch>(ring, MESH_PATCH, 2);
  MeshPatch* reference = p;
  ASSERT_EQ(MeshDeletePatch(&reference), 0);
  MeshSetPatchDecimation(ring, 5, 7);
  // The new size does not reach a patch that is off the live list. Without this the checks after
  // the restore could pass with no grid rebuilt.
  ASSERT_EQ(p->GridS, 11);
  RestoreRing(ring);
  EXPECT_GT(p->index, 0);
  MeshDecimateAllPatches(ring);
  EXPECT_EQ(p->GridS, 5);
  EXPECT_EQ(p->GridT, 7);
  EXPECT_FALSE(p->Fmodified);
  // The corner point of the rebuilt grid is the patch's corner.
  EXPECT_EQ(p->p_vertices[0], p->vertex[0]->Point[0]);
  // A grid point takes three floats, so the last of the 5 * 7 = 35 points starts at 3 * 34 = 102.
  // It must fall on the corner opposite to vertex 0.
  const float* top = p->p_vertices + 3 * (5 * 7 - 1);
  EXPECT_EQ(top[0], p->vertex[2]->Point[0]);
  EXPECT_EQ(top[1], p->vertex[2]->Point[1]);
}

}  // namespace
