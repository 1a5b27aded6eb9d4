// bench-libs: zelko_pluginhost zelko_effects
// The animated controls of a plug-in taking their values before each frame: BrivoChannelsToControls
// over 58 channels (Float controls in slots 6 .. 63), each with four keys in smooth
// interpolation, for every frame of 100, against IP_Negative_Buffer of one 720 x 486 frame
// per frame in the same run. "ratio" is the channels' time over the kernel's: how much of a
// frame's budget the animation takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_workers.h"
#include "channels/channel.h"
#include "imgproc/ip_colour.h"
#include "pluginhost/pluginhost.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int kFrames = 100, kWidth = 720, kHeight = 486;

void BM_ChannelsToControlsAgainstNegative(benchmark::State& state) {
  FrameWidth = kWidth;
  FrameHeight = kHeight;
  FrameDepth = 3;
  FramePixelSize = kWidth * kHeight;
  FrameByteSize = FramePixelSize * 3;
  FrameBufferSize = FramePixelSize * 4;
  std::vector<uint8_t> source(size_t(FrameBufferSize), 0x5A), result(size_t(FrameBufferSize), 0);
  BenchWorkersStart(0);

  static char title[] = "Value: %f";
  static BrivoFloatControl controls[BRIVO_CONTROL_SLOTS];
  for (int32_t slot = 6; slot < BRIVO_CONTROL_SLOTS; ++slot) {
    controls[slot] = {0.0f, 0.0f, 100.0f, 1.0f, 0, title, nullptr};
    BrivoControls[slot] = {BrivoKindFloat, &controls[slot], 0};
    BrivoAnimatable[slot] = 1;
  }
  BrivoFrameNumeric.Max = kFrames;
  BrivoResetChannels(1);
  int keyed = 0;
  for (int32_t slot = 6; slot < BRIVO_CONTROL_SLOTS; ++slot) {
    ChannelStruct* c = BrivoChannels[slot];
    if (!c) continue;
    ++keyed;
    for (int k = 0; k < 4; ++k) {
      ChSetValue(c, float((slot * 7 + k * 31) % 100));
      ChKey(c, float(1 + k * 33), 1);
    }
  }
  if (keyed != 58) state.SkipWithError("not 58 animated controls");

  double channels = 0, kernel = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int f = 1; f <= kFrames; ++f) BrivoChannelsToControls(float(f));
    const auto t1 = Clock::now();
    for (int f = 1; f <= kFrames; ++f) IP_Negative_Buffer(source.data(), result.data());
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(controls[63].value);
    benchmark::ClobberMemory();
    channels += std::chrono::duration<double>(t1 - t0).count();
    kernel += std::chrono::duration<double>(t2 - t1).count();
  }
  if (kernel > 0) state.counters["ratio"] = channels / kernel;
  state.SetItemsProcessed(state.iterations() * kFrames);
  BrivoFreeChannels();
  for (BrivoControlEntry& e : BrivoControls) e = {};
  BenchWorkersStop();
}
BENCHMARK(BM_ChannelsToControlsAgainstNegative)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
