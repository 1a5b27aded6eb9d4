/*
 * Checks the life of a keyer instance: its channel tree and defaults after opening, clearing,
 * closing, undo, and the copy of its values into the menu fields. The tests work on the fixture's
 * instance k and reach channels by path through at() and value(). KeyCurrent, KeyRows and the
 * frame size are globals shared with the code under test, so a test that changes the frame size
 * puts it back. Values set on channels reach KeyRows through KeyToMenus.
 */
#include <cstring>
#include <string>

#include "channels/chEdit.h"
#include "tests/keyer/key_fixture.h"

namespace {

struct LeafCase {
  const char* path;
  float defaultValue, min, max;
  const void* field;  // bound value field, or null
};

TEST_F(KeyFixture, TreeHoldsEveryLeafWithItsDefaultClippingAndField) {
  KeyMenuValues& r = KeyRows;
  const LeafCase cases[] = {
      {"Setup/Blur_Width", 1, 0, 1000, &r.filterWidth},
      {"Setup/Blur_Height", 1, 0, 1000, &r.filterHeight},
      {"Key_Range/RGB/R_Key", 0, 0, 255, nullptr},
      {"Key_Range/RGB/B_Key", 0, 0, 255, nullptr},
      {"Key_Range/RGB/R/Low_Soft", 0, 0, 10000, &r.rgb.lowSoft[0]},
      {"Key_Range/RGB/G/High_Tol", 0, 0, 10000, &r.rgb.highTol[1]},
      {"Key_Range/YUV/U_Key", 0, 0, 255, nullptr},
      {"Key_Range/YUV/V/Low_Tol", 0, 0, 10000, &r.yuv.lowTol[2]},
      {"Key_Range/HLS/H_Key", 0, 0, 255, nullptr},
      {"Key_Range/HLS/S/High_Soft", 0, 0, 10000, &r.hls.highSoft[2]},
      {"Key_Range/CHAN/Softness", 100, -10000, 10000, &r.diffSoft},
      {"Key_Matte/Gain", 100, -10000, 10000, &r.gain},
      {"Key_Matte/Lift", 0, -10000, 10000, &r.lift},
      {"Key_Matte/Erode_Width", 1, 1, 100, &r.erodeWidth},
      {"Key_Matte/Shrink_Width", 1, -10, 10, &r.shrinkWidth},
      {"Key_Matte/Histo_Min_In", 0, 0, 255, &r.histoMinIn},
      {"Key_Matte/Histo_Max_In", 255, 0, 255, &r.histoMaxIn},
      {"Key_Matte/Histo_Max_Out", 255, 0, 255, &r.histoMaxOut},
      {"Key_Matte/Blur_Height", 1, 0, 1000, &r.matteFilterHeight},
      {"Key_Mask/Blur_Width", 1, 0, 1000, &r.maskFilterWidth},
  };
  for (const LeafCase& c : cases) {
    SCOPED_TRACE(c.path);
    ChannelStruct* leaf = at(c.path);
    // Stops here on a wrong path, since the checks below use the leaf.
    ASSERT_NE(leaf, nullptr);
    EXPECT_FALSE(ChIsGroup(leaf));
    EXPECT_EQ(value(leaf), c.defaultValue);
    float lo = 0, hi = 0;
    EXPECT_TRUE(ChGetValueClipping(leaf, &lo, &hi));
    EXPECT_EQ(lo, c.min);
    EXPECT_EQ(hi, c.max);
    // Compares addresses: the leaf must be bound to this very field of KeyRows. The key colour
    // leaves expect null, as KeyToMenus packs three of them into one keyColour word.
    EXPECT_EQ(ChGetClientData(leaf), c.field);
  }
  // The component groups clip to 0..1; "Shapes" has no field; the groups start collapsed.
  for (const char* group : {"Key_Range/RGB/R", "Key_Range/YUV/Y", "Key_Range/HLS/S"}) {
    SCOPED_TRACE(group);
    // Starts at -1 so that a lower limit of 0 can only come from the call.
    float lo = -1, hi = -1;
    EXPECT_TRUE(ChGetValueClipping(at(group), &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);
    EXPECT_TRUE(ChGetCollapsed(at(group)));
  }
  EXPECT_EQ(ChGetClientData(at("Key_Mask/Shapes")), nullptr);
  for (const char* group : {"Setup", "Key_Range", "Key_Range/CHAN", "Key_Matte", "Key_Mask", "Key_Range/RGB"})
    EXPECT_TRUE(ChGetCollapsed(at(group))) << group;
  // A leaf animated above what its field shows keeps its value.
  ChSetValue(at("Key_Range/HLS/S/High_Soft"), 300);
  EXPECT_EQ(value(at("Key_Range/HLS/S/High_Soft")), 300);
  // The leaf's own maximum still holds: 20000 is stored as 10000, while 300 above went in
  // unchanged.
  ChSetValue(at("Key_Range/HLS/S/High_Soft"), 20000);
  EXPECT_EQ(value(at("Key_Range/HLS/S/High_Soft")), 10000);
}

TEST_F(KeyFixture, OpenKeysByChannelDifferenceOnBlueWithoutKeyColour) {
  EXPECT_EQ(k->keyRange, 3);
  EXPECT_EQ(k->chanChannel, 2);
  EXPECT_EQ(k->chanMore, 0);
  for (const KeySpaceState* s : {&k->rgb, &k->yuv, &k->hls}) {
    EXPECT_EQ(s->keySet, 0);
    // With flags of 0 or 1, a sum of 3 means that all three components are switched on.
    EXPECT_EQ(s->flag1 + s->flag2 + s->flag3, 3);
  }
  EXPECT_EQ(k->setMenu, 1);
  EXPECT_EQ(k->displayMode, 3);
  EXPECT_EQ(k->compColour, 0x00FFFFFFu);
  EXPECT_EQ(k->maskMode, 2);
  EXPECT_EQ(k->featherWidth, 2);
  EXPECT_EQ(k->histoZoom, 5.0f);
  EXPECT_EQ(k->autoKey, 1);
  EXPECT_EQ(k->frontCurveIdentity, 1);
  EXPECT_EQ(k->backCurveInverse, 1);
  EXPECT_NE(k->frontCorrection, nullptr);
  EXPECT_EQ(KeyCurrent, k);
}

TEST_F(KeyFixture, ClearMakesCurrentAndKeepsTheFieldsItDoesNotReset) {
  // Opening a second instance takes KeyCurrent away from k; otherwise the check after KeyClear
  // would pass without KeyClear setting it.
  KeyStruct* other = KeyOpen();
  ASSERT_EQ(KeyCurrent, other);
  k->setMenu = 2, k->matteMenu = 3, k->keyRange = 1, k->displayMode = 6, k->displayProcess = 0;
  k->compColour = 0x123456, k->autoKey = 0, k->updateMode = 0, k->curvesSetMenu = 4;
  std::strcpy(k->name, "/setups/blue");
  // These fields, unlike those set above, must return to their defaults, so each gets a value
  // other than the one expected after the clear.
  k->chanChannel = 0, k->punch = 4, k->frontSlip = 3, k->erodeOn = 1, k->rgb.keySet = 1, k->maskOn = 1;
  ChSetValue(at("Key_Matte/Gain"), 250);
  // A key as well as a value: clearing has to remove the animation, not only put the gain back to
  // 100.
  ChKey(at("Key_Matte/Gain"), 4, 1);
  KeyClear(k);
  EXPECT_EQ(KeyCurrent, k);
  EXPECT_EQ(k->setMenu, 2);
  EXPECT_EQ(k->matteMenu, 3);
  EXPECT_EQ(k->keyRange, 1);
  EXPECT_EQ(k->displayMode, 6);
  EXPECT_EQ(k->displayProcess, 0);
  EXPECT_EQ(k->compColour, 0x123456u);
  EXPECT_EQ(k->autoKey, 0);
  EXPECT_EQ(k->updateMode, 0);
  EXPECT_EQ(k->curvesSetMenu, 4);
  EXPECT_STREQ(k->name, "/setups/blue");
  EXPECT_EQ(k->chanChannel, 2);
  EXPECT_EQ(k->punch, 1);
  EXPECT_EQ(k->frontSlip, 0);
  EXPECT_EQ(k->erodeOn, 0);
  EXPECT_EQ(k->rgb.keySet, 0);
  EXPECT_EQ(k->maskOn, 0);
  EXPECT_EQ(value(at("Key_Matte/Gain")), 100);
  EXPECT_EQ(ChGetKeyFromIndex(at("Key_Matte/Gain"), 0), nullptr);
  KeyClose(&other);
}

TEST_F(KeyFixture, CloseNullsTheCallersPointerAndIgnoresNull) {
  KeyStruct* extra = KeyOpen();
  KeyClose(&extra);
  EXPECT_EQ(extra, nullptr);
  // The pointer is null by now, so a second close must do nothing; the next line passes no pointer
  // at all.
  KeyClose(&extra);
  KeyClose(nullptr);
  int32_t f = 7;
  KeyStructSetSlip(nullptr, 1, 2, 3);
  // With no instance the outputs are left untouched, so f keeps its 7.
  KeyStructGetSlip(nullptr, &f, &f, &f);
  EXPECT_EQ(f, 7);
  KeyStructSetSlip(k, 1, -2, 3);
  int32_t a = 0, b = 0, c = 0;
  KeyStructGetSlip(k, &a, &b, &c);
  // One number checks all three slips and their order: 1, -2, 3 gives 83, while swapping the last
  // two would give 128.
  EXPECT_EQ(a * 100 + b * 10 + c, 100 - 20 + 3);
}

// The matte starts after three bytes a pixel, rounded up to a multiple of four: 5 x 3 takes 45
// bytes and gives 48, while 4 x 1 takes 12 and stays at 12.
TEST_F(KeyFixture, MattePlaneFollowsThePictureRoundedToFourBytes) {
  struct Case {
    int w, h;
    size_t offset;
  } cases[] = {{720, 486, 1049760}, {5, 3, 48}, {1, 1, 4}, {4, 1, 12}, {2048, 1556, 9560064}};
  uint8_t base[1]{};
  for (const Case& c : cases) {
    FrameWidth = int16_t(c.w);
    FrameHeight = int16_t(c.h);
    EXPECT_EQ(size_t(KeyMatteFromBuffer(base) - base), c.offset) << c.w << " x " << c.h;
  }
  // The loop overwrote the global frame size, so the fixture's own is restored.
  setGeometry(W, H);
}

TEST_F(KeyFixture, UndoTwiceGivesBackTheState) {
  KeyBackup();
  KeyBackup();
  k->rgb.flag2 = 0;
  k->yuv.keySet = 1;
  k->shrinkOn = 1;
  // This is the state the first undo must return to. The changes after it are in no backup, so the
  // second undo can bring them back only if the first one saved them.
  KeyBackup();
  k->rgb.flag2 = 1;
  k->hls.plot1 = 9;
  k->invertOn = 1;
  KeyUndo();
  EXPECT_EQ(k->rgb.flag2, 0);
  EXPECT_EQ(k->yuv.keySet, 1);
  EXPECT_EQ(k->shrinkOn, 1);
  EXPECT_EQ(k->invertOn, 0);
  EXPECT_EQ(k->hls.plot1, 0);
  KeyUndo();
  EXPECT_EQ(k->rgb.flag2, 1);
  // Going back to an older backup instead would give 0 here, since plot1 was 9 only just before
  // the first undo.
  EXPECT_EQ(k->hls.plot1, 9);
  EXPECT_EQ(k->invertOn, 1);
}

TEST_F(KeyFixture, MenusShowTheInstanceInTheSpacesPixelOrder) {
  // The fraction is dropped, not rounded: 10.9 is packed as 10.
  ChSetValue(at("Key_Range/RGB/R_Key"), 10.9f);
  ChSetValue(at("Key_Range/RGB/G_Key"), 20);
  ChSetValue(at("Key_Range/RGB/B_Key"), 30);
  ChSetValue(at("Key_Range/YUV/Y_Key"), 1);
  ChSetValue(at("Key_Range/YUV/U_Key"), 2);
  ChSetValue(at("Key_Range/YUV/V_Key"), 3);
  ChSetValue(at("Key_Range/HLS/H_Key"), 4);
  ChSetValue(at("Key_Range/HLS/L_Key"), 5);
  ChSetValue(at("Key_Range/HLS/S_Key"), 6);
  ChSetValue(at("Key_Range/YUV/U/High_Soft"), 77.8f);
  ChSetValue(at("Key_Matte/Lift"), -12.5f);
  k->chanMore = 1;
  KeyToMenus();
  // Blue takes the low byte and red the third, so 10, 20, 30 packs to 0x0A141E.
  EXPECT_EQ(KeyRows.rgb.keyColour, 30u | 20u << 8 | 10u << 16);
  // U takes the low byte, then Y, then V: 0x030102. The range fields keep the order Y, U, V
  // instead, so U's softness is at index 1 below.
  EXPECT_EQ(KeyRows.yuv.keyColour, 2u | 1u << 8 | 3u << 16);
  EXPECT_EQ(KeyRows.hls.keyColour, 4u | 5u << 8 | 6u << 16);
  EXPECT_EQ(KeyRows.yuv.highSoft[1].Value, 77);
  // Truncation goes towards zero: -12.5 shows as -12, where rounding down would give -13.
  EXPECT_EQ(KeyRows.lift.Value, -12);
  EXPECT_EQ(KeyRows.chanMore, 1);
}

}  // namespace
