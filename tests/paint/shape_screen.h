// An off-screen screen for the geometry drawing tests: a W x H screen whose whole area is the
// canvas, a frame of the same size at zoom 1 (so screen and image pixels coincide), RGB
// graphics without a hardware accumulation buffer, the paint window's viewport 200 pixels
// beyond the left and bottom edges and the canvas projection; planes read back as packed
// colours (red in the low byte), bottom row first.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/display.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/show.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "tests/paint/keep.h"
#include "tests/support/offscreen.h"
#include "zevezazave/frameGeometry.h"

namespace shape_test {

using paint_test::Keep;

class ShapeScreen : public ::testing::Test {
 protected:
  explicit ShapeScreen(int w = 320, int h = 240) : W(w), H(h) {}
  const int W, H;
  Keep<int16_t> kfw{FrameWidth}, kfh{FrameHeight}, kpx{TilePanX}, kpy{TilePanY};
  Keep<int16_t> kcx{PaintFrameBufferX}, kcxx{PaintFrameBufferXX}, kcy{PaintFrameBufferY},
      kcyy{PaintFrameBufferYY}, kcw{PaintFrameBufferWidth}, kch{PaintFrameBufferHeight};
  Keep<int16_t> kbx{FrameBufferX}, kbxx{FrameBufferXX}, kby{FrameBufferY}, kbyy{FrameBufferYY};
  Keep<int16_t> kbw{FrameBufferWidth}, kbh{FrameBufferHeight};
  Keep<int32_t> ktiles{Tiles}, ktile{TileCurrent}, krgb{GraphicsRGB}, kacbuf{GraphicsAcbuf},
      kmx{GraphicsMaxX}, kmy{GraphicsMaxY}, kwide{PaintWideScreen}, kmenu{PaintMenu},
      kwin{WindowGID}, kzoom{PaintZoomNumeric.Value}, kpaintgid{PaintGID}, kpixels{FramePixelSize},
      kmask{MaskMode};
  // The canvas image rectangle the tests' zooms and frames set up, as it was before.
  Keep<int16_t> kix{PaintImageBufferX}, kixx{PaintImageBufferXX}, kiy{PaintImageBufferY},
      kiyy{PaintImageBufferYY}, kiw{PaintImageBufferWidth}, kih{PaintImageBufferHeight};
  Keep<void*> kip{IP_Buffer};
  Keep<int32_t*> kacc{IP_AcbufBuffer};
  Keep<uint8_t*> kz{PaintZBuffer}, kzd{PaintZDisplay}, kbd{PaintBackDisplay};

  void SetUp() override {
    gid_ = OffscreenWindowOpen(W, H, "shapes");
    ASSERT_GT(gid_, 0);
    WindowGID = gid_;
    GraphicsMaxX = W - 1;
    GraphicsMaxY = H - 1;
    GraphicsRGB = 1;
    GraphicsAcbuf = 0;
    Tiles = 0;
    PaintMenu = 0;
    PaintWideScreen = 0;
    PaintGID = -1;
    MaskMode = 0;
    PaintFrameBufferX = 0, PaintFrameBufferXX = int16_t(W - 1);
    PaintFrameBufferY = 0, PaintFrameBufferYY = int16_t(H - 1);
    PaintFrameBufferWidth = int16_t(W), PaintFrameBufferHeight = int16_t(H);
    FrameWidth = int16_t(W), FrameHeight = int16_t(H);
    FramePixelSize = W * H;
    FrameBufferX = 0, FrameBufferXX = int16_t(W - 1), FrameBufferY = 0, FrameBufferYY = int16_t(H - 1);
    FrameBufferWidth = int16_t(W), FrameBufferHeight = int16_t(H);
    TilePanX = TilePanY = 0;
    PaintZoomNumeric.Value = 1;
    TileCurrent = 1;
    p_setImageBufferCoord();
    ip_.assign(size_t(W) * H * 4, 0);
    zbuf_.assign(size_t(W) * H * 4, 0);
    acc_.assign(size_t(W) * H * 4, 0);
    IP_Buffer = ip_.data();
    PaintZBuffer = zbuf_.data();
    IP_AcbufBuffer = acc_.data();
    if (!inittables) p_initTable();
    viewport(-200, Screencoord(W - 1), -200, Screencoord(H - 1));
    scrmask(0, Screencoord(W - 1), 0, Screencoord(H - 1));
    p_setOrtho(0, 0);
    shademodel(GOURAUD);
    blendfunction(BF_ONE, BF_ZERO);
    wmpack(0xFFFFFFFF);
    for (auto plane : {0, 1, 2}) {
      target(plane);
      cpack(0);
      clear();
    }
    target(1);
  }
  void TearDown() override {
    wmpack(0xFFFFFFFF);
    // A canvas shown on reduced-colour graphics opens the paint window of its own.
    if (PaintGID != -1 && PaintGID != gid_) winclose(PaintGID);
    winclose(gid_);
  }

  // 0 front, 1 back, 2 z plane.
  static void target(int plane) {
    if (plane == 0) p_frontbufferActive();
    else if (plane == 1) p_backbufferActive();
    else p_zbufferActive();
  }
  // The packed colours of a plane (SRC_FRONT, SRC_BACK or SRC_ZBUFFER).
  std::vector<uint32_t> plane(int32_t source) const {
    std::vector<uint32_t> raw(size_t(W) * H);
    readsource(source);
    lrectread(0, 0, Screencoord(W - 1), Screencoord(H - 1), raw.data());
    for (auto& v : raw) v = px::load32(reinterpret_cast<const uint8_t*>(&v));
    return raw;
  }
  // Fills a plane with one packed colour.
  static void fill(int plane, uint32_t colour) {
    target(plane);
    wmpack(0xFFFFFFFF);
    cpack(colour);
    clear();
  }

  int32_t gid_ = 0;
  std::vector<uint8_t> ip_, zbuf_;
  std::vector<int32_t> acc_;
};

inline int red(uint32_t c) { return int(c & 0xFF); }
inline int green(uint32_t c) { return int(c >> 8 & 0xFF); }
inline int blue(uint32_t c) { return int(c >> 16 & 0xFF); }
inline int alpha(uint32_t c) { return int(c >> 24); }

}  // namespace shape_test
