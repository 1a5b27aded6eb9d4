// bench-libs: zelko_stabilizer PkgConfig::FFTW3F
// A tracker's correlation transforms: rgbfft2d then rgbifft2d over the three interleaved
// channels of a complex colour array, against FFTW's single-precision transforms of the same
// channels in the same memory (three transforms of stride 3, planned before timing). Each
// round trip starts from a fresh copy of the input, for both, so values do not grow.
#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "stabilizer/rgbfft.h"

namespace {

using stabilizer::RgbComplex;

std::vector<RgbComplex> Input(unsigned w, unsigned h) {
  std::mt19937 rng(w * h);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<RgbComplex> v(size_t(w) * h);
  for (RgbComplex& s : v)
    for (auto& c : s.c) c = {u(rng), u(rng)};
  return v;
}

void Report(benchmark::State& state, unsigned w, unsigned h) {
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
  state.SetLabel(std::to_string(w) + " x " + std::to_string(h));
}

void BM_RgbFftRoundTrip(benchmark::State& state) {
  const unsigned w = unsigned(state.range(0)), h = unsigned(state.range(1));
  const std::vector<RgbComplex> in = Input(w, h);
  std::vector<RgbComplex> work(in.size());
  for (auto _ : state) {
    std::memcpy(work.data(), in.data(), in.size() * sizeof(RgbComplex));
    stabilizer::rgbfft2d(work.data(), 1, w, h);
    stabilizer::rgbifft2d(work.data(), 1, w, h);
    benchmark::DoNotOptimize(work.data());
  }
  Report(state, w, h);
}

void BM_FftwRoundTrip(benchmark::State& state) {
  const unsigned w = unsigned(state.range(0)), h = unsigned(state.range(1));
  const std::vector<RgbComplex> in = Input(w, h);
  std::vector<RgbComplex> work(in.size());
  auto* data = reinterpret_cast<fftwf_complex*>(work.data());
  const int n[2] = {int(h), int(w)};
  // FFTW_BACKWARD is rgbfft2d's positive exponent.
  fftwf_plan forward = fftwf_plan_many_dft(2, n, 3, data, nullptr, 3, 1, data, nullptr, 3, 1, FFTW_BACKWARD, FFTW_MEASURE);
  fftwf_plan inverse = fftwf_plan_many_dft(2, n, 3, data, nullptr, 3, 1, data, nullptr, 3, 1, FFTW_FORWARD, FFTW_MEASURE);
  for (auto _ : state) {
    std::memcpy(work.data(), in.data(), in.size() * sizeof(RgbComplex));
    fftwf_execute(forward);
    fftwf_execute(inverse);
    benchmark::DoNotOptimize(work.data());
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  Report(state, w, h);
}

void Sizes(benchmark::internal::Benchmark* b) { b->Args({32, 32})->Args({128, 128})->Args({512, 256}); }

BENCHMARK(BM_RgbFftRoundTrip)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwRoundTrip)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace
