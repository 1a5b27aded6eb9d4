// The effects' 15-bit generator gives the classic portable sequence.
#include "effects/random15.h"

#include <gtest/gtest.h>

// Pins the first draws after a seed, then tracks the extremes of a long run from another seed.
TEST(EffectRandom, TheClassicSequenceAfterASeed) {
  EffectRandomSeed(1);
  EXPECT_EQ(EffectRandom(), 16838);
  EXPECT_EQ(EffectRandom(), 5758);
  EXPECT_EQ(EffectRandom(), 10113);
  EffectRandomSeed(1);
  EXPECT_EQ(EffectRandom(), 16838) << "a seed restarts the sequence";
  // Each bound starts at the opposite end, so only actual draws can bring low to 0 and high to the
  // maximum.
  int32_t low = EffectRandomMax, high = 0;
  EffectRandomSeed(12345);
  // About three draws per possible value; the fixed seed makes hitting both ends repeatable, not
  // chance.
  for (int i = 0; i < 100000; ++i) {
    const int32_t r = EffectRandom();
    low = std::min(low, r), high = std::max(high, r);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, EffectRandomMax) << "the whole 15-bit range and nothing beyond";
}
