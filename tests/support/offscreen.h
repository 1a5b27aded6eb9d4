// An off-screen window the whole size of a screen of the given size, borderless, in RGB mode
// and double-buffered (or single-buffered), as the tests that draw open it.
#pragma once

#include <stdlib.h>

#include <cstdint>

#include "platform/irisgl/gl.h"

inline int32_t OffscreenWindowOpen(int width, int height, const char* name, bool doubleBuffered = true) {
  unsetenv("DISPLAY");
  unsetenv("ZELKO_EVENTS");
  irisgl::setScreenSize(width, height);
  prefposition(0, width - 1, 0, height - 1);
  noborder();
  const int32_t gid = winopen(name);
  RGBmode();
  if (doubleBuffered)
    doublebuffer();
  else
    singlebuffer();
  gconfig();
  return gid;
}
