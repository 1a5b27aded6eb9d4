// bench-libs: zelko_scene
// Full-resolution surface grids of a 720 x 486 frame (one vertex a pixel, recomputed on every
// shape change while a surface is edited): the three shapes with face normals, and the strip
// walk of a culled full-resolution draw over a clear image, which emits no geometry.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_smoke.h"
#include "scene/coPatch.h"

namespace {

CoPatchControlNet Net() {
  CoPatchControlNet net{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float* p = net.points[4 * i + j];
      p[0] = 240.0f * float(i), p[1] = 162.0f * float(j), p[2] = (i == 1 || i == 2) && (j == 1 || j == 2) ? 90.0f : 0.0f;
    }
  return net;
}

using Full = void (*)(const CoPatchControlNet*, int32_t, int32_t, float (*)[3], float (*)[3], int32_t);

void Tessellate(benchmark::State& state, Full shape) {
  const int32_t w = BenchSmokeOr(720, 40), h = BenchSmokeOr(486, 30);
  std::vector<float> vertices(size_t(w) * size_t(h) * 3), normals(vertices.size());
  const CoPatchControlNet net = Net();
  for (auto _ : state) {
    shape(&net, w, h, reinterpret_cast<float(*)[3]>(vertices.data()), reinterpret_cast<float(*)[3]>(normals.data()), 0);
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(normals.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

void CulledClearDraw(benchmark::State& state) {
  const int32_t w = BenchSmokeOr(720, 40), h = BenchSmokeOr(486, 30);
  std::vector<float> vertices(size_t(w) * size_t(h) * 3);
  std::vector<uint8_t> image(size_t(w) * size_t(h) * 4, 0);
  for (auto _ : state) {
    CoPatchDrawMeshNew(reinterpret_cast<const float(*)[3]>(vertices.data()), nullptr, w, h, 0, 0, w - 1, h - 1, 1, 1, 1,
                       image.data(), 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

BENCHMARK_CAPTURE(Tessellate, Square, CoPatchComputeSquare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tessellate, Bilinear, CoPatchComputeBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tessellate, Bicubic, CoPatchComputeBicubic)->Unit(benchmark::kMillisecond);
BENCHMARK(CulledClearDraw)->Unit(benchmark::kMillisecond);

}  // namespace
