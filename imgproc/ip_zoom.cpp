// Point-sampled zoom: every output pixel is a copy of one input pixel, found by 8.8 fixed-point
// steps; no filtering.
#include <cstring>

#include "imgproc/ip.h"

void IP_Zoom_Half(const void* source, int32_t w1, int32_t h1, void* destination, int16_t pixelSize) {
  if ((pixelSize != 24 && pixelSize != 32) || w1 <= 0 || h1 <= 0) return;
  size_t bytes = pixelSize == 24 ? 3 : 4;
  size_t w2 = size_t(w1 / 2), h2 = size_t(h1 / 2);
  auto* src = static_cast<const uint8_t*>(source);
  auto* dst = static_cast<uint8_t*>(destination);
  size_t srcRow = size_t(w1) * bytes;
  for (size_t y = 0; y < h2; ++y) {
    const uint8_t* in = src + 2 * y * srcRow;
    uint8_t* out = dst + y * w2 * bytes;
    for (size_t x = 0; x < w2; ++x) memcpy(out + x * bytes, in + 2 * x * bytes, bytes);
  }
}

void IP_Zoom_Buffer(const void* source, int32_t w1, int32_t h1, int32_t w2, int32_t h2, void* destination,
                    int16_t pixelSize) {
  if (pixelSize != 24 && pixelSize != 32) return;
  if (int64_t(w1) == 2 * int64_t(w2) && int64_t(h1) == 2 * int64_t(h2)) {
    IP_Zoom_Half(source, w1, h1, destination, pixelSize);
    return;
  }
  // A zero or negative size has no pixels: nothing to step over, nothing to divide by.
  if (w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0) return;
  size_t bytes = pixelSize == 24 ? 3 : 4;
  uint64_t stepX = uint64_t(w1) * 256 / uint64_t(w2);
  uint64_t stepY = uint64_t(h1) * 256 / uint64_t(h2);
  size_t padding = bytes == 3 ? (4 - (size_t(w2) * 3) % 4) % 4 : 0;
  auto* src = static_cast<const uint8_t*>(source);
  auto* out = static_cast<uint8_t*>(destination);
  size_t srcRow = size_t(w1) * bytes;
  uint64_t y = 0;
  for (int32_t row = 0; row < h2; ++row, y += stepY) {
    const uint8_t* in = src + size_t(y >> 8) * srcRow;
    uint64_t x = 0;
    for (int32_t column = 0; column < w2; ++column, x += stepX, out += bytes)
      memcpy(out, in + size_t(x >> 8) * bytes, bytes);
    out += padding;
  }
}
