// bench-libs: zelko_paint
// The canvas roll of a 2048 x 1556 frame by (123, 45), columns and rows both moved, beside
// the floor of any two-pass roll: two plain copies of the frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "paint/roll.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Times PaintRollImage against two memcpy passes through a scratch buffer, both over the same
// generated frame. Allocation and noise stay outside the timed loops, and both report bytes per
// second for one frame an iteration, so the rates compare directly.
constexpr int W = 2048, H = 1556;
constexpr size_t Bytes = size_t(W) * H * 4;

// A xorshift generator with a fixed non-zero seed, so each call yields the same bytes; a zero seed
// would give only zeros.
std::vector<uint8_t> Noise() {
  std::vector<uint8_t> v(Bytes);
  uint32_t x = 12345;
  for (auto& b : v) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = uint8_t(x);
  }
  return v;
}

// Must run before PaintRollImage, which is passed no frame size. The 12,746,752 bytes fit in
// int32_t.
void frame() {
  FrameWidth = W, FrameHeight = H;
  FramePixelSize = W * H;
  FrameBufferSize = int32_t(Bytes);
}

void BM_PaintRollImage(benchmark::State& state) {
  frame();
  const std::vector<uint8_t> source = Noise();
  std::vector<uint8_t> target(Bytes), scratch(Bytes);
  for (auto _ : state) {
    PaintRollImage(source.data(), target.data(), scratch.data(), 123, 45);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes));
}
BENCHMARK(BM_PaintRollImage)->Unit(benchmark::kMillisecond);

void BM_TwoFrameMemcpy(benchmark::State& state) {
  const std::vector<uint8_t> source = Noise();
  std::vector<uint8_t> target(Bytes), scratch(Bytes);
  for (auto _ : state) {
    std::memcpy(scratch.data(), source.data(), Bytes);
    benchmark::ClobberMemory();
    std::memcpy(target.data(), scratch.data(), Bytes);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes));
}
BENCHMARK(BM_TwoFrameMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
