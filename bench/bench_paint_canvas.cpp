// bench-libs: zelko_paint
// The canvas read-back on a 2048 x 1556 film frame: the box-filter kernel of a magnified view
// (factors 2, 3 and 5) on all processors and on one, beside OpenCV's area resampling on one
// thread where it is installed, and the full-size read-back beside a plain copy of the frame.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "bench/bench_workers.h"
#include "imgproc/colorspace.h"
#include "imgproc/ip_buffer.h"
#include "paint/canvas.h"
#include "paint/paint.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int FW = 2048, FH = 1556;

// A xorshift generator with a fixed seed gives the same bytes on each run, four to a pixel. The
// seed must not be 0, as the shifts and XORs would then yield zeros for ever.
std::vector<uint8_t> Noise(size_t pixels) {
  std::vector<uint8_t> v(pixels * 4);
  uint32_t x = 12345;
  for (size_t i = 0; i < v.size(); i += 4) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    std::memcpy(&v[i], &x, 4);
  }
  return v;
}

// A magnified screen of the frame at factor n and the frame it averages into.
struct Unzoom {
  // Integer division drops the remainder, so the screen can be a little smaller than the frame:
  // factor 3 gives w = 682 and h = 518, and a screen of 2046 x 1554.
  int n, w, h;
  std::vector<uint8_t> screen, frame;
  FrameBufferRect source, destination;
  Rect window;
  explicit Unzoom(int factor) : n(factor), w(FW / factor), h(FH / factor) {
    screen = Noise(size_t(n * w) * size_t(n * h));
    frame.assign(size_t(FW) * FH * 4, 0);
    // Both vectors have their final size before their addresses are handed over; resizing one
    // later could move its storage. The corners are inclusive, hence the - 1.
    setFrameBuffer(&source, screen.data(), 0, 0, n * w - 1, n * h - 1);
    setFrameBuffer(&destination, frame.data(), 0, 0, FW - 1, FH - 1);
    // The window is in averaged pixels, not screen pixels: at factor 2 it runs to 1023, 777.
    setRect(&window, 0, 0, w - 1, h - 1);
  }
};

void RunUnzoom(benchmark::State& state, int32_t workers) {
  BenchWorkersStart(workers);
  Unzoom u(int(state.range(0)));
  for (auto _ : state) {
    p_unzoomWindow(&u.source, &u.destination, &u.window, u.n);
    benchmark::DoNotOptimize(u.frame.data());
  }
  // Items are output pixels, each averaged from n x n screen pixels, so a larger factor means more
  // reading per item.
  state.SetItemsProcessed(int64_t(state.iterations()) * u.w * u.h);
  BenchWorkersStop();
}

void BM_UnzoomWindow(benchmark::State& state) { RunUnzoom(state, 0); }
void BM_UnzoomWindowOneWorker(benchmark::State& state) { RunUnzoom(state, 1); }
// Wall time is the measure because the calling thread's CPU time would leave out work done on
// other threads.
BENCHMARK(BM_UnzoomWindow)->Arg(2)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnzoomWindowOneWorker)->Arg(2)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ZELKO_OPENCV
void BM_CvResizeArea(benchmark::State& state) {
  cv::setNumThreads(1);
  Unzoom u(int(state.range(0)));
  // The Mat wraps the screen's bytes without copying them, so u has to outlive it. OpenCV takes
  // rows before columns.
  const cv::Mat src(u.n * u.h, u.n * u.w, CV_8UC4, u.screen.data());
  // Allocated at the result's size and type, so that cv::resize reuses it and no allocation is
  // timed.
  cv::Mat dst(u.h, u.w, CV_8UC4);
  for (auto _ : state) {
    cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_AREA);
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * u.w * u.h);
}
BENCHMARK(BM_CvResizeArea)->Arg(2)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The full-size read-back of a canvas showing the whole frame, off-screen.
void BM_ReadBack(benchmark::State& state) {
  unsetenv("DISPLAY");
  unsetenv("ZELKO_EVENTS");
  irisgl::setScreenSize(FW, FH);
  prefposition(0, FW - 1, 0, FH - 1);
  noborder();
  const int32_t gid = winopen("canvas");
  RGBmode();
  gconfig();
  GraphicsRGB = 1;
  FrameWidth = FW;
  FrameHeight = FH;
  // Edges are inclusive, 0 to 2047 across, while the widths below are counts, 2048.
  FrameBufferX = PaintFrameBufferX = 0;
  FrameBufferXX = PaintFrameBufferXX = FW - 1;
  FrameBufferY = PaintFrameBufferY = 0;
  FrameBufferYY = PaintFrameBufferYY = FH - 1;
  FrameBufferWidth = PaintFrameBufferWidth = FW;
  FrameBufferHeight = PaintFrameBufferHeight = FH;
  Tiles = 0;
  TileCurrent = 1;
  PaintZoomNumeric.Value = 1;
  std::vector<uint8_t> shown = Noise(size_t(FW) * FH), back(size_t(FW) * FH * 4);
  lrectwrite(0, 0, FW - 1, FH - 1, reinterpret_cast<const uint32_t*>(shown.data()));
  for (auto _ : state) {
    PaintReadBuffer(back.data(), TileCurrent, 32, SRC_FRONT, 0, 1);
    benchmark::DoNotOptimize(back.data());
  }
  // 2048 x 1556 x 4 = 12,746,752 bytes an iteration, the same as BM_FrameMemcpy counts, so the two
  // rates compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * FW * FH * 4);
  winclose(gid);
}
BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameMemcpy(benchmark::State& state) {
  // b is zero-filled here, which touches its memory before the timed copies begin.
  std::vector<uint8_t> a = Noise(size_t(FW) * FH), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
