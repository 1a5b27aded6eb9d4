// A small canvas on an off-screen screen for the tests of the canvas display and read-back:
// a 160 x 120 screen whose whole area is the canvas, a frame of FW x FH pixels centred in it
// at zoom 1, no tiles, RGB graphics, drawing in the front buffer; or a large screen of the
// test's size, all canvas and frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imgproc/ip_buffer.h"
#include "paint/canvas.h"
#include "paint/cursor.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "tests/support/offscreen.h"
#include "zevezazave/frameGeometry.h"
#include "tests/paint/keep.h"

namespace canvas_test {

using paint_test::Keep;

// Random 32-bit frame memory of `pixels` pixels.
inline std::vector<uint8_t> randomPixels(size_t pixels, uint32_t seed) {
  std::vector<uint8_t> v(pixels * 4);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < v.size(); i += 4) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;  // xorshift: fast enough for film frames
    std::memcpy(&v[i], &x, 4);
  }
  return v;
}

class CanvasScreen : public ::testing::Test {
 protected:
  static constexpr int SW = 160, SH = 120;
  Keep<int16_t> kfw{FrameWidth}, kfh{FrameHeight}, kpx{TilePanX}, kpy{TilePanY};
  Keep<int16_t> kbx{FrameBufferX}, kbxx{FrameBufferXX}, kby{FrameBufferY}, kbyy{FrameBufferYY};
  Keep<int16_t> kbw{FrameBufferWidth}, kbh{FrameBufferHeight};
  Keep<int16_t> kcx{PaintFrameBufferX}, kcxx{PaintFrameBufferXX}, kcy{PaintFrameBufferY},
      kcyy{PaintFrameBufferYY}, kcw{PaintFrameBufferWidth}, kch{PaintFrameBufferHeight};
  Keep<int16_t> klx{LastPaintX}, kly{LastPaintY};
  Keep<int32_t> ktiles{Tiles}, ktile{TileCurrent}, krgb{GraphicsRGB}, kmx{GraphicsMaxX},
      kmy{GraphicsMaxY}, kwide{PaintWideScreen}, kmenu{PaintMenu}, kwin{WindowGID},
      kzoom{PaintZoomNumeric.Value}, khome{saveHomeValid}, kpaintgid{PaintGID};
  Keep<int32_t> kcursor{PaintCursor}, kpixels{FramePixelSize}, kbytes{FrameBufferSize};
  Keep<void*> kip{IP_Buffer};

  // The frame is fw x fh, centred on the screen.
  void setFrame(int fw, int fh) {
    FrameWidth = int16_t(fw);
    FrameHeight = int16_t(fh);
    FrameBufferX = int16_t((width_ - fw) / 2);
    FrameBufferXX = int16_t(FrameBufferX + fw - 1);
    FrameBufferY = int16_t((height_ - fh) / 2);
    FrameBufferYY = int16_t(FrameBufferY + fh - 1);
    FrameBufferWidth = int16_t(fw);
    FrameBufferHeight = int16_t(fh);
    // The frame's sizes, not those of a partition an earlier test opened: the save buffers copy
    // this many bytes.
    FramePixelSize = fw * fh;
    FrameBufferSize = FramePixelSize * 4;
  }
  void setZoom(int32_t z) {
    PaintZoomNumeric.Value = z;
    TileCurrent = z >= 1 ? 1 : 2;
    p_setImageBufferCoord();
  }

  void SetUp() override {
    gid_ = OffscreenWindowOpen(SW, SH, "canvas");
    ASSERT_GT(gid_, 0);
    screenSetUp(SW, SH);
    setFrame(40, 30);
    setZoom(1);
  }
  // A w x h screen instead of the small one, all of it the canvas, its frame as large.
  void largeScreen(int w, int h) {
    winclose(gid_);
    gid_ = OffscreenWindowOpen(w, h, "canvas");
    ASSERT_GT(gid_, 0);
    screenSetUp(w, h);
    setFrame(w, h);
    setZoom(1);
  }
  void screenSetUp(int w, int h) {
    width_ = w, height_ = h;
    WindowGID = gid_;
    GraphicsMaxX = int32_t(w - 1);
    GraphicsMaxY = int32_t(h - 1);
    GraphicsRGB = 1;
    ortho2(-0.5f, float(w) - 0.5f, -0.5f, float(h) - 0.5f);
    frontbuffer(TRUE);
    backbuffer(FALSE);
    readsource(SRC_FRONT);
    cpack(0);
    clear();
    // No paint cursor left in the pop-up planes by an earlier test.
    drawmode(PUPDRAW);
    color(0);
    clear();
    drawmode(NORMALDRAW);
    PaintCursor = 0;
    Tiles = 0;
    PaintMenu = 0;
    PaintWideScreen = 0;
    PaintGID = -1;
    PaintFrameBufferX = 0;
    PaintFrameBufferXX = int16_t(w - 1);
    PaintFrameBufferY = 0;
    PaintFrameBufferYY = int16_t(h - 1);
    PaintFrameBufferWidth = int16_t(w);
    PaintFrameBufferHeight = int16_t(h);
    ip_.assign(size_t(w) * size_t(h) * 4, 0);
    IP_Buffer = ip_.data();
    TilePanX = TilePanY = 0;
  }
  void TearDown() override {
    scrmask(0, Screencoord(width_ - 1), 0, Screencoord(height_ - 1));
    // A canvas shown on reduced-colour graphics opens the paint window of its own.
    if (PaintGID != -1 && PaintGID != gid_) winclose(PaintGID);
    winclose(gid_);
  }

  // Packed colours of the screen rectangle (x0, y0) .. (x1, y1) of the front buffer.
  static std::vector<uint32_t> screen(int x0, int y0, int x1, int y1) {
    std::vector<uint32_t> raw(size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1));
    readsource(SRC_FRONT);
    lrectread(Screencoord(x0), Screencoord(y0), Screencoord(x1), Screencoord(y1), raw.data());
    std::vector<uint32_t> packed(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
      packed[i] = px::load32(reinterpret_cast<const uint8_t*>(&raw[i]));
    return packed;
  }
  static std::vector<uint32_t> imageArea() {
    return screen(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY);
  }

  int32_t gid_ = 0;
  int width_ = SW, height_ = SH;
  std::vector<uint8_t> ip_;
};

}  // namespace canvas_test
