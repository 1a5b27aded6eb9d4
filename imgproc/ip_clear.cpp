#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/mp.h"

namespace {

// Pixels [offset, offset + count) of the buffer: a run of whole pixels is built once and copied
// over the range.
void ClearFork(uint8_t* buffer, const uint8_t* pixel, int32_t bytes) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  constexpr size_t RunPixels = 256;
  uint8_t run[RunPixels * 4];
  for (size_t i = 0; i < RunPixels * size_t(bytes); ++i) run[i] = pixel[i % size_t(bytes)];
  uint8_t* p = buffer + size_t(offset) * size_t(bytes);
  size_t left = size_t(count) * size_t(bytes), step = RunPixels * size_t(bytes);
  for (; left >= step; left -= step, p += step) memcpy(p, run, step);
  memcpy(p, run, left);
}

}  // namespace

// Fills the FramePixelSize pixels of a frame buffer with one colour: three bytes a pixel
// (bits 16-23, 8-15, 0-7 of the colour) at depth 24, four (bits 24-31 first) at depth 32.
void IP_Clear_Buffer(void* buffer, int32_t colour, int32_t depth) {
  if (!buffer || FramePixelSize <= 0 || (depth != 24 && depth != 32)) return;
  const auto c = uint32_t(colour);
  const uint8_t b[4] = {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
  MpForkVar(ClearFork, FramePixelSize, 3, static_cast<uint8_t*>(buffer),
            static_cast<const uint8_t*>(depth == 24 ? b + 1 : b), int32_t(depth / 8));
}
