// Radix-2 transforms of complex colour samples. The forward transform decimates in frequency
// (radix-2 stages from the whole length down to spans of 16, then an 8-point kernel, result in
// bit-reversed order); the inverse decimates in time (the 8-point kernel first, then stages up
// to the whole length, input in bit-reversed order), its stages in double precision. Twiddles
// come from the sine table and the recurrence w <- w + w (wpr + i wpi), never from sin and cos.
// Loops stop short of any block that does not fit in n, so a length below 8 changes nothing.
#include "stabilizer/rgbfft.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace stabilizer {

const float triglut[32] = {
    0.0f,           0.0f,           1.0f,           0.707106769f,   0.382683426f,   0.195090324f,
    0.0980171412f,  0.0490676761f,  0.024541229f,   0.0122715384f,  0.00613588467f, 0.00306795677f,
    0.00153398013f, 0.000766990299f, 0.000383495179f, 0.000191747604f, 9.58738019e-05f, 4.7936901e-05f,
    2.39684505e-05f, 1.19842252e-05f, 5.99211262e-06f, 2.99605631e-06f, 1.49802815e-06f, 7.49014077e-07f,
    3.74507039e-07f, 1.87253519e-07f, 9.36267597e-08f, 4.68133798e-08f, 2.34066899e-08f, 1.1703345e-08f,
    5.85167248e-09f, 2.92583624e-09f};

unsigned floor2(unsigned n) { return std::bit_floor(n); }

unsigned ceil2(unsigned n) { return n == 0 || std::has_single_bit(n) ? n : 2 * floor2(n); }

int fls(unsigned n) { return int(std::bit_width(n)) - 1; }

unsigned flip(unsigned value, int bits) {
  if (bits <= 0) return 0;
  unsigned v = value;
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
  v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
  v = (v >> 16) | (v << 16);
  return v >> (32 - bits);
}

namespace {

constexpr float Rt = float(0.7071067811865476);

// The transforms work on n elements `step` complex values apart, each element a run of
// `width` complex values transformed alike: the three channels of one sample, or of several
// neighbouring columns at once, which keeps the column passes of a 2D array in cache.

// The 8-point decimation-in-frequency kernel, positive exponent (twiddles 1, rt(1 + i), i,
// rt(-1 + i) over the span of 8, then 1, i, then 1), on the block at b.
void dif8(Complex* b, size_t step, size_t width) {
  for (size_t q = 0; q < width; ++q) {
    float r[8], i[8];
    for (int k = 0; k < 8; ++k) {
      r[k] = b[k * step + q].re;
      i[k] = b[k * step + q].im;
    }
    float dr[4], di[4];
    for (int k = 0; k < 4; ++k) {
      dr[k] = r[k] - r[k + 4];
      di[k] = i[k] - i[k + 4];
      r[k] = r[k] + r[k + 4];
      i[k] = i[k] + i[k + 4];
    }
    r[4] = dr[0];
    i[4] = di[0];
    r[5] = (dr[1] - di[1]) * Rt;
    i[5] = (dr[1] + di[1]) * Rt;
    r[6] = -di[2];
    i[6] = dr[2];
    r[7] = (-dr[3] - di[3]) * Rt;
    i[7] = (dr[3] - di[3]) * Rt;
    for (int g = 0; g < 8; g += 4) {
      float ar = r[g] + r[g + 2], ai = i[g] + i[g + 2];
      float br = r[g] - r[g + 2], bi = i[g] - i[g + 2];
      r[g] = ar, i[g] = ai, r[g + 2] = br, i[g + 2] = bi;
      ar = r[g + 1] + r[g + 3], ai = i[g + 1] + i[g + 3];
      br = r[g + 1] - r[g + 3], bi = i[g + 1] - i[g + 3];
      r[g + 1] = ar, i[g + 1] = ai, r[g + 3] = -bi, i[g + 3] = br;
    }
    for (int g = 0; g < 8; g += 2) {
      b[g * step + q] = {r[g] + r[g + 1], i[g] + i[g + 1]};
      b[(g + 1) * step + q] = {r[g] - r[g + 1], i[g] - i[g + 1]};
    }
  }
}

// The 8-point decimation-in-time kernel, negative exponent: spans 2, 4 (twiddles 1, -i) and 8
// (1, rt(1 - i), -i, rt(-1 - i)), input bit-reversed.
void dit8(Complex* b, size_t step, size_t width) {
  for (size_t q = 0; q < width; ++q) {
    float r[8], i[8];
    for (int g = 0; g < 8; g += 2) {
      const Complex x = b[g * step + q], y = b[(g + 1) * step + q];
      r[g] = x.re + y.re, i[g] = x.im + y.im;
      r[g + 1] = x.re - y.re, i[g + 1] = x.im - y.im;
    }
    for (int g = 0; g < 8; g += 4) {
      float tr = r[g + 2], ti = i[g + 2];
      r[g + 2] = r[g] - tr, i[g + 2] = i[g] - ti;
      r[g] = r[g] + tr, i[g] = i[g] + ti;
      tr = i[g + 3], ti = -r[g + 3];
      r[g + 3] = r[g + 1] - tr, i[g + 3] = i[g + 1] - ti;
      r[g + 1] = r[g + 1] + tr, i[g + 1] = i[g + 1] + ti;
    }
    float tr[4], ti[4];
    tr[0] = r[4], ti[0] = i[4];
    tr[1] = (r[5] + i[5]) * Rt, ti[1] = (i[5] - r[5]) * Rt;
    tr[2] = i[6], ti[2] = -r[6];
    tr[3] = (i[7] - r[7]) * Rt, ti[3] = (-r[7] - i[7]) * Rt;
    for (int k = 0; k < 4; ++k) {
      b[k * step + q] = {r[k] + tr[k], i[k] + ti[k]};
      b[(k + 4) * step + q] = {r[k] - tr[k], i[k] - ti[k]};
    }
  }
}

// The twiddle's next power: w <- w + w (wpr + i wpi).
template <typename T>
inline void advance(T& wr, T& wi, T wpr, T wpi) {
  const T t = wr;
  wr += wr * wpr - wi * wpi;
  wi += wi * wpr + t * wpi;
}

void forward(Complex* x, size_t step, size_t n, size_t width) {
  if (n >= 9) {
    int e = fls(unsigned(n)) + 1;
    for (size_t span = n; span >= 16; span >>= 1, --e) {
      const size_t half = span / 2;
      const float sn = triglut[e], wpr = -2.0f * sn * sn, wpi = triglut[e - 1];
      for (size_t g = 0; g + span <= n; g += span) {
        Complex* a = x + g * step;
        Complex* b = a + half * step;
        for (size_t q = 0; q < width; ++q) {
          const Complex u = a[q], v = b[q];
          a[q] = {u.re + v.re, u.im + v.im};
          b[q] = {u.re - v.re, u.im - v.im};
        }
      }
      float wr = 1.0f, wi = 0.0f;
      for (size_t j = 1; j < half; ++j) {
        advance(wr, wi, wpr, wpi);
        for (size_t g = 0; g + span <= n; g += span) {
          Complex* a = x + (g + j) * step;
          Complex* b = a + half * step;
          for (size_t q = 0; q < width; ++q) {
            const Complex u = a[q], v = b[q];
            const float dr = u.re - v.re, di = u.im - v.im;
            a[q] = {u.re + v.re, u.im + v.im};
            b[q] = {dr * wr - di * wi, dr * wi + di * wr};
          }
        }
      }
    }
  }
  for (size_t g = 0; g + 8 <= n; g += 8) dif8(x + g * step, step, width);
}

void inverse(Complex* x, size_t step, size_t n, size_t width) {
  for (size_t g = 0; g + 8 <= n; g += 8) dit8(x + g * step, step, width);
  int e = 5;
  for (size_t span = 16; span <= n; span <<= 1, ++e) {
    const size_t half = span / 2;
    const double sn = triglut[e], wpr = -2.0 * sn * sn, wpi = -double(triglut[e - 1]);
    double wr = 1.0, wi = 0.0;
    for (size_t j = 0; j < half; ++j) {
      if (j > 0) advance(wr, wi, wpr, wpi);
      for (size_t g = 0; g + span <= n; g += span) {
        Complex* a = x + (g + j) * step;
        Complex* b = a + half * step;
        for (size_t q = 0; q < width; ++q) {
          const double ur = a[q].re, ui = a[q].im, vr = b[q].re, vi = b[q].im;
          const double tr = j == 0 ? vr : vr * wr - vi * wi, ti = j == 0 ? vi : vr * wi + vi * wr;
          a[q] = {float(ur + tr), float(ui + ti)};
          b[q] = {float(ur - tr), float(ui - ti)};
        }
      }
    }
  }
}

// The permutation in two halves of the index bits: i = i0 2^h + i1 with i1 the lower h bits;
// every pair of mutually reversed positions is met once, self-reversed positions stay.
void reverse(Complex* x, size_t step, size_t n, size_t width) {
  const int b = fls(unsigned(n)), h = b / 2;
  const unsigned lo = 1u << h;
  for (unsigned i1 = 1; i1 < lo; ++i1) {
    const unsigned r1 = flip(i1, b - h);
    for (unsigned i0 = 0; i0 < r1; ++i0) {
      Complex* p = x + (size_t(i0) * lo + i1) * step;
      Complex* q = x + (size_t(flip(i0, b - h)) + size_t(r1) * lo) * step;
      std::swap_ranges(p, p + width, q);
    }
  }
}

// Neighbouring columns transformed together; adjacent only at stride 1.
constexpr size_t ColumnGroup = 8;

// Every row, then every column, of a 2D array with `line` on each.
template <typename Line>
void rowsThenColumns(RgbComplex* samples, unsigned stride, unsigned width, unsigned height, Line line) {
  const size_t row = size_t(width) * stride;
  for (size_t y = 0; y < height; ++y) line(samples[y * row].c, 3 * size_t(stride), width, 3);
  const size_t group = stride == 1 ? ColumnGroup : 1;
  for (size_t x = 0; x < width; x += group)
    line(samples[x * stride].c, 3 * row, height, 3 * std::min(group, width - x));
}

}  // namespace

void rgbfft(RgbComplex* samples, unsigned stride, unsigned n) { forward(samples->c, 3 * size_t(stride), n, 3); }

void rgbifft(RgbComplex* samples, unsigned stride, unsigned n) { inverse(samples->c, 3 * size_t(stride), n, 3); }

void rgbbr(RgbComplex* samples, unsigned stride, unsigned n) { reverse(samples->c, 3 * size_t(stride), n, 3); }

void rgbfft2d(RgbComplex* samples, unsigned stride, unsigned width, unsigned height) {
  rowsThenColumns(samples, stride, width, height, [](Complex* x, size_t step, size_t n, size_t w) {
    forward(x, step, n, w);
    reverse(x, step, n, w);
  });
}

void rgbifft2d(RgbComplex* samples, unsigned stride, unsigned width, unsigned height) {
  rowsThenColumns(samples, stride, width, height, [](Complex* x, size_t step, size_t n, size_t w) {
    reverse(x, step, n, w);
    inverse(x, step, n, w);
  });
}

}  // namespace stabilizer
