// bench-libs: zelko_scene
// A bicubic surface's grids of a 720 x 486 frame as drawing asks for them: the full-resolution
// grid recomputed after every edit, the same grid on a redraw (the cache key only), the quick
// grid after an edit, and the effective net of a bilinear surface with corner offsets (the
// 4 x 4 solve run for every grid).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_smoke.h"
#include "scene/coDatabase.h"
#include "scene/coSurface.h"

namespace {

struct Scene {
  std::vector<float> vertices, normals;
  CoDatabase* db;
  CoSurface* surface;
  Scene(int32_t type, int32_t w, int32_t h) : vertices(size_t(w) * size_t(h) * 3), normals(vertices.size()) {
    CoDatabaseInit();
    CoSurfaceInitialize(w, h, reinterpret_cast<float(*)[3]>(vertices.data()), reinterpret_cast<float(*)[3]>(normals.data()));
    db = CoDatabaseAllocate();
    surface = CoSurfaceGet(CoSurfaceAllocate(db, "image1"));
    CoSurfaceSetType(surface, type);
    surface->current.net.points[5][2] = 90.0f;
  }
  ~Scene() { CoDatabaseDispose(&db); }
};

void FullGridAfterEdit(benchmark::State& state) {
  const int32_t w = BenchSmokeOr(720, 40), h = BenchSmokeOr(486, 30);
  Scene scene(CO_SURFACE_BICUBIC, w, h);
  for (auto _ : state) {
    CoSurfaceSetAllDirty(scene.surface);
    CoSurfaceComputeGrid(scene.surface);
    benchmark::DoNotOptimize(scene.vertices.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

void FullGridRedraw(benchmark::State& state) {
  const int32_t w = BenchSmokeOr(720, 40), h = BenchSmokeOr(486, 30);
  Scene scene(CO_SURFACE_BICUBIC, w, h);
  CoSurfaceComputeGrid(scene.surface);
  for (auto _ : state) {
    CoSurfaceComputeGrid(scene.surface);
    benchmark::ClobberMemory();
  }
}

void QuickGridAfterEdit(benchmark::State& state) {
  const int32_t w = BenchSmokeOr(720, 40), h = BenchSmokeOr(486, 30);
  Scene scene(CO_SURFACE_BICUBIC, w, h);
  for (auto _ : state) {
    CoSurfaceSetAllDirty(scene.surface);
    CoSurfaceComputeQuickGrid(scene.surface);
    benchmark::DoNotOptimize(scene.surface->quickVertices);
  }
}

void CornerOffsetNet(benchmark::State& state) {
  Scene scene(CO_SURFACE_BILINEAR, 720, 486);
  for (int32_t code = SURFACE_LOWER_LEFT_X; code <= SURFACE_UPPER_RIGHT_Y; ++code)
    CoSurfaceSetAttribute(scene.surface, code, 10.0f + float(code), 0, 0.0f);
  CoPatchControlNet net;
  for (auto _ : state) {
    CoSurfaceGetNet(scene.surface, &net);
    benchmark::DoNotOptimize(&net);
  }
}

BENCHMARK(FullGridAfterEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(FullGridRedraw);
BENCHMARK(QuickGridAfterEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(CornerOffsetNet);

}  // namespace
