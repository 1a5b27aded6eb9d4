/*
 * Reads, describes and writes SGI pictures, turning the library's separate channel rows into the
 * interleaved blue, green, red planes of IM_Image and back. Loading clips to the file, reads a row
 * of each channel, brings it to 8 bits, maps it through InLut and stores it; saving goes through
 * OutLut, one whole channel after another. Both share the file-scope map set, and loading also
 * keeps its rows at file scope, so two calls must not overlap. A LUT warning is returned only when
 * no error was recorded.
 */
#include "imagefiles/sgi.h"

#include <unistd.h>

#include <cstdio>

#include "imagefiles/rows.h"
#include "platform/image/image.h"

namespace {

bool quiet = false;
void ignoreError(const char*) {}

uint16_t* rowBuffers[4] = {nullptr, nullptr, nullptr, nullptr};
IM_MapSet maps = {nullptr, nullptr, nullptr, nullptr};

void freeRows() { IM_MemShortFreeMulti(&rowBuffers[0], &rowBuffers[1], &rowBuffers[2], &rowBuffers[3]); }

// The high byte of the type is the storage kind and the low byte the bytes a sample: 0x0101 gives
// 1 (run-length), 0x0001 gives 0 (verbatim).
int compressionOf(uint32_t type) {
  switch (type >> 8) {
    case 1: return 1;
    case 0: return 0;
    default: return -1;
  }
}

}  // namespace

void IM_SGIQuietErrors() {
  if (quiet) return;
  i_seterror(ignoreError);
  quiet = true;
}

int IM_SGIInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
               int32_t* compression, int32_t* orientation, int32_t) {
  IM_SGIQuietErrors();
  IMAGE* im = iopen(name, "r");
  if (!im) return 10;
  *width = int32_t(im->xsize);
  *height = int32_t(im->ysize);
  *orientation = 0;
  int result = 0;
  // Image channel codes are 0 grey, 1 RGB and 2 RGBA; a two-channel file has no code and gives 4.
  switch (im->zsize) {
    case 1: *channels = 0; break;
    case 3: *channels = 1; break;
    case 4: *channels = 2; break;
    default: result = 4;
  }
  if (result == 0) {
    int c = compressionOf(im->type);
    if (c < 0) result = 5;
    else *compression = c;
  }
  iclose(im);
  return result;
}

int IM_SGILoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* destIn) {
  IM_SGIQuietErrors();
  IMAGE* im = iopen(name, "r");
  if (!im) return 10;
  image->compression = compressionOf(im->type);
  IM_Rect dest = *destIn;
  int err = IM_FileClip(&dest, int32_t(im->xsize), int32_t(im->ysize), &sx, &sy);
  if (err) {
    iclose(im);
    return err;
  }
  // Channels past the fourth are ignored.
  const uint32_t z = im->zsize > 4 ? 4 : im->zsize;
  const bool wide = (im->type & 0xff) == 2;
  if (z == 0) {
    iclose(im);
    return 4;
  }
  for (uint32_t c = 0; c < z; ++c)
    if (!IM_MemShortAlloc(int32_t(im->xsize), &rowBuffers[c])) {
      freeRows();
      iclose(im);
      return 9;
    }
  const int n = IM_NumChans(image->channels);
  const int warning = IM_MapBufsInit(InLut, n > int(z) ? n : int(z), 8, maps);
  // The alpha for files that have none: full opacity, 255, passed through the alpha map when there
  // is one.
  const uint8_t alpha = maps[3] ? uint8_t(maps[3][255]) : 255;
  // -1 asks for the file's own layout; two channels leave it at -1, which the row loop records as
  // 15.
  if (image->channels == -1) image->channels = z == 1 ? 0 : z == 3 ? 1 : z == 4 ? 2 : -1;
  const int32_t back = SetBackground;
  const int32_t w = image->width;
  int recorded = 0;
  // Only a read failure ends the loop early. After 15 the rows are still read, so a later read
  // failure can replace it with 12.
  for (int32_t r = 0; r < dest.h && recorded != 12; ++r) {
    const uint32_t fileRow = uint32_t(sy + r);
    for (uint32_t c = 0; c < z; ++c)
      if (getrow(im, rowBuffers[c], fileRow, c) != 0) {
        std::snprintf(IMErrBuf, IMErrBufSize, "Could not read line %d of channel %d.",
                      int(fileRow), int(c));
        recorded = 12;
        break;
      }
    if (recorded == 12) break;
    // 16-bit values come down to 8 bits first: the maps hold 256 entries.
    if (wide)
      for (uint32_t c = 0; c < z; ++c)
        for (uint32_t i = 0; i < im->xsize; ++i) rowBuffers[c][i] >>= 8;
    uint16_t** rows[4] = {&rowBuffers[0], &rowBuffers[1], &rowBuffers[2], &rowBuffers[3]};
    IM_MapBufs16(maps, rows, int32_t(z), int32_t(im->xsize));
    if (recorded) continue;
    const int ch = image->channels;
    if (z == 2 || ch < 0 || ch > 2) {
      recorded = 15;
      continue;
    }
    if (ch == 0) {
      const uint16_t* grey = rowBuffers[0];
      // Luminance overwrites the red row, which is read afresh for the next file row.
      if (z >= 3) {
        IM_RowRGBtoBWShort(rowBuffers[0], 0, 1, rowBuffers[1], 0, 1, rowBuffers[2], 0, 1,
                           int32_t(im->xsize), rowBuffers[0], 0, 1);
      }
      IM_ShortToFrame(r, image->data, w, 2, &dest, 3, grey, sx, back, BackClr[0]);
      continue;
    }
    // Channel c lands at byte 2 - c; a grey file feeds row 0 to all three.
    for (int c = 0; c < 3; ++c)
      IM_ShortToFrame(r, image->data, w, 2 - c, &dest, 3, rowBuffers[z == 1 ? 0 : c], sx, back,
                      BackClr[c]);
    if (ch == 2) {
      if (z == 4)
        IM_ShortToFrame(r, image->alpha, w, 2, &dest, 3, rowBuffers[3], sx, back, BackClr[3]);
      else
        IM_ConstToFrame(r, image->alpha, w, 2, &dest, 3, alpha, back, BackClr[3]);
    }
  }
  if (SetBackground && recorded != 12 && image->channels >= 0)
    IM_FrameBackConst(image, &dest, BackClr);
  freeRows();
  if (iclose(im) != 0 && !recorded) recorded = 11;
  return recorded ? recorded : warning;
}

int IM_SGISave(const char* name, IM_Image* image, IM_Rect* rect) {
  IM_SGIQuietErrors();
  const int n = IM_NumChans(image->channels);
  if (n < 0) return 4;
  const int warning = IM_MapBufsInit(OutLut, n, 8, maps);
  uint32_t type;
  switch (image->compression) {
    case -1:
    case 0: type = VERBATIM(1); break;
    case 1: type = RLE(1); break;
    default: return 5;
  }
  int fd = IM_CreateFile(name);
  if (fd < 0) return 10;
  IMAGE* im = fiopen(fd, "w", type, 3, uint32_t(rect->w), uint32_t(rect->h), uint32_t(n));
  if (!im) return 10;
  uint16_t* row = nullptr;
  if (!IM_MemShortAlloc(rect->w, &row)) {
    iclose(im);
    return 9;
  }
  int recorded = 0;
  for (int c = 0; c < n && !recorded; ++c) {
    // Grey uses the red byte, as loading does, and alpha sits at byte 2 of its own plane.
    const uint8_t* plane = c == 3 ? image->alpha : image->data;
    const int32_t byte = c == 3 ? 2 : 2 - c;
    for (int32_t r = 0; r < rect->h; ++r) {
      IM_FrameToShortMap(r, plane, image->width, rect, byte, 3, row, maps[c]);
      if (putrow(im, row, uint32_t(r), uint32_t(c)) != 0) {
        recorded = 13;
        break;
      }
    }
  }
  IM_MemShortFree(&row);
  // Closing a file opened for writing still writes its header, so a failure here means an
  // incomplete picture.
  if (iclose(im) != 0 && !recorded) recorded = 11;
  return recorded ? recorded : warning;
}

// Folds any nonzero request to 1, the run-length code IM_SGISave accepts.
int IM_SGICompress(int32_t wanted) { return wanted ? 1 : 0; }
