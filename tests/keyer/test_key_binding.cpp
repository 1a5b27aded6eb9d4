/*
 * Checks how the keyer's panel fields, its menu state and the channel leaves stay in step. Tests
 * write to one side, a leaf, a field or k, call a binding function, then read the other side, the
 * stored keys or the flags in KeyDirty. Those flags and KeyRows are shared globals, so the tests
 * depend on a known starting state and on clearing flags between steps.
 */
#include <cmath>
#include <cstring>

#include "channels/chEdit.h"
#include "tests/keyer/key_fixture.h"

namespace {

class KeyBinding : public KeyFixture {
 protected:
  void SetUp() override {
    KeyFixture::SetUp();
    KeyToMenus();
    // Cleared last, so that flags raised while the fixture and menus are set up cannot be taken
    // for the effect of a test.
    KeyDirty = {};
  }
  static int32_t keys(ChannelStruct* c) {
    int32_t n = 0;
    while (ChGetKeyFromIndex(c, n)) ++n;
    return n;
  }
};

// Truncation is toward zero: -3.9 matches a field of -3, while -4 counts as a change. Rounding
// down would swap those two results.
TEST_F(KeyBinding, FieldsCompareWithTheirLeavesTruncated) {
  struct Case {
    float leaf;
    int32_t field;
    int32_t changed;
  } cases[] = {{12.7f, 12, 0}, {12.0f, 12, 0}, {12.7f, 13, 1}, {-3.9f, -3, 0}, {-3.9f, -4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf);
    ChSetValue(at("Key_Matte/Gain"), c.leaf);
    ChSetValue(at("Key_Matte/Lift"), c.leaf);
    KeyRows.gain.Value = c.field;
    KeyRows.lift.Value = c.field;
    KeyDirty.matteStale = 0;
    KeyCheckChanges();
    EXPECT_EQ(KeyDirty.matteStale, c.changed);
    // Either way the fields now show the leaves.
    EXPECT_EQ(KeyRows.lift.Value, int32_t(c.leaf));
  }
}

TEST_F(KeyBinding, TypedValueWithoutAutoKeyKeysNothingAndTheNextFrameRewritesTheField) {
  ChannelStruct* tol = at("Key_Range/RGB/R/Low_Tol");
  KeyRows.frame.Value = 1;
  ChSetValue(tol, 10);
  ChKey(tol, 1, 1);
  ChSetValue(tol, 30);
  ChKey(tol, 11, 1);
  k->autoKey = 0;
  KeyRows.frame.Value = 6;
  KeyRows.rgb.lowTol[0].Value = 99;
  KeyIntFieldToChannel(&KeyRows.rgb.lowTol[0]);
  // The typed value reaches the channel, but the two keys at frames 1 and 11 stay as they were.
  EXPECT_EQ(value(tol), 99);
  EXPECT_EQ(keys(tol), 2);
  KeyRows.frame.Value = 11;
  // Evaluating the keys at frame 11 replaces the unkeyed 99 with 30, which the field then shows.
  ChUpdateMotion(k->channels.root, 11);
  KeyFrameChanged();
  EXPECT_EQ(value(tol), 30);
  EXPECT_EQ(KeyRows.rgb.lowTol[0].Value, 30);
  // With automatic keying the value is keyed at the current frame.
  k->autoKey = 1;
  KeyRows.frame.Value = 4;
  // The fraction is dropped before keying, so the new third key holds 55, not 55.9.
  KeySetIntField(&KeyRows.rgb.lowTol[0], 55.9f);
  EXPECT_EQ(KeyRows.rgb.lowTol[0].Value, 55);
  EXPECT_EQ(keys(tol), 3);
  EXPECT_EQ(ChGetInterpolatedValue(tol, 4), 55);
}

TEST_F(KeyBinding, FieldWithoutLeafChangesOnlyTheField) {
  NumericRecord loose{};
  loose.Value = 40;
  KeyIntFieldToChannel(&loose);
  KeyIntFieldToChannel(nullptr);
  int32_t depth = 0;
  // An empty index 0 means a channel has no keys, so this walk shows that neither call keyed a
  // leaf.
  for (ChannelStruct* c = k->channels.root; c; c = ChGetNext(k->channels.root, c, &depth))
    EXPECT_EQ(ChGetKeyFromIndex(c, 0), nullptr);
  EXPECT_EQ(loose.Value, 40);
  EXPECT_EQ(KeyFieldStep(at("Key_Range/RGB/R_Key"), 0x200), 1.0f);
  KeyRows.gain.Step = 5.0f;
  EXPECT_EQ(KeyFieldStep(at("Key_Matte/Gain"), 0x200), 5.0f);
  EXPECT_EQ(KeyFieldStep(at("Key_Matte/Gain"), 0x100), 1.0f);
  KeyRows.gain.Step = 1.0f;
}

TEST_F(KeyBinding, KeyChangesCountOnlyForEnabledComponentsOfTheMethod) {
  struct Case {
    int32_t keyRange, flags;
    const char* leaf;
    int32_t changed;
  } cases[] = {
      {0, 0, "Key_Range/RGB/G/High_Soft", 0}, {0, 2, "Key_Range/RGB/G/High_Soft", 1},
      {0, 1, "Key_Range/RGB/G/High_Soft", 0}, {0, 7, "Key_Range/RGB/B_Key", 1},
      {1, 7, "Key_Range/RGB/B_Key", 0},       {1, 1, "Key_Range/YUV/Y/Low_Tol", 1},
      {2, 4, "Key_Range/HLS/S_Key", 1},       {3, 0, "Key_Range/CHAN/Softness", 1},
      {3, 7, "Key_Range/HLS/S_Key", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf);
    SCOPED_TRACE(c.flags);
    k->keyRange = c.keyRange;
    // The same three bits go to every colour space, so rows with flags 7 and no change show that
    // keyRange alone rules the leaf out.
    for (KeySpaceState* s : {&k->rgb, &k->yuv, &k->hls})
      s->flag1 = c.flags & 1, s->flag2 = (c.flags >> 1) & 1, s->flag3 = (c.flags >> 2) & 1;
    // Brings the fields level with the leaves, leaving the +7 below as the only difference to
    // detect.
    KeyToMenus();
    ChSetValue(at(c.leaf), value(at(c.leaf)) + 7);
    KeyDirty.matteStale = 0;
    KeyCheckChanges();
    EXPECT_EQ(KeyDirty.matteStale, c.changed);
  }
}

TEST_F(KeyBinding, ShapesChangeRebuildsTheMaskShapeEvenWithTheMaskOff) {
  k->maskOn = 0;
  ChSetValue(at("Key_Mask/Shapes"), 2);
  KeyCheckChanges();
  EXPECT_EQ(KeyDirty.maskStale, 1);
  EXPECT_EQ(KeyDirty.outputsStale, 1);
  EXPECT_EQ(KeyRows.maskTiming.FloatValue, 2.0f);
  KeyDirty = {};
  // The first check already took over the new shape count, so a second one finds nothing to
  // rebuild.
  KeyCheckChanges();
  EXPECT_EQ(KeyDirty.maskStale, 0);
}

TEST_F(KeyBinding, UpdateCallbackTakesTheValueAtTheFrame) {
  ChannelStruct* gain = at("Key_Matte/Gain");
  ChSetValue(gain, 100);
  ChKey(gain, 1, 1);
  ChSetValue(gain, 300);
  ChKey(gain, 3, 1);
  KeyChannelUpdate(gain, 3);
  EXPECT_EQ(value(gain), 300);
  EXPECT_EQ(KeyRows.gain.Value, 300);
  EXPECT_EQ(KeyDirty.matteStale, 1);
  // A gain of 300 is a factor of 3, so entry 50 becomes 150.
  EXPECT_EQ(KeyMatteOutLut[50], 150);
}

}  // namespace
