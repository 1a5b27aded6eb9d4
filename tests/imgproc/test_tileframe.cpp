// The screen tiling on the off-screen graphics layer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "imgproc/ip.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "tests/imgproc/kernel_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Pixel transfers carry frame memory (bytes A, B, G, R); the test thinks in packed colours.
std::vector<uint32_t> toMemory(const std::vector<uint32_t>& packed) {
  // Each colour is stored through the bytes of its word, so lrectwrite gets the order of frame
  // memory whatever the host's integer order is.
  std::vector<uint32_t> words(packed.size());
  for (size_t i = 0; i < packed.size(); ++i) px::store32(reinterpret_cast<uint8_t*>(&words[i]), packed[i]);
  return words;
}
// The reverse of toMemory for one word. The mask drops the top byte, so an alpha value read back
// cannot fail a colour comparison.
uint32_t colourOf(uint32_t word) { return px::load32(reinterpret_cast<const uint8_t*>(&word)) & 0xffffff; }

TEST(TileFrame, FillsTheFrameAreaWithMeansOfTheBlocks) {
  unsetenv("DISPLAY");
  unsetenv("ZELKO_EVENTS");
  const int screenW = 96, screenH = 64, fw = 32, fh = 24;
  irisgl::setScreenSize(screenW, screenH);
  prefposition(0, screenW - 1, 0, screenH - 1);
  noborder();
  int32_t gid = winopen("tile");
  ASSERT_GT(gid, 0);
  RGBmode();
  doublebuffer();
  gconfig();
  setGeometry(fw, fh);
  // The area spans 40..71 by 30..53. The largest tile, 32 x 24 for the 1 x 1 case, ends at (31,
  // 23), so the corner and the frame area never overlap.
  FrameBufferX = 40, FrameBufferY = 30, FrameBufferXX = 40 + fw - 1, FrameBufferYY = 30 + fh - 1;

  struct Case {
    int16_t nx, ny;
  } cases[] = {{2, 2}, {4, 3}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny));
    // Each nx x ny block holds a base value plus offsets whose mean is a whole step.
    std::vector<uint32_t> picture(size_t(fw * fh));
    auto random = randomBytes(size_t(fw * fh), uint32_t(c.nx * 10 + c.ny));
    int n = c.nx * c.ny;
    for (int y = 0; y < fh; ++y)
      for (int x = 0; x < fw; ++x) {
        int bx = x / c.nx * c.nx, by = y / c.ny * c.ny;
        int k = (y - by) * c.nx + (x - bx);
        // The base comes from the block's first pixel and so is shared by the whole block. With n
        // = 12 the values run from 0 + 20 - 12 = 8 to 199 + 20 + 12 = 231, which fits a byte
        // without wrapping.
        int base = random[size_t(by * fw + bx)] % 200;
        int offset = n == 1 ? 0 : k == 0 ? n : k == 1 ? -n : 0;  // offsets sum to zero
        uint8_t v = uint8_t(base + 20 + offset);
        picture[size_t(y * fw + x)] = uint32_t(v) | uint32_t(255 - v) << 8 | uint32_t(v / 2) << 16;
      }
    // The corner of the front buffer shows something else; the back buffer's corner must get it.
    frontbuffer(TRUE);
    backbuffer(FALSE);
    scrmask(0, screenW - 1, 0, screenH - 1);
    cpack(0x00123456);
    clear();
    frontbuffer(FALSE);
    backbuffer(TRUE);
    cpack(0);
    clear();
    lrectwrite(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, toMemory(picture).data());

    IP_TileFrame(c.nx, c.ny);

    readsource(SRC_BACK);
    scrmask(0, screenW - 1, 0, screenH - 1);
    std::vector<uint32_t> area(size_t(fw * fh)), corner(size_t(fw * fh));
    lrectread(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, area.data());
    int tw = fw / c.nx, th = fh / c.ny;
    for (int y = 0; y < fh; ++y)
      for (int x = 0; x < fw; ++x) {
        // The tiles repeat one reduced picture. In the 4 x 3 case a tile is 8 wide, so x = 20
        // gives rx = 4, the mean of source columns 16 to 19.
        int rx = x % tw, ry = y % th;
        if (x >= c.nx * tw || y >= c.ny * th) continue;
        uint32_t expected = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          int sum = 0;
          for (int j = 0; j < c.ny; ++j)
            for (int i = 0; i < c.nx; ++i) sum += int(picture[size_t((ry * c.ny + j) * fw + rx * c.nx + i)] >> shift & 0xff);
          expected |= uint32_t(sum / n) << shift;
        }
        ASSERT_EQ(colourOf(area[size_t(y * fw + x)]), expected) << x << "," << y;
      }
    // Reading still comes from the back buffer, which was cleared to 0, so finding the front
    // buffer's colour here proves that the corner was copied across.
    lrectread(0, 0, Screencoord(tw - 1), Screencoord(th - 1), corner.data());
    for (int i = 0; i < tw * th; ++i) ASSERT_EQ(colourOf(corner[size_t(i)]), 0x123456u) << i;
  }
  winclose(gid);
}

}  // namespace
