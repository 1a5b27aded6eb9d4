// A small off-screen screen with one single-buffered RGB window covering it, under the
// pixel-centred projection (object (x, y) is the centre of pixel (x, y)), and a reader of
// the planes that does not go through the calls under test. ScreenTest is 64 x 48; tests
// that need more room take SizedScreenTest of their own size (the same size for every test
// of a program, since the screen is made again when the size changes).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"

// Opens the window covering a w x h screen, cleared to black with white current; answers
// its id (0 or less when it did not open).
inline int32_t openScreenWindow(int w, int h) {
  irisgl::setScreenSize(w, h);
  prefposition(0, w - 1, 0, h - 1);
  noborder();
  int32_t gid = winopen("test");
  if (gid <= 0) return gid;
  RGBmode();
  singlebuffer();
  gconfig();
  cpack(0);
  clear();
  cpack(0xffffffff);
  return gid;
}

template <int Width, int Height>
class SizedScreenTest : public ::testing::Test {
 protected:
  static constexpr int W = Width, H = Height;
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    gid_ = openScreenWindow(W, H);
    ASSERT_GT(gid_, 0);
  }
  void TearDown() override {
    winclose(gid_);
    glcompat(GLC_OLDPOLYGON, 1);
  }
  // Packed colour (0xAABBGGRR) of screen pixel (x, y) of a plane.
  static uint32_t at(int x, int y, irisgl::detail::Plane p = irisgl::detail::Plane::Front) {
    uint32_t v = 0;
    irisgl::detail::readPacked(p, x, y, 1, 1, &v);
    return v;
  }
  // Packed colour of what the screen shows at (x, y), overlays and cursor included.
  static uint32_t shown(int x, int y) {
    return irisgl::detail::composeScreen()[size_t(y) * W + size_t(x)];
  }
  int32_t gid_ = 0;
};

constexpr int kScreenW = 64, kScreenH = 48;
using ScreenTest = SizedScreenTest<kScreenW, kScreenH>;
