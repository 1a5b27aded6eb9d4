// bench-libs: zelko_mesh
// The tessellation of a 10 x 10-patch mesh at 41 x 41 grid points a patch, against the same
// points computed by a plain bilinear loop over each patch's corners: the grids of every patch
// rebuilt (the Coons blend of the sides' curve points) should cost within three times the loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/warp/mesh/mesh_fixture.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_grid.h"
#include "warp/mesh/mesh_settings.h"

namespace {

constexpr int Patches = 10, Steps = 41;
constexpr float Corners[4][3] = {{0, 0, 0}, {720, 0, 0}, {720, 486, 0}, {0, 486, 0}};

struct Mesh {
  MeshMesh* mesh;
  Mesh() {
    mesh = MeshCreateMesh();
    MeshSetPatchDecimation(mesh, Steps, Steps);
    meshfix::AddGrid(mesh, Patches, Patches, Corners);
  }
  ~Mesh() { meshfix::FreeAllMeshes(); }
};

void BM_MeshDecimateAll(benchmark::State& state) {
  Mesh m;
  for (auto _ : state) {
    for (MeshElement* e = m.mesh->patches.Head; e != nullptr; e = e->next)
      static_cast<MeshPatch*>(e)->Fmodified = 1;
    MeshDecimateAllPatches(m.mesh);
    benchmark::DoNotOptimize(static_cast<MeshPatch*>(m.mesh->patches.Tail)->p_vertices[0]);
  }
  state.SetItemsProcessed(state.iterations() * Patches * Patches * Steps * Steps);
}
BENCHMARK(BM_MeshDecimateAll);

void BM_MeshBilinearLoop(benchmark::State& state) {
  Mesh m;
  std::vector<float> out(size_t(Patches) * Patches * Steps * Steps * 3);
  const float d = 1.0f / float(Steps - 1);
  for (auto _ : state) {
    float* o = out.data();
    for (MeshElement* e = m.mesh->patches.Head; e != nullptr; e = e->next) {
      const auto* p = static_cast<MeshPatch*>(e);
      const float *c0 = p->vertex[0]->Point, *c1 = p->vertex[1]->Point;
      const float *c2 = p->vertex[2]->Point, *c3 = p->vertex[3]->Point;
      for (int j = 0; j < Steps; ++j) {
        const float v = float(j) * d;
        for (int i = 0; i < Steps; ++i) {
          const float u = float(i) * d;
          for (int k = 0; k < 3; ++k) {
            const float b = c0[k] + u * (c1[k] - c0[k]), t = c3[k] + u * (c2[k] - c3[k]);
            *o++ = b + v * (t - b);
          }
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Patches * Patches * Steps * Steps);
}
BENCHMARK(BM_MeshBilinearLoop);

}  // namespace
