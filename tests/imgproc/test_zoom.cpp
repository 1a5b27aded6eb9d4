#include <gtest/gtest.h>

#include <algorithm>

#include "imgproc/ip.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Plain reference: destination pixel (x, y) is source pixel (x * w1 / w2, y * h1 / h2) through
// the truncated 8.8 steps; 24-bit rows padded to 4 bytes, the halving path packed.
Bytes referenceZoom(const Bytes& src, int w1, int h1, int w2, int h2, int bytes, const Bytes& old) {
  Bytes out = old;
  bool half = w1 == 2 * w2 && h1 == 2 * h2;
  size_t row = size_t(w2) * size_t(bytes);
  if (bytes == 3 && !half) row = (row + 3) / 4 * 4;
  long sx = long(w1) * 256 / w2, sy = long(h1) * 256 / h2;
  for (int y = 0; y < h2; ++y)
    for (int x = 0; x < w2; ++x) {
      long fx = half ? 2 * x : (x * sx) >> 8, fy = half ? 2 * y : (y * sy) >> 8;
      for (int k = 0; k < bytes; ++k)
        out[size_t(y) * row + size_t(x) * size_t(bytes) + size_t(k)] = src[(size_t(fy) * size_t(w1) + size_t(fx)) * size_t(bytes) + size_t(k)];
    }
  return out;
}

// Rows of 64 source bytes and more are sampled 64-byte window by window where the processor
// permutes bytes: several pixels a window, one (steps past a window), windows held back at the
// row's end, rows just over and under a window.
TEST(Zoom, MatchesThePointSampledReference) {
  struct Case {
    int w1, h1, w2, h2;
  } cases[] = {{720, 486, 360, 243}, {720, 486, 90, 60}, {2, 2, 4, 4}, {37, 23, 101, 7}, {64, 48, 17, 48},
               {15, 9, 15, 9}, {10, 10, 1, 1}, {2048, 31, 720, 11}, {2000, 3, 25, 3}, {16, 4, 5, 4},
               {22, 3, 7, 5}, {21, 2, 64, 3}, {100, 5, 301, 5}, {333, 4, 332, 4}};
  for (const auto& c : cases)
    for (int size : {24, 32}) {
      SCOPED_TRACE(std::to_string(c.w1) + "x" + std::to_string(c.h1) + " to " + std::to_string(c.w2) + "x" +
                   std::to_string(c.h2) + " at " + std::to_string(size));
      int bytes = size / 8;
      Bytes src = randomBytes(size_t(c.w1 * c.h1 * bytes), 5);
      Bytes dst = randomBytes(size_t((c.w2 * bytes + 4) * c.h2), 6);  // padding bytes must survive
      Bytes expected = referenceZoom(src, c.w1, c.h1, c.w2, c.h2, bytes, dst);
      IP_Zoom_Buffer(src.data(), c.w1, c.h1, c.w2, c.h2, dst.data(), int16_t(size));
      EXPECT_EQ(dst, expected);
    }
}

TEST(Zoom, CasesOfTheLayout) {
  // 720 x 486 to 90 x 60 at 24 bits: every 8th column, rows 0, 8, 16 ... truncated, 272-byte rows.
  Bytes src(720 * 486 * 3);
  for (size_t p = 0; p < 720 * 486; ++p) {
    src[p * 3] = uint8_t(p % 720), src[p * 3 + 1] = uint8_t(p / 720), src[p * 3 + 2] = uint8_t(p / 720 >> 8);
  }
  Bytes dst(272 * 60, 0xEE);
  IP_Zoom_Buffer(src.data(), 720, 486, 90, 60, dst.data(), 24);
  EXPECT_EQ(dst[3], uint8_t(8));                         // column 8
  EXPECT_EQ(dst[270], 0xEE);                             // padding untouched
  EXPECT_EQ(dst[271], 0xEE);
  EXPECT_EQ(dst[272 + 1], uint8_t(2073 >> 8));           // second row from source row 8
  EXPECT_EQ(dst[272 * 59 + 1] | dst[272 * 59 + 2] << 8, (59 * 2073) >> 8);

  // Enlarging 2 x 2 to 4 x 4 repeats every pixel in a 2 x 2 block.
  uint32_t four[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
  uint32_t sixteen[16] = {};
  IP_Zoom_Buffer(four, 2, 2, 4, 4, sixteen, 32);
  uint32_t expected[16] = {0x11111111, 0x11111111, 0x22222222, 0x22222222, 0x11111111, 0x11111111,
                           0x22222222, 0x22222222, 0x33333333, 0x33333333, 0x44444444, 0x44444444,
                           0x33333333, 0x33333333, 0x44444444, 0x44444444};
  EXPECT_TRUE(std::equal(sixteen, sixteen + 16, expected));
}

TEST(Zoom, UnsupportedSizesAndEmptyPicturesWriteNothing) {
  Bytes src = randomBytes(64 * 4, 1);
  struct Case {
    const char* name;
    int w1, h1, w2, h2, size;
  } cases[] = {{"pixel size 8", 8, 8, 4, 3, 8},   {"zero width", 8, 8, 0, 5, 24}, {"zero height", 8, 8, 5, 0, 32},
               {"negative width", 8, 8, -3, 5, 32}, {"empty source", 0, 8, 5, 5, 32}, {"zero both", 8, 8, 0, 0, 24}};
  for (const auto& c : cases) {
    Bytes dst(256, 0x5A);
    IP_Zoom_Buffer(src.data(), c.w1, c.h1, c.w2, c.h2, dst.data(), int16_t(c.size));
    EXPECT_EQ(dst, Bytes(256, 0x5A)) << c.name;
  }
}

}  // namespace
