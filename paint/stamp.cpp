#include "paint/stamp.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/error.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/brushcache.h"
#include "paint/controls.h"
#include "paint/dab_rules.h"
#include "paint/paint.h"
#include "paint/show.h"
#include "platform/image/image.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/menu_window.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int Alpha = 0, Blue = 1, Green = 2, Red = 3;

uint8_t* stamp = nullptr;
int32_t stampWidth = 0, stampHeight = 0;
uint8_t* sized = nullptr;
int32_t sizedWidth = 0, sizedHeight = 0;

size_t bytesOf(int32_t width, int32_t height) { return size_t(width) * size_t(height) * 4; }

// Replaces the stamp by width x height zero pixels; false (no stamp) without memory.
bool newStamp(int32_t width, int32_t height) {
  p_resetStampBrush();
  stamp = static_cast<uint8_t*>(p_calloc(bytesOf(width, height), 1));
  if (!stamp) return false;
  stampWidth = width;
  stampHeight = height;
  return true;
}

bool workingRows(uint32_t width) {
  return width <= 32767 && MemoryAllocateRGBA(int16_t(width)) != 0;
}

uint16_t* row(int16_t* buffer) { return reinterpret_cast<uint16_t*>(buffer); }

int16_t* const* channelRows() {
  static int16_t* rows[4];
  rows[0] = MemoryRedBuffer, rows[1] = MemoryGreenBuffer, rows[2] = MemoryBlueBuffer,
  rows[3] = MemoryAlphaBuffer;
  return rows;
}
constexpr int channelBytes[4] = {Red, Green, Blue, Alpha};

}  // namespace

void p_resetStampBrush() {
  p_free(&stamp);
  p_free(&sized);
  stampWidth = stampHeight = 0;
  sizedWidth = sizedHeight = 0;
}

int32_t PaintReadStampImage(const char* path) {
  IMAGE* image = iopen(path, "r");
  if (!image) {
    // A file that opens but is no picture reads as an input error.
    if (access(path, R_OK) == 0) errno = EIO;
    ErrorUnix("%s", path);
  }
  const uint32_t channels = image->zsize;
  if (channels < 3) {
    iclose(image);
    Error(PaintErrorStampChannels, path);
  }
  // Refused before the stamp is replaced, so that the stamp there stays.
  if (channels > 4) {
    iclose(image);
    Error(PaintErrorStampFormat, path);
  }
  if (image->xsize == 0 || image->ysize == 0) {
    iclose(image);
    return 0;
  }
  // The sizes are the file's: a few run-length rows shared by every row can claim a picture of
  // gigabytes, which is refused as the image library refuses such whole pictures.
  if (!workingRows(image->xsize) || uint64_t(image->xsize) * image->ysize * 4 > SgiMaxPictureBytes) {
    MemoryFreeRGBA();
    iclose(image);
    Error(PaintErrorStampRows, path);
  }
  const int32_t width = int32_t(image->xsize), height = int32_t(image->ysize);
  if (!newStamp(width, height)) {
    MemoryFreeRGBA();
    iclose(image);
    return 0;
  }
  int16_t* const* rows = channelRows();
  const int shift = (image->type & 0xFF) == 2 ? 8 : 0;  // two bytes a sample: the high one
  for (int32_t y = 0; y < height; ++y) {
    for (uint32_t c = 0; c < channels; ++c) {
      if (getrow(image, row(rows[c]), uint32_t(y), c) == 0) continue;
      // A damaged row: the stamp stays, blank, at the file's size.
      std::memset(stamp, 0, bytesOf(width, height));
      MemoryFreeRGBA();
      iclose(image);
      errno = EIO;
      ErrorUnix("%s", path);
    }
    uint8_t* p = stamp + bytesOf(width, y);
    for (int32_t x = 0; x < width; ++x, p += 4) {
      for (uint32_t c = 0; c < channels; ++c)
        p[channelBytes[c]] = uint8_t(uint16_t(rows[c][x]) >> shift);
      if (channels == 3) p[Alpha] = 255;
    }
  }
  MemoryFreeRGBA();
  iclose(image);
  return 1;
}

int32_t PaintWriteStampImage(const char* path) {
  if (!stamp || stampWidth <= 0 || stampHeight <= 0) return 0;
  // The picture closes a descriptor of its own; the replacement puts the file in place.
  LibraryReplacement file(path, 0644);
  const int fd = file.duplicate();
  if (fd < 0) ErrorUnix("%s", path);
  IMAGE* image = fiopen(fd, "w", RLE(1), 4, uint32_t(stampWidth), uint32_t(stampHeight), 4);
  if (!image) ErrorUnix("%s", path);
  if (!workingRows(uint32_t(stampWidth))) {
    iclose(image);
    Error(PaintErrorStampRows, path);
  }
  int16_t* const* rows = channelRows();
  for (int32_t y = 0; y < stampHeight; ++y) {
    const uint8_t* p = stamp + bytesOf(stampWidth, y);
    for (int c = 0; c < 4; ++c) {
      for (int32_t x = 0; x < stampWidth; ++x) rows[c][x] = p[size_t(x) * 4 + channelBytes[c]];
      putrow(image, row(rows[c]), uint32_t(y), uint32_t(c));
    }
  }
  MemoryFreeRGBA();
  // The picture is written at the close: a full disk shows here.
  if (iclose(image) != 0 || !file.commit()) ErrorUnix("%s", path);
  if (!IP_Buffer ||
      !p_resizeImage(stamp, stampWidth, stampHeight, 4, IP_Buffer, FrameWidth, FrameHeight, FrameDepth))
    return 0;
  LibrarySaveProxy(path, IP_Buffer);
  LibrarySetPermissions(path);
  return 1;
}

int32_t PaintLoadStampImage(int32_t x, int32_t y) {
  const int32_t s = BrushSizeNumeric.Value;
  if (s < 1 || !newStamp(s, s)) return 0;
  // The canvas square whose lower-left corner is (x - s / 2, y - s / 2), read in the paint
  // window when the main window is not RGB.
  if (!GraphicsRGB) Window_winset(PaintGID, 0, 0);
  p_grabBrushArea(x, y, s / 2, s / 2, s, s, reinterpret_cast<uint32_t*>(stamp));
  if (!GraphicsRGB) Window_winset(WindowGID, 0, 0);
  if (MaskMode == 1) {
    uint8_t* p = stamp;
    for (size_t i = 0, n = size_t(s) * size_t(s); i < n; ++i, p += 4) p[Blue] = p[Green] = p[Red];
  }
  return 1;
}

int32_t PaintGetStampImage(int32_t width, int32_t height, int32_t bufferWidth, int32_t bufferHeight,
                           void* out) {
  if (!stamp || !out || width < 1 || height < 1 ||
      int64_t(bufferWidth) * bufferHeight < int64_t(width) * height)
    return 0;
  if (width == stampWidth && height == stampHeight) {
    std::memcpy(out, stamp, bytesOf(width, height));
    return 1;
  }
  if (sized && width == sizedWidth && height == sizedHeight) {
    std::memcpy(out, sized, bytesOf(width, height));
    return 1;
  }
  p_free(&sized);
  sizedWidth = sizedHeight = 0;
  sized = static_cast<uint8_t*>(p_calloc(bytesOf(width, height), 1));
  if (!sized) return 0;
  if (p_resizeImage(stamp, stampWidth, stampHeight, 4, sized, width, height, 4)) {
    sizedWidth = width;
    sizedHeight = height;
  }
  std::memcpy(out, sized, bytesOf(width, height));
  return 1;
}
