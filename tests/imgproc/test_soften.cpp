// Soften and sharpen in the graphics, on the off-screen window.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "platform/bytes/pixel.h"
#include "tests/imgproc/gl_fixture.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

constexpr int W = 16, H = 12;

// A 24-bit picture of random colours, and its byte (x, y, k) with the frame's edges clamped.
struct Picture {
  std::vector<uint8_t> bytes;
  explicit Picture(uint32_t seed) : bytes(randomBytes(size_t(W * H * 3), seed)) {}
  int at(int x, int y, int k) const { return bytes[size_t((y * W + x) * 3 + k)]; }
};

// The frame area of the back buffer, as 24-bit bytes.
std::vector<uint8_t> frameArea() {
  std::vector<uint8_t> out(size_t(W * H * 3));
  readsource(SRC_BACK);
  pixmode(PM_SIZE, 24);
  lrectread(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, reinterpret_cast<uint32_t*>(out.data()));
  pixmode(PM_SIZE, 32);
  return out;
}

void showInFrameArea(const Picture& p) {
  backbuffer(TRUE);
  frontbuffer(FALSE);
  pixmode(PM_SIZE, 24);
  lrectwrite(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, reinterpret_cast<const uint32_t*>(p.bytes.data()));
  pixmode(PM_SIZE, 32);
}

// Every pixel whose copies all lie inside the frame is the mean of the copies, within the
// rounding of the accumulation buffer; `lo`..`hi` are the offsets of the copies.
void expectMeans(const std::vector<uint8_t>& got, const Picture& p, int lo, int hi, int step) {
  int n = 0;
  for (int o = lo; o <= hi; o += step) ++n;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // A copy shifted by (dx, dy) shows at (x, y) the picture's pixel (x - dx, y - dy).
      if (x - hi < 0 || x - lo >= W || y - hi < 0 || y - lo >= H) continue;
      for (int k = 0; k < 3; ++k) {
        double sum = 0;
        for (int dx = lo; dx <= hi; dx += step)
          for (int dy = lo; dy <= hi; dy += step) sum += p.at(x - dx, y - dy, k);
        ASSERT_NEAR(got[size_t((y * W + x) * 3 + k)], sum / (n * n), 1.0) << x << ", " << y << " byte " << k;
      }
    }
}

TEST(Soften, FrameAreaInPlaceForTheGridsOfTheRule) {
  GraphicsWindow window(W, H, 3);
  ASSERT_TRUE(window.open());
  Picture picture(1);
  struct Case {
    int16_t size, step;
    int lo, hi;
  } cases[] = {{1, 5, 0, 0}, {3, 1, -1, 1}, {2, 1, -1, 0}, {3, 2, -1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " step " + std::to_string(c.step));
    showInFrameArea(picture);
    IP_Soften(c.size, c.step);
    auto got = frameArea();
    if (c.size == 1) {
      EXPECT_EQ(got, picture.bytes);
    } else {
      expectMeans(got, picture, c.lo, c.hi, c.step);
    }
    EXPECT_EQ(getbuffer(), BCKBUFFER) << "drawing left on the back buffer only";
  }
}

TEST(Soften, FrameBufferThroughTheGraphics) {
  GraphicsWindow window(W, H, 3);
  ASSERT_TRUE(window.open());
  Picture picture(2);
  std::vector<uint8_t> out(picture.bytes.size());
  IP_Soften_Buffer(picture.bytes.data(), out.data(), 1, 1);
  EXPECT_EQ(out, picture.bytes);
  IP_Soften_Buffer(picture.bytes.data(), out.data(), 3, 1);
  expectMeans(out, picture, -1, 1, 1);
  IP_Soften_Buffer(picture.bytes.data(), out.data(), 2, 1);
  expectMeans(out, picture, -1, 0, 1);
}

// A rectangle of 32-bit pixels of one grey, soft- or sharpened at (30, 40).
std::vector<uint8_t> region(int w, int h, uint8_t grey, void (*kernel)(void*, int16_t, int16_t, int16_t, int16_t, int16_t),
                            int16_t radius) {
  std::vector<uint8_t> pixels(size_t(w * h * 4), grey);
  kernel(pixels.data(), radius, 30, 40, int16_t(30 + w - 1), int16_t(40 + h - 1));
  return pixels;
}

TEST(Soften, RegionsDarkenAtTheirBordersAndSharpenDoubles) {
  GraphicsWindow window(W, H, 4);
  ASSERT_TRUE(window.open());
  Picture picture(3);
  showInFrameArea(picture);
  const int w = 6, h = 5;
  auto soft = region(w, h, 90, IP_Soften_Region, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool edgeX = x == 0 || x == w - 1, edgeY = y == 0 || y == h - 1;
      int want = edgeX && edgeY ? 40 : edgeX || edgeY ? 60 : 90;
      for (int k = 1; k < 4; ++k) ASSERT_EQ(soft[size_t((y * w + x) * 4 + k)], want) << x << ", " << y;
    }
  auto same = randomBytes(size_t(w * h * 4), 4), before = same;
  IP_Soften_Region(same.data(), 0, 30, 40, 30 + w - 1, 40 + h - 1);
  EXPECT_EQ(same, before) << "radius 0 returns the region unchanged";
  auto sharp = region(w, h, 100, IP_Sharpen_Region, 1);
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x)
      for (int k = 1; k < 4; ++k) ASSERT_EQ(sharp[size_t((y * w + x) * 4 + k)], 200) << x << ", " << y;
  // The visible picture is not touched.
  EXPECT_EQ(frameArea(), picture.bytes);
}

}  // namespace
