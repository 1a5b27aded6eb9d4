// bench-libs: zelko_action
// Action's surface grid workers on a 720 x 486 frame (one vertex a pixel, the grid of every
// final render of a surface): the bicubic patch with its normals on one and on several
// processors beside the surface kind's own one-processor evaluator, and the displacement of
// the grid by a layer picture's luminance with softness, along the surface.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "action/action.h"
#include "action/gridWorkers.h"
#include "bench/bench_smoke.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/mp.h"
#include "scene/coPatch.h"
#include "scene/coSurface.h"
#include "zevezazave/frameGeometry.h"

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

// The frame geometry and a pool of `workers` for the run.
struct Frame {
  Frame(int32_t w, int32_t h, int32_t workers) : scratch(size_t(w) * size_t(h)), texture(size_t(w) * size_t(h)) {
    FrameWidth = int16_t(w), FrameHeight = int16_t(h), FrameDepth = 3;
    FramePixelSize = w * h, FrameByteSize = w * h * 3, FrameBufferSize = w * h * 4;
    MpProcessors = workers;
    MpForkInit();
    MpSpanInit();
    IP_Buffer = scratch.data();
    ActionTextureBuffer = reinterpret_cast<uint8_t*>(texture.data());
  }
  ~Frame() {
    IP_Buffer = nullptr;
    ActionTextureBuffer = nullptr;
    MpForkUnInit();
    MpProcessors = 0;
  }
  std::vector<uint32_t> scratch, texture;
};

using Patch = void (*)(const CoPatchControlNet*, int32_t, int32_t, float (*)[3], float (*)[3], int32_t);

void Bicubic(benchmark::State& state, Patch patch) {
  const int32_t w = BenchSmokeOr(720, 40), h = BenchSmokeOr(486, 30);
  Frame frame(w, h, int32_t(state.range(0)));
  std::vector<float> vertices(size_t(w) * size_t(h) * 3), normals(vertices.size());
  const CoPatchControlNet net = Net();
  for (auto _ : state) {
    patch(&net, w, h, reinterpret_cast<float(*)[3]>(vertices.data()), reinterpret_cast<float(*)[3]>(normals.data()), 0);
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(normals.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

void DisplaceAlong(benchmark::State& state) {
  const int32_t w = BenchSmokeOr(720, 40), h = BenchSmokeOr(486, 30);
  Frame frame(w, h, int32_t(state.range(0)));
  std::vector<float> vertices(size_t(w) * size_t(h) * 3), normals(vertices.size()), flat(vertices.size());
  std::vector<uint8_t> image(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + i / 4096);
  const CoPatchControlNet net = Net();
  ActionSurfaceBicubic(&net, w, h, reinterpret_cast<float(*)[3]>(flat.data()), nullptr, 0);
  const float parameters[5] = {20.0f, 20.0f, 60.0f, 128.0f, 4.0f};
  for (auto _ : state) {
    vertices = flat;
    ActionSurfaceDisplace(image.data(), 1, 4, 1, CO_SURFACE_BICUBIC, parameters, w, h, 1,
                          reinterpret_cast<float(*)[3]>(vertices.data()), reinterpret_cast<float(*)[3]>(normals.data()),
                          1, 0);
    benchmark::DoNotOptimize(vertices.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

BENCHMARK_CAPTURE(Bicubic, SurfaceKind, CoPatchComputeBicubic)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Bicubic, Workers, ActionSurfaceBicubic)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DisplaceAlong)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
