// bench-libs: zelko_render
// The layer renderer's preparation and the layer shape's normals on 720 x 486 and 2048 x 1556
// frames, on one worker and on a worker per processor: the crop softening, the software
// combine, the shadow buffer (summed-area table and box filter) and the grid normals with
// their smoothing; against a plain copy of the frame and OpenCV's integral image of the
// matte (the shadow's summed-area table) on one thread.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_workers.h"
#include "imgproc/ip_buffer.h"
#include "render/render.h"
#include "render/shape3d.h"
#include "shell/graphics.h"
#include "zevezazave/frameGeometry.h"

#ifdef ZELKO_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Times the layer renderer's preparation steps and the grid normals at two frame sizes and with
// different worker counts. Each benchmark calls setUp, which sets the frame globals, sizes the
// shared buffers and starts the workers, then runs its loop and ends with tearDown, which stops
// the workers and reports the rate. One Frames object serves all runs, and its contents carry over
// from run to run while the size stays the same. Buffer pointers must be taken after setUp,
// because a change of size can move the storage.
struct Frames {
  int w = 0, h = 0;
  std::vector<uint8_t> front, matte, layer, filtered, scratch;
  std::vector<float> vertices, normals;
  void size(int width, int height) {
    if (w == width && h == height) return;
    w = width, h = height;
    const size_t pixels = size_t(w) * size_t(h);
    front.resize(pixels * 4);
    matte.resize(pixels * 4);
    layer.resize(pixels * 4);
    filtered.resize(pixels * 4);
    scratch.resize(pixels * 4);
    vertices.resize(pixels * 3);
    normals.resize(pixels * 3);
    for (size_t i = 0; i < pixels * 3; ++i) {
      front[i] = uint8_t(i * 7);
      // i / 3 is the pixel number, so its three channels agree. Pixels 0 to 254 get 200, 255 to
      // 508 get 0, and 509 starts again; as 509 does not divide the frame width, the edges shift
      // from row to row.
      matte[i] = uint8_t((i / 3) % 509 < 255 ? 200 : 0);
    }
  }
};

Frames& frames() {
  static Frames f;
  return f;
}

// The frame size of range(0) (0: 720 x 486, 1: 2048 x 1556) and range(1) workers (0: one a
// processor).
void setUp(const benchmark::State& state) {
  const bool film = state.range(0) != 0;
  const int w = film ? 2048 : 720, h = film ? 1556 : 486;
  FrameWidth = int16_t(w);
  FrameHeight = int16_t(h);
  FrameDepth = 3;
  FramePixelSize = w * h;
  FrameByteSize = FramePixelSize * 3;
  FrameBufferSize = FramePixelSize * 4;
  frames().size(w, h);
  // Taken after size(), which may have moved the scratch storage.
  IP_Buffer = frames().scratch.data();
  GraphicsVersion = GraphicsHardwareCount;  // no graphics: the software shadow
  BenchWorkersStart(int32_t(state.range(1)), true);
}

void tearDown(benchmark::State& state) {
  // Stopped after each run, so that the next setUp can start a different number.
  BenchWorkersStop();
  // Every benchmark counts three bytes a pixel, whatever it really touches, so the rates compare
  // as frames per second would.
  state.SetBytesProcessed(int64_t(state.iterations()) * FramePixelSize * 3);
}

void Soften(benchmark::State& state) {
  setUp(state);
  Frames& f = frames();
  for (auto _ : state) {
    // The crop leaves ten pixels on each side: at 720 x 486 it spans 10 to 709 and 10 to 475.
    RenderSoftenMatte(f.matte.data(), 40, 10, int16_t(FrameWidth - 11), 10, int16_t(FrameHeight - 11), 0);
    benchmark::DoNotOptimize(f.matte.data());
  }
  tearDown(state);
}

void Combine(benchmark::State& state) {
  setUp(state);
  Frames& f = frames();
  for (auto _ : state) {
    RenderCombineFrontMatteTransparency(f.front.data(), f.matte.data(), 30, f.layer.data());
    benchmark::DoNotOptimize(f.layer.data());
  }
  tearDown(state);
}

void ShadowBuffer(benchmark::State& state) {
  setUp(state);
  Frames& f = frames();
  for (auto _ : state) {
    RenderGenerateShadowBuffer(f.matte.data(), f.layer.data(), f.filtered.data(), 10, 20, 30, 60, 12, 0, 1, 1);
    benchmark::DoNotOptimize(f.layer.data());
  }
  tearDown(state);
}

void GridNormals(benchmark::State& state) {
  setUp(state);
  Frames& f = frames();
  Shape3d* s = Shape3dAllocate(FrameWidth, FrameHeight);
  Shape3dSetBuffers(s, f.vertices.data(), f.normals.data());
  Shape3dComputePolygons(s);
  // Uneven heights keep the surface from being flat: successive points get 2, 5, 8, 11, 14, 0, 3.
  // They are written after the first Shape3dComputePolygons, and the loop then touches the normals
  // only.
  for (size_t i = 2; i < f.vertices.size(); i += 3) f.vertices[i] = float(i % 17);
  Shape3dSetNormals(s, 1, 1);
  Shape3dSetDisplacement(s, 1, 0, 0, 0);
  for (auto _ : state) {
    // Marks the normals as due again; without it, later iterations could find nothing to compute.
    Shape3dTouchNormals(s);
    Shape3dComputePolygons(s);
    benchmark::DoNotOptimize(f.normals.data());
  }
  Shape3dDispose(&s);
  tearDown(state);
}

void CopyFrame(benchmark::State& state) {
  setUp(state);
  Frames& f = frames();
  for (auto _ : state) {
    std::memcpy(f.layer.data(), f.front.data(), size_t(FramePixelSize) * 4);
    benchmark::DoNotOptimize(f.layer.data());
  }
  tearDown(state);
}

#ifdef ZELKO_OPENCV
void OpenCvIntegral(benchmark::State& state) {
  setUp(state);
  Frames& f = frames();
  cv::setNumThreads(1);
  // Wraps the matte's memory without copying it. The one channel is extracted before the loop, so
  // that only the integral is timed.
  cv::Mat source(FrameHeight, FrameWidth, CV_8UC3, f.matte.data());
  cv::Mat grey, table;
  cv::extractChannel(source, grey, 0);
  for (auto _ : state) {
    cv::integral(grey, table, CV_32F);
    benchmark::DoNotOptimize(table.data);
  }
  tearDown(state);
}
BENCHMARK(OpenCvIntegral)
    ->ArgNames({"film", "workers"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
#endif

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"film", "workers"});
  for (int film : {0, 1})
    for (int workers : {1, 0}) b->Args({film, workers});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Soften)->Apply(Sizes);
BENCHMARK(Combine)->Apply(Sizes);
BENCHMARK(ShadowBuffer)->Apply(Sizes);
BENCHMARK(GridNormals)->Apply(Sizes);
// memcpy runs on the calling thread, so a second worker count would measure the same thing.
BENCHMARK(CopyFrame)->ArgNames({"film", "workers"})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

}  // namespace
