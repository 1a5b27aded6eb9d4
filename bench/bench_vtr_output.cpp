// bench-libs: zelko_vtr
// The output frame loop's write of 720 x 486 frames on the simulated Sirius board: each frame
// of a ring of 24-bit frames, as the read-ahead hands them over, goes into the output
// rectangle of the back buffer and is shown, and the board takes the rectangle as its output
// frame; against a memcpy of the same frames.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "platform/irisgl/gl.h"
#include "platform/irisgl/retrace.h"
#include "platform/vl/vl.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "vtr/video.h"
#include "vtr/videosirius.h"
#include "vtr/vtr_output.h"

namespace {

constexpr int W = 720, H = 486;
constexpr int Ring = 8;
constexpr size_t FrameBytes = size_t(W) * H * 3;

std::vector<std::vector<uint8_t>> ring() {
  std::vector<std::vector<uint8_t>> frames(Ring, std::vector<uint8_t>(FrameBytes + 4));
  for (int k = 0; k < Ring; ++k)
    for (size_t i = 0; i < FrameBytes; ++i) frames[size_t(k)][i] = uint8_t(i * 31 + size_t(k) * 17);
  return frames;
}

struct Board {
  Board() {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(1280, 1024);
    prefposition(0, 1279, 0, 1023);
    noborder();
    winopen("output");
    RGBmode();
    doublebuffer();
    gconfig();
    GraphicsMaxX = 1279;
    GraphicsMaxY = 1023;
    MenuFrameCenterX = 640;
    MenuFrameCenterY = 511;
    vl::sim::reset();
    VideoDevice = 0;
    VideoStandard = 1;
    VideoInputFormat = VideoOutputFormat = 6;
    VideoInSync = VideoOutSync = 2;
    InitVideoSirius();
    VideoOutput(1);
    // The output rectangle: the board's video area, centred as the frame area is.
    x0 = 640 - W / 2;
    y0 = 511 - H / 2;
  }
  ~Board() { UnInitVideoSirius(); }
  int32_t x0 = 0, y0 = 0;
};

void BM_OutputFrameLoop(benchmark::State& state) {
  static Board board;
  const auto frames = ring();
  frontbuffer(0);
  backbuffer(1);
  pixmode(PM_SIZE, 24);
  dither(0);
  int k = 0;
  for (auto _ : state) {
    VtrOutputWriteFrame(board.x0, board.y0, board.x0 + W - 1, board.y0 + H - 1, frames[size_t(k)].data());
    vl::sim::tick();
    k = (k + 1) % Ring;
  }
  pixmode(PM_SIZE, 32);
  dither(1);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t(FrameBytes));
}
BENCHMARK(BM_OutputFrameLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyFrames(benchmark::State& state) {
  const auto frames = ring();
  std::vector<uint8_t> out(FrameBytes);
  int k = 0;
  for (auto _ : state) {
    std::memcpy(out.data(), frames[size_t(k)].data(), FrameBytes);
    benchmark::ClobberMemory();
    k = (k + 1) % Ring;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t(FrameBytes));
}
BENCHMARK(BM_MemcpyFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
