// bench-libs: zelko_effects zelko_zevezazave
// The Mix module's render of one 2048 x 1556 frame (a blend of two frames, one table look-up
// and an add per byte, with a worker per processor) against a memcpy of the same frame in the
// same run: the ratio of the two times is the counter "per_memcpy" (1 would be memory speed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_workers.h"
#include "effects/dissolve.h"
#include "effects/mix.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int Width = 2048, Height = 1556;

void MixRenderFrame(benchmark::State& state) {
  FrameWidth = Width;
  FrameHeight = Height;
  FrameDepth = 3;
  FramePixelSize = Width * Height;
  FrameByteSize = FramePixelSize * 3;
  FrameBufferSize = FramePixelSize * 4;
  const size_t bytes = size_t(FrameByteSize);
  std::vector<uint8_t> front(bytes), back(bytes), result(bytes), copy(bytes);
  for (size_t i = 0; i < front.size(); ++i) front[i] = uint8_t(i * 7), back[i] = uint8_t(i * 13 + 5);
  MixInfo.buffer[0] = front.data();
  MixInfo.buffer[1] = back.data();
  MixInfo.result = result.data();
  MixInfo.quick = 1;
  MixQuickParam.numeric.FloatValue = 37.5f;
  MixOperation = int32_t(state.range(0));
  BenchWorkersStart(0);
  double mix = 0, memcpyTime = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    MixRender(1, 1);
    const auto t1 = Clock::now();
    std::memcpy(copy.data(), front.data(), front.size());
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(result[0]);
    benchmark::DoNotOptimize(copy[0]);
    const double m = std::chrono::duration<double>(t1 - t0).count();
    mix += m;
    memcpyTime += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(m);
  }
  state.counters["per_memcpy"] = memcpyTime > 0 ? mix / memcpyTime : 0;
  state.SetBytesProcessed(int64_t(state.iterations()) * FrameByteSize);
  state.SetLabel(state.range(0) == 0 ? "blend" : state.range(0) == 1 ? "lighter wins" : "darker wins");
  BenchWorkersStop();
  MixInfo.buffer[0] = MixInfo.buffer[1] = MixInfo.result = nullptr;
  MixOperation = 0;
}
BENCHMARK(MixRenderFrame)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
