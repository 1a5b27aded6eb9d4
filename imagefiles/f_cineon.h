// Format 1 of the image library: Cineon files (header version 4.5), 10-bit red, green and
// blue packed three to a 32-bit word. Plane bytes become file values times 4 and come back
// divided by 4 unless the library's LUTs are installed.
#pragma once

#include <cstdint>

#include "imagefiles/im.h"

constexpr int FidoHeaderSize = 2048;
extern uint8_t fidoheader[FidoHeaderSize];  // the header of the last file opened or made

int IM_CineonInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                  int32_t* compression, int32_t* orientation, int32_t verbose);
int IM_CineonLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* dest);
int IM_CineonSave(const char* name, IM_Image* image, IM_Rect* rect);
int IM_CineonCompress(int32_t wanted);
void IM_CineonVerbose(int32_t flag);

// The header of a new file in fidoheader: every field the format gives a value, the rest
// zero, the creation date and time of the call.
void FidoFillHeader(const char* name, uint32_t width, uint32_t height, uint32_t userDataLength);
