#include "channels/vector.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ChannelVector, ComponentsByPosition) {
  ChannelStruct* v3 = ChVectorAllocate("pos");
  ChannelStruct* v2 = ChVector2Allocate("size");
  ASSERT_TRUE(v3 && v2);
  EXPECT_STREQ(ChGetName(ChVectorGetZ(v3)), "z");
  EXPECT_STREQ(ChGetName(ChVectorGetY(v2)), "y");
  EXPECT_EQ(ChVectorGetZ(v2), nullptr);
  EXPECT_EQ(ChVectorGetX(ChVectorGetX(v3)), nullptr);  // a leaf is no vector
  EXPECT_EQ(ChVectorGetX(nullptr), nullptr);

  const float values[3] = {1, 2, 3};
  ChVectorSetValue(v3, values);
  float out[3] = {0, 0, 0};
  ChVectorGetCurrentValue(v3, out);
  EXPECT_EQ(out[2], 3);

  // Reordered by the caller: the first child is now "y".
  ChannelStruct* x = ChVectorGetX(v3);
  ChCutChildFromParent(x);
  x->brother = nullptr;  // the cut leaves the sibling link for the caller
  ChSetFather(x, v3);
  ChVectorGetCurrentValue(v3, out);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[2], 1);

  ChVector2SetValue(v2, 4, 5);
  float a = 0, b = 0;
  ChVector2GetInterpolatedValue(v2, &a, &b, 10);
  ChVector2GetCurrentValue(v2, &a, &b);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 5);

  // Setters and getters on a leaf change and write nothing.
  ChannelStruct* leaf = ChVectorGetX(v2);
  ChVectorSetValue(leaf, values);
  EXPECT_EQ(ChGetCurrentValue(leaf), 4);
  float untouched[3] = {9, 9, 9};
  ChVectorGetCurrentValue(leaf, untouched);
  EXPECT_EQ(untouched[0], 9);

  ChDispose(&v3);
  ChDispose(&v2);
}
