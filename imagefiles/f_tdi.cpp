/*
 * Moves pictures between the image planes and the TDI library one scanline at a time, through four
 * channel rows shared by load and save. The library hands over and takes rows from the top, while
 * rectangle rows count from the bottom, so both directions run their row counter downwards. Value
 * maps are applied on the way, and a warning from their setup is returned only when nothing else
 * went wrong. Because the rows and maps are shared, calls must not overlap.
 */
#include "imagefiles/f_tdi.h"

#include <unistd.h>

#include <cstdio>

#include "imagefiles/rows.h"
#include "platform/tdi/tdi.h"

namespace {

uint8_t* rowBuffers[4] = {nullptr, nullptr, nullptr, nullptr};
IM_MapSet maps = {nullptr, nullptr, nullptr, nullptr};

void freeRows() {
  IM_MemCharFreeMulti(&rowBuffers[0], &rowBuffers[1], &rowBuffers[2], &rowBuffers[3]);
}

// Grey, red, green and blue of a row in the planes, alpha as given.
void storeRow(IM_Image* image, const IM_Rect* dest, int32_t row, int32_t sx, int z,
              int32_t width, uint8_t alpha) {
  const int32_t back = SetBackground, w = image->width;
  if (image->channels == 0) {
    // The grey values overwrite the red row, which is not used afterwards.
    if (z >= 3)
      IM_RowRGBtoBW(rowBuffers[0], 0, 1, rowBuffers[1], 0, 1, rowBuffers[2], 0, 1, width,
                    rowBuffers[0], 0, 1);
    IM_CharToFrame(row, image->data, w, 2, dest, 3, rowBuffers[0], sx, 0, 1, back, BackClr[0]);
    return;
  }
  // Channel c goes to offset 2 - c of a pixel, so red lands at 2 and blue at 0. A one-plane file
  // repeats its row in all three.
  for (int c = 0; c < 3; ++c)
    IM_CharToFrame(row, image->data, w, 2 - c, dest, 3, rowBuffers[z == 1 ? 0 : c], sx, 0, 1,
                   back, BackClr[c]);
  if (image->channels != 2) return;
  // Without an alpha plane in the file, the whole row gets the one value computed by the load.
  if (z == 4)
    IM_CharToFrame(row, image->alpha, w, 2, dest, 3, rowBuffers[3], sx, 0, 1, back, BackClr[3]);
  else
    IM_ConstToFrame(row, image->alpha, w, 2, dest, 3, alpha, back, BackClr[3]);
}

}  // namespace

int IM_TDIInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
               int32_t* compression, int32_t* orientation, int32_t verbose) {
  int32_t planes = 0;
  if (ZIsImage(name, width, height, &planes) <= 0) return 10;
  switch (planes) {
    case 1: *channels = 0; break;
    case 3: *channels = 1; break;
    case 4: *channels = 2; break;
    case 5:
      *channels = 2;
      if (verbose) std::fprintf(stderr, "TDI zsize is 5 (has Z-channel)\n");
      break;
    default: *channels = -1;
  }
  *compression = -1;
  *orientation = 2;
  return 0;
}

int IM_TDILoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* destIn) {
  int32_t width = 0, height = 0, z = 0;
  const int handle = OpenImageRead(name, &width, &height, &z);
  if (handle < 0) return 10;
  // Each exit after the open goes through here, so the rows and the handle are released whatever
  // the result.
  auto finish = [&](int result) {
    freeRows();
    CloseImage(handle);
    return result;
  };
  IM_Rect dest = *destIn;
  if (int err = IM_FileClip(&dest, width, height, &sx, &sy)) return finish(err);
  if (z != 1 && z != 3 && z != 4) return finish(4);
  if (image->channels == -1) image->channels = int16_t(z == 1 ? 0 : z == 3 ? 1 : 2);
  image->compression = -1;
  if (SetBackground) IM_FrameBackConst(image, &dest, BackClr);
  // Only the rows the file has planes for are allocated.
  if (!IM_MemCharAllocMulti(width, &rowBuffers[0], z > 1 ? &rowBuffers[1] : nullptr,
                            z > 1 ? &rowBuffers[2] : nullptr, z > 3 ? &rowBuffers[3] : nullptr))
    return finish(9);
  const int want = IM_NumChans(image->channels);
  const int warning = IM_MapBufsInit(InLut, want > z ? want : z, 8, maps);
  const uint8_t alpha = maps[3] ? uint8_t(maps[3][255]) : 255;
  auto next = [&] {
    return ReadScanLine(handle, rowBuffers[0], rowBuffers[1], rowBuffers[2], rowBuffers[3]) == 0;
  };
  // Rows above the rectangle are read with no buffers, just to move on: height 100, sy 10 and
  // dest.h 20 give 70 of them.
  for (int32_t k = height - sy - dest.h; k > 0; --k)
    if (ReadScanLine(handle, nullptr, nullptr, nullptr, nullptr) != 0) return finish(12);
  int result = 0;
  for (int32_t row = dest.h - 1; row >= 0; --row) {
    if (!next()) return finish(12);
    uint8_t** rows[4] = {&rowBuffers[0], &rowBuffers[1], &rowBuffers[2], &rowBuffers[3]};
    IM_MapBufs(maps, rows, z, width);
    // An unsupported layout does not stop the reading, so a later read failure is still reported,
    // as 12 in place of 15.
    if (image->channels < 0 || image->channels > 2) {
      result = 15;
      continue;
    }
    storeRow(image, &dest, row, sx, z, width, alpha);
  }
  return finish(result ? result : warning);
}

int IM_TDISave(const char* name, IM_Image* image, IM_Rect* rect) {
  int n = IM_NumChans(image->channels);
  if (n < 0) return 4;
  if (n > 4) n = 4;
  if (image->compression < -1 || image->compression > 1) return 5;
  const int fd = IM_CreateFile(name);
  if (fd < 0) return 10;
  const int handle = OpenImageWrite(fd, rect->w, rect->h, n);
  if (handle < 0) return 10;
  if (!IM_MemCharAllocMulti(rect->w, &rowBuffers[0], n > 1 ? &rowBuffers[1] : nullptr,
                            n > 1 ? &rowBuffers[2] : nullptr, n > 3 ? &rowBuffers[3] : nullptr)) {
    CloseImage(handle);
    return 9;
  }
  const int warning = IM_MapBufsInit(OutLut, n, 8, maps);
  int result = 0;
  for (int32_t row = rect->h - 1; row >= 0; --row) {
    // The first three channels come from the colour planes at offsets 2, 1 and 0, the fourth from
    // the separate alpha plane.
    for (int c = 0; c < n; ++c)
      IM_FrameToCharMap(row, c == 3 ? image->alpha : image->data, image->width, rect,
                        c == 3 ? 2 : 2 - c, 3, rowBuffers[c], 0, 1, maps[c]);
    if (WriteScanLine(handle, rowBuffers[0], rowBuffers[1], rowBuffers[2], rowBuffers[3]) != 0) {
      result = 13;
      break;
    }
  }
  freeRows();
  // A failed close counts as a write failure, but does not replace an earlier result.
  if (CloseImage(handle) != 0 && !result) result = 13;
  return result ? result : warning;
}

int IM_TDICompress(int32_t) { return 0; }
