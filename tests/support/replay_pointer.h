// The pointer as the program reads it while a replay script drives it: the mouse valuators and
// the left button, polled, the button down reading as pressure Down. A drag loop that never
// sees the script's release ends its process (status 5) after a bounded number of polls
// instead of spinning.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/irisgl/gl.h"

template <int16_t Down>
void ReplayPointer(int16_t* x, int16_t* y, int16_t* pressure) {
  static int polls = 0;
  if (++polls > 5000) {
    std::fprintf(stderr, "[the drag never ended]\n");
    std::exit(5);
  }
  *x = int16_t(getvaluator(MOUSEX));
  *y = int16_t(getvaluator(MOUSEY));
  *pressure = getbutton(LEFTMOUSE) ? Down : int16_t(0);
}
