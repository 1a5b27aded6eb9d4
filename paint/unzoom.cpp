#include "paint/unzoom.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/message.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/mp.h"
#include "paint/canvas.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Colour bytes of a frame-memory pixel (byte 0 is alpha).
constexpr int Blue = 1, Green = 2, Red = 3;

// One block row of n pixels added into the sums: n mod 4 leading pixels one by one, then
// four at a time.
inline void addRow(const uint8_t* p, int32_t n, uint32_t& b, uint32_t& g, uint32_t& r) {
  int32_t i = 0;
  for (; i < (n & 3); ++i, p += 4) {
    b += p[Blue];
    g += p[Green];
    r += p[Red];
  }
  for (; i < n; i += 4, p += 16) {
    b += uint32_t(p[Blue]) + p[Blue + 4] + p[Blue + 8] + p[Blue + 12];
    g += uint32_t(p[Green]) + p[Green + 4] + p[Green + 8] + p[Green + 12];
    r += uint32_t(p[Red]) + p[Red + 4] + p[Red + 8] + p[Red + 12];
  }
}

// The part of the window one worker does, as MpForkInfo gives it, and the pointers at its
// first pixel.
struct Span {
  int32_t count = 0, column = 0, w = 0;
  uint8_t* dst = nullptr;
  const uint8_t* src = nullptr;
  size_t dstSkip = 0, srcSkip = 0;  // bytes from a row's end to the next row's start
};

Span spanOf(const FrameBufferRect* source, const FrameBufferRect* destination, const Rect* window,
            int32_t n) {
  Span s;
  int32_t first = 0;
  MpForkInfo(&first, &s.count);
  s.w = getRectWidth(window);
  const int32_t row = first / s.w;
  s.column = first % s.w;
  const size_t dstWidth = size_t(getRectWidth(&destination->rect));
  const size_t srcWidth = size_t(getRectWidth(&source->rect));
  s.dst = static_cast<uint8_t*>(destination->buffer) +
          ((size_t(window->y0 - destination->rect.y0) + size_t(row)) * dstWidth +
           size_t(window->x0 - destination->rect.x0) + size_t(s.column)) * 4;
  s.src = static_cast<const uint8_t*>(source->buffer) +
          (size_t(row) * size_t(n) * srcWidth + size_t(s.column) * size_t(n)) * 4;
  s.dstSkip = (dstWidth - size_t(s.w)) * 4;
  s.srcSkip = srcWidth * size_t(n - 1) * 4;
  return s;
}

// Walks a worker's pixels row by row over the window, calling row(src, dst, count) for each
// run of pixels along one window row.
template <class Row>
void walkRows(Span s, int32_t n, Row row) {
  while (s.count > 0) {
    const int32_t run = std::min(s.count, s.w - s.column);
    row(s.src, s.dst, run);
    s.dst += size_t(run) * 4;
    s.src += size_t(run) * size_t(n) * 4;
    s.count -= run;
    s.column += run;
    if (s.column == s.w) {
      s.column = 0;
      s.dst += s.dstSkip;
      s.src += s.srcSkip;
    }
  }
}

// The same, calling pixel(src, dst) for each pixel.
template <class Pixel>
void walk(Span s, int32_t n, Pixel pixel) {
  walkRows(s, n, [n, pixel](const uint8_t* src, uint8_t* dst, int32_t count) {
    for (int32_t i = 0; i < count; ++i, dst += 4, src += size_t(n) * 4) pixel(src, dst);
  });
}

// The alpha byte (byte 0 of a pixel in memory) within a pixel loaded as a native word.
const uint32_t AlphaLane = [] {
  const uint8_t bytes[4] = {0xFF, 0, 0, 0};
  uint32_t w;
  std::memcpy(&w, bytes, 4);
  return w;
}();

inline uint32_t load(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// The means of 2 x 2 blocks along a row (p the upper block row, q the lower), the four bytes
// of a pixel in two pairs of 16-bit lanes at once: a sum of four bytes needs 10 bits, so
// alternate bytes are added apart and shifted back.
void unzoomTwoRow(const uint8_t* __restrict p, const uint8_t* __restrict q,
                  uint8_t* __restrict d, int32_t count) {
  constexpr uint32_t Even = 0x00FF00FF;
#ifdef __SSE2__
  // Four pixels at a time: the two block rows added in 16-bit lanes, then the pixel pairs.
  const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(int32_t(AlphaLane));
  auto pairs = [zero](const uint8_t* upper, const uint8_t* lower) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower));
    const __m128i first = _mm_add_epi16(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(l, zero));
    const __m128i second = _mm_add_epi16(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(l, zero));
    const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(first, second),
                                      _mm_unpackhi_epi64(first, second));
    return _mm_srli_epi16(sum, 2);
  };
  for (; count >= 4; count -= 4, p += 32, q += 32, d += 16) {
    const __m128i mean = _mm_packus_epi16(pairs(p, q), pairs(p + 16, q + 16));
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_or_si128(_mm_andnot_si128(alpha, mean), _mm_and_si128(alpha, old)));
  }
#endif
  for (int32_t i = 0; i < count; ++i, p += 8, q += 8, d += 4) {
    const uint32_t a = load(p), b = load(p + 4), c = load(q), e = load(q + 4);
    const uint32_t even = (a & Even) + (b & Even) + (c & Even) + (e & Even);
    const uint32_t odd = ((a >> 8) & Even) + ((b >> 8) & Even) + ((c >> 8) & Even) + ((e >> 8) & Even);
    const uint32_t mean = ((even >> 2) & Even) | (((odd >> 2) & Even) << 8);
    const uint32_t out = (mean & ~AlphaLane) | (load(d) & AlphaLane);
    std::memcpy(d, &out, 4);
  }
}

void unzoomTwo(const FrameBufferRect* source, const FrameBufferRect* destination,
               const Rect* window, int32_t n) {
  const Span s = spanOf(source, destination, window, n);
  const size_t below = size_t(getRectWidth(&source->rect)) * 4;
  walkRows(s, 2, [below](const uint8_t* p, uint8_t* d, int32_t count) {
    unzoomTwoRow(p, p + below, d, count);
  });
}

void unzoomThree(const FrameBufferRect* source, const FrameBufferRect* destination,
                 const Rect* window, int32_t n) {
  const Span s = spanOf(source, destination, window, n);
  const size_t below = size_t(getRectWidth(&source->rect)) * 4;
  walk(s, 3, [below](const uint8_t* p, uint8_t* d) {
    const uint8_t* q = p + below;
    const uint8_t* t = q + below;
    for (int c = Blue; c <= Red; ++c)
      d[c] = uint8_t((uint32_t(p[c]) + p[c + 4] + p[c + 8] + q[c] + q[c + 4] + q[c + 8] + t[c] +
                      t[c + 4] + t[c + 8]) / 9u);
  });
}

void unzoomAny(const FrameBufferRect* source, const FrameBufferRect* destination,
               const Rect* window, int32_t n) {
  const Span s = spanOf(source, destination, window, n);
  const int32_t width = getRectWidth(&source->rect);
  const uint32_t count = uint32_t(n) * uint32_t(n);
  walk(s, n, [=](const uint8_t* p, uint8_t* d) { p_averageOnePixel(p, width, d, n, count); });
}

void sampleAny(const FrameBufferRect* source, const FrameBufferRect* destination,
               const Rect* window, int32_t n) {
  walk(spanOf(source, destination, window, n), n, [](const uint8_t* p, uint8_t* d) {
    d[Blue] = p[Blue];
    d[Green] = p[Green];
    d[Red] = p[Red];
  });
}

// The layout the kernels need, checked before any pixel is touched.
bool windowFits(const FrameBufferRect* source, const FrameBufferRect* destination,
                const Rect* window, int32_t n) {
  if (!source || !destination || !window || !source->buffer || !destination->buffer) return false;
  if (n < 2) return false;
  const Rect& d = destination->rect;
  if (window->x0 > window->x1 || window->y0 > window->y1) return false;
  if (window->x0 < d.x0 || window->y0 < d.y0 || window->x1 > d.x1 || window->y1 > d.y1)
    return false;
  const int64_t w = getRectWidth(window), h = getRectHeight(window);
  return int64_t(getRectWidth(&source->rect)) == w * n &&
         int64_t(getRectHeight(&source->rect)) >= h * n && w * h <= INT32_MAX;
}

void forkWindow(void (*worker)(const FrameBufferRect*, const FrameBufferRect*, const Rect*, int32_t),
                const FrameBufferRect* source, const FrameBufferRect* destination,
                const Rect* window, int32_t n) {
  if (!windowFits(source, destination, window, n)) return;
  const int32_t pixels = getRectWidth(window) * getRectHeight(window);
  MpForkVar(worker, pixels, 4, source, destination, window, n);
}

// The reduced view read back: each of the FrameWidth / k screen pixels of a screen row gives
// its colour to k frame pixels of one frame row, which is then copied into the next k - 1
// rows (screen rows are screenWidth pixels apart). The FrameWidth mod k pixels at a row's end and the rows past FrameHeight / k * k are
// not written; the copies carry the first row's alpha into the others.
void expandReduced(uint8_t* frame, const uint8_t* screen, int32_t screenWidth, int32_t k) {
  const int32_t across = FrameWidth / k, down = FrameHeight / k;
  const size_t rowBytes = size_t(FrameWidth) * 4;
  for (int32_t sr = 0; sr < down; ++sr) {
    uint8_t* row = frame + size_t(sr) * size_t(k) * rowBytes;
    const uint8_t* s = screen + size_t(sr) * size_t(screenWidth) * 4;
    uint8_t* d = row;
    for (int32_t sc = 0; sc < across; ++sc, s += 4) {
      for (int32_t i = 0; i < k; ++i, d += 4) {
        d[Blue] = s[Blue];
        d[Green] = s[Green];
        d[Red] = s[Red];
      }
    }
    // Only the colour bytes come from the screen; each copied row keeps its own alpha.
    for (int32_t i = 1; i < k; ++i) {
      uint8_t* copy = row + size_t(i) * rowBytes;
      const uint8_t* from = row;
      for (int32_t c = 0; c < across * k; ++c, copy += 4, from += 4) {
        copy[Blue] = from[Blue];
        copy[Green] = from[Green];
        copy[Red] = from[Red];
      }
    }
  }
}

void readImageArea() {
  lrectread(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY,
            static_cast<uint32_t*>(IP_Buffer));
}

}  // namespace

void p_averageOnePixel(const uint8_t* source, int32_t sourceWidth, uint8_t* destination,
                       int32_t n, uint32_t count) {
  if (count == 0) return;
  uint32_t b = 0, g = 0, r = 0;
  for (int32_t row = 0; row < n; ++row)
    addRow(source + size_t(row) * size_t(sourceWidth) * 4, n, b, g, r);
  destination[Blue] = uint8_t(b / count);
  destination[Green] = uint8_t(g / count);
  destination[Red] = uint8_t(r / count);
}

void p_unzoomWindow(const FrameBufferRect* source, const FrameBufferRect* destination,
                    const Rect* window, int32_t n) {
  forkWindow(n == 2 ? unzoomTwo : n == 3 ? unzoomThree : unzoomAny, source, destination, window, n);
}

void p_sampleWindow(const FrameBufferRect* source, const FrameBufferRect* destination,
                    const Rect* window, int32_t n) {
  forkWindow(sampleAny, source, destination, window, n);
}

void PaintReadBuffer(void* buffer, int32_t tile, int32_t bits, int32_t source, int32_t direct,
                     int32_t resetZoom) {
  if (!buffer) return;
  if (direct != 0 && tile != 2) {
    p_setResetFrameBufferCoord(1, 1, tile, resetZoom, 1);
    lrectreadBuffer(buffer, int16_t(tile), int16_t(bits));
    p_setResetFrameBufferCoord(0, 1, tile, resetZoom, 1);
    return;
  }
  if (bits != 32) return;
  const int32_t z = PaintZoomNumeric.Value;
  if (z <= 0) {
    readsource(source);
    p_setImageBufferCoord();
    // The screen shows FrameWidth / k by FrameHeight / k pixels; only those are expanded.
    const int32_t k = 2 - z;
    if (PaintImageBufferWidth < FrameWidth / k || PaintImageBufferHeight < FrameHeight / k) return;
    readImageArea();
    expandReduced(static_cast<uint8_t*>(buffer), static_cast<const uint8_t*>(IP_Buffer),
                  PaintImageBufferWidth, k);
    return;
  }
  if (z == 1) {
    readsource(source);
    if (!GraphicsRGB && Tiles && TileCurrent != 0 && TileCurrent != 2) {
      p_setImageBufferCoord();
      readImageArea();
      const int64_t origin = PaintTileOrigin(TileCurrent, FrameWidth, FrameHeight, 4) / 4;
      const int64_t originRow = origin / FrameWidth, originColumn = origin % FrameWidth;
      const int64_t rows = std::min<int64_t>(PaintImageBufferHeight, FrameHeight - originRow);
      const int64_t columns = std::min<int64_t>(PaintImageBufferWidth, FrameWidth - originColumn);
      auto* frame = static_cast<uint8_t*>(buffer);
      const auto* screen = static_cast<const uint8_t*>(IP_Buffer);
      for (int64_t r = 0; r < rows && columns > 0; ++r)
        std::memcpy(frame + size_t((originRow + r) * FrameWidth + originColumn) * 4,
                    screen + size_t(r * PaintImageBufferWidth) * 4, size_t(columns) * 4);
      return;
    }
    p_setResetFrameBufferCoord(1, 0, TileCurrent, 0, 1);
    lrectreadBuffer(buffer, int16_t(TileCurrent), 32);
    p_setResetFrameBufferCoord(0, 0, TileCurrent, 0, 1);
    return;
  }
  if (PaintMenu != 1) {
    if (!GraphicsRGB && PaintGID != -1) {
      MessageDisplay(PaintMessageUnzooming);
      winset(PaintGID);
    } else {
      // The box is drawn in the window the caller draws in, and leaves the menu's drawing
      // state behind: the caller's planes, write mask and screen mask go back after it.
      const SavedScreenMask keepMask;
      const int32_t planes = getbuffer();
      const uint32_t writeMask = uint32_t(getwritemask());
      MessageDisplay(PaintMessageUnzooming);
      zdraw((planes & DRAWZBUFFER) ? TRUE : FALSE);
      frontbuffer((planes & FRNTBUFFER) ? TRUE : FALSE);
      backbuffer((planes & BCKBUFFER) ? TRUE : FALSE);
      wmpack(writeMask);
    }
  }
  const int32_t across = PaintImageBufferWidth / z, down = PaintImageBufferHeight / z;
  if (across <= 0 || down <= 0) return;
  const int32_t w = z * across, h = z * down;
  readsource(source);
  lrectread(PaintImageBufferX, PaintImageBufferY, Screencoord(PaintImageBufferX + w - 1),
            Screencoord(PaintImageBufferY + h - 1), static_cast<uint32_t*>(IP_Buffer));
  FrameBufferRect screen, frame;
  setFrameBuffer(&screen, IP_Buffer, 0, 0, w - 1, h - 1);
  setFrameBuffer(&frame, buffer, 0, 0, FrameWidth - 1, FrameHeight - 1);
  // The visible window, cut to the frame: a pan that leaves fewer columns than the view
  // shows reads back only the columns that exist.
  Rect window;
  setRect(&window, TilePanX, TilePanY, std::min<int32_t>(TilePanX + across, FrameWidth) - 1,
          std::min<int32_t>(TilePanY + down, FrameHeight) - 1);
  if (window.x1 < window.x0 || window.y1 < window.y0) return;
  if (getRectWidth(&window) != across) {
    // The screen rows must be exactly n times the window wide: read a narrower rectangle.
    const int32_t narrow = z * getRectWidth(&window);
    lrectread(PaintImageBufferX, PaintImageBufferY, Screencoord(PaintImageBufferX + narrow - 1),
              Screencoord(PaintImageBufferY + h - 1), static_cast<uint32_t*>(IP_Buffer));
    setFrameBuffer(&screen, IP_Buffer, 0, 0, narrow - 1, h - 1);
  }
  p_unzoomWindow(&screen, &frame, &window, z);
}
