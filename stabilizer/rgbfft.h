// Fast Fourier transforms of complex colour samples for the trackers' correlation: in-place
// radix-2 transforms of power-of-two lengths (at least 8), along one line of samples or over a
// whole 2D array, with their bit-reversal permutation and the small integer helpers that size
// them. Everything works on caller memory; nothing allocates.
#pragma once

#include <cstdint>

namespace stabilizer {

// A complex single-precision value: real part, then imaginary part.
struct Complex {
  float re, im;
};

// A complex colour sample: one complex value per channel in pixel byte order (blue, green,
// red), 24 bytes. The trackers pack two real images into the real and imaginary parts.
struct RgbComplex {
  Complex c[3];
};
static_assert(sizeof(Complex) == 8 && sizeof(RgbComplex) == 24, "samples are 8 and 24 bytes");

// The sine table of the twiddle recurrences: entry 0 is 0, entry k >= 1 is sin(pi / 2^(k-1))
// (entry 1 = sin(pi) = 0, entry 2 = 1, entry 3 = sin(pi/4), ...).
extern const float triglut[32];

// 0 for 0, else the largest power of two not above n.
unsigned floor2(unsigned n);
// 0 for 0, n for a power of two, else twice floor2(n).
unsigned ceil2(unsigned n);
// Index of the highest set bit; -1 for 0.
int fls(unsigned n);
// The lowest `bits` bits of value (value < 2^bits) in reverse order.
unsigned flip(unsigned value, int bits);

// In place over n samples `stride` samples apart, each channel on its own, unnormalised:
// rgbfft is X[k] = sum x[j] e^(+2 pi i jk/n) with the result in bit-reversed order; rgbifft
// is X[k] = sum x[j] e^(-2 pi i jk/n), taking its input in bit-reversed order and leaving the
// result in natural order.
void rgbfft(RgbComplex* samples, unsigned stride, unsigned n);
void rgbifft(RgbComplex* samples, unsigned stride, unsigned n);
// Exchanges sample i with sample flip(i, log2 n): natural and bit-reversed order.
void rgbbr(RgbComplex* samples, unsigned stride, unsigned n);

// 2D transforms of width x height samples stored row by row (each row width x stride samples
// long): rows, then columns. rgbfft2d leaves the positive-exponent transform in natural order;
// rgbifft2d the negative-exponent one, so a forward then inverse pair multiplies every value
// by width x height.
void rgbfft2d(RgbComplex* samples, unsigned stride, unsigned width, unsigned height);
void rgbifft2d(RgbComplex* samples, unsigned stride, unsigned width, unsigned height);

}  // namespace stabilizer
