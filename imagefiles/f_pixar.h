// Format 2 of the image library: Pixar picture files. A 520-byte little-endian header, then
// one tile of 8-bit channels from offset 1024, dumped (channel bytes interleaved) or encoded
// (packets of literal pixels and runs in blocks of a fixed size). Read in both storages,
// written dumped.
#pragma once

#include <cstdint>

#include "imagefiles/im.h"

constexpr uint32_t PixarMagic = 0x0000E880;
constexpr int PixarHeaderSize = 520;
constexpr int32_t PixarDataOffset = 1024;

// Packet types of encoded tiles: the high four bits of a packet's 16-bit word.
enum PixarPacket { PT_END = 0, PT_FULLDUMP = 1, PT_FULLRUN = 2, PT_PARTDUMP = 3, PT_PARTRUN = 4 };

// The block reader of encoded (and dumped) data: one block of `blockSize` bytes at a time.
struct PixarReader {
  int fd;
  uint8_t* buffer;
  int32_t blockSize;
  int32_t pos;  // read position in the buffer
  int32_t end;  // end of the data in the buffer
};

// Allocates the buffer (9 when that fails, 12 for an empty block) and leaves it empty; 0.
int PixarReaderOpen(PixarReader* reader, int fd, int32_t blockSize);
// Reads exactly one block: 0, or 12 when fewer bytes arrive.
int PixarReaderFill(PixarReader* reader);
void PixarReaderClose(PixarReader* reader);

// One scanline of an encoded tile into `rows` (red, green, blue, alpha; the first `channels`
// of them, `pixels` bytes each): 0, 12 when a block cannot be read, 15 when a packet does not
// fit its block, has an unknown type or gives more pixels than the row holds. A part packet's
// alpha is stored only into a picture with alpha.
int pic8DecodeScanline(PixarReader* reader, int32_t pixels, int32_t channels, uint8_t* rows[4],
                       int32_t scanline);
// The same walk without storing; overshoots are reported on standard error, and surplus
// pixels at the row's end give 15.
int pic8SkipScanline(PixarReader* reader, int32_t pixels, int32_t channels, int32_t scanline);

int IM_PixarInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                 int32_t* compression, int32_t* orientation, int32_t verbose);
int IM_PixarLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* dest);
int IM_PixarSave(const char* name, IM_Image* image, IM_Rect* rect);
int IM_PixarCompress(int32_t wanted);
