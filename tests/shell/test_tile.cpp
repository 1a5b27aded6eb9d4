// Tiled pixel transfer: the tile offsets, the frame checks, the pointer addressing, and
// frames passed through the half-size frame area of an off-screen window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "zevezazave/frameGeometry.h"
#include "shell/pointer.h"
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
  std::vector<uint8_t> frame24(size_t(2048) * 1556 * 3);
  uint8_t* base = frame24.data();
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
    gid_ = winopen("tiles");
    RGBmode();
    doublebuffer();
    gconfig();
    viewport(0, 1279, 0, 1023);
    ortho2(-0.5f, 1279.5f, -0.5f, 1023.5f);
    frontbuffer(FALSE);
    backbuffer(TRUE);
    readsource(SRC_BACK);
  }
  // A screen of another size opens for a later suite only once no window is left.
  static void TearDownTestSuite() { winclose(gid_); }
  static inline int32_t gid_ = 0;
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

// Which frame pixels each mode shows at the frame area's corners: the quadrants are those
// the menu names, the 0x100 bit is dropped, and without tiling every mode writes and reads
// a buffer of the frame area's size.
TEST_F(TileTransfer, EachModeShowsItsPartOfTheFrame) {
  const int w = 256, h = 128;  // frame area 128 x 64
  const size_t areaPixels = size_t(w / 2) * (h / 2);
  setFrame(w, h);
  TileInit();
  auto in = frame(w, h, 32);
  auto pixelAt = [&](size_t i) {
    uint32_t v;
    std::memcpy(&v, &in[4 * i], 4);
    return v;
  };
  struct Case {
    int32_t tiles;
    int16_t mode;
    int x0, y0;  // frame pixel shown at the area's lower left corner; -1: nothing written
  } cases[] = {
      {2, 3, 0, 0},     {2, 4, w / 2, 0},         {2, 5, 0, h / 2}, {2, 6, w / 2, h / 2},
      {2, 0x103, 0, 0}, {2, 0x106, w / 2, h / 2}, {2, 7, -1, -1},   {2, 1, w / 4, h / 4},
      {0, 2, 0, 0},     {0, 6, 0, 0},             {0, 1, 0, 0},
  };
  const uint32_t marker = 0x01020304;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tiles " << c.tiles << " mode " << c.mode);
    Tiles = c.tiles;
    TilePanX = int16_t(w / 4);
    TilePanY = int16_t(h / 4);
    std::vector<uint32_t> fill(areaPixels, marker), area(areaPixels);
    pixmode(PM_SIZE, 32);
    lrectwrite(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, fill.data());
    lrectwriteBuffer(in.data(), c.mode, 32);
    lrectread(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, area.data());
    if (c.x0 < 0) {
      EXPECT_TRUE(area == fill) << "something was written";
      continue;
    }
    // Indexes into the frame of the area's first and last pixels.
    size_t first = size_t(c.y0) * w + c.x0;
    size_t last = c.tiles ? size_t(c.y0 + h / 2 - 1) * w + c.x0 + w / 2 - 1 : areaPixels - 1;
    EXPECT_EQ(area[0], pixelAt(first));
    EXPECT_EQ(area.back(), pixelAt(last));

    // Reading back puts the area into the same place of the buffer.
    if (c.mode & 0x100) continue;  // reads know no 0x100 bit
    std::vector<uint32_t> back(size_t(w) * h, marker);
    lrectreadBuffer(back.data(), c.mode, 32);
    EXPECT_EQ(back[first], area[0]);
    EXPECT_EQ(back[last], area.back());
    if (last + 1 < back.size()) {
      EXPECT_EQ(back[last + 1], marker) << "read past the area";
    }
  }
  Tiles = 2;
}

TEST_F(TileTransfer, PanWindowAndHalfSize) {
  setFrame(2048, 1556);
  TileInit();
  TilePanX = 300;  // 24-bit windows start at a multiple of 4 pixels
  TilePanY = 100;
  const int w = 2048;
  for (int bits : {32, 24, 8}) {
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

// A pan window written moved by (dx, dy) shows the same frame rows as unmoved, each window row
// k on screen row Y + dy + k; the 24-bit window's two strips must meet at the moved row, and
// at the top pan no strip may read past the frame.
TEST_F(TileTransfer, MovedPanWindowShowsTheWindowMoved) {
  const int w = 256, h = 128;  // frame area 128 x 64
  setFrame(w, h);
  TileInit();
  struct Case {
    int16_t dx, dy, panY;
  } cases[] = {{0, 0, 32}, {0, 10, 32}, {0, -10, 32}, {6, -3, 32}, {0, 10, h / 2}, {0, -10, 0}};
  for (int bits : {24, 32, 8}) {
    const auto in = frame(w, h, bits);
    const size_t frameRow = px::rowBytes(size_t(w), bits), bpp = size_t(bits / 8);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << bits << " bits, dx " << c.dx << " dy " << c.dy
                                      << " pan y " << c.panY);
      TilePanX = 64;
      TilePanY = c.panY;
      scrmask(0, 1279, 0, 1023);
      cpack(0);
      clear();
      lrectwriteBufferAt(in.data(), 1, int16_t(bits), c.dx, c.dy);
      std::vector<uint8_t> shown(px::rowBytes(size_t(w / 2), bits));
      int wrong = 0;
      for (int k = 0; k < h / 2; ++k) {
        const Screencoord y = Screencoord(FrameBufferY + c.dy + k);
        pixmode(PM_SIZE, bits);
        lrectread(Screencoord(FrameBufferX + c.dx), y, Screencoord(FrameBufferXX + c.dx), y,
                  reinterpret_cast<uint32_t*>(shown.data()));
        const uint8_t* want = &in[size_t(c.panY + k) * frameRow + size_t(TilePanX) * bpp];
        if (std::memcmp(shown.data(), want, size_t(w / 2) * bpp) != 0 && wrong++ < 3)
          ADD_FAILURE() << "window row " << k << " does not show frame row " << c.panY + k;
      }
      pixmode(PM_SIZE, 32);
      EXPECT_EQ(wrong, 0);
    }
  }
  TilePanX = int16_t(w / 4);
  TilePanY = int16_t(h / 4);
}

}  // namespace
