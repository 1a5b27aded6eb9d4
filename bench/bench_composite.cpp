// bench-libs: zelko_dve zelko_zevezazave
// bench-smoke: --benchmark_filter=/1/
// The layer composite's processing loop at 720 x 486 on a file volume, per processed frame
// (channels, inputs read, final render, result written), at anti-aliasing levels 1 and 4,
// against the final render of the same render context alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_volume.h"
#include "bench/bench_workers.h"
#include "dve/composite.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "render/render.h"

namespace {

constexpr int32_t kFrames = 3;

// A partition of 720 x 486 frames with an input clip of three frames as front, back and matte,
// the pool buffers, the mesh arrays and the module started and entered.
struct Store : BenchVolume {
  Store() : BenchVolume("composite", 720, 486, 4 * kFrames, kFrames) {
    if (!ok) return;
    const size_t bytes = size_t(FramePageSize) > size_t(FrameBufferSize) ? size_t(FramePageSize)
                                                                          : size_t(FrameBufferSize);
    uint8_t** pool[17] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
                          &FrameJ, &FrameK, &FrameL, &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
    for (int i = 0; i < 17; ++i) {
      buffers[i].assign(bytes, 0);
      *pool[i] = buffers[i].data();
    }
    scratch.assign(bytes, 0);
    IP_Buffer = scratch.data();
    accumulator.assign(size_t(FrameWidth) * FrameHeight * 4, 0);
    IP_AcbufBuffer = accumulator.data();
    grids[0].assign(size_t(FrameWidth) * FrameHeight * 3, 0);
    grids[1].assign(size_t(FrameWidth) * FrameHeight * 3, 0);
    FrameVertice = reinterpret_cast<uint8_t*>(grids[0].data());
    FrameNormal = reinterpret_cast<uint8_t*>(grids[1].data());
    RenderNeighbours.FrameVertice = &FrameVertice;
    RenderNeighbours.FrameNormal = &FrameNormal;
    GraphicsRead24 = 1, GraphicsAlpha = 0, GraphicsRGB = 1;
    BenchWorkersStart(0, true);
    CompositeInit();
    FrontClipPtr = BackClipPtr = MatteClipPtr = input;
    CompFramesNumeric.Value = kFrames;
    CompFrameNumeric.Value = 1;
    CompEnter();
    // The layer turned and scaled, so that every pass resamples it.
    ChSetValue(CompChannel.rotate, 20);
    ChSetValue(CompChannel.scaleX, 80);
    ChSetValue(CompChannel.scaleY, 80);
    ChKey(CompChannel.rotate, 1, 1);
  }
  std::vector<uint8_t> buffers[17], scratch;
  std::vector<int32_t> accumulator;
  std::vector<float> grids[2];
};

Store& store() {
  static Store s;
  return s;
}

void BM_CompositeProcess(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("volume");
  CompAALevelNumeric.Value = int32_t(state.range(0));
  for (auto _ : state) {
    DestinationReel = 5;
    DestinationClip = -1;
    CompFrameNumeric.Value = 1;
    CompProcess();
    if (!DestinationClipPtr || DestinationClipPtr->Frames != kFrames) return state.SkipWithError("result clip");
    state.PauseTiming();
    ClipDelete(5, 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetLabel("per frame: time / items");
}
BENCHMARK(BM_CompositeProcess)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompositeRenderFinalAlone(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("volume");
  CompAALevelNumeric.Value = int32_t(state.range(0));
  CompCameraSetup(0);
  CompApplyRenderState();
  for (auto _ : state) {
    RenderFinal(CompositeRender, CompResultBuffer, 3);
    benchmark::DoNotOptimize(CompResultBuffer);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompositeRenderFinalAlone)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
