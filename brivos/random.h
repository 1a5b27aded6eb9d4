/* The plug-ins' noise: the sample generator of the C standard (next = next x 1103515245 +
 * 12345, value (next / 65536) mod 32768), with a seed, one running sequence and a reentrant
 * form whose state the caller keeps. The looks of the fractal and the blur band of the wipe are
 * scaled for values 0 .. 32767, which the C library's generator does not give on every system.
 * Every function here has internal linkage: each plug-in keeps its own sequence, bound inside
 * the plug-in whatever zelko or another plug-in defines. */
#ifndef ZELKO_BRIVOS_RANDOM_H
#define ZELKO_BRIVOS_RANDOM_H

#include <stdint.h>

#define BRIVO_RANDOM_MAX 32767

static uint32_t BrivoRandomNext = 1; /* the running sequence; 1 until seeded */

/* The next value of the sequence `state` keeps, 0 .. BRIVO_RANDOM_MAX. */
static inline int32_t BrivoRandomR(uint32_t* state) {
  *state = *state * 1103515245u + 12345u;
  return (int32_t)(*state / 65536u % 32768u);
}

static inline void BrivoRandomSeed(uint32_t seed) { BrivoRandomNext = seed; }

static inline int32_t BrivoRandom(void) { return BrivoRandomR(&BrivoRandomNext); }

#endif
