// Negative, monochrome, flip and the automatic matte and its bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the greyscale, negative, mirror and matte kernels against results worked out in the
// tests. The kernels get bare buffers without a size, so setGeometry must have set the frame
// before a call; greyOf does this for a frame of one pixel in B, G, R order. The 24-bit greyscale
// result is the reference for the 32-bit and window forms. Several tests repeat their work with
// different worker counts or tile settings and expect the same bytes. Tiles is a global, and the
// tests that change it put it back to 0.
int greyOf(int r, int g, int b) {
  Bytes in{uint8_t(b), uint8_t(g), uint8_t(r)}, out(3);
  setGeometry(1, 1);
  IP_Monochrome_Buffer(in.data(), out.data());
  return out[0];
}

TEST(Monochrome, GreysComeOutOneLevelDarkerExceptTwo) {
  Workers pool(3);
  for (int v = 0; v < 256; ++v) {
    // The three weights add up to 1, but each table entry is truncated. For v = 1 the entries are
    // 76, 150 and 29, together 255, just short of the 256 that make one level, so the grey is 0.
    // For v = 125 the products are whole, 9568 + 18784 + 3648 = 32000 = 125 * 256, and nothing is
    // lost.
    const int want = v == 0 || v == 125 || v == 250 ? v : v - 1;
    EXPECT_EQ(greyOf(v, v, v), want) << "grey " << v;
  }
  // Red alone: 255 * 0.299 * 256 truncates to 19518, and 19518 / 256 gives 76.
  EXPECT_EQ(greyOf(255, 0, 0), 76);
  EXPECT_EQ(greyOf(0, 255, 0), 149);
  EXPECT_EQ(greyOf(0, 0, 255), 29);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(MonoRed[i], int(i * 0.299 * 256));
    ASSERT_EQ(MonoGreen[i], int(i * 0.587 * 256));
    ASSERT_EQ(MonoBlue[i], int(i * 0.114 * 256));
  }
}

// The 24-bit, 32-bit and window forms give each pixel the same grey; the 32-bit forms keep
// the destination's alpha, and the window form touches only its rectangle.
TEST(Monochrome, AllFormsAgreeAndKeepAlpha) {
  const int w = 23, h = 17, n = w * h;
  setGeometry(w, h);
  for (int workers : workerCounts()) {
    Workers pool(workers);
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const Bytes source = randomBytes(size_t(n * 4), uint32_t(workers));
    Bytes source24(size_t(n * 3));
    // Drops byte 0, the alpha, of each 32-bit pixel, so that both forms start from the same B, G,
    // R.
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) source24[size_t(i * 3 + k)] = source[size_t(i * 4 + 1 + k)];
    Bytes grey24(source24.size());
    IP_Monochrome_Buffer(source24.data(), grey24.data());
    // The fill 0x3C tells a kept destination alpha from one copied out of the source. In place the
    // two are the same byte, so there the source's alpha must survive.
    Bytes grey32(source.size(), 0x3C), inPlace = source;
    IP_Monochrome_Buffer32(source.data(), grey32.data());
    IP_Monochrome_Buffer32(inPlace.data(), inPlace.data());
    for (int i = 0; i < n; ++i) {
      const uint8_t v = grey24[size_t(i * 3)];
      ASSERT_EQ(Bytes(grey24.begin() + i * 3, grey24.begin() + i * 3 + 3), Bytes(3, v)) << i;
      ASSERT_EQ(Bytes(grey32.begin() + i * 4, grey32.begin() + i * 4 + 4), (Bytes{0x3C, v, v, v})) << i;
      ASSERT_EQ(Bytes(inPlace.begin() + i * 4, inPlace.begin() + i * 4 + 4), (Bytes{source[size_t(i * 4)], v, v, v}))
          << i;
    }
    FrameBufferRect from, to;
    Bytes window(source.size(), 0x11);
    setFrameBuffer(&from, const_cast<uint8_t*>(source.data()), 0, 0, w - 1, h - 1);
    setFrameBuffer(&to, window.data(), 0, 0, w - 1, h - 1);
    Rect rect;
    // One rectangle lies clear of all frame edges (columns 3 to 12, rows 2 to 9), the other spans
    // the full width. Both corners are inclusive.
    for (const Rect& r : {Rect{3, 2, 12, 9}, Rect{0, 4, w - 1, 10}}) {
      // Refilled for each rectangle; otherwise greys from the previous one would look like writes
      // outside the current one.
      std::fill(window.begin(), window.end(), 0x11);
      // The kernel gets a copy, so the check below works from the unchanged r.
      rect = r;
      IP_Monochrome_Window(&from, &to, &rect);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int i = y * w + x;
          const bool inside = x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
          const uint8_t v = grey24[size_t(i * 3)];
          ASSERT_EQ(Bytes(window.begin() + i * 4, window.begin() + i * 4 + 4),
                    inside ? (Bytes{0x11, v, v, v}) : Bytes(4, 0x11))
              << "x " << x << " y " << y;
        }
    }
  }
}

TEST(Negative, InvertsEveryWordTwiceBackToTheStart) {
  const int w = 13, h = 5, n = w * h;
  setGeometry(w, h);
  Workers pool(3);
  // A 24-bit frame with its matte behind it: the first 4 x n bytes are inverted.
  const Bytes source = randomBytes(size_t(n * 4 + 8), 5);
  // With n = 65, bytes 0 to 259 are to be inverted and the last 8 are a guard that must keep 0x42.
  Bytes negative(source.size(), 0x42);
  IP_Negative_Buffer(source.data(), negative.data());
  for (size_t i = 0; i < source.size(); ++i)
    ASSERT_EQ(negative[i], i < size_t(n * 4) ? uint8_t(~source[i]) : 0x42) << "byte " << i;
  IP_Negative_Buffer(negative.data(), negative.data());
  // Only the first 4 x n bytes can match the source again; the guard bytes never received any of
  // it.
  EXPECT_EQ(Bytes(negative.begin(), negative.begin() + n * 4), Bytes(source.begin(), source.begin() + n * 4));
}

TEST(Flip, MirrorsByTheFlagsAlsoInPlace) {
  const int w = 7, h = 5, n = w * h;
  for (int32_t tiles : {0, 2}) {
    // Set before setGeometry in each round; the expected pixels are the same with and without
    // tiles.
    Tiles = tiles;
    setGeometry(w, h);
    Workers pool(3);
    const Bytes source = randomBytes(size_t(n * 3), 8);
    for (int16_t flags = 0; flags <= 3; ++flags) {
      SCOPED_TRACE("flags " + std::to_string(flags) + " tiles " + std::to_string(tiles));
      Bytes out(source.size()), inPlace = source;
      IP_Flip_Buffer(source.data(), out.data(), flags);
      IP_Flip_Buffer(inPlace.data(), inPlace.data(), flags);
      EXPECT_EQ(inPlace, out);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Bit 1 mirrors the columns and bit 2 the rows; 0 is a plain copy. With flags 3, pixel
          // (0, 0) comes from (6, 4). Both sides are odd, so column 3 and row 2 map onto
          // themselves.
          const int sx = flags & 1 ? w - 1 - x : x, sy = flags & 2 ? h - 1 - y : y;
          ASSERT_EQ(Bytes(out.begin() + (y * w + x) * 3, out.begin() + (y * w + x) * 3 + 3),
                    Bytes(source.begin() + (sy * w + sx) * 3, source.begin() + (sy * w + sx) * 3 + 3))
              << "x " << x << " y " << y;
        }
    }
  }
  Tiles = 0;
}

// Luminance through the accumulation weights, stretched between the thresholds and scaled by
// the gain; a tiled frame gives the same matte, every tile done once.
TEST(AutoMatte, StretchesTheLuminanceBetweenTheThresholds) {
  // Between the thresholds the output is (v - low) / (high - low) * 255 * gain / 100: 140 between
  // 100 and 200 gives 0.4 * 255 = 102. Equal thresholds make a hard step instead of a division by
  // zero: 120 itself stays 0, and 121 gets the full value, which is 102 at gain 40.
  const struct {
    float low, high, gain;
    std::vector<int> in, out;  // grey levels
  } cases[] = {
      {100, 200, 100, {0, 90, 100, 140, 200, 230, 255}, {0, 0, 0, 102, 255, 255, 255}},
      {0, 255, 100, {0, 1, 77, 128, 254, 255}, {0, 1, 77, 128, 254, 255}},
      {0, 255, 50, {0, 2, 100, 201, 255}, {0, 1, 50, 101, 128}},
      {120, 120, 100, {0, 119, 120, 121, 255}, {0, 0, 0, 255, 255}},
      {120, 120, 40, {0, 120, 121}, {0, 0, 102}},
  };
  for (int32_t tiles : {0, 2})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high) + " " + std::to_string(c.gain) + " tiles " +
                   std::to_string(tiles));
      Tiles = tiles;
      // Each case is a frame one row high with one pixel per listed level.
      setGeometry(int(c.in.size()), 1);
      Workers pool(2);
      Bytes source, want;
      for (int v : c.in) source.insert(source.end(), 3, uint8_t(v));
      for (int v : c.out) want.insert(want.end(), 3, uint8_t(v));
      Bytes out(source.size(), 0x99);
      AutoMatte(source.data(), out.data(), c.low, c.high, c.gain);
      ASSERT_EQ(out.size(), want.size());
      // One level of tolerance covers rounding: 201 at gain 50 is 100.5, listed as 101.
      for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], want[i], 1) << "byte " << i;
    }
  Tiles = 0;
  // A colour goes by its luminance, the same in all three bytes.
  setGeometry(1, 1);
  Bytes red{0, 0, 255}, out(3);
  AutoMatte(red.data(), out.data(), 0, 255, 100);
  EXPECT_EQ(out, Bytes(3, 76));
}

TEST(MatteEdgeDetect, FindsTheBoxOfTheSetPixels) {
  const int w = 32, h = 24;
  setGeometry(w, h);
  Bytes matte(size_t(w * h * 3), 0);
  int16_t l, r, b, t;
  // An empty matte returns 0 and leaves bottom (24) above top (23), so a loop from bottom to top
  // does no rows.
  EXPECT_EQ(MatteEdgeDetect(matte.data(), &l, &r, &b, &t), 0);
  EXPECT_EQ(b, h) << "no set pixel: bottom is the height";
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, w - 1);
  EXPECT_EQ(t, h - 1);
  // Column 10, row 20. A value of 1 is enough to count as set, and one pixel gives a box whose
  // opposite edges coincide, since they are inclusive.
  matte[size_t((20 * w + 10) * 3)] = 1;
  EXPECT_EQ(MatteEdgeDetect(matte.data(), &l, &r, &b, &t), 1);
  EXPECT_EQ((std::vector<int>{l, r, b, t}), (std::vector<int>{10, 10, 20, 20}));
  // The earlier pixel stays set, so the box has to grow: (25, 3) gives right and bottom, (2, 7)
  // gives left, and (10, 20) still gives top.
  matte[size_t((3 * w + 25) * 3)] = 9;
  matte[size_t((7 * w + 2) * 3)] = 9;
  matte[size_t((8 * w + 4) * 3 + 1)] = 9;  // only byte 0 counts
  EXPECT_EQ(MatteEdgeDetect(matte.data(), &l, &r, &b, &t), 1);
  EXPECT_EQ((std::vector<int>{l, r, b, t}), (std::vector<int>{2, 25, 3, 20}));
}

}  // namespace
