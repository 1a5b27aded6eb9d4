// The paint cursor: the brush outline or crosshair left on the canvas under the pointer.
#pragma once

#include <cstdint>

// 1 while a cursor shape is shown on the canvas.
extern int32_t PaintCursor;

// Erases the cursor shown, if any, and records that none is shown.
void RemovePaintCursor();
