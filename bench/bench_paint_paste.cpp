// bench-libs: zelko_paint
// Drawing pastes off-screen: a 1024 x 512 paste as one texture and a 2048 x 1556 paste as the
// quick mesh (a vertex every 4th pixel), each beside the pixel-rectangle write of the same
// pixels, the cost of showing the paste unscaled.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_screen.h"
#include "bench/bench_smoke.h"
#include "bench/paint_bench_fixture.h"
#include "paint/paste.h"
#include "paint/paste_draw.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"

namespace {

constexpr int ScreenWidth = 2048, ScreenHeight = 1556;

// The pixels of a w x h paste: opaque noise with a clear border of 16 pixels.
PaintPaste* NoisePaste(int32_t w, int32_t h) {
  PaintPaste* p = p_addPaste(0, 0, w, h, 4, PaintPasteSingle, nullptr);
  uint32_t x = 12345;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      const bool clear = r < 16 || c < 16 || r >= h - 16 || c >= w - 16;
      std::memcpy(p->data + (size_t(r) * w + c) * 4, &x, 4);
      p->data[(size_t(r) * w + c) * 4] = clear ? 0 : 255;
    }
  return p;
}

// The paste's size for an argument: 1024 x 512 or 2048 x 1556 (a quarter in the brief run).
void SizeOf(int64_t arg, int32_t* w, int32_t* h) {
  const int32_t d = BenchSmokeOr(1, 4);
  *w = int32_t(arg) / d;
  *h = (arg == 1024 ? 512 : 1556) / d;
}

void Setup() {
  BenchScreenOpen(ScreenWidth, ScreenHeight);
  PaintBenchCanvas(ScreenWidth, ScreenHeight);
  ortho2(-0.5f, ScreenWidth - 0.5f, -0.5f, ScreenHeight - 0.5f);
  blendfunction(BF_SA, BF_MSA);
}

void PasteRectWrite(benchmark::State& state) {
  Setup();
  int32_t w, h;
  SizeOf(state.range(0), &w, &h);
  PaintPaste* p = NoisePaste(w, h);
  pixmode(PM_SIZE, 32);
  for (auto _ : state) {
    lrectwrite(0, 0, Screencoord(w - 1), Screencoord(h - 1),
               reinterpret_cast<const uint32_t*>(p->data));
    finish();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
  p_deleteAllPaste();
}
BENCHMARK(PasteRectWrite)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

// The texture way: the texture is defined on the first draw and kept.
void PasteTexture(benchmark::State& state) {
  Setup();
  int32_t w, h;
  SizeOf(state.range(0), &w, &h);
  PaintPaste* p = NoisePaste(w, h);
  for (auto _ : state) {
    p_objectDrawTexture(p, float(w / 2), float(h / 2), 0, 0, 100, 1, 1, 0, 0, 0);
    finish();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
  p_deleteAllPaste();
}
BENCHMARK(PasteTexture)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void PasteQuickMesh(benchmark::State& state) {
  Setup();
  int32_t w, h;
  SizeOf(state.range(0), &w, &h);
  PaintPaste* p = NoisePaste(w, h);
  for (auto _ : state) {
    p_objectDrawQuickQuad(p, 4, float(w / 2), float(h / 2), 0, 0, 100, 1, 1, 0, 0, 0);
    finish();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
  p_deleteAllPaste();
}
BENCHMARK(PasteQuickMesh)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
