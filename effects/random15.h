// The effects' own 15-bit pseudo-random generator: the classic portable form (next =
// next x 1103515245 + 12345, the result bits 16 to 30), whose range 0..32767 the jitter of the
// glow and the timewarp's cache choice are scaled by. The C library's generator is not used:
// its range differs from one system to the next.
#pragma once

#include <cstdint>

constexpr int32_t EffectRandomMax = 32767;

extern uint32_t EffectRandomState;  // the generator's word; seed 1 until EffectRandomSeed

void EffectRandomSeed(uint32_t seed);
// The next value, 0 to EffectRandomMax.
int32_t EffectRandom();
