#include <cstddef>
#include <cstdint>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"

// The kernels built so far compute their results directly and keep no lookup tables; the
// kernels that use tables fill them here as they arrive.
void IP_Init() {}

// Fills the FramePixelSize pixels of a frame buffer with one colour: three bytes a pixel
// (bits 16-23, 8-15, 0-7 of the colour) at depth 24, four (bits 24-31 first) at depth 32.
void IP_Clear_Buffer(void* buffer, int32_t colour, int32_t depth) {
  if (!buffer || FramePixelSize <= 0) return;
  auto* p = static_cast<uint8_t*>(buffer);
  const auto c = uint32_t(colour);
  const uint8_t b[4] = {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
  const size_t pixels = size_t(FramePixelSize);
  if (depth == 24) {
    for (size_t i = 0; i < pixels; ++i, p += 3) {
      p[0] = b[1];
      p[1] = b[2];
      p[2] = b[3];
    }
  } else if (depth == 32) {
    for (size_t i = 0; i < pixels; ++i, p += 4) {
      p[0] = b[0];
      p[1] = b[1];
      p[2] = b[2];
      p[3] = b[3];
    }
  }
}
