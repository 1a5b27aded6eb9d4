// bench-libs: zelko_effects zelko_zevezazave
// The effect-module framework's process loop over 200 frames of 720 x 576 on a file volume,
// through a module that copies input 1 into its result, against a plain ReadFrame and
// WriteFrame loop over the same frames into newly taken frames.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_volume.h"
#include "effects/module.h"

namespace {

constexpr int32_t kFrames = 200;

// A partition of 720 x 576 x 3 frames with room for the inputs and one result, and a clip of
// 200 input frames on reel 1.
struct Store : BenchVolume {
  Store() : BenchVolume("module", 720, 576, 2 * kFrames, kFrames) {
    if (!ok) return;
    for (int i = 0; i < 5; ++i) {
      buffers[i].assign(size_t(FramePageSize), 0);
      pointers[i] = buffers[i].data();
      ModuleNeighbours.Frame[i] = &pointers[i];
    }
    info.name = "Copy";
    info.quick = 1;
    info.render = [](int32_t, int32_t) {
      std::memcpy(ModuleInfo->result, ModuleInfo->buffer[0], size_t(FrameByteSize));
    };
    ModuleInit(&info, 1);
  }
  std::vector<uint8_t> buffers[5];
  uint8_t* pointers[5] = {};
  ModuleInfoStruct info;
};

Store& store() {
  static Store s;
  return s;
}

void BM_ModuleProcessCopy(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("volume");
  for (auto _ : state) {
    s.info.clip[0] = s.input;
    for (int32_t& l : s.info.loaded) l = -1;
    DestinationReel = 5;
    DestinationClip = -1;
    ModuleSetup(&s.info);
    ModuleProcess();
    if (!DestinationClipPtr || DestinationClipPtr->Frames != kFrames) return state.SkipWithError("result clip");
    state.PauseTiming();
    ClipDelete(5, 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetBytesProcessed(state.iterations() * kFrames * 2 * int64_t(FrameByteSize));
}
BENCHMARK(BM_ModuleProcessCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadWriteLoop(benchmark::State& state) {
  Store& s = store();
  if (!s.ok) return state.SkipWithError("volume");
  std::vector<int32_t> made(kFrames);
  for (auto _ : state) {
    for (int32_t i = 0; i < kFrames; ++i) {
      ReadFrame(s.input->Frame[i].No, s.pointers[0]);
      std::memcpy(s.pointers[4], s.pointers[0], size_t(FrameByteSize));
      made[size_t(i)] = ::allocFreeFrame();
      WriteFrame(made[size_t(i)], s.pointers[4]);
    }
    state.PauseTiming();
    for (int32_t f : made) decFrameRef(f);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetBytesProcessed(state.iterations() * kFrames * 2 * int64_t(FrameByteSize));
}
BENCHMARK(BM_ReadWriteLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
