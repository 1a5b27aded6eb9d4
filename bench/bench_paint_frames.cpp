// bench-libs: zelko_paint
// A paint frame change at 2048 x 1556 in the mode with a front, back and matte clip: the
// painted canvas stored (in place after the first store), then the destination, front, back
// and mask read and expanded from 24 to 32 bits, with the undo copies; against four plain
// copies of a 32-bit frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/paint_bench_fixture.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/entry.h"
#include "paint/navigation.h"
#include "paint/result_clips.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int32_t W = 2048, H = 1556;

struct PaintFrames : PaintBenchFrames {
  PaintFrames() : PaintBenchFrames("paint_frames", W, H) {
    if (!ok) return;
    ok = false;
    for (int16_t* r : {&FrontReel, &BackReel, &MatteReel}) *r = 1;
    for (int16_t* c : {&FrontClip, &BackClip, &MatteClip}) *c = 0;
    for (ClipStruct** p : {&FrontClipPtr, &BackClipPtr, &MatteClipPtr}) *p = volume.input;
    for (ClipFrame** p : {&FrontFramePtr, &BackFramePtr, &MatteFramePtr}) *p = volume.input->Frame;
    for (int32_t** p : {&FrontFrames, &BackFrames, &MatteFrames}) *p = &volume.input->Frames;
    FrontFrame = 0;
    DestinationReel = 2;
    DestinationClip = -1;
    PaintClipSelect = PAINT_FRONT_BACK_MATTE_CLIP;
    Paint();
    ok = true;
  }
};

PaintFrames& frames() {
  static PaintFrames f;
  return f;
}

void BM_PaintFrameChange(benchmark::State& state) {
  if (!frames().ok) return state.SkipWithError("volume");
  int32_t target = 2;
  for (auto _ : state) {
    CanvasModified = 1;
    p_paintFrameChange(target);
    target = 3 - target;
    benchmark::DoNotOptimize(PaintDestination);
  }
}
BENCHMARK(BM_PaintFrameChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FourFrameMemcpy(benchmark::State& state) {
  const size_t bytes = size_t(W) * H * 4;
  std::vector<uint8_t> source(bytes, 0x5A), target[4];
  for (auto& t : target) t.assign(bytes, 0);
  for (auto _ : state) {
    for (auto& t : target) std::memcpy(t.data(), source.data(), bytes);
    benchmark::DoNotOptimize(target[3].data());
  }
}
BENCHMARK(BM_FourFrameMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
