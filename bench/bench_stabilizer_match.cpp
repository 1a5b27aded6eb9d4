// bench-libs: zelko_stabilizer PkgConfig::FFTW3F
// A tracker's match of its reference in one frame (window and patch loading, correlation, peak,
// sub-pixel refinement, acceptance) at three search and reference half sizes, against the same
// match with its two transforms done by FFTW in single precision over the three interleaved
// channels (planned before timing).
#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <random>
#include <string>
#include <vector>

#include "stabilizer/spectrum.h"
#include "stabilizer/stabContext.h"
#include "zevezazave/frameGeometry.h"

namespace {

using stabilizer::RgbComplex;

constexpr int Width = 720, Height = 486;

struct Plans {
  fftwf_plan forward, inverse;
};

// A tracker whose reference is cut from a random frame at its centre, searched a few pixels off.
struct Setup {
  std::vector<uint8_t> frame, patches;
  std::vector<RgbComplex> area;
  StabStruct* ctx;
  int N, M;

  Setup(int trackW, int trackH, int refW, int refH) : frame(size_t(Width) * Height * 3), area(512 * 256) {
    std::mt19937 rng(unsigned(trackW * 1000 + refW));
    std::uniform_int_distribution<int> u(0, 255);
    for (uint8_t& b : frame) b = uint8_t(u(rng));
    FrameWidth = Width;
    FrameHeight = Height;
    ctx = stabOpen(1);
    patches.resize(3 * 256 * 256);
    stabSetBuffers(ctx, nullptr, 0, frame.data(), Width, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                   reinterpret_cast<uint8_t*>(area.data()), uint32_t(area.size() * sizeof(RgbComplex)),
                   patches.data(), uint32_t(patches.size()));
    StabTrackerStruct& t = ctx->trackers[0];
    ChSetValue(t.trackWidth, float(trackW));
    ChSetValue(t.trackHeight, float(trackH));
    stGrabReference(ctx, 0, 1, Width / 2, Height / 2, refW, refH);
    N = t.fftWidth;
    M = t.fftHeight;
    stabAutoCorrelate(ctx, 0, frame.data(), t.refCentreX, t.refCentreY, Width, Height, t.patchBuffer, refW, refH,
                      area.data(), N, M);
  }
  ~Setup() { stabClose(ctx); }

  int32_t match(StabCorrelation correlate, void* data) {
    const StabTrackerStruct& t = ctx->trackers[0];
    ColourStatistics statistics;
    float x = 0, y = 0;
    return stCrossCorrelateWith(correlate, data, ctx, 0, frame.data(), Width / 2 + 3, Height / 2 - 2, Width, Height,
                                t.patchBuffer, t.refHalfWidth, t.refHalfHeight, area.data(), N, M, &statistics, &x,
                                &y, 2);
  }
  void report(benchmark::State& state) const {
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.SetLabel(std::to_string(N) + " x " + std::to_string(M));
  }
};

void ours(RgbComplex* area, int32_t N, int32_t M, void*) { stCorrelate(area, N, M); }

void fftw(RgbComplex* area, int32_t N, int32_t M, void* data) {
  const Plans& p = *static_cast<const Plans*>(data);
  fftwf_execute(p.forward);
  stabilizer::rgbfftmatch2d(area, unsigned(N), unsigned(M));
  fftwf_execute(p.inverse);
  for (int c = 0; c < 3; ++c) stabilizer::fftshift2d(&area[0].c[c], 3, unsigned(N), unsigned(M));
}

void BM_StabCrossCorrelate(benchmark::State& state) {
  Setup s(int(state.range(0)), int(state.range(1)), int(state.range(2)), int(state.range(3)));
  for (auto _ : state) benchmark::DoNotOptimize(s.match(ours, nullptr));
  s.report(state);
}

void BM_StabCrossCorrelateFftw(benchmark::State& state) {
  Setup s(int(state.range(0)), int(state.range(1)), int(state.range(2)), int(state.range(3)));
  auto* data = reinterpret_cast<fftwf_complex*>(s.area.data());
  const int n[2] = {s.M, s.N};
  // FFTW_BACKWARD is the positive exponent of the forward correlation transform. Planning
  // overwrites the area, so the reference's values are taken before.
  Plans p{fftwf_plan_many_dft(2, n, 3, data, nullptr, 3, 1, data, nullptr, 3, 1, FFTW_BACKWARD, FFTW_MEASURE),
          fftwf_plan_many_dft(2, n, 3, data, nullptr, 3, 1, data, nullptr, 3, 1, FFTW_FORWARD, FFTW_MEASURE)};
  for (auto _ : state) benchmark::DoNotOptimize(s.match(fftw, &p));
  fftwf_destroy_plan(p.forward);
  fftwf_destroy_plan(p.inverse);
  s.report(state);
}

// Search half width and height, reference half width and height.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({15, 15, 10, 10})->Args({63, 63, 40, 40})->Args({255, 127, 127, 63});
}

BENCHMARK(BM_StabCrossCorrelate)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StabCrossCorrelateFftw)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace
