// Format 0 of the image library: Alias pix files, 24-bit colour or 8-bit grey, a 10-byte
// big-endian header and rows stored top row first, each coded on its own as packets of a run
// length (1 to 255) and one pixel.
#pragma once

#include <cstdint>
#include <cstdio>

#include "imagefiles/im.h"
#include "imagefiles/rows.h"

int IM_AliasInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                 int32_t* compression, int32_t* orientation, int32_t verbose);
int IM_AliasLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* dest);
int IM_AliasSave(const char* name, IM_Image* image, IM_Rect* rect);
int IM_AliasCompress(int32_t wanted);

// Row coders: the rectangle's pixels of plane row `row` as packets in `out` (at most 4 bytes
// a pixel for colour, 2 for grey); the number of bytes produced. The map forms put each byte
// through its channel's map (red for byte 2, green 1, blue 0; grey through maps[0]).
int32_t IM_FrameToAliasRGB(int32_t row, const uint8_t* plane, int32_t width, const IM_Rect* rect,
                           uint8_t* out);
int32_t IM_FrameToAliasRGBmap(int32_t row, const uint8_t* plane, int32_t width,
                              const IM_Rect* rect, uint8_t* out, const IM_MapSet maps);
int32_t IM_FrameToAliasBW(int32_t row, const uint8_t* plane, int32_t width, const IM_Rect* rect,
                          uint8_t* out);
int32_t IM_FrameToAliasBWmap(int32_t row, const uint8_t* plane, int32_t width,
                             const IM_Rect* rect, uint8_t* out, const IM_MapSet maps);

// Row decoders: packets read until `count` pixels are covered, a run passing the row's end cut
// there. The map forms store the low byte of each channel's map entry. 1, or 0 when the file
// ends first. The skippers read and drop one row.
int AliasGetRGB(FILE* file, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t count);
int AliasGetRGBmap(FILE* file, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t count,
                   const IM_MapSet maps);
int AliasGetBW(FILE* file, uint8_t* grey, int32_t count);
int AliasGetBWmap(FILE* file, uint8_t* grey, int32_t count, const IM_MapSet maps);
int AliasSkipRGB(FILE* file, int32_t count);
int AliasSkipBW(FILE* file, int32_t count);
