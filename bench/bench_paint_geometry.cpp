// bench-libs: zelko_paint
// Processing geometry at 2048 x 1556: one frame of 20 mixed strokes (rectangles, circles,
// ellipses, polygons and lines) rendered at final quality with 3 x 3 antialiasing samples, read
// back and stored, against the frame's own load, read-back and store; and the opacity blend of
// gradients through the divide-by-255 table against the same blend by division.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/bench_smoke.h"
#include "bench/paint_bench_fixture.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/entry.h"
#include "paint/frame_load.h"
#include "paint/geometry.h"
#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/lookup.h"
#include "paint/modes.h"
#include "paint/result_clips.h"
#include "paint/stroke_list.h"
#include "paint/stroke_transform.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int32_t W = 2048, H = 1556;

PaintStroke* stroke(int32_t type, std::vector<float> xy) {
  const int32_t n = int32_t(xy.size() / 2);
  PaintStroke* s = p_createStroke(type, 0, n, 0x3080F0, 0x3080F0, 0x3080F0, "bench", nullptr, nullptr, nullptr, 2, 0);
  if (!s) return nullptr;
  std::copy(xy.begin(), xy.end(), static_cast<float*>(s->data_points));
  s->start_frame = 1, s->end_frame = 100;
  p_findOneStrokeBBox(s);  // as the strokes drawn in geometry mode have theirs
  return s;
}

struct GeometryFrames : PaintBenchFrames {
  GeometryFrames() : PaintBenchFrames("paint_geometry", W, H) {
    if (!ok) return;
    ok = false;
    PaintBenchWindow("geometry", W, H);
    // The frame store shows a frame of this size in quarters: a quarter-sized frame area (here
    // in the screen's lower left corner), each quarter drawn, read and stored in turn. A
    // frame-sized area with quarters would read whole screens into each quarter's place.
    Tiles = 2;
    FrameBufferX = 0, FrameBufferXX = W / 2 - 1, FrameBufferY = 0, FrameBufferYY = H / 2 - 1;
    FrameBufferCX = W / 4, FrameBufferCY = H / 4, FrameBufferWidth = W / 2, FrameBufferHeight = H / 2;
    acc.assign(size_t(W) * H * 4, 0);
    IP_AcbufBuffer = acc.data();
    FrontReel = 1, FrontClip = 0, FrontClipPtr = volume.input, FrontFramePtr = volume.input->Frame;
    FrontFrames = &volume.input->Frames;
    FrontFrame = 0;
    DestinationReel = 2;
    DestinationClip = -1;
    PaintClipSelect = PAINT_FRONT_CLIP;
    Paint();
    viewport(-200, Screencoord(W - 1), -200, Screencoord(H - 1));
    p_setOrtho(0, 0);
    p_changePixelRatio(0);
    paintGeometryAntialiasNumeric.Value = BenchSmokeOr(3, 1);
    // Twenty strokes of five kinds spread over the frame (two in the brief run).
    for (int i = 0, n = BenchSmokeOr(20, 2); i < n; ++i) {
      const float x = float(100 + (i % 5) * 380), y = float(100 + (i / 5) * 360);
      switch (i % 5) {
        case 0: p_appendStroke(&list, stroke(0, {x, y, x + 200, y + 150})); break;
        case 1: p_appendStroke(&list, stroke(1, {x + 100, y + 100, x + 180, y + 100})); break;
        case 2: p_appendStroke(&list, stroke(2, {x + 100, y + 100, x + 200, y + 100, x + 100, y + 160})); break;
        case 3: p_appendStroke(&list, stroke(5, {x, y, x + 200, y + 40, x + 120, y + 220, x + 20, y + 150})); break;
        default: p_appendStroke(&list, stroke(8, {x, y, x + 250, y + 200})); break;
      }
    }
    paintGeometryStrokes = list;
    PaintMenu = 1;
    p_enterPaintGeometry(1);
    PaintFrameNumeric.Value = PaintFramesNumeric.Value = 1;
    ok = paintStrokes != nullptr;
  }
  std::vector<int32_t> acc;
  PaintStroke* list = nullptr;
};

GeometryFrames& frames() {
  static GeometryFrames f;
  return f;
}

// p_processGeometry from the last frame: that frame loaded, rendered, read back and stored.
void BM_ProcessGeometryFrame(benchmark::State& state) {
  if (!frames().ok) return state.SkipWithError("volume or canvas");
  for (auto _ : state) {
    PaintFrameNumeric.Value = PaintFramesNumeric.Value;
    p_processGeometry();
    benchmark::DoNotOptimize(PaintDestination);
  }
}
BENCHMARK(BM_ProcessGeometryFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The input and output of one processed frame alone: load, read-back and store.
void BM_GeometryFrameIO(benchmark::State& state) {
  if (!frames().ok) return state.SkipWithError("volume or canvas");
  for (auto _ : state) {
    PaintLoadFrames();
    PaintReadBuffer(PaintDestination, TileCurrent, 32, SRC_FRONT, 0, 1);
    CanvasModified = 1;
    PaintSaveCurrentFrame();
    benchmark::DoNotOptimize(PaintDestination);
  }
}
BENCHMARK(BM_GeometryFrameIO)->Unit(benchmark::kMillisecond)->UseRealTime();

struct BlendFrames {
  BlendFrames() : over(size_t(W) * H * 4), under(size_t(W) * H * 4) {
    for (size_t i = 0; i < over.size(); ++i) over[i] = uint8_t(i * 7), under[i] = uint8_t(i * 13 + 5);
  }
  std::vector<uint8_t> over, under;
};

void BM_OpacityBlend(benchmark::State& state) {
  BlendFrames f;
  const int16_t fw = FrameWidth, fh = FrameHeight;
  FrameWidth = W, FrameHeight = H;
  p_buildDivideLookup();
  for (auto _ : state) {
    p_blendOpacity(f.over.data(), f.under.data(), 140, 0, 0, W - 1, H - 1);
    benchmark::DoNotOptimize(f.over.data());
  }
  FrameWidth = fw, FrameHeight = fh;
}
BENCHMARK(BM_OpacityBlend)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same blend with the division written out.
void BM_PlainBlendLoop(benchmark::State& state) {
  BlendFrames f;
  const int32_t a = 140, na = 255 - a;
  for (auto _ : state) {
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        uint8_t* z = f.over.data() + 4 * (size_t(y) * W + size_t(x));
        const uint8_t* b = f.under.data() + 4 * (size_t(y) * W + size_t(x));
        for (int c = 1; c < 4; ++c) z[c] = uint8_t((z[c] * a + b[c] * na) / 255);
      }
    benchmark::DoNotOptimize(f.over.data());
  }
}
BENCHMARK(BM_PlainBlendLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
