// The fill control: the flood fill at the pointer on the destination or the mask canvas, the
// boundary-colour pick that prepares a boundary fill, and the fill settings.
#pragma once

#include <cstdint>

extern int32_t PaintFillColourSpace;  // 0 RGB, 1 YUV
// Channel enables of the fills.
extern int32_t PaintFillChannelR, PaintFillChannelG, PaintFillChannelB, PaintFillChannelU,
    PaintFillChannelY, PaintFillChannelV;
// 1: boundary fill (up to the picked boundary colour); 0: range fill (over colours near the seed).
extern int32_t PaintBoundaryFill;
// 1 while the boundary colour follows the pointer over the canvas.
extern int32_t FillPickBoundary;
// 0: fills use the solid medium without the filter; 1: the current medium and filter.
extern int32_t FillMedium;

// The hard band and the soft ramp of the fill from the fill range and the softness percentage:
// band = trunc(range x (1 - s/100)), ramp = trunc(range x s/100), a negative range taken as 0.
void PaintFillBandAndRamp(int32_t range, int32_t softness, int32_t* band, int32_t* ramp);

// A canvas press in fill mode: the fill at the pointer (or, while the boundary colour is being
// picked, at the next press), with the undo copy taken first.
void PaintFillAt();
// The boundary toggle's action: on, a narrow boundary band (range 2, minimum 0, softness 0);
// off, the range fill's defaults (minimum 1, range 50, softness 100).
void PaintBoundaryFillAction();
// The picked boundary colour from the screen (or the mask) at (x, y): red, green and blue, or
// Y, U and V in YUV.
void PaintPickBoundaryColour(int16_t x, int16_t y);
