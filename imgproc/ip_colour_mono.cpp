// Negative, monochrome and flip of whole frames, on all processors.
#include <cstddef>
#include <cstring>
#include <vector>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"
#include "platform/process/lanes.h"

uint16_t MonoRed[256], MonoGreen[256], MonoBlue[256];
const uint8_t* SourceNegative = nullptr;
uint8_t* DestinationNegative = nullptr;
const uint8_t* SourceMonochrome = nullptr;
uint8_t* DestinationMonochrome = nullptr;

namespace {

// Each monochrome entry point builds the same tables the first time it runs.
bool MonoTablesNeeded24 = true, MonoTablesNeeded32 = true, MonoTablesNeededWindow = true;
// Whether the built tables are the integer products the vector runs use: found once, when the
// tables are built, rather than for every row a run covers.
bool MonoTablesAreProducts = false;

// The tables are (i x k) >> 14 for these k, as integer products: a 32-bit run then finds each
// pixel's grey on vector lanes, whole words at a time.
constexpr uint32_t MonoKRed = 1254097, MonoKGreen = 2462057, MonoKBlue = 478151;
bool monoTablesAreProducts() {
  for (uint32_t i = 0; i < 256; ++i)
    if (MonoRed[i] != (i * MonoKRed) >> 14 || MonoGreen[i] != (i * MonoKGreen) >> 14 ||
        MonoBlue[i] != (i * MonoKBlue) >> 14)
      return false;
  return true;
}

void buildMonoTables(bool* needed) {
  if (!*needed) return;
  for (int i = 0; i < 256; ++i) {
    MonoRed[i] = uint16_t(i * 0.299 * 256);
    MonoGreen[i] = uint16_t(i * 0.587 * 256);
    MonoBlue[i] = uint16_t(i * 0.114 * 256);
  }
  MonoTablesAreProducts = monoTablesAreProducts();
  *needed = false;
}

// Grey of the pixel whose blue, green and red bytes start at p.
inline uint8_t grey(const uint8_t* p) { return uint8_t((MonoRed[p[2]] + MonoGreen[p[1]] + MonoBlue[p[0]]) >> 8); }

void monochromeRun(const uint8_t* s, uint8_t* d, size_t pixels, size_t bytes) {
  for (size_t i = 0; i < pixels; ++i, s += bytes, d += bytes) {
    const uint8_t v = grey(s);
    d[0] = d[1] = d[2] = v;
  }
}

// A vector of 32-bit pixels (B / 4 of them).
template <int B>
using MonoWords = lanes::Vector<uint32_t, B>;

// The grey of each of n 32-bit pixels (bytes A, B, G, R) of s into bytes B, G and R of d,
// d's alpha kept; s is d or lies apart from it. A vector of pixels at a time, at the
// processors' vector width (platform/process/lanes.h).
template <int B>
LANES_INLINE void monochromeWordsOf(const uint8_t* s, uint8_t* d, size_t n) {
  constexpr size_t P = B / 4;
  size_t i = 0;
  for (; i + P <= n; i += P) {
    MonoWords<B> w, o;
    std::memcpy(&w, s + i * 4, sizeof w);
    std::memcpy(&o, d + i * 4, sizeof o);
    const MonoWords<B> v = (((w >> 24) * MonoKRed >> 14) + ((w >> 16 & 0xFF) * MonoKGreen >> 14) +
                            ((w >> 8 & 0xFF) * MonoKBlue >> 14)) >> 8;
    o = (o & 0xFF) | v * 0x01010100u;
    std::memcpy(d + i * 4, &o, sizeof o);
  }
  monochromeRun(s + i * 4 + 1, d + i * 4 + 1, n - i, 4);
}
LANES_KERNEL(monochromeWords, monochromeWordsOf)

// A run of n 32-bit pixels: on vector lanes where the tables allow it.
void monochromeRun32(const uint8_t* s, uint8_t* d, size_t n) {
  const bool apart = s == d || s + n * 4 <= d || d + n * 4 <= s;
  if (apart && MonoTablesAreProducts)
    monochromeWords(s, d, n);
  else
    monochromeRun(s + 1, d + 1, n, 4);
}

}  // namespace

void IP_Negative_Fork() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  const uint8_t* s = SourceNegative + size_t(offset) * 4;
  uint8_t* d = DestinationNegative + size_t(offset) * 4;
  for (size_t i = 0; i < size_t(count) * 4; i += 4) {
    uint32_t w;
    memcpy(&w, s + i, 4);
    w = ~w;
    memcpy(d + i, &w, 4);
  }
}

// Works a 32-bit word at a time whatever the pixel size: on a 24-bit frame the first
// 4 x FramePixelSize bytes are inverted, which takes in a matte stored after the frame.
void IP_Negative_Buffer(const void* source, void* destination) {
  SourceNegative = static_cast<const uint8_t*>(source);
  DestinationNegative = static_cast<uint8_t*>(destination);
  MpFork(IP_Negative_Fork, FramePixelSize, 0);
}

void IP_Monochrome_Fork() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  monochromeRun(SourceMonochrome + size_t(offset) * 3, DestinationMonochrome + size_t(offset) * 3, size_t(count), 3);
}

void IP_Monochrome_Buffer(const void* source, void* destination) {
  buildMonoTables(&MonoTablesNeeded24);
  SourceMonochrome = static_cast<const uint8_t*>(source);
  DestinationMonochrome = static_cast<uint8_t*>(destination);
  MpFork(IP_Monochrome_Fork, FramePixelSize, 0);
}

void IP_Monochrome_Fork32() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  monochromeRun32(SourceMonochrome + size_t(offset) * 4, DestinationMonochrome + size_t(offset) * 4,
                  size_t(count));
}

void IP_Monochrome_Buffer32(const void* source, void* destination) {
  buildMonoTables(&MonoTablesNeeded32);
  SourceMonochrome = static_cast<const uint8_t*>(source);
  DestinationMonochrome = static_cast<uint8_t*>(destination);
  MpFork(IP_Monochrome_Fork32, FramePixelSize, 0);
}

// The destination pixel is the one at the same place, addressed with the source's width.
void IP_Monochrome_Window_Fork(FrameBufferRect* source, FrameBufferRect* destination, Rect* rect) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  const auto* s = static_cast<const uint8_t*>(source->buffer);
  auto* d = static_cast<uint8_t*>(destination->buffer);
  IpWindowRuns(rect->x0, rect->y0, rect->x1, getRectWidth(&source->rect), offset, count, [&](int64_t at, int32_t n) {
    monochromeRun32(s + size_t(at) * 4, d + size_t(at) * 4, size_t(n));
  });
}

void IP_Monochrome_Window(FrameBufferRect* source, FrameBufferRect* destination, Rect* rect) {
  buildMonoTables(&MonoTablesNeededWindow);
  const int32_t w = getRectWidth(rect), h = getRectHeight(rect);
  if (w <= 0 || h <= 0) return;
  MpForkVar(IP_Monochrome_Window_Fork, w * h, 3, source, destination, rect);
}

namespace {

// Destination rows [first, first + rows) of the mirror: each from its source row, reversed
// left-right with the flop flag.
void flipRows(const uint8_t* source, uint8_t* destination, int32_t first, int32_t rows, int16_t flags) {
  const size_t width = size_t(FrameWidth), line = width * 3;
  const int32_t height = FrameHeight;
  for (int32_t y = first; y < first + rows; ++y) {
    const uint8_t* s = source + size_t(flags & 2 ? height - 1 - y : y) * line;
    uint8_t* d = destination + size_t(y) * line;
    if (flags & 1)
      for (size_t x = 0; x < width; ++x) memcpy(d + x * 3, s + (width - 1 - x) * 3, 3);
    else
      memcpy(d, s, line);
  }
}

void flipFork(const uint8_t* source, uint8_t* destination, int32_t flags) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  flipRows(source, destination, offset, count, int16_t(flags));
}

}  // namespace

// The mirror of the whole frame, which is what the four tile passes of a tiled frame give
// together. A frame mirrored into itself goes through a copy.
void IP_Flip_Buffer(const void* source, void* destination, int16_t flags) {
  if (FramePixelSize <= 0) return;
  const auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  const size_t bytes = size_t(FramePixelSize) * 3;
  std::vector<uint8_t> copy;
  if (s < d + bytes && d < s + bytes) {
    if ((flags & 3) == 0) return;
    copy.assign(s, s + bytes);
    s = copy.data();
  }
  MpForkVar(flipFork, int32_t(FrameHeight), 3, s, d, int32_t(flags & 3));
}
