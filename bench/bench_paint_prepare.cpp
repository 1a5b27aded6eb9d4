// bench-libs: zelko_paint
// The canvas buffer preparation on a 2048 x 1556 film frame through the tiled display (the
// quarter of tile 3 on a 1024 x 778 frame area), on one worker and on all: solid, clone, wash
// and smear in each mask mode, beside the floor of as many memory copies of the frame area as
// the preparation makes plane passes (draws, reads, copies and clears), and the colour mix at
// amount 128 beside OpenCV's addWeighted of the frame area on one thread where it is installed.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#endif

#include "bench/bench_smoke.h"
#include "bench/bench_workers.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/display.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/parked.h"
#include "paint/prepare.h"
#include "paint/show.h"
#include "paint/zoom.h"
#include "platform/irisgl/calllog.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

// The brief test run prepares a small frame.
const int FW = BenchSmokeOr(2048, 256), FH = BenchSmokeOr(1556, 196), SW = FW / 2, SH = FH / 2;

std::vector<uint8_t> Noise(size_t pixels, uint32_t seed) {
  std::vector<uint8_t> v(pixels * 4);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < v.size(); i += 4) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    std::memcpy(&v[i], &x, 4);
  }
  return v;
}

// The tiled canvas and the paint buffers, open for one benchmark.
struct Canvas {
  int32_t gid = 0;
  std::vector<uint8_t> t, k, c, s, z, b, f, tmp, ip;
  Canvas() {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(SW, SH);
    prefposition(0, SW - 1, 0, SH - 1);
    noborder();
    gid = winopen("prepare");
    RGBmode();
    doublebuffer();
    gconfig();
    WindowGID = PaintGID = gid;
    GraphicsRGB = 1, GraphicsAcbuf = 0;
    ortho2(-0.5f, SW - 0.5f, -0.5f, SH - 0.5f);
    FrameWidth = FW, FrameHeight = FH;
    FramePixelSize = FW * FH, FrameBufferSize = FramePixelSize * 4, FrameByteSize = FramePixelSize * 3;
    FrameBufferX = PaintFrameBufferX = 0, FrameBufferXX = PaintFrameBufferXX = SW - 1;
    FrameBufferY = PaintFrameBufferY = 0, FrameBufferYY = PaintFrameBufferYY = SH - 1;
    FrameBufferWidth = PaintFrameBufferWidth = SW, FrameBufferHeight = PaintFrameBufferHeight = SH;
    FrameBufferCX = SW / 2, FrameBufferCY = SH / 2;
    Tiles = 1;
    TileInit();
    TileCurrent = 3;
    PaintZoomNumeric.Value = 1;
    PaintMenu = 0, PaintWideScreen = 0;
    p_setImageBufferCoord();
    PaintGraphicsFrameMask();
    const size_t n = size_t(FW) * FH;
    t = Noise(n, 1), k = Noise(n, 2), c = Noise(n, 3), s = Noise(n, 4);
    z.assign(n * 4, 0), b.assign(n * 4, 0), f.assign(n * 4, 0), tmp.assign(n * 4, 0), ip.assign(n * 4, 0);
    IP_Buffer = ip.data();
    PaintDestination = t.data(), PaintMask = k.data(), PaintFront = c.data(), PaintMaskSource = s.data();
    PaintZBuffer = z.data(), PaintBackBuffer = b.data(), PaintFilterBuffer = f.data(), PaintTmp2 = tmp.data();
    PaintMaskInMemory = PaintSaveInMemory = PaintMaskSaveInMemory = 1;
    BrushColorSource = 4, BrushColorNumeric.Value = 50, PaintMaskNumeric.Value = 50, PaintFilter = 0;
    PaintBoth = 0, PaintShow = 0, CloneX = 37, CloneY = -23;
    PaintColor = 0x00306090;
    IP_Init();
  }
  // The display planes a preparation names point into this canvas's planes: they go with it.
  ~Canvas() {
    PaintZDisplay = PaintBackDisplay = nullptr;
    winclose(gid);
  }
  void prepare() { p_doPrepareBuffers(t.data(), k.data(), nullptr, 0, 0, 0, 0); }
  // The plane passes one preparation makes.
  int passes() {
    std::vector<irisgl::GLCall> log;
    irisgl::setCallLog(&log);
    prepare();
    irisgl::setCallLog(nullptr);
    int n = 0;
    for (const irisgl::GLCall& g : log)
      n += g.name == "lrectwrite" || g.name == "lrectread" || g.name == "rectcopy" || g.name == "clear";
    return n;
  }
};

void RunPrepare(benchmark::State& state, int32_t workers) {
  BenchWorkersStart(workers);
  {
    Canvas canvas;
    PaintMedium = int32_t(state.range(0));
    MaskMode = int32_t(state.range(1));
    state.counters["passes"] = canvas.passes();
    for (auto _ : state) {
      canvas.prepare();
      benchmark::DoNotOptimize(canvas.z.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
  }
  BenchWorkersStop();
}

void BM_Prepare(benchmark::State& state) { RunPrepare(state, 0); }
void BM_PrepareOneWorker(benchmark::State& state) { RunPrepare(state, 1); }

void PrepareRows(benchmark::internal::Benchmark* b) {
  for (int medium : {0, 1, 3, 5})
    for (int mode : {0, 1, 2}) b->Args({medium, mode});
  b->ArgNames({"", ""})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Prepare)->Apply(PrepareRows);
BENCHMARK(BM_PrepareOneWorker)->Apply(PrepareRows);

// As many copies of the frame area as the preparation of the row makes plane passes.
void BM_PassFloor(benchmark::State& state) {
  int passes = 0;
  {
    Canvas canvas;
    PaintMedium = int32_t(state.range(0));
    MaskMode = int32_t(state.range(1));
    passes = canvas.passes();
  }
  std::vector<uint8_t> a = Noise(size_t(SW) * SH, 9), out(a.size());
  for (auto _ : state) {
    for (int p = 0; p < passes; ++p) std::memcpy(out.data(), a.data(), a.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["passes"] = passes;
}
BENCHMARK(BM_PassFloor)->Apply(PrepareRows);

// The colour mix alone: the z plane holding the paint, the target mixed in at amount 128.
void BM_PrepareMix(benchmark::State& state) {
  Canvas canvas;
  PaintMedium = 0, MaskMode = 0, BrushColorNumeric.Value = 50;
  const int32_t amount = p_colourAmountByte(50);
  for (auto _ : state) {
    p_zbufferActive();
    wmpack(0xFF000000);
    cpack(uint32_t(amount) << 24);
    clear();
    blendfunction(BF_MDA, BF_DA);
    wmpack(0x00FFFFFF);
    PaintDisplayBuffer(canvas.t.data(), 3, 32, 1, 1);
    blendfunction(BF_ONE, BF_ZERO);
    wmpack(0xFFFFFFFF);
    benchmark::DoNotOptimize(canvas.z.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}
BENCHMARK(BM_PrepareMix)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ZELKO_OPENCV
void BM_AddWeighted(benchmark::State& state) {
  cv::setNumThreads(1);
  std::vector<uint8_t> a = Noise(size_t(SW) * SH, 5), p = Noise(size_t(SW) * SH, 6), out(a.size());
  const cv::Mat x(SH, SW, CV_8UC4, a.data()), y(SH, SW, CV_8UC4, p.data());
  cv::Mat o(SH, SW, CV_8UC4, out.data());
  for (auto _ : state) {
    cv::addWeighted(x, 127.0 / 255, y, 128.0 / 255, 0, o);
    benchmark::DoNotOptimize(o.data);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * SW * SH);
}
BENCHMARK(BM_AddWeighted)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
