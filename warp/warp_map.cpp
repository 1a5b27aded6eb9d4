#include "warp/warp_map.h"

#include <algorithm>
#include <cstdlib>

#include "platform/irisgl/gl.h"
#include "warp/warp_anim.h"

namespace {

constexpr float Scalar = 10.0f;
constexpr float Origin = 0.0f;

int32_t allocationsBeforeFailure = 0;

// The map units of a position of p pixels, as every identity value is formed.
int16_t units(int32_t p) { return int16_t(int32_t(float(p) * Scalar + Origin)); }

WarpEntry& at(const Warp* w, int32_t i, int32_t j) { return w->map[size_t(j) * size_t(w->width) + size_t(i)]; }

}  // namespace

void* WarpAllocate(size_t bytes) {
  if (allocationsBeforeFailure > 0 && --allocationsBeforeFailure == 0) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void WarpFailAllocation(int32_t n) { allocationsBeforeFailure = n > 0 ? n : 0; }

Warp* WarpNew(int32_t width, int32_t height, uint32_t* colours, WarpEntry* map) {
  // Beyond the limit the identity values would wrap in 16 bits.
  if (width < 1 || height < 1 || width > WarpMaxSide || height > WarpMaxSide) return nullptr;
  auto* w = static_cast<Warp*>(WarpAllocate(sizeof(Warp)));
  if (!w) return nullptr;
  *w = Warp{nullptr, width, height, colours, map, 1.0f};
  WarpAnimComputeTm();
  return w;
}

void WarpDelete(Warp* warp) {
  if (!warp) return;
  for (WarpAnim* k = warp->keys; k;) {
    WarpAnim* next = k->next;
    WarpAnimDelete(k);
    k = next;
  }
  std::free(warp);
}

void WarpSetTexture(Warp* warp, uint32_t* colours, float range) {
  warp->colours = colours;
  warp->textureRange = range;
}

void WarpMapSet(Warp* warp, WarpEntry* map) { warp->map = map; }

float WarpMapGetScalar() { return Scalar; }

void WarpMapZero(Warp* warp) {
  if (!warp->map) return;
  for (int32_t j = 0; j < warp->height; ++j) {
    const int16_t y = units(j);
    for (int32_t i = 0; i < warp->width; ++i) at(warp, i, j) = {units(i), y};
  }
}

void WarpMapClampBorders(Warp* warp) {
  if (!warp->map) return;
  const int32_t w = warp->width, h = warp->height;
  for (int32_t i = 0; i < w; ++i) {
    at(warp, i, 0) = {units(i), units(0)};
    at(warp, i, h - 1) = {units(i), units(h - 1)};
  }
  for (int32_t j = 0; j < h; ++j) {
    at(warp, 0, j) = {units(0), units(j)};
    at(warp, w - 1, j) = {units(w - 1), units(j)};
  }
}

void WarpMapIncrements(Warp* warp, int32_t firstColumn, int32_t lastColumn, int32_t firstRow,
                       int32_t lastRow, int32_t increment) {
  // A stride below 1 would never end the walk.
  if (!warp->map || increment < 1) return;
  const int32_t d = increment;
  // The walk keeps its stride from the first column and row given; only the steps inside the
  // map are taken.
  auto inside = [d](int32_t first) { return first >= 0 ? int64_t(first) : first + (d - 1 - int64_t(first)) / d * d; };
  const int64_t c0 = inside(firstColumn), c1 = std::min(lastColumn, warp->width - 1);
  const int64_t r0 = inside(firstRow), r1 = std::min(lastRow, warp->height - 1);
  for (int64_t j = r0; j <= r1; j += d)
    for (int64_t i = c0; i < c1; i += d) {
      const int32_t x = at(warp, int32_t(i), int32_t(j)).x;
      int16_t& right = at(warp, int32_t(i + 1), int32_t(j)).x;
      if (right - d < x) right = int16_t(x + d);
    }
  for (int64_t i = c0; i <= c1; i += d)
    for (int64_t j = r0; j < r1; j += d) {
      const int32_t y = at(warp, int32_t(i), int32_t(j)).y;
      int16_t& up = at(warp, int32_t(i), int32_t(j + 1)).y;
      if (up - d < y) up = int16_t(y + d);
    }
}

namespace {
// trunc(v) clamped to [0, size - 1]; NaN counts as 0.
int32_t clampedIndex(float v, int32_t size) {
  if (!(v >= 0.0f)) return 0;
  if (v >= float(size)) return size - 1;
  return std::min(int32_t(v), size - 1);
}
}  // namespace

int32_t WarpMapDisplace(const Warp* warp, const float point[2], const float offset[2], float result[2]) {
  const float sx = point[0] + offset[0], sy = point[1] + offset[1];
  const WarpEntry e = at(warp, clampedIndex(sx, warp->width), clampedIndex(sy, warp->height));
  result[0] = (float(e.x) - Origin) / Scalar;
  result[1] = (float(e.y) - Origin) / Scalar;
  return 1;
}

WarpGrid WarpSampleGrid(const Warp* warp, int32_t step) {
  WarpGrid g;
  const float s = float(std::max(step, 1));
  const int32_t cols = std::max(2, int32_t(float(warp->width) / s));
  const int32_t rows = std::max(2, int32_t(float(warp->height) / s));
  g.columns.resize(size_t(cols));
  g.rows.resize(size_t(rows));
  for (int32_t c = 0; c < cols; ++c)
    g.columns[size_t(c)] = int32_t(float(c) / float(cols - 1) * float(warp->width - 1));
  for (int32_t r = 0; r < rows; ++r)
    g.rows[size_t(r)] = int32_t(float(r) / float(rows - 1) * float(warp->height - 1));
  return g;
}

void WarpMapRectDraw(const Warp* warp, int32_t firstColumn, int32_t lastColumn, int32_t firstRow,
                     int32_t lastRow, int32_t step) {
  translate(-Origin, -Origin, 0);
  scale(1.0f / Scalar, 1.0f / Scalar, 1);
  cpack(0xFFFFFFFFu);
  if (!warp->map) return;
  if (step < 2) {
    // The rectangle is clipped to the map: nothing outside it is read.
    const int32_t c0 = std::max(firstColumn, 0), c1 = std::min(lastColumn, warp->width - 1);
    const int32_t r0 = std::max(firstRow, 0), r1 = std::min(lastRow, warp->height - 1);
    const uint32_t* colours = warp->colours;
    for (int32_t r = r0; r < r1; ++r) {
      const WarpEntry* lower = &at(warp, 0, r);
      const WarpEntry* upper = lower + warp->width;
      const size_t row = size_t(r) * size_t(warp->width);
      bgnqstrip();
      for (int32_t c = c0; c <= c1; ++c) {
        const short a[2] = {lower[c].x, lower[c].y}, b[2] = {upper[c].x, upper[c].y};
        if (colours) cpack(colours[row + size_t(c)]);
        v2s(a);
        if (colours) cpack(colours[row + size_t(warp->width) + size_t(c)]);
        v2s(b);
      }
      endqstrip();
    }
    return;
  }
  const WarpGrid g = WarpSampleGrid(warp, step);
  const float range = warp->textureRange;
  // A map of one row or column has its texture coordinate at 0 there.
  const float down = float(std::max(warp->height - 1, 1)), across = float(std::max(warp->width - 1, 1));
  for (size_t r = 0; r + 1 < g.rows.size(); ++r) {
    const int32_t A = g.rows[r], B = g.rows[r + 1];
    const float tA = float(A) / down * range, dt = float(B - A) / down * range;
    bgnqstrip();
    for (int32_t C : g.columns) {
      const float s = float(C) / across * range;
      const float st1[2] = {s, tA}, st2[2] = {s, tA + dt};
      const WarpEntry ea = at(warp, C, A), eb = at(warp, C, B);
      const short a[2] = {ea.x, ea.y}, b[2] = {eb.x, eb.y};
      t2f(st1);
      v2s(a);
      t2f(st2);
      v2s(b);
    }
    endqstrip();
  }
}

void WarpMapDraw(const Warp* warp, int32_t step) {
  WarpMapRectDraw(warp, 0, warp->width - 1, 0, warp->height - 1, step);
}
