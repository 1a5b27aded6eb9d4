// bench-libs: zelko_mesh
// Topology edits on a ring of six locked meshes holding a 10 x 10 quilt: 100 patch splits
// (each root patch cut across at its middle) and the removal of the 100 splits, against as
// many tiles (200 new patches added above the quilt) on the same ring. The splits and removals
// find, change and mirror more elements than a tile: the aim is within six times.
// The backup and restore of one mesh of a ring of six holding a 30 x 30 quilt with 10 keys,
// against a deep copy of the same vertex and tangent records with their keys into plain
// vectors: the aim is within three times.
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/warp/mesh/mesh_fixture.h"
#include "tests/warp/mesh/mesh_rings.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_backup.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_subdivide.h"
#include "warp/mesh/mesh_topology.h"

namespace {

constexpr int Side = 10, Meshes = 6;

MeshMesh* QuiltRing() {
  MeshMesh* ring = meshfix::Ring(Meshes);
  meshfix::Quilt(ring, Side, Side);
  return ring;
}

void BM_MeshSplitRemove(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    MeshMesh* ring = QuiltRing();
    std::vector<MeshPatch*> roots;
    for (MeshElement* e = ring->patches.Head; e != nullptr; e = e->next)
      roots.push_back(static_cast<MeshPatch*>(e));
    state.ResumeTiming();
    for (MeshPatch* p : roots)
      MeshSplitPatch(p, p->edge[VL]->SplineList->spline, 0.5f, p->edge[VR]->SplineList->spline, 0.5f);
    std::vector<MeshSpline*> dividers;
    for (MeshElement* e = ring->splines.Head; e != nullptr; e = e->next)
      if (static_cast<MeshSpline*>(e)->InteriorFlag) dividers.push_back(static_cast<MeshSpline*>(e));
    for (MeshSpline* s : dividers) MeshRemovePatchSplit(s);
    state.PauseTiming();
    if (ring->patches.Count != Side * Side) state.SkipWithError("the splits were not all removed");
    meshfix::FreeAllMeshes();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2 * Side * Side);
}
BENCHMARK(BM_MeshSplitRemove)->Unit(benchmark::kMillisecond);

void BM_MeshTile(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    MeshMesh* ring = QuiltRing();
    std::vector<MeshPatch*> top;
    for (MeshElement* e = ring->patches.Head; e != nullptr; e = e->next)
      if (static_cast<MeshPatch*>(e)->vertex[3]->GridIndex[1] == 10000 + Side)
        top.push_back(static_cast<MeshPatch*>(e));
    state.ResumeTiming();
    for (int row = 0; row < 2 * Side * Side / int(top.size()); ++row)
      for (MeshPatch*& p : top) p = MeshTilePatch(ring, p, HU);
    state.PauseTiming();
    if (ring->patches.Count != 3 * Side * Side) state.SkipWithError("the tiles were not all made");
    meshfix::FreeAllMeshes();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2 * Side * Side);
}
BENCHMARK(BM_MeshTile)->Unit(benchmark::kMillisecond);

// The keyed quilt ring of the backup benchmarks, built once and kept for the run.
constexpr int KeyedSide = 30, Keys = 10;

MeshMesh* KeyedRing() {
  static MeshMesh* ring = [] {
    MeshMesh* r = meshfix::Ring(Meshes);
    meshfix::Quilt(r, KeyedSide, KeyedSide);
    MeshMesh* m = r;
    do {
      for (int k = 0; k < Keys; ++k) {
        MeshInsertKeyBeforeGlobal(m, MESH_VERTEX, k);
        MeshInsertKeyBeforeGlobal(m, MESH_TANGENT, k);
      }
      m = m->circular;
    } while (m != r);
    MeshBackupMesh(r);  // the backup key lists made once, as a working session has them
    return r;
  }();
  return ring;
}

void BM_MeshBackupRestore(benchmark::State& state) {
  MeshMesh* ring = KeyedRing();
  for (auto _ : state) {
    if (MeshBackupMesh(ring) != 0) state.SkipWithError("the backup ran out of memory");
    MeshRestoreMesh(ring);
  }
  state.SetItemsProcessed(state.iterations() * (ring->vertices.Count + ring->tangents.Count));
}
BENCHMARK(BM_MeshBackupRestore)->Unit(benchmark::kMicrosecond);

void BM_MeshCopyRecords(benchmark::State& state) {
  MeshMesh* ring = KeyedRing();
  std::vector<MeshVertex> vertices;
  std::vector<MeshTangent> tangents;
  std::vector<MeshKey> keys;
  for (auto _ : state) {
    vertices.clear(), tangents.clear(), keys.clear();
    for (MeshElement* e = ring->vertices.Head; e != nullptr; e = e->next) {
      auto* v = static_cast<MeshVertex*>(e);
      vertices.push_back(*v);
      for (const MeshKey* k = v->KeyList; k != nullptr; k = k->next) keys.push_back(*k);
    }
    for (MeshElement* e = ring->tangents.Head; e != nullptr; e = e->next) {
      auto* t = static_cast<MeshTangent*>(e);
      tangents.push_back(*t);
      for (const MeshKey* k = t->KeyList; k != nullptr; k = k->next) keys.push_back(*k);
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(tangents.data());
    benchmark::DoNotOptimize(keys.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (ring->vertices.Count + ring->tangents.Count));
}
BENCHMARK(BM_MeshCopyRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
