// The warp map: one entry per source pixel giving, in tenths of a pixel, where that pixel is
// drawn; its per-entry colours for full-quality drawing, its texture range for textured
// drawing and its frame-ordered keys (warp/warp_anim.h). Rows run bottom to top like the frame
// buffers they stand for. The colours and the map belong to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct WarpAnim;

// A position in map units: 10 a pixel, x then y.
struct WarpEntry {
  int16_t x;
  int16_t y;
  bool operator==(const WarpEntry&) const = default;
};
static_assert(sizeof(WarpEntry) == 4);

struct Warp {
  WarpAnim* keys;         // first key, ascending by frame; null when there is none
  int32_t width;          // map columns
  int32_t height;         // map rows
  uint32_t* colours;      // width x height cpack colours, in map order
  WarpEntry* map;         // width x height entries, row 0 first, column 0 first in a row
  float textureRange;     // texture coordinate reached at the last column and row
};

// The largest map side whose identity values (10 x (side - 1)) fit in 16 bits.
constexpr int32_t WarpMaxSide = 3277;

// A record with no keys and texture range 1.0 over the caller's colours and map (which is not
// initialised); rebuilds the key weight table. Null, with nothing allocated, for a side below
// 1 or above WarpMaxSide, or when memory is short.
Warp* WarpNew(int32_t width, int32_t height, uint32_t* colours, WarpEntry* map);
// Frees the keys and the record, never the colours or the map; nothing for null.
void WarpDelete(Warp* warp);
void WarpSetTexture(Warp* warp, uint32_t* colours, float range);
void WarpMapSet(Warp* warp, WarpEntry* map);
// Map units a pixel.
float WarpMapGetScalar();

// The identity map; nothing when the map pointer is null.
void WarpMapZero(Warp* warp);
// Puts the border rows (first) and columns (then) back to their identity positions.
void WarpMapClampBorders(Warp* warp);
// Keeps the neighbours visited with stride `increment` at least `increment` map units apart:
// first along the rows, then along the columns. The rectangle is clipped to the map; an
// increment below 1 does nothing.
void WarpMapIncrements(Warp* warp, int32_t firstColumn, int32_t lastColumn, int32_t firstRow,
                       int32_t lastRow, int32_t increment);
// The position in pixels of the entry under point + offset (truncated, clamped to the map);
// always 1.
int32_t WarpMapDisplace(const Warp* warp, const float point[2], const float offset[2], float result[2]);

// The sample grid of a step of 2 or more: the map columns and rows that textured drawing and
// the thinned key blends use; the first and last columns and rows are always samples.
struct WarpGrid {
  std::vector<int32_t> columns;
  std::vector<int32_t> rows;
};
WarpGrid WarpSampleGrid(const Warp* warp, int32_t step);

// Draws the map with the graphics layer, leaving a scale of map units to pixels on the current
// matrix. A step below 2 draws the rectangle at full quality (a quadrilateral strip per row
// pair, a colour per vertex); a larger one draws the whole map's sample grid with texture
// coordinates for the texture the caller has bound.
void WarpMapRectDraw(const Warp* warp, int32_t firstColumn, int32_t lastColumn, int32_t firstRow,
                     int32_t lastRow, int32_t step);
void WarpMapDraw(const Warp* warp, int32_t step);

// Every allocation of the library goes through this: memory, or null.
void* WarpAllocate(size_t bytes);
// Makes the n-th allocation from now fail (n >= 1), for tests of the failure paths; 0: none.
void WarpFailAllocation(int32_t n);
