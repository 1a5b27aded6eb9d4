// bench-libs: zelko_paint
// Correcting the paint front buffer of a 2048 x 1556 frame with a setup that inverts red: the
// 32-to-24-bit conversion, the colour module's correction and the conversion back, beside the
// two conversions alone; on the machine's processors and on one.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_workers.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "colour/corrRender.h"
#include "colour/histogram.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/correct.h"
#include "paint/entry.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int W = 2048, H = 1556;

struct Setup {
  std::vector<uint8_t> front, tmp, ip;
  Histogram* histogram = nullptr;
  Setup() {
    FrameWidth = W, FrameHeight = H, FrameDepth = 3;
    FramePixelSize = W * H;
    FrameByteSize = FramePixelSize * 3;
    FrameBufferSize = FramePixelSize * 4;
    front.resize(size_t(FrameBufferSize));
    tmp.resize(front.size());
    ip.resize(front.size());
    for (size_t i = 0; i < front.size(); ++i) front[i] = uint8_t(i * 7 + i / 4096);
    IP_Buffer = ip.data();
    PaintFront = front.data();
    PaintTmp2 = tmp.data();
    histogram = HistAllocate();
    CorrRenderSetCurrentHistogram(histogram);
    ColourInit();
    PaintClipSelect = PAINT_FRONT_CLIP;
    PaintFrameNumeric.Value = 1;
    std::strcpy(paintCorrectFrontName, "invert-red");
    Correction* record = p_correctRecord(PaintCorrectFrontIndex);
    CorrSetHistMinOutput(record, 0, 1, 255);
    CorrSetHistMaxOutput(record, 0, 1, 0);
  }
};

Setup& shared() {
  static Setup s;
  return s;
}

// The kernels' workers for one row: the argument is their number, 0 for the machine's.
struct Workers {
  explicit Workers(const benchmark::State& state) { BenchWorkersStart(int32_t(state.range(0))); }
  ~Workers() { BenchWorkersStop(); }
};

void BM_CorrectOneBuffer(benchmark::State& state) {
  Setup& s = shared();
  Workers workers(state);
  for (auto _ : state) {
    p_correctOneBuffer(1, 0, PaintCorrectFrontIndex);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FrameBufferSize);
  (void)s;
}
BENCHMARK(BM_CorrectOneBuffer)->ArgName("workers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PixSizeChangePair(benchmark::State& state) {
  Setup& s = shared();
  Workers workers(state);
  for (auto _ : state) {
    IP_PixSizeChange_Buffer(PaintFront, IP_Buffer, 32, 24);
    IP_PixSizeChange_Buffer(PaintTmp2, PaintFront, 24, 32);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FrameBufferSize);
  (void)s;
}
BENCHMARK(BM_PixSizeChangePair)->ArgName("workers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
