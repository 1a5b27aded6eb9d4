// Complex colour arrays for the transform tests, and FFTW in double precision as their
// reference: one channel of an array copied out, transformed and compared.
#pragma once

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

#include "stabilizer/rgbfft.h"

namespace fft_test {

using stabilizer::RgbComplex;
using Plane = std::vector<std::complex<double>>;

// Every real and imaginary part uniform in [-1, 1).
inline std::vector<RgbComplex> randomSamples(size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<RgbComplex> v(count);
  for (RgbComplex& s : v)
    for (auto& c : s.c) c = {u(rng), u(rng)};
  return v;
}

// Channel c of n samples `stride` apart from `first`.
inline Plane channel(const RgbComplex* first, size_t stride, size_t n, int c) {
  Plane p(n);
  for (size_t i = 0; i < n; ++i) p[i] = {first[i * stride].c[c].re, first[i * stride].c[c].im};
  return p;
}

// FFTW's transform of a plane of width x height values (height 1 for a line), in place;
// FFTW_BACKWARD is the positive exponent.
inline void fftw(Plane& p, int width, int height, int sign) {
  auto* data = reinterpret_cast<fftw_complex*>(p.data());
  fftw_plan plan = height == 1 ? fftw_plan_dft_1d(width, data, data, sign, FFTW_ESTIMATE)
                               : fftw_plan_dft_2d(height, width, data, data, sign, FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
}

// sqrt(sum |got - want|^2 / sum |want|^2).
inline double relativeRms(const Plane& got, const Plane& want) {
  double e = 0, w = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    e += std::norm(got[i] - want[i]);
    w += std::norm(want[i]);
  }
  return std::sqrt(e / w);
}

}  // namespace fft_test
