// The TDI image library: tiled pictures in a chain of IFF-style chunks, aligned to 4 bytes.
// A group "FOR4" of type "CIMG" holds "AUTH", "DATE", the 24-byte header "TBHD" and a group
// of type "TBMP" with one "RGBA" chunk a tile; every group ends with a bare "GEND" mark.
// Tiles follow the width (64 x 64 up to 4096 pixels, then 256 x 64, 1024 x 32, 2048 x 16),
// bands of tile-height rows are cut from the top, and a tile's channel bytes are stored
// packed (per channel, runs and literals of at most 128 bytes) when that is shorter than raw.
// Scanlines travel top row first, one 8-bit row a plane (red, green, blue, alpha; a grey
// picture uses the red row). A reader takes tiles wherever they lie inside the picture, so
// long as none is taller than a band (bands cut from the bottom read too). Every size,
// rectangle and packed length read from a file is checked against what holds it; a file that
// fails is refused, never read outside itself.
#pragma once

#include <cstddef>
#include <cstdint>

// Header flags: colour, alpha, a depth plane, 16-bit samples.
constexpr uint32_t TdiFlagRGB = 1, TdiFlagAlpha = 2, TdiFlagDepth = 4, TdiFlag16 = 8192;

// Greater than 0 when `name` is a TDI image, with its size and plane count (5 with depth).
int ZIsImage(const char* name, int32_t* width, int32_t* height, int32_t* planes);
// A reading handle (0 or greater) with the size and plane count (4 with depth), or negative.
int OpenImageRead(const char* name, int32_t* width, int32_t* height, int32_t* planes);
// The next row, top row first, into the rows of the planes the picture has (red only for
// grey); rows given as none are not filled, so all none passes a row by. 0, or -1 when the
// rows are exhausted or the tile data does not hold the picture.
int ReadScanLine(int handle, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha);
// Takes the descriptor of a file the caller has created (the library closes it) and writes
// the group header, "AUTH", "DATE" and "TBHD" for `planes` 1, 3 or 4: a writing handle, or
// negative. Group sizes are rewritten at the end; a descriptor that cannot seek gets the
// placeholder 0x80000002, an "EOVC" mark after each group and raw tiles (compression 0).
int OpenImageWrite(int fd, int32_t width, int32_t height, int32_t planes);
// Takes the next row, top row first; writes a band's tiles when it is full and closes "TBMP"
// after the last row. 0, or -1 when the write fails ("IFF> ..." on standard output).
int WriteScanLine(int handle, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                  const uint8_t* alpha);
// Ends reading, or ends writing by closing the open groups with their final sizes; frees the
// handle. 0, or -1 when writing or closing failed.
int CloseImage(int handle);

// The tile size for a picture `width` pixels wide.
void TdiTileSize(uint32_t width, uint32_t* tileWidth, uint32_t* tileHeight);
// Packs one channel stream of `count` bytes into `out`: the bytes produced, or -1 as soon as
// they would reach `limit`.
int32_t TdiPackStream(const uint8_t* bytes, int32_t count, uint8_t* out, int32_t limit);
// Unpacks packets of `size` bytes into exactly `count` bytes: false when they give more or
// fewer.
bool TdiUnpack(const uint8_t* packets, size_t size, uint8_t* out, size_t count);
