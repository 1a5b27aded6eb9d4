// Tables and small image tools of the canvas code: division by 255 for blending, the mask
// tint tables of the mask display, the canvas turned grey on screen, a mask channel spread
// into grey, a palette's browser proxy, and the do-nothing hook of the colour correction.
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

// Turns the canvas image rectangle on screen grey (BT.601), read from plane readSource;
// alpha and the rest of the viewport are kept.
void p_lumBuffer(int32_t readSource);

// Bytes 1 and 2 (blue, green) of every pixel of a frame buffer take byte 3 (red).
void p_monochromeMask(void* buffer);

// Builds the browser proxy of a palette file from the palette picture (its bounds on screen)
// with the 60 swatches above it, centred on a frame, and saves it for `fileName`.
void p_makePaletteProxy(int16_t right, int16_t left, int16_t bottom, int16_t top, const uint8_t* palette,
                        const char* fileName);

// The enter hook the paint colour correction hands the colour module: does nothing.
void p_noOpCallback(void* a, void* b, void* c, void* d);
