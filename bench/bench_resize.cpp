// bench-libs: zelko_image
// The Mitchell resize of one 2048x1556 channel to 720x486, as an import of a film frame runs
// it three times, against a plain copy of the same source rows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/image/filterzoom.h"

namespace {

constexpr int SW = 2048, SH = 1556, DW = 720, DH = 486;

struct Channel {
  std::vector<int16_t> in = std::vector<int16_t>(size_t(SW) * SH);
  std::vector<int16_t> out = std::vector<int16_t>(size_t(DW) * DH);
  Channel() {
    for (int y = 0; y < SH; ++y)
      for (int x = 0; x < SW; ++x) in[size_t(y) * SW + x] = int16_t((x * 7 + y * 3) & 255);
  }
};

void source(void* c, int16_t* row, int32_t y) {
  auto* ch = static_cast<Channel*>(c);
  std::memcpy(row, &ch->in[size_t(y) * SW], SW * sizeof(int16_t));
}
void sink(void* c, const int16_t* row, int32_t y) {
  auto* ch = static_cast<Channel*>(c);
  std::memcpy(&ch->out[size_t(y) * DW], row, DW * sizeof(int16_t));
}

void BM_FilterZoom(benchmark::State& state) {
  Channel ch;
  for (auto _ : state) {
    filterzoom(source, sink, &ch, SW, SH, DW, DH, int32_t(state.range(0)), 1.0f);
    benchmark::DoNotOptimize(ch.out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * SW * SH);
}
BENCHMARK(BM_FilterZoom)->Arg(FilterMitchell)->Arg(FilterTriangle)->Arg(FilterImpulse);

void BM_RowCopy(benchmark::State& state) {
  Channel ch;
  std::vector<int16_t> row(SW);
  for (auto _ : state) {
    for (int y = 0; y < SH; ++y) source(&ch, row.data(), y);
    benchmark::DoNotOptimize(row.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * SW * SH);
}
BENCHMARK(BM_RowCopy);

}  // namespace
