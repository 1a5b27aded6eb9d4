// bench-libs: zelko_dve
// bench-smoke: --benchmark_filter=size:0/all:1
// The DVE's input preparation on 720 x 486 (size 0) and 2048 x 1556 (size 1) frames with a
// worker a processor: the prepared front (matte copy, crop softening, combine with the matte
// and a transparency, then without and with a blur of 2) and the displacement map (heights
// raw and box-filtered, and the vertex grid), against a copy of the frame split over the same
// workers (Memcpy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_workers.h"
#include "dve/dve.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"

namespace {

constexpr int Sizes[2][2] = {{720, 486}, {2048, 1556}};

// The DVE's buffers and grids for one frame size, filled with a picture and a matte ramp.
struct Frames {
  std::vector<uint8_t> buffer[8];
  std::vector<float> grids[2];
  int size = -1;
  void use(int s) {
    BenchFrameGeometry24(Sizes[s][0], Sizes[s][1]);
    if (size != s) {
      for (auto& b : buffer) {
        b.assign(size_t(FrameBufferSize), 0);
        for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7 + i / 4096);
      }
      for (auto& g : grids) g.assign(size_t(FramePixelSize) * 3, 0.0f);
      size = s;
    }
    DveFrontBuffer = DveDisplacementSource = buffer[0].data();
    DveMatteBuffer = buffer[1].data();
    DveMatteWork = buffer[2].data();
    DveFrontMatte = buffer[3].data();
    DveWorkBuffer = buffer[4].data();
    DveShadowBuffer = buffer[5].data();
    DveShadowWork = buffer[6].data();
    IP_Buffer = buffer[7].data();
    FrameVertice = reinterpret_cast<uint8_t*>(grids[0].data());
    FrameNormal = reinterpret_cast<uint8_t*>(grids[1].data());
  }
};

Frames& frames() {
  static Frames f;
  static const bool built = [] {
    BenchFrameGeometry24(Sizes[0][0], Sizes[0][1]);
    DveBuildChannels();
    return true;
  }();
  (void)built;
  return f;
}

ChannelStruct* leaf(const char* name) { return ChGetFromFullName(CeGetChannel(DveEditor), name); }

void setUp(benchmark::State& state) {
  frames().use(int(state.range(0)));
  BenchWorkersStart(state.range(1) ? 0 : 1, true);
  DveProcessing = 1;  // no cursor changes
  DveMatteMode = 1, DveFrontMode = 1, DveEdgeMode = 0;
}

void tearDown() {
  DveProcessing = 0;
  BenchWorkersStop();
}

void Memcpy(benchmark::State& state) {
  setUp(state);
  for (auto _ : state) {
    MpForkVar(BenchCopyFork24, FramePixelSize, 2, static_cast<const uint8_t*>(DveFrontBuffer), DveWorkBuffer);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * FrameByteSize * 2);
  tearDown();
}

void PrepareFront(benchmark::State& state) {
  setUp(state);
  ChSetValue(leaf("object/material/transparency"), 30);
  ChSetValue(leaf("object/material/blur"), float(state.range(2)));
  for (auto _ : state) {
    DvePrepareFront();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  ChSetValue(leaf("object/material/blur"), 0);
  tearDown();
}

void ComputeDisplacement(benchmark::State& state) {
  setUp(state);
  DveDisplacementMode = 1;
  ChSetValue(leaf("object/displacement/softness"), float(state.range(2)));
  ChSetValue(leaf("object/displacement/x"), 5);
  for (auto _ : state) {
    DveComputeDisplacement();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  DveDisplacementMode = 0;
  tearDown();
}

void SizeAndWorkers(benchmark::internal::Benchmark* b, std::initializer_list<int> third) {
  b->ArgNames({"size", "all", third.size() > 1 ? "amount" : "x"});
  for (int size : {0, 1})
    for (int all : {0, 1})
      for (int t : third) b->Args({size, all, t});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(Memcpy)->Apply([](benchmark::internal::Benchmark* b) { SizeAndWorkers(b, {0}); });
BENCHMARK(PrepareFront)->Apply([](benchmark::internal::Benchmark* b) { SizeAndWorkers(b, {0, 2}); });
BENCHMARK(ComputeDisplacement)->Apply([](benchmark::internal::Benchmark* b) { SizeAndWorkers(b, {0, 2}); });

}  // namespace
