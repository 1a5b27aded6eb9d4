// Helpers of the colour-kernel tests: an off-screen window with a frame area, and pictures
// moved between frame memory and the screen.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "imgproc/ip.h"
#include "platform/irisgl/gl.h"
#include "tests/imgproc/kernel_fixture.h"
#include "zevezazave/frameGeometry.h"

// A double-buffered RGB window of w x h on an off-screen screen of the same size; the frame
// area is the rectangle (x, y)-(x + fw - 1, y + fh - 1).
inline void openFrameWindow(int w, int h, int x, int y, int fw, int fh) {
  unsetenv("DISPLAY");
  unsetenv("ZELKO_EVENTS");
  irisgl::setScreenSize(w, h);
  prefposition(0, Screencoord(w - 1), 0, Screencoord(h - 1));
  noborder();
  ASSERT_GT(winopen("colour"), 0);
  RGBmode();
  doublebuffer();
  gconfig();
  FrameBufferX = int16_t(x), FrameBufferY = int16_t(y);
  FrameBufferXX = int16_t(x + fw - 1), FrameBufferYY = int16_t(y + fh - 1);
  backbuffer(TRUE);
  frontbuffer(FALSE);
  readsource(SRC_BACK);
}

// A 32-bit picture (bytes A, B, G, R a pixel) written at (x, y) of the back buffer, and read back.
inline void putPicture(const std::vector<uint8_t>& picture, int x, int y, int w, int h) {
  wmpack(0xFFFFFFFF);
  pixmode(PM_SIZE, 32);
  scrmask(0, 2047, 0, 2047);
  lrectwrite(Screencoord(x), Screencoord(y), Screencoord(x + w - 1), Screencoord(y + h - 1),
             reinterpret_cast<const uint32_t*>(picture.data()));
}
inline std::vector<uint8_t> getPicture(int x, int y, int w, int h) {
  std::vector<uint8_t> picture(size_t(w) * size_t(h) * 4);
  pixmode(PM_SIZE, 32);
  lrectread(Screencoord(x), Screencoord(y), Screencoord(x + w - 1), Screencoord(y + h - 1),
            reinterpret_cast<uint32_t*>(picture.data()));
  return picture;
}
