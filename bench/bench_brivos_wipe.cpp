// bench-libs: zelko_pluginhost zelko_effects zelko_zevezazave
// The delivered wipe plug-in, loaded by the host, rendering a frame of 720 x 486 in its module
// with a blur of 50 whose width varies by half, on 1, 2 and all workers, against OpenCV's
// addWeighted of the same two pictures in the same run. "ratio" is the plug-in's time over
// the reference's.
#include <benchmark/benchmark.h>


#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#endif

#include "bench/bench_brivos.h"
#include "bench/bench_workers.h"

namespace {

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
    BenchPlugin::twoPictures();
    BrivoMasterInfo.ModuleFlag = 1;
    BrivoInfoStruct info;
    BrivoInfoGet(&info, 1);
    BenchProcessAgainst(state, &info, [&] {
#ifdef ZELKO_OPENCV
      const cv::Mat f(FrameHeight, FrameWidth, CV_8UC3, FrameBuffers[0]), k(FrameHeight, FrameWidth, CV_8UC3, FrameBuffers[1]);
      cv::Mat out(FrameHeight, FrameWidth, CV_8UC3, FrameBuffers[3]);
      cv::addWeighted(f, 0.5, k, 0.5, 0.0, out);
#endif
    });
    state.SetBytesProcessed(state.iterations() * 3 * int64_t(FrameByteSize));
  }
  BenchWorkersStop();
}
BENCHMARK(BM_WipeBlurAgainstAddWeighted)->ArgName("workers")->Args({1})->Args({2})->Args({0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
