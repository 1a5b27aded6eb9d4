// The off-screen window of a benchmark that draws: opened once, at the size given, in RGB
// mode and single-buffered.
#pragma once

#include <cstdlib>

#include "platform/irisgl/gl.h"

inline void BenchScreenOpen(int width, int height) {
  static bool open = false;
  if (open) return;
  open = true;
  unsetenv("DISPLAY");
  unsetenv("ZELKO_EVENTS");
  irisgl::setScreenSize(width, height);
  prefposition(0, width - 1, 0, height - 1);
  winopen("bench");
  RGBmode();
  singlebuffer();
  gconfig();
}
