// Format 6 of the image library: TDI pictures through the TDI image library
// (platform/tdi), grey, RGB or RGBA, always written with packed tiles. Detection tries this
// format last.
#pragma once

#include <cstdint>

#include "imagefiles/im.h"

int IM_TDIInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
               int32_t* compression, int32_t* orientation, int32_t verbose);
int IM_TDILoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* dest);
int IM_TDISave(const char* name, IM_Image* image, IM_Rect* rect);
int IM_TDICompress(int32_t wanted);
