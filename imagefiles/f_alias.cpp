/*
 * Moves pictures between three-byte-a-pixel planes in memory and run-length packets in a file. One
 * coder, codeRow, and one decoder, decodeRow, do the work, and the public row functions only
 * choose byte count, plane order and maps for them. A load reads the header, clips, skips the file
 * rows above the rectangle, then decodes and stores row by row; a save writes the header and codes
 * the rows top first. The row buffers and the map set are static here, so loads and saves must not
 * overlap.
 */
#include "imagefiles/f_alias.h"

#include <unistd.h>

#include "platform/bytes/bigendian.h"

namespace {

constexpr int HeaderSize = 10;
// The run length has one byte in a packet, so 300 equal pixels go out as a run of 255 and a run of
// 45.
constexpr int32_t MaxRun = 255;

uint8_t* writeBuffer = nullptr;
// A grey file uses the first buffer alone, a colour file all three; each holds one full file row.
uint8_t* readBuffers[3] = {nullptr, nullptr, nullptr};
IM_MapSet maps = {nullptr, nullptr, nullptr, nullptr};

// Map entries are 16 bits wide and only the low byte is kept. The index is a byte, so a map needs
// 256 entries.
inline uint8_t through(const uint16_t* map, uint8_t v) { return map ? uint8_t(map[v]) : v; }

// Runs of equal pixels of the rectangle's row: `bytes` bytes a pixel starting at `first`
// (plane bytes first, first + 1, ...), each put through its map, packets written as the run
// length and the pixel's bytes in plane order.
int32_t codeRow(int32_t row, const uint8_t* plane, int32_t width, const IM_Rect* rect,
                uint8_t* out, int first, int bytes, const uint16_t* const m[3]) {
  // The offset is worked out in size_t so that a large plane does not overflow 32 bits. With width
  // 100, x 5, y 10 and row 2 it is 3 * (12 * 100 + 5) = 3615.
  const uint8_t* p = plane + 3 * (size_t(rect->y + row) * size_t(width) + size_t(rect->x));
  uint8_t* o = out;
  uint8_t value[3] = {0, 0, 0};
  int32_t run = 0;
  auto emit = [&] {
    *o++ = uint8_t(run);
    for (int b = 0; b < bytes; ++b) *o++ = value[b];
  };
  for (int32_t i = 0; i < rect->w; ++i, p += 3) {
    uint8_t pixel[3];
    for (int b = 0; b < bytes; ++b) pixel[b] = through(m[b], p[first + b]);
    // A run that has reached 255 counts as ended even when the next pixel is equal, which then
    // opens a new packet.
    bool same = run > 0 && run < MaxRun;
    for (int b = 0; same && b < bytes; ++b) same = pixel[b] == value[b];
    if (same) {
      ++run;
      continue;
    }
    if (run > 0) emit();
    for (int b = 0; b < bytes; ++b) value[b] = pixel[b];
    run = 1;
  }
  // The last run is still pending when the row ends. An empty row has none, so the result is 0
  // bytes, which IM_AliasSave takes as an error.
  if (run > 0) emit();
  return int32_t(o - out);
}

// Packets of `bytes` value bytes spread over `count` pixels of the rows (none to drop them).
int decodeRow(FILE* f, uint8_t* const rows[3], int bytes, int32_t count,
              const uint16_t* const m[3]) {
  uint8_t packet[4];
  const size_t size = size_t(bytes) + 1;
  // Rows carry no length or offset, so the packets have to be read to find where the next row
  // begins. A run of 0 covers nothing and the loop reads on; the end of the file stops it at the
  // latest.
  for (int32_t i = 0; i < count;) {
    if (std::fread(packet, 1, size, f) != size) return 0;
    int32_t run = packet[0];
    // The row buffers hold `count` pixels and no more: with 10 left, a run of 12 stores 10 and the
    // other 2 are dropped.
    if (run > count - i) run = count - i;
    for (int b = 0; b < bytes; ++b) {
      if (!rows[b]) continue;
      const uint8_t v = through(m[b], packet[1 + b]);
      for (int32_t k = 0; k < run; ++k) rows[b][i + k] = v;
    }
    i += run;
  }
  return 1;
}

const uint16_t* const noMaps[3] = {nullptr, nullptr, nullptr};

void freeReadBuffers() {
  IM_MemCharFreeMulti(&readBuffers[0], &readBuffers[1], &readBuffers[2], nullptr);
}

struct Header {
  int16_t width, height;
  int32_t bits;
};

// 0, or 12 when the file is shorter than the header.
int readHeader(FILE* f, Header* h) {
  // Bytes 4 to 7 are read but not used.
  uint8_t b[HeaderSize];
  if (std::fread(b, 1, HeaderSize, f) != HeaderSize) return 12;
  h->width = int16_t(be::get16(b));
  h->height = int16_t(be::get16(b + 2));
  h->bits = be::get16(b + 8);
  return 0;
}

// The decoded row into plane row `row` of the rectangle; 0, or 15 for a layout outside 0-2.
int storeRow(IM_Image* image, const IM_Rect* dest, int32_t row, int32_t sx, int n,
             int32_t width, uint8_t alpha) {
  const int32_t back = SetBackground, w = image->width;
  uint8_t** rgb = readBuffers;  // red, green, blue (grey in the first)
  switch (image->channels) {
    case 0:
      // The grey result overwrites the first buffer, which is then stored like the row of a grey
      // file.
      if (n == 3)
        IM_RowRGBtoBW(rgb[0], 0, 1, rgb[1], 0, 1, rgb[2], 0, 1, width, rgb[0], 0, 1);
      IM_CharToFrame(row, image->data, w, 2, dest, 3, rgb[0], sx, 0, 1, back, BackClr[0]);
      return 0;
    case 1:
    case 2:
      // Planes keep blue, green, red in bytes 0, 1, 2, so channel c goes to byte 2 - c. A grey
      // file feeds its one row to all three.
      for (int c = 0; c < 3; ++c)
        IM_CharToFrame(row, image->data, w, 2 - c, dest, 3, rgb[n == 1 ? 0 : c], sx, 0, 1, back,
                       BackClr[c]);
      if (image->channels == 2)
        IM_ConstToFrame(row, image->alpha, w, 2, dest, 3, alpha, back, BackClr[3]);
      return 0;
    default: return 15;
  }
}

}  // namespace

int32_t IM_FrameToAliasRGB(int32_t row, const uint8_t* plane, int32_t width, const IM_Rect* rect,
                           uint8_t* out) {
  return codeRow(row, plane, width, rect, out, 0, 3, noMaps);
}

int32_t IM_FrameToAliasRGBmap(int32_t row, const uint8_t* plane, int32_t width,
                              const IM_Rect* rect, uint8_t* out, const IM_MapSet m) {
  // The map set runs red, green, blue while codeRow walks the plane blue first, hence the reversed
  // order. Passing m as it is would swap the red and blue curves.
  const uint16_t* const planeOrder[3] = {m[2], m[1], m[0]};
  return codeRow(row, plane, width, rect, out, 0, 3, planeOrder);
}

int32_t IM_FrameToAliasBW(int32_t row, const uint8_t* plane, int32_t width, const IM_Rect* rect,
                          uint8_t* out) {
  // Grey is kept in byte 2 of each three-byte pixel, the byte that storeRow fills for layout 0.
  return codeRow(row, plane, width, rect, out, 2, 1, noMaps);
}

int32_t IM_FrameToAliasBWmap(int32_t row, const uint8_t* plane, int32_t width,
                             const IM_Rect* rect, uint8_t* out, const IM_MapSet m) {
  const uint16_t* const grey[3] = {m[0], nullptr, nullptr};
  return codeRow(row, plane, width, rect, out, 2, 1, grey);
}

// A colour packet holds blue, green, red.
int AliasGetRGB(FILE* file, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t count) {
  uint8_t* const rows[3] = {blue, green, red};
  return decodeRow(file, rows, 3, count, noMaps);
}

int AliasGetRGBmap(FILE* file, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t count,
                   const IM_MapSet m) {
  uint8_t* const rows[3] = {blue, green, red};
  const uint16_t* const fileOrder[3] = {m[2], m[1], m[0]};
  return decodeRow(file, rows, 3, count, fileOrder);
}

int AliasGetBW(FILE* file, uint8_t* grey, int32_t count) {
  uint8_t* const rows[3] = {grey, nullptr, nullptr};
  return decodeRow(file, rows, 1, count, noMaps);
}

int AliasGetBWmap(FILE* file, uint8_t* grey, int32_t count, const IM_MapSet m) {
  uint8_t* const rows[3] = {grey, nullptr, nullptr};
  const uint16_t* const map[3] = {m[0], nullptr, nullptr};
  return decodeRow(file, rows, 1, count, map);
}

int AliasSkipRGB(FILE* file, int32_t count) {
  // Null rows make decodeRow drop the values, but the byte count must still fit the file: with 1
  // instead of 3 the reading would fall out of step with the packets.
  uint8_t* const rows[3] = {nullptr, nullptr, nullptr};
  return decodeRow(file, rows, 3, count, noMaps);
}

int AliasSkipBW(FILE* file, int32_t count) {
  uint8_t* const rows[3] = {nullptr, nullptr, nullptr};
  return decodeRow(file, rows, 1, count, noMaps);
}

// The results are written only on success. A depth other than 8 or 24 still returns 0 and shows
// only as -1 in `channels`, so callers have to look at that too.
int IM_AliasInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                 int32_t* compression, int32_t* orientation, int32_t) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return 10;
  Header h;
  const int err = readHeader(f, &h);
  std::fclose(f);
  if (err) return err;
  *width = h.width;
  *height = h.height;
  *channels = h.bits == 8 ? 0 : h.bits == 24 ? 1 : -1;
  *compression = 1;
  *orientation = 2;
  return 0;
}

int IM_AliasLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* destIn) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return 10;
  Header h;
  int err = readHeader(f, &h);
  if (err) {
    std::fclose(f);
    return err;
  }
  const int n = h.bits / 8;
  IM_Rect dest = *destIn;
  // Clipping works on a copy, so the caller's rectangle stays as given; sx and sy are local
  // already.
  err = IM_FileClip(&dest, h.width, h.height, &sx, &sy);
  if (err || (n != 1 && n != 3)) {
    std::fclose(f);
    return err ? err : 4;
  }
  // A layout of -1 leaves the choice to the file: 0 for grey, 1 for colour.
  if (image->channels == -1) image->channels = n == 1 ? 0 : 1;
  const int want = IM_NumChans(image->channels);
  const int warning = IM_MapBufsInit(InLut, want > n ? want : n, 8, maps);
  // Colour is mapped only when all three maps exist; with one missing the row is decoded unmapped.
  const bool mapped = n == 1 ? maps[0] != nullptr : maps[0] && maps[1] && maps[2];
  // The file has no alpha, so layout 2 gets a constant: full value 255, put through the fourth map
  // if there is one.
  const uint8_t alpha = maps[3] ? uint8_t(maps[3][255]) : 255;
  image->compression = 1;
  if (SetBackground) IM_FrameBackConst(image, &dest, BackClr);
  const int32_t width = h.width;
  // Buffers span the file's width, not the rectangle's, because decoding always covers a whole
  // row; storeRow picks the part from sx on.
  if (!IM_MemCharAllocMulti(width, &readBuffers[0], n == 3 ? &readBuffers[1] : nullptr,
                            n == 3 ? &readBuffers[2] : nullptr, nullptr)) {
    std::fclose(f);
    return 9;
  }
  auto decode = [&] {
    if (n == 1)
      return mapped ? AliasGetBWmap(f, readBuffers[0], width, maps)
                    : AliasGetBW(f, readBuffers[0], width);
    return mapped ? AliasGetRGBmap(f, readBuffers[0], readBuffers[1], readBuffers[2], width, maps)
                  : AliasGetRGB(f, readBuffers[0], readBuffers[1], readBuffers[2], width);
  };
  int recorded = 0;
  // Rows come top first while sy counts from the bottom. With height 100, sy 20 and 30 rows
  // wanted, 50 rows are skipped and the next 30 fill rectangle rows 29 down to 0.
  for (int32_t k = h.height - sy - dest.h; k > 0 && !recorded; --k)
    if (!(n == 1 ? AliasSkipBW(f, width) : AliasSkipRGB(f, width))) recorded = 12;
  for (int32_t row = dest.h - 1; row >= 0 && recorded != 12; --row) {
    if (!decode()) {
      recorded = 12;
      break;
    }
    // After a layout error the loop goes on decoding without storing, so a file that then ends
    // early turns the 15 into 12.
    if (!recorded) recorded = storeRow(image, &dest, row, sx, n, width, alpha);
  }
  freeReadBuffers();
  std::fclose(f);
  return recorded ? recorded : warning;
}

int IM_AliasSave(const char* name, IM_Image* image, IM_Rect* rect) {
  const int n = IM_NumChans(image->channels);
  if (n != 1 && n != 3) return 4;
  const int warning = IM_MapBufsInit(OutLut, n, 8, maps);
  const bool mapped = n == 1 ? maps[0] != nullptr : maps[0] && maps[1] && maps[2];
  // Layout and compression are checked before the file is created, so a refused save leaves no
  // file behind.
  if (image->compression < -1 || image->compression > 1) return 5;
  const int fd = IM_CreateFile(name);
  if (fd < 0) return 10;
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    // The stream would have taken over the descriptor; without one it has to be closed by hand.
    close(fd);
    return 10;
  }
  uint8_t h[HeaderSize];
  be::put16(h, uint16_t(rect->w));
  be::put16(h + 2, uint16_t(rect->h));
  be::put16(h + 4, 0);
  be::put16(h + 6, uint16_t(rect->h - 1));
  be::put16(h + 8, uint16_t(8 * n));
  if (std::fwrite(h, 1, HeaderSize, f) != HeaderSize) {
    std::fclose(f);
    return 13;
  }
  // Four bytes a pixel is the worst case for colour: no two neighbours alike, each pixel costing a
  // run byte and three values.
  if (!IM_MemCharAlloc(4 * rect->w, &writeBuffer)) {
    std::fclose(f);
    return 9;
  }
  int recorded = 0;
  for (int32_t row = rect->h - 1; row >= 0; --row) {
    const int32_t bytes =
        n == 3 ? (mapped ? IM_FrameToAliasRGBmap(row, image->data, image->width, rect,
                                                 writeBuffer, maps)
                         : IM_FrameToAliasRGB(row, image->data, image->width, rect, writeBuffer))
               : (mapped ? IM_FrameToAliasBWmap(row, image->data, image->width, rect,
                                                writeBuffer, maps)
                         : IM_FrameToAliasBW(row, image->data, image->width, rect, writeBuffer));
    if (bytes <= 0) {
      recorded = 15;
      break;
    }
    if (std::fwrite(writeBuffer, 1, size_t(bytes), f) != size_t(bytes)) {
      recorded = 13;
      break;
    }
  }
  IM_MemCharFree(&writeBuffer);
  // Buffered rows may reach the disk only at the close, so its failure counts as a failed save
  // unless an earlier error is already recorded.
  if (std::fclose(f) != 0 && !recorded) recorded = 11;
  return recorded ? recorded : warning;
}

// The rows are always run-length coded, whatever is asked for.
int IM_AliasCompress(int32_t) { return 1; }
