// An off-screen window for the graphics-hardware kernels: the frame area at (FrameX, FrameY),
// the alternate-row fill patterns the graphics set-up defines, the shell's state the kernels
// read, and frames in and out of the back buffer.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "imgproc/ip.h"
#include "platform/irisgl/gl.h"
#include "base/neighbours.h"
#include "tests/imgproc/kernel_fixture.h"
#include "zevezazave/frameGeometry.h"

struct GraphicsWindow {
  static constexpr int ScreenWidth = 128, ScreenHeight = 96;
  int32_t gid = 0;
  int32_t acbuf = 0, alpha = 1, tile = 0;
  int32_t standard = 1, dominance = 0;
  int16_t videoY = 0;

  GraphicsWindow(int width, int height, int depth, int16_t x = 20, int16_t y = 10) {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(ScreenWidth, ScreenHeight);
    prefposition(0, ScreenWidth - 1, 0, ScreenHeight - 1);
    noborder();
    gid = winopen("kernels");
    RGBmode();
    doublebuffer();
    gconfig();
    static const uint16_t odd[16] = {0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0,
                                     0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0};
    static const uint16_t even[16] = {0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF,
                                      0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF};
    defpattern(2, 16, odd);
    defpattern(3, 16, even);
    setGeometry(width, height, depth);
    Tiles = 0;
    FrameBufferX = x, FrameBufferY = y;
    FrameBufferXX = int16_t(x + width - 1), FrameBufferYY = int16_t(y + height - 1);
    videoY = y;
    IpNeighbours = IpNeighbourHooks{};
    IpNeighbours.GraphicsAcbuf = &acbuf;
    IpNeighbours.GraphicsAlpha = &alpha;
    IpNeighbours.TileCurrent = &tile;
    BaseNeighbours.VideoStandard = &standard;
    BaseNeighbours.VideoFieldDominance = &dominance;
    BaseNeighbours.VideoBufferY = &videoY;
    // Nothing of an earlier kernel left in the back buffer.
    backbuffer(TRUE);
    frontbuffer(FALSE);
    readsource(SRC_BACK);
    wmpack(0xFFFFFFFFu);
    scrmask(0, ScreenWidth - 1, 0, ScreenHeight - 1);
    cpack(0);
    clear();
  }
  ~GraphicsWindow() {
    if (gid > 0) winclose(gid);
    IpNeighbours = IpNeighbourHooks{};
    BaseNeighbours = BaseNeighbourHooks{};
  }
  bool open() const { return gid > 0; }
};
