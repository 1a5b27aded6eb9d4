// The spectrum match of a packed pair against FFTW's convolution in double precision, the
// plane sums and quadrant swaps, and the Kaiser window with its Bessel function.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "stabilizer/spectrum.h"
#include "tests/stabilizer/fft_fixture.h"

namespace {

using namespace stabilizer;
using namespace fft_test;

TEST(RgbFftMatch, ConstantPairLeavesTheSquareAtZeroFrequencyOnly) {
  const float c = 0.75f;
  std::vector<RgbComplex> v(64);
  for (RgbComplex& s : v)
    for (auto& x : s.c) x = {c, c};
  rgbfft2d(v.data(), 1, 8, 8);
  for (size_t i = 0; i < 64; ++i)
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_EQ(v[i].c[ch].re, i == 0 ? 64 * c : 0.0f) << "transform, index " << i;
      EXPECT_EQ(v[i].c[ch].im, i == 0 ? 64 * c : 0.0f) << "transform, index " << i;
    }
  rgbfftmatch2d(v.data(), 8, 8);
  for (size_t i = 0; i < 64; ++i)
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_EQ(v[i].c[ch].re, i == 0 ? 4096 * c * c : 0.0f) << "match, index " << i;
      EXPECT_EQ(v[i].c[ch].im, 0.0f) << "match, index " << i;
    }
}

// Random images A (real parts) and B (imaginary parts), a different pair in each channel:
// after the transform, the match and the inverse, the real parts are W H times A convolved
// with B and the imaginary parts the inverse of the product weighted by u^2 + v^2. The two
// surfaces share single-precision values, so the real parts carry the rounding of the
// weighted ones: a relative error of a few float epsilons times the largest weight.
TEST(RgbFftMatch, InverseGivesTheConvolutionAndItsWeightedForm) {
  struct Size {
    unsigned w, h;
  } sizes[] = {{8, 8}, {32, 16}, {16, 64}, {128, 128}, {256, 32}};
  for (const Size& z : sizes) {
    const std::string name = std::to_string(z.w) + " x " + std::to_string(z.h);
    const size_t n = size_t(z.w) * z.h;
    const double largestWeight = double(z.w * z.w + z.h * z.h) / 4;
    const double realTolerance = 1e-5 + 2 * 6e-8 * largestWeight;
    std::vector<RgbComplex> v = randomSamples(n, z.w * 7 + z.h);
    Plane plain[3], weighted[3];
    for (int c = 0; c < 3; ++c) {
      Plane a(n), b(n);
      for (size_t i = 0; i < n; ++i) {
        a[i] = v[i].c[c].re;
        b[i] = v[i].c[c].im;
      }
      fftw(a, int(z.w), int(z.h), FFTW_BACKWARD);
      fftw(b, int(z.w), int(z.h), FFTW_BACKWARD);
      plain[c] = weighted[c] = Plane(n);
      for (size_t u = 0; u < z.h; ++u)
        for (size_t x = 0; x < z.w; ++x) {
          const double uh = double(std::min(u, z.h - u)), vh = double(std::min(x, z.w - x));
          const size_t i = u * z.w + x;
          plain[c][i] = a[i] * b[i];
          weighted[c][i] = plain[c][i] * (uh * uh + vh * vh);
        }
      fftw(plain[c], int(z.w), int(z.h), FFTW_FORWARD);
      fftw(weighted[c], int(z.w), int(z.h), FFTW_FORWARD);
    }
    rgbfft2d(v.data(), 1, z.w, z.h);
    rgbfftmatch2d(v.data(), z.w, z.h);
    rgbifft2d(v.data(), 1, z.w, z.h);
    for (int c = 0; c < 3; ++c) {
      Plane re(n), im(n), wantRe(n), wantIm(n);
      for (size_t i = 0; i < n; ++i) {
        re[i] = v[i].c[c].re;
        im[i] = v[i].c[c].im;
        wantRe[i] = plain[c][i].real();
        wantIm[i] = weighted[c][i].real();
      }
      EXPECT_LT(relativeRms(re, wantRe), realTolerance) << name << " channel " << c << " real parts";
      EXPECT_LT(relativeRms(im, wantIm), 1e-5) << name << " channel " << c << " imaginary parts";
    }
  }
}

// Values 0 ... n-1 (real) and their negatives (imaginary) at every third position, a marker
// of -1 between them.
std::vector<Complex> strided(size_t n, size_t stride) {
  std::vector<Complex> v(n * stride, Complex{-1.0f, -1.0f});
  for (size_t i = 0; i < n; ++i) v[i * stride] = {float(i), -float(i)};
  return v;
}

TEST(ComplexPlane, FftshiftSwapsTheHalvesAndTwiceRestores) {
  for (size_t stride : {1, 3}) {
    std::vector<Complex> v = strided(8, stride);
    fftshift(v.data(), unsigned(stride), 8);
    const float want[8] = {4, 5, 6, 7, 0, 1, 2, 3};
    for (size_t i = 0; i < v.size(); ++i) {
      const float re = i % stride ? -1.0f : want[i / stride];
      EXPECT_EQ(v[i].re, re) << "stride " << stride << " position " << i;
      EXPECT_EQ(v[i].im, i % stride ? -1.0f : -re) << "stride " << stride << " position " << i;
    }
    fftshift(v.data(), unsigned(stride), 8);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(v[i * stride].re, float(i)) << "twice, stride " << stride;
  }
}

TEST(ComplexPlane, Fftshift2dMovesEveryValueByHalfTheSize) {
  const unsigned w = 16, h = 8;
  std::vector<Complex> v = strided(w * h, 3);
  fftshift2d(v.data(), 3, w, h);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      const unsigned from = ((y + h / 2) % h) * w + (x + w / 2) % w;
      EXPECT_EQ(v[(y * w + x) * 3].re, float(from)) << "at " << x << ", " << y;
    }
  EXPECT_EQ(v[(h / 2 * w + w / 2) * 3].re, 0.0f);
  size_t moved = 0;
  for (size_t i = 0; i < v.size(); ++i) moved += i % 3 != 0 && v[i].re != -1.0f;
  EXPECT_EQ(moved, 0u) << "values between the strided ones";
}

// Every third value only, for counts on each side of a multiple of four.
TEST(ComplexPlane, SumcvAddsTheStridedValues) {
  for (unsigned n = 0; n <= 9; ++n) {
    std::vector<Complex> v = strided(n, 3);
    const Complex s = sumcv(v.data(), 3, n);
    EXPECT_EQ(s.re, float(n * (n - 1) / 2)) << "n " << n;
    EXPECT_EQ(s.im, -float(n * (n - 1) / 2)) << "n " << n;
  }
}

TEST(KaiserWindow, ValuesAndTheEightWeights) {
  EXPECT_EQ(kaiser(0.0f, 4.0f), 1.0f);
  EXPECT_FLOAT_EQ(kaiser(0.5f, 4.0f), 1.0f / I0(4.0f));
  EXPECT_NEAR(kaiser(0.5f, 4.0f), 0.0883, 2e-4);
  EXPECT_FLOAT_EQ(kaiser(-0.5f, 4.0f), kaiser(0.5f, 4.0f));
  EXPECT_EQ(kaiser(0.6f, 4.0f), 0.0f);
  EXPECT_EQ(kaiser(-0.6f, 4.0f), 0.0f);
  const double weights[8] = {0.088481, 0.36767, 0.718781, 0.965224, 0.965224, 0.718781, 0.36767, 0.088481};
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(std::round(double(kaiser(float(k - 3.5) / 7.0f, 4.0f)) * 1e6) / 1e6, weights[k]) << "weight " << k;
}

TEST(KaiserWindow, BesselFunctionAgreesWithTheLibrary) {
  EXPECT_EQ(I0(0.0f), 1.0f);
  double worst = 0, at = 0;
  for (int i = 0; i <= 2000; ++i) {
    const float x = float(i) * 0.01f;
    const double want = std::cyl_bessel_i(0.0, double(x));
    const double e = std::fabs(double(I0(x)) - want) / want;
    if (e > worst) worst = e, at = x;
    EXPECT_EQ(I0(-x), I0(x)) << "x " << x;
  }
  EXPECT_LT(worst, 1e-6) << "worst at " << at;
  // Either side of the change of approximation.
  for (float x : {3.7499998f, 3.75f})
    EXPECT_NEAR(I0(x) / std::cyl_bessel_i(0.0, double(x)), 1.0, 1e-6) << "x " << x;
}

}  // namespace
