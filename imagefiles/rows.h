// The row and buffer routines every format module moves pixels with: one channel of one
// plane row at a time (pixel c of row r at byte 3 * (r * width + c) + byte index), constant
// and background fills, luminance, LUT maps per channel, file clipping and row buffers.
#pragma once

#include <cstdint>

#include "imagefiles/im.h"

// The SGI writer calls this with rows 0 to rect->h - 1, so `row` counts inside the rectangle, and
// with byte 2 - c for colour channel c: red at 2, green at 1, blue at 0.
void IM_FrameToShortMap(int32_t row, const uint8_t* plane, int32_t width, const IM_Rect* rect,
                        int32_t byte, int32_t stride, uint16_t* dest, const uint16_t* map);
void IM_FrameToCharMap(int32_t row, const uint8_t* plane, int32_t width, const IM_Rect* rect,
                       int32_t byte, int32_t stride, uint8_t* dest, int32_t doff,
                       int32_t dstride, const uint16_t* map);
void IM_Frame2ToCharMap(int32_t row, const uint8_t* plane, int32_t width, const IM_Rect* rect,
                        int32_t byte, int32_t stride, uint16_t* dest, int32_t doff,
                        int32_t dstride, const uint16_t* map);
// `sx` is the file column that IM_FileClip settled on; `back` and `backValue` carry the
// SetBackground switch and the background value of the channel being written.
void IM_ShortToFrame(int32_t row, uint8_t* plane, int32_t width, int32_t byte,
                     const IM_Rect* rect, int32_t stride, const uint16_t* src, int32_t sx,
                     int32_t back, uint8_t backValue);
void IM_CharToFrame(int32_t row, uint8_t* plane, int32_t width, int32_t byte,
                    const IM_Rect* rect, int32_t stride, const uint8_t* src, int32_t sx,
                    int32_t soff, int32_t sstride, int32_t back, uint8_t backValue);
void IM_ConstToFrame(int32_t row, uint8_t* plane, int32_t width, int32_t byte,
                     const IM_Rect* rect, int32_t stride, uint8_t value, int32_t back,
                     uint8_t backValue);
void IM_ScanConst(int32_t row, uint8_t* plane, int32_t width, int32_t byte, int32_t stride,
                  uint8_t value);
void IM_FrameBackConst(IM_Image* image, const IM_Rect* rect, const uint8_t colour[4]);

void IM_RowRGBtoBW(const uint8_t* r, int32_t roff, int32_t rstride, const uint8_t* g,
                   int32_t goff, int32_t gstride, const uint8_t* b, int32_t boff,
                   int32_t bstride, int32_t count, uint8_t* dest, int32_t doff, int32_t dstride);
// The SGI loader passes its red row as `dest` too, so the three samples of a pixel must be read
// before its luminance is stored.
void IM_RowRGBtoBWShort(const uint16_t* r, int32_t roff, int32_t rstride, const uint16_t* g,
                        int32_t goff, int32_t gstride, const uint16_t* b, int32_t boff,
                        int32_t bstride, int32_t count, uint16_t* dest, int32_t doff,
                        int32_t dstride);
void IM_ConstBuf(uint8_t* buffer, int32_t count, uint8_t value);

// Four map slots: red, green, blue, alpha. Each points into a LUT table or is none.
typedef const uint16_t* IM_MapSet[4];
// The SGI module takes a nonzero result as a warning, returned only when no error was recorded.
// Slots point into the LUT instead of holding a copy, so a set is good only as long as its table.
int IM_MapBufsInit(const IMLut* lut, int32_t channels, int32_t bits, IM_MapSet maps);
void IM_MapBufs(const IM_MapSet maps, uint8_t** rows[], int32_t channels, int32_t count);
// Samples index the map, so they must be 0 to 255 on entry: the SGI loader turns a 16-bit 0x8000
// into 0x80 first.
void IM_MapBufs16(const IM_MapSet maps, uint16_t** rows[], int32_t channels, int32_t count);
void IM_MapBuf(uint8_t* buffer, int32_t count, const uint16_t* map);
void IM_MapBufInterleaved(uint8_t* buffer, int32_t count, int32_t offset, int32_t stride,
                          const uint16_t* map);
void IM_Map2BufInterleaved(const uint16_t* src, uint8_t* dest, int32_t count, int32_t offset,
                           int32_t stride, const uint16_t* map);

// Zero means go on; the SGI loader returns another result as its own error code. `dest`, `sx` and
// `sy` are passed to be changed, so a caller that needs its rectangle afterwards hands over a
// copy.
int IM_FileClip(IM_Rect* dest, int32_t fileWidth, int32_t fileHeight, int32_t* sx, int32_t* sy);

int IM_MemCharAlloc(int32_t count, uint8_t** p);
// Zero means failure here, the reverse of IM_FileClip.
int IM_MemShortAlloc(int32_t count, uint16_t** p);
void IM_MemCharFree(uint8_t** p);
void IM_MemShortFree(uint16_t** p);
int IM_MemCharAllocMulti(int32_t count, uint8_t** a, uint8_t** b, uint8_t** c, uint8_t** d);
void IM_MemCharFreeMulti(uint8_t** a, uint8_t** b, uint8_t** c, uint8_t** d);
void IM_MemShortFreeMulti(uint16_t** a, uint16_t** b, uint16_t** c, uint16_t** d);
