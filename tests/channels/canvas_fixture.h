// An off-screen window for the canvas and channel-editor tests, with reading of its pixels
// and of the keys held.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"

class GlWindowTest : public ::testing::Test {
 protected:
  void Open(int width, int height) {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(width, height);
    prefposition(0, width - 1, 0, height - 1);
    noborder();
    gid_ = winopen("canvas");
    ASSERT_GT(gid_, 0);
    RGBmode();
    singlebuffer();
    gconfig();
    width_ = width;
    height_ = height;
  }
  void TearDown() override {
    for (Device d : {LEFTALTKEY, RIGHTALTKEY, LEFTCTRLKEY, RIGHTCTRLKEY})
      irisgl::detail::pushEvent(d, 0);
    if (gid_ > 0) winclose(gid_);
  }
  static void Hold(Device d, bool on) { irisgl::detail::pushEvent(d, on ? 1 : 0); }
  // Packed 0x00BBGGRR pixels, bottom row first (memory holds the bytes A, B, G, R).
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> px(size_t(width_) * size_t(height_));
    lrectread(0, 0, Screencoord(width_ - 1), Screencoord(height_ - 1), px.data());
    for (uint32_t& p : px) {
      const uint8_t* b = reinterpret_cast<const uint8_t*>(&p);
      p = uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16;
    }
    return px;
  }
  // The window cleared to `background` with only `text` written at its middle in `ink`, in
  // the current font: what one label looks like whole.
  std::vector<uint32_t> TextAlone(const char* text, const short background[3], const short ink[3]) const {
    viewport(0, Screencoord(width_ - 1), 0, Screencoord(height_ - 1));
    ortho2(-0.5f, float(width_) - 0.5f, -0.5f, float(height_) - 0.5f);
    c3s(background);
    clear();
    c3s(ink);
    cmov2(float(width_ / 2), float(height_ / 2));
    fmprstr(text);
    gflush();
    return Pixels();
  }
  uint32_t At(const std::vector<uint32_t>& px, int x, int y) const {
    return px[size_t(y) * size_t(width_) + size_t(x)];
  }
  static uint32_t Packed(const short c[3]) {
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
  }
  int32_t gid_ = 0;
  int width_ = 0, height_ = 0;
};
