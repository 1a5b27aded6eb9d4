// A single-buffered RGB window filling a screen of w x h pixels, in pixel coordinates, with
// the shell's screen limits set to it: the drawing tests' window.
#pragma once

#include <stdlib.h>

#include <cstdint>

#include "platform/irisgl/gl.h"
#include "shell/graphics.h"

inline int32_t OpenScreenWindow(const char* name, int w, int h) {
  unsetenv("DISPLAY");
  irisgl::setScreenSize(w, h);
  prefposition(0, w - 1, 0, h - 1);
  noborder();
  const int32_t gid = winopen(name);
  RGBmode();
  singlebuffer();
  gconfig();
  GraphicsMaxX = w - 1;
  GraphicsMaxY = h - 1;
  ortho2(-0.5f, float(w) - 0.5f, -0.5f, float(h) - 0.5f);
  return gid;
}
