// bench-libs: zelko_frames
// A reel cell of 180 x 121 resampled from a 720 x 486 frame of a partition without proxies
// (the work of a cell drawn afresh, the screen write aside), against a memcpy of the frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "frames/frames.h"

namespace {

constexpr int32_t kWidth = 720, kHeight = 486, kCellWidth = 180, kCellHeight = 121;

std::vector<uint8_t> frame() {
  std::vector<uint8_t> v(size_t(kWidth) * kHeight * 3);
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 7 + i / 4093);
  return v;
}

void BM_CellFromFrame(benchmark::State& state) {
  const std::vector<uint8_t> in = frame();
  std::vector<uint8_t> cell(size_t(kCellWidth) * 3 * kCellHeight + 64);
  ProxyType = 2;
  for (auto _ : state) {
    FramesKelmariResample(in.data(), kWidth, kHeight, 24, 0, cell.data(), kCellWidth, kCellHeight);
    benchmark::DoNotOptimize(cell.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCellWidth * kCellHeight);
}

void BM_FrameMemcpy(benchmark::State& state) {
  const std::vector<uint8_t> in = frame();
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

BENCHMARK(BM_CellFromFrame);
BENCHMARK(BM_FrameMemcpy);

}  // namespace
