// What the graphics set-up, the tiled transfer and the screens read of modules that arrive
// later: the frame geometry of the frame store, the video output area, the reel redraw
// request and reel drawing, the pointer position, the menu redraw and the viewer's frame
// mask. Until such a module is built, shell/graphics_neighbours.cpp gives its values weak definitions that the
// module's own (strong) definitions replace at link time; weak functions that are not linked
// are not called.
#pragma once

#include <cstdint>

// Frame store: frame size and the frame area on the screen.
extern int16_t FrameWidth, FrameHeight;
extern int16_t FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, FrameBufferCX,
    FrameBufferCY;
// Video output area.
extern int16_t VideoBufferX, VideoBufferY, VideoBufferXX, VideoBufferYY;
// Desktop: the reels must be drawn again.
extern int32_t ReelReDraw;

// Menu drawing, the rectangle pick of menu rows, the viewer and the debug switch.
void MenuDisplay() __attribute__((weak));
void MenuPickRect() __attribute__((weak));
void ViewingGraphicsFrameMask() __attribute__((weak));
extern int32_t Debug;

// Desktop reels.
int32_t ReelsVisible() __attribute__((weak));
void ReelDisplayAll() __attribute__((weak));
void ReelRedrawChanged() __attribute__((weak));
