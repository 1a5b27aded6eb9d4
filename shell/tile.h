// Tiled pixel transfer: frames larger than the frame area (film up to 2048 x 2048) pass
// through the half-size frame area as a half-size picture, a pan window, or the four
// quadrants one after the other. Buffers hold frame-buffer memory (platform/bytes/pixel.h)
// of 8-, 24- or 32-bit pixels; offsets are in 32-bit words.
#pragma once

#include <cstdint>

extern int32_t TileCurrent;  // 0 plain, 1 pan window, 2 half size, 3 to 6 quadrants 1 to 4
extern int16_t TilePanX, TilePanY;
extern int16_t TileMarginX, TileMarginY, TileMarginXX, TileMarginYY;
extern void (*TileChangeFunction)();

// Quadrants 1 (bottom left) to 4 (top right) and their upper halves ("5" suffix).
extern uint32_t TileOffset_8_1, TileOffset_8_15, TileOffset_8_2, TileOffset_8_25,
    TileOffset_8_3, TileOffset_8_35, TileOffset_8_4, TileOffset_8_45;
extern uint32_t TileOffset_24_1, TileOffset_24_15, TileOffset_24_2, TileOffset_24_25,
    TileOffset_24_3, TileOffset_24_35, TileOffset_24_4, TileOffset_24_45;
extern uint32_t TileOffset_32_1, TileOffset_32_15, TileOffset_32_2, TileOffset_32_25,
    TileOffset_32_3, TileOffset_32_35, TileOffset_32_4, TileOffset_32_45;

void TileInit();
void lrectwriteBuffer(const void* buffer, int16_t mode, int16_t pixelSize);
void lrectwriteBufferAt(const void* buffer, int16_t mode, int16_t pixelSize, int16_t dx,
                        int16_t dy);
void lrectreadBuffer(void* buffer, int16_t mode, int16_t pixelSize);
uint8_t* TilePointerColor(uint8_t* buffer);
void TileCallChangeFunction();
void GraphicsTileMarginMask();
