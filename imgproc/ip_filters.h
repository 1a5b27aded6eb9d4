// Box filters over summed-area tables, soften and sharpen, blending tables and matte
// application, sub-pixel shifts and rolls, and the field operations of interlaced video.
// Included by imgproc/ip.h; the conventions of that header hold here.
#pragma once

#include <cstdint>

// The kernels here use the shared scratch frame buffer IP_Buffer (a summed-area table, the
// intermediate picture of a shift), one kernel at a time; those that need it do nothing while
// it is null.
#include "imgproc/ip_buffer.h"

// What the graphics-hardware kernels read of the shell, which sits above the kernels: the
// program points these at the shell's values and transfers at start-up. A null value reads as
// 0; null transfers write and read the whole frame at the frame area, untiled.
struct IpNeighbourHooks {
  const int32_t* GraphicsAcbuf = nullptr;   // the graphics has an accumulation buffer
  const int32_t* GraphicsAlpha = nullptr;   // the window has alpha planes
  const int32_t* TileCurrent = nullptr;     // the tile shown when the frame is tiled
  const int16_t* TileMarginX = nullptr;     // the current tile with its margin, inclusive
  const int16_t* TileMarginY = nullptr;
  const int16_t* TileMarginXX = nullptr;
  const int16_t* TileMarginYY = nullptr;
  void (*lrectwriteBufferAt)(const void* buffer, int16_t tile, int16_t pixelSize, int16_t dx, int16_t dy) = nullptr;
  void (*lrectreadBuffer)(void* buffer, int16_t tile, int16_t pixelSize) = nullptr;
};
extern IpNeighbourHooks IpNeighbours;

// Summed-area tables and box filters. Radii are whole pixels; a box reaching past the frame
// is clipped to it and the mean taken over the pixels inside (or, with the full-area flag, over
// the whole box). A uniform picture stays uniform: every mean is the exact sum / area.
extern const void* RF_Source;
extern void* RF_Destination;
extern int32_t RF_Width, RF_Height;
extern int16_t RF_PixSize, RF_Channels;
extern const float* XYZ_RF_Table;
extern int32_t XYZ_RF_Width, XYZ_RF_Height;
extern float* XYZ_RF_Destination;

void IP_Sum_Area_Table(const void* source, float* table);
void IP_Rect_Filter(const float* table, int32_t rx, int32_t ry, void* destination);
void Channel_Sum_Area_Table(const void* source, int32_t offset, int32_t bytes, uint32_t* table);
void IP_Channel_Rect_Filter(const void* source, int32_t rx, int32_t ry, int16_t channels, void* destination,
                            int16_t pixelSize);
void IP_Channel_Rect_Filter_Fork();
void XYZ_Sum_Area_Table(const float* triples, float* table);
void XYZ_Rect_Filter(const float* table, int32_t rx, int32_t ry, float* destination);
void XYZ_Rect_Filter_Fork();
void IP_Channel_To_Float(const void* source, float* destination, int32_t offset, int32_t bytes, int32_t premultiply);
void IP_Channel_To_UChar(const void* source, uint8_t* destination, int32_t offset, int32_t bytes,
                         int32_t premultiply);
void IP_Sum_Area_Table_Channel(const void* source, uint32_t* table, int32_t offset, int32_t bytes,
                               int32_t premultiply);
void IP_Rect_Filter_Float(const uint32_t* table, int32_t rx, int32_t ry, float* destination);
void IP_Rect_Filter_UChar(const uint32_t* table, int32_t rx, int32_t ry, uint8_t* destination, int32_t fullArea);

// Soften and sharpen with shifted copies summed in the accumulation buffer: the frame area of
// the back buffer in place, the current tile with its margin, a 24-bit frame through the
// graphics, and a rectangle of 32-bit pixels in memory (window coordinates, inclusive).
void IP_Soften(int16_t size, int16_t step);
void IP_SoftenTile(int16_t size, int16_t step);
void IP_Soften_Buffer(const void* source, void* destination, int16_t size, int16_t step);
void IP_Soften_Region(void* buffer, int16_t radius, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void IP_Sharpen_Region(void* buffer, int16_t radius, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Blending tables: AlphaF[v * 256 + m] and AlphaB[v * 256 + m] are the front and back
// contributions of value v at matte value m.
extern int16_t* AlphaF;
extern int16_t* AlphaB;
extern int32_t MatteType;
extern int32_t MatteTableOverFlow;
// Allocates whichever table is not allocated (error 80 when there is no memory); frees both
// and nulls them, so a second free, as an interrupted run makes, does nothing.
void IP_AllocBlendingTables();
void IP_FreeBlendingTables();
void IP_MatteComputeTable(float frontGain, float backGain, int32_t invert, int32_t type);
// Worker: run with MpForkVar over FramePixelSize pixels, five arguments; 24-bit buffers.
void IP_ApplyMatteTable_Buffer(const void* front, const void* back, const void* matte, void* result, int32_t type);
// Composite in the graphics: matte from a channel of `matte` (or the front's alpha when null).
void IP_Matte_Buffer(const void* front, const void* back, const void* matte, void* result, int16_t channel,
                     int32_t invert, float opacity, int16_t cut);

// Sub-pixel shifts with bilinear weights in hundredths, and the wrap-around roll.
void IP_SubPixShift_Buffer(const void* source, void* destination, float dx, float dy, int16_t pixelSize);
void IP_SubPixShift_Buffer_Soft(const void* source, void* destination, float dx, float dy, int16_t pixelSize);
void IP_SubPixShift_Buffer_Hard(const void* source, void* destination, float dx, float dy, int16_t pixelSize);
void IP_SubPixRoll_Buffer(const void* source, void* destination, void* scratch, float dx, float dy,
                          int16_t pixelSize);
void IP_RectSubPixShift_Buffer(const void* source, void* destination, float dx, float dy, int16_t x1, int16_t y1,
                               int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t x4, int16_t y4);
void IP_SubPixShift(float dx, float dy, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Field operations under the video standard and field dominance of the video front end.
int16_t IP_Field_Parity(int16_t field);
void IP_Interlace_Buffer(const void* first, const void* second, void* result, int16_t pixelSize);
void IP_Interlace_Buffer_Software(const void* first, const void* second, void* result, int16_t pixelSize);
void IP_DeInterlace_Buffer(const void* source, void* result, int16_t field, int32_t interpolate, int16_t pixelSize);
void IP_DeInterlace_Buffer_Software(const void* source, void* result, int16_t field, int32_t interpolate,
                                    int16_t pixelSize);
void IP_FieldMerge_Buffer(const void* source, void* result, int16_t level, int16_t pixelSize);
void IP_FieldMerge_Buffer_Software(const void* source, void* result, int16_t level, int16_t pixelSize);
void IP_Field_AlphaMask(int32_t odd, int32_t alpha);
