// bench-libs: zelko_keyer
// The filled render of a feathered 255-vertex lasso into an 8-bit mask, on a 720 x 486 frame
// and on a 2048 x 1556 frame that passes through the frame area in four tiles, against the
// read-back of the same area alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_screen.h"
#include "keyer/lasso.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int ScreenW = 1280, ScreenH = 1024;

// The frame area centred on the screen; with tiles, the half-size area of the quadrants.
void frame(int w, int h, int tiles) {
  BenchScreenOpen(ScreenW, ScreenH);
  GraphicsMaxX = ScreenW - 1;
  GraphicsMaxY = ScreenH - 1;
  FrameWidth = int16_t(w);
  FrameHeight = int16_t(h);
  Tiles = tiles;
  const int bw = tiles ? w / 2 : w, bh = tiles ? h / 2 : h;
  FrameBufferX = int16_t(ScreenW / 2 - bw / 2);
  FrameBufferY = int16_t(ScreenH / 2 - bh / 2);
  FrameBufferXX = int16_t(FrameBufferX + bw - 1);
  FrameBufferYY = int16_t(FrameBufferY + bh - 1);
  TileInit();
}

// A wavy ring of 255 vertices filling most of the frame, feathered 4 pixels.
LassoStruct* ring() {
  LassoStruct* l = LassoAllocate(LassoModePoly);
  LassoSetFeather(1, 4);
  const double cx = FrameWidth / 2.0, cy = FrameHeight / 2.0, r = 0.4 * std::min(FrameWidth, FrameHeight);
  for (int k = 0; k < LassoMaxPoints; ++k) {
    const double a = 2 * M_PI * k / LassoMaxPoints, s = r * (1 + 0.15 * std::sin(9 * a));
    l->Poly.Points[l->Poly.NbPoints++] = {float(cx + s * std::cos(a)), float(cy + s * std::sin(a))};
  }
  return l;
}

void BM_LassoRender(benchmark::State& state) {
  frame(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  LassoStruct* l = ring();
  std::vector<uint8_t> mask(size_t(FrameWidth) * size_t(FrameHeight) + 4);
  for (auto _ : state) {
    LassoRender(mask.data(), 0xFFFFFF, 0, 8);
    benchmark::DoNotOptimize(mask.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * FrameWidth * FrameHeight);
  LassoDeallocate(&l);
}
BENCHMARK(BM_LassoRender)->Args({720, 486, 0})->Args({2048, 1556, 2})->Unit(benchmark::kMillisecond);

void BM_ReadBackAlone(benchmark::State& state) {
  frame(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  std::vector<uint8_t> mask(size_t(FrameWidth) * size_t(FrameHeight) + 4);
  for (auto _ : state) {
    if (Tiles) {
      for (int16_t tile = 3; tile <= 6; ++tile) lrectreadBuffer(mask.data(), tile, 8);
    } else {
      lrectreadBuffer(mask.data(), 0, 8);
    }
    benchmark::DoNotOptimize(mask.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * FrameWidth * FrameHeight);
}
BENCHMARK(BM_ReadBackAlone)->Args({720, 486, 0})->Args({2048, 1556, 2})->Unit(benchmark::kMillisecond);

}  // namespace
