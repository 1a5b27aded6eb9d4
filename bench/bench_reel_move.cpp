// bench-libs: zelko_desktop
// Scrolling a reel by one frame step with ReelMove (only the uncovered strip is drawn) against a
// full ReelUpdateDisplay of the same reel, headless; each cell is a filled rectangle.
#include <benchmark/benchmark.h>

#include "desktop/desktop.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "zevezazave/frameGeometry.h"

namespace {

void Cell(ClipRecord*, int32_t index, int16_t reel, int32_t, float, int16_t x, int16_t y, int32_t, int32_t) {
  cpack(0xFF000000u | uint32_t(index * 2654435761u & 0xFFFFFF));
  rectfi(x, y, x + Reel[reel].FrameWidth - 1, y + Reel[reel].FrameHeight - 1);
}

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  irisgl::setScreenSize(1280, 1024);
  prefposition(0, 1279, 0, 1023);
  winopen("bench");
  RGBmode();
  doublebuffer();
  gconfig();
  ortho2(-0.5f, 1279.5f, -0.5f, 1023.5f);
  GraphicsMaxX = 1279;
  GraphicsMaxY = 1023;
  GraphicsInitFlag = 1;
  GraphicsAlpha = 1;
  ProxyWidth = 180;
  ProxyHeight = 144;
  ShellNeighbours.FramesKelmariDisplay = Cell;
  ReelInit();
  static MenuFunctionRecord row{"Reel", MENU_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  MenuItemRecord item{};
  item.Function = &row;
  item.Bits = ITEM_OWN_VALUE;
  item.OwnValue = 0;
  item.ScreenX = 10, item.ScreenY = 800, item.Width = 1260, item.Height = 150;
  MenuItem = &item;
  ReelDisplayInit();
  MenuItem = nullptr;
  for (int i = 0; i < 20; ++i) ReelDoAllocateClip(0, 40, -1);
  ReelDoCenterClip(0, 0, 0);
  // The first calls set up the graphics layer's paths; they are not what is timed.
  ReelUpdateDisplay(0);
  ReelMove(0, ReelFrameStep(0));
  ReelMove(0, -ReelFrameStep(0));
}

void BM_ReelMoveOneStep(benchmark::State& state) {
  setUp();
  const int32_t t = ReelFrameStep(0);
  int32_t sign = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReelMove(0, sign * t));
    sign = -sign;
  }
}
BENCHMARK(BM_ReelMoveOneStep);

void BM_ReelUpdateDisplay(benchmark::State& state) {
  setUp();
  for (auto _ : state) ReelUpdateDisplay(0);
}
BENCHMARK(BM_ReelUpdateDisplay);

}  // namespace
