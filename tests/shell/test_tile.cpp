// Tiled pixel transfer: the tile offsets, the frame checks, the pointer addressing, and
// frames passed through the half-size frame area of an off-screen window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/error.h"
#include "shell/graphics_neighbours.h"
#include "shell/tile.h"

namespace {

// The frame geometry the frame store sets for a tiled W x H frame centred at (cx, cy).
void setFrame(int w, int h, int cx = 640, int cy = 512) {
  FrameWidth = int16_t(w);
  FrameHeight = int16_t(h);
  Tiles = 2;
  FrameBufferCX = int16_t(cx);
  FrameBufferCY = int16_t(cy);
  FrameBufferX = int16_t(cx - w / 4);
  FrameBufferY = int16_t(cy - h / 4);
  FrameBufferXX = int16_t(FrameBufferX + w / 2 - 1);
  FrameBufferYY = int16_t(FrameBufferY + h / 2 - 1);
}

TEST(Tiles, OffsetsOfAFilmFrame) {
  setFrame(2048, 1556);
  TileInit();
  EXPECT_EQ(TilePanX, 512);
  EXPECT_EQ(TilePanY, 389);
  struct Case {
    const char* name;
    uint32_t got, want;
  } cases[] = {
      {"32_1", TileOffset_32_1, 0},
      {"32_15", TileOffset_32_15, 796672},
      {"32_2", TileOffset_32_2, 1024},
      {"32_25", TileOffset_32_25, 797696},
      {"32_3", TileOffset_32_3, 1593344},
      {"32_35", TileOffset_32_35, 2390016},
      {"32_4", TileOffset_32_4, 1594368},
      {"32_45", TileOffset_32_45, 2391040},
      {"24_3", TileOffset_24_3, 1195008},
      {"24_15", TileOffset_24_15, 597504},
      {"24_45", TileOffset_24_45, 1793280},
      {"8_3", TileOffset_8_3, 398336},
      {"8_2", TileOffset_8_2, 256},
      {"8_45", TileOffset_8_45, 597760},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  EXPECT_EQ(TileMarginX, FrameBufferX - 16);
  EXPECT_EQ(TileMarginYY, FrameBufferYY + 16);
}

TEST(Tiles, RefusesFramesThatCannotBeTiled) {
  struct Case {
    int w, h, error;
  } cases[] = {{2056, 1556, 90}, {2048, 2052, 91}, {2044, 1556, 92}, {2048, 1558, 93}};
  for (const auto& c : cases) {
    setFrame(c.w, c.h);
    try {
      TileInit();
      ADD_FAILURE() << c.w << "x" << c.h << " accepted";
    } catch (const ErrorUnwind& e) {
      EXPECT_EQ(e.number, c.error);
      EXPECT_TRUE(e.fatal);
    }
  }
  // Without tiling nothing is checked.
  setFrame(2056, 1556);
  Tiles = 0;
  EXPECT_NO_THROW(TileInit());
}

TEST(Tiles, PointerAddressesTheFramePixelShown) {
  setFrame(2048, 1556);
  TileInit();
  uint8_t* base = nullptr;
  PointerX = int16_t(FrameBufferX + 10);
  PointerY = int16_t(FrameBufferY + 20);
  struct Case {
    int32_t tiles, current;
    int64_t x, y;  // frame pixel
  } cases[] = {
      {2, 0, 10, 20},          {2, 3, 10, 20},          {2, 1, 10 + 512, 20 + 389},
      {2, 2, 20, 40},          {2, 4, 10 + 1024, 20},   {2, 5, 10, 20 + 778},
      {2, 6, 10 + 1024, 20 + 778}, {0, 2, 10, 20},
  };
  for (const auto& c : cases) {
    Tiles = c.tiles;
    TileCurrent = c.current;
    EXPECT_EQ(TilePointerColor(base) - base, 3 * (c.y * 2048 + c.x)) << "mode " << c.current;
  }
  Tiles = 2;
}

// A headless window of the default screen, frame area drawn and read in the back buffer.
class TileTransfer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    irisgl::setScreenSize(1280, 1024);
    prefposition(0, 1279, 0, 1023);
    noborder();
    winopen("tiles");
    RGBmode();
    doublebuffer();
    gconfig();
    viewport(0, 1279, 0, 1023);
    ortho2(-0.5f, 1279.5f, -0.5f, 1023.5f);
    frontbuffer(FALSE);
    backbuffer(TRUE);
    readsource(SRC_BACK);
  }
};

// A frame of the pixel size whose every byte depends on its place.
std::vector<uint8_t> frame(int w, int h, int bits) {
  size_t n = px::rowBytes(size_t(w), bits) * size_t(h);
  std::vector<uint8_t> f(n);
  for (size_t i = 0; i < n; ++i) f[i] = uint8_t(i * 2654435761u >> 13);
  return f;
}

TEST_F(TileTransfer, QuadrantsWrittenAndReadBackGiveTheFrame) {
  setFrame(2048, 1556);
  TileInit();
  for (int bits : {32, 24, 8}) {
    SCOPED_TRACE(bits);
    auto in = frame(2048, 1556, bits);
    std::vector<uint8_t> out(in.size(), 0);
    for (int16_t mode = 3; mode <= 6; ++mode) {
      lrectwriteBuffer(in.data(), mode, int16_t(bits));
      lrectreadBuffer(out.data(), mode, int16_t(bits));
    }
    EXPECT_TRUE(in == out) << "first difference at byte "
                           << std::mismatch(in.begin(), in.end(), out.begin()).first - in.begin();
  }
}

TEST_F(TileTransfer, PanWindowAndHalfSize) {
  setFrame(2048, 1556);
  TileInit();
  TilePanX = 300;  // 24-bit windows start at a multiple of 4 pixels
  TilePanY = 100;
  const int w = 2048;
  for (int bits : {32, 24}) {
    SCOPED_TRACE(bits);
    auto in = frame(2048, 1556, bits);
    std::vector<uint8_t> out(in.size(), 0);
    lrectwriteBuffer(in.data(), 1, int16_t(bits));
    lrectreadBuffer(out.data(), 1, int16_t(bits));
    size_t bpp = size_t(bits / 8);
    int wrong = 0;
    for (int y = 0; y < 778; ++y) {
      size_t at = (size_t(y + 100) * w + 300) * bpp;
      if (std::memcmp(&in[at], &out[at], 1024 * bpp) != 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "rows of the pan window differ";
  }

  // Half size shows every second pixel; mode 0x102 writes a half-size buffer unzoomed.
  auto in = frame(2048, 1556, 32);
  std::vector<uint32_t> area(1024 * 778);
  lrectwriteBuffer(in.data(), 2, 32);
  pixmode(PM_SIZE, 32);
  lrectread(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, area.data());
  const uint8_t* a = reinterpret_cast<const uint8_t*>(area.data());
  int wrong = 0;
  for (int y = 0; y < 778; ++y)
    for (int x = 0; x < 1024; ++x)
      if (std::memcmp(&a[4 * (size_t(y) * 1024 + x)], &in[4 * (size_t(2 * y) * w + 2 * x)], 4))
        ++wrong;
  EXPECT_EQ(wrong, 0);
  std::vector<uint32_t> back(1024 * 778);
  lrectwriteBuffer(area.data(), 0x102, 32);
  lrectreadBuffer(back.data(), 0, 32);
  EXPECT_TRUE(area == back);

  // Other pixel sizes write nothing.
  std::vector<uint32_t> before(1024 * 778), after(1024 * 778);
  lrectread(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, before.data());
  std::vector<uint8_t> sixteen(2048 * 1556 * 2, 0x5a);
  lrectwriteBuffer(sixteen.data(), 3, 16);
  lrectread(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, after.data());
  EXPECT_TRUE(before == after);
}

}  // namespace
