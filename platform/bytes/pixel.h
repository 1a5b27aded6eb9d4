// Frame-buffer memory keeps the original machine's layout: a 32-bit pixel is the bytes
// A, B, G, R; a 24-bit pixel B, G, R (rows padded to 4 bytes); rows run bottom to top.
// Packed colours are 0xAABBGGRR values (red in the low byte).
#pragma once

#include <cstddef>
#include <cstdint>

namespace px {

inline uint8_t red(uint32_t packed) { return uint8_t(packed); }
inline uint8_t green(uint32_t packed) { return uint8_t(packed >> 8); }
inline uint8_t blue(uint32_t packed) { return uint8_t(packed >> 16); }
inline uint8_t alpha(uint32_t packed) { return uint8_t(packed >> 24); }
inline uint32_t pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0) {
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

// Stores a packed colour as a 32-bit frame-memory pixel (A, B, G, R).
inline void store32(uint8_t* p, uint32_t packed) {
  p[0] = alpha(packed); p[1] = blue(packed); p[2] = green(packed); p[3] = red(packed);
}
inline uint32_t load32(const uint8_t* p) { return pack(p[3], p[2], p[1], p[0]); }

// Stores the colour part of a packed value as a 24-bit frame-memory pixel (B, G, R).
inline void store24(uint8_t* p, uint32_t packed) {
  p[0] = blue(packed); p[1] = green(packed); p[2] = red(packed);
}
inline uint32_t load24(const uint8_t* p) { return pack(p[2], p[1], p[0]); }

// Bytes in one row of a frame of `width` pixels of `bits` (8, 24 or 32) bits: 24-bit rows
// are padded to a multiple of 4 bytes.
inline size_t rowBytes(size_t width, int bits) {
  size_t n = width * size_t(bits / 8);
  return bits == 24 ? (n + 3) & ~size_t(3) : n;
}

}  // namespace px
