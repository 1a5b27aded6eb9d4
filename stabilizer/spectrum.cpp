#include "stabilizer/spectrum.h"

#include <cmath>
#include <cstddef>

namespace stabilizer {

namespace {

// A mirror pair Z, M of one channel: the two images' spectra SA = (Z + conj M)/2 and
// SB = (Z - conj M)/2i, their product P, and Z <- P (1 + iw), M <- conj(P) (1 + iw).
inline void matchPair(Complex& z, Complex& m, float w) {
  const float ar = (z.re + m.re) * 0.5f, ai = (z.im - m.im) * 0.5f;
  const float br = (z.im + m.im) * 0.5f, bi = (m.re - z.re) * 0.5f;
  const float pr = ar * br - ai * bi, pi = ar * bi + ai * br;
  z = {pr - w * pi, pi + w * pr};
  m = {pr + w * pi, w * pr - pi};
}

}  // namespace

// Row u pairs with row H - u and column v with W - v, so rows 0 ... H/2 hold one member of
// every pair; a pair is taken from its first member in index order, each read before either
// is written. Bins that are their own mirror have SA and SB real: (re x im, re x im x w).
void rgbfftmatch2d(RgbComplex* samples, unsigned width, unsigned height) {
  const size_t W = width, H = height;
  for (size_t u = 0; u <= H / 2 && u < H; ++u) {
    const size_t mu = (H - u) % H, uh = u < H - u ? u : H - u;
    for (size_t v = 0; v < W; ++v) {
      const size_t mv = (W - v) % W, vh = v < W - v ? v : W - v;
      const size_t p = u * W + v, q = mu * W + mv;
      if (p > q) continue;
      const float w = float(uh * uh + vh * vh);
      RgbComplex& z = samples[p];
      if (p == q) {
        for (Complex& c : z.c) {
          const float pr = c.re * c.im;
          c = {pr, pr * w};
        }
      } else {
        RgbComplex& m = samples[q];
        for (int c = 0; c < 3; ++c) matchPair(z.c[c], m.c[c], w);
      }
    }
  }
}

Complex sumcv(const Complex* values, unsigned stride, unsigned n) {
  const size_t s = stride;
  Complex sum{0.0f, 0.0f};
  size_t i = 0;
  for (; i < n % 4; ++i) {
    sum.re += values[i * s].re;
    sum.im += values[i * s].im;
  }
  for (; i < n; i += 4) {
    const Complex* v = values + i * s;
    sum.re = sum.re + v[0].re + v[s].re + v[2 * s].re + v[3 * s].re;
    sum.im = sum.im + v[0].im + v[s].im + v[2 * s].im + v[3 * s].im;
  }
  return sum;
}

void cswap(Complex* a, Complex* b) {
  const Complex t = *a;
  *a = *b;
  *b = t;
}

void fftshift(Complex* values, unsigned stride, unsigned n) {
  const size_t s = stride, half = n / 2;
  for (size_t i = 0; i < half; ++i) cswap(values + i * s, values + (i + half) * s);
}

void fftshift2d(Complex* values, unsigned stride, unsigned width, unsigned height) {
  const size_t row = size_t(width) * stride;
  for (size_t y = 0; y < height; ++y) fftshift(values + y * row, stride, width);
  for (size_t x = 0; x < width; ++x) fftshift(values + x * stride, unsigned(row), height);
}

float kaiser(float x, float alpha) {
  const double xx = double(x) * double(x);
  if (!(xx <= 0.25)) return 0.0f;
  return I0(float(double(alpha) * std::sqrt(1.0 - 4.0 * xx))) / I0(alpha);
}

// The polynomial approximations 9.8.1 (|x| < 3.75, in powers of (x/3.75)^2) and 9.8.2
// (e^|x| / sqrt|x| times a polynomial in 3.75/|x|) of Abramowitz and Stegun.
float I0(float x) {
  const double ax = std::fabs(double(x));
  if (ax < 3.75) {
    double y = ax / 3.75;
    y *= y;
    return float(1.0 + y * (3.5156229 + y * (3.0899424 + y * (1.2067492 + y * (0.2659732 + y * (0.0360768 +
                                                                                        y * 0.0045813))))));
  }
  const double y = 3.75 / ax;
  return float(std::exp(ax) / std::sqrt(ax) *
               (0.39894228 + y * (0.01328592 + y * (0.00225319 + y * (-0.00157565 + y * (0.00916281 +
                y * (-0.02057706 + y * (0.02635537 + y * (-0.01647633 + y * 0.00392377)))))))));
}

}  // namespace stabilizer
