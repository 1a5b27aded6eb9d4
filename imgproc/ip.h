// Image kernels over frame buffers. A frame buffer holds FramePixelSize pixels row after row,
// bottom row first, in one of three layouts named by their size in bits: 8 (one byte), 24
// (blue, green, red) and 32 (alpha, blue, green, red: the packed colour 0xAABBGGRR read as a
// big-endian word). Kernels take their sources first, then the destination, then parameters,
// and last the pixel size in bits; the destination may be one of the sources. Whole-frame work
// is split over the processors through the multiprocessing layer only (workers end in _Fork).
//
// The operations the graphics hardware did (sums, mixes, blends, logic operations, channel
// write masks and pixel shifts) are computed here on the processors with the same per-channel
// results. Where a narrower pixel went through the 32-bit frame buffer it is widened with the
// missing bytes zero (an 8-bit value is red) and read back as its low bytes.
#pragma once

#include <cstdint>

#include "imgproc/ip_filters.h"

// The accumulator of the software accumulation buffer: four signed 32-bit elements a pixel
// (alpha, blue, green, red), FramePixelSize pixels, FrameBufferSize x 4 bytes at a depth of up
// to 4 bytes. The frame-buffer memory points it at its block; the kernels only use it.
extern int32_t* IP_AcbufBuffer;

// The working buffer of the kernels, IP_Buffer (imgproc/ip_buffer.h), FrameBufferSize bytes:
// a copy of the screen's frame area, a summed-area table or a saved channel, for one kernel
// at a time.
#include "imgproc/ip_buffer.h"

// Channel masks.
constexpr int16_t IP_RED = 1;
constexpr int16_t IP_GREEN = 2;
constexpr int16_t IP_BLUE = 4;
constexpr int16_t IP_ALPHA = 8;

// Bytes a pixel of the given size in bits: 1, 3 or 4; 0 for a size no kernel knows.
int IpPixelBytes(int16_t pixelSize);

// Byte of a pixel of `bytes` bytes that holds the channel (one of the masks above): red
// bytes-1, green bytes-2, blue bytes-3, alpha 0; -1 for anything else or a missing channel.
int IpChannelByte(int16_t channel, int bytes);

// The tiles a kernel's write-combine-read sequence runs for: 0 alone, or 3, 4, 5, 6 in that
// order when the frame is processed as four tiles.
template <class F>
void IpForEachTile(int16_t tiles, F&& sequence) {
  if (!tiles) {
    sequence(int16_t(0));
    return;
  }
  for (int16_t tile = 3; tile <= 6; ++tile) sequence(tile);
}

// Window kernels: the pixels [offset, offset + count) of the rectangle (x0, y0)-(x1, y1) inside
// an image `imageWidth` pixels wide, as runs of image pixels: run(first image pixel, length).
template <class F>
void IpWindowRuns(int32_t x0, int32_t y0, int32_t x1, int32_t imageWidth, int32_t offset, int32_t count,
                  F&& run) {
  int32_t width = x1 - x0 + 1;
  if (width <= 0 || count <= 0) return;
  if (width == imageWidth) {
    run(int64_t(y0) * imageWidth + offset, count);
    return;
  }
  int32_t row = y0 + offset / width;
  int32_t column = offset % width;
  while (count > 0) {
    int32_t length = width - column < count ? width - column : count;
    run(int64_t(row) * imageWidth + x0 + column, length);
    count -= length;
    column = 0;
    ++row;
  }
}

// Two-image combinations, per channel of every pixel.
void IP_Add_Buffer(const void* first, const void* second, void* result, int16_t pixelSize);
void IP_Subtract_Buffer(const void* first, const void* second, void* result, int16_t pixelSize);
void IP_Mix_Buffer(const void* first, const void* second, void* result, float mix, int16_t pixelSize);
void IP_Blend_Buffer(const void* first, const void* second, void* result, float blend, int16_t pixelSize);
void IP_Xor_Buffer(const void* first, const void* second, void* result, int16_t pixelSize);
void IP_Multiply_Buffer(const void* first, const void* second, void* result, int16_t pixelSize);
void IP_Multiply_Fork();
// Workers themselves: run with MpForkVar over FramePixelSize pixels; 24-bit layout always.
void IP_Max_Buffer(const void* first, const void* second, void* result);
void IP_Min_Buffer(const void* first, const void* second, void* result);
void IP_Non_Add_Min_Buffer(const void* source, void* destination, int16_t pixelSize);
void IP_Non_Add_Max_Buffer(const void* source, void* destination, int16_t pixelSize);
void IP_Non_Add_Min_Fork(const void* source, void* destination, const int32_t* red, const int32_t* green,
                         const int32_t* blue, int32_t pixelSize);
void IP_Non_Add_Max_Fork(const void* source, void* destination, const int32_t* red, const int32_t* green,
                         const int32_t* blue, int32_t pixelSize);
void IP_Superimpose_Buffer(const void* first, const void* second, void* result, float percent1, float percent2);

// Point-sampled resize (24 or 32 bits) and exact halving.
void IP_Zoom_Buffer(const void* source, int32_t w1, int32_t h1, int32_t w2, int32_t h2, void* destination,
                    int16_t pixelSize);
void IP_Zoom_Half(const void* source, int32_t w1, int32_t h1, void* destination, int16_t pixelSize);

// Channel copy, pixel-size change, reframe and tiling.
void IP_CopyChannel_Buffer(const void* source, void* destination, int16_t sourceChannel,
                           int16_t destinationMask, int16_t sourceSize, int16_t destinationSize);
void IP_PixSizeChange_Buffer(const void* source, void* destination, int16_t sourceSize, int16_t destinationSize);
void IP_PixSizeChange_Buffer_Soft(const void* source, void* destination, int16_t sourceSize,
                                  int16_t destinationSize);
int32_t IP_Reframe_Coordinates(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t fx1, int32_t fy1,
                               int32_t fx2, int32_t fy2, int32_t* rectStartX, int32_t* rectStartY,
                               int32_t* rectEndX, int32_t* rectEndY, int32_t* frameStartX,
                               int32_t* frameStartY, int32_t* frameEndX, int32_t* frameEndY, int32_t* width,
                               int32_t* height);
void IP_Reframe_Buffer(const void* rectangle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, void* frame,
                       int32_t fx1, int32_t fy1, int32_t fx2, int32_t fy2, int16_t pixelSize);
// Fills the frame area on screen (back buffer) with nx x ny reduced copies of itself.
void IP_TileFrame(int16_t nx, int16_t ny);
void IP_Tile_Buffer(void* source, void* destination, int32_t nx, int32_t ny);

// Software accumulation buffer over IP_AcbufBuffer (32-bit elements, saturating). Operators as
// the graphics accumulation buffer numbers them. The whole-frame, offset and rectangle calls split
// their pixels or rows over the workers; none may run inside a fork.
constexpr int32_t IP_AC_CLEAR = 0;
constexpr int32_t IP_AC_ACCUMULATE = 1;
constexpr int32_t IP_AC_CLEAR_ACCUMULATE = 2;
constexpr int32_t IP_AC_RETURN = 3;
constexpr int32_t IP_AC_MULT = 4;
constexpr int32_t IP_AC_ADD = 5;
void IP_acbuf(int32_t op, float value, void* frame);
void IP_acbuf_32(int32_t op, float value, void* frame);
void IP_acbuf_offset(int32_t op, float value, const void* frame, int32_t dx, int32_t dy);
void IP_acbuf_32_offset(int32_t op, float value, const void* frame, int32_t dx, int32_t dy);
void IP_acbuf_32_Rect(int32_t op, float value, int32_t x1, int32_t y1, int32_t x2, int32_t y2, void* rectangle);
void IP_Channel_acbuf_32(int32_t op, float value, void* frame, int32_t channel);
// The sum divided by a whole divisor into a 24-bit frame: each channel the floor of the exact
// quotient, limited to 0..255. The mean of a sum of whole-weighted frames, with no reciprocal
// rounded to a float in between (a constant picture comes back unchanged).
void IP_acbuf_Divide(int32_t divisor, void* frame);
void IP_Channel_acbuf_32_Fork();

// Start-up: fills the lookup tables of the YUV and 4:2:2 conversions (imgproc/ip_colour.h).
void IP_Init();
// Fills the FramePixelSize pixels of buffer with colour; depth 24 writes bits 16-23, 8-15 and
// 0-7 of colour, depth 32 bits 24-31 first; any other depth does nothing.
void IP_Clear_Buffer(void* buffer, int32_t colour, int32_t depth);
