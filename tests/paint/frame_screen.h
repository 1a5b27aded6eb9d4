// A screen the size of the frame for the tests of the canvas composites and read-back: the
// whole screen is the canvas and the image at zoom 1, no tiles, RGB graphics; the frame
// geometry (pixel count, buffer size) and IP_Buffer follow the frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imgproc/ip_buffer.h"
#include "paint/canvas.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/keep.h"
#include "tests/support/offscreen.h"
#include "zevezazave/frameGeometry.h"

namespace frame_screen {

using paint_test::Keep;
using Bytes = std::vector<uint8_t>;

class FrameScreen : public ::testing::Test {
 protected:
  explicit FrameScreen(int w = 64, int h = 48) : W(w), H(h) {}
  const int W, H;
  Keep<int16_t> kfw{FrameWidth}, kfh{FrameHeight}, kpx{TilePanX}, kpy{TilePanY};
  Keep<int16_t> kbx{FrameBufferX}, kbxx{FrameBufferXX}, kby{FrameBufferY}, kbyy{FrameBufferYY};
  Keep<int16_t> kbw{FrameBufferWidth}, kbh{FrameBufferHeight};
  Keep<int16_t> kcx{PaintFrameBufferX}, kcxx{PaintFrameBufferXX}, kcy{PaintFrameBufferY},
      kcyy{PaintFrameBufferYY}, kcw{PaintFrameBufferWidth}, kch{PaintFrameBufferHeight};
  Keep<int32_t> ktiles{Tiles}, ktile{TileCurrent}, krgb{GraphicsRGB}, kmx{GraphicsMaxX}, kmy{GraphicsMaxY},
      kwide{PaintWideScreen}, kmenu{PaintMenu}, kwin{WindowGID}, kzoom{PaintZoomNumeric.Value}, kpaintgid{PaintGID},
      kpixels{FramePixelSize}, kbytes{FrameBufferSize};
  Keep<void*> kip{IP_Buffer};

  void SetUp() override {
    gid_ = OffscreenWindowOpen(W, H, "frame");
    ASSERT_GT(gid_, 0);
    WindowGID = PaintGID = gid_;
    GraphicsMaxX = W - 1, GraphicsMaxY = H - 1;
    GraphicsRGB = 1;
    ortho2(-0.5f, float(W) - 0.5f, -0.5f, float(H) - 0.5f);
    // The screen outlives its windows: every plane starts clear, alpha too, whatever an
    // earlier test of this size drew.
    wmpack(0xffffffff);
    cpack(0);
    for (void (*plane)() : {p_zbufferActive, p_backbufferActive, p_frontbufferActive}) plane(), clear();
    readsource(SRC_FRONT);
    Tiles = 0;
    PaintMenu = 0;
    PaintWideScreen = 0;
    FrameWidth = int16_t(W), FrameHeight = int16_t(H);
    FrameBufferX = PaintFrameBufferX = 0, FrameBufferXX = PaintFrameBufferXX = int16_t(W - 1);
    FrameBufferY = PaintFrameBufferY = 0, FrameBufferYY = PaintFrameBufferYY = int16_t(H - 1);
    FrameBufferWidth = PaintFrameBufferWidth = int16_t(W), FrameBufferHeight = PaintFrameBufferHeight = int16_t(H);
    FramePixelSize = W * H;
    FrameBufferSize = FramePixelSize * 4;
    ip_.assign(size_t(FrameBufferSize), 0);
    IP_Buffer = ip_.data();
    TilePanX = TilePanY = 0;
    PaintZoomNumeric.Value = 1;
    TileCurrent = 1;
    p_setImageBufferCoord();
  }
  void TearDown() override {
    scrmask(0, Screencoord(W - 1), 0, Screencoord(H - 1));
    blendfunction(BF_ONE, BF_ZERO);
    wmpack(0xffffffff);
    winclose(gid_);
  }

  Bytes frame(uint32_t seed) const { return canvas_test::randomPixels(size_t(W) * H, seed); }
  // A frame of one packed colour 0xAABBGGRR.
  Bytes uniform(uint32_t packed) const {
    Bytes b(size_t(W) * H * 4);
    for (size_t i = 0; i < b.size(); i += 4) px::store32(&b[i], packed);
    return b;
  }
  // Fills a plane (SRC_FRONT, SRC_BACK, SRC_ZBUFFER) with a frame.
  void fillPlane(int32_t plane, const Bytes& pixels) {
    if (plane == SRC_FRONT) p_frontbufferActive();
    if (plane == SRC_BACK) p_backbufferActive();
    if (plane == SRC_ZBUFFER) p_zbufferActive();
    wmpack(0xffffffff);
    lrectwrite(0, 0, Screencoord(W - 1), Screencoord(H - 1), reinterpret_cast<const uint32_t*>(pixels.data()));
    p_frontbufferActive();
  }
  Bytes readPlane(int32_t plane) const {
    Bytes b(size_t(W) * H * 4);
    readsource(plane);
    lrectread(0, 0, Screencoord(W - 1), Screencoord(H - 1), reinterpret_cast<uint32_t*>(b.data()));
    readsource(SRC_FRONT);
    return b;
  }
  // The packed colour of pixel i of a frame.
  static uint32_t at(const Bytes& b, size_t i) { return px::load32(&b[i * 4]); }

  int32_t gid_ = 0;
  Bytes ip_;
};

}  // namespace frame_screen
