/*
 * Turns one-byte brush images by any angle, keeps a table of one brush turned at multiples of a
 * step, and resamples pixel images. p_rotImage lets snapOf choose between a copy, an exact
 * right-angle turn and three shears that pass the image back and forth between the destination and
 * the work buffer. p_rotImageSize repeats the same choices to size those buffers, so the two must
 * change together. The cache functions share brushCache and its entry count, which
 * p_allocateBrushCache must set up before loading, adding or fetching has any effect.
 */
#include "paint/brushcache.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "base/error.h"
#include "base/home.h"
#include "paint/alloc.h"

BrushCacheEntry* brushCache = nullptr;

namespace {

// The entries of the array brushCache points to, so that a step other than the one the cache
// was made with never reaches past its end.
int32_t brushCacheCount = 0;

// The resampler's column offsets, grown to the widest destination asked for.
int32_t* columnTable = nullptr;
int32_t columnCapacity = 0;

constexpr int32_t PaintErrorResizeMemory = 405;

// One line shifted by a fractional offset; `stride` bytes between its pixels in both lines.
void shear(const uint8_t* in, uint8_t* out, int32_t n, int32_t m, float shift, int32_t stride) {
  if (n <= 0 || m <= 0) return;
  // The whole part moves the line and the fraction weighs two neighbours. Cutting toward zero
  // keeps f positive and below 1 for both signs: 2.25 gives i 2 and f 0.25, -2.25 gives i -2 and f
  // 0.25.
  const int32_t i = int32_t(shift);  // toward zero
  const float f = std::fabs(shift - float(i));
  const float g = 1.0f - f;
  auto src = [&](int32_t k) -> float { return float(in[size_t(k) * size_t(stride)]); };
  auto put = [&](int32_t p, float v) { out[size_t(p) * size_t(stride)] = uint8_t(v); };
  int32_t start = 0;  // first source pixel
  if (i < 0) {
    start = -i;
    if (start >= n) return;  // the line lies wholly before the destination
  } else if (i >= m) {
    return;  // wholly after it
  }
  // End of the destination pixels that the whole part of the shift alone would cover, clipped to
  // the line.
  int32_t e = std::min(n + i, m);
  // A whole shift needs no blending, and returning here also avoids writing an extra zero pixel
  // after the end.
  if (f == 0.0f) {
    for (int32_t p = std::max(i, 0), k = start; p < e; ++p, ++k) out[size_t(p) * size_t(stride)] = in[size_t(k) * size_t(stride)];
    return;
  }
  // To the right, a line of n pixels spreads over n + 1: the first and last are partial. Pixels
  // 100, 200 shifted by 0.25 become 75, 175, 50, which keeps their sum of 300.
  if (shift > 0) {
    put(i, src(0) * g);
    int32_t k = 0, p = i + 1;
    for (; p < e; ++p, ++k) put(p, src(k + 1) * g + src(k) * f);
    if (p < m) put(p, src(k) * f);
    return;
  }
  // To the left, or within one pixel of zero, each destination pixel blends source k with its
  // right neighbour. When the line ends inside the destination, its last pixel has no such
  // neighbour, so it is held back from the loop and written below with weight g alone.
  if (e < m) --e;
  int32_t k = start, p = 0;
  for (; p < e; ++p, ++k) put(p, src(k) * g + (k + 1 < n ? src(k + 1) : 0.0f) * f);
  if (p < m) put(p, (k < n ? src(k) : 0.0f) * g);
}

// Rounds up to an even number: 7.2 gives 8, and 8 stays 8. A positive size therefore gives at
// least 2, so the divisions by a size less one in passes 2 and 3 of p_rotImage never divide by
// zero.
int32_t evenUp(double v) { return 2 * int32_t(std::ceil(v / 2)); }

// The angle's pre-turn (0, 90, 180 or 270) and the residual angle within 45 degrees.
struct Turn {
  int32_t pre;
  float angle;
};
// The two parts add up to the angle, give or take a full turn: 100 gives 90 and 10, 170 gives 180
// and -10, -100 gives 270 and -10. Small residuals keep the shears, and so the intermediate
// images, small.
Turn preTurn(float angle) {
  while (angle > 180) angle -= 360;
  while (angle < -180) angle += 360;
  if (angle >= 135) return {180, angle - 180};
  if (angle <= -135) return {180, angle + 180};
  if (angle > 45) return {90, angle - 90};
  if (angle < -45) return {270, angle + 90};
  return {0, angle};
}

enum class Snap { Copy, Turn90, Turn180, Turn270, Shear };
Snap snapOf(float angle, int32_t width, int32_t height) {
  // A single pixel looks the same at any angle, so it is copied too. The limits are strict: 4.9
  // degrees copies, 5 degrees shears.
  if (std::fabs(angle) < 5 || std::fabs(angle - 360) < 5 || (width == 1 && height == 1)) return Snap::Copy;
  if (std::fabs(angle - 90) < 5) return Snap::Turn90;
  if (std::fabs(angle - 180) < 5) return Snap::Turn180;
  if (std::fabs(angle - 270) < 5) return Snap::Turn270;
  return Snap::Shear;
}

// The three shear sizes of a residual angle for an image of w' x h'.
struct ShearSizes {
  float s, c, alpha;
  // Pass 1 widens the rows to w1, pass 2 changes the columns to h, and pass 3 brings the rows to
  // the final w.
  int32_t w1, h, w;
};
ShearSizes shearSizes(float angle, int32_t w, int32_t h) {
  const float theta = float(angle * std::numbers::pi / 180.0);
  ShearSizes z;
  z.s = std::sin(theta);
  z.c = std::cos(theta);
  // A rotation equals a shear along x by -tan(theta/2), one along y by sin(theta), and the first
  // again. For 10 x 10 at 30 degrees, w1 is 12.68 rounded up to 14, and h and w are 13.66 rounded
  // up to 14.
  z.alpha = -std::tan(theta / 2);
  z.w1 = evenUp(std::fabs(z.alpha) * h + w);
  z.h = evenUp(std::fabs(z.c) * h + std::fabs(z.s) * w);
  z.w = evenUp(std::fabs(z.c) * w + std::fabs(z.s) * h);
  return z;
}

// For 0 nothing is written, not even the size, so p_rotImage calls it only for a real pre-turn.
void turn(int32_t by, const uint8_t* source, uint8_t* destination, int32_t w, int32_t h, int32_t* rw, int32_t* rh) {
  if (by == 90) p_rotImage90(source, destination, w, h, rw, rh);
  if (by == 180) p_rotImage180(source, destination, w, h, rw, rh);
  if (by == 270) p_rotImage270(source, destination, w, h, rw, rh);
}

// BT.601 luma, scaled by 256.
struct Luma {
  int32_t r[256], g[256], b[256];
  Luma() {
    for (int i = 0; i < 256; ++i) {
      // Each product is rounded on its own, yet white still comes out whole: 19519 + 38319 + 7442
      // = 65280, which shifted right by 8 is 255.
      r[i] = int32_t(i * 0.299 * 256 + 0.5);
      g[i] = int32_t(i * 0.587 * 256 + 0.5);
      b[i] = int32_t(i * 0.114 * 256 + 0.5);
    }
  }
};
const Luma luma;

bool pixelSize(int32_t n) { return n == 1 || n == 3 || n == 4; }

}  // namespace

// Pixel (x, y) goes to row x, column h - 1 - y of an image h wide. The buffers must not overlap,
// since pixels are written before others are read.
void p_rotImage90(const uint8_t* source, uint8_t* destination, int32_t w, int32_t h, int32_t* rw, int32_t* rh) {
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) destination[size_t(x) * size_t(h) + size_t(h - 1 - y)] = source[size_t(y) * size_t(w) + size_t(x)];
  *rw = h;
  *rh = w;
}

// Reversing the order of all pixels reverses both the rows and the columns.
void p_rotImage180(const uint8_t* source, uint8_t* destination, int32_t w, int32_t h, int32_t* rw, int32_t* rh) {
  const size_t n = size_t(w) * size_t(h);
  for (size_t p = 0; p < n; ++p) destination[n - 1 - p] = source[p];
  *rw = w;
  *rh = h;
}

// Pixel (x, y) goes to row w - 1 - x, column y, which undoes p_rotImage90.
void p_rotImage270(const uint8_t* source, uint8_t* destination, int32_t w, int32_t h, int32_t* rw, int32_t* rh) {
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) destination[size_t(w - 1 - x) * size_t(h) + size_t(y)] = source[size_t(y) * size_t(w) + size_t(x)];
  *rw = h;
  *rh = w;
}

void p_shearRow(const uint8_t* source, uint8_t* destination, int32_t sourceLength, int32_t destinationLength, float shift) {
  shear(source, destination, sourceLength, destinationLength, shift, 1);
}

void p_shearColumn(const uint8_t* source, uint8_t* destination, int32_t sourceLength, int32_t destinationLength,
                   float shift, int32_t stride) {
  // One stride serves both images, so they must have the same row width; pass 2 of p_rotImage has
  // w1 for both.
  shear(source, destination, sourceLength, destinationLength, shift, stride);
}

RotatedSize p_rotImageSize(int32_t width, int32_t height, float angle) {
  const int64_t plain = int64_t(width) * height;
  switch (snapOf(angle, width, height)) {
    case Snap::Copy:
    case Snap::Turn180: return {width, height, plain, 0};
    case Snap::Turn90:
    case Snap::Turn270: return {height, width, plain, 0};
    case Snap::Shear: break;
  }
  const Turn t = preTurn(angle);
  // A quarter pre-turn swaps the sides before the shear sizes are worked out, as p_rotImage does
  // through turn.
  const bool swapped = t.pre == 90 || t.pre == 270;
  const int32_t w = swapped ? height : width, h = swapped ? width : height;
  const ShearSizes z = shearSizes(t.angle, w, h);
  const int64_t pass1 = int64_t(z.w1) * h, pass3 = int64_t(z.w) * z.h;
  // The destination holds pass 1 and later pass 3, the work buffer the pre-turned image and later
  // pass 2, so each needs the larger of its two uses. For 10 x 10 at 30 degrees, pass 1 takes 140
  // bytes and pass 3 takes 196.
  return {z.w, z.h, std::max(pass1, pass3), std::max(t.pre ? plain : 0, int64_t(z.w1) * z.h)};
}

int32_t p_rotImage(const uint8_t* source, uint8_t* destination, uint8_t* work, int32_t width, int32_t height,
                   int32_t* resultWidth, int32_t* resultHeight, float angle) {
  switch (snapOf(angle, width, height)) {
    case Snap::Copy:
      std::memcpy(destination, source, size_t(width) * size_t(height));
      *resultWidth = width;
      *resultHeight = height;
      return 1;
    case Snap::Turn90: p_rotImage90(source, destination, width, height, resultWidth, resultHeight); return 1;
    case Snap::Turn180: p_rotImage180(source, destination, width, height, resultWidth, resultHeight); return 1;
    case Snap::Turn270: p_rotImage270(source, destination, width, height, resultWidth, resultHeight); return 1;
    case Snap::Shear: break;
  }
  const Turn t = preTurn(angle);
  int32_t w = width, h = height;
  const uint8_t* current = source;
  // The pre-turned image sits in the work buffer while pass 1 reads it into the destination. Work
  // may be zeroed for pass 2 only once pass 1 is done.
  if (t.pre) {
    turn(t.pre, source, work, width, height, &w, &h);
    current = work;
  }
  const ShearSizes z = shearSizes(t.angle, w, h);
  // Pass 1 along x into the destination.
  std::memset(destination, 0, size_t(z.w1) * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    // The shift runs evenly from one edge to the other around the middle row, and the last term
    // centres the image in the wider rows. For 10 x 10 at 30 degrees it goes from 3.34 to 0.66. A
    // single row would divide by zero, so it takes the first row's factor.
    const double shift = double(z.alpha) * h * (h > 1 ? double(y) / (h - 1) - 0.5 : -0.5) + (z.w1 - w) / 2.0;
    p_shearRow(current + size_t(y) * size_t(w), destination + size_t(y) * size_t(z.w1), w, z.w1, float(shift));
  }
  // Pass 2 along y into the work buffer.
  std::memset(work, 0, size_t(z.w1) * size_t(z.h));
  for (int32_t x = 0; x < z.w1; ++x) {
    const double shift = double(z.s) * z.w1 * (double(x) / (z.w1 - 1) - 0.5) + (z.h - h) / 2.0;
    p_shearColumn(destination + x, work + x, h, z.h, float(shift), z.w1);
  }
  // Pass 3 along x into the destination.
  std::memset(destination, 0, size_t(z.w) * size_t(z.h));
  for (int32_t y = 0; y < z.h; ++y) {
    // The centring term can be negative: 10 x 1 at 40 degrees has w1 12 and w 10, so rows move
    // left by 1 and shear drops what falls outside.
    const double shift = double(z.alpha) * z.h * (double(y) / (z.h - 1) - 0.5) + (z.w - z.w1) / 2.0;
    p_shearRow(work + size_t(y) * size_t(z.w1), destination + size_t(y) * size_t(z.w), z.w1, z.w, float(shift));
  }
  *resultWidth = z.w;
  *resultHeight = z.h;
  return 1;
}

void p_allocateBrushCache(int32_t step) {
  if (step <= 0) return;
  // The former cache goes first, so pointers obtained from p_getBrushCache end here.
  p_free(&brushCache);
  brushCacheCount = 0;
  // A step that does not divide 360 leaves a gap at the end: 7 gives 51 entries, the last at 350
  // degrees.
  const int32_t count = 360 / step;
  brushCache = static_cast<BrushCacheEntry*>(p_calloc(size_t(count), sizeof(BrushCacheEntry)));
  if (brushCache) brushCacheCount = count;
  if (Debug) std::printf("Brush rotation memory %.2f MB\n", double(count) * double(sizeof(BrushCacheEntry)) / 1048576.0);
}

void p_disposeBrushCache() {
  p_free(&brushCache);
  brushCacheCount = 0;
}

namespace {
// The step is not stored with the cache, so loading and fetching must use the same one for entry i
// to mean i x step degrees.
int32_t entriesOf(int32_t step) { return step > 0 ? std::min(360 / step, brushCacheCount) : 0; }
}  // namespace

void p_clearBrushCache(int32_t step) {
  if (!brushCache) return;
  // Only the flags are dropped; the memory stays for the next load.
  for (int32_t i = 0; i < entriesOf(step); ++i) brushCache[i].valid = 0;
}

void p_loadBrushCache(int32_t step, const uint8_t* image, uint8_t* work, int32_t width, int32_t height) {
  if (!brushCache) return;
  for (int32_t i = 0; i < entriesOf(step); ++i) {
    BrushCacheEntry& e = brushCache[i];
    const float angle = float(i * step);
    // The test takes the bytes written on the way, not just the result, because p_rotImage works
    // directly in the entry. A 185 x 185 brush fits exactly at right angles, but at 45 degrees it
    // needs 262 x 262.
    if (p_rotImageSize(width, height, angle).destinationBytes > BrushCacheBytes) {
      e.valid = 0;  // does not fit: turned on demand
      continue;
    }
    e.valid = p_rotImage(image, e.image, work, width, height, &e.width, &e.height, angle) == 1;
  }
}

const uint8_t* p_getBrushCache(int32_t step, int32_t angle, int32_t* width, int32_t* height) {
  if (!brushCache || step <= 0) return nullptr;
  while (angle < 0) angle += 360;
  while (angle >= 360) angle -= 360;
  // Rounds down to a cached angle: with step 10, 47 degrees fetches the brush turned by 40.
  const int32_t index = angle / step;
  // Reached by angles in the gap of an uneven step: 358 with step 7 gives index 51 of 51 entries.
  // On null the width and height are left untouched.
  if (index >= entriesOf(step)) return nullptr;
  const BrushCacheEntry& e = brushCache[index];
  if (!e.valid) return nullptr;
  *width = e.width;
  *height = e.height;
  return e.image;
}

void p_addBrushCache(int32_t step, int32_t angle, const uint8_t* image, int32_t width, int32_t height) {
  if (!brushCache || step <= 0) return;
  // The angle is not wrapped as in p_getBrushCache: 360 or more falls past the last entry and is
  // dropped.
  const int32_t index = angle / step;
  if (index < 0 || index >= entriesOf(step)) return;
  // Multiplied in 64 bits, so that large sides cannot overflow and slip under the limit.
  if (width < 0 || height < 0 || int64_t(width) * height > BrushCacheBytes) return;
  BrushCacheEntry& e = brushCache[index];
  e.width = width;
  e.height = height;
  e.valid = 1;
  std::memcpy(e.image, image, size_t(width) * size_t(height));
}

int32_t p_resizeImage(const void* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceBytes,
                      void* destination, int32_t destinationWidth, int32_t destinationHeight, int32_t destinationBytes) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || sourceBytes <= 0 || destinationWidth <= 0 || destinationHeight <= 0 ||
      destinationBytes <= 0)
    return 0;
  if (!pixelSize(sourceBytes) || !pixelSize(destinationBytes)) return 0;
  const auto* in = static_cast<const uint8_t*>(source);
  auto* out = static_cast<uint8_t*>(destination);
  if (sourceWidth == destinationWidth && sourceHeight == destinationHeight && sourceBytes == destinationBytes) {
    std::memcpy(out, in, size_t(sourceWidth) * size_t(sourceHeight) * size_t(sourceBytes));
    return 1;
  }
  if (columnCapacity < destinationWidth) {
    // The old table is freed rather than copied, since its offsets are rebuilt on each resampling.
    if (columnCapacity) {
      p_free(&columnTable);
      columnCapacity = 0;
    }
    columnTable = static_cast<int32_t*>(p_calloc(size_t(destinationWidth), sizeof(int32_t)));
    if (!columnTable) Error(PaintErrorResizeMemory);
    columnCapacity = destinationWidth;
  }
  const float xs = float(sourceWidth) / float(destinationWidth), ys = float(sourceHeight) / float(destinationHeight);
  // Byte offsets of the source column at or left of each position: going from 2 to 4 columns picks
  // 0, 0, 1, 1, from 4 to 2 picks 0, 2.
  for (int32_t x = 0; x < destinationWidth; ++x) columnTable[x] = int32_t(float(x) * xs) * sourceBytes;
  const size_t sourceRow = size_t(sourceWidth) * size_t(sourceBytes);
  for (int32_t y = 0; y < destinationHeight; ++y) {
    const uint8_t* row = in + size_t(int32_t(float(y) * ys)) * sourceRow;
    uint8_t* o = out + size_t(y) * size_t(destinationWidth) * size_t(destinationBytes);
    for (int32_t x = 0; x < destinationWidth; ++x, o += destinationBytes) {
      const uint8_t* p = row + columnTable[x];
      // Colour is stored blue, green, red, with alpha in front in four-byte pixels. A three-byte
      // source leaves alpha 0, while a grey source puts its value in alpha too.
      uint8_t a = 0, b, g, r;
      if (sourceBytes == 1) {
        a = b = g = r = p[0];
      } else if (sourceBytes == 3) {
        b = p[0], g = p[1], r = p[2];
      } else {
        a = p[0], b = p[1], g = p[2], r = p[3];
      }
      if (destinationBytes == 1) {
        o[0] = sourceBytes == 1 ? p[0] : uint8_t((luma.b[b] + luma.g[g] + luma.r[r]) >> 8);
      } else if (destinationBytes == 3) {
        o[0] = b, o[1] = g, o[2] = r;
      } else {
        o[0] = a, o[1] = b, o[2] = g, o[3] = r;
      }
    }
  }
  return 1;
}
