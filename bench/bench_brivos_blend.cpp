// bench-libs: zelko_pluginhost zelko_effects zelko_zevezazave
// The delivered blend plug-in, loaded by the host, mixing two frames of 720 x 486 and of
// 2048 x 1556 at 30 % on 1, 2 and all workers, against OpenCV's addWeighted of the same
// pictures in the same run. "ratio" is the plug-in's time over the reference's.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#endif

#include "base/error.h"
#include "bench/bench_workers.h"
#include "frames/memory.h"
#include "pluginhost/pluginhost.h"
#include "zevezazave/frameGeometry.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kBuffers = 4;

// The frame geometry of `width` x `height` and a pool of four buffers; the plug-in copied into
// a directory of the benchmark's own (its state file lands there) and opened on button 0.
struct Blend {
  std::vector<uint8_t> buffers[kBuffers];
  std::vector<uint8_t*> pointers;
  bool ok = false;
  Blend(int16_t width, int16_t height) {
    FrameWidth = width;
    FrameHeight = height;
    FrameDepth = 3;
    FramePixelSize = int32_t(width) * height;
    FrameByteSize = FramePixelSize * 3;
    FrameBufferSize = FramePixelSize * 4;
    for (auto& b : buffers) {
      b.assign(size_t(FrameBufferSize), 0);
      pointers.push_back(b.data());
    }
    FrameBuffers = pointers.data();
    MemoryTotalBuffers = kBuffers;
    char templ[] = "/tmp/zelko-bench-brivos-XXXXXX";
    if (!mkdtemp(templ)) return;
    const std::string dir = templ;
    fs::copy_file(std::string(ZELKO_BRIVOS_DIR) + "/brivoBlend.so", dir + "/brivoBlend.so");
    fs::permissions(dir + "/brivoBlend.so", fs::perms(0755));
    std::snprintf(BrivoDirectory, sizeof BrivoDirectory, "%s", dir.c_str());
    std::snprintf(BrivoExtension, sizeof BrivoExtension, "so");
    try {
      BrivoInit();
      BrivoAssignSlot(0, "brivoBlend");
      BrivoCurrentSlot = 0;
      BrivoOpenPlugin(BrivoSlotPaths[0]);
      BrivoCallClips();
    } catch (const ErrorUnwind&) {
      return;
    }
    *static_cast<float*>(dlsym(BrivoHandle, "BrivoFloat0")) = 30.0f;
    ok = true;
  }
  ~Blend() {
    const std::string dir = BrivoDirectory;
    try {
      BrivoClosePlugin();
    } catch (const ErrorUnwind&) {
    }
    std::free(BrivoClipPtrs);
    std::free(BrivoCurrentFrame);
    BrivoClipPtrs = nullptr;
    BrivoCurrentFrame = nullptr;
    fs::remove_all(dir);
  }
};

void BM_BlendPlugInAgainstAddWeighted(benchmark::State& state) {
  const int16_t width = int16_t(state.range(0)), height = int16_t(state.range(1));
  BenchWorkersStart(int32_t(state.range(2)));
  {
    Blend b(width, height);
    if (!b.ok) {
      BenchWorkersStop();
      return state.SkipWithError("the plug-in");
    }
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
