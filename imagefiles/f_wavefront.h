// Format 8 of the image library: Wavefront RLA files. A 740-byte header, a table of row
// offsets, and rows stored bottom row first, each channel run-length encoded on its own.
#pragma once

#include <cstdint>

#include "imagefiles/im.h"

int IM_WaveInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                int32_t* compression, int32_t* orientation, int32_t verbose);
int IM_WaveLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* dest);
int IM_WaveSave(const char* name, IM_Image* image, IM_Rect* rect);
int IM_WaveCompress(int32_t wanted);
void IM_WaveVerbose(int32_t flag);

// Encodes `count` bytes: runs of 3 to 127 equal bytes as (length - 1, value), everything else
// as literal groups of up to 127 bytes after their negative count. Returns the bytes written,
// at most count + count / 127 + 1.
int32_t IM_encode_RLA(const uint8_t* source, uint8_t* destination, int32_t count);
// Decode `length` bytes of run-length data into at most `count` samples, as they are or
// through the 16-bit `map`. The number of samples written, or -1 when the data would pass
// `count` samples or ends inside a group.
int32_t WaveDecode(const uint8_t* source, uint8_t* destination, int32_t length, int32_t count,
                   const uint16_t* map);
int32_t WaveDecodeMap(const uint8_t* source, uint8_t* destination, int32_t length,
                      int32_t count, const uint16_t* map);
