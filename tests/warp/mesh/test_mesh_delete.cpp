// Retirement and deletion: patches with shared and unshared sides, locked rings, refused
// vertices and meshes, deletion short of memory, mesh deletion out of a ring, and the backup
// copies of keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/warp/mesh/mesh_invariants.h"
#include "tests/warp/mesh/mesh_rings.h"
#include "tests/warp/mesh/mesh_test.h"
#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_undo.h"

namespace {

using namespace meshfix;

// Deletes patches, vertices, meshes and keys, then reads the element lists, the neighbours'
// pointers and the undo records to see what changed. A patch deletion that succeeds returns 0,
// clears the caller's pointer and gives the patch a negative index, yet the patch itself stays
// readable. A refused one returns -1 and leaves the caller's pointer alone. Tests that still need
// the patch afterwards therefore delete through a second pointer to it.
class MeshDeleteTest : public MeshTest {};

// One scenario of the table below. The name becomes the trace of a failure, and run builds its own
// meshes, since it starts with none.
struct DeleteCase {
  const char* name;
  std::function<void()> run;
};

// The deleted list's indices from its head.
std::vector<int32_t> DeletedIndices(const MeshElementList& list) {
  std::vector<int32_t> out;
  // Retired elements are numbered -1, -2 and so on, and each goes in at the head, so four retired
  // edges read -4, -3, -2, -1 from here.
  for (const MeshElement* e = list.DeletedHead; e != nullptr; e = e->next) out.push_back(e->index);
  return out;
}

TEST_F(MeshDeleteTest, DeletionCases) {
  const DeleteCase cases[] = {
      {"a patch whose sides are all shared retires no edge",
       [] {
         // In three by three patches the one between grid vertices 10001 and 10002 both ways is
         // the centre, the only one with a neighbour on all four sides.
         MeshMesh* mesh = Ring(1);
         Quilt(mesh, 3, 3);
         MeshPatch* centre = MeshFindPatch(mesh, MeshFindGridVertex(mesh, 10001, 10001),
                                           MeshFindGridVertex(mesh, 10002, 10001),
                                           MeshFindGridVertex(mesh, 10002, 10002),
                                           MeshFindGridVertex(mesh, 10001, 10002));
         ASSERT_NE(centre, nullptr);
         const int32_t edges = Count(mesh, MESH_EDGE), splines = Count(mesh, MESH_SPLINE);
         // The sides are noted before the deletion, so the checks after it do not depend on what
         // the retired patch still points to.
         MeshEdge* sides[4] = {centre->edge[0], centre->edge[1], centre->edge[2], centre->edge[3]};
         MeshPatch* reference = centre;
         ASSERT_EQ(MeshDeletePatch(&reference), 0);
         EXPECT_EQ(reference, nullptr);
         EXPECT_EQ(Count(mesh, MESH_PATCH), 8);
         EXPECT_EQ(Count(mesh, MESH_EDGE), edges);
         EXPECT_EQ(Count(mesh, MESH_SPLINE), splines);
         EXPECT_EQ(centre->index, -1);
         for (int32_t tag = VL; tag <= HU; ++tag) {
           const MeshSpline* s = sides[tag]->SplineList->spline;
           // A spline has one segment for each of its two sides. The one that faced the centre
           // must forget it, while the opposite one, 1 minus its number, must still name the
           // neighbour. That neighbour is why the edge stays.
           EXPECT_EQ(MeshSplineSegment(const_cast<MeshSpline*>(s), MeshSegmentOfTag(tag)).Patch, nullptr);
           EXPECT_NE(MeshSplineSegment(const_cast<MeshSpline*>(s), 1 - MeshSegmentOfTag(tag)).Patch, nullptr);
         }
         EXPECT_EQ(RingFault(mesh), "");
       }},
      {"the only patch takes its edges, splines, tangents and corners along",
       [] {
         MeshMesh* mesh = Ring(1);
         Quilt(mesh, 1, 1);
         MeshPatch* p = Nth<MeshPatch>(mesh, MESH_PATCH, 1);
         ASSERT_EQ(MeshDeletePatch(&p), 0);
         // Indexed by kind, with entry 0 unused. One patch has four edges of one spline each, four
         // corners, and two tangents a spline, which makes eight.
         const int32_t sizes[6] = {0, 1, 4, 4, 4, 8};
         for (int32_t kind = MESH_PATCH; kind <= MESH_TANGENT; ++kind) {
           const MeshElementList& list = *MeshKindList(mesh, kind);
           EXPECT_EQ(list.Count, 0) << kind;
           EXPECT_EQ(list.Head, nullptr) << kind;
           std::vector<int32_t> expected;
           for (int32_t i = -sizes[kind]; i <= -1; ++i) expected.push_back(i);
           EXPECT_EQ(DeletedIndices(list), expected) << kind;
         }
         EXPECT_EQ(RingFault(mesh), "");
       }},
      {"a patch of three locked meshes goes from all three",
       [] {
         MeshMesh* a = Ring(3);
         Quilt(a, 2, 1);
         auto records = [](const MeshMesh* m) {
           int32_t n = 0;
           for (const MeshUndo* u = m->UndoHead; u; u = u->next) ++n;
           return n;
         };
         MeshMesh* const ring[3] = {a, a->circular, a->circular->circular};
         int32_t before[3];
         // Building the quilt may itself have left undo records, so the counts are compared with
         // these and not with zero.
         for (int i = 0; i < 3; ++i) before[i] = records(ring[i]);
         MeshPatch* p = Nth<MeshPatch>(a, MESH_PATCH, 2);
         ASSERT_EQ(MeshDeletePatch(&p), 0);
         for (MeshMesh* m : ring) {
           EXPECT_EQ(Count(m, MESH_PATCH), 1);
           // The count of deleted elements runs downwards, so -1 means one retired patch in each
           // mesh.
           EXPECT_EQ(m->patches.DeletedCount, -1);
         }
         EXPECT_EQ(MeshUndoPending(), nullptr);
         // One undo entry, in the mesh the deletion was given.
         EXPECT_EQ(records(a), before[0] + 1);
         ASSERT_NE(a->UndoHead, nullptr);
         EXPECT_EQ(a->UndoHead->operation, &MeshUndoDeletePatch);
         EXPECT_EQ(records(ring[1]), before[1]);
         EXPECT_EQ(records(ring[2]), before[2]);
         EXPECT_EQ(RingFault(a), "");
       }},
      {"a deletion short of memory is refused whole; the first with its memory can be restored",
       [] {
         MeshMesh* ring = Ring(3);
         Quilt(ring, 2, 2);
         ASSERT_EQ(BackupRing(ring), 0);
         const auto backedUp = LiveState(ring);
         MeshPatch* p = Nth<MeshPatch>(ring, MESH_PATCH, 2);
         int32_t failures = 0;
         // Fails the first allocation, then the second, and so on, until the deletion makes fewer
         // than n and succeeds. Each failure in between must leave the ring as it was, with no
         // undo entry, so the next round starts from the same state.
         for (int32_t n = 1;; ++n) {
           SCOPED_TRACE(n);
           const std::vector<float> before = Snapshot(ring);
           MeshPatch* reference = p;
           MeshFailAllocation(n);
           int32_t result = 0;
           const std::string said = Reported([&] { result = MeshDeletePatch(&reference); });
           // Disarmed before anything else runs, as after a success the failure set for allocation
           // n has not yet been used up and would hit a later one.
           MeshFailAllocation(0);
           if (result == 0) break;
           ++failures;
           ASSERT_EQ(result, -1);
           EXPECT_NE(said.find("Not enough memory for the mesh"), std::string::npos) << said;
           EXPECT_EQ(reference, p);
           ASSERT_EQ(Snapshot(ring), before);
           ASSERT_EQ(ring->UndoCount, 0);
           ASSERT_LT(n, 100);
         }
         // Without at least one refusal the loop would have tested nothing.
         EXPECT_GT(failures, 0);
         EXPECT_EQ(p->index, -1);
         EXPECT_EQ(ring->UndoCount, 1);
         RestoreRing(ring);
         // The restore revives the same patch object, so p is valid again and its index is
         // positive once more.
         EXPECT_GT(p->index, 0);
         EXPECT_EQ(StateDifference(LiveState(ring), backedUp), "");
         EXPECT_EQ(RingFault(ring), "");
       }},
      {"a restore short of memory for the redo of a tile keeps the tile",
       [] {
         MeshMesh* ring = Ring(3);
         Quilt(ring, 2, 2);
         ASSERT_EQ(BackupRing(ring), 0);
         // Undoing a tile means deleting it, and that deletion needs memory to record its redo.
         MeshPatch* tile = MeshTilePatch(ring, Nth<MeshPatch>(ring, MESH_PATCH, 2), VR);
         ASSERT_NE(tile, nullptr);
         ASSERT_EQ(ring->UndoCount, 1);
         MeshFailAllocation(1);  // the restore's first allocation: the undoing deletion's
         const std::string said = Reported([&] { RestoreRing(ring); });
         MeshFailAllocation(0);
         EXPECT_NE(said.find("Error: can not undo create patch"), std::string::npos) << said;
         EXPECT_GT(tile->index, 0);
         // The entry that could not be undone is dropped as well, so neither list keeps anything
         // that refers to the tile.
         EXPECT_EQ(ring->UndoCount + ring->RedoCount, 0);
         EXPECT_EQ(RingFault(ring), "");
       }},
      {"a grid vertex is refused and kept",
       [] {
         MeshMesh* mesh = Ring(1);
         Quilt(mesh, 1, 1);
         MeshVertex* v = Nth<MeshVertex>(mesh, MESH_VERTEX, 1);
         MeshVertex* reference = v;
         const std::vector<float> before = Snapshot(mesh);
         EXPECT_EQ(MeshDeleteVertex(&reference), -1);
         EXPECT_EQ(reference, v);
         EXPECT_EQ(Snapshot(mesh), before);
       }},
      {"a pointer that is no mesh of the list frees nothing",
       [] {
         MeshMesh* mesh = Ring(1);
         Quilt(mesh, 1, 1);
         MeshMesh stranger{};  // freeing it would be freeing the stack
         MeshMesh* reference = &stranger;
         const std::string said = Reported([&] { MeshDeleteMesh(&reference); });
         EXPECT_EQ(reference, &stranger);
         EXPECT_NE(said.find("Not a valid mesh pointer. Mesh is not in list"), std::string::npos);
         EXPECT_EQ(MeshList.Count, 1);
         EXPECT_EQ(Count(mesh, MESH_PATCH), 1);
       }},
      {"deleting one of two locked meshes leaves the other unlocked",
       [] {
         MeshMesh* a = Ring(2);
         MeshMesh* b = a->circular;
         // Created after the ring and not locked to it, so it shows that only the ring's links and
         // the list's are mended.
         MeshMesh* c = MeshCreateMesh();
         Quilt(a, 2, 2);
         MeshDeleteMesh(&a);
         EXPECT_EQ(a, nullptr);
         // A mesh left alone has a null ring pointer, not one to itself.
         EXPECT_EQ(b->circular, nullptr);
         EXPECT_EQ(MeshList.Count, 2);
         EXPECT_EQ(MeshList.Head, b);
         EXPECT_EQ(MeshList.Tail, c);
         EXPECT_EQ(b->index, 2);  // the others keep their numbers
         EXPECT_EQ(c->index, 3);
       }},
      {"two keys backed up onto three leave two",
       [] {
         const float p[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
         MeshKey *source = nullptr, *backup = nullptr;
         for (int k = 0; k < 2; ++k) MeshKeyInsert(&source, p[k], k);
         // All three old keys hold the last point, 7 8 9, so a point that was not copied over
         // would show.
         for (int k = 0; k < 3; ++k) MeshKeyInsert(&backup, p[2], k);
         source->OutHandle[0] = 11, source->next->InHandle[1] = 12;
         MeshBackupKeys(source, &backup);
         ASSERT_EQ(MeshKeyCount(backup), 2);
         EXPECT_EQ(backup->prev, nullptr);
         EXPECT_EQ(backup->next->prev, backup);
         for (int k = 0; k < 2; ++k)
           for (int c = 0; c < 3; ++c) EXPECT_EQ(MeshKeyAt(backup, k)->Point[c], p[k][c]);
         EXPECT_EQ(backup->OutHandle[0], 11);
         EXPECT_EQ(backup->next->InHandle[1], 12);
         MeshBackupKeys(nullptr, &backup);  // no source: no backup keys
         EXPECT_EQ(backup, nullptr);
         // Used here to free the source keys, which belong to no mesh and so are not reached by
         // FreeAllMeshes.
         MeshBackupKeys(nullptr, &source);
       }},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
    // Several cases check MeshList.Count and mesh numbers, so each must begin with an empty list.
    // A failed ASSERT only leaves the case's own function, so this still runs.
    FreeAllMeshes();
  }
}

// A ring whose third mesh lacks the patch: the deletion is refused before any mesh changes.
TEST_F(MeshDeleteTest, RingWithATwinMissingIsRefusedWhole) {
  MeshMesh* a = Ring(3);
  Quilt(a, 1, 1);
  {
    // Tiled on the first two meshes only.
    MeshDepthScope alone(MeshDepth.TilePatch);
    // The depth held by the scope keeps each tiling to the mesh it is given, where it would
    // otherwise be repeated around the ring.
    MeshTilePatch(a, Nth<MeshPatch>(a, MESH_PATCH, 1), VR);
    MeshMesh* b = a->circular->circular;  // ring order a, c, b
    MeshTilePatch(b, Nth<MeshPatch>(b, MESH_PATCH, 1), VR);
  }
  // Patch 2 is the new tile. It exists in a and b but not in the mesh between them, which still
  // has only patch 1.
  MeshPatch* p = Nth<MeshPatch>(a, MESH_PATCH, 2);
  MeshPatch* reference = p;
  const std::vector<float> before = Snapshot(a);
  const std::string said = Reported([&] { EXPECT_EQ(MeshDeletePatch(&reference), -1); });
  EXPECT_EQ(reference, p);
  EXPECT_EQ(Snapshot(a), before);
  EXPECT_NE(said.find("Error in deleting locked patch"), std::string::npos);
}

TEST_F(MeshDeleteTest, SplitPatchesAreRefused) {
  MeshMesh* mesh = Ring(1);
  const float c[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  AddSplitPatch(mesh, c, 0.5f);
  // Splitting leaves three patches, numbered 1 to 3, and none of them can be deleted by itself.
  for (int32_t index : {1, 2, 3}) {
    MeshPatch* p = Nth<MeshPatch>(mesh, MESH_PATCH, index);
    EXPECT_EQ(MeshDeletePatch(&p), -1) << index;
    EXPECT_NE(p, nullptr);
  }
  // A null patch is refused with -1 like the others, and the count below stays at three.
  MeshPatch* none = nullptr;
  EXPECT_EQ(MeshDeletePatch(&none), -1);
  EXPECT_EQ(Count(mesh, MESH_PATCH), 3);
}

}  // namespace
