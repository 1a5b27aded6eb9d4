#include "shell/viewer.h"

#include "platform/irisgl/gl.h"

int16_t ViewingFrameBufferX = 0, ViewingFrameBufferY = 0, ViewingFrameBufferXX = -1,
        ViewingFrameBufferYY = -1;

int32_t ViewingWindowShown() {
  return ViewingFrameBufferXX >= ViewingFrameBufferX && ViewingFrameBufferYY >= ViewingFrameBufferY;
}

void ViewingGraphicsFrameMask() {
  if (!ViewingWindowShown()) return;
  scrmask(ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY, ViewingFrameBufferYY);
}
