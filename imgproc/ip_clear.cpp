#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/mp.h"

namespace {

// Frames from this size go out with streaming stores, past the caches: a frame this large
// would not stay in them, and the stores then need not read the lines they fill.
constexpr size_t StreamingBytes = size_t(8) << 20;

// Pixels [offset, offset + count) of the buffer: a run of whole pixels is built once and copied
// over the range.
void ClearFork(uint8_t* buffer, const uint8_t* pixel, int32_t bytes, int32_t streaming) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  constexpr size_t RunPixels = 256;
  uint8_t run[RunPixels * 4];
  for (size_t i = 0; i < RunPixels * size_t(bytes); ++i) run[i] = pixel[i % size_t(bytes)];
  uint8_t* p = buffer + size_t(offset) * size_t(bytes);
  size_t left = size_t(count) * size_t(bytes), step = RunPixels * size_t(bytes);
#if defined(__SSE2__)
  if (streaming && left >= 4096) {
    // Up to the first 16-byte boundary as usual; from there 48 bytes (whole pixels of 3 and of
    // 4 bytes) at a time, the run read from the phase the boundary falls at.
    size_t head = (16 - reinterpret_cast<uintptr_t>(p) % 16) % 16;
    memcpy(p, run, head);
    p += head;
    left -= head;
    const uint8_t* phase = run + head % size_t(bytes);
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(phase));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(phase + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(phase + 32));
    for (; left >= 48; left -= 48, p += 48) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(p), v0);
      _mm_stream_si128(reinterpret_cast<__m128i*>(p + 16), v1);
      _mm_stream_si128(reinterpret_cast<__m128i*>(p + 32), v2);
    }
    memcpy(p, phase, left);
    _mm_sfence();
    return;
  }
#else
  (void)streaming;
#endif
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
  const bool streaming = size_t(FramePixelSize) * size_t(depth / 8) >= StreamingBytes;
  MpForkVar(ClearFork, FramePixelSize, 4, static_cast<uint8_t*>(buffer),
            static_cast<const uint8_t*>(depth == 24 ? b + 1 : b), int32_t(depth / 8), int32_t(streaming));
}
