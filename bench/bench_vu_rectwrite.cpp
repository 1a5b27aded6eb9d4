// bench-libs: zelko_shell
// VuRectWrite of a 2048 x 1556 frame of 24-bit pixels at zooms 1/2, 1 and 2, through the
// software writer and the hardware-zoom writer, against an unzoomed lrectwrite of it, on an
// off-screen window of the frame's size.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <vector>

#include "platform/irisgl/gl.h"
#include "shell/vu.h"
#include "bench/bench_screen.h"

namespace {

constexpr int W = 2048, H = 1556;
constexpr size_t Bytes = size_t(W) * 3 * H;  // rows of 6144 bytes need no padding

void openScreen() { BenchScreenOpen(W, H); }

std::vector<uint8_t> frame() {
  std::vector<uint8_t> f(Bytes);
  for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(i * 2654435761u >> 11);
  return f;
}

void BM_Lrectwrite24(benchmark::State& state) {
  openScreen();
  auto src = frame();
  pixmode(PM_SIZE, 24);
  for (auto _ : state) {
    lrectwrite(0, 0, W - 1, H - 1, reinterpret_cast<const uint32_t*>(src.data()));
    finish();
  }
  pixmode(PM_SIZE, 32);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes));
}
BENCHMARK(BM_Lrectwrite24)->Unit(benchmark::kMillisecond);

// Arguments: zoom value (0 is half size), raster mode (0 software, 2 hardware zoom).
void BM_VuRectWrite24(benchmark::State& state) {
  openScreen();
  auto src = frame();
  std::vector<uint8_t> scratch(Bytes);
  VuOpen(0, 0, W - 1, H - 1);
  VuSetBuffer(scratch.data());
  VuSetBufferSize(int32_t(scratch.size()));
  VuSetPixSize(24);
  VuSetRasterMode(int32_t(state.range(1)));
  VuSetZoom(float(state.range(0)));
  scrmask(0, W - 1, 0, H - 1);
  for (auto _ : state) {
    VuRectWrite(0, 0, W - 1, H - 1, src.data());
    finish();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes));
}
BENCHMARK(BM_VuRectWrite24)
    ->ArgsProduct({{0, 1, 2}, {0, 2}})
    ->ArgNames({"zoom", "raster"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
