/*
 * Moves single rows of samples between frame planes, which hold three bytes per pixel, and the row
 * buffers of picture files, optionally through LUT tables. A caller clips the picture's rectangle
 * with IM_FileClip, lets IM_MapBufsInit choose a table per channel, then works row by row with
 * byte offsets and strides that select one channel. The row functions do no bounds checks: the
 * rectangle must lie inside the frame, and a table must cover each value used to index it. The
 * allocation helpers at the end supply the row buffers.
 */
#include "imagefiles/rows.h"

#include <cstdlib>
#include <initializer_list>
#include <new>

namespace {

// The first byte of the rectangle's row `row` in a plane.
inline size_t rowStart(int32_t row, int32_t width, const IM_Rect* rect, int32_t byte) {
  // With width 10, a rectangle at x 2, y 1, row 0 and byte 2 this gives 3 * (10 + 2) + 2 = 38. The
  // casts come before the products so that large frames do not overflow 32 bits.
  return 3 * (size_t(rect->y + row) * size_t(width) + size_t(rect->x)) + size_t(byte);
}

// A null map means no mapping. Otherwise the map needs more than v entries, so 256 for 8-bit
// samples.
inline uint16_t mapped(const uint16_t* map, uint32_t v) { return map ? map[v] : uint16_t(v); }

// The background left and right of the picture's pixels, around a writer of those pixels.
template <typename Write>
void writeRow(int32_t row, uint8_t* plane, int32_t width, int32_t byte, const IM_Rect* rect,
              int32_t stride, int32_t back, uint8_t backValue, Write write) {
  // Starts at column 0 of the frame, not at the rectangle, because the left background is written
  // first. For width 10, x 2 and w 5, background goes to columns 0 and 1, picture to 2 to 6,
  // background to 7 to 9.
  uint8_t* line = plane + 3 * size_t(rect->y + row) * size_t(width) + size_t(byte);
  uint8_t* p = line;
  if (back)
    for (int32_t i = 0; i < rect->x; ++i, p += stride) *p = backValue;
  // Set anew from the line start, as the loop above is skipped when `back` is 0 and p would still
  // be at column 0.
  p = line + size_t(rect->x) * size_t(stride);
  // The writer gets an index counted from the rectangle's left edge, so sources add their own
  // start column.
  for (int32_t i = 0; i < rect->w; ++i, p += stride) *p = write(i);
  if (back)
    for (int32_t i = rect->x + rect->w; i < width; ++i, p += stride) *p = backValue;
}

// The fraction is cut off, not rounded: pure red, 255, gives 76.245 and so 76. The clamp is needed
// for 16-bit rows, whose samples can exceed 255.
uint8_t luminance(float r, float g, float b) {
  float v = 0.299f * r + 0.587f * g + 0.114f * b;
  int32_t i = int32_t(v);
  return uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
}

}  // namespace

void IM_FrameToShortMap(int32_t row, const uint8_t* plane, int32_t width, const IM_Rect* rect,
                        int32_t byte, int32_t stride, uint16_t* dest, const uint16_t* map) {
  const uint8_t* p = plane + rowStart(row, width, rect, byte);
  for (int32_t i = 0; i < rect->w; ++i, p += stride) dest[i] = mapped(map, *p);
}

// doff and dstride place the samples in an interleaved row, such as every third byte. Only the low
// 8 bits of a mapped value are kept, so 256 would be stored as 0.
void IM_FrameToCharMap(int32_t row, const uint8_t* plane, int32_t width, const IM_Rect* rect,
                       int32_t byte, int32_t stride, uint8_t* dest, int32_t doff,
                       int32_t dstride, const uint16_t* map) {
  const uint8_t* p = plane + rowStart(row, width, rect, byte);
  uint8_t* d = dest + doff;
  for (int32_t i = 0; i < rect->w; ++i, p += stride, d += dstride)
    *d = uint8_t(mapped(map, *p));
}

void IM_Frame2ToCharMap(int32_t row, const uint8_t* plane, int32_t width, const IM_Rect* rect,
                        int32_t byte, int32_t stride, uint16_t* dest, int32_t doff,
                        int32_t dstride, const uint16_t* map) {
  const uint8_t* p = plane + rowStart(row, width, rect, byte);
  uint16_t* d = dest + doff;
  // Without a map the 8-bit sample is scaled by 4, so 255 becomes 1020; with one, the table's
  // value is stored as it is and must already have the wanted scale.
  for (int32_t i = 0; i < rect->w; ++i, p += stride, d += dstride)
    *d = map ? map[*p] : uint16_t(*p * 4);
}

// sx is the first source column to show, as adjusted by IM_FileClip. Samples keep only their low 8
// bits.
void IM_ShortToFrame(int32_t row, uint8_t* plane, int32_t width, int32_t byte,
                     const IM_Rect* rect, int32_t stride, const uint16_t* src, int32_t sx,
                     int32_t back, uint8_t backValue) {
  const uint16_t* s = src + sx;
  writeRow(row, plane, width, byte, rect, stride, back, backValue,
           [s](int32_t i) { return uint8_t(s[i]); });
}

void IM_CharToFrame(int32_t row, uint8_t* plane, int32_t width, int32_t byte,
                    const IM_Rect* rect, int32_t stride, const uint8_t* src, int32_t sx,
                    int32_t soff, int32_t sstride, int32_t back, uint8_t backValue) {
  writeRow(row, plane, width, byte, rect, stride, back, backValue, [=](int32_t i) {
    // sx counts pixels while soff and sstride count bytes: with soff 1, sstride 3 and sx 2 the
    // first byte read is 7.
    return src[size_t(soff) + size_t(sx + i) * size_t(sstride)];
  });
}

void IM_ConstToFrame(int32_t row, uint8_t* plane, int32_t width, int32_t byte,
                     const IM_Rect* rect, int32_t stride, uint8_t value, int32_t back,
                     uint8_t backValue) {
  writeRow(row, plane, width, byte, rect, stride, back, backValue,
           [value](int32_t) { return value; });
}

// Here `row` counts from the top of the frame, not from a rectangle, and the full width is filled.
void IM_ScanConst(int32_t row, uint8_t* plane, int32_t width, int32_t byte, int32_t stride,
                  uint8_t value) {
  uint8_t* p = plane + 3 * size_t(row) * size_t(width) + size_t(byte);
  for (int32_t i = 0; i < width; ++i, p += stride) *p = value;
}

// Fills only the rows above and below the rectangle; the strips beside it are left to the row
// writers' `back` option. With height 10, y 2 and h 5, rows 0, 1 and 7 to 9 are filled.
void IM_FrameBackConst(IM_Image* image, const IM_Rect* rect, const uint8_t colour[4]) {
  const int n = IM_NumChans(image->channels);
  for (int c = n - 1; c >= 0; --c) {
    uint8_t* plane = c == 3 ? image->alpha : image->data;
    // Channels 0, 1 and 2 lie in bytes 2, 1 and 0 of the data plane. Channel 3 goes to byte 2 of
    // the separate alpha plane, which must exist when there are four channels.
    const int32_t byte = c == 3 ? 2 : 2 - c;
    for (int32_t r = 0; r < rect->y && r < image->height; ++r)
      IM_ScanConst(r, plane, image->width, byte, 3, colour[c]);
    for (int32_t r = rect->y + rect->h; r < image->height; ++r)
      IM_ScanConst(r, plane, image->width, byte, 3, colour[c]);
  }
}

void IM_RowRGBtoBW(const uint8_t* r, int32_t roff, int32_t rstride, const uint8_t* g,
                   int32_t goff, int32_t gstride, const uint8_t* b, int32_t boff,
                   int32_t bstride, int32_t count, uint8_t* dest, int32_t doff, int32_t dstride) {
  // A pixel's three samples are read before its result is stored, so dest may be one of the source
  // rows if its offset and stride are the same.
  for (int32_t i = 0; i < count; ++i)
    dest[doff + i * dstride] =
        luminance(r[roff + i * rstride], g[goff + i * gstride], b[boff + i * bstride]);
}

void IM_RowRGBtoBWShort(const uint16_t* r, int32_t roff, int32_t rstride, const uint16_t* g,
                        int32_t goff, int32_t gstride, const uint16_t* b, int32_t boff,
                        int32_t bstride, int32_t count, uint16_t* dest, int32_t doff,
                        int32_t dstride) {
  for (int32_t i = 0; i < count; ++i)
    dest[doff + i * dstride] =
        luminance(r[roff + i * rstride], g[goff + i * gstride], b[boff + i * bstride]);
}

void IM_ConstBuf(uint8_t* buffer, int32_t count, uint8_t value) {
  for (int32_t i = 0; i < count; ++i) buffer[i] = value;
}

// Sets one table per channel, null where a channel stays unmapped. The tables still belong to the
// LUT, so the set must not be used after the LUT is freed. No LUT is a success with four nulls.
int IM_MapBufsInit(const IMLut* lut, int32_t channels, int32_t bits, IM_MapSet maps) {
  for (int i = 0; i < 4; ++i) maps[i] = nullptr;
  if (!lut) return 0;
  // This check lets the mapping loops index without testing: 8 bits need 256 entries and 10 bits
  // need 1024. The limit of 30 matches the longest table IMLutAlloc allows, 2^30 entries.
  if (bits < 0 || bits > 30 || lut->length < (int64_t(1) << bits)) return 18;
  auto table = [lut](int c) { return reinterpret_cast<const uint16_t*>(lut->tables[c]); };
  if (channels == 1) {
    maps[0] = table(0);
    return 0;
  }
  if (channels != 3 && channels != 4) return 0;
  // A single table serves the three colour channels and leaves alpha unmapped. A LUT with two
  // tables fits neither case and gives 19.
  if (lut->channels == 1) {
    maps[0] = maps[1] = maps[2] = table(0);
    return 0;
  }
  if (lut->channels < 3) return 19;
  for (int c = 0; c < 3; ++c) maps[c] = table(c);
  if (channels == 4 && lut->channels >= 4) maps[3] = table(3);
  return 0;
}

void IM_MapBufs(const IM_MapSet maps, uint8_t** rows[], int32_t channels, int32_t count) {
  for (int32_t c = 0; c < channels && c < 4; ++c)
    if (maps[c]) IM_MapBuf(*rows[c], count, maps[c]);
}

// The samples themselves are the indices, so none may reach 2^bits for the bits given to
// IM_MapBufsInit, or the read runs past the table.
void IM_MapBufs16(const IM_MapSet maps, uint16_t** rows[], int32_t channels, int32_t count) {
  for (int32_t c = 0; c < channels && c < 4; ++c) {
    if (!maps[c]) continue;
    uint16_t* row = *rows[c];
    for (int32_t i = 0; i < count; ++i) row[i] = maps[c][row[i]];
  }
}

void IM_MapBuf(uint8_t* buffer, int32_t count, const uint16_t* map) {
  if (!map) return;
  for (int32_t i = 0; i < count; ++i) buffer[i] = uint8_t(map[buffer[i]]);
}

// Touches one channel of an interleaved row: offset 1 and stride 3 change bytes 1, 4 and 7.
void IM_MapBufInterleaved(uint8_t* buffer, int32_t count, int32_t offset, int32_t stride,
                          const uint16_t* map) {
  if (!map) return;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t& v = buffer[offset + i * stride];
    v = uint8_t(map[v]);
  }
}

void IM_Map2BufInterleaved(const uint16_t* src, uint8_t* dest, int32_t count, int32_t offset,
                           int32_t stride, const uint16_t* map) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t k = offset + i * stride;
    // The shift undoes the factor 4 of IM_Frame2ToCharMap, turning 1020 back into 255. Source and
    // destination use the same index, so both rows need the same layout.
    dest[k] = map ? uint8_t(map[src[k]]) : uint8_t(src[k] >> 2);
  }
}

int IM_FileClip(IM_Rect* dest, int32_t fileWidth, int32_t fileHeight, int32_t* sx,
                int32_t* sy) {
  // Places the whole file in frame coordinates, given that file pixel (*sx, *sy) falls on the
  // corner of dest. With dest x 100, w 50, *sx -5 and a file 40 wide, the file starts at 105; dest
  // shrinks to x 105, w 40, and *sx becomes 0.
  const IM_Rect file{dest->x - *sx, dest->y - *sy, fileWidth, fileHeight};
  // The old corner is saved because the clip changes dest, and the distance it moved is what the
  // source start must move too. On an error or an empty result (2) *sx and *sy are unchanged.
  const int32_t x = dest->x, y = dest->y;
  int err = IM_RectClip(dest, &file);
  if (err) return err;
  if (dest->w <= 0 || dest->h <= 0) return 2;
  *sx += dest->x - x;
  *sy += dest->y - y;
  return 0;
}

// Frees the old buffer first, so *p must be null or come from this function; an uninitialised
// pointer would be deleted. On failure *p is null. A count of 0 succeeds, and the new bytes are
// not cleared.
int IM_MemCharAlloc(int32_t count, uint8_t** p) {
  if (!p) return 0;
  IM_MemCharFree(p);
  if (count < 0) return 0;
  *p = new (std::nothrow) uint8_t[size_t(count)];
  return *p != nullptr;
}

int IM_MemShortAlloc(int32_t count, uint16_t** p) {
  if (!p) return 0;
  IM_MemShortFree(p);
  if (count < 0) return 0;
  *p = new (std::nothrow) uint16_t[size_t(count)];
  return *p != nullptr;
}

void IM_MemCharFree(uint8_t** p) {
  if (p && *p) {
    delete[] *p;
    *p = nullptr;
  }
}

void IM_MemShortFree(uint16_t** p) {
  if (p && *p) {
    delete[] *p;
    *p = nullptr;
  }
}

int IM_MemCharAllocMulti(int32_t count, uint8_t** a, uint8_t** b, uint8_t** c, uint8_t** d) {
  uint8_t** all[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    // Null arguments are skipped before the call, since IM_MemCharAlloc reports them as failures.
    // If one allocation fails, the buffers obtained before it are released, and the later pointers
    // keep what they held.
    if (!all[i] || IM_MemCharAlloc(count, all[i])) continue;
    for (int k = 0; k < i; ++k) IM_MemCharFree(all[k]);
    return 0;
  }
  return 1;
}

void IM_MemCharFreeMulti(uint8_t** a, uint8_t** b, uint8_t** c, uint8_t** d) {
  for (uint8_t** p : {a, b, c, d}) IM_MemCharFree(p);
}

void IM_MemShortFreeMulti(uint16_t** a, uint16_t** b, uint16_t** c, uint16_t** d) {
  for (uint16_t** p : {a, b, c, d}) IM_MemShortFree(p);
}
