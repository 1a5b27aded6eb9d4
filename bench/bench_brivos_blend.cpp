// bench-libs: zelko_pluginhost zelko_effects zelko_zevezazave
// The delivered blend plug-in, loaded by the host, mixing two frames of 720 x 486 and of
// 2048 x 1556 at 30 % on 1, 2 and all workers, against OpenCV's addWeighted of the same
// pictures in the same run. "ratio" is the plug-in's time over the reference's.
#include <benchmark/benchmark.h>


#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#endif

#include "bench/bench_brivos.h"
#include "bench/bench_workers.h"

namespace {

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
    BenchPlugin::twoPictures();
    BrivoInfoStruct info;
    BrivoInfoGet(&info, 1);
    BenchProcessAgainst(state, &info, [&] {
#ifdef ZELKO_OPENCV
      const cv::Mat f(height, width, CV_8UC3, FrameBuffers[0]), k(height, width, CV_8UC3, FrameBuffers[1]);
      cv::Mat out(height, width, CV_8UC3, FrameBuffers[3]);
      cv::addWeighted(f, 0.3, k, 0.7, 0.0, out);
#endif
    });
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
