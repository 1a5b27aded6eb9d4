// bench-libs: zelko_mesh
// The tessellation of a 10 x 10-patch mesh at 41 x 41 grid points a patch, against the same
// points computed by a plain bilinear loop over each patch's corners: the grids of every patch
// rebuilt (the Coons blend of the sides' curve points) should cost within three times the loop.
// Moving a 30 x 30-patch mesh with 10 keys to a key position along the key curves, against the
// same Bezier key points computed by a plain loop over the key lists: within four times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tests/warp/mesh/mesh_fixture.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_grid.h"
#include "warp/mesh/mesh_keys.h"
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

// A quilt whose every vertex and tangent carries Keys keys, each key a displaced copy of the
// rest shape.
constexpr int Quilt = 30, Keys = 10;

struct KeyedQuilt {
  MeshMesh* mesh;
  KeyedQuilt() {
    mesh = MeshCreateMesh();
    meshfix::AddGrid(mesh, Quilt, Quilt, Corners, 2);
    std::vector<float> rest;
    for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next)
      rest.insert(rest.end(), Point(e), Point(e) + 3);
    for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next)
      rest.insert(rest.end(), Point(e), Point(e) + 3);
    for (int k = 0; k < Keys; ++k) {
      size_t n = 0;
      for (MeshElement* head : {mesh->vertices.Head, mesh->tangents.Head})
        for (MeshElement* e = head; e != nullptr; e = e->next, n += 3) {
          float* p = Point(e);
          p[0] = rest[n] + 5 * std::sin(float(k) + rest[n + 1] * 0.01f);
          p[1] = rest[n + 1] + 5 * std::cos(float(k) * 0.7f + rest[n] * 0.01f);
        }
      MeshInsertKeyBeforeGlobal(mesh, MESH_VERTEX, k);
      MeshInsertKeyBeforeGlobal(mesh, MESH_TANGENT, k);
    }
  }
  ~KeyedQuilt() { meshfix::FreeAllMeshes(); }
  static float* Point(MeshElement* e) {
    return e->type == MESH_VERTEX ? static_cast<MeshVertex*>(e)->Point
                                  : static_cast<MeshTangent*>(e)->Point;
  }
  static MeshKey* KeyList(MeshElement* e) {
    return e->type == MESH_VERTEX ? static_cast<MeshVertex*>(e)->KeyList
                                  : static_cast<MeshTangent*>(e)->KeyList;
  }
  int64_t Elements() const { return mesh->vertices.Count + mesh->tangents.Count; }
};

// The key positions visited, one per iteration.
float Position(int64_t n) { return float(n % (Keys - 1)) + 0.37f; }

void BM_MeshInterpolateKey(benchmark::State& state) {
  KeyedQuilt q;
  int64_t n = 0;
  for (auto _ : state) {
    MeshInterpolateKey(q.mesh, Position(n++), MESH_CURVE);
    benchmark::DoNotOptimize(static_cast<MeshTangent*>(q.mesh->tangents.Tail)->Point[0]);
  }
  state.SetItemsProcessed(state.iterations() * q.Elements());
}
BENCHMARK(BM_MeshInterpolateKey);

void BM_MeshKeyCurveLoop(benchmark::State& state) {
  KeyedQuilt q;
  std::vector<float> out(size_t(q.Elements()) * 2);
  int64_t n = 0;
  for (auto _ : state) {
    const float f = Position(n++);
    const auto i = int32_t(f);
    const double t = f - float(i), s = 1 - t;
    float* o = out.data();
    for (MeshElement* head : {q.mesh->vertices.Head, q.mesh->tangents.Head})
      for (MeshElement* e = head; e != nullptr; e = e->next) {
        const MeshKey* k0 = KeyedQuilt::KeyList(e);
        for (int32_t p = 0; p < i; ++p) k0 = k0->next;
        const MeshKey* k1 = k0->next;
        for (int c = 0; c < 2; ++c)
          *o++ = float(s * s * s * k0->Point[c] + 3 * t * s * s * k0->OutHandle[c] +
                       3 * t * t * s * k1->InHandle[c] + t * t * t * k1->Point[c]);
      }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * q.Elements());
}
BENCHMARK(BM_MeshKeyCurveLoop);

}  // namespace
