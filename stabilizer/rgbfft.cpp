// Radix-2 transforms of complex colour samples. The forward transform decimates in frequency
// (radix-2 stages from the whole length down to spans of 16, then an 8-point kernel, result in
// bit-reversed order); the inverse decimates in time (the 8-point kernel first, then stages up
// to the whole length, input in bit-reversed order), its stages in double precision. Twiddles
// come from the sine table and the recurrence w <- w + w (wpr + i wpi), never from sin and cos.
// Loops stop short of any block that does not fit in n, so a length below 8 changes nothing.
#include "stabilizer/rgbfft.h"

#include <bit>
#include <cstddef>
#include <utility>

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

// The 8-point decimation-in-frequency kernel, positive exponent (twiddles 1, rt(1 + i), i,
// rt(-1 + i) over the span of 8, then 1, i, then 1), on the block at b, samples s apart.
void dif8(RgbComplex* b, size_t s) {
  for (int c = 2; c >= 0; --c) {
    float r[8], i[8];
    for (int k = 0; k < 8; ++k) {
      r[k] = b[k * s].c[c].re;
      i[k] = b[k * s].c[c].im;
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
    for (int q = 0; q < 8; q += 4) {
      float ar = r[q] + r[q + 2], ai = i[q] + i[q + 2];
      float br = r[q] - r[q + 2], bi = i[q] - i[q + 2];
      r[q] = ar, i[q] = ai, r[q + 2] = br, i[q + 2] = bi;
      ar = r[q + 1] + r[q + 3], ai = i[q + 1] + i[q + 3];
      br = r[q + 1] - r[q + 3], bi = i[q + 1] - i[q + 3];
      r[q + 1] = ar, i[q + 1] = ai, r[q + 3] = -bi, i[q + 3] = br;
    }
    for (int q = 0; q < 8; q += 2) {
      float ar = r[q] + r[q + 1], ai = i[q] + i[q + 1];
      float br = r[q] - r[q + 1], bi = i[q] - i[q + 1];
      b[q * s].c[c] = {ar, ai};
      b[(q + 1) * s].c[c] = {br, bi};
    }
  }
}

// The 8-point decimation-in-time kernel, negative exponent: spans 2, 4 (twiddles 1, -i) and 8
// (1, rt(1 - i), -i, rt(-1 - i)), input bit-reversed.
void dit8(RgbComplex* b, size_t s) {
  for (int c = 2; c >= 0; --c) {
    float r[8], i[8];
    for (int q = 0; q < 8; q += 2) {
      Complex x = b[q * s].c[c], y = b[(q + 1) * s].c[c];
      r[q] = x.re + y.re, i[q] = x.im + y.im;
      r[q + 1] = x.re - y.re, i[q + 1] = x.im - y.im;
    }
    for (int q = 0; q < 8; q += 4) {
      float tr = r[q + 2], ti = i[q + 2];
      r[q + 2] = r[q] - tr, i[q + 2] = i[q] - ti;
      r[q] = r[q] + tr, i[q] = i[q] + ti;
      tr = i[q + 3], ti = -r[q + 3];
      r[q + 3] = r[q + 1] - tr, i[q + 3] = i[q + 1] - ti;
      r[q + 1] = r[q + 1] + tr, i[q + 1] = i[q + 1] + ti;
    }
    float tr[4], ti[4];
    tr[0] = r[4], ti[0] = i[4];
    tr[1] = (r[5] + i[5]) * Rt, ti[1] = (i[5] - r[5]) * Rt;
    tr[2] = i[6], ti[2] = -r[6];
    tr[3] = (i[7] - r[7]) * Rt, ti[3] = (-r[7] - i[7]) * Rt;
    for (int k = 0; k < 4; ++k) {
      b[k * s].c[c] = {r[k] + tr[k], i[k] + ti[k]};
      b[(k + 4) * s].c[c] = {r[k] - tr[k], i[k] - ti[k]};
    }
  }
}

}  // namespace

void rgbfft(RgbComplex* samples, unsigned stride, unsigned n) {
  const size_t s = stride;
  if (n >= 9) {
    int e = fls(n) + 1;
    for (size_t span = n; span >= 16; span >>= 1, --e) {
      const size_t half = span / 2;
      const float sn = triglut[e], wpr = -2.0f * sn * sn, wpi = triglut[e - 1];
      for (size_t g = 0; g + span <= n; g += span) {
        RgbComplex* a = samples + g * s;
        RgbComplex* b = a + half * s;
        for (int c = 2; c >= 0; --c) {
          Complex x = a->c[c], y = b->c[c];
          a->c[c] = {x.re + y.re, x.im + y.im};
          b->c[c] = {x.re - y.re, x.im - y.im};
        }
      }
      float wr = 1.0f, wi = 0.0f;
      for (size_t j = 1; j < half; ++j) {
        const float t = wr;
        wr += wr * wpr - wi * wpi;
        wi += wi * wpr + t * wpi;
        for (size_t g = 0; g + span <= n; g += span) {
          RgbComplex* a = samples + (g + j) * s;
          RgbComplex* b = a + half * s;
          for (int c = 2; c >= 0; --c) {
            Complex x = a->c[c], y = b->c[c];
            const float dr = x.re - y.re, di = x.im - y.im;
            a->c[c] = {x.re + y.re, x.im + y.im};
            b->c[c] = {dr * wr - di * wi, dr * wi + di * wr};
          }
        }
      }
    }
  }
  for (size_t g = 0; g + 8 <= n; g += 8) dif8(samples + g * s, s);
}

void rgbifft(RgbComplex* samples, unsigned stride, unsigned n) {
  const size_t s = stride;
  for (size_t g = 0; g + 8 <= n; g += 8) dit8(samples + g * s, s);
  int e = 5;
  for (size_t span = 16; span <= n; span <<= 1, ++e) {
    const size_t half = span / 2;
    const double sn = triglut[e], wpr = -2.0 * sn * sn, wpi = -double(triglut[e - 1]);
    double wr = 1.0, wi = 0.0;
    for (size_t j = 0; j < half; ++j) {
      if (j > 0) {
        const double t = wr;
        wr += wr * wpr - wi * wpi;
        wi += wi * wpr + t * wpi;
      }
      for (size_t g = 0; g + span <= n; g += span) {
        RgbComplex* a = samples + (g + j) * s;
        RgbComplex* b = a + half * s;
        for (int c = 2; c >= 0; --c) {
          const double xr = a->c[c].re, xi = a->c[c].im, yr = b->c[c].re, yi = b->c[c].im;
          const double tr = j == 0 ? yr : yr * wr - yi * wi, ti = j == 0 ? yi : yr * wi + yi * wr;
          a->c[c] = {float(xr + tr), float(xi + ti)};
          b->c[c] = {float(xr - tr), float(xi - ti)};
        }
      }
    }
  }
}

// The permutation in two halves of the index bits: i = i0 2^h + i1 with i1 the lower h bits;
// every pair of mutually reversed positions is met once, self-reversed positions stay.
void rgbbr(RgbComplex* samples, unsigned stride, unsigned n) {
  const size_t s = stride;
  const int b = fls(n), h = b / 2;
  const unsigned lo = 1u << h;
  for (unsigned i1 = 1; i1 < lo; ++i1) {
    const unsigned r1 = flip(i1, b - h);
    for (unsigned i0 = 0; i0 < r1; ++i0)
      std::swap(samples[(size_t(i0) * lo + i1) * s], samples[(size_t(flip(i0, b - h)) + size_t(r1) * lo) * s]);
  }
}

void rgbfft2d(RgbComplex* samples, unsigned stride, unsigned width, unsigned height) {
  const size_t row = size_t(width) * stride;
  for (size_t y = 0; y < height; ++y) {
    rgbfft(samples + y * row, stride, width);
    rgbbr(samples + y * row, stride, width);
  }
  for (size_t x = 0; x < width; ++x) {
    rgbfft(samples + x * stride, unsigned(row), height);
    rgbbr(samples + x * stride, unsigned(row), height);
  }
}

void rgbifft2d(RgbComplex* samples, unsigned stride, unsigned width, unsigned height) {
  const size_t row = size_t(width) * stride;
  for (size_t y = 0; y < height; ++y) {
    rgbbr(samples + y * row, stride, width);
    rgbifft(samples + y * row, stride, width);
  }
  for (size_t x = 0; x < width; ++x) {
    rgbbr(samples + x * stride, unsigned(row), height);
    rgbifft(samples + x * stride, unsigned(row), height);
  }
}

}  // namespace stabilizer
