/*
 * Moves pictures between files and an IM_Image frame, leaving the header and the coding of
 * scanlines to the Picture and ChannelPacket functions. Loading opens the file, checks which
 * channels its packets carry, lends the module's row buffers to the picture as planes, then
 * decodes, maps and copies one scanline at a time. Saving takes the same path in the other
 * direction. The first scanline belongs to the highest frame row. Buffers, maps and aspect ratio
 * are shared by all calls, so loads and saves must not overlap.
 */
#include "imagefiles/f_softimage.h"

#include <cstdio>
#include <cstring>

#include "imagefiles/rows.h"
#include "imagefiles/softpicture.h"

namespace {

// Written into the header of each later save until IM_SoftSetAspect changes it; loading a picture
// does not alter it.
float aspect = 1.0f;
uint8_t* rowBuffers[4] = {nullptr, nullptr, nullptr, nullptr};
IM_MapSet maps = {nullptr, nullptr, nullptr, nullptr};

void freeRows() {
  IM_MemCharFreeMulti(&rowBuffers[0], &rowBuffers[1], &rowBuffers[2], &rowBuffers[3]);
}

// The picture's planes are the module's row buffers: they leave the record before it goes.
void disposeWithoutPlanes(Picture** picture) {
  for (int c = 0; c < 4; ++c) (*picture)->planes[c] = nullptr;
  pictureDispose(picture);
}

// The open file after its header and packets, with the picture; none and the code otherwise.
FILE* openRead(const char* name, Picture** picture, ChannelPacket** packets, int* code) {
  char path[SoftNameSize];
  *packets = nullptr;
  *picture = pictureAllocate();
  if (!*picture) {
    *code = 9;
    return nullptr;
  }
  FILE* f = nullptr;
  *code = 10;
  // A name too long for path leaves the code at 10, the same result as a file that cannot be
  // opened.
  if (SoftFileName(name, path)) f = pictureReadFileHeader(path, *picture, packets, code);
  // No row buffers have been lent to the picture yet, so it can be disposed of without detaching
  // planes.
  if (!f) pictureDispose(picture);
  return f;
}

}  // namespace

bool SoftFileName(const char* name, char out[SoftNameSize]) {
  const size_t n = std::strlen(name);
  // The comparison is case-sensitive and needs at least one character before the suffix: "a.pic"
  // stays, "a" becomes "a.pic", and a bare ".pic" becomes ".pic.pic".
  const bool ends = n >= 5 && std::strcmp(name + n - 4, ".pic") == 0;
  const int k = std::snprintf(out, SoftNameSize, ends ? "%s" : "%s.pic", name);
  // snprintf returns the length it wanted to write, so a value of SoftNameSize or more means the
  // name was cut and is refused.
  return k >= 0 && k < SoftNameSize;
}

// Joins the high four mask bits of all packets, since colour and alpha may come in separate ones:
// 0xE0 and 0x10 give 0xF0, layout 2. Colour alone gives 1; anything else, an empty list included,
// gives -1.
int32_t SoftChannelLayout(const ChannelPacket* packets) {
  uint8_t mask = 0;
  for (const ChannelPacket* p = packets; p; p = p->next) mask |= p->mask & 0xF0;
  return mask == 0xE0 ? 1 : mask == 0xF0 ? 2 : -1;
}

int IM_SoftSetAspect(float ratio) {
  aspect = ratio;
  return 0;
}

int IM_SoftCompress(int32_t) { return 0; }

// A channel set that the loader would refuse is no error here: the call returns 0 with -1 in
// channels. The outputs are written only once the file has opened.
int IM_SoftInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                int32_t* compression, int32_t* orientation, int32_t) {
  Picture* picture;
  ChannelPacket* packets;
  int code;
  FILE* f = openRead(name, &picture, &packets, &code);
  if (!f) return code;
  *width = picture->width;
  *height = picture->height;
  *channels = SoftChannelLayout(packets);
  *compression = -1;
  *orientation = 2;
  channelPacketDispose(&packets);
  std::fclose(f);
  pictureDispose(&picture);
  return 0;
}

int IM_SoftLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* destIn) {
  Picture* picture;
  ChannelPacket* packets;
  int code;
  FILE* f = openRead(name, &picture, &packets, &code);
  if (!f) return code;
  // May be used only after openRead has succeeded, as it closes f and disposes of the picture. The
  // row buffers are freed here by the module, so the picture must let go of its planes rather than
  // release them.
  auto finish = [&](int result) {
    freeRows();
    channelPacketDispose(&packets);
    disposeWithoutPlanes(&picture);
    std::fclose(f);
    return result;
  };
  const int32_t layout = SoftChannelLayout(packets);
  if (layout < 0) return finish(4);
  const int nfile = layout == 1 ? 3 : 4;
  // Only a picture with channels -1 takes the file's layout; otherwise alpha is dropped or filled
  // in, or colour turned to grey, as its own layout requires.
  if (image->channels == -1) image->channels = int16_t(layout);
  const int want = IM_NumChans(image->channels);
  const int warning = IM_MapBufsInit(InLut, want > nfile ? want : nfile, 8, maps);
  // For a file without alpha, full opacity is passed through the alpha map when there is one, so
  // it matches mapped data.
  const uint8_t alpha = maps[3] ? uint8_t(maps[3][255]) : 255;
  IM_Rect dest = *destIn;
  const int err = IM_FileClip(&dest, picture->width, picture->height, &sx, &sy);
  if (err) return finish(err);
  image->compression = -1;
  if (SetBackground) IM_FrameBackConst(image, &dest, BackClr);
  const int32_t width = picture->width;
  if (!IM_MemCharAllocMulti(width, &rowBuffers[0], &rowBuffers[1], &rowBuffers[2],
                            nfile == 4 ? &rowBuffers[3] : nullptr))
    return finish(9);
  for (int c = 0; c < 4; ++c) picture->planes[c] = rowBuffers[c];
  // After a scanline that ends early or does not decode, the file counts as ended: that row
  // and the rows below it are zero, not what a partial decode or an earlier row left.
  bool ended = false;
  auto scanline = [&] {
    // The cursors return to column 0 for each scanline, because every row is decoded into the same
    // buffers.
    for (int c = 0; c < nfile; ++c) picture->cursors[c] = rowBuffers[c];
    if (!ended && !pictureReadScanline(f, picture, packets)) ended = true;
    // Zeroed on every ended row: the rows are mapped and converted in place.
    if (ended)
      for (int c = 0; c < nfile; ++c) std::memset(rowBuffers[c], 0, size_t(width));
  };
  // Passes over the rows above the wanted area: height 100, sy 20 and 30 rows to load give 50. The
  // rows vary in length, so they are decoded rather than sought past.
  for (int32_t k = picture->height - sy - dest.h; k > 0 && !ended; --k) scanline();
  const int32_t back = SetBackground, w = image->width;
  int result = 0;
  for (int32_t row = dest.h - 1; row >= 0; --row) {
    // A file that ends early does not fail the load: the remaining rows arrive as zeros, go
    // through the maps like others, and the result is still 0 or the map warning.
    scanline();
    uint8_t** rows[4] = {&rowBuffers[0], &rowBuffers[1], &rowBuffers[2], &rowBuffers[3]};
    IM_MapBufs(maps, rows, nfile, width);
    switch (image->channels) {
      case 0:
        IM_RowRGBtoBW(rowBuffers[0], 0, 1, rowBuffers[1], 0, 1, rowBuffers[2], 0, 1, width,
                      rowBuffers[0], 0, 1);
        IM_CharToFrame(row, image->data, w, 2, &dest, 3, rowBuffers[0], sx, 0, 1, back,
                       BackClr[0]);
        break;
      case 1:
      case 2:
        for (int c = 0; c < 3; ++c)
          IM_CharToFrame(row, image->data, w, 2 - c, &dest, 3, rowBuffers[c], sx, 0, 1, back,
                         BackClr[c]);
        if (image->channels == 1) break;
        if (nfile == 4)
          IM_CharToFrame(row, image->alpha, w, 2, &dest, 3, rowBuffers[3], sx, 0, 1, back,
                         BackClr[3]);
        else
          IM_ConstToFrame(row, image->alpha, w, 2, &dest, 3, alpha, back, BackClr[3]);
        break;
      default: result = 15;
    }
    // The breaks inside the switch leave only the switch; this one ends the row loop when the
    // layout is unknown.
    if (result) break;
  }
  return finish(result ? result : warning);
}

int IM_SoftSave(const char* name, IM_Image* image, IM_Rect* rect) {
  const int n = IM_NumChans(image->channels);
  // Grey pictures are refused, since the three colour planes are always written.
  if (n < 3) return 4;
  if (image->compression < -1 || image->compression > 1) return 5;
  Picture* picture = pictureAllocate();
  if (!picture) return 9;
  picture->width = int16_t(rect->w);
  picture->height = int16_t(rect->h);
  picture->ratio = aspect;
  picture->fields = 3;
  if (!IM_MemCharAllocMulti(rect->w, &rowBuffers[0], &rowBuffers[1], &rowBuffers[2],
                            n == 4 ? &rowBuffers[3] : nullptr)) {
    // The planes are not yet attached at this point, so the plain dispose is enough.
    pictureDispose(&picture);
    return 9;
  }
  for (int c = 0; c < 4; ++c) picture->planes[c] = rowBuffers[c];
  ChannelPacket* packets = nullptr;
  char path[SoftNameSize];
  // A name that is too long and a header that cannot be written both leave f null. The row loop is
  // then skipped and the common cleanup runs with result 10.
  FILE* f = SoftFileName(name, path) ? pictureWriteFileHeader(path, picture, &packets) : nullptr;
  int result = f ? 0 : 10;
  const int warning = IM_MapBufsInit(OutLut, n, 8, maps);
  for (int32_t row = rect->h - 1; f && row >= 0 && !result; --row) {
    for (int c = 0; c < 3; ++c)
      IM_FrameToCharMap(row, image->data, image->width, rect, 2 - c, 3, rowBuffers[c], 0, 1,
                        maps[c]);
    if (n == 4)
      IM_FrameToCharMap(row, image->alpha, image->width, rect, 2, 3, rowBuffers[3], 0, 1,
                        maps[3]);
    for (int c = 0; c < 4; ++c) picture->cursors[c] = rowBuffers[c];
    // A failed scanline stops the loop; the stream is still closed below and the 13 is kept.
    if (!pictureWriteScanline(f, picture, packets)) result = 13;
  }
  // The last rows leave the stream's buffer only at the close: a failure there is a
  // failed write.
  if (f && std::fclose(f) != 0 && !result) result = 13;
  channelPacketDispose(&packets);
  freeRows();
  disposeWithoutPlanes(&picture);
  // A failure takes precedence over the map warning, which is returned only for a file written
  // whole.
  return result ? result : warning;
}
