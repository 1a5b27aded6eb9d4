// Point-sampled zoom: every output pixel is a copy of one input pixel, found by 8.8 fixed-point
// steps; no filtering.
#include <cstring>

#include "imgproc/ip.h"

namespace {

template <size_t Bytes>
void halve(const uint8_t* src, size_t w1, size_t h1, uint8_t* dst) {
  size_t w2 = w1 / 2, h2 = h1 / 2, srcRow = w1 * Bytes;
  for (size_t y = 0; y < h2; ++y) {
    const uint8_t* in = src + 2 * y * srcRow;
    uint8_t* out = dst + y * w2 * Bytes;
    for (size_t x = 0; x < w2; ++x) memcpy(out + x * Bytes, in + 2 * x * Bytes, Bytes);
  }
}

template <size_t Bytes>
void resize(const uint8_t* src, size_t w1, uint64_t stepX, uint64_t stepY, size_t w2, size_t h2, uint8_t* out) {
  // 24-bit destination rows are padded to a multiple of 4 bytes; the padding is skipped.
  size_t padding = Bytes == 3 ? (4 - (w2 * 3) % 4) % 4 : 0;
  size_t srcRow = w1 * Bytes;
  uint64_t y = 0;
  for (size_t row = 0; row < h2; ++row, y += stepY) {
    const uint8_t* in = src + size_t(y >> 8) * srcRow;
    uint64_t x = 0;
    for (size_t column = 0; column < w2; ++column, x += stepX, out += Bytes)
      memcpy(out, in + size_t(x >> 8) * Bytes, Bytes);
    out += padding;
  }
}

}  // namespace

void IP_Zoom_Half(const void* source, int32_t w1, int32_t h1, void* destination, int16_t pixelSize) {
  if ((pixelSize != 24 && pixelSize != 32) || w1 <= 0 || h1 <= 0) return;
  auto* src = static_cast<const uint8_t*>(source);
  auto* dst = static_cast<uint8_t*>(destination);
  if (pixelSize == 24)
    halve<3>(src, size_t(w1), size_t(h1), dst);
  else
    halve<4>(src, size_t(w1), size_t(h1), dst);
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
  uint64_t stepX = uint64_t(w1) * 256 / uint64_t(w2);
  uint64_t stepY = uint64_t(h1) * 256 / uint64_t(h2);
  auto* src = static_cast<const uint8_t*>(source);
  auto* out = static_cast<uint8_t*>(destination);
  if (pixelSize == 24)
    resize<3>(src, size_t(w1), stepX, stepY, size_t(w2), size_t(h2), out);
  else
    resize<4>(src, size_t(w1), stepX, stepY, size_t(w2), size_t(h2), out);
}
