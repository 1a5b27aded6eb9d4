// The image viewer as the graphics set-up and the icons see it: the window of the current
// viewer and the screen mask to it. The viewers themselves arrive with the modules that
// open them.
#pragma once

#include <cstdint>

// The current viewer's window (left, bottom, right, top); empty (right < left) until a
// viewer is made current.
extern int16_t ViewingFrameBufferX, ViewingFrameBufferY, ViewingFrameBufferXX,
    ViewingFrameBufferYY;

// Screen mask = the current viewer's window; with no current viewer the mask stays.
void ViewingGraphicsFrameMask();
// 1 when a viewer is current and has a window.
int32_t ViewingWindowShown();
