// The sub-pixel shift and roll kernels against the rules applied one pixel at a time with a
// plain clamped loop, over random images, and the rules' edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "stabilizer/subpixel.h"
#include "tests/stabilizer/subpixel_rules.h"

namespace {

using namespace stabilizer;
using namespace subpixel_rules;

const Colour4 Border4 = {7, 201, 64, 250};
const Colour3 Border3 = {201, 64, 250};

struct Kernel {
  const char* name;
  int bytes;
  bool column, roll;
  void (*run)(const Image& in, float d, Image& out);
};

const Kernel kernels[] = {
    {"rgbcshiftx", 3, false, false,
     [](const Image& i, float d, Image& o) { rgbcshiftx(i.px.data(), i.width, i.pitch, i.height, d, Border3, o.px.data(), o.pitch); }},
    {"rgbcshifty", 3, true, false,
     [](const Image& i, float d, Image& o) { rgbcshifty(i.px.data(), i.width, i.pitch, i.height, d, Border3, o.px.data(), o.pitch); }},
    {"rgbacshiftx", 4, false, false,
     [](const Image& i, float d, Image& o) { rgbacshiftx(i.px.data(), i.width, i.pitch, i.height, d, Border4, o.px.data(), o.pitch); }},
    {"rgbacshifty", 4, true, false,
     [](const Image& i, float d, Image& o) { rgbacshifty(i.px.data(), i.width, i.pitch, i.height, d, Border4, o.px.data(), o.pitch); }},
    {"rgbcrollx", 3, false, true,
     [](const Image& i, float d, Image& o) { rgbcrollx(i.px.data(), i.width, i.pitch, i.height, d, o.px.data(), o.pitch); }},
    {"rgbcrolly", 3, true, true,
     [](const Image& i, float d, Image& o) { rgbcrolly(i.px.data(), i.width, i.pitch, i.height, d, o.px.data(), o.pitch); }},
    {"rgbacrollx", 4, false, true,
     [](const Image& i, float d, Image& o) { rgbacrollx(i.px.data(), i.width, i.pitch, i.height, d, o.px.data(), o.pitch); }},
    {"rgbacrolly", 4, true, true,
     [](const Image& i, float d, Image& o) { rgbacrolly(i.px.data(), i.width, i.pitch, i.height, d, o.px.data(), o.pitch); }},
};

std::vector<uint8_t> borderOf(int bytes) {
  return bytes == 4 ? std::vector<uint8_t>(Border4.begin(), Border4.end())
                    : std::vector<uint8_t>(Border3.begin(), Border3.end());
}

const Kernel& kernel(const std::string& name) {
  for (const Kernel& k : kernels)
    if (name == k.name) return k;
  throw std::runtime_error("no kernel " + name);
}

Image run(const Kernel& k, const Image& in, float d) {
  Image out(in.width, in.height, in.bytes);
  k.run(in, d, out);
  return out;
}

// Every amount from -L - 1 to L + 1: whole, half and random fractions.
std::vector<float> amounts(int L, unsigned seed) {
  std::vector<float> d;
  for (int i = -L - 1; i <= L + 1; ++i) {
    d.push_back(float(i));
    d.push_back(float(i) + 0.5f);
  }
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(float(-L - 1), float(L + 1));
  for (int i = 0; i < 40; ++i) d.push_back(u(rng));
  for (float tiny : {1e-6f, -1e-6f, 0.999999f, -0.999999f}) d.push_back(tiny);
  return d;
}

// Byte for byte, padding included, for lines of 8 to 64 pixels across the other dimension,
// and lines shorter than the window (its samples before the line are the border colour).
TEST(SubPixelKernels, EqualThePlainRules) {
  for (const Kernel& k : kernels)
    for (int L : {8, 9, 12, 17, 31, 64, 1, 5, 7}) {
      const int across = L % 2 ? 3 : 5;
      const Image in = randomImage(k.column ? across : L, k.column ? L : across, k.bytes, unsigned(L * 11 + k.bytes));
      size_t bad = 0;
      for (float d : amounts(L, unsigned(L))) {
        const Image got = run(k, in, d);
        const Image want = plainMove(in, k.column, k.roll, d, borderOf(k.bytes));
        if (got.px != want.px && ++bad <= 3) ADD_FAILURE() << k.name << " L " << L << " d " << d;
      }
      EXPECT_EQ(bad, 0u) << k.name << " L " << L;
    }
}

// A Y kernel works across the columns in chunks; an image wider than a chunk gives the same.
TEST(SubPixelKernels, WideImagesInColumns) {
  for (const Kernel& k : kernels) {
    if (!k.column) continue;
    const Image in = randomImage(1100, 11, k.bytes, 5);
    for (float d : {-3.25f, -1.0f, 0.5f, 2.0f, 4.75f, 12.0f}) {
      EXPECT_EQ(run(k, in, d).px, plainMove(in, true, k.roll, d, borderOf(k.bytes)).px) << k.name << " d " << d;
    }
  }
}

// The 2D moves: rows by dx into the temporary, then columns by dy.
TEST(SubPixelKernels, TwoDimensionalMovesAreRowsThenColumns) {
  const int w = 37, h = 23;
  for (int bytes : {3, 4})
    for (int roll = 0; roll < 2; ++roll)
      for (auto [dx, dy] : {std::pair{2.3f, -1.6f}, {-7.0f, 0.5f}, {0.0f, 3.0f}, {-0.25f, 22.9f}, {40.0f, 1.5f}}) {
        const Image in = randomImage(w, h, bytes, unsigned(bytes + roll));
        Image tmp(w, h, bytes), out(w, h, bytes);
        const uint8_t* s = in.px.data();
        if (bytes == 3 && roll)
          rgbcroll2d(s, w, in.pitch, h, dx, dy, tmp.px.data(), tmp.pitch, out.px.data(), out.pitch);
        else if (bytes == 3)
          rgbcshift2d(s, w, in.pitch, h, dx, dy, Border3, tmp.px.data(), tmp.pitch, out.px.data(), out.pitch);
        else if (roll)
          rgbacroll2d(s, w, in.pitch, h, dx, dy, tmp.px.data(), tmp.pitch, out.px.data(), out.pitch);
        else
          rgbacshift2d(s, w, in.pitch, h, dx, dy, Border4, tmp.px.data(), tmp.pitch, out.px.data(), out.pitch);
        const Image across = plainMove(in, false, roll, dx, borderOf(bytes));
        const Image want = plainMove(across, true, roll, dy, borderOf(bytes));
        EXPECT_EQ(out.px, want.px) << bytes << " bytes, roll " << roll << ", " << dx << ", " << dy;
      }
}

Image uniform(int w, int h, int bytes, uint8_t v) {
  Image im(w, h, bytes);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::fill(im.at(x, y), im.at(x, y) + bytes, v);
  return im;
}

bool pixelIs(const Image& im, int x, int y, const std::vector<uint8_t>& v) {
  return std::equal(v.begin(), v.end(), im.at(x, y));
}

TEST(SubPixelEdges, WholeShiftIsABandAndACopy) {
  const Image in = randomImage(20, 4, 3, 9);
  const Image out = run(kernel("rgbcshiftx"), in, 3.0f);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 20; ++x) {
      if (x < 3)
        EXPECT_TRUE(pixelIs(out, x, y, borderOf(3))) << x << ", " << y;
      else
        EXPECT_TRUE(std::equal(in.at(x - 3, y), in.at(x - 3, y) + 3, out.at(x, y))) << x << ", " << y;
    }
}

// Half a pixel on a flat picture: the border colour enters the first pixels only, and the
// window held at the far end keeps the last ones.
TEST(SubPixelEdges, HalfPixelShiftOfAFlatPicture) {
  for (const char* name : {"rgbcshiftx", "rgbcshifty"}) {
    const Kernel& k = kernel(name);
    const Image in = uniform(k.column ? 5 : 30, k.column ? 30 : 5, 3, 120);
    for (float d : {0.5f, -0.5f}) {
      const Image out = run(k, in, d);
      for (int i = 0; i < 30; ++i) {
        const int fromStart = d > 0 ? i : 29 - i;
        const bool same = pixelIs(out, k.column ? 2 : i, k.column ? i : 2, {120, 120, 120});
        EXPECT_EQ(same, fromStart >= 4) << name << " d " << d << " position " << i;
      }
    }
  }
}

TEST(SubPixelEdges, ShiftByTheLineLengthOrMoreIsAllBorder) {
  for (const char* name : {"rgbcshiftx", "rgbcshifty", "rgbacshiftx", "rgbacshifty"}) {
    const Kernel& k = kernel(name);
    for (auto [w, h] : {std::pair{16, 9}, {9, 16}})
      for (float extra : {0.0f, 0.5f, 100.0f}) {
        const Image in = randomImage(w, h, k.bytes, 1);
        const float L = float(k.column ? h : w);
        for (float d : {L + extra, -L - extra}) {
          const Image out = run(k, in, d);
          size_t other = 0;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) other += !pixelIs(out, x, y, borderOf(k.bytes));
          EXPECT_EQ(other, 0u) << name << " " << w << " x " << h << " d " << d;
        }
      }
  }
}

TEST(SubPixelEdges, RollsByWholeLengths) {
  for (const Kernel& k : kernels) {
    if (!k.roll) continue;
    const Image in = randomImage(k.column ? 4 : 19, k.column ? 19 : 4, k.bytes, 3);
    EXPECT_EQ(run(k, in, -1.0f).px, run(k, in, 18.0f).px) << k.name;
    EXPECT_EQ(run(k, in, 19.0f).pixels(), in.pixels()) << k.name;
    EXPECT_EQ(run(k, in, -19.0f).pixels(), in.pixels()) << k.name;
    EXPECT_EQ(run(k, in, -2.5f).px, run(k, in, 16.5f).px) << k.name;
  }
}

TEST(SubPixelEdges, HalfPixelRolls) {
  for (const char* name : {"rgbcrollx", "rgbacrolly"}) {
    const Kernel& k = kernel(name);
    const int w = k.column ? 3 : 16, h = k.column ? 16 : 3;
    auto at = [&](Image& im, int line, int j) { return k.column ? im.at(line, j) : im.at(j, line); };
    const Image flat = uniform(w, h, k.bytes, 77);
    EXPECT_EQ(run(k, flat, 0.5f).px, flat.px) << name;
    // Black lines with one white pixel near an end: rolled by -0.5 (15.5) the windows wrap,
    // so the last pixel takes half of the first and the first some of the one before last.
    for (int white : {0, 14}) {
      Image in = uniform(w, h, k.bytes, 0);
      for (int i = 0; i < 3; ++i) std::fill_n(at(in, i, white), k.bytes, uint8_t(255));
      Image out = run(k, in, -0.5f);
      EXPECT_EQ(out.px, run(k, in, 15.5f).px) << name;
      for (int i = 0; i < 3; ++i) {
        const uint8_t got = *at(out, i, white == 0 ? 15 : 0);
        EXPECT_TRUE(white == 0 ? got > 100 && got < 160 : got > 0) << name << " white " << white << " got " << int(got);
      }
    }
  }
}

// A step from 0 to 255 rings on both sides; the rings are clamped, not wrapped.
TEST(SubPixelEdges, OvershootClampsToTheByteRange) {
  Line step{3, std::vector<uint8_t>(24 * 3, 0)};
  for (int x = 12; x < 24; ++x) std::fill_n(step[x], 3, uint8_t(255));
  bool under = false, over = false;
  for (int x = 4; x < 20; ++x) {
    const double t = x - 0.5;
    const float r = filterUnclamped(0.5, sineOf(0.5), 0, int(std::floor(t)) - 3, 0, [&](int j) { return step[j]; });
    under |= r < 0.0f;
    over |= r > 255.0f;
  }
  ASSERT_TRUE(under && over) << "the step has no overshoot to clamp";
  Image in(24, 2, 3);
  in.setLine(false, 0, step);
  in.setLine(false, 1, step);
  const Image out = run(kernel("rgbcshiftx"), in, 0.5f);
  EXPECT_EQ(out.px, plainMove(in, false, false, 0.5f, borderOf(3)).px);
  for (int x = 4; x < 20; ++x) {
    const double t = x - 0.5;
    const float r = filterUnclamped(0.5, sineOf(0.5), 0, int(std::floor(t)) - 3, 0, [&](int j) { return step[j]; });
    EXPECT_EQ(*out.at(x, 0), r < 0.0f ? 0 : r > 255.0f ? 255 : *out.at(x, 0)) << "x " << x;
  }
}

// Fractions too small for 4 - fraction to hold them, and rolls backwards by so little that
// the fraction falls a few ulps short of 1: the taps are those of the neighbourhood of 0, so
// each move is within a level of the move by a millionth of a pixel the same way (a roll
// backwards by less than the line's precision is whole), and the kernels still equal the
// plain rules.
TEST(SubPixelEdges, TinyFractionsMoveLikeTheirNeighbourhood) {
  constexpr int L = 16;  // the moved lines' length
  for (const Kernel& k : kernels) {
    const Image in = randomImage(k.column ? 8 : L, k.column ? L : 8, k.bytes, 12);
    for (float d : {1e-20f, -1e-20f, 1e-30f, 4e-16f, -4e-16f, 1e-15f, -1e-15f, -2e-15f, -4e-15f, -1e-14f, 1e-13f,
                    -1e-13f, 1e-9f}) {
      SCOPED_TRACE(::testing::Message() << k.name << " d " << d);
      const Image got = run(k, in, d);
      EXPECT_TRUE(got.px == plainMove(in, k.column, k.roll, d, borderOf(k.bytes)).px) << "not the plain rules";
      const bool whole = k.roll && d < 0 && double(L) + double(d) == double(L);
      const Image near = run(k, in, whole ? 0.0f : std::copysign(1e-6f, d));
      int largest = 0;
      for (size_t i = 0; i < got.px.size(); ++i) largest = std::max(largest, std::abs(int(got.px[i]) - int(near.px[i])));
      EXPECT_LE(largest, whole ? 0 : 1);
    }
  }
}

// Alpha is filtered like the colour bytes, and all four border bytes are used.
TEST(SubPixelEdges, ThirtyTwoBitKernelsFilterAlphaAlike) {
  Image in(21, 17, 4);
  std::mt19937 rng(4);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 21; ++x) std::fill_n(in.at(x, y), 4, uint8_t(rng()));
  Image tmp(21, 17, 4), out(21, 17, 4);
  rgbacshift2d(in.px.data(), 21, in.pitch, 17, 2.5f, -1.25f, Colour4{90, 90, 90, 90}, tmp.px.data(), tmp.pitch,
               out.px.data(), out.pitch);
  size_t unequal = 0;
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 21; ++x) {
      const uint8_t* p = out.at(x, y);
      unequal += p[0] != p[1] || p[0] != p[2] || p[0] != p[3];
    }
  EXPECT_EQ(unequal, 0u);
  const Image shifted = run(kernel("rgbacshiftx"), in, 2.5f);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_TRUE(pixelIs(shifted, x, y, borderOf(4))) << x << ", " << y;
}

}  // namespace
