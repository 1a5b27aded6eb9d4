// bench-libs: zelko_paint
// Brush dabs on a 2048 x 1556 canvas: DrawBrush's square dab of 10, 100 and 512 pixels blended
// into the front plane, beside pixman's composite of the same squares (an A8 mask OVER a
// 32-bit image) where pixman is installed; and dabs per second of the stroke loop's solid,
// clone and smear, a 64-pixel brush in each mask mode and layout, beside the same squares
// blended between three memory planes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef ZELKO_PIXMAN
#include <pixman.h>
#endif

#include "bench/bench_smoke.h"
#include "bench/paint_bench_fixture.h"
#include "imgproc/ip_buffer.h"
#include "base/clock.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/canvas.h"
#include "paint/canvas_loop.h"
#include "paint/controls.h"
#include "paint/paint.h"
#include "paint/show.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int SW = 2048, SH = 1556, Dabs = 64;

// Each row opens its own screen, where the first draws of a state compile the rasteriser's
// code for it: a first stroke can take longer than the row's whole timed run (a row of one
// slow iteration). Rows paint once untimed first, except in the brief test run.
bool WarmUp() { return BenchSmokeOr(1, 0) == 1; }

// Dab centres spread over the canvas, the same for every row.
std::vector<std::pair<int, int>> Centres(int size) {
  std::vector<std::pair<int, int>> c;
  uint32_t x = 2463534242u;
  for (int i = 0; i < Dabs; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    const int span = std::max(1, SW - size), rise = std::max(1, SH - size);
    c.emplace_back(size / 2 + int(x % uint32_t(span)), size / 2 + int((x >> 11) % uint32_t(rise)));
  }
  return c;
}

// A stroke of Dabs dab centres for a brush of `size`: a walk of steps up to 12 pixels on each
// axis, as a pen moves, kept on the canvas; a smear's source then lies on the canvas too.
std::vector<std::pair<int, int>> Walk(int size) {
  std::vector<std::pair<int, int>> c;
  uint32_t r = 88172645u;
  int x = SW / 2, y = SH / 2;
  for (int i = 0; i < Dabs; ++i) {
    r ^= r << 13, r ^= r >> 17, r ^= r << 5;
    x = std::clamp(x + int(r % 25) - 12, size / 2 + 16, SW - size / 2 - 16);
    y = std::clamp(y + int((r >> 8) % 25) - 12, size / 2 + 16, SH - size / 2 - 16);
    c.emplace_back(x, y);
  }
  return c;
}

struct Screen {
  int32_t gid = 0;
  Screen() {
    gid = PaintBenchWindow("dabs", SW, SH);
    PaintBenchCanvas(SW, SH);
    PaintGID = gid;
    ortho2(-0.5f, SW - 0.5f, -0.5f, SH - 0.5f);
    BrushSizeSource = 1, BrushPressureSource = 1, BrushDirectionSource = 0, BrushJitterSource = 0;
    SetDrawBrushFunctions();
    BrushPressureNumeric.Value = 50;
  }
  ~Screen() { winclose(gid); }
};

void BM_DrawBrush(benchmark::State& state) {
  Screen screen;
  const int size = int(state.range(0));
  BrushSizeNumeric.Value = size;
  const auto centres = Centres(size);
  p_frontbufferActive();
  wmpack(0xFFFFFFFF);
  blendfunction(BF_SA, BF_MSA);
  auto dabs = [&] {
    for (const auto& [x, y] : centres) {
      PointerSubX = int16_t(x * 4), PointerSubY = int16_t(y * 4);
      DrawBrush(0x00306090, 0);
    }
    finish();
  };
  if (WarmUp()) dabs();
  for (auto _ : state) dabs();
  state.SetItemsProcessed(state.iterations() * Dabs);
}
BENCHMARK(BM_DrawBrush)->Arg(10)->Arg(100)->Arg(512)->UseRealTime();

#ifdef ZELKO_PIXMAN
void BM_PixmanOver(benchmark::State& state) {
  const int size = int(state.range(0));
  std::vector<uint32_t> canvas(size_t(SW) * SH, 0xFF808080);
  std::vector<uint8_t> mask(size_t(size) * size_t((size + 3) & ~3), 127);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, SW, SH, canvas.data(), SW * 4);
  pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, size, size, reinterpret_cast<uint32_t*>(mask.data()),
                                               (size + 3) & ~3);
  pixman_color_t colour = {0x9000, 0x6000, 0x3000, 0xFFFF};
  pixman_image_t* src = pixman_image_create_solid_fill(&colour);
  const auto centres = Centres(size);
  for (auto _ : state) {
    for (const auto& [x, y] : centres)
      pixman_image_composite32(PIXMAN_OP_OVER, src, m, dst, 0, 0, 0, 0, x - size / 2, y - size / 2, size, size);
    benchmark::DoNotOptimize(canvas.data());
  }
  state.SetItemsProcessed(state.iterations() * Dabs);
  pixman_image_unref(src);
  pixman_image_unref(m);
  pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanOver)->Arg(10)->Arg(100)->Arg(512)->UseRealTime();
#endif

// The stroke loop's dabs: a flow of Dabs samples of a 64-pixel solid brush.
size_t next = 0;
std::vector<std::pair<int, int>> stroke;
int32_t Flow() {
  if (next >= stroke.size()) return PointerPressureOn = 0;
  PointerX = int16_t(stroke[next].first), PointerY = int16_t(stroke[next].second);
  PointerSubX = int16_t(PointerX * 4), PointerSubY = int16_t(PointerY * 4);
  ++next;
  return PointerPressureOn = 1;
}

// Medium (solid 0, clone 1, smear 5), mask mode and layout (0 plain, 1 show, 2 both).
void BM_Dabs(benchmark::State& state) {
  Screen screen;
  std::vector<uint8_t> scratch(size_t(SW) * SH * 4);
  IP_Buffer = scratch.data();
  PaintMedium = int32_t(state.range(0));
  MaskMode = int32_t(state.range(1));
  PaintShow = state.range(2) == 1;
  PaintBoth = state.range(2) == 2;
  BrushSizeNumeric.Value = 64;
  stroke = Walk(64);
  PointerFlowFunction = Flow;
  PaintCanvasNap = [](long) { return 0L; };
  ClockSetTimer = [](const struct itimerval*) { return 0; };  // the loop's timer restarts start no alarm
  auto paint = [] {
    next = 0;
    PaintCanvasNow();
    finish();
  };
  if (WarmUp()) paint();
  for (auto _ : state) paint();
  state.SetItemsProcessed(state.iterations() * Dabs);
  IP_Buffer = nullptr;
}
BENCHMARK(BM_Dabs)
    ->ArgsProduct({{0, 1, 5}, {0, 1, 2}, {0, 1, 2}})
    ->ArgNames({"medium", "mask", "layout"})
    ->UseRealTime();

// The same squares blended between three memory planes: D = S x c + D x (1 - c).
void BM_PlainDabs(benchmark::State& state) {
  const size_t n = size_t(SW) * SH;
  std::vector<uint8_t> d(n * 4, 40), s(n * 4, 200), c(n, 127);
  const auto centres = Walk(64);
  for (auto _ : state) {
    for (const auto& [x, y] : centres)
      for (int j = y - 32; j < y + 32; ++j) {
        uint8_t* dr = &d[(size_t(j) * SW + size_t(x - 32)) * 4];
        const uint8_t* sr = &s[(size_t(j) * SW + size_t(x - 32)) * 4];
        const uint8_t* cr = &c[size_t(j) * SW + size_t(x - 32)];
        for (int i = 0; i < 64 * 4; ++i) dr[i] = uint8_t((sr[i] * cr[i / 4] + dr[i] * (255 - cr[i / 4])) / 255);
      }
    benchmark::DoNotOptimize(d.data());
  }
  state.SetItemsProcessed(state.iterations() * Dabs);
}
BENCHMARK(BM_PlainDabs)->UseRealTime();

}  // namespace
