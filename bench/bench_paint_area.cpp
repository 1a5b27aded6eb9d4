// bench-libs: zelko_paint
// The brush stroke loop in a screen area: dabs per second of a 32-pixel smear in a 256 x 128
// palette area of a 1920 x 1080 screen, the pen walking in steps of up to 6 pixels; beside the
// same rectangle copies of each dab (the source onto the dab in the back plane, the dab onto
// the front plane within the area) between planes in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "bench/bench_smoke.h"
#include "bench/paint_bench_fixture.h"
#include "imgproc/ip_buffer.h"
#include "paint/area_loop.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/paint.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int SW = 1920, SH = 1080, Size = 32;
constexpr int Left = 1500, Right = 1755, Bottom = 900, Top = 1027;

// A stroke of `dabs` pen positions: a walk of steps of up to 6 pixels on each axis (never
// still), kept inside the area with the dab's half size to spare.
std::vector<std::pair<int16_t, int16_t>> Walk(int dabs) {
  std::vector<std::pair<int16_t, int16_t>> c;
  uint32_t r = 88172645u;
  int x = (Left + Right) / 2, y = (Bottom + Top) / 2;
  for (int i = 0; i < dabs; ++i) {
    r ^= r << 13, r ^= r >> 17, r ^= r << 5;
    const int dx = int(r % 13) - 6, dy = int((r >> 8) % 13) - 6;
    x = std::clamp(x + (dx == 0 && dy == 0 ? 1 : dx), Left + Size / 2, Right - Size / 2);
    y = std::clamp(y + dy, Bottom + Size / 2, Top - Size / 2);
    c.emplace_back(int16_t(x), int16_t(y));
  }
  return c;
}

// The pen: the walk at full pressure, then lifted.
class WalkPen : public PointerTablet {
 public:
  static inline std::deque<std::pair<int16_t, int16_t>> script;
  const char* name() const override { return "Walking pen"; }
  int16_t maxPressure() override { return 1000; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    *pressure = 0;
    if (!script.empty()) {
      *x = script.front().first, *y = script.front().second, *pressure = 1000;
      script.pop_front();
    }
    return true;
  }
};

struct Screen {
  int32_t gid = 0;
  std::vector<uint8_t> scratch;
  Screen() {
    gid = PaintBenchWindow("area", SW, SH);
    PaintBenchCanvas(SW, SH);
    PaintGID = gid;
    ortho2(-0.5f, SW - 0.5f, -0.5f, SH - 0.5f);
    scratch.assign(size_t(FrameBufferSize), 0);
    IP_Buffer = scratch.data();
    BrushSizeSource = 1, BrushPressureSource = 1, BrushDirectionSource = 0, BrushJitterSource = 0;
    SetDrawBrushFunctions();
    BrushPressureNumeric.Value = 100, BrushSizeNumeric.Value = Size;
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<WalkPen>(); };
    PointerDevice = -1;
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
    // The pen's samples are the dabs: no steps between them.
    lastDrawBrushSize = Size, PointerInterpolateRate = 0, PointerSpacing = 0;
    std::vector<uint32_t> noise(size_t(SW) * SH);
    uint32_t v = 12345;
    for (auto& p : noise) v ^= v << 13, v ^= v >> 17, v ^= v << 5, p = v;
    frontbuffer(TRUE);
    backbuffer(TRUE);
    lrectwrite(0, 0, SW - 1, SH - 1, noise.data());
    backbuffer(FALSE);
  }
  ~Screen() {
    PointerUnInit();
    IP_Buffer = nullptr;
    winclose(gid);
  }
};

void BM_AreaSmear(benchmark::State& state) {
  Screen screen;
  const int dabs = BenchSmokeOr(400, 8);
  const auto walk = Walk(dabs);
  KeyboardStatus = PaintAreaMediumKey;
  PaintMedium = 5;
  auto paint = [&] {
    WalkPen::script.assign(walk.begin(), walk.end());
    PointerX = walk.front().first - 1, PointerY = walk.front().second;
    PaintAreaNow(Left, Right, Bottom, Top);
    finish();
  };
  // The screen's first draws of a state compile the rasteriser's code for it: one stroke
  // untimed first, except in the brief test run.
  if (BenchSmokeOr(1, 0) == 1) paint();
  for (auto _ : state) paint();
  KeyboardStatus = 0;
  state.SetItemsProcessed(state.iterations() * dabs);
}
BENCHMARK(BM_AreaSmear)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same two copies a dab in memory: the source rectangle onto the dab's in the back plane,
// then the dab's onto the front plane, clipped to the area.
void BM_PlainRectCopies(benchmark::State& state) {
  const int dabs = BenchSmokeOr(400, 8);
  const auto walk = Walk(dabs);
  std::vector<uint32_t> front(size_t(SW) * SH, 0x00406080), back(size_t(SW) * SH, 0x00102030);
  const size_t row = Size * sizeof(uint32_t);
  for (auto _ : state) {
    int px = walk.front().first - 1, py = walk.front().second;
    for (const auto& [x, y] : walk) {
      const int x1 = x - Size / 2, y1 = y - Size / 2, sx = x1 - (x - px), sy = y1 - (y - py);
      px = x, py = y;
      uint32_t tile[Size * Size];  // a copy reads its whole source first, as the graphics does
      for (int j = 0; j < Size; ++j) std::memcpy(&tile[j * Size], &back[size_t(sy + j) * SW + size_t(sx)], row);
      for (int j = 0; j < Size; ++j) std::memcpy(&back[size_t(y1 + j) * SW + size_t(x1)], &tile[j * Size], row);
      const int cx1 = std::max(x1, Left), cx2 = std::min(x1 + Size - 1, Right);
      for (int j = std::max(y1, Bottom); j <= std::min(y1 + Size - 1, Top); ++j)
        std::memcpy(&front[size_t(j) * SW + size_t(cx1)], &back[size_t(j) * SW + size_t(cx1)],
                    size_t(cx2 - cx1 + 1) * sizeof(uint32_t));
    }
    benchmark::DoNotOptimize(front.data());
  }
  state.SetItemsProcessed(state.iterations() * dabs);
}
BENCHMARK(BM_PlainRectCopies)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
