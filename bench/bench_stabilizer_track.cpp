// bench-libs: zelko_stabilizer
// One frame of tracking and of the stabilised result on a 720 x 486 frame: stabAnalyzeTracks
// with four active trackers of the default sizes (each frame read twice through the owner's
// callback, as the analysis does), and stRenderResult moving the frame with the interpolating
// kernel (oversampling 0) and with the windowed-sinc resampler (1), against a copy of the frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_workers.h"
#include "imgproc/ip.h"
#include "stabilizer/stabContext.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int Width = 720, Height = 486;
constexpr size_t FrameBytes = size_t(Width) * Height * 3;

// Random bytes, each pixel the mean of a 3 x 3 neighbourhood: texture every tracker can lock on.
std::vector<uint8_t> texture() {
  std::mt19937 rng(7);
  std::vector<uint8_t> raw(FrameBytes), out(FrameBytes);
  for (uint8_t& b : raw) b = uint8_t(rng());
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i)
            sum += raw[(size_t((y + j + Height) % Height) * Width + size_t((x + i + Width) % Width)) * 3 + size_t(c)];
        out[(size_t(y) * Width + size_t(x)) * 3 + size_t(c)] = uint8_t(sum / 9);
      }
  return out;
}

const std::vector<uint8_t>& Picture() {
  static const std::vector<uint8_t> picture = texture();
  return picture;
}

int32_t readPicture(StabStruct*, int32_t, uint8_t* buffer) {
  std::memcpy(buffer, Picture().data(), FrameBytes);
  return 1;
}

// A stabilising owner's buffers: tracked frame, result, work, FFT and patch areas, and the
// kernels' scratch frame and accumulator.
struct Owner {
  std::vector<uint8_t> frame, result, work, fft, patches, scratch;
  std::vector<int32_t> accumulator;
  StabStruct* ctx;

  Owner() {
    FrameWidth = Width;
    FrameHeight = Height;
    FrameDepth = 4;
    FramePixelSize = Width * Height;
    FrameByteSize = FrameBufferSize = FramePixelSize * 4;
    frame.resize(size_t(FrameBufferSize));
    result.resize(size_t(FrameBufferSize));
    work.resize(size_t(FrameBufferSize));
    fft.resize(24u * 512u * 256u);
    patches.resize(3u * 101u * 101u * 4u);
    scratch.resize(size_t(FrameBufferSize));
    accumulator.resize(size_t(FramePixelSize) * 4);
    IP_Buffer = scratch.data();
    IP_AcbufBuffer = accumulator.data();
    ctx = stabOpen(4);
    stabSetBuffers(ctx, nullptr, 0, frame.data(), Width, nullptr, 0, result.data(), Width, work.data(), Width,
                   nullptr, fft.data(), uint32_t(fft.size()), patches.data(), uint32_t(patches.size()));
    stabSetCallbacks(ctx, nullptr, nullptr, readPicture, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ctx->nbFrames = 100;
    const float places[4][2] = {{180, 120}, {540, 120}, {180, 360}, {540, 360}};
    for (int i = 0; i < 4; ++i) {
      StabTrackerStruct& t = ctx->trackers[i];
      t.active = 1;
      ChSetValue(t.refX, places[i][0]);
      ChKey(t.refX, 1.0f, 1);
      ChSetValue(t.refY, places[i][1]);
      ChKey(t.refY, 1.0f, 1);
    }
    stabAnalyzeTracks(ctx, 1);
  }
  ~Owner() {
    stabClose(ctx);
    IP_Buffer = nullptr;
    IP_AcbufBuffer = nullptr;
  }
};

void BM_StabAnalyzeTracks(benchmark::State& state) {
  Owner o;
  for (auto _ : state) {
    stabAnalyzeTracks(o.ctx, 2);
    benchmark::DoNotOptimize(o.ctx->trackers[3].crossValues);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_StabRenderResult(benchmark::State& state) {
  BenchWorkersStart(0);
  {
    Owner o;
    o.ctx->oversampling = int32_t(state.range(0));
    // The tracked trackers' shift keys are left; tracker 0's movement is its shift's value.
    stabResetShift(o.ctx, 0);
    ChSetValue(o.ctx->trackers[0].shiftX, -2.37f);
    ChSetValue(o.ctx->trackers[0].shiftY, 1.61f);
    for (auto _ : state) {
      stRenderResult(o.ctx, 0, 2);
      benchmark::DoNotOptimize(o.result.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
  }
  BenchWorkersStop();
}

void BM_FrameCopy(benchmark::State& state) {
  std::vector<uint8_t> out(FrameBytes);
  for (auto _ : state) {
    std::memcpy(out.data(), Picture().data(), FrameBytes);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
}

BENCHMARK(BM_StabAnalyzeTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StabRenderResult)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace
