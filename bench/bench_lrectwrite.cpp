// bench-libs: zelko_irisgl
// lrectwrite of a 2048 x 1556 frame of 32-bit pixels (frame-buffer memory, A, B, G, R),
// off-screen, against a plain memcpy of the same bytes; and the read back.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "platform/irisgl/gl.h"
#include "bench/bench_screen.h"

namespace {

// Every benchmark moves one whole W x H frame per iteration and reports bytes per second, so the
// screen transfers can be read directly against the memcpy. The source pixels and the screen are
// prepared before the timed loop.
constexpr int W = 2048, H = 1556;

void openScreen() { BenchScreenOpen(W, H); }

std::vector<uint32_t> frame() {
  std::vector<uint32_t> f(size_t(W) * H);
  // The multiplier is odd, so modulo 2^32 every index gives a different pixel; i = 2 gives
  // 5308871522 - 4294967296 = 1013904226.
  for (size_t i = 0; i < f.size(); ++i) f[i] = uint32_t(i * 2654435761u);
  return f;
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint32_t> src = frame(), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * 4);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size() * 4));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_Lrectwrite32(benchmark::State& state) {
  openScreen();
  std::vector<uint32_t> src = frame();
  for (auto _ : state) {
    lrectwrite(0, 0, W - 1, H - 1, src.data());
    // Waits until the drawing is done; without it the loop could time no more than the queueing of
    // the write.
    finish();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size() * 4));
}
BENCHMARK(BM_Lrectwrite32)->Unit(benchmark::kMillisecond);

void BM_Lrectwrite24(benchmark::State& state) {
  openScreen();
  std::vector<uint32_t> src = frame();
  pixmode(PM_SIZE, 24);
  for (auto _ : state) {
    lrectwrite(0, 0, W - 1, H - 1, src.data());
    finish();
  }
  // The pixel mode outlasts the call, so it goes back to 32 for whatever transfers pixels next.
  pixmode(PM_SIZE, 32);
  // Packed pixels take 3 bytes each, so 9560064 bytes count per iteration, not the 12746752 that
  // src holds.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size_t(W) * H * 3));
}
BENCHMARK(BM_Lrectwrite24)->Unit(benchmark::kMillisecond);

void BM_Lrectread32(benchmark::State& state) {
  openScreen();
  std::vector<uint32_t> dst(size_t(W) * H);
  for (auto _ : state) {
    lrectread(0, 0, W - 1, H - 1, dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size() * 4));
}
BENCHMARK(BM_Lrectread32)->Unit(benchmark::kMillisecond);

}  // namespace
