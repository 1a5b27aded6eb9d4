// The paint cursor: the brush outline (and the clone source's outline) or, in geometry mode, a
// dashed crosshair, left on the canvas under the pointer. It is drawn with exclusive-or in the
// pop-up planes, so drawing it again at the same place erases it; whatever redraws the canvas
// removes it first and draws it again after.
#pragma once

#include <cstdint>

// Where the cursor was last drawn or seen, and 1 while a cursor shape is shown there.
extern int16_t PaintCursorX, PaintCursorY;
extern int32_t PaintCursor;

// The shell's cursor hook while paint is shown: moves the cursor with the pointer over the
// canvas and takes it away when the pointer leaves.
void PaintCursorFunction();
// Draws the cursor at the pointer, erasing nothing first, and records it.
void DrawPaintCursor();
// Erases the cursor shown, if any, and records that none is shown.
void RemovePaintCursor();
