#include "paint/paste_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "frames/memory.h"
#include "paint/alloc.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/paste.h"
#include "paint/stroke.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/image/image.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Paste pixel bytes.
constexpr int Alpha = 0, Blue = 1, Green = 2, Red = 3;

// The frame store's working rows for `width` samples; wider rows than they can hold fail.
bool workingRows(uint32_t width) {
  return width <= 32767 && MemoryAllocateRGBA(int16_t(width)) != 0;
}

uint16_t* row(int16_t* buffer) { return reinterpret_cast<uint16_t*>(buffer); }

// A picture that opens as a file but not as a picture, or a row that cannot be decoded, is
// reported as an input error with the path.
[[noreturn]] void damaged(const char* path) {
  errno = EIO;
  ErrorUnix("%s", path);
}

uint16_t quarters(float v) {
  const float q = v * 4.0f;
  if (!(q > 0.0f)) return 0;  // negative and not a number
  return q >= 65535.0f ? 65535 : uint16_t(q);
}

// Replaces the paste's outline by the points given.
void storeOutline(PaintPaste* paste, const std::vector<int16_t>& points) {
  p_free(&paste->outline);
  paste->outline_count = 0;
  const size_t count = points.size() / 2;
  if (count == 0) return;
  paste->outline = static_cast<int16_t*>(p_calloc(count, 4));
  if (!paste->outline) return;
  std::memcpy(paste->outline, points.data(), count * 4);
  paste->outline_count = int32_t(count);
}

bool hasImage(const PaintPaste* paste) {
  return paste && paste->data && paste->width >= 1 && paste->height >= 1 && paste->depth >= 1;
}

// One layer of the emboss laid over the output: colour c of each source pixel through `tone`.
template <typename Tone>
void layOver(const uint8_t* source, int32_t width, int32_t height, uint8_t* out, int32_t outWidth,
             int32_t column, int32_t rowAt, Tone tone) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = source + size_t(y) * width * 4;
    uint8_t* o = out + (size_t(rowAt + y) * outWidth + column) * 4;
    for (int32_t x = 0; x < width; ++x, s += 4, o += 4) {
      const uint32_t a = s[Alpha];
      if (a == 0) continue;
      for (int c = Blue; c <= Red; ++c) {
        const uint32_t v = tone(s[c]);
        o[c] = o[Alpha] == 0 ? uint8_t(v) : uint8_t((o[c] * (255 - a) + v * a) / 255);
      }
      o[Alpha] = std::max<uint8_t>(o[Alpha], uint8_t(a));
    }
  }
}

}  // namespace

namespace {
int32_t readPaste(IMAGE* image, const char* name, const char* path, PaintPaste* sequence, int32_t n);
}  // namespace

uint32_t p_pasteOriginWord(float x, float y) {
  return uint32_t(quarters(x)) | uint32_t(quarters(y)) << 16;
}

namespace {
bool writable(const PaintPaste* paste) {
  return paste && paste->data && paste->depth == 4 && paste->width >= 1 && paste->height >= 1;
}
}  // namespace

void p_writePasteImage(PaintPaste* paste, const char* path) {
  const std::unique_ptr<LibraryReplacement> file = p_writePasteImageHidden(paste, path);
  if (file && !file->commit()) ErrorUnix("%s", path);
}

std::unique_ptr<LibraryReplacement> p_writePasteImageHidden(PaintPaste* paste, const char* path) {
  if (!writable(paste)) return nullptr;
  // The picture closes a descriptor of its own; the replacement keeps the file until its commit.
  auto file = std::make_unique<LibraryReplacement>(path, 0644);
  const int fd = file->duplicate();
  if (fd < 0) ErrorUnix("%s", path);
  p_writePasteImageTo(paste, fd, path);
  if (!file->finish()) ErrorUnix("%s", path);
  return file;
}

void p_writePasteImageTo(PaintPaste* paste, int fd, const char* path) {
  if (!writable(paste)) {
    close(fd);
    return;
  }
  IMAGE* image = fiopen(fd, "w", RLE(1), 4, uint32_t(paste->width), uint32_t(paste->height), 4);
  if (!image) {
    // A picture refused its sizes has closed the descriptor already.
    errno = EINVAL;
    ErrorUnix("%s", path);
  }
  if (!workingRows(uint32_t(paste->width))) {
    iclose(image);
    Error(PaintErrorPasteRows, path);
  }
  image->spare = p_pasteOriginWord(paste->origin_x, paste->origin_y);
  int16_t* channels[4] = {MemoryRedBuffer, MemoryGreenBuffer, MemoryBlueBuffer, MemoryAlphaBuffer};
  const int bytes[4] = {Red, Green, Blue, Alpha};
  for (int32_t y = 0; y < paste->height; ++y) {
    const uint8_t* p = paste->data + size_t(y) * paste->width * 4;
    for (int c = 0; c < 4; ++c) {
      for (int32_t x = 0; x < paste->width; ++x) channels[c][x] = p[size_t(x) * 4 + bytes[c]];
      putrow(image, row(channels[c]), uint32_t(y), uint32_t(c));
    }
  }
  MemoryFreeRGBA();
  // The picture is written at the close: a full disk shows here.
  if (iclose(image) != 0) ErrorUnix("%s", path);
}

int32_t p_readPasteImage(const char* name, const char* path, PaintPaste* sequence, int32_t n) {
  IMAGE* image = iopen(path, "r");
  if (!image) {
    if (access(path, R_OK) != 0) ErrorUnix("%s", path);
    damaged(path);
  }
  return readPaste(image, name, path, sequence, n);
}

int32_t p_readPasteImageFrom(const char* name, int fd, const char* path, PaintPaste* sequence,
                             int32_t n) {
  IMAGE* image = fiopen(fd, "r");
  if (!image) damaged(path);
  return readPaste(image, name, path, sequence, n);
}

namespace {

int32_t readPaste(IMAGE* image, const char* name, const char* path, PaintPaste* sequence, int32_t n) {
  if (!sequence) {
    PaintPaste* same = p_getPasteByName(name);
    if (same && uint32_t(same->width) == image->xsize && uint32_t(same->height) == image->ysize &&
        image->zsize == 4) {
      paintCurrentPaste = same;
      iclose(image);
      return 1;
    }
  }
  const uint32_t fileWidth = image->xsize;
  if (!workingRows(fileWidth)) {
    iclose(image);
    Error(PaintErrorPasteRows, path);
  }
  const int32_t width = std::min<int32_t>(int32_t(fileWidth), FrameWidth);
  const int32_t height = std::min<int32_t>(int32_t(image->ysize), FrameHeight);
  PaintPaste* const current = paintCurrentPaste;
  PaintPaste** const list = sequence ? &sequence->members : &paintPasteList;
  PaintPaste* paste = p_allocatePaste(0, 0, width, height, 4, name, PaintPasteSingle,
                                      sequence ? 1 : 0, n);
  if (paste) p_appendPaste(list, paste);
  if (paste && !sequence) paintCurrentPaste = paste;
  if (!paste) {
    MemoryFreeRGBA();
    iclose(image);
    return 0;
  }
  paste->origin_x = std::clamp(float(image->spare & 0xFFFF) / 4.0f, 0.0f, float(FrameWidth));
  paste->origin_y = std::clamp(float(image->spare >> 16) / 4.0f, 0.0f, float(FrameHeight));
  const uint32_t channels = image->zsize;
  if (channels != 3 && channels != 4) {
    iclose(image);
    MemoryFreeRGBA();
    Error(PaintErrorPasteChannels, path);
  }
  int16_t* rows[4] = {MemoryRedBuffer, MemoryGreenBuffer, MemoryBlueBuffer, MemoryAlphaBuffer};
  const int bytes[4] = {Red, Green, Blue, Alpha};
  const int shift = (image->type & 0xFF) == 2 ? 8 : 0;  // two bytes a sample: the high one
  for (int32_t y = 0; y < height; ++y) {
    for (uint32_t c = 0; c < channels; ++c) {
      if (getrow(image, row(rows[c]), uint32_t(y), c) == 0) continue;
      // A damaged row: the paste made for the file goes again.
      p_unlinkPaste(list, paste);
      p_disposePaste(&paste);
      paintCurrentPaste = current;
      MemoryFreeRGBA();
      iclose(image);
      damaged(path);
    }
    uint8_t* p = paste->data + size_t(y) * width * 4;
    for (int32_t x = 0; x < width; ++x, p += 4) {
      for (uint32_t c = 0; c < channels; ++c) p[bytes[c]] = uint8_t(uint16_t(rows[c][x]) >> shift);
      if (channels == 3) p[Alpha] = 255;
    }
  }
  p_getGeometryPasteOutline(paste, 0);
  MemoryFreeRGBA();
  iclose(image);
  paintCurrentPaste = sequence ? sequence : paste;
  return 1;
}

}  // namespace

void p_makePasteProxy(PaintPaste* paste, const char* path) {
  if (!paste || !paste->data || !PaintTmp2) return;
  const int32_t w = paste->width, h = paste->height;
  if (GraphicsRGB) {
    const int32_t zoom = PaintZoomNumeric.Value;
    PaintZoomNumeric.Value = 1;
    GraphicsScreen();
    PaintGraphicsFrameMask();
    p_backbufferActive();
    wmpack(0xFFFFFF);
    cpack(0);
    clear();
    blendfunction(BF_SA, BF_MSA);
    pixmode(PM_SIZE, 32);
    const int32_t x = PaintImageBufferX + (FrameWidth - w) / 2;
    const int32_t y = PaintImageBufferY + (FrameHeight - h) / 2;
    lrectwrite(Screencoord(x), Screencoord(y), Screencoord(x + w - 1), Screencoord(y + h - 1),
               reinterpret_cast<const uint32_t*>(paste->data));
    blendfunction(BF_ONE, BF_ZERO);
    readsource(SRC_AUTO);
    PaintReadBuffer(PaintTmp2, TileCurrent & 0xFFFF, 24, SRC_AUTO, 1, 1);
    PaintZoomNumeric.Value = zoom;
    PaintGraphicsFrameMask();
  } else {
    std::memset(PaintTmp2, 0, size_t(FrameByteSize));
    const int32_t columns = std::min<int32_t>(w, FrameWidth);
    const int32_t rowsUsed = std::min<int32_t>(h, FrameHeight);
    const int32_t left = w > FrameWidth ? 0 : (FrameWidth - w) / 2;
    const int32_t bottom = h > FrameHeight ? 0 : (FrameHeight - h) / 2;
    for (int32_t r = 0; r < rowsUsed; ++r) {
      const uint8_t* s = paste->data + size_t(r) * w * 4;
      uint8_t* d = PaintTmp2 + (size_t(bottom + r) * FrameWidth + left) * FrameDepth;
      for (int32_t c = 0; c < columns; ++c, s += 4, d += FrameDepth) {
        const uint32_t a = s[Alpha];
        if (a == 0) continue;
        d[0] = uint8_t(s[Blue] * a / 255);
        d[1] = uint8_t(s[Green] * a / 255);
        d[2] = uint8_t(s[Red] * a / 255);
      }
    }
  }
  LibrarySaveProxy(path, PaintTmp2);
}

void p_resetPasteOrigin(PaintStroke* stroke) {
  if (!stroke || stroke->pointCount < 1 || !stroke->data_points) return;
  PaintPaste* paste = p_getPasteByName(stroke->paste_name);
  if (!paste) return;
  const PaintPaste* image = paste->kind == PaintPasteSequence ? paste->members : paste;
  if (!image) return;
  const size_t size = stroke->data_points_size;
  const float cx = image->origin_x + float(image->width) * 0.5f;
  const float cy = image->origin_y + float(image->height) * 0.5f;
  const bool second = stroke->pointCount >= 2 && size >= 2;
  if (stroke->data_points_type == 1) {
    auto* p = static_cast<int16_t*>(stroke->data_points);
    const float dx = second ? float(p[size]) - p[0] : 0, dy = second ? float(p[size + 1]) - p[1] : 0;
    p[0] = int16_t(cx);
    p[1] = int16_t(cy);
    if (second) {
      p[size] = int16_t(cx + dx);
      p[size + 1] = int16_t(cy + dy);
    }
    return;
  }
  auto* p = static_cast<float*>(stroke->data_points);
  const float dx = second ? p[size] - p[0] : 0, dy = second ? p[size + 1] - p[1] : 0;
  p[0] = cx;
  p[1] = cy;
  if (second) {
    p[size] = cx + dx;
    p[size + 1] = cy + dy;
  }
}

void p_calculatePasteEmboss(PaintPaste* paste, int32_t dx, int32_t dy, uint8_t* out,
                            int32_t useCorrected) {
  if (!hasImage(paste) || paste->depth != 4 || !out) return;
  const int32_t ax = std::abs(dx), ay = std::abs(dy);
  const int32_t w = paste->width, h = paste->height;
  const int32_t ow = w + 2 * ax, oh = h + 2 * ay;
  std::memset(out, 0, size_t(ow) * oh * 4);
  const uint8_t* source = useCorrected == 1 && paste->cdata ? paste->cdata : paste->data;
  layOver(source, w, h, out, ow, ax + dx, ay + dy, [](uint32_t c) { return c >> 1; });
  layOver(source, w, h, out, ow, ax - dx, ay - dy,
          [](uint32_t c) { return std::min<uint32_t>(c * 2, 255); });
  layOver(source, w, h, out, ow, ax, ay, [](uint32_t c) { return c; });
}

void p_getGeometryPasteOutline(PaintPaste* paste, int32_t threshold) {
  if (!hasImage(paste)) return;
  const int32_t w = paste->width, h = paste->height, depth = paste->depth;
  auto alpha = [&](int32_t x, int32_t y) {
    return int32_t(paste->data[(size_t(y) * w + x) * depth]);
  };
  std::vector<int16_t> points;
  std::vector<uint8_t> onRow(size_t(w) * h, 0);
  auto full = [&] { return points.size() / 2 >= size_t(PaintPasteOutlineLimit); };
  auto add = [&](int32_t x, int32_t y) {
    points.push_back(int16_t(x));
    points.push_back(int16_t(y));
  };
  // One scan line: entering, leaving, and still inside at its end.
  auto scan = [&](int32_t length, auto at, auto record) {
    bool inside = false;
    for (int32_t i = 0; i < length && !full(); ++i) {
      const int32_t a = at(i);
      if (!inside && a > threshold) {
        inside = true;
        record(i);
      } else if (inside && a <= threshold) {
        inside = false;
        record(i);
      } else if (inside && i == length - 1) {
        record(i);
      }
    }
  };
  for (int32_t y = 0; y < h && !full(); ++y)
    scan(w, [&](int32_t x) { return alpha(x, y); },
         [&](int32_t x) {
           add(x, y);
           onRow[size_t(y) * w + x] = 1;
         });
  for (int32_t x = 0; x < w && !full(); ++x)
    scan(h, [&](int32_t y) { return alpha(x, y); },
         [&](int32_t y) {
           if (!onRow[size_t(y) * w + x]) add(x, y);
         });
  storeOutline(paste, points);
}

void p_getFramePasteOutline(PaintPaste* paste) {
  if (!hasImage(paste)) return;
  const int32_t w = paste->width, h = paste->height;
  std::vector<int16_t> points;
  points.reserve((size_t(w) + h) * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x : {0, w - 1}) points.insert(points.end(), {int16_t(x), int16_t(y)});
  for (int32_t x = 0; x < w; ++x)
    for (int32_t y : {0, h - 1}) points.insert(points.end(), {int16_t(x), int16_t(y)});
  if (points.size() > size_t(PaintPasteOutlineLimit) * 2) points.resize(size_t(PaintPasteOutlineLimit) * 2);
  storeOutline(paste, points);
}
