// bench-libs: zelko_imgproc
// The per-frame work of two menu operations on 720 x 486 frames with one worker per
// processor: the uniform running average (N = 10: the new frame added, the mean returned, the
// oldest frame taken away) and the matte composite through its tables; beside them, the
// baselines on the same frames: a plain loop of 32-bit sums doing the average's work, and a
// memcpy of the bytes each operation reads and writes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "imgproc/ip.h"
#include "bench/bench_workers.h"
#include "imgproc/mp.h"
#include "platform/forkjoin/forkjoin.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int Width = 720, Height = 486, N = 10;
constexpr size_t Pixels = size_t(Width) * Height, Bytes = Pixels * 3;

// N + 1 source frames, so that each step adds one and removes another, a result and an
// accumulator.
struct Frames {
  std::vector<uint8_t> sources, result, matte;
  std::vector<int32_t> sums;
  Frames() : sources((N + 1) * Bytes), result(Bytes), matte(Bytes), sums(Pixels * 4) {
    for (size_t i = 0; i < sources.size(); ++i) sources[i] = uint8_t(i * 7 + i / 4099);
    for (size_t i = 0; i < Bytes; ++i) matte[i] = uint8_t(i * 13);
  }
  uint8_t* frame(size_t k) { return sources.data() + (k % (N + 1)) * Bytes; }
};

Frames& frames() {
  static Frames f;
  return f;
}

void setUp() {
  static bool ready = false;
  if (ready) return;
  FrameWidth = Width;
  FrameHeight = Height;
  FrameDepth = 3;
  FramePixelSize = int32_t(Pixels);
  FrameByteSize = int32_t(Bytes);
  FrameBufferSize = int32_t(Pixels * 4);
  BenchWorkersStart(0, true);
  IP_AcbufBuffer = frames().sums.data();
  ready = true;
}

void UniformAverageStep(benchmark::State& state) {
  setUp();
  Frames& f = frames();
  size_t k = 0;
  IP_acbuf(IP_AC_CLEAR_ACCUMULATE, float(N - 1), f.frame(0));
  for (auto _ : state) {
    IP_acbuf(IP_AC_ACCUMULATE, 1.0f, f.frame(k + N));
    IP_acbuf_Divide(N, f.result.data());
    IP_acbuf(IP_AC_ACCUMULATE, -1.0f, f.frame(k));
    ++k;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(3 * Bytes));
}
BENCHMARK(UniformAverageStep)->UseRealTime();

// The same step as one plain loop of 32-bit sums in this process.
void PlainSumStep(benchmark::State& state) {
  Frames& f = frames();
  std::vector<int32_t> sums(Bytes, 0);
  size_t k = 0;
  for (auto _ : state) {
    const uint8_t* in = f.frame(k + N);
    const uint8_t* out = f.frame(k);
    uint8_t* r = f.result.data();
    for (size_t i = 0; i < Bytes; ++i) {
      sums[i] += in[i];
      r[i] = uint8_t(uint32_t(sums[i]) / N);
      sums[i] -= out[i];
    }
    ++k;
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(3 * Bytes));
}
BENCHMARK(PlainSumStep)->UseRealTime();

void CompositeFrame(benchmark::State& state) {
  setUp();
  Frames& f = frames();
  IP_AllocBlendingTables();
  IP_MatteComputeTable(1.0f, 1.0f, 0, 0);
  size_t k = 0;
  for (auto _ : state) {
    MpForkVar(IP_ApplyMatteTable_Buffer, FramePixelSize, 5, static_cast<const void*>(f.frame(k)),
              static_cast<const void*>(f.frame(k + 1)), static_cast<const void*>(f.matte.data()),
              static_cast<void*>(f.result.data()), int32_t(0));
    ++k;
    benchmark::ClobberMemory();
  }
  IP_FreeBlendingTables();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(4 * Bytes));
}
BENCHMARK(CompositeFrame)->UseRealTime();

// A copy of as many bytes as a step reads and writes: `range` frames of 720 x 486 x 3.
void MemcpyFrames(benchmark::State& state) {
  Frames& f = frames();
  const size_t count = size_t(state.range(0));
  std::vector<uint8_t> to(count * Bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), f.sources.data(), count * Bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count * Bytes));
}
BENCHMARK(MemcpyFrames)->Arg(3)->Arg(4)->UseRealTime();

}  // namespace
