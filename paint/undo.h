// The one-level undo of the canvas and the mask, and the composites shown while painting: the
// destination with the mask laid over it in MaskColor, and the show image mixed half and half
// over the destination. Each composite has a screen form (the graphics hardware, RGB graphics)
// and a buffer form (in memory in colour-index graphics, through the z-buffer plane in RGB).
#pragma once

#include <cstdint>

// Menu action: swaps the canvas and the mask with their undo copies (a second undo swaps
// back); on the graphics page the stroke list too.
void PaintUndo();
// Exchanges the mask and/or the canvas (by MaskMode and PaintBoth) with their undo copies.
void PaintSwapUndo();

// Draws the destination with the mask tint on the screen canvas. fromScreen 1: the screen
// already shows the mask as grey, whose green becomes the tint strength, and the result is read
// back into target; fromScreen 0: the destination (when drawDestination) and the mask buffer's
// red are drawn first. useZoom 1 draws through the zoom path.
void PaintMakeDestMaskScreen(int32_t drawDestination, int32_t useZoom, int32_t fromScreen, const uint8_t* destination,
                             uint8_t* target, const uint8_t* mask);
// target = destination tinted by MaskColor where the mask (byte maskByte of each mask pixel in
// memory) is set, at half strength under PaintShowTransp; destination is left as it is. The
// colour argument is not read. In memory the alpha bytes of target are not written.
void PaintMakeDestMaskBuffer(const uint8_t* destination, uint8_t* target, const uint8_t* mask, uint32_t colour,
                             int32_t maskByte);
// Draws the show image half and half over the destination on the screen canvas.
void PaintMakeShowScreen(int32_t drawDestination, int32_t useZoom, const uint8_t* destination, const uint8_t* show);
// target = (show >> 1) + (destination >> 1) per colour byte; in memory alpha is not written.
void PaintMakeShowBuffer(const uint8_t* destination, const uint8_t* show, uint8_t* target);
// After a zoom or pan: the geometry again on the graphics page, else the canvas planes.
void PaintRefreshView();
