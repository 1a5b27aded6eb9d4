// bench-libs: zelko_vtr
// The Galileo streaming transfers of one 720 x 486 frame on the simulated board, against a
// memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "platform/irisgl/gl.h"
#include "platform/vl/vl.h"
#include "shell/graphics.h"
#include "vtr/video.h"
#include "vtr/videogalileo.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int W = 720, H = 486;
constexpr size_t Bytes = size_t(W) * H * 2;

int32_t noRecord(int32_t) { return 0; }

struct Board {
  Board() {
    unsetenv("DISPLAY");
    vl::sim::reset();
    VideoStandard = 1;
    VideoInputFormat = 6;
    VideoDeviceAddress = 0;
    GraphicsMaxY = 1023;
    MenuFrameCenterX = 640;
    VideoNeighbours.DdrRecordFrames = noRecord;
    FramePageSize = int32_t(Bytes);  // the frames are frame buffers of that size
    InitVideoGalileo();
  }
  ~Board() { UnInitVideoGalileo(); }
};

void BM_vgMemToVid(benchmark::State& state) {
  Board board;
  std::vector<uint8_t> frame(Bytes, 0x80);
  vgSetupMemToVid();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vgMemToVid(frame.data()));
    if (vl::sim::keptMemoryFrames().size() > 64) vl::sim::reset();
  }
  vgUnsetMemToVid();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes));
}

void BM_vgVidToMem(benchmark::State& state) {
  Board board;
  std::vector<uint8_t> frame(Bytes);
  vgSetupVidToMem();
  for (auto _ : state) benchmark::DoNotOptimize(vgVidToMem(frame.data()));
  vgUnsetVidToMem();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes));
}

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> a(Bytes, 1), b(Bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), Bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes));
}

}  // namespace

BENCHMARK(BM_vgMemToVid);
BENCHMARK(BM_vgVidToMem);
BENCHMARK(BM_MemcpyFrame);
