// bench-libs: zelko_action
// bench-smoke: --benchmark_filter=level:0/blur:0/acbuf:1
// Seconds per final frame of Action on 720 x 486, off screen on Mesa: the back drawn and the
// scene rendered at anti-aliasing levels 0 and 4, with and without motion blur of 5
// sub-frames, in the graphics accumulation buffer or in the software one (every pass read
// back and added on the processors). Against the floor of the same passes: the back written,
// read back and, for the software path, accumulated, with no state, camera or scene work.
#include <benchmark/benchmark.h>

#include <vector>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/render.h"
#include "bench/bench_screen.h"
#include "bench/bench_workers.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int SW = 1280, SH = 1024, W = 720, H = 486;

struct Frames {
  std::vector<std::vector<uint8_t>> pool;
  std::vector<uint8_t*> pointers;
  std::vector<uint8_t> back, result, work;
  std::vector<int32_t> accumulator;
};

Frames& frames() {
  static Frames f;
  static const bool started = [] {
    BenchScreenOpen(SW, SH);
    GraphicsMaxX = SW - 1, GraphicsMaxY = SH - 1;
    GraphicsRead24 = 1, GraphicsRGB = 1, GraphicsAcbuf = 0;
    GraphicsScreenAspectRatio = 4.0f / 3.0f;
    BenchFrameGeometry24(W, H);
    FrameBufferX = int16_t((SW - W) / 2), FrameBufferY = int16_t((SH - H) / 2);
    FrameBufferXX = int16_t(FrameBufferX + W - 1), FrameBufferYY = int16_t(FrameBufferY + H - 1);
    FrameBufferWidth = W, FrameBufferHeight = H;
    Tiles = 0;
    TileInit();
    f.pool.assign(20, std::vector<uint8_t>(size_t(FrameBufferSize), 0));
    for (auto& b : f.pool) f.pointers.push_back(b.data());
    FrameBuffers = f.pointers.data();
    MemoryTotalBuffers = 20;
    uint8_t** named[] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
                         &FrameJ, &FrameK};
    for (size_t i = 0; i < std::size(named); ++i) *named[i] = f.pointers[i];
    ActionInit();
    f.back.assign(size_t(FrameBufferSize), 0);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        uint8_t* p = &f.back[(size_t(y) * W + size_t(x)) * 3];
        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y);
      }
    f.result.assign(size_t(FrameBufferSize), 0);
    f.work.assign(size_t(FrameBufferSize), 0);
    f.accumulator.assign(size_t(FramePixelSize) * 4, 0);
    return true;
  }();
  (void)started;
  ActionLayers->Back.Buffer = f.back.data();
  ActionLayers->BackMode = 1;
  IP_Buffer = f.work.data();
  IP_AcbufBuffer = f.accumulator.data();
  return f;
}

void BM_ActionRenderFrame(benchmark::State& state) {
  Frames& f = frames();
  BenchWorkersStart(0);
  ActionCurrentSettings.AntiAliasingLevel = int32_t(state.range(0));
  ActionCurrentSettings.MotionBlurMode = state.range(1) > 0;
  ActionMotionBlurStepNumeric.Value = int32_t(state.range(1));
  GraphicsAcbuf = int32_t(state.range(2));
  for (auto _ : state) {
    ActionRenderFrame(f.result.data(), 0, -1, 0);
    benchmark::DoNotOptimize(f.result.data());
  }
  state.counters["s/frame"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  GraphicsAcbuf = 0;
  BenchWorkersStop();
}
BENCHMARK(BM_ActionRenderFrame)
    ->ArgNames({"level", "blur", "acbuf"})
    ->Args({0, 0, 1})
    ->Args({4, 0, 1})
    ->Args({4, 0, 0})
    ->Args({0, 5, 1})
    ->Args({0, 5, 0})
    ->Unit(benchmark::kMillisecond);

// The passes alone: write the back, read the frame area back, and add it in software.
void BM_PassesFloor(benchmark::State& state) {
  Frames& f = frames();
  BenchWorkersStart(0);
  const int32_t passes = int32_t(state.range(0));
  const bool software = state.range(1) != 0;
  GraphicsScreen();
  for (auto _ : state) {
    if (software) IP_acbuf(IP_AC_CLEAR, 0.0f, nullptr);
    for (int32_t i = 0; i < passes; ++i) {
      lrectwriteBuffer(f.back.data(), 0, 24);
      lrectreadBuffer(software ? f.work.data() : f.result.data(), 0, 24);
      if (software) IP_acbuf(IP_AC_ACCUMULATE, 1.0f, f.work.data());
    }
    if (software) IP_acbuf(IP_AC_RETURN, 1.0f / float(passes), f.result.data());
    benchmark::DoNotOptimize(f.result.data());
  }
  state.counters["s/frame"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  BenchWorkersStop();
}
BENCHMARK(BM_PassesFloor)
    ->ArgNames({"passes", "software"})
    ->Args({1, 0})
    ->Args({8, 1})
    ->Args({5, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
