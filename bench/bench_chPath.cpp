// bench-libs: zelko_channels
// Playback cost of a motion path: a 20-key path evaluated at 10,000 frames (a binary search
// over the samples and one interpolation each), against evaluating one cubic segment directly
// as many times, the lower bound of any evaluation.
#include <benchmark/benchmark.h>

#include <cmath>

#include "channels/chPath.h"

namespace {

constexpr int Frames = 10000;

void PathEvaluate(benchmark::State& state) {
  ChannelStruct* timing = ChAllocate("timing");
  ChPathStruct* path = ChPathAllocate("translation", 3, timing, nullptr);
  for (int i = 0; i < 20; ++i) {
    const float p[3] = {float(i * 10), 30 * std::sin(0.7f * float(i)), 5 * std::cos(0.3f * float(i))};
    ChPathAddKey(path, float(i * 500), p);
  }
  ChPathLength(path);
  for (auto _ : state) {
    float out[3], sum = 0;
    for (int f = 0; f < Frames; ++f) {
      ChPathEvaluate(path, float(f), out);
      sum += out[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Frames);
  ChPathDispose(&path);
  ChDispose(&timing);
}

void CubicEvaluate(benchmark::State& state) {
  const float a[3] = {1, 2, 3}, b[3] = {-2, 0.5f, 1}, c[3] = {3, 1, -1}, d[3] = {0, 0, 0};
  for (auto _ : state) {
    float out[3], sum = 0;
    for (int f = 0; f < Frames; ++f) {
      MathEvaluateCubic(3, float(f) / Frames, a, b, c, d, out);
      sum += out[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Frames);
}

}  // namespace

BENCHMARK(PathEvaluate);
BENCHMARK(CubicEvaluate);
