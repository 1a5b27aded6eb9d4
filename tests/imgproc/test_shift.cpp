// Sub-pixel shifts and rolls on the software accumulator and in the graphics.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "tests/imgproc/gl_fixture.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

// The accumulator and the scratch frame of the geometry set before.
struct Buffers {
  std::vector<int32_t> accumulator;
  std::vector<uint8_t> scratch;
  Buffers() : accumulator(size_t(FramePixelSize) * 4), scratch(size_t(FramePixelSize) * 4) {
    IP_AcbufBuffer = accumulator.data();
    IP_Buffer = scratch.data();
  }
  ~Buffers() {
    IP_AcbufBuffer = nullptr;
    IP_Buffer = nullptr;
  }
};

// One pass of the rule along x (or y): trunc(a x w0) + trunc(b x w1), times 0.01, truncated.
uint8_t pass(int a, int b, float w0, float w1) {
  int32_t e = int32_t(float(a) * w0) + int32_t(float(b) * w1);
  float r = float(e) * 0.01f;
  return uint8_t(r >= 255.0f ? 255 : int32_t(r));
}

// The software shift computed by the rule, byte by byte.
std::vector<uint8_t> expectedShift(const std::vector<uint8_t>& s, int bytes, float dx, float dy) {
  int w = FrameWidth, h = FrameHeight;
  int ix = int(dx), iy = int(dy), sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  float fx = std::fabs(dx - float(ix)), fy = std::fabs(dy - float(iy));
  float wx0 = float((1.0 - fx) * 100.0), wx1 = float(double(fx) * 100.0);
  float wy0 = float((1.0 - fy) * 100.0), wy1 = float(double(fy) * 100.0);
  auto at = [&](const std::vector<uint8_t>& p, int x, int y, int k) {
    return x < 0 || y < 0 || x >= w || y >= h ? 0 : p[size_t((y * w + x) * bytes + k)];
  };
  std::vector<uint8_t> across(s.size()), out(s.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < bytes; ++k)
        across[size_t((y * w + x) * bytes + k)] = pass(at(s, x - ix, y, k), at(s, x - ix - sx, y, k), wx0, wx1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < bytes; ++k)
        out[size_t((y * w + x) * bytes + k)] = pass(at(across, x, y - iy, k), at(across, x, y - iy - sy, k), wy0, wy1);
  return out;
}

TEST(SubPixShift, SoftwareShiftFollowsTheWeightsInHundredths) {
  setGeometry(12, 7);
  Workers pool(3);
  Buffers buffers;
  struct Case {
    float dx, dy;
  } cases[] = {{2.3f, 0}, {-2.3f, 0}, {0, 1.25f}, {-1.6f, -2.7f}, {3, -2}, {0.5f, 0.5f}};
  for (int bits : {24, 32})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(bits) + ": " + std::to_string(c.dx) + ", " + std::to_string(c.dy));
      int bytes = bits / 8;
      auto source = randomBytes(size_t(FramePixelSize * bytes), uint32_t(bits));
      std::vector<uint8_t> result(source.size(), 7);
      IP_SubPixShift_Buffer(source.data(), result.data(), c.dx, c.dy, int16_t(bits));
      auto want = expectedShift(source, bytes, c.dx, c.dy);
      if (bits == 24) {
        ASSERT_EQ(result, want);
      }
      for (int p = 0; p < FramePixelSize; ++p)
        for (int k = bits == 32 ? 1 : 0; k < bytes; ++k)
          ASSERT_EQ(result[size_t(p * bytes + k)], want[size_t(p * bytes + k)]) << p << " byte " << k;
    }
}

TEST(SubPixShift, EdgeCasesOfTheSoftwarePath) {
  setGeometry(10, 4, 3);
  Workers pool(2);
  Buffers buffers;
  size_t n = size_t(FramePixelSize * 3);
  // dx = 2.3: the first two columns black, the third 70 % of column 0; a flat 255 gives 254.
  std::vector<uint8_t> flat(n, 255), result(n);
  IP_SubPixShift_Buffer(flat.data(), result.data(), 2.3f, 0, 24);
  for (int x = 0; x < FrameWidth; ++x)
    EXPECT_EQ(result[size_t(x * 3)], x < 2 ? 0 : x == 2 ? 178 : 254) << x;
  // A whole shift returns the picture moved, black where it came from outside.
  auto source = randomBytes(n, 3);
  IP_SubPixShift_Buffer(source.data(), result.data(), -3, 1, 24);
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x) {
      int sx = x + 3, sy = y - 1;
      uint8_t want = sx < FrameWidth && sy >= 0 ? source[size_t((sy * FrameWidth + sx) * 3)] : 0;
      ASSERT_EQ(result[size_t((y * FrameWidth + x) * 3)], want) << x << ", " << y;
    }
  // Beyond the frame either way: everything black.
  for (float dx : {100.0f, -100.0f, -1e9f}) {
    IP_SubPixShift_Buffer(flat.data(), result.data(), dx, 0, 24);
    EXPECT_EQ(result, std::vector<uint8_t>(n, 0)) << dx;
  }
  IP_SubPixShift_Buffer(flat.data(), result.data(), 0, -40000.0f, 24);
  EXPECT_EQ(result, std::vector<uint8_t>(n, 0));
  // With a graphics accumulation buffer the software function does nothing.
  int32_t acbuf = 1;
  IpNeighbours.GraphicsAcbuf = &acbuf;
  std::vector<uint8_t> untouched(n, 9);
  IP_SubPixShift_Buffer_Soft(flat.data(), untouched.data(), 1.5f, 0, 24);
  IP_RectSubPixShift_Buffer(flat.data(), untouched.data(), 1.5f, 0, 0, 0, 1, 1, 0, 0, 1, 1);
  IpNeighbours.GraphicsAcbuf = nullptr;
  EXPECT_EQ(untouched, std::vector<uint8_t>(n, 9));
}

// The roll wraps the picture around: a whole roll is the picture's rows and columns rotated.
std::vector<uint8_t> rolled(const std::vector<uint8_t>& s, int bytes, int dx, int dy) {
  int w = FrameWidth, h = FrameHeight;
  std::vector<uint8_t> r(s.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < bytes; ++k)
        r[size_t((((y + dy) % h + h) % h * w + ((x + dx) % w + w) % w) * bytes + k)] = s[size_t((y * w + x) * bytes + k)];
  return r;
}

void rollCases(int bytes) {
  int16_t bits = int16_t(bytes * 8);
  size_t n = size_t(FramePixelSize * bytes);
  auto source = randomBytes(n, 11);
  std::vector<uint8_t> result(n), other(n), scratch(n);
  IP_SubPixRoll_Buffer(source.data(), result.data(), scratch.data(), 3, 2, bits);
  EXPECT_EQ(result, rolled(source, bytes, 3, 2));
  IP_SubPixRoll_Buffer(source.data(), result.data(), scratch.data(), float(-FrameWidth - 1), 0, bits);
  EXPECT_EQ(result, rolled(source, bytes, -1, 0));
  IP_SubPixRoll_Buffer(source.data(), result.data(), scratch.data(), float(FrameWidth), 0, bits);
  EXPECT_EQ(result, source);
  IP_SubPixRoll_Buffer(source.data(), result.data(), scratch.data(), -1.5f, 0.25f, bits);
  IP_SubPixRoll_Buffer(source.data(), other.data(), scratch.data(), float(FrameWidth) - 1.5f, 0.25f, bits);
  EXPECT_EQ(result, other);
  // A shift that is not a number moves nothing, as the plain shift: no wrapped copy is added.
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    IP_SubPixRoll_Buffer(source.data(), result.data(), scratch.data(), bad, 0, bits);
    EXPECT_EQ(result, source) << bad;
    IP_SubPixRoll_Buffer(source.data(), result.data(), scratch.data(), 0, bad, bits);
    EXPECT_EQ(result, source) << bad;
  }
}

TEST(SubPixShift, SoftwareRollWrapsAround) {
  setGeometry(8, 6, 3);
  Workers pool(2);
  Buffers buffers;
  rollCases(3);
}

TEST(SubPixShift, RectangleShiftPlacesAndWeighsTheRectangle) {
  setGeometry(12, 8);
  Workers pool(2);
  Buffers buffers;
  // A 6 x 4 rectangle at (1, 1); moved by (2, 1) it lands on (3, 2) unchanged.
  auto rect = randomBytes(6 * 4 * 4, 12);
  std::vector<uint8_t> out(rect.size(), 0);
  IP_RectSubPixShift_Buffer(rect.data(), out.data(), 2, 1, 1, 1, 6, 4, 3, 2, 8, 5);
  EXPECT_EQ(out, rect);
  // Half a pixel along x: weights 50 and 50 (a x c and b x c).
  IP_RectSubPixShift_Buffer(rect.data(), out.data(), 0.5f, 0, 1, 1, 6, 4, 1, 1, 6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 1; x < 6; ++x)
      for (int k = 0; k < 4; ++k) {
        int here = rect[size_t((y * 6 + x) * 4 + k)], left = rect[size_t((y * 6 + x - 1) * 4 + k)];
        ASSERT_EQ(out[size_t((y * 6 + x) * 4 + k)], pass(here, left, 50.0f, 50.0f)) << x << ", " << y;
      }
  // A rectangle placed off the frame and moved by more than a frame lands where its
  // coordinates say: at x 20..25 and y 10..13, moved by (-14, -9), on (6, 1).
  std::fill(out.begin(), out.end(), 0);
  IP_RectSubPixShift_Buffer(rect.data(), out.data(), -14, -9, 20, 10, 25, 13, 6, 1, 11, 4);
  EXPECT_EQ(out, rect);
}

// The software truncates after each pass, the graphics rounds: one step apart a pass.
TEST(SubPixShift, GraphicsShiftAgreesWithTheSoftwareWithinTheRounding) {
  GraphicsWindow window(16, 12, 4, 20, 10);
  ASSERT_TRUE(window.open());
  Workers pool(2);
  Buffers buffers;
  struct Case {
    float dx, dy;
    int tolerance;
  } cases[] = {{2.3f, 0, 1}, {-2.3f, 0, 1}, {2.3f, 1.4f, 2}, {-1.5f, -2.25f, 2}, {3, -2, 0}, {0, 0, 0}};
  for (int bits : {24, 32}) {
    int bytes = bits / 8;
    auto source = randomBytes(size_t(FramePixelSize * bytes), uint32_t(bits + 20));
    std::vector<uint8_t> flat(source.size(), 255);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(bits) + ": " + std::to_string(c.dx) + ", " + std::to_string(c.dy));
      std::vector<uint8_t> soft(source.size()), hard(source.size());
      window.acbuf = 0;
      IP_SubPixShift_Buffer(source.data(), soft.data(), c.dx, c.dy, int16_t(bits));
      window.acbuf = 1;
      IP_SubPixShift_Buffer(source.data(), hard.data(), c.dx, c.dy, int16_t(bits));
      for (int p = 0; p < FramePixelSize; ++p)
        for (int k = bits == 32 ? 1 : 0; k < bytes; ++k)
          ASSERT_NEAR(hard[size_t(p * bytes + k)], soft[size_t(p * bytes + k)], c.tolerance) << p << " byte " << k;
      // A flat 255 comes back 255 from the rounding graphics, 254 from the software.
      IP_SubPixShift_Buffer(flat.data(), hard.data(), c.dx, c.dy, int16_t(bits));
      int x = FrameWidth / 2, y = FrameHeight / 2;
      EXPECT_GE(hard[size_t((y * FrameWidth + x) * bytes + bytes - 1)], 254);
    }
  }
  window.acbuf = 1;
  rollCases(4);
}

TEST(SubPixShift, ScreenShiftMovesTheRectangleInPlace) {
  GraphicsWindow window(16, 12, 4, 20, 10);
  ASSERT_TRUE(window.open());
  std::vector<uint32_t> picture(8 * 6);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint32_t(i * 5) * 0x01010101u;
  scrmask(0, GraphicsWindow::ScreenWidth - 1, 0, GraphicsWindow::ScreenHeight - 1);
  lrectwrite(30, 20, 37, 25, picture.data());
  IP_SubPixShift(2, 1, 30, 20, 37, 25);
  std::vector<uint32_t> after(picture.size());
  lrectread(30, 20, 37, 25, after.data());
  // Inside the rectangle each pixel shows the one 2 to the left and 1 below; the rest keeps
  // the earlier contents where no copy reached.
  for (int y = 1; y < 6; ++y)
    for (int x = 2; x < 8; ++x)
      EXPECT_EQ(after[size_t(y * 8 + x)] & 0xFFFFFF00u, picture[size_t((y - 1) * 8 + x - 2)] & 0xFFFFFF00u)
          << x << ", " << y;
  // A rectangle wider than the frame (16) moved left by more than a frame lands where the
  // move says: each pixel shows the one 20 to its right.
  std::vector<uint32_t> wide(40 * 2), moved(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = uint32_t(i * 3 + 1) * 0x01010101u;
  scrmask(0, GraphicsWindow::ScreenWidth - 1, 0, GraphicsWindow::ScreenHeight - 1);  // the shift left it on its rectangle
  lrectwrite(30, 40, 69, 41, wide.data());
  IP_SubPixShift(-20, 0, 30, 40, 69, 41);
  lrectread(30, 40, 69, 41, moved.data());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(moved[size_t(y * 40 + x)] & 0xFFFFFF00u, wide[size_t(y * 40 + x + 20)] & 0xFFFFFF00u) << x << ", " << y;
}

}  // namespace
