// bench-libs: zelko_imgproc
// The box filter of one channel at radii 1, 10 and 100 (its time does not grow with the radius),
// the blending-table composite and the software field merge, on a 2048 x 1556 frame with a
// worker per processor, against a copy of the frame (Memcpy) split over the same workers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "imgproc/ip.h"
#include "bench/bench_workers.h"
#include "imgproc/mp.h"
#include "platform/forkjoin/forkjoin.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int Width = 2048, Height = 1556;

struct Frames {
  std::vector<uint8_t> a, b, m, r;
  std::vector<uint32_t> table;
  Frames()
      : a(size_t(Width) * Height * 4), b(a.size()), m(a.size()), r(a.size()), table(size_t(Width) * Height) {
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 7), b[i] = uint8_t(i * 13 + 5), m[i] = uint8_t(i * 3);
    IP_Buffer = table.data();
  }
};

Frames& frames() {
  static Frames f;
  return f;
}

// A pool of one worker a processor; its start-up line would interleave with the table.
void setUp() {
  FrameWidth = Width;
  FrameHeight = Height;
  FrameDepth = 3;
  FramePixelSize = Width * Height;
  FrameByteSize = FramePixelSize * 3;
  FrameBufferSize = FramePixelSize * 4;
  frames();
  BenchWorkersStart(0, true);
}

void tearDown() { BenchWorkersStop(); }

void CopyFork(const uint8_t* from, uint8_t* to) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  memcpy(to + size_t(offset) * 3, from + size_t(offset) * 3, size_t(count) * 3);
}

void Memcpy(benchmark::State& state) {
  setUp();
  Frames& f = frames();
  for (auto _ : state) {
    MpForkVar(CopyFork, FramePixelSize, 2, static_cast<const uint8_t*>(f.a.data()), f.r.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FrameByteSize * 2);
  tearDown();
}

void ChannelBoxFilter(benchmark::State& state) {
  setUp();
  Frames& f = frames();
  auto radius = int32_t(state.range(0));
  for (auto _ : state) {
    IP_Channel_Rect_Filter(f.a.data(), radius, radius, IP_GREEN, f.r.data(), 24);
    benchmark::ClobberMemory();
  }
  tearDown();
}

void TableComposite(benchmark::State& state) {
  setUp();
  Frames& f = frames();
  IP_AllocBlendingTables();
  IP_MatteComputeTable(1.0f, 1.0f, 0, 0);
  for (auto _ : state) {
    MpForkVar(IP_ApplyMatteTable_Buffer, FramePixelSize, 5, static_cast<const void*>(f.a.data()),
              static_cast<const void*>(f.b.data()), static_cast<const void*>(f.m.data()),
              static_cast<void*>(f.r.data()), int32_t(0));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FrameByteSize * 4);
  IP_FreeBlendingTables();
  tearDown();
}

void SoftwareFieldMerge(benchmark::State& state) {
  setUp();
  Frames& f = frames();
  for (auto _ : state) {
    IP_FieldMerge_Buffer_Software(f.a.data(), f.r.data(), 50, 24);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FrameByteSize * 2);
  tearDown();
}

}  // namespace

BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ChannelBoxFilter)->Arg(1)->Arg(10)->Arg(100)->ArgName("radius")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TableComposite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SoftwareFieldMerge)->Unit(benchmark::kMillisecond)->UseRealTime();
