// The system's own single-precision square root: a 256-entry table of seven-bit root
// fractions indexed by the exponent's parity and the top seven mantissa bits. Never above the
// true root and short by under 1.2 %. Every square root of the animation maths, motion paths,
// camera and trackball goes through MathSqrtf, never through the maths library's sqrtf, which
// the graphics and image libraries of the same process rely on.
#pragma once

#include <cstdint>

// Root fractions in units of 1/128: entries 0..127 for even exponents, 128..255 for odd ones.
extern const uint8_t MathSqrtTable[256];

// Approximate root of a non-negative finite x; +0 for both zeros.
float MathSqrtf(float x);
// floor(sqrt(x)) by Newton's iteration in integers.
uint32_t MathSqrtl(uint32_t x);
