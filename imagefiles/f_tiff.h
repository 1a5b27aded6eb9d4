// Format 7 of the image library: 8-bit chunky TIFF pictures of 1, 3 or 4 samples through
// libtiff; written bottom row first, one row a strip, uncompressed, PackBits or LZW.
#pragma once

#include <cstdint>

#include "imagefiles/im.h"

int IM_TIFFInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                int32_t* compression, int32_t* orientation, int32_t verbose);
int IM_TIFFLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* dest);
int IM_TIFFSave(const char* name, IM_Image* image, IM_Rect* rect);
int IM_TIFFCompress(int32_t wanted);
// libtiff's own error and warning reports are shown only while this is switched on (1).
void IM_TIFFVerbose(int32_t flag);
