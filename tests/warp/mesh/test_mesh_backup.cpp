// Mesh backup and restore: the value exchanges (positions, tangent modes, keys, pick flags),
// restore as an undo/redo toggle with the topology undo, the purge of history and deleted
// elements across the ring, random edit scripts on rings of six restored twice, and allocation
// failure while the backup copies keys.
#include <gtest/gtest.h>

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
#include "warp/mesh/mesh_editing.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_lock.h"
#include "warp/mesh/mesh_subdivide.h"
#include "warp/mesh/mesh_undo.h"

namespace {

using namespace meshfix;

// Builds rings of locked quilts, backs them up, edits them and checks what a restore brings back.
// `LiveState` is taken before and after, and since it is keyed by record address, a restore has to
// revive the same records and not equal copies. `RingFault` checks the links after the edits and
// restores. A restore swaps the current and backed-up states, so a second one must bring the edit
// back. `Snapshot` and `Backups` serve the failure test, where nothing at all may change.
class MeshBackupTest : public MeshTest {};

// Gives x and y of the spline's point at parameter `u`. Callers pass `.data()` of the temporary
// vector, which lives until the end of the full call expression, so the pointer must not be kept
// longer.
std::vector<float> At(MeshSpline* s, float u) {
  float p[3];
  MeshSplineEvaluate(u, s, p);
  return {p[0], p[1]};
}

// The key counts of every live vertex and tangent of the mesh.
std::vector<int32_t> KeyCounts(MeshMesh* mesh) {
  std::vector<int32_t> out;
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next)
    out.push_back(MeshKeyCount(static_cast<MeshVertex*>(e)->KeyList));
  for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next)
    out.push_back(MeshKeyCount(static_cast<MeshTangent*>(e)->KeyList));
  return out;
}

// The backup values of every live vertex and tangent, floats by their bits.
std::vector<uint64_t> Backups(MeshMesh* mesh) {
  // The mesh's own backup counts come first, then the values of each element. `AddKeys` closes
  // every key list with a marker, so a key moving from one element to the next still shows as a
  // difference.
  std::vector<uint64_t> out{uint64_t(mesh->BackupNumGlobalVertexKeys), uint64_t(mesh->BackupNumGlobalTangentKeys)};
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
    auto* v = static_cast<MeshVertex*>(e);
    out.insert(out.end(), {Bits(v->BackupPoint[0]), Bits(v->BackupPoint[1]), v->Fbackup});
    AddKeys(out, v->BackupKeyList);
  }
  for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next) {
    auto* t = static_cast<MeshTangent*>(e);
    out.insert(out.end(), {Bits(t->BackupPoint[0]), Bits(t->BackupPoint[1]), t->Fbackup, t->BFauto});
    AddKeys(out, t->BackupKeyList);
  }
  return out;
}

struct BackupCase {
  const char* name;
  // Changes the mesh after the backup and checks the restored mesh; the toggle back to the
  // changed state is checked by the table.
  std::function<void(MeshMesh*)> change;
  // Runs after the first restore, before the whole ring is compared with its backed-up state.
  std::function<void(MeshMesh*)> restored;
};

TEST_F(MeshBackupTest, RestoreTogglesBetweenTheBackupAndTheChange) {
  // Static, so that the lambdas can hand the vertex and its old position from `change` to
  // `restored` without captures. A case that reads them in `restored` sets them in its own
  // `change`.
  static MeshVertex* moved;
  static float movedFrom[3];
  const BackupCase cases[] = {
      {"restore right after a backup changes nothing", [](MeshMesh*) {}, [](MeshMesh*) {}},
      {"a moved vertex comes back",
       [](MeshMesh* m) {
         moved = Nth<MeshVertex>(m, MESH_VERTEX, 5);
         for (int c = 0; c < 3; ++c) movedFrom[c] = moved->Point[c];
         const float to[3] = {1.25f, 0.75f, 0.5f};
         MeshSetVertex(moved, to);
       },
       [](MeshMesh*) {
         for (int c = 0; c < 3; ++c) EXPECT_EQ(moved->Point[c], movedFrom[c]);
       }},
      {"a broken flag clears",
       [](MeshMesh* m) { MeshSetBreakTangent(Nth<MeshTangent>(m, MESH_TANGENT, 3), 1); },
       [](MeshMesh* m) {
         MeshTangent* t = Nth<MeshTangent>(m, MESH_TANGENT, 3);
         EXPECT_FALSE(t->BrokenTangentFlag);
         // The flag must be clear on the facing tangent too, if the chosen one has a partner.
         if (t->opposite != nullptr) {
           EXPECT_FALSE(t->opposite->BrokenTangentFlag);
         }
       }},
      {"a global key insert is undone with the counts",
       [](MeshMesh* m) {
         // The table has already given each mesh one key of each kind, so inserting before
         // position 1 adds a second key at the end.
         MeshInsertKeyBeforeGlobal(m, MESH_VERTEX, 1);
         MeshInsertKeyBeforeGlobal(m, MESH_TANGENT, 1);
         EXPECT_EQ(m->NumGlobalVertexKeys, 2);
       },
       [](MeshMesh* m) {
         EXPECT_EQ(m->NumGlobalVertexKeys, 1);
         EXPECT_EQ(m->NumGlobalTangentKeys, 1);
         for (int32_t n : KeyCounts(m)) EXPECT_EQ(n, 1);
       }},
      {"a split and a move are undone together",
       [](MeshMesh* m) {
         MeshPatch* p = Nth<MeshPatch>(m, MESH_PATCH, 1);
         MeshSpline* l = SideSplines(p, VL).front();
         MeshSpline* r = SideSplines(p, VR).front();
         // A failed ASSERT leaves only this lambda; the loop over the table goes on.
         ASSERT_EQ(MeshSubdividePatch2(l, At(l, 0.4f).data(), r, At(r, 0.7f).data()), 0);
         moved = Nth<MeshVertex>(m, MESH_VERTEX, 1);  // a corner of the split patch
         // The position is read after the split, so comparing it with the restored one also
         // requires the split to have left this corner in place.
         for (int c = 0; c < 3; ++c) movedFrom[c] = moved->Point[c];
         const float to[3] = {-0.5f, -0.25f, 0};
         MeshSetVertex(moved, to);
       },
       [](MeshMesh* m) {
         EXPECT_EQ(Count(m, MESH_PATCH), 4);
         EXPECT_FALSE(Nth<MeshPatch>(m, MESH_PATCH, 1)->ParentPatchFlag);
         for (int c = 0; c < 3; ++c) EXPECT_EQ(moved->Point[c], movedFrom[c]);
       }},
      {"a vertex moved and then retired with its patch comes back where it was backed up",
       [](MeshMesh* m) {
         MeshPatch* p = Nth<MeshPatch>(m, MESH_PATCH, 2);  // bottom right
         moved = p->vertex[1];                            // its corner on no other patch
         for (int c = 0; c < 3; ++c) movedFrom[c] = moved->Point[c];
         const float to[3] = {2.5f, -0.5f, 0.25f};
         // The move comes before the deletion, so by the time of the restore the changed vertex is
         // on the deleted list. A restore that gave values back only to vertices live at that
         // moment would miss it.
         MeshSetVertex(moved, to);
         ASSERT_EQ(MeshDeletePatch(&p), 0);
         // The record outlives its deletion with a negative index, which is why `moved` can still
         // be read here and in the check after the restore.
         ASSERT_LT(moved->index, 0);
       },
       [](MeshMesh*) {
         EXPECT_GT(moved->index, 0);
         for (int c = 0; c < 3; ++c) EXPECT_EQ(moved->Point[c], movedFrom[c]);
       }},
      {"a picked vertex and spline are unpicked",
       [](MeshMesh* m) {
         // The flags are written straight into the records, with no library call that could note
         // the change. The restore has to find them from the backup alone.
         Nth<MeshVertex>(m, MESH_VERTEX, 2)->Fpick = 1;
         Nth<MeshSpline>(m, MESH_SPLINE, 2)->Fpick = 1;
         Nth<MeshTangent>(m, MESH_TANGENT, 2)->Fpick = 1;
       },
       [](MeshMesh* m) {
         EXPECT_FALSE(Nth<MeshVertex>(m, MESH_VERTEX, 2)->Fpick);
         EXPECT_FALSE(Nth<MeshSpline>(m, MESH_SPLINE, 2)->Fpick);
         EXPECT_FALSE(Nth<MeshTangent>(m, MESH_TANGENT, 2)->Fpick);
       }},
      {"a key value changed in place comes back: the backup keys are copies",
       [](MeshMesh* m) { Nth<MeshVertex>(m, MESH_VERTEX, 3)->KeyList->Point[0] = 99; },
       [](MeshMesh* m) { EXPECT_NE(Nth<MeshVertex>(m, MESH_VERTEX, 3)->KeyList->Point[0], 99); }},
  };
  for (const BackupCase& c : cases) {
    SCOPED_TRACE(c.name);
    MeshMesh* ring = Ring(2);
    Quilt(ring, 2, 2);
    // Keys are inserted in each mesh of the ring separately, and every count starts the case at 1.
    for (MeshMesh* m : {ring, ring->circular}) {
      MeshInsertKeyBeforeGlobal(m, MESH_VERTEX, 0);
      MeshInsertKeyBeforeGlobal(m, MESH_TANGENT, 0);
    }
    ASSERT_EQ(BackupRing(ring), 0);
    const auto backedUp = LiveState(ring);
    c.change(ring);
    // Fatal, because restoring a ring whose links are already broken would say nothing about the
    // restore.
    ASSERT_EQ(RingFault(ring), "");
    const auto changed = LiveState(ring);
    RestoreRing(ring);
    c.restored(ring);
    EXPECT_EQ(RingFault(ring), "");
    EXPECT_EQ(StateDifference(LiveState(ring), backedUp), "");
    // The second restore is the redo: it must bring back the changed state, including records that
    // the first one retired.
    RestoreRing(ring);
    EXPECT_EQ(RingFault(ring), "");
    EXPECT_EQ(StateDifference(LiveState(ring), changed), "");
    // A second backup drops the redo information: the next restore changes nothing.
    ASSERT_EQ(BackupRing(ring), 0);
    // With the history gone and the backup equal to the current state, the restore below has
    // nothing to swap.
    EXPECT_EQ(ring->UndoCount + ring->RedoCount, 0);
    RestoreRing(ring);
    EXPECT_EQ(StateDifference(LiveState(ring), changed), "");
    // `TearDown` runs once for the whole table, so each case frees its own ring.
    FreeAllMeshes();
  }
}

// The backup of one mesh empties the history and the deleted lists of its whole ring, and
// remembers only the live elements.
TEST_F(MeshBackupTest, BackupPurgesTheRing) {
  MeshMesh* ring = Ring(3);
  Quilt(ring, 2, 1);
  // Deleting one patch and splitting a spline of the other leaves undo records and deleted
  // elements for the backup to clear.
  MeshPatch* p = Nth<MeshPatch>(ring, MESH_PATCH, 2);
  ASSERT_EQ(MeshDeletePatch(&p), 0);
  MeshSpline* s = SideSplines(Nth<MeshPatch>(ring, MESH_PATCH, 1), HD).front();
  ASSERT_EQ(MeshSubdivideSpline(s, At(s, 0.5f).data()), 0);
  EXPECT_GT(ring->UndoCount, 0);
  // The edits were made through the first mesh, yet each locked mesh must have retired splines of
  // its own. Deleted counts are negative, hence the comparison with zero.
  for (MeshMesh* m = ring->circular; m != ring; m = m->circular) EXPECT_LT(m->splines.DeletedCount, 0);
  ASSERT_EQ(MeshBackupMesh(ring->circular), 0);  // any mesh of the ring
  MeshMesh* m = ring;
  do {
    EXPECT_EQ(m->UndoHead, nullptr);
    EXPECT_EQ(m->UndoCount + m->RedoCount, 0);
    for (int32_t kind = MESH_PATCH; kind <= MESH_TANGENT; ++kind) {
      EXPECT_EQ(MeshKindList(m, kind)->DeletedHead, nullptr) << kind;
      EXPECT_EQ(MeshKindList(m, kind)->DeletedCount, 0) << kind;
    }
    m = m->circular;
  } while (m != ring);
  EXPECT_EQ(RingFault(ring), "");
  // The purge reaches the whole ring, but the values are saved only for the mesh passed to the
  // backup.
  for (MeshElement* e = ring->circular->vertices.Head; e != nullptr; e = e->next)
    EXPECT_TRUE(static_cast<MeshVertex*>(e)->Fbackup);
  for (MeshElement* e = ring->vertices.Head; e != nullptr; e = e->next)
    EXPECT_FALSE(static_cast<MeshVertex*>(e)->Fbackup);  // not the mesh backed up
}

// Every allocation of a backup (the key copies) made to fail in turn: the caller hears of it,
// nothing changes in any mesh of the ring, and the first run that gets all its memory backs up.
TEST_F(MeshBackupTest, AllocationFailureChangesNothing) {
  // The first pass has no earlier backup. The second has one whose keys must survive a failed
  // attempt to replace them.
  for (int second = 0; second < 2; ++second) {
    SCOPED_TRACE(second ? "a second backup with a key more" : "a first backup");
    MeshMesh* ring = Ring(3);
    Quilt(ring, 2, 2);
    MeshInsertKeyBeforeGlobal(ring, MESH_VERTEX, 0);
    MeshInsertKeyBeforeGlobal(ring, MESH_TANGENT, 0);
    if (second) {
      ASSERT_EQ(MeshBackupMesh(ring), 0);
      // One more key of each kind makes the new backup differ from the old one, so a half-replaced
      // backup would show in `Backups`.
      MeshInsertKeyBeforeGlobal(ring, MESH_VERTEX, 0);
      MeshInsertKeyBeforeGlobal(ring, MESH_TANGENT, 1);
    }
    // The split puts a record in the history. A backup that purged the history before all its
    // copies were made would lose it on failure.
    MeshSpline* s = SideSplines(Nth<MeshPatch>(ring, MESH_PATCH, 2), HU).front();
    ASSERT_EQ(MeshSubdivideSpline(s, At(s, 0.5f).data()), 0);
    const int32_t records = ring->UndoCount;
    int32_t failures = 0;
    // Makes allocation `n` fail, with `n` one higher each round. If a backup made 12 allocations,
    // rounds 1 to 12 would fail and round 13 would succeed and end the loop with 12 failures.
    for (int32_t n = 1;; ++n) {
      const std::vector<float> before = Snapshot(ring);
      const std::vector<uint64_t> backups = Backups(ring);
      MeshFailAllocation(n);
      int32_t result = 0;
      const std::string said = Reported([&] { result = MeshBackupMesh(ring); });
      // Switched off before anything else runs, so that an unused failure cannot strike a later
      // call.
      MeshFailAllocation(0);
      if (result == 0) break;
      ++failures;
      ASSERT_EQ(result, -1) << n;
      EXPECT_NE(said.find("Not enough memory for the backup keys"), std::string::npos);
      ASSERT_EQ(Snapshot(ring), before) << n;
      // `Snapshot` does not include the backup fields, so they are compared separately.
      ASSERT_EQ(Backups(ring), backups) << n;
      ASSERT_EQ(ring->UndoCount, records) << n;
      ASSERT_EQ(RingFault(ring), "") << n;
      // Ends the test if the backup goes on failing however late the chosen allocation is.
      ASSERT_LT(n, 2000);
    }
    // Without this the test would pass even if no allocation had ever been made to fail.
    EXPECT_GT(failures, 0);
    EXPECT_EQ(ring->UndoCount, 0);
    EXPECT_EQ(ring->splines.DeletedHead, nullptr);
    EXPECT_EQ(RingFault(ring), "");
    // The backup that succeeded restores to itself.
    const auto backedUp = LiveState(ring);
    MeshVertex* v = Nth<MeshVertex>(ring, MESH_VERTEX, 2);
    const float to[3] = {3, 3, 0};
    MeshSetVertex(v, to);
    // Only this mesh was backed up, so only this one is restored; the comparison still covers the
    // whole ring.
    MeshRestoreMesh(ring);
    EXPECT_EQ(StateDifference(LiveState(ring), backedUp), "");
    FreeAllMeshes();
  }
}

// Random edit scripts on random meshes of a ring of six: every mesh backed up, the script run,
// every mesh restored gives the backed-up ring, and restored again the scripted ring, with the
// invariants holding after every step.
TEST_F(MeshBackupTest, RandomScriptsRestoreAndRedoExactly) {
  // The fixed seed repeats the same scripts from run to run of one build, so the script and step
  // numbers in a failure message lead back to it.
  std::mt19937 random(168);
  // Gives 0 to n - 1. For n of 0 or less it gives 0 and draws no random number.
  auto pick = [&](int32_t n) { return n > 0 ? int32_t(random() % uint32_t(n)) : 0; };
  // Gives 0.1 to just under 0.9, which keeps split points away from the ends of a spline; a draw
  // of 500 gives 0.5.
  auto uniform = [&] { return 0.1f + 0.8f * float(random() % 1000) / 1000.0f; };
  auto live = [](MeshMesh* m, int32_t kind, auto wanted) {
    std::vector<MeshElement*> out;
    for (MeshElement* e = MeshKindList(m, kind)->Head; e != nullptr; e = e->next)
      if (wanted(e)) out.push_back(e);
    return out;
  };
  // The list must not be empty: `pick` would give 0 and there would be no element 0. Hence the
  // checks for empty lists before most uses below.
  auto any = [&](const std::vector<MeshElement*>& v) { return v[size_t(pick(int32_t(v.size())))]; };
  auto nth = [](MeshMesh* ring, int32_t k) {
    while (k-- > 0) ring = ring->circular;
    return ring;
  };
  int32_t changes = 0, topology = 0;
  for (int script = 0; script < 1000; ++script) {
    MeshMesh* ring = Ring(6);
    Quilt(ring, 1 + pick(3), 1 + pick(3));
    // Random shapes and keys in every mesh before the backup.
    for (int k = 0; k < 6; ++k) {
      MeshMesh* m = nth(ring, k);
      if (pick(2) == 0) {
        MeshInsertKeyBeforeGlobal(m, MESH_VERTEX, 0);
        MeshInsertKeyBeforeGlobal(m, MESH_TANGENT, 0);
      }
      for (MeshElement* e : live(m, MESH_VERTEX, [](MeshElement*) { return true; })) {
        auto* v = static_cast<MeshVertex*>(e);
        // Moves each vertex by at most 0.08 in x and y, so the meshes of the ring differ in shape
        // while their topology stays equal.
        const float to[3] = {v->Point[0] + 0.2f * (uniform() - 0.5f), v->Point[1] + 0.2f * (uniform() - 0.5f), 0};
        MeshSetVertex(v, to);
      }
    }
    ASSERT_EQ(BackupRing(ring), 0);
    const auto backedUp = LiveState(ring);
    MeshMesh* editing = nth(ring, pick(6));  // the topology changes start here
    for (int step = 0; step < 8; ++step) {
      // Values 0 to 6 change the topology, starting from `editing`; 7 and 8 change only points or
      // keys, in any mesh of the ring.
      const int32_t what = pick(9);
      MeshMesh* other = nth(ring, pick(6));
      int32_t result = -1;
      if (what == 0) {
        auto roots = live(editing, MESH_PATCH, [](MeshElement* e) { return !static_cast<MeshPatch*>(e)->ChildPatchFlag; });
        if (roots.empty()) continue;
        const int32_t before = Count(editing, MESH_PATCH);
        MeshTilePatch(editing, static_cast<MeshPatch*>(any(roots)), pick(4));
        // Success is judged by the patch count, not by the pointer that `MeshTilePatch` returns.
        result = Count(editing, MESH_PATCH) > before ? 0 : -1;
      } else if (what <= 2) {
        auto leaves = live(editing, MESH_PATCH, [](MeshElement* e) { return !static_cast<MeshPatch*>(e)->ParentPatchFlag; });
        if (leaves.empty()) continue;
        auto* p = static_cast<MeshPatch*>(any(leaves));
        // Adding 1 to the side gives the one across: left 0 to right 1, or bottom 2 to top 3.
        // Earlier splits can leave several splines on a side, so one is picked from each.
        const int32_t side = what == 1 ? VL : HD;
        auto first = SideSplines(p, side), second = SideSplines(p, side + 1);
        MeshSpline* s1 = first[size_t(pick(int32_t(first.size())))];
        MeshSpline* s2 = second[size_t(pick(int32_t(second.size())))];
        result = MeshSubdividePatch3(p, s1, At(s1, uniform()).data(), s2, At(s2, uniform()).data());
      } else if (what == 3) {
        auto splines = live(editing, MESH_SPLINE, [](MeshElement*) { return true; });
        result = MeshSplitSpline(static_cast<MeshSpline*>(any(splines)), uniform());
      } else if (what == 4) {
        auto inner = live(editing, MESH_SPLINE, [](MeshElement* e) { return static_cast<MeshSpline*>(e)->InteriorFlag != 0; });
        if (inner.empty()) continue;
        auto* s = static_cast<MeshSpline*>(any(inner));
        // The library may refuse an edit. A nonzero result is not a failure here; the step is just
        // not counted, and the ring must still be without fault.
        result = MeshDeleteSpline(&s);
      } else if (what == 5) {
        auto made = live(editing, MESH_VERTEX, [](MeshElement* e) { return static_cast<MeshVertex*>(e)->ParametricFlag != 0; });
        if (made.empty()) continue;
        auto* v = static_cast<MeshVertex*>(any(made));
        result = MeshDeleteVertex(&v);
      } else if (what == 6) {
        auto roots = live(editing, MESH_PATCH, [](MeshElement* e) {
          auto* p = static_cast<MeshPatch*>(e);
          return !p->ParentPatchFlag && !p->ChildPatchFlag;
        });
        if (roots.size() < 2) continue;  // the last patch stays, so that the ring can be edited on
        auto* p = static_cast<MeshPatch*>(any(roots));
        result = MeshDeletePatch(&p);
      } else if (what == 7) {
        auto vertices = live(other, MESH_VERTEX, [](MeshElement*) { return true; });
        auto* v = static_cast<MeshVertex*>(any(vertices));
        const float to[3] = {v->Point[0] + uniform() - 0.5f, v->Point[1] + uniform() - 0.5f, v->Point[2]};
        MeshSetVertex(v, to);
        result = 0;
      } else {
        // The position can equal the count, which appends. Vertices and tangents get the key at
        // the same position, so their global counts stay equal.
        const int32_t at = pick(other->NumGlobalVertexKeys + 1);
        MeshInsertKeyBeforeGlobal(other, MESH_VERTEX, at);
        MeshInsertKeyBeforeGlobal(other, MESH_TANGENT, at);
        result = 0;
      }
      // Each comparison adds 1 when true and 0 when false.
      changes += result == 0;
      topology += result == 0 && what <= 6;
      // Checked after each step that was tried, so a fault is reported with the operation that
      // caused it and not only after the restore.
      ASSERT_EQ(RingFault(ring), "") << "script " << script << " step " << step << " operation " << what;
    }
    // Kept for the second restore, which must undo the undo of up to eight steps at once.
    const auto scripted = LiveState(ring);
    RestoreRing(ring);
    ASSERT_EQ(RingFault(ring), "") << "script " << script << " restored";
    ASSERT_EQ(StateDifference(LiveState(ring), backedUp), "") << "script " << script << " restored";
    RestoreRing(ring);
    ASSERT_EQ(RingFault(ring), "") << "script " << script << " redone";
    ASSERT_EQ(StateDifference(LiveState(ring), scripted), "") << "script " << script << " redone";
    FreeAllMeshes();
  }
  // The 1000 scripts of 8 steps try at most 8000 edits. These floors fail the test if so many were
  // skipped or refused that the restores had little to prove.
  EXPECT_GT(topology, 2500);
  EXPECT_GT(changes, 5000);
}

}  // namespace
