// bench-libs: zelko_pluginhost zelko_effects
// A plug-in run through the host's call wrappers against the kernel it calls: the inverting
// test plug-in, with a control in each of its 64 slots checked after every call, over 100
// frames of 720 x 486 through BrivoCallProcessStart and BrivoCallProcess, and
// IP_Negative_Buffer over the same frames in the same run. "ratio" is the host's time over
// the kernel's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "bench/bench_workers.h"
#include "frames/memory.h"
#include "imgproc/ip_colour.h"
#include "pluginhost/pluginhost.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int kFrames = 100, kWidth = 720, kHeight = 486, kBuffers = 4;

void BM_PluginRunAgainstKernel(benchmark::State& state) {
  FrameWidth = kWidth;
  FrameHeight = kHeight;
  FrameDepth = 3;
  FramePixelSize = kWidth * kHeight;
  FrameByteSize = FramePixelSize * 3;
  FrameBufferSize = FramePixelSize * 4;
  std::vector<void*> pool(kBuffers);
  for (auto& b : pool) {
    b = std::aligned_alloc(4096, (size_t(FrameBufferSize) + 4095) / 4096 * 4096);
    std::memset(b, 0x5A, size_t(FrameBufferSize));
  }
  FrameBuffers = reinterpret_cast<uint8_t**>(pool.data());
  MemoryTotalBuffers = kBuffers;
  BenchWorkersStart(0);
  std::snprintf(BrivoDirectory, sizeof BrivoDirectory, "%s", ZELKO_BENCH_BRIVOS);
  std::snprintf(BrivoExtension, sizeof BrivoExtension, "so");
  BrivoInit();
  const std::string path = std::string(ZELKO_BENCH_BRIVOS) + "/invert.so";
  try {
    BrivoOpenPlugin(path.c_str());
  } catch (const ErrorUnwind&) {
    state.SkipWithError("the inverting plug-in does not load");
  }
  double host = 0, kernel = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    if (!BrivoHandle) break;
    const auto t0 = Clock::now();
    for (int f = 0; f < kFrames; ++f) {
      BrivoInfoStruct info;
      BrivoInfoGet(&info, 1);
      for (int32_t n = BrivoCallProcessStart(&info); n > 0; --n) benchmark::DoNotOptimize(BrivoCallProcess(&info));
    }
    const auto t1 = Clock::now();
    for (int f = 0; f < kFrames; ++f) IP_Negative_Buffer(FrameBuffers[0], FrameBuffers[1]);
    const auto t2 = Clock::now();
    benchmark::ClobberMemory();
    host += std::chrono::duration<double>(t1 - t0).count();
    kernel += std::chrono::duration<double>(t2 - t1).count();
  }
  if (kernel > 0) state.counters["ratio"] = host / kernel;
  state.SetItemsProcessed(state.iterations() * kFrames);
  try {
    BrivoClosePlugin();
  } catch (const ErrorUnwind&) {
  }
  BenchWorkersStop();
  FrameBuffers = nullptr;
  for (void* b : pool) std::free(b);
}
BENCHMARK(BM_PluginRunAgainstKernel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
