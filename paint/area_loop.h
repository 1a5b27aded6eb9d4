// The brush stroke loop in a screen area that is not the canvas (the palette area, the brush
// editor's image), and the edge replication of a smear dab whose source reached beyond the
// canvas image.
#pragma once

#include <cstdint>

// The M key bit of KeyboardStatus: held at the press, the area stroke paints in the current
// medium instead of solid colour.
constexpr int32_t PaintAreaMediumKey = 0x400;

// Paints one stroke inside the inclusive screen rectangle left..right, bottom..top (16-bit
// coordinates), taking samples from PointerFlowPaint until it gives 0; at the end the area of
// the front plane is copied into the back plane and the screen mask is left at the area.
void PaintAreaNow(int32_t left, int32_t right, int32_t bottom, int32_t top);

// The dab rectangle x1..x2, y1..y2 (inclusive) whose source crossed the edges of `direction`
// (1 top, 2 right, 4 bottom, 8 left, or the corners 3, 6, 9, 12) by dx columns and dy rows
// (plus one): the last row and column taken from inside are replicated over those beyond them,
// within the current drawing plane from the current read source. Other directions copy
// nothing. The zoom is reset to 1 and the screen mask to the canvas image.
void p_extendSmearBrush(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t direction, int32_t dx,
                        int32_t dy);
