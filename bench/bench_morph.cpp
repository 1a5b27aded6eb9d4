// bench-libs: zelko_warp
// Going to a frame in the morph module: the channel tree evaluated, the four keyed meshes
// moved along their key curves and the auto mesh blended, for six locked 10 x 10-patch meshes
// with 10 shape keys each, against one such mesh moved to a key position by the mesh library
// alone. The aim: within eight times the one mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "tests/warp/mesh/mesh_fixture.h"
#include "tests/warp/mesh/mesh_rings.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/morf.h"

namespace {

constexpr int Quilt = 10, Keys = 10, FramesPerKey = 10;

// Every vertex and tangent of the mesh displaced for key k.
void Shape(MeshMesh* mesh, int k, int m) {
  for (MeshElement* head : {mesh->vertices.Head, mesh->tangents.Head})
    for (MeshElement* e = head; e != nullptr; e = e->next) {
      float* p = e->type == MESH_VERTEX ? static_cast<MeshVertex*>(e)->Point : static_cast<MeshTangent*>(e)->Point;
      p[0] += 0.01f * std::sin(float(k + m) + p[1]);
      p[1] += 0.01f * std::cos(float(k) * 0.7f + p[0]);
    }
}

struct Morph {
  Morph() {
    MorfMain = MorfOpen();
    meshfix::Quilt(MorfMain->Meshes[0], Quilt, Quilt);
    for (int k = 0; k < Keys; ++k) {
      MorfFrameNumeric.Value = 1 + k * FramesPerKey;
      for (int m = 0; m <= 3; ++m) {
        Shape(MorfMain->Meshes[m], k, m);
        MorfSetShapeKey(MorfMain->Anim.Mesh[m].Shapes);
      }
    }
  }
  ~Morph() {
    MorfClose(&MorfMain);
    meshfix::FreeAllMeshes();
  }
};

// A single mesh of the same size and keys.
struct Single {
  MeshMesh* mesh;
  Single() {
    mesh = MeshCreateMesh();
    meshfix::Quilt(mesh, Quilt, Quilt);
    for (int k = 0; k < Keys; ++k) {
      Shape(mesh, k, 0);
      MeshInsertKeyBeforeGlobal(mesh, MESH_VERTEX, k);
      MeshInsertKeyBeforeGlobal(mesh, MESH_TANGENT, k);
    }
  }
  ~Single() { meshfix::FreeAllMeshes(); }
};

// The frames and key positions visited, one per iteration.
float Frame(int64_t n) { return 1.0f + float(n % ((Keys - 1) * FramesPerKey)) + 0.37f; }

void BM_MorfGotoFrame(benchmark::State& state) {
  Morph morph;
  int64_t n = 0;
  for (auto _ : state) {
    MorfGotoFrame(Frame(n++));
    benchmark::DoNotOptimize(static_cast<MeshVertex*>(MorfMain->Meshes[MorfAuto]->vertices.Tail)->Point[0]);
  }
}
BENCHMARK(BM_MorfGotoFrame);

void BM_MeshInterpolateKey(benchmark::State& state) {
  Single single;
  int64_t n = 0;
  for (auto _ : state) {
    MeshInterpolateKey(single.mesh, (Frame(n++) - 1.0f) / FramesPerKey, MESH_CURVE);
    benchmark::DoNotOptimize(static_cast<MeshTangent*>(single.mesh->tangents.Tail)->Point[0]);
  }
}
BENCHMARK(BM_MeshInterpolateKey);

}  // namespace
