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
// area is the rectangle (x, y)-(x + fw - 1, y + fh - 1). Going out of scope it closes the window
// (a screen of another size opens for a later test only once no window is left) and puts back
// the frame area and IP_Buffer, which the tests point at buffers of their own.
class FrameWindow {
 public:
  FrameWindow(int w, int h, int x, int y, int fw, int fh) {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(w, h);
    prefposition(0, Screencoord(w - 1), 0, Screencoord(h - 1));
    noborder();
    gid_ = winopen("colour");
    EXPECT_GT(gid_, 0);
    RGBmode();
    doublebuffer();
    gconfig();
    FrameBufferX = int16_t(x), FrameBufferY = int16_t(y);
    FrameBufferXX = int16_t(x + fw - 1), FrameBufferYY = int16_t(y + fh - 1);
    backbuffer(TRUE);
    frontbuffer(FALSE);
    readsource(SRC_BACK);
  }
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;
  ~FrameWindow() {
    if (gid_ > 0) winclose(gid_);
    FrameBufferX = frame_[0], FrameBufferY = frame_[1], FrameBufferXX = frame_[2], FrameBufferYY = frame_[3];
    IP_Buffer = buffer_;
  }

 private:
  int32_t gid_ = 0;
  int16_t frame_[4] = {FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY};
  decltype(IP_Buffer) buffer_ = IP_Buffer;
};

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
