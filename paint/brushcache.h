// Brush rotation and image resampling: exact right-angle turns, line shears with linear
// interpolation, rotation by any angle with three shears, a cache of a brush turned at every
// multiple of an angle step, and nearest-neighbour resampling between 1, 3 and 4 bytes a pixel
// (grey from colour by the BT.601 luma weights).
#pragma once

#include <cstdint>

constexpr int32_t BrushCacheSide = 185;
constexpr int32_t BrushCacheBytes = BrushCacheSide * BrushCacheSide;

struct BrushCacheEntry {
  uint8_t image[BrushCacheBytes];
  int32_t width;
  int32_t height;
  int32_t valid;  // 1 when the entry holds an image
};

// 360 / step entries, entry i the brush turned by i x step degrees; null without a cache.
extern BrushCacheEntry* brushCache;

// Exact turns of a one-byte image of w x h; counter-clockwise with rows running bottom to top.
void p_rotImage90(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                  int32_t* resultWidth, int32_t* resultHeight);
void p_rotImage180(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                   int32_t* resultWidth, int32_t* resultHeight);
void p_rotImage270(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                   int32_t* resultWidth, int32_t* resultHeight);

// out(p) = in(p - shift), linear between neighbours, zero outside the source; only the covered
// part of the destination is written.
void p_shearRow(const uint8_t* source, uint8_t* destination, int32_t sourceLength,
                int32_t destinationLength, float shift);
void p_shearColumn(const uint8_t* source, uint8_t* destination, int32_t sourceLength,
                   int32_t destinationLength, float shift, int32_t stride);

// The bytes p_rotImage writes at most into its destination and its work buffer for an image of
// width x height turned by angle.
struct RotatedSize {
  int32_t width, height;         // of the result
  int64_t destinationBytes, workBytes;
};
RotatedSize p_rotImageSize(int32_t width, int32_t height, float angle);

// Turns a one-byte image by angle degrees (snapped to a copy or a right-angle turn within 5
// degrees of one). The destination and work buffers hold p_rotImageSize's byte counts.
int32_t p_rotImage(const uint8_t* source, uint8_t* destination, uint8_t* work, int32_t width,
                   int32_t height, int32_t* resultWidth, int32_t* resultHeight, float angle);

void p_allocateBrushCache(int32_t step);
void p_disposeBrushCache();
void p_clearBrushCache(int32_t step);
// A rotation that would not fit an entry leaves that entry invalid: its angle is turned on
// demand by the caller. The work buffer holds p_rotImageSize's work bytes for every angle.
void p_loadBrushCache(int32_t step, const uint8_t* image, uint8_t* work, int32_t width, int32_t height);
const uint8_t* p_getBrushCache(int32_t step, int32_t angle, int32_t* width, int32_t* height);
// An image larger than an entry is not stored.
void p_addBrushCache(int32_t step, int32_t angle, const uint8_t* image, int32_t width, int32_t height);

// Nearest-neighbour resampling; 0 for a size that is not positive or a pixel size other than
// 1, 3 or 4 (nothing written), else 1. Raises error 405 when its column table cannot grow.
int32_t p_resizeImage(const void* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceBytes,
                      void* destination, int32_t destinationWidth, int32_t destinationHeight,
                      int32_t destinationBytes);
