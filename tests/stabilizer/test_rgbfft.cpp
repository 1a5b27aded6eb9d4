// The complex colour transforms against FFTW in double precision, their permutation, helpers
// and edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "stabilizer/rgbfft.h"
#include "tests/stabilizer/fft_fixture.h"

namespace {

using namespace stabilizer;
using namespace fft_test;

// Zero is the edge case here: floor2 and ceil2 return 0 for it, and fls, which counts bit
// positions from 0, returns -1. flip reverses the given number of low bits, so flip(3, 3) turns
// 011 into 110, which is 6, while flip(6, 4) turns 0110 into itself.
TEST(RgbFftHelpers, SizeAndBitFunctions) {
  struct Case {
    const char* name;
    long got, want;
  } cases[] = {
      {"floor2(1)", long(floor2(1)), 1},    {"floor2(5)", long(floor2(5)), 4},
      {"floor2(0)", long(floor2(0)), 0},    {"floor2(2^31+1)", long(floor2(0x80000001u)), 0x80000000L},
      {"ceil2(5)", long(ceil2(5)), 8},      {"ceil2(8)", long(ceil2(8)), 8},
      {"ceil2(0)", long(ceil2(0)), 0},      {"ceil2(1)", long(ceil2(1)), 1},
      {"fls(1)", fls(1), 0},                {"fls(8)", fls(8), 3},
      {"fls(0)", fls(0), -1},               {"fls(2^32-1)", fls(0xFFFFFFFFu), 31},
      {"flip(1, 3)", long(flip(1, 3)), 4},  {"flip(3, 3)", long(flip(3, 3)), 6},
      {"flip(0, 0)", long(flip(0, 0)), 0},  {"flip(1, 32)", long(flip(1, 32)), 0x80000000L},
      {"flip(6, 4)", long(flip(6, 4)), 6},  {"flip(1, 1)", long(flip(1, 1)), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(RgbFftHelpers, SineTable) {
  // These two are compared with exact zeros because the formula in the loop below would give sin(2
  // pi) and sin(pi), which come out in double as tiny values other than zero.
  EXPECT_EQ(triglut[0], 0.0f);
  EXPECT_EQ(triglut[1], 0.0f);
  EXPECT_EQ(triglut[2], 1.0f);
  EXPECT_EQ(triglut[3], 0.70710677f);
  EXPECT_EQ(triglut[4], 0.38268343f);
  // Entry k is the sine of pi / 2^(k-1): k = 2 gives sin(pi/2) = 1, k = 3 gives sin(pi/4) and k =
  // 4 gives sin(pi/8).
  for (int k = 2; k < 32; ++k)
    EXPECT_EQ(triglut[k], float(std::sin(std::numbers::pi / std::ldexp(1.0, k - 1)))) << "entry " << k;
}

// The sample's position as a marker in every part of it.
std::vector<RgbComplex> numbered(size_t n) {
  std::vector<RgbComplex> v(n);
  // The largest index used is below 3 * 65536 = 196608, so a float holds both i and i + 0.5
  // exactly and the tests can compare markers with equality.
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) v[i].c[c] = {float(i), float(i) + 0.5f};
  return v;
}

TEST(RgbBitReversal, EightSamples) {
  std::vector<RgbComplex> v = numbered(8);
  rgbbr(v.data(), 1, 8);
  // Position 1 (001) receives sample 4 (100) and position 3 (011) sample 6 (110); 0, 2, 5 and 7
  // read the same both ways and stay.
  const float want[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < 8; ++i)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(v[i].c[c].re, want[i]) << "sample " << i;
      EXPECT_EQ(v[i].c[c].im, want[i] + 0.5f) << "sample " << i;
    }
}

// Against the reversal of each index's bits, at stride 1 and 3 (the samples between stay).
TEST(RgbBitReversal, IsTheBitReversalPermutation) {
  for (unsigned bits = 3; bits <= 16; ++bits)
    for (unsigned stride : {1u, 3u}) {
      const size_t n = size_t(1) << bits;
      std::vector<RgbComplex> v = numbered(n * stride);
      rgbbr(v.data(), stride, unsigned(n));
      // Mismatches are counted and checked once per size, so a broken permutation gives one
      // failure line instead of up to 196608.
      size_t wrong = 0;
      for (size_t i = 0; i < n * stride; ++i) {
        size_t rev = i;
        if (i % stride == 0) {
          size_t j = i / stride, r = 0;
          // Bit b of the sample number moves to bit bits-1-b. With 3 bits and stride 3, position 3
          // is sample 1, whose reversal is 4, so position 3 must hold the marker 4 * 3 = 12.
          for (unsigned b = 0; b < bits; ++b) r |= ((j >> b) & 1) << (bits - 1 - b);
          rev = r * stride;
        }
        // One real part from the first channel and one imaginary part from the last stand for the
        // whole sample.
        wrong += v[i].c[0].re != float(rev) || v[i].c[2].im != float(rev) + 0.5f;
      }
      EXPECT_EQ(wrong, 0u) << "n " << n << " stride " << stride;
    }
}

TEST(RgbFft, EightByEightConstantAndBack) {
  std::vector<RgbComplex> v(64);
  for (RgbComplex& s : v)
    for (auto& c : s.c) c = {1.0f, 0.0f};
  // The forward transform does not scale, so 64 ones add up to 64 at index 0. The sums and
  // differences of ones are small whole numbers, which is why exact equality holds here.
  rgbfft2d(v.data(), 1, 8, 8);
  for (size_t i = 0; i < 64; ++i)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(v[i].c[c].re, i == 0 ? 64.0f : 0.0f) << "index " << i << " channel " << c;
      EXPECT_EQ(v[i].c[c].im, 0.0f) << "index " << i << " channel " << c;
    }
  // The lone 64 at zero frequency is spread unscaled over all samples, so each comes back as 64
  // and not as 1.
  rgbifft2d(v.data(), 1, 8, 8);
  for (size_t i = 0; i < 64; ++i)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(v[i].c[c].re, 64.0f) << "index " << i << " channel " << c;
      EXPECT_EQ(v[i].c[c].im, 0.0f) << "index " << i << " channel " << c;
    }
}

TEST(RgbFft, ImpulseAtSampleOneGivesThePositiveExponent) {
  std::vector<RgbComplex> v(8);
  for (auto& c : v[1].c) c = {1.0f, 0.0f};
  // The bins come out of rgbfft in bit-reversed order; without rgbbr the loop below would compare
  // bin 1 with the value of bin 4.
  rgbfft(v.data(), 1, 8);
  rgbbr(v.data(), 1, 8);
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(v[k].c[c].re, std::cos(2 * std::numbers::pi * k / 8), 1e-7) << "bin " << k;
      // The sign of the imaginary part tells the exponent's sign: bin 1 is +0.7071 here and would
      // be -0.7071 with the negative exponent.
      EXPECT_NEAR(v[k].c[c].im, std::sin(2 * std::numbers::pi * k / 8), 1e-7) << "bin " << k;
    }
}

// Random lines of every length 8 ... 65536 at strides 1 and 3: rgbfft then rgbbr against the
// positive exponent, rgbifft of the bit-reversed input against the negative one, each channel
// on its own; the samples between the strided ones are left as they were.
TEST(RgbFft, LinesAgreeWithFftw) {
  for (unsigned bits = 3; bits <= 16; ++bits)
    for (unsigned stride : {1u, 3u})
      for (int inverse = 0; inverse < 2; ++inverse) {
        const unsigned n = 1u << bits;
        const std::string name = std::string(inverse ? "rgbifft" : "rgbfft") + " n " + std::to_string(n) +
                                 " stride " + std::to_string(stride);
        // The last argument differs for each combination, from 31 (3 bits, stride 1, forward) to
        // 164 (16 bits, stride 3, inverse).
        std::vector<RgbComplex> v = randomSamples(size_t(n) * stride, bits * 10 + stride + inverse);
        const std::vector<RgbComplex> before = v;
        Plane want[3];
        for (int c = 0; c < 3; ++c) {
          // The expected result has to be taken from the input first, since the transforms below
          // overwrite v in place.
          want[c] = channel(v.data(), stride, n, c);
          // FFTW_BACKWARD is FFTW's positive exponent, so the directions look swapped: rgbfft
          // pairs with BACKWARD and rgbifft with FORWARD. FFTW does not scale either, so the
          // results compare directly.
          fftw(want[c], int(n), 1, inverse ? FFTW_FORWARD : FFTW_BACKWARD);
        }
        if (inverse) {
          // The permutation goes before the inverse and after the forward transform, because
          // rgbifft takes the bit-reversed order that rgbfft leaves.
          rgbbr(v.data(), stride, n);
          rgbifft(v.data(), stride, n);
        } else {
          rgbfft(v.data(), stride, n);
          rgbbr(v.data(), stride, n);
        }
        for (int c = 0; c < 3; ++c)
          EXPECT_LT(relativeRms(channel(v.data(), stride, n, c), want[c]), 1e-5) << name << " channel " << c;
        // Bytes are compared, so even a change of a zero's sign in a sample between the strided
        // ones would count. At stride 1 there are none and the count stays 0.
        size_t touched = 0;
        for (size_t i = 0; i < v.size(); ++i)
          touched += i % stride != 0 && std::memcmp(&v[i], &before[i], sizeof(RgbComplex)) != 0;
        EXPECT_EQ(touched, 0u) << name;
      }
}

// 2D arrays from 8 x 8 to 1024 x 512, forward and inverse, against FFTW's 2D transforms.
TEST(RgbFft, ArraysAgreeWithFftw) {
  struct Size {
    // Wide and tall sizes are both present, so exchanging width and height would not go unnoticed.
    unsigned w, h, stride;
  } sizes[] = {{8, 8, 1}, {16, 8, 3}, {8, 32, 1}, {64, 64, 3}, {256, 128, 1}, {32, 512, 1}, {1024, 512, 1}};
  for (const Size& z : sizes)
    for (int inverse = 0; inverse < 2; ++inverse) {
      const std::string name = std::string(inverse ? "rgbifft2d " : "rgbfft2d ") + std::to_string(z.w) + " x " +
                               std::to_string(z.h) + " stride " + std::to_string(z.stride);
      const size_t n = size_t(z.w) * z.h;
      std::vector<RgbComplex> v = randomSamples(n * z.stride, z.w + z.h + inverse);
      Plane want[3];
      for (int c = 0; c < 3; ++c) {
        want[c] = channel(v.data(), z.stride, n, c);
        // No rgbbr is called in this test: unlike the line transforms, the 2D ones give and take
        // their data in natural order.
        fftw(want[c], int(z.w), int(z.h), inverse ? FFTW_FORWARD : FFTW_BACKWARD);
      }
      (inverse ? rgbifft2d : rgbfft2d)(v.data(), z.stride, z.w, z.h);
      for (int c = 0; c < 3; ++c)
        EXPECT_LT(relativeRms(channel(v.data(), z.stride, n, c), want[c]), 1e-5) << name << " channel " << c;
    }
}

// A value in one channel never reaches the others, in either direction.
TEST(RgbFft, ChannelsStayApart) {
  for (int c = 0; c < 3; ++c) {
    std::vector<RgbComplex> v = randomSamples(64 * 32, unsigned(c));
    for (RgbComplex& s : v)
      for (int o = 0; o < 3; ++o)
        if (o != c) s.c[o] = {0.0f, 0.0f};
    rgbfft2d(v.data(), 1, 64, 32);
    rgbifft2d(v.data(), 1, 64, 32);
    // The same 64 * 32 = 2048 samples are now treated as one line. The inverse follows without
    // rgbbr, as it takes the order the forward transform leaves.
    rgbfft(v.data(), 1, 2048);
    rgbifft(v.data(), 1, 2048);
    size_t leaked = 0;
    // A negative zero compares equal to 0.0f, so the sign a zero picks up in the arithmetic is no
    // leak.
    for (const RgbComplex& s : v)
      for (int o = 0; o < 3; ++o) leaked += o != c && (s.c[o].re != 0.0f || s.c[o].im != 0.0f);
    EXPECT_EQ(leaked, 0u) << "channel " << c;
  }
}

// A forward then inverse pair multiplies by the number of samples.
TEST(RgbFft, ForwardThenInverseScalesByTheSize) {
  const std::vector<RgbComplex> in = randomSamples(128 * 64, 7);
  std::vector<RgbComplex> v = in;
  rgbfft2d(v.data(), 1, 128, 64);
  rgbifft2d(v.data(), 1, 128, 64);
  double worst = 0;
  for (size_t i = 0; i < v.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      // 8192 is 128 * 64, the unscaled pair's gain; dividing by a power of two in double adds no
      // rounding of its own.
      worst = std::max(worst, std::fabs(v[i].c[c].re / 8192.0 - in[i].c[c].re));
      worst = std::max(worst, std::fabs(v[i].c[c].im / 8192.0 - in[i].c[c].im));
    }
  EXPECT_LT(worst, 1e-5);
}

}  // namespace
