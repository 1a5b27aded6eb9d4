// The paint canvas on the screen: the canvas redraw for the page shown and the graphics mode,
// the canvas item's display function and post-display hook, and the loading of the graphics
// back buffer and z-buffer with the planes the brush engine paints against.
#pragma once

#include <cstdint>

// Buffers that belong in the back buffer and the z-buffer while painting; null when none.
extern uint8_t *PaintBackDisplay, *PaintZDisplay;
// On the graphics page, 1 regenerates the geometry display at the next canvas redraw.
extern int32_t gRedrawGraphics;

void PaintDisplayCanvas();
// Display function of the canvas item: background when not wide, the canvas, the crop
// outline on the library page, then the item's hooks.
void PaintCanvasDisplay();
// After the menus are drawn: the colour-index canvas window opened when closed, then both
// planes loaded.
void PaintPostDisplay();
void SetupBackBuffer();
void SetupZBuffer();
// The alpha bytes of the image rectangle halved in place (top bit cleared), read from `source`.
void p_halveCanvasAlpha(int32_t source);
