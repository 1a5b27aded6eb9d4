// The picture a simulated tape shows at a position: the position itself, its low byte in red,
// the next in green and the third in blue, so that a stored frame tells which tape frame it
// holds.
#pragma once

#include <cstdint>

inline uint32_t TapeStamp(int64_t position) {
  const uint32_t v = uint32_t(position);
  return 0xFF000000u | ((v >> 16) & 0xFF) << 16 | ((v >> 8) & 0xFF) << 8 | (v & 0xFF);
}

// The position stamped into a stored pixel of three bytes in blue, green, red order.
inline int64_t TapeStampDecode(const uint8_t* bgr) { return int64_t(bgr[2]) | int64_t(bgr[1]) << 8 | int64_t(bgr[0]) << 16; }
