/*
 * Answers the per-sample questions of a brush stroke and repairs a dab image that reaches past an
 * edge. The crossing tests yield a direction mask with dx and dy, and the edge extension takes
 * those three values to find which part of the image to keep. Apart from the timer and the canvas
 * bounds, the functions work only on their arguments.
 */
#include "paint/brush_checks.h"

#include <algorithm>

#include "base/clock.h"
#include "paint/canvas.h"

int32_t p_chkApplyBrush(int32_t continuous, uint32_t interval, int16_t x, int16_t y,
                        int16_t lastX, int16_t lastY) {
  if (x != lastX || y != lastY) return 1;
  if (continuous == 0) return 0;
  return uint32_t(UsecRead(0)) > interval ? 1 : 0;
}

int32_t p_CrossAreaBorder(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t areaX1,
                          int32_t areaY1, int32_t areaX2, int32_t areaY2, int32_t& direction,
                          int32_t& dx, int32_t& dy) {
  direction = dx = dy = 0;
  // A rectangle overhanging both sides reports only the right one, so opposite edges never
  // combine. With areaX2 = 100 and x2 = 103, dx is 4 for three columns beyond.
  if (x2 > areaX2) {
    dx = x2 - areaX2 + 1;
    direction |= CrossRight;
  } else if (x1 < areaX1) {
    dx = areaX1 - x1 + 1;
    direction |= CrossLeft;
  }
  if (y2 > areaY2) {
    dy = y2 - areaY2 + 1;
    direction |= CrossTop;
  } else if (y1 < areaY1) {
    dy = areaY1 - y1 + 1;
    direction |= CrossBottom;
  }
  return direction;
}

int32_t p_CrossPaintImageBorder(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                int32_t& direction, int32_t& dx, int32_t& dy) {
  return p_CrossAreaBorder(x1, y1, x2, y2, PaintImageBufferX, PaintImageBufferY,
                           PaintImageBufferXX, PaintImageBufferYY, direction, dx, dy);
}

int32_t p_outsideArea(const Rect* r, const Rect* a) {
  if (a->x1 < r->x0 || r->x1 < a->x0 || a->y1 < r->y0 || r->y1 < a->y0) return 1;
  return 0;
}

// `result` may be `r` itself but not `c`, which the first copy would overwrite before it is read.
void p_clipArea(const Rect* r, Rect* result, const Rect* c) {
  *result = *r;
  result->x0 = std::max(result->x0, c->x0);
  result->x1 = std::min(result->x1, c->x1);
  result->y0 = std::max(result->y0, c->y0);
  result->y1 = std::min(result->y1, c->y1);
}

void p_extendBufferRGBAC(uint8_t* image, int32_t w, int32_t h, int32_t dx, int32_t dy,
                         int32_t direction, int32_t channels) {
  // Takes off the extra one: dx = 4 means n = 3, so at w = 8 a right crossing keeps columns 0 to
  // 4.
  const int32_t n = dx > 0 ? dx - 1 : dx, m = dy > 0 ? dy - 1 : dy;
  // Leaves at least one kept row and column, which the clamps below need.
  if (n < 0 || n >= w || m < 0 || m >= h) return;
  switch (direction) {
    case 1: case 2: case 3: case 4: case 6: case 8: case 9: case 12: break;
    default: return;
  }
  int32_t c0 = 0, c1 = w - 1, r0 = 0, r1 = h - 1;  // the kept region, inclusive
  if (direction & CrossRight) c1 = w - n - 1;
  if (direction & CrossLeft) c0 = n;
  if (direction & CrossTop) r1 = h - m - 1;
  if (direction & CrossBottom) r0 = m;
  // Pixel bytes in memory are alpha, blue, green, red: mask bit 1 (red) is byte 3.
  bool write[4];
  for (int k = 0; k < 4; ++k) write[3 - k] = (channels & (1 << k)) != 0;
  auto at = [&](int32_t r, int32_t c) { return image + (size_t(r) * size_t(w) + size_t(c)) * 4; };
  for (int32_t r = 0; r < h; ++r) {
    const bool rowKept = r >= r0 && r <= r1;
    const int32_t sr = std::clamp(r, r0, r1);
    for (int32_t c = 0; c < w; ++c) {
      if (rowKept && c >= c0 && c <= c1) {
        c = c1;  // skip the kept run of this row
        continue;
      }
      // Sources lie in the kept region, which is never written, so working in place is
      // order-independent; corner pixels take the kept corner.
      const uint8_t* s = at(sr, std::clamp(c, c0, c1));
      uint8_t* d = at(r, c);
      for (int b = 0; b < 4; ++b)
        if (write[b]) d[b] = s[b];
    }
  }
}
