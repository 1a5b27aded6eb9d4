// A mark drawn into the back buffer before a drawing step, and whether the step left it: a
// page's items drawn before its picture survive the picture's clear only outside its window.
#pragma once

#include <cstdint>

#include "platform/irisgl/gl.h"

template <class Step>
bool BackBufferMarkSurvives(int32_t x, int32_t y, Step step) {
  frontbuffer(FALSE), backbuffer(TRUE), wmpack(0xffffffffu);
  cpack(0x00ff00ffu);
  rectfi(x - 5, y - 5, x + 4, y + 4);
  uint32_t mark = 0, after = 0;
  readsource(SRC_BACK);
  lrectread(x, y, x, y, &mark);
  step();
  readsource(SRC_BACK);
  lrectread(x, y, x, y, &after);
  return after == mark;
}
