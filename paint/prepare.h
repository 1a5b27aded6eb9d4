// Canvas buffer preparation: before strokes, the back plane and the z plane (the graphics
// z-buffer used as a third colour plane) are filled with what the current medium lays and,
// with the mask involved, the mask store and the value to lay into it; PaintZBuffer and
// PaintBackBuffer keep full-resolution copies and PaintZDisplay, PaintBackDisplay name what the
// planes are reloaded from.
#pragma once

#include <cstdint>

struct PaintStroke;

// Colour space of wash and shade: 0 YUV, 1 HLS.
extern int32_t paintWashShadeType;

// 1 (the default): the plane operations whose inputs are all in memory are computed there,
// with the bytes the graphics path leaves; 0: every operation goes through the planes.
extern int32_t paintPrepareInMemory;

// The show image loader: PaintShowLoad, or what a test puts in its place; not called while null.
extern void (*PaintPrepareShowLoad)();

// Saves what was painted on the screen into the destination and the mask, then prepares both
// planes for the whole frame. A value passed by a caller is ignored.
void PrepareBuffers(int32_t ignored = 0);
// Prepares the planes from `target` and `mask` (frame-sized packed images) for `stroke`
// (null: none; solid paint lays the gradient of a stroke that has one); the rectangle is
// accepted and not used: the whole frame is prepared.
void p_doPrepareBuffers(uint8_t* target, uint8_t* mask, PaintStroke* stroke, int32_t x1,
                        int32_t x2, int32_t y1, int32_t y2);
void MakePrepareBuffers(uint8_t* target, uint8_t* mask, PaintStroke* stroke);
// Draws the frame-sized `image` into the drawing plane at frame resolution displaced by (x, y)
// screen pixels, over every tile the displaced image reaches.
void p_displayBufferOffset(const uint8_t* image, int16_t tile, int32_t pixelSize, int16_t x,
                           int16_t y);
// destination = source through the paint filter group, on 24-bit pixels; alpha is not kept.
void p_filterPaintBuffer(uint8_t* source, uint8_t* destination);

// The colour amount and the mask value as channel values (50 gives 128 and 127).
int32_t p_colourAmountByte(int32_t percent);
int32_t p_maskValueByte(int32_t percent);
