// bench-libs: zelko_pluginhost zelko_effects zelko_zevezazave
// The delivered wipe plug-in, loaded by the host, rendering a frame of 720 x 486 in its module
// with a blur of 50 whose width varies by half, on 1, 2 and all workers, against OpenCV's
// addWeighted of the same two pictures in the same run. "ratio" is the plug-in's time over
// the reference's.
#include <benchmark/benchmark.h>

#include <chrono>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#endif

#include "bench/bench_brivos.h"
#include "bench/bench_workers.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_WipeBlurAgainstAddWeighted(benchmark::State& state) {
  BenchWorkersStart(int32_t(state.range(0)));
  {
    BenchPlugin b("brivoWipe", 720, 486);
    if (!b.ok) {
      BenchWorkersStop();
      return state.SkipWithError("the plug-in");
    }
    BenchPlugin::symbol<BrivoFloatControl>("BrivoFloat6")->value = 360.0f;
    BenchPlugin::symbol<BrivoFloatControl>("BrivoFloat7")->value = 243.0f;
    BenchPlugin::symbol<BrivoFloatControl>("BrivoFloat13")->value = 30.0f;
    BenchPlugin::symbol<BrivoIntControl>("BrivoInt20")->value = 50;
    BenchPlugin::symbol<BrivoFloatControl>("BrivoFloat21")->value = 0.5f;
    for (size_t k = 0; k < size_t(FrameByteSize); ++k) {
      FrameBuffers[0][k] = uint8_t(k * 7);
      FrameBuffers[1][k] = uint8_t(k * 13);
    }
    BrivoMasterInfo.ModuleFlag = 1;
    BrivoInfoStruct info;
    BrivoInfoGet(&info, 1);
    double host = 0, reference = 0;
    for (auto _ : state) {
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(BrivoCallProcess(&info));
      const auto t1 = Clock::now();
#ifdef ZELKO_OPENCV
      const cv::Mat f(FrameHeight, FrameWidth, CV_8UC3, FrameBuffers[0]), k(FrameHeight, FrameWidth, CV_8UC3, FrameBuffers[1]);
      cv::Mat out(FrameHeight, FrameWidth, CV_8UC3, FrameBuffers[3]);
      cv::addWeighted(f, 0.5, k, 0.5, 0.0, out);
#endif
      const auto t2 = Clock::now();
      benchmark::ClobberMemory();
      host += std::chrono::duration<double>(t1 - t0).count();
      reference += std::chrono::duration<double>(t2 - t1).count();
    }
    if (reference > 0) state.counters["ratio"] = host / reference;
    state.SetBytesProcessed(state.iterations() * 3 * int64_t(FrameByteSize));
  }
  BenchWorkersStop();
}
BENCHMARK(BM_WipeBlurAgainstAddWeighted)->ArgName("workers")->Args({1})->Args({2})->Args({0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
