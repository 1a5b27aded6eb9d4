// bench-libs: zelko_pluginhost zelko_effects zelko_zevezazave
// The plug-in host's processing run on a file volume: 100 frames of 720 x 486 through the
// inverting test plug-in (BrivoProcessRun: the input read, the plug-in called, the result
// written to a new clip), against the same 100 frames read, inverted with IP_Negative_Buffer
// and written into newly taken frames by the benchmark itself, in the same run. And
// brivoMpFork of a blend worker on 1, 2 and all workers against OpenCV's addWeighted of the
// same pictures in the same run. "ratio" is the host's time over the reference's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#endif

#include "base/error.h"
#include "bench/bench_volume.h"
#include "bench/bench_workers.h"
#include "frames/memory.h"
#include "imgproc/ip_colour.h"
#include "pluginhost/pluginhost.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int32_t kFrames = 100, kWidth = 720, kHeight = 486, kBuffers = 4;
using Clock = std::chrono::steady_clock;

ClipRecord* Input = nullptr;
ClipSet* pickInput(int16_t mask, int16_t) {
  static int32_t asked = 0;
  if (mask == 0x20) {
    DestinationReel = 5;
    DestinationClip = -1;
    return &ClipSelectSet;
  }
  // One selection a run: the input, then nothing, which ends the button's action.
  if (asked++ % 2) return nullptr;
  SelectClipPtr = Input;
  SelectFrames = &Input->Frames;
  return &ClipSelectSet;
}

// A partition of 720 x 486 frames with room for the input and two results, the input clip
// on reel 1, the frame-buffer pool and the inverting plug-in on button 0.
struct Store : BenchVolume {
  Store() : BenchVolume("brivo", kWidth, kHeight, 3 * kFrames, kFrames) {
    if (!ok) return;
    Input = input;
    for (auto& b : buffers) {
      b.assign(size_t(FrameBufferSize), 0);
      pointers.push_back(b.data());
    }
    FrameBuffers = pointers.data();
    MemoryTotalBuffers = kBuffers;
    std::snprintf(BrivoDirectory, sizeof BrivoDirectory, "%s", ZELKO_BENCH_BRIVOS);
    std::snprintf(BrivoExtension, sizeof BrivoExtension, "so");
    BrivoInit();
    BrivoAssignSlot(0, "invert");
    BrivoClipSelect = pickInput;
  }
  std::vector<uint8_t> buffers[kBuffers];
  std::vector<uint8_t*> pointers;
};

Store& store() {
  static Store s;
  return s;
}

void BM_ProcessRunAgainstOwnLoop(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("volume");
  BenchWorkersStart(0, true);
  double host = 0, own = 0;
  std::vector<int32_t> made(kFrames);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    try {
      BrivoSelectSlot(0);
    } catch (const ErrorUnwind&) {
      return state.SkipWithError("the run");
    }
    const auto t1 = Clock::now();
    for (int32_t i = 0; i < kFrames; ++i) {
      ReadFrame(Input->Frame[i].No, FrameBuffers[0]);
      IP_Negative_Buffer(FrameBuffers[0], FrameBuffers[1]);
      made[size_t(i)] = ::allocFreeFrame();
      WriteFrame(made[size_t(i)], FrameBuffers[1]);
    }
    const auto t2 = Clock::now();
    host += std::chrono::duration<double>(t1 - t0).count();
    own += std::chrono::duration<double>(t2 - t1).count();
    state.PauseTiming();
    if (!DestinationClipPtr || DestinationClipPtr->Frames != kFrames) return state.SkipWithError("result clip");
    ClipDelete(5, 0);
    for (int32_t f : made) decFrameRef(f);
    state.ResumeTiming();
  }
  if (own > 0) state.counters["ratio"] = host / own;
  state.SetItemsProcessed(state.iterations() * kFrames);
  BenchWorkersStop();
}
BENCHMARK(BM_ProcessRunAgainstOwnLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The blend worker of a two-input plug-in: result = front × p + back × (1 − p) on its share.
float BlendP = 0.3f;
void blendWorker(intptr_t pAddress, intptr_t front, intptr_t back, intptr_t result) {
  int32_t offset = 0, count = 0;
  brivoMpInfo(&offset, &count);
  const float p = *reinterpret_cast<const float*>(pAddress), q = 1.0f - p;
  const auto* f = reinterpret_cast<const uint8_t*>(front) + size_t(offset) * 3;
  const auto* b = reinterpret_cast<const uint8_t*>(back) + size_t(offset) * 3;
  auto* r = reinterpret_cast<uint8_t*>(result) + size_t(offset) * 3;
  for (size_t i = 0; i < size_t(count) * 3; ++i) r[i] = uint8_t(float(f[i]) * p + float(b[i]) * q);
}

void BM_MpForkBlendAgainstAddWeighted(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("volume");
  BenchWorkersStart(int32_t(state.range(0)));
  for (size_t k = 0; k < size_t(FrameByteSize); ++k) {
    FrameBuffers[0][k] = uint8_t(k * 7);
    FrameBuffers[1][k] = uint8_t(k * 13);
  }
  double host = 0, reference = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    brivoMpFork(reinterpret_cast<BrivoMpFunction>(blendWorker), 4, intptr_t(&BlendP), intptr_t(FrameBuffers[0]),
                intptr_t(FrameBuffers[1]), intptr_t(FrameBuffers[2]));
    const auto t1 = Clock::now();
#ifdef ZELKO_OPENCV
    const cv::Mat a(kHeight, kWidth, CV_8UC3, FrameBuffers[0]), b(kHeight, kWidth, CV_8UC3, FrameBuffers[1]);
    cv::Mat out(kHeight, kWidth, CV_8UC3, FrameBuffers[3]);
    cv::addWeighted(a, BlendP, b, 1.0 - BlendP, 0.0, out);
#endif
    const auto t2 = Clock::now();
    benchmark::ClobberMemory();
    host += std::chrono::duration<double>(t1 - t0).count();
    reference += std::chrono::duration<double>(t2 - t1).count();
  }
  if (reference > 0) state.counters["ratio"] = host / reference;
  state.SetBytesProcessed(state.iterations() * 3 * int64_t(FrameByteSize));
  BenchWorkersStop();
}
BENCHMARK(BM_MpForkBlendAgainstAddWeighted)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
