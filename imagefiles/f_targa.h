// Format 5 of the image library: Targa pictures, true colour and grey, uncompressed or
// run-length, in any row and column order; written uncompressed, bottom row first.
#pragma once

#include <cstdint>

#include "imagefiles/im.h"

int IM_TargaInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                 int32_t* compression, int32_t* orientation, int32_t verbose);
int IM_TargaLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* dest);
int IM_TargaSave(const char* name, IM_Image* image, IM_Rect* rect);
int IM_TargaCompress(int32_t wanted);
