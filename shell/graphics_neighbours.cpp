// Weak stand-ins for the values of shell/graphics_neighbours.h; the owning modules define
// them for real.
#include "shell/graphics_neighbours.h"

#define ZELKO_WEAK __attribute__((weak))

ZELKO_WEAK int16_t FrameWidth = 0;
ZELKO_WEAK int16_t FrameHeight = 0;
ZELKO_WEAK int16_t FrameBufferX = 0;
ZELKO_WEAK int16_t FrameBufferY = 0;
ZELKO_WEAK int16_t FrameBufferXX = 0;
ZELKO_WEAK int16_t FrameBufferYY = 0;
ZELKO_WEAK int16_t FrameBufferCX = 0;
ZELKO_WEAK int16_t FrameBufferCY = 0;
ZELKO_WEAK int16_t VideoBufferX = 0;
ZELKO_WEAK int16_t VideoBufferY = 0;
ZELKO_WEAK int16_t VideoBufferXX = 0;
ZELKO_WEAK int16_t VideoBufferYY = 0;
ZELKO_WEAK int32_t ReelReDraw = 0;
ZELKO_WEAK int32_t Debug = 0;
