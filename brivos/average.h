/* The three-frame average of the averaging plug-ins: each byte of `later` × 0.05 + `middle` ×
 * 0.9 + `earlier` × 0.05, in double precision in that order and truncated, into `result`. */
#ifndef ZELKO_BRIVOS_AVERAGE_H
#define ZELKO_BRIVOS_AVERAGE_H

#include <stdint.h>

static void BrivoAverageThree(const uint8_t* earlier, const uint8_t* middle, const uint8_t* later, uint8_t* result,
                              int32_t pixels) {
  const int64_t bytes = (int64_t)pixels * 3;
  for (int64_t i = 0; i < bytes; ++i)
    result[i] = (uint8_t)(later[i] * 0.05 + middle[i] * 0.9 + earlier[i] * 0.05);
}

#endif
