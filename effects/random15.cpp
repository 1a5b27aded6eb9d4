/*
 * Steps one shared state word per draw, so equal seeds replay equal sequences.
 */
#include "effects/random15.h"

uint32_t EffectRandomState = 1;

void EffectRandomSeed(uint32_t seed) { EffectRandomState = seed; }

int32_t EffectRandom() {
  EffectRandomState = EffectRandomState * 1103515245u + 12345u;
  return int32_t((EffectRandomState >> 16) & 0x7fff);
}
