// bench-libs: zelko_colour
// bench-smoke: --benchmark_filter=/0/[01]/
// A caller's correction applied to one frame through the colour module, with every stage on
// (rewiring, hue, saturation, balance, tone table, suppression, negative, matte, crop and
// the blend over the back), on 720 x 486 and 2048 x 1556 frames with one worker and with one
// per processor, beside a copy of the 24-bit frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_workers.h"
#include "colour/colour.h"
#include "colour/corrRender.h"
#include "colour/histogram.h"
#include "imgproc/ip_buffer.h"
#include "zevezazave/frameGeometry.h"

namespace {

struct Size {
  int width, height;
};
constexpr Size Sizes[2] = {{720, 486}, {2048, 1556}};

struct Setup {
  Histogram* histogram = HistAllocate();
  std::vector<uint8_t> scratch;
  explicit Setup(const benchmark::State& state) {
    const Size s = Sizes[state.range(0)];
    FrameWidth = int16_t(s.width);
    FrameHeight = int16_t(s.height);
    FrameDepth = 3;
    FramePixelSize = s.width * s.height;
    FrameByteSize = FramePixelSize * 3;
    FrameBufferSize = FramePixelSize * 4;
    scratch.assign(size_t(FrameBufferSize), 0);
    IP_Buffer = scratch.data();
    CorrRenderSetCurrentHistogram(histogram);
    BenchWorkersStart(state.range(1) ? 0 : 1);
  }
  ~Setup() {
    BenchWorkersStop();
    IP_Buffer = nullptr;
    CorrRenderSetCurrentHistogram(nullptr);
    HistDispose(&histogram);
  }
};

struct Frames {
  std::vector<uint8_t> front, back, matte, destination;
  Frames() : front(size_t(FrameBufferSize)), back(front.size()), matte(front.size()), destination(front.size()) {
    for (size_t i = 0; i < front.size(); ++i) {
      front[i] = uint8_t(i * 7 + i / 4096);
      back[i] = uint8_t(i * 13);
      matte[i] = uint8_t(i / 3 * 5);
    }
  }
};

void Memcpy(benchmark::State& state) {
  Setup setup(state);
  Frames f;
  for (auto _ : state) {
    std::memcpy(f.destination.data(), f.front.data(), size_t(FrameByteSize));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FrameByteSize);
}

void EveryStage(benchmark::State& state) {
  Setup setup(state);
  Frames f;
  Correction* c = CorrAllocate("bench");
  CorrRenderSetRewire(c, 2, 0, 1);
  CorrSetHueShift(c, 0, 30);
  CorrSetSaturation(c, 0, 130);
  CorrSetGainBalance(c, 1, 40);
  CorrSetHueBalance(c, 1, 200);
  CorrSetGamma(c, 2, 1.7f);
  CorrSetSuppress(c, 5, 1);
  CorrSetNegative(c, 1);
  CorrSetCropping(c, 1, 16, 16, 16, 16);
  for (auto _ : state) {
    ColourIndirectProcessBuffer(c, f.front.data(), f.back.data(), f.matte.data(), f.destination.data(), 1);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FrameByteSize);
  CorrDispose(&c);
}

// Arguments: the frame size (0 720 x 486, 1 2048 x 1556), then 0 one worker, 1 one per processor.
void Arguments(benchmark::internal::Benchmark* b) {
  for (int size : {0, 1})
    for (int all : {0, 1}) b->Args({size, all});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(Memcpy)->Apply(Arguments);
BENCHMARK(EveryStage)->Apply(Arguments);

}  // namespace
