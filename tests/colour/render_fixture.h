// Frames and packed colours for the correction-kernel tests.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/imgproc/kernel_fixture.h"

using Bytes = std::vector<uint8_t>;

inline uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// A 32-bit pixel (alpha, blue, green, red) of a packed colour, and back.
inline void PutPixel(uint8_t* p, uint32_t colour, uint8_t alpha) {
  p[0] = alpha;
  p[1] = uint8_t(colour >> 16);
  p[2] = uint8_t(colour >> 8);
  p[3] = uint8_t(colour);
}
inline uint32_t PixelColour(const uint8_t* p) { return Rgb(p[3], p[2], p[1]); }

// A frame of the given 32-bit pixels, one a row.
inline Bytes Frame32(const std::vector<uint32_t>& colours, uint8_t alpha = 255) {
  setGeometry(int(colours.size()), 1);
  Bytes f(colours.size() * 4);
  for (size_t i = 0; i < colours.size(); ++i) PutPixel(&f[i * 4], colours[i], alpha);
  return f;
}
