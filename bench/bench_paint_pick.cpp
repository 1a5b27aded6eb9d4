// bench-libs: zelko_paint
// Picking a geometry stroke on a 1920 x 1080 canvas among 200 strokes (filled and wire
// rectangles, circles, polygons and curves with tangents) as an Edit press does, with a handle
// name wanted and the pen on a point of the last stroke, so that every stroke is tried; beside
// one outline redraw of the same strokes over the canvas image, the yardstick (the pick should
// cost at most twice the redraw).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/bench_screen.h"
#include "bench/bench_smoke.h"
#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/geometry.h"
#include "paint/geometry_display.h"
#include "paint/geometry_edit.h"
#include "paint/geometry_mode.h"
#include "paint/paint.h"
#include "paint/show.h"
#include "paint/stroke_list.h"
#include "paint/modes.h"
#include "paint/stroke_transform.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Times a hit test against a redraw over one list of strokes laid out in a grid. The Canvas
// constructor opens the screen, sets the frame, tile and paint globals, appends the strokes to the
// global paintStrokes and leaves the pointer on the first point of the last one. Both benchmarks
// call TheCanvas before they use that list, because the constructor is what fills it.
constexpr int W = 1920, H = 1080;

// Holds the planes that the paint globals point into, so it must live as long as anything draws or
// picks.
struct Canvas {
  std::vector<uint8_t> image = std::vector<uint8_t>(size_t(W) * H * 4, 0x40);
  std::vector<uint8_t> mask = std::vector<uint8_t>(size_t(W) * H * 4, 0);
  std::vector<uint8_t> back = std::vector<uint8_t>(size_t(W) * H * 4);
  std::vector<uint8_t> z = std::vector<uint8_t>(size_t(W) * H * 4);
  std::vector<uint8_t> tmp = std::vector<uint8_t>(size_t(W) * H * 4);
  std::vector<uint8_t> ip = std::vector<uint8_t>(size_t(W) * H * 4);
  int count = 0;
  int16_t penX = 0, penY = 0;

  Canvas() {
    BenchScreenOpen(W, H);
    GraphicsRGB = 1;
    GraphicsMaxX = W - 1, GraphicsMaxY = H - 1;
    WindowGID = PaintGID = winget();
    Tiles = 0, TileCurrent = 1, PaintWideScreen = 0, PaintMenu = 1;
    PaintFrameBufferX = 0, PaintFrameBufferXX = W - 1, PaintFrameBufferY = 0, PaintFrameBufferYY = H - 1;
    PaintFrameBufferWidth = W, PaintFrameBufferHeight = H;
    FrameWidth = W, FrameHeight = H, FramePixelSize = W * H, FrameBufferSize = W * H * 4;
    FrameBufferX = 0, FrameBufferXX = W - 1, FrameBufferY = 0, FrameBufferYY = H - 1;
    FrameBufferWidth = W, FrameBufferHeight = H;
    TilePanX = TilePanY = 0;
    // With zoom 1, no pan and a frame the size of the screen, stroke coordinates serve directly as
    // pointer positions further down.
    PaintZoomNumeric.Value = 1;
    MaskMode = 0;
    p_setImageBufferCoord();
    PaintDestination = image.data(), PaintMask = mask.data(), PaintBackBuffer = back.data();
    PaintZBuffer = z.data(), PaintTmp2 = tmp.data(), IP_Buffer = ip.data();
    p_initTable();
    paintGeometryMenu = 1, paintGeometryRegen = 0, paintGeometryDisplayType = 1, currentShowPoint = 3;
    count = BenchSmokeOr(200, 20);
    for (int i = 0; i < count; ++i) {
      // Twenty strokes to a row, 94 apart across and 100 apart upwards. Points reach at most 36
      // from the centre, so neighbours' points stay clear of each other; stroke 199 is centred at
      // 1856, 960.
      const float cx = float(70 + (i % 20) * 94), cy = float(60 + (i / 20) * 100);
      PaintStroke* s = nullptr;
      // The five kinds take turns. Both 200 and 20 strokes end on remainder 4, so the last one is
      // a curve in either run.
      switch (i % 5) {
        case 0: s = make(0, 0, {cx - 35, cy - 30, cx + 35, cy + 30}); break;
        case 1: s = make(1, 1, {cx, cy, cx + 32, cy}); break;
        case 2: s = make(0, 1, {cx - 30, cy - 25, cx + 30, cy + 25}); break;
        case 3: {
          std::vector<float> xy;
          for (int k = 0; k < 12; ++k) {
            // Radii of 36 and 18 alternate every 30 degrees, which makes a six-pointed star.
            const double a = k * M_PI / 6, r = k % 2 ? 18 : 36;
            xy.push_back(float(cx + r * std::cos(a))), xy.push_back(float(cy + r * std::sin(a)));
          }
          s = make(5, 0, xy);
          break;
        }
        default:
          s = make(5, 1, {cx - 36, cy, cx - 12, cy + 25, cx + 12, cy - 25, cx + 36, cy});
          s->point_interp = 3;
          // Tangents are worked out last, once the points are in place and the interpolation is
          // chosen.
          p_findOneStrokeTangent(s);
          break;
      }
      s->start_frame = 0, s->end_frame = 100000;
    }
    // The pen on the last stroke's first point, clear of every other stroke.
    const float* last = static_cast<const float*>(lastOf(paintStrokes)->data_points);
    penX = int16_t(last[0]), penY = int16_t(last[1]);
    PointerSetX(penX);
    PointerSetY(penY);
    currentPaintStroke = paintStrokes;
  }
  // Adds a stroke with one point for each x, y pair and writes the coordinates into the array
  // p_addStroke set up. The centre and bounding box are found from those coordinates, so they must
  // come after the copy.
  static PaintStroke* make(int32_t type, int32_t drawType, std::vector<float> xy) {
    PaintStroke* s = p_addStroke(&paintStrokes, type, drawType, int32_t(xy.size() / 2), 0x3080F0, 0x3080F0, 0x3080F0,
                                 nullptr, nullptr);
    float* p = static_cast<float*>(s->data_points);
    for (float v : xy) *p++ = v;
    p_findOneStrokeCenter(s);
    p_findOneStrokeBBox(s);
    return s;
  }
  // Walks to the tail and returns null for an empty list.
  static PaintStroke* lastOf(PaintStroke* list) {
    while (list && list->next) list = list->next;
    return list;
  }
};

Canvas& TheCanvas() {
  static Canvas c;
  return c;
}

void BM_PickLastOf200(benchmark::State& state) {
  Canvas& c = TheCanvas();
  PaintStroke* last = Canvas::lastOf(paintStrokes);
  for (auto _ : state) {
    // Reset for each pick, so a result left by the previous one cannot pass the check.
    int32_t hit = 0, name = -1;
    PaintStroke* s = p_pickGeometryStroke(paintStrokes, &hit, &name, 2, 1);
    // Handle name 0 is expected because the pen sits on the stroke's first point. Picking another
    // stroke or handle reports an error instead of a misleading time.
    if (s != last || hit != 1 || name != 0) state.SkipWithError("the pick missed the last stroke's point");
    benchmark::DoNotOptimize(s);
  }
  // Reports the real number, since the brief run uses 20 strokes despite the benchmark's name.
  state.counters["strokes"] = c.count;
}
BENCHMARK(BM_PickLastOf200)->Unit(benchmark::kMillisecond);

void BM_Redraw200Outline(benchmark::State& state) {
  Canvas& c = TheCanvas();
  for (auto _ : state) {
    // Starts from the same list head as the pick, so both times cover the same strokes.
    p_updateScreenStroke(paintStrokes, 1, 0, 0, c.image.data(), 1, 1);
    gsync();
  }
  state.counters["strokes"] = c.count;
}
BENCHMARK(BM_Redraw200Outline)->Unit(benchmark::kMillisecond);

}  // namespace
