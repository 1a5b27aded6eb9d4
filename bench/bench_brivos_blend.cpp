// bench-libs: zelko_pluginhost zelko_effects zelko_zevezazave
// The delivered blend plug-in, loaded by the host, mixing two frames of 720 x 486 and of
// 2048 x 1556 at 30 % on 1, 2 and all workers, against OpenCV's addWeighted of the same
// pictures in the same run. "ratio" is the plug-in's time over the reference's.
#include <benchmark/benchmark.h>

#include <chrono>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#endif

#include "bench/bench_brivos.h"
#include "bench/bench_workers.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_BlendPlugInAgainstAddWeighted(benchmark::State& state) {
  const int16_t width = int16_t(state.range(0)), height = int16_t(state.range(1));
  BenchWorkersStart(int32_t(state.range(2)));
  {
    BenchPlugin b("brivoBlend", width, height);
    if (!b.ok) {
      BenchWorkersStop();
      return state.SkipWithError("the plug-in");
    }
    *BenchPlugin::symbol<float>("BrivoFloat0") = 30.0f;
    for (size_t k = 0; k < size_t(FrameByteSize); ++k) {
      FrameBuffers[0][k] = uint8_t(k * 7);
      FrameBuffers[1][k] = uint8_t(k * 13);
    }
    BrivoInfoStruct info;
    BrivoInfoGet(&info, 1);
    double host = 0, reference = 0;
    for (auto _ : state) {
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(BrivoCallProcess(&info));
      const auto t1 = Clock::now();
#ifdef ZELKO_OPENCV
      const cv::Mat f(height, width, CV_8UC3, FrameBuffers[0]), k(height, width, CV_8UC3, FrameBuffers[1]);
      cv::Mat out(height, width, CV_8UC3, FrameBuffers[3]);
      cv::addWeighted(f, 0.3, k, 0.7, 0.0, out);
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
BENCHMARK(BM_BlendPlugInAgainstAddWeighted)
    ->ArgsProduct({{720}, {486}, {1, 2, 0}})
    ->Args({2048, 1556, 1})
    ->Args({2048, 1556, 2})
    ->Args({2048, 1556, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
