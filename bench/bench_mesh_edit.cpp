// bench-libs: zelko_mesh
// Topology edits on a ring of six locked meshes holding a 10 x 10 quilt: 100 patch splits
// (each root patch cut across at its middle) and the removal of the 100 splits, against as
// many tiles (200 new patches added above the quilt) on the same ring. The splits and removals
// find, change and mirror more elements than a tile: the aim is within six times.
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/warp/mesh/mesh_fixture.h"
#include "tests/warp/mesh/mesh_rings.h"
#include "warp/mesh/mesh.h"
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

}  // namespace
