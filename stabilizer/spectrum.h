// What the trackers' correlation needs around the transforms: the match of a packed pair's
// spectrum, sums and quadrant swaps of one colour plane, and the Kaiser window.
#pragma once

#include "stabilizer/rgbfft.h"

namespace stabilizer {

// On the 2D transform (rgbfft2d) of a packed pair, image A in the real parts and image B in
// the imaginary parts, W x H samples: every bin becomes SA SB (1 + i w), SA and SB the two
// images' spectra at the bin and w = u^2 + v^2 its squared distance to zero frequency (u, v
// each folded to the nearer end). After rgbifft2d the real parts hold W H times the circular
// convolution of A and B, the imaginary parts the same surface weighted by w.
void rgbfftmatch2d(RgbComplex* samples, unsigned width, unsigned height);

// The sum of n complex values `stride` values apart, accumulated in single precision.
Complex sumcv(const Complex* values, unsigned stride, unsigned n);
// Exchanges value i with value i + n/2 for every i < n/2 (values `stride` apart).
void fftshift(Complex* values, unsigned stride, unsigned n);
// fftshift on each row, then on each column: (0, 0) moves to (width/2, height/2).
void fftshift2d(Complex* values, unsigned stride, unsigned width, unsigned height);
void cswap(Complex* a, Complex* b);

// The Kaiser window on [-1/2, 1/2]: I0(alpha sqrt(1 - 4x^2)) / I0(alpha), 0 outside.
float kaiser(float x, float alpha);
// The modified Bessel function of the first kind, order zero.
float I0(float x);

}  // namespace stabilizer
