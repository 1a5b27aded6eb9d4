// Tables and small image tools of the canvas code: division by 255 for blending, the mask
// tint tables of the mask display, the canvas turned grey on screen, a mask channel spread
// into grey, a palette's browser proxy, the flip book of the painted frames around the current
// one, and the do-nothing hook of the colour correction.
#pragma once

#include <cstdint>

constexpr int32_t PaintDivideLookupSize = 131072;
// Entry i: i / 255 in its low 8 bits. Built once by p_buildDivideLookup.
extern uint8_t dividelut[PaintDivideLookupSize];
void p_buildDivideLookup();

// Indexed by mask value x 256 + pixel value: the red, green and blue of the pixel tinted by
// the mask colour. maskluInit is 1 once they are built.
extern uint8_t masklur[65536], masklug[65536], masklub[65536];
extern int32_t maskluInit;
// mode 1 lays the mask colour on at half strength (the transparent mask display).
void p_buildMaskLookup(uint32_t maskColour, int32_t mode);
// 1 when the tables hold what p_buildMaskLookup(maskColour, mode) builds.
int32_t p_maskLookupBuiltFor(uint32_t maskColour, int32_t mode);

// Turns the canvas image rectangle on screen grey (BT.601), read from plane readSource;
// alpha and the rest of the viewport are kept.
void p_lumBuffer(int32_t readSource);

// Bytes 1 and 2 (blue, green) of every pixel of a frame buffer take byte 3 (red).
void p_monochromeMask(void* buffer);

// Builds the browser proxy of a palette file from the palette picture (its bounds on screen)
// with the 60 swatches above it, centred on a frame, and saves it for `fileName`.
void p_makePaletteProxy(int16_t right, int16_t left, int16_t bottom, int16_t top, const uint8_t* palette,
                        const char* fileName);

// The flip book: while `keyDevice` is held, plays the destination frames around `frame` in a
// loop, paced by the player's cadence for PaintFrameRateNumeric, and stops once the key is up
// and `frame` has shown again. The window is frame - reach .. frame + reach (mode 0),
// frame .. frame + 2 reach (1) or frame - 2 reach .. frame (2), moved up to start at 1 and cut
// to the frame count; a reach outside 0 .. 4 or another mode does nothing. The nine buffers
// receive the window's frames (their contents are lost); in mask mode 1 each frame is shown
// with its mask laid over it in `maskColour`, built in `destMask` from `mask` (the working
// mask for the current frame unless maskFromClip, the mask clip's frames otherwise).
constexpr int PaintFlipBuffers = 9;
void p_flipBook(int32_t frame, int32_t reach, int32_t unused, int32_t keyDevice, uint32_t maskColour,
                int32_t maskFromClip, int32_t mode, uint8_t* const buffers[PaintFlipBuffers], uint8_t* destMask,
                uint8_t* mask);

// The enter hook the paint colour correction hands the colour module: does nothing.
void p_noOpCallback(void* a, void* b, void* c, void* d);
