/*
 * Checks the lookup tables built from the keyer's suppression and matte curves, and the matte
 * pixels made from them. Tests edit curve keys, run a builder, then compare the global tables or
 * buffers with values worked out separately. An edit shows only in what is built after it, so keys
 * are set before the builder call whose result is read.
 */
#include <algorithm>
#include <cstring>

#include "channels/chEdit.h"
#include "tests/keyer/key_fixture.h"

namespace {

using KeyCurves = KeyFixture;

TEST_F(KeyCurves, ResetCurvesAreNeutral) {
  // Both curve sets and the menu values are moved off their defaults first, so the checks below
  // show that KeyClear restores them and rebuilds the tables.
  ChSetValue(k->suppressCurves.curve[0], 90);
  ChKey(k->suppressCurves.curve[0], 100, 1);
  ChSetValue(k->matteCurves.curve[1], 10);
  ChKey(k->matteCurves.curve[1], 128, 1);
  k->curvesOn = k->curvesSupp = k->curvesPlotOn = 1;
  k->curvesPlotHue = 40;
  KeyClear(k);
  for (int h = 0; h < 256; ++h) {
    SCOPED_TRACE(h);
    ASSERT_EQ(KeySuppressTables[0][h], 0.0f);
    ASSERT_EQ(KeySuppressTables[1][h], 0.0f);
    // Neutral is 0 for tables 0 and 1, but 1 for the other four.
    for (int t = 2; t < 6; ++t) ASSERT_EQ(KeySuppressTables[t][h], 1.0f);
    ASSERT_EQ(KeyMatteCurveTables[0].bytes[h], h);
    ASSERT_EQ(KeyMatteCurveTables[1].bytes[h], 255 - h);
  }
  EXPECT_EQ(k->frontCurveIdentity, 1);
  EXPECT_EQ(k->backCurveInverse, 1);
  EXPECT_EQ(k->curvesOn + k->curvesSupp + k->curvesPlotOn + k->curvesPlotHue, 0);
  // Seven unlocked keys a suppression curve at sixths of the hue circle.
  for (int i = 0; i <= 6; ++i) {
    ChKeyStruct* key = ChGetKeyFromIndex(k->suppressCurves.curve[3], i);
    ASSERT_NE(key, nullptr);
    // The spacing is 42.67 frames, and the last key falls on 256, one past the last table entry.
    EXPECT_FLOAT_EQ(ChKeyGetFrame(key), 256.0f * float(i) / 6.0f);
    EXPECT_EQ(ChKeyGetValue(key), 50.0f);
    EXPECT_EQ(ChKeyGetDeleteLock(key), 0);
  }
  EXPECT_EQ(ChGetKeyFromIndex(k->suppressCurves.curve[3], 7), nullptr);
  EXPECT_EQ(CeGetCurrentChannel(k->suppressEditor), k->suppressCurves.curve[k->curvesSetMenu]);
}

TEST_F(KeyCurves, MatteCurveTablesRoundAndFlagTheirShapes) {
  ChannelStruct* front = k->matteCurves.curve[0];
  ChSetInterpType(front, ChInterpLinear);
  ChClear(front);
  ChSetValue(front, 0);
  ChKey(front, 0, 1);
  ChSetValue(front, 255);
  ChKey(front, 2, 1);  // 127.5 at level 1
  KeyBuildMatteCurveTables(k);
  EXPECT_EQ(KeyMatteCurveTables[0].bytes[1], 128);
  // The float and word tables come from the rounded byte 128, not from the curve's own 127.5.
  EXPECT_EQ(KeyMatteCurveTables[0].floats[1], float(128.0 / 255.0));
  EXPECT_EQ(KeyMatteCurveTables[0].words[1], uint16_t(float(128.0 / 255.0) * 65535.0f));
  EXPECT_EQ(KeyMatteCurveTables[0].bytes[200], 255);
  EXPECT_EQ(k->frontCurveIdentity, 0);
  EXPECT_EQ(k->backCurveInverse, 1);
  // Moving "Front" at 128 to 127.
  KeyResetMatteCurve(k, 0);
  ChSetValue(front, 127);
  ChKey(front, 128, 1);
  KeyBuildMatteCurveTables(k);
  EXPECT_EQ(KeyMatteCurveTables[0].bytes[128], 127);
  // One level off by one is enough to lose the identity flag, while the back curve keeps its own.
  EXPECT_EQ(k->frontCurveIdentity, 0);
  EXPECT_EQ(k->backCurveInverse, 1);
}

TEST_F(KeyCurves, SuppressTablesFollowTheCurves) {
  struct Case {
    // Curve and table numbers differ after the first two: curve 5 fills table 2, and curves 2 to 4
    // fill tables 3 to 5. With 50 as neutral, table 0 is (50 - value) / 25, table 1 is (value -
    // 50) / 50 and the rest are value / 50, so 25 gives 0.5.
    int curve;
    float value;
    int table;
    float expected;
  } cases[] = {{0, 0, 0, 2.0f}, {0, 100, 0, -2.0f}, {1, 0, 1, -1.0f}, {1, 75, 1, 0.5f},
               {5, 100, 2, 2.0f}, {2, 25, 3, 0.5f}, {3, 100, 4, 2.0f}, {4, 0, 5, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve);
    KeyResetSuppressCurves(k);
    ChannelStruct* curve = k->suppressCurves.curve[c.curve];
    ChClear(curve);
    ChSetValue(curve, c.value);
    // A single key makes the curve constant, so both ends of the table must show the same value.
    ChKey(curve, 128, 1);
    KeyBuildSuppressTables(k);
    EXPECT_FLOAT_EQ(KeySuppressTables[c.table][0], c.expected);
    EXPECT_FLOAT_EQ(KeySuppressTables[c.table][255], c.expected);
  }
}

// Front and back mattes from the curves and the mask, pixel by pixel.
TEST_F(KeyCurves, MatteOutputsCutOrAddTheMask) {
  KeyBuildMatteCurveTables(k);
  const int n = FramePixelSize;
  for (int p = 0; p < n; ++p) {
    KeyBuffers.matte[p] = uint8_t(p * 7);
    // Cycles through no mask, full mask and a partial one, so each blend rule meets its limits as
    // well as a fraction.
    KeyBuffers.mask[p] = uint8_t(p % 3 == 0 ? 0 : p % 3 == 1 ? 255 : 128);
  }
  struct Case {
    int maskOn, maskMode, invert;
    // Inverting swaps cut and add between front and back: mode 2 inverted acts like mode 1, and
    // mode 3 inverted like mode 0.
    int rule[2];  // front, back: 0 curve only, 1 cut, 2 add, -1 untouched
  } cases[] = {{0, 2, 0, {0, 0}}, {1, 0, 0, {1, 2}}, {1, 2, 1, {2, 1}}, {1, 1, 0, {2, 1}},
               {1, 3, 1, {1, 2}}, {1, 4, 0, {-1, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maskMode);
    k->maskOn = c.maskOn, k->maskMode = c.maskMode, k->invertOn = c.invert;
    // The fill value reveals which bytes were written. Mattes have four bytes a pixel, and the
    // byte after the first must keep it.
    std::memset(KeyBuffers.frontMatte, 0xEE, size_t(4 * n));
    std::memset(KeyBuffers.backMatte, 0xEE, size_t(4 * n));
    KeyBuildMatteOutputs();
    EXPECT_EQ(KeyDirty.outputsStale, 0);
    for (int which = 0; which < 2; ++which) {
      const uint8_t* out = which ? KeyBuffers.backMatte : KeyBuffers.frontMatte;
      for (int p = 0; p < n; ++p) {
        const int cv = which ? 255 - KeyBuffers.matte[p] : KeyBuffers.matte[p];
        const int mk = KeyBuffers.mask[p];
        // With a curve value of 200 and a mask of 128, keep is about 0.498: cutting gives 99 and
        // adding gives 227, both truncated.
        const float keep = float(1.0 - mk / 255.0);
        int expected = c.rule[which] == -1 ? 0xEE
                       : c.rule[which] == 0 || mk == 0 ? cv
                       : c.rule[which] == 1 ? int(float(cv) * keep)
                                            : int(float(mk) + float(cv) * keep);
        ASSERT_EQ(out[4 * p], expected) << which << " at " << p;
        ASSERT_EQ(out[4 * p + 1], 0xEE);
      }
    }
  }
}

TEST_F(KeyCurves, EngineMatteIsWrittenInPlaceOneBytePerPixel) {
  KeyBuildMatteCurveTables(k);
  KeyEngineMode = 1;
  for (int p = 0; p < FramePixelSize; ++p) KeyBuffers.matte[p] = uint8_t(p);
  KeyBuildEngineMatte(1);
  for (int p = 0; p < FramePixelSize; ++p) ASSERT_EQ(KeyBuffers.matte[p], uint8_t(p));
  // This call reads what the previous one wrote. The neutral front curve left the ramp unchanged,
  // so the inverse back curve turns 10 into 245.
  KeyBuildEngineMatte(0);
  for (int p = 0; p < FramePixelSize; ++p) ASSERT_EQ(KeyBuffers.matte[p], uint8_t(255 - uint8_t(p)));
}

}  // namespace
