/*
 * Pins down a table-driven square root that trades accuracy for speed, checking exact outputs,
 * behaviour at zero, negative and infinite input, and an error bound over a full sweep of
 * mantissas. The integer root is tested separately and rounds down.
 */
#include "channels/fast_sqrt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(FastSqrt, TableEntries) {
  EXPECT_EQ(MathSqrtTable[0], 0);
  EXPECT_EQ(MathSqrtTable[72], 32);
  EXPECT_EQ(MathSqrtTable[127], 52);
  EXPECT_EQ(MathSqrtTable[128], 53);
  EXPECT_EQ(MathSqrtTable[255], 127);
  for (int i = 0; i < 256; ++i) EXPECT_LT(MathSqrtTable[i], 128) << i;
}

TEST(FastSqrt, KnownValues) {
  // Expected roots have seven fraction bits, so exact comparison works: the root of 2 is 1 +
  // 53/128 = 1.4140625, using the 53 at table entry 128.
  struct Case {
    float x, root;
  } cases[] = {{1, 1},         {4, 2},          {9, 3},         {25, 5},
               {100, 10},      {0.25f, 0.5f},   {2, 1.4140625f}, {3, 1.7265625f},
               {10, 3.15625f}, {0.5f, 0.70703125f}, {1000000, 996}, {1.0234272f, 1.0f}};
  for (const Case& c : cases) EXPECT_EQ(MathSqrtf(c.x), c.root) << c.x;
}

TEST(FastSqrt, ZerosGivePositiveZeroAndSignBitQuirks) {
  for (float z : {0.0f, -0.0f}) {
    float r = MathSqrtf(z);
    EXPECT_EQ(r, 0.0f);
    // -0.0f compares equal to 0.0f, so only the sign bit tells them apart.
    EXPECT_FALSE(std::signbit(r));
  }
  float minusFour = MathSqrtf(-4);
  EXPECT_EQ(minusFour, 0.0f);
  EXPECT_TRUE(std::signbit(minusFour));
  EXPECT_TRUE(std::isinf(MathSqrtf(-1)));
  EXPECT_EQ(MathSqrtf(INFINITY), std::ldexp(1.0f, 64));
}

// Every mantissa of an even and the following odd exponent: never above the true root and
// short by under 1.2 %.
TEST(FastSqrt, NeverAboveAndWithinOnePointTwoPercent) {
  // These exponent fields cover 0.5 up to, but not including, 4.
  for (uint32_t exponentField : {126u, 127u, 128u}) {
    for (uint32_t mantissa = 0; mantissa < (1u << 23); ++mantissa) {
      uint32_t bits = (exponentField << 23) | mantissa;
      float x;
      std::memcpy(&x, &bits, sizeof x);
      double exact = std::sqrt(double(x));
      double got = MathSqrtf(x);
      ASSERT_LE(got, exact) << x;
      ASSERT_LT((exact - got) / exact, 0.012) << x;
    }
  }
}

TEST(FastSqrt, IntegerRoot) {
  struct Case {
    // The largest input gives 65535 because 65536 squared is 2^32, one past it.
    uint32_t x, root;
  } cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {8, 2}, {9, 3}, {4294967295u, 65535}};
  for (const Case& c : cases) EXPECT_EQ(MathSqrtl(c.x), c.root) << c.x;
}
