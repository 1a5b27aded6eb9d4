// A single-buffered RGB window filling a screen of w x h pixels, in pixel coordinates, with
// the shell's screen limits set to it: the shell's drawing tests' window.
#pragma once

#include <cstdint>

#include "shell/graphics.h"
#include "tests/support/offscreen.h"

inline int32_t OpenScreenWindow(const char* name, int w, int h) {
  const int32_t gid = OffscreenWindowOpen(w, h, name, false);
  GraphicsMaxX = w - 1;
  GraphicsMaxY = h - 1;
  ortho2(-0.5f, float(w) - 0.5f, -0.5f, float(h) - 0.5f);
  return gid;
}
