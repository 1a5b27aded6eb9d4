// Format 3 of the image library: SGI pictures through the platform's SGI image library.
#pragma once

#include <cstdint>

#include "imagefiles/im.h"

int IM_SGIInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
               int32_t* compression, int32_t* orientation, int32_t verbose);
int IM_SGILoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* dest);
int IM_SGISave(const char* name, IM_Image* image, IM_Rect* rect);
int IM_SGICompress(int32_t wanted);
// Silences the SGI image library's own messages (once a run): failures come back as codes.
void IM_SGIQuietErrors();
