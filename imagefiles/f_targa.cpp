/*
 * Reads Targa pictures into the image planes and writes them back uncompressed. Info and load
 * calls both go through targaOpenRead, which leaves the stream at the first stored pixel. A load
 * then decodes one file row at a time into four channel rows, maps them and copies the wanted part
 * into the planes. The channel rows, pixel buffer, maps and constant alpha are shared by the whole
 * file and are set up by IM_TargaLoad before readRows runs, so two loads must not overlap. Results
 * are numeric codes, and a warning from the map setup is returned only when nothing else failed.
 */
#include "imagefiles/f_targa.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "imagefiles/rows.h"

namespace {

constexpr int HeaderSize = 18;

// The open file: the header's fields (little-endian on disk) and the orientation code,
// which is descriptor bits 5 and 4 read as a number.
struct TargaFile {
  uint8_t idLength, mapType, imageType;
  uint16_t mapOrigin, mapLength;
  uint8_t mapEntrySize;
  uint16_t xOrigin, yOrigin, width, height;
  uint8_t depth, descriptor;
  int32_t orientation;
  FILE* stream;
};

// In the order red, green, blue, alpha, whatever the order on disk; grey pixels use the first row
// alone.
uint8_t* rowBuffers[4] = {nullptr, nullptr, nullptr, nullptr};
uint8_t* pixelBuffer = nullptr;
IM_MapSet maps = {nullptr, nullptr, nullptr, nullptr};
uint8_t constAlpha = 255;

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void putLe16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Reads the bytes instead of seeking, because a seek past the end of a file can succeed and hide
// that it is too short. For n = 600 the reads are 256, 256 and 88 bytes.
bool skipBytes(FILE* f, size_t n) {
  uint8_t scratch[256];
  while (n > 0) {
    size_t k = n < sizeof scratch ? n : sizeof scratch;
    if (std::fread(scratch, 1, k, f) != k) return false;
    n -= k;
  }
  return true;
}

// The header read and the ID and colour map passed over; none when any of that fails.
TargaFile* targaOpenRead(const char* name) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return nullptr;
  uint8_t h[HeaderSize];
  if (std::fread(h, 1, HeaderSize, f) != HeaderSize) {
    std::fclose(f);
    return nullptr;
  }
  auto* t = new TargaFile{h[0], h[1], h[2], le16(h + 3), le16(h + 5), h[7], le16(h + 8),
                          le16(h + 10), le16(h + 12), le16(h + 14), h[16], h[17],
                          (h[17] >> 4) & 3, f};
  int entry = 0;
  switch (t->mapEntrySize) {
    case 15:
    case 16: entry = 2; break;
    case 24: entry = 3; break;
    case 32: entry = 4; break;
    default: entry = 0;
  }
  bool ok = skipBytes(f, t->idLength);
  // The map is passed over by its length, whatever mapType says: 256 entries of 24 bits are 768
  // bytes. A map with an unknown entry size fails the open, since the start of the pixels could
  // not be found.
  if (ok && t->mapLength != 0) ok = entry != 0 && skipBytes(f, size_t(t->mapLength) * entry);
  if (!ok) {
    std::fclose(f);
    delete t;
    return nullptr;
  }
  return t;
}

int targaClose(TargaFile* t) {
  int result = std::fclose(t->stream) == 0 ? 0 : 11;
  delete t;
  return result;
}

int fileChannels(int depth) {
  switch (depth) {
    case 8: return 1;
    case 15:
    case 16:
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

// Depth 15 needs its own case because 15 / 8 would give 1, while such a pixel fills two bytes.
int bytesPerPixel(int depth) { return depth == 15 ? 2 : depth / 8; }

// One stored pixel into column i of the channel rows.
inline void storePixel(const uint8_t* p, int depth, int32_t i) {
  switch (depth) {
    case 8: rowBuffers[0][i] = p[0]; break;
    case 15:
    case 16: {
      const uint32_t w = uint32_t(p[0] | (p[1] << 8));
      // Each 5-bit value is stretched to the full byte range: 31 becomes 255, 16 becomes 131 and 0
      // stays 0.
      rowBuffers[0][i] = uint8_t(((w >> 10) & 31) * 255 / 31);
      rowBuffers[1][i] = uint8_t(((w >> 5) & 31) * 255 / 31);
      rowBuffers[2][i] = uint8_t((w & 31) * 255 / 31);
      break;
    }
    default:
      rowBuffers[2][i] = p[0];
      rowBuffers[1][i] = p[1];
      rowBuffers[0][i] = p[2];
      if (depth == 32) rowBuffers[3][i] = p[3];
  }
}

// Run-length packets carry over from one row into the next.
struct RunState {
  int32_t left = 0;  // pixels still owed by the current packet
  bool repeat = false;
};

// When the row fills up before the packet ends, s.left keeps the rest. A repeat packet of 100
// pixels in a picture 60 wide gives 60 here and 40 to the next row. Its pixel stays in pixelBuffer
// meanwhile, so nothing may overwrite that buffer between two calls.
bool readRunRow(TargaFile* t, RunState& s, int32_t width, int bpp) {
  for (int32_t i = 0; i < width;) {
    if (s.left == 0) {
      const int b = std::fgetc(t->stream);
      if (b == EOF) return false;
      // The low seven bits hold the count less one, so 0x83 is a repeat packet of 4 pixels.
      s.left = (b & 127) + 1;
      s.repeat = (b & 128) != 0;
      if (s.repeat && std::fread(pixelBuffer, 1, size_t(bpp), t->stream) != size_t(bpp))
        return false;
    }
    for (; s.left > 0 && i < width; --s.left, ++i) {
      if (!s.repeat && std::fread(pixelBuffer, 1, size_t(bpp), t->stream) != size_t(bpp))
        return false;
      storePixel(pixelBuffer, t->depth, i);
    }
  }
  return true;
}

bool readPlainRow(TargaFile* t, int32_t width, int bpp) {
  const size_t n = size_t(width) * size_t(bpp);
  if (std::fread(pixelBuffer, 1, n, t->stream) != n) return false;
  for (int32_t i = 0; i < width; ++i) storePixel(pixelBuffer + size_t(i) * bpp, t->depth, i);
  return true;
}

void reverse(uint8_t* row, int32_t n) {
  for (int32_t a = 0, b = n - 1; a < b; ++a, --b) std::swap(row[a], row[b]);
}

// A decoded row, mapped over the whole width, into plane row `row` of the rectangle.
int convertRow(IM_Image* image, const IM_Rect* dest, int32_t row, int32_t sx, int nfile,
               int32_t width, bool mirrored) {
  uint8_t** rows[4] = {&rowBuffers[0], &rowBuffers[1], &rowBuffers[2], &rowBuffers[3]};
  IM_MapBufs(maps, rows, nfile, width);
  if (mirrored)
    for (int c = 0; c < nfile; ++c) reverse(rowBuffers[c], width);
  const int32_t back = SetBackground, w = image->width;
  switch (image->channels) {
    case 0:
      // The grey result replaces the red row, which is not needed again.
      if (nfile >= 3)
        IM_RowRGBtoBW(rowBuffers[0], 0, 1, rowBuffers[1], 0, 1, rowBuffers[2], 0, 1, width,
                      rowBuffers[0], 0, 1);
      IM_CharToFrame(row, image->data, w, 2, dest, 3, rowBuffers[0], sx, 0, 1, back,
                     BackClr[0]);
      return 0;
    case 1:
    case 2:
      // Red, green and blue go to offsets 2, 1 and 0 of a pixel in the planes. A grey file
      // supplies its single row for all three.
      for (int c = 0; c < 3; ++c)
        IM_CharToFrame(row, image->data, w, 2 - c, dest, 3, rowBuffers[nfile == 1 ? 0 : c], sx,
                       0, 1, back, BackClr[c]);
      if (image->channels == 2) {
        if (nfile == 4)
          IM_CharToFrame(row, image->alpha, w, 2, dest, 3, rowBuffers[3], sx, 0, 1, back,
                         BackClr[3]);
        else
          IM_ConstToFrame(row, image->alpha, w, 2, dest, 3, constAlpha, back, BackClr[3]);
      }
      return 0;
    default: return 15;
  }
}

void freeBuffers() {
  IM_MemCharFreeMulti(&rowBuffers[0], &rowBuffers[1], &rowBuffers[2], &rowBuffers[3]);
  IM_MemCharFree(&pixelBuffer);
}

int readRows(TargaFile* t, IM_Image* image, const IM_Rect& dest, int32_t sx, int32_t sy,
             int nfile) {
  const bool topFirst = (t->descriptor & 0x20) != 0, mirrored = (t->descriptor & 0x10) != 0;
  const bool runs = t->imageType >= 10;
  const int32_t width = t->width;
  const int bpp = bytesPerPixel(t->depth);
  // The rectangle counts rows from the bottom. With height 100, sy 10 and dest.h 20, a top-first
  // file has 70 rows to pass over, a bottom-first file 10.
  const int32_t skip = topFirst ? t->height - sy - dest.h : sy;
  RunState state;
  for (int32_t k = -skip; k < dest.h; ++k) {
    // Rows before the rectangle (k below 0) are decoded too, since run-length rows have no fixed
    // size and the packet state must be carried through them.
    const bool ok = runs ? readRunRow(t, state, width, bpp) : readPlainRow(t, width, bpp);
    if (!ok) {
      std::snprintf(IMErrBuf, IMErrBufSize, "Could not read line %d.", int(k + skip));
      return 12;
    }
    if (k < 0) continue;
    const int err =
        convertRow(image, &dest, topFirst ? dest.h - 1 - k : k, sx, nfile, width, mirrored);
    if (err) return err;
  }
  return 0;
}

}  // namespace

int IM_TargaInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                 int32_t* compression, int32_t* orientation, int32_t) {
  TargaFile* t = targaOpenRead(name);
  if (!t) return 10;
  *width = t->width;
  *height = t->height;
  switch (fileChannels(t->depth)) {
    case 1: *channels = 0; break;
    case 3: *channels = 1; break;
    case 4: *channels = 2; break;
    default: targaClose(t); return 4;
  }
  switch (t->imageType) {
    case 2:
    case 3: *compression = 0; break;
    case 10:
    case 11: *compression = 1; break;
    default: targaClose(t); return 5;
  }
  *orientation = t->orientation;
  return targaClose(t);
}

int IM_TargaLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* destIn) {
  TargaFile* t = targaOpenRead(name);
  if (!t) return 10;
  IM_Rect dest = *destIn;
  int err = IM_FileClip(&dest, t->width, t->height, &sx, &sy);
  if (err) {
    targaClose(t);
    return err;
  }
  const int nfile = fileChannels(t->depth);
  if (nfile == 0) {
    targaClose(t);
    return 4;
  }
  // A layout of -1 means the caller takes whatever the file has.
  if (image->channels == -1) image->channels = nfile == 1 ? 0 : nfile == 3 ? 1 : 2;
  const int n = IM_NumChans(image->channels);
  // Maps are set up for the larger of the two channel counts, so an RGB file loaded into RGBA
  // planes still gets an alpha map for constAlpha.
  const int warning = IM_MapBufsInit(InLut, n > nfile ? n : nfile, 8, maps);
  constAlpha = maps[3] ? uint8_t(maps[3][255]) : 255;
  if (SetBackground) IM_FrameBackConst(image, &dest, BackClr);
  // readRows tells run-length from plain data by imageType >= 10 alone, which relies on every
  // other type being refused here.
  if (t->imageType == 2 || t->imageType == 3) {
    image->compression = 0;
  } else if (t->imageType == 10 || t->imageType == 11) {
    image->compression = 1;
  } else {
    targaClose(t);
    return 5;
  }
  const int32_t width = t->width;
  if (!IM_MemCharAllocMulti(width, &rowBuffers[0], &rowBuffers[1], &rowBuffers[2],
                            &rowBuffers[3]) ||
      !IM_MemCharAlloc(width * bytesPerPixel(t->depth), &pixelBuffer)) {
    freeBuffers();
    targaClose(t);
    return 9;
  }
  err = readRows(t, image, dest, sx, sy, nfile);
  freeBuffers();
  const int closed = targaClose(t);
  if (err) return err;
  return closed ? closed : warning;
}

int IM_TargaSave(const char* name, IM_Image* image, IM_Rect* rect) {
  const int n = IM_NumChans(image->channels);
  if (n < 0) return 4;
  if (image->compression != -1 && image->compression != 0) return 5;
  const int fd = IM_CreateFile(name);
  if (fd < 0) return 10;
  // From here the stream owns the descriptor, so fclose ends both; only a failed fdopen leaves it
  // to be closed by hand.
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    return 10;
  }
  uint8_t h[HeaderSize] = {};
  // The descriptor byte stays 0, which means bottom row first and left to right, matching the loop
  // below that starts at rectangle row 0.
  h[2] = 2;
  putLe16(h + 12, uint32_t(rect->w));
  putLe16(h + 14, uint32_t(rect->h));
  h[16] = uint8_t(8 * n);
  if (std::fwrite(h, 1, HeaderSize, f) != HeaderSize) {
    std::fclose(f);
    return 10;
  }
  uint8_t* row = nullptr;
  if (!IM_MemCharAlloc(rect->w * n, &row)) {
    std::fclose(f);
    return 9;
  }
  const int warning = IM_MapBufsInit(OutLut, n, 8, maps);
  int recorded = 0;
  const size_t rowBytes = size_t(rect->w) * size_t(n);
  for (int32_t r = 0; r < rect->h; ++r) {
    if (n == 1) {
      IM_FrameToCharMap(r, image->data, image->width, rect, 2, 3, row, 0, 1, maps[0]);
    } else {
      // Bytes on disk run blue, green, red, so byte b takes map 2 - b: byte 0 is blue and uses
      // maps[2].
      for (int b = 0; b < 3; ++b)
        IM_FrameToCharMap(r, image->data, image->width, rect, b, 3, row, b, n, maps[2 - b]);
      if (n == 4)
        IM_FrameToCharMap(r, image->alpha, image->width, rect, 2, 3, row, 3, 4, maps[3]);
    }
    if (std::fwrite(row, 1, rowBytes, f) != rowBytes) {
      recorded = 13;
      break;
    }
  }
  IM_MemCharFree(&row);
  // Buffered data may reach the disk only at the close, so its failure counts as a failed save,
  // unless a write error was recorded first.
  if (std::fclose(f) != 0 && !recorded) recorded = 11;
  return recorded ? recorded : warning;
}

int IM_TargaCompress(int32_t) { return 0; }
