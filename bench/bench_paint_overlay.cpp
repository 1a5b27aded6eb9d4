// bench-libs: zelko_paint
// The in-memory composites of the paint canvas on a 2048 x 1556 frame: the mask laid over the
// destination through the tint tables and the half-and-half show mix, beside a plain copy of
// the frame, which bounds what a pass over it can cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/bench_smoke.h"
#include "paint/show.h"
#include "paint/undo.h"
#include "shell/graphics.h"
#include "zevezazave/frameGeometry.h"

namespace {

// The brief test run works on a small frame.
const int W = BenchSmokeOr(2048, 256), H = BenchSmokeOr(1556, 196);

std::vector<uint8_t> Noise(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> v(bytes);
  uint32_t x = seed;
  for (auto& b : v) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = uint8_t(x);
  }
  return v;
}

struct Frames {
  std::vector<uint8_t> a = Noise(size_t(W) * H * 4, 1), b = Noise(size_t(W) * H * 4, 2),
                       out = std::vector<uint8_t>(size_t(W) * H * 4);
  Frames() {
    FramePixelSize = W * H;
    GraphicsRGB = 0;  // the memory forms
  }
};

void BM_FrameMemcpy(benchmark::State& state) {
  Frames f;
  for (auto _ : state) {
    std::memcpy(f.out.data(), f.a.data(), f.out.size());
    benchmark::DoNotOptimize(f.out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.out.size()));
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMillisecond);

void BM_DestMaskBuffer(benchmark::State& state) {
  Frames f;
  PaintShowTransp = 1;
  for (auto _ : state) {
    PaintMakeDestMaskBuffer(f.a.data(), f.out.data(), f.b.data(), MaskColor, 3);
    benchmark::DoNotOptimize(f.out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.out.size()));
}
BENCHMARK(BM_DestMaskBuffer)->Unit(benchmark::kMillisecond);

void BM_ShowMixBuffer(benchmark::State& state) {
  Frames f;
  for (auto _ : state) {
    PaintMakeShowBuffer(f.a.data(), f.b.data(), f.out.data());
    benchmark::DoNotOptimize(f.out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.out.size()));
}
BENCHMARK(BM_ShowMixBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
