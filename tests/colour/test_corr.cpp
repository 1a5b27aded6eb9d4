// The correction record: its trees and defaults, the accessors (clipping, keying, bad
// arguments, null records), resets, copies, comparisons and the curve lookup tables.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "colour/corr.h"

namespace {

struct RecordDeleter {
  // CorrDispose takes the address of a pointer and clears that pointer. The one passed here is the
  // deleter's own copy, so the unique_ptr is not touched by the clearing; it drops its pointer by
  // itself.
  void operator()(Correction* c) const { CorrDispose(&c); }
};
using Record = std::unique_ptr<Correction, RecordDeleter>;

// The returned owner frees the record at the end of its scope, also when a failed ASSERT leaves
// the test early, so no test disposes of these records by hand.
Record Fresh(const char* name = "grade") { return Record(CorrAllocate(name)); }

std::vector<ChannelStruct*> Leaves(ChannelStruct* root) {
  std::vector<ChannelStruct*> leaves;
  // ChGetNext updates the depth from one call to the next, so it starts at 0 for the root and must
  // live as long as the walk. Groups are visited too, collapsed or not, and are left out of the
  // result.
  int32_t depth = 0;
  for (ChannelStruct* n = root; n; n = ChGetNext(root, n, &depth)) {
    if (!ChIsGroup(n)) leaves.push_back(n);
  }
  return leaves;
}

std::string FullName(ChannelStruct* channel, ChannelStruct* root) {
  // The path is built in a local buffer of the library's own size and copied into the returned
  // string. It is relative to the given root, whose name is left out, as in "shadows/saturation".
  char name[ChFullNameSize];
  ChGetFullName(channel, root, name);
  return name;
}

int32_t KeyCount(ChannelStruct* root) {
  // Counts the keys of the leaves below the given root. The curves have a tree of their own, so a
  // count from the main root does not include their end keys.
  int32_t n = 0;
  for (ChannelStruct* leaf : Leaves(root)) n += ChGetSize(leaf);
  return n;
}

// The keys of each curve, as (input, output) pairs.
std::vector<std::pair<float, float>> CurveKeys(ChannelStruct* curve) {
  std::vector<std::pair<float, float>> keys;
  for (int32_t i = 0; i < ChGetSize(curve); ++i) {
    ChKeyStruct* k = ChGetKeyFromIndex(curve, i);
    keys.emplace_back(ChKeyGetFrame(k), ChKeyGetValue(k));
  }
  return keys;
}

void FillIdentity(uint16_t* lut) {
  // The red, green and blue tables lie one after another in a single array, each CorrLutSize
  // entries long. Entry i holds i, which is the starting point the curve computation is applied
  // to.
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < CorrLutSize; ++i) lut[t * CorrLutSize + i] = uint16_t(i);
}

TEST(CorrectionRecord, AFreshRecordHasTheTreeInOrderWithItsLimitsAndDefaults) {
  Record c = Fresh("grade");
  ASSERT_TRUE(c);
  EXPECT_STREQ(c->name, "grade");
  EXPECT_EQ(c->autoKey, 1);
  EXPECT_EQ(c->currentFrame, 0.0f);
  EXPECT_EQ(c->currentLayer, 0);

  struct LeafRow {
    const char* name;
    int32_t clipped;
    float minimum, maximum, defaultValue;
  };
  // The order of the rows matters, because they are matched by position with the leaves met on the
  // tree walk. Where clipped is 0 the two limits are placeholders and are not compared.
  const std::vector<LeafRow> layout = {
      {"hue_shift", 0, 0, 0, 0},         {"saturation", 1, -1000, 1000, 100},
      {"hue_balance", 0, 0, 0, 0},       {"gain_balance", 1, 0, 100, 0},
      {"red/gamma", 1, 0.01f, 10, 1},    {"red/gain", 1, 0, 1000, 100},
      {"red/offset", 1, -256, 256, 0},   {"green/gamma", 1, 0.01f, 10, 1},
      {"green/gain", 1, 0, 1000, 100},   {"green/offset", 1, -256, 256, 0},
      {"blue/gamma", 1, 0.01f, 10, 1},   {"blue/gain", 1, 0, 1000, 100},
      {"blue/offset", 1, -256, 256, 0},  {"gamma", 1, 0.01f, 10, 1},
      {"contrast", 1, 0, 1000, 100},     {"gain", 1, 0, 1000, 100},
      {"offset", 1, -256, 256, 0},
  };
  const char* const levels[4] = {"min_input", "max_input", "min_output", "max_output"};
  const char* const histograms[4] = {"luminance", "red", "green", "blue"};
  std::vector<LeafRow> perLayer = layout;
  std::vector<std::string> names;  // keeps the built names alive
  for (const char* h : histograms)
    for (int j = 0; j < 4; ++j) names.push_back(std::string("histogram/") + h + "/" + levels[j]);
  // The rows keep pointers into the strings, so the names are all built before the first pointer
  // is taken; a growing vector could move the strings and leave the pointers dangling. Odd
  // positions are the max_input and max_output leaves, which start at 255, and even ones are the
  // minimums, which start at 0.
  for (size_t i = 0; i < names.size(); ++i)
    perLayer.push_back({names[i].c_str(), 1, 0, 255, (i % 2 == 1) ? 255.0f : 0.0f});

  // This is the order of the groups in the tree, spelled as the tree spells them. It is not the
  // order of the layer array, where shadows are 1, midtones 2 and highlights 3, so a walk position
  // cannot serve as a layer index.
  const char* const groups[4] = {"master", "hightlights", "midtones", "shadows"};
  const std::vector<ChannelStruct*> leaves = Leaves(CorrGetChannel(c.get()));
  // Each layer has 17 leaves from the layout and 16 levels leaves, so 33 times 4 gives 132. A
  // wrong count stops the test here, because the loop below indexes the leaves without looking at
  // the size.
  ASSERT_EQ(leaves.size(), 4 * perLayer.size());
  size_t k = 0;
  for (const char* group : groups) {
    for (const LeafRow& row : perLayer) {
      ChannelStruct* leaf = leaves[k++];
      const std::string expected = std::string(group) + "/" + row.name;
      SCOPED_TRACE(expected);
      EXPECT_EQ(FullName(leaf, c->root), expected);
      float lo = 0, hi = 0;
      EXPECT_EQ(ChGetValueClipping(leaf, &lo, &hi), row.clipped);
      if (row.clipped) {
        EXPECT_FLOAT_EQ(lo, row.minimum);
        EXPECT_FLOAT_EQ(hi, row.maximum);
      }
      EXPECT_FLOAT_EQ(ChGetDefaultValue(leaf), row.defaultValue);
      EXPECT_FLOAT_EQ(ChGetCurrentValue(leaf), row.defaultValue);
      EXPECT_EQ(ChGetSize(leaf), 0);
      // Hue shift is offered on the master layer alone. The other three layers have the leaf too,
      // but hidden.
      const bool hiddenShift = std::strcmp(row.name, "hue_shift") == 0 && std::strcmp(group, "master") != 0;
      EXPECT_EQ(ChGetHidden(leaf), hiddenShift ? 1 : 0);
    }
  }
  // Layer blocks point at their own group's leaves: 1 shadows, 3 highlights.
  EXPECT_EQ(FullName(c->layer[1].saturation, c->root), "shadows/saturation");
  EXPECT_EQ(FullName(c->layer[3].levels[2][3], c->root), "hightlights/histogram/green/max_output");
  // The colour array of a layer starts at 0 for red, so green is 1 here. The accessors count
  // colours from 1, and there green is 2.
  EXPECT_EQ(c->layer[2].colour[1].group, ChGetByName(c->midtonesGroup, "green"));
  // Every group but the root is collapsed.
  int32_t depth = 0;
  for (ChannelStruct* n = c->root; n; n = ChGetNext(c->root, n, &depth)) {
    if (ChIsGroup(n)) {
      EXPECT_EQ(ChGetCollapsed(n), n == c->root ? 0 : 1) << ChGetName(n);
    }
  }

  // Plain settings.
  EXPECT_EQ(c->negative | c->monochrome | c->cropBox | c->invertMatte, 0);
  for (int32_t s : c->suppress) EXPECT_EQ(s, 0);
  EXPECT_EQ(c->blackPoint, 0);
  EXPECT_EQ(c->whitePoint, 255);
  EXPECT_FLOAT_EQ(c->blackSlope, -0.01f);
  EXPECT_FLOAT_EQ(c->whiteSlope, 0.01f);
  EXPECT_EQ(c->rewire[0], 0);
  EXPECT_EQ(c->rewire[1], 1);
  EXPECT_EQ(c->rewire[2], 2);
  for (const CorrLayer& l : c->layer) EXPECT_EQ(l.histCurrentChannel, 0);
}

TEST(CorrectionRecord, CurvesAreSeparateIdentityLinesWithLockedEnds) {
  Record c = Fresh();
  ChannelStruct* curves = CorrGetCurves(c.get());
  ASSERT_TRUE(curves);
  EXPECT_EQ(ChGetFather(curves), nullptr);
  float lo = 0, hi = 0;
  EXPECT_EQ(ChGetValueClipping(curves, &lo, &hi), 1);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 255.0f);
  EXPECT_EQ(ChGetFrameClipping(curves, &lo, &hi), 1);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 255.0f);

  struct CurveRow {
    const char* name;
    int16_t draw[3], selected[3];
  };
  const CurveRow rows[4] = {{"luminance", {0, 0, 0}, {255, 255, 255}},
                            {"red", {255, 100, 100}, {255, 0, 0}},
                            {"green", {100, 255, 100}, {0, 255, 0}},
                            {"blue", {100, 100, 255}, {0, 0, 255}}};
  for (int i = 0; i < 4; ++i) {
    ChannelStruct* curve = CorrGetCurve(c.get(), i);
    SCOPED_TRACE(rows[i].name);
    ASSERT_TRUE(curve);
    EXPECT_STREQ(ChGetName(curve), rows[i].name);
    EXPECT_EQ(ChGetFather(curve), curves);
    int16_t r, g, b;
    ChGetColour(curve, &r, &g, &b);
    EXPECT_EQ(std::vector<int16_t>({r, g, b}), std::vector<int16_t>(rows[i].draw, rows[i].draw + 3));
    ChGetSelectedColour(curve, &r, &g, &b);
    EXPECT_EQ(std::vector<int16_t>({r, g, b}), std::vector<int16_t>(rows[i].selected, rows[i].selected + 3));
    EXPECT_EQ(CurveKeys(curve), (std::vector<std::pair<float, float>>{{0, 0}, {255, 255}}));
    EXPECT_EQ(ChGetInterpType(curve), ChInterpHermite);
    EXPECT_EQ(ChGetEaseInOut(curve), 0);
    for (int32_t k = 0; k < 2; ++k) EXPECT_EQ(ChKeyGetDeleteLock(ChGetKeyFromIndex(curve, k)), 1);
    // A sweep over the whole curve removes a key added between the ends, and neither end.
    ChSetValue(curve, 60);
    // ChKey stores the channel's current value at the given frame, so the value has to be set
    // first. Here the curve gets a key at input 128 with output 60.
    ChKey(curve, 128, 1);
    ASSERT_EQ(ChGetSize(curve), 3);
    // The box reaches one unit past the square on each side, so both end keys lie inside it and
    // only their delete locks keep them. The return value tells whether a key was removed, which
    // is why the second sweep gives 0.
    EXPECT_EQ(ChRemoveKeys(curve, -1, -1, 256, 256, 0), 1);
    EXPECT_EQ(CurveKeys(curve), (std::vector<std::pair<float, float>>{{0, 0}, {255, 255}}));
    EXPECT_EQ(ChRemoveKeys(curve, -1, -1, 256, 256, 0), 0);
  }
  EXPECT_EQ(CorrGetCurve(c.get(), 4), nullptr);
  EXPECT_EQ(CorrGetCurve(c.get(), -1), nullptr);
}

// A setter and its getter over a layer (and a colour or levels channel where they take one).
struct Accessor {
  const char* name;
  std::function<void(Correction*, float)> set;
  std::function<float(Correction*)> get;
};

TEST(CorrectionRecord, SettersClipThroughTheLeafAndBadColoursChangeNothing) {
  struct Case {
    Accessor accessor;
    float given, stored;
  };
  const std::vector<Case> cases = {
      {{"saturation 5000", [](Correction* c, float v) { CorrSetSaturation(c, 1, v); },
        [](Correction* c) { return CorrGetSaturation(c, 1); }}, 5000, 1000},
      {{"saturation -5000", [](Correction* c, float v) { CorrSetSaturation(c, 1, v); },
        [](Correction* c) { return CorrGetSaturation(c, 1); }}, -5000, -1000},
      {{"hue shift, unclipped", [](Correction* c, float v) { CorrSetHueShift(c, 0, v); },
        [](Correction* c) { return CorrGetHueShift(c, 0); }}, 720, 720},
      {{"gain balance", [](Correction* c, float v) { CorrSetGainBalance(c, 2, v); },
        [](Correction* c) { return CorrGetGainBalance(c, 2); }}, 150, 100},
      {{"green gamma low", [](Correction* c, float v) { CorrSetGammaRGB(c, 3, 2, v); },
        [](Correction* c) { return CorrGetGammaRGB(c, 3, 2); }}, 0.001f, 0.01f},
      {{"blue gain", [](Correction* c, float v) { CorrSetGainRGB(c, 0, 3, v); },
        [](Correction* c) { return CorrGetGainRGB(c, 0, 3); }}, 2000, 1000},
      {{"red offset", [](Correction* c, float v) { CorrSetOffsetRGB(c, 0, 1, v); },
        [](Correction* c) { return CorrGetOffsetRGB(c, 0, 1); }}, -300, -256},
      {{"contrast", [](Correction* c, float v) { CorrSetContrast(c, 0, v); },
        [](Correction* c) { return CorrGetContrast(c, 0); }}, 120, 120},
      {{"brightness is the layer gain", [](Correction* c, float v) { CorrSetBrightness(c, 2, v); },
        [](Correction* c) { return ChGetCurrentValue(c->layer[2].gain); }}, 1500, 1000},
      {{"offset", [](Correction* c, float v) { CorrSetOffset(c, 1, v); },
        [](Correction* c) { return CorrGetOffset(c, 1); }}, 300, 256},
      {{"max output", [](Correction* c, float v) { CorrSetHistMaxOutput(c, 3, 2, v); },
        [](Correction* c) { return CorrGetHistMaxOutput(c, 3, 2); }}, 300, 255},
      {{"min input", [](Correction* c, float v) { CorrSetHistMinInput(c, 0, 0, v); },
        [](Correction* c) { return CorrGetHistMinInput(c, 0, 0); }}, -4, 0},
  };
  // A fresh record for each case keeps one stored value from standing in for another. The getter
  // must give the limit and not the value passed in: 5000 becomes 1000, and 0.001 becomes 0.01.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.accessor.name);
    Record c = Fresh();
    k.accessor.set(c.get(), k.given);
    EXPECT_FLOAT_EQ(k.accessor.get(c.get()), k.stored);
  }

  // Colours are 1 to 3: any other leaves every value as it was, and reads the neutral value.
  for (int32_t colour : {0, 4, -1}) {
    SCOPED_TRACE(colour);
    Record c = Fresh();
    Record reference = Fresh();
    CorrSetGammaRGB(c.get(), 0, colour, 5.0f);
    CorrSetGainRGB(c.get(), 0, colour, 50.0f);
    CorrSetOffsetRGB(c.get(), 0, colour, 50.0f);
    // The value comparison does not look at the keys of these leaves, so the key count is checked
    // as well. A fresh record has auto key on, and a setter that accepted the bad colour could
    // have left a key behind.
    EXPECT_EQ(CorrCompareCurrentValues(c.get(), reference.get(), CorrCompareAll), 1);
    EXPECT_EQ(KeyCount(c->root), 0);
    EXPECT_EQ(CorrGetGammaRGB(c.get(), 0, colour), 1.0f);
    EXPECT_EQ(CorrGetGainRGB(c.get(), 0, colour), 100.0f);
    EXPECT_EQ(CorrGetOffsetRGB(c.get(), 0, colour), 0.0f);
  }
}

TEST(CorrectionRecord, NullRecordGettersGiveTheirNeutralValues) {
  struct Case {
    const char* name;
    // Integer results are cast to float so that one table can hold all the getters. The expected
    // values are small whole numbers, which float holds exactly.
    std::function<float()> get;
    float expected;
  };
  // These values are not the defaults of a fresh record. Saturation reads 1 here and 100 there,
  // contrast reads 0 and not 100, and both maximum levels read 0 and not 255, so a caller cannot
  // use a null record as a neutral grade.
  const std::vector<Case> cases = {
      {"frame", [] { return CorrGetCurrentFrame(nullptr); }, 0.0f},
      {"layer", [] { return float(CorrGetCurrentLayer(nullptr)); }, 0.0f},
      {"auto key", [] { return float(CorrGetAutoKey(nullptr)); }, 0.0f},
      {"shown levels", [] { return float(CorrGetHistCurrentChannel(nullptr, 0)); }, 0.0f},
      {"hue shift", [] { return CorrGetHueShift(nullptr, 0); }, 0.0f},
      {"saturation", [] { return CorrGetSaturation(nullptr, 0); }, 1.0f},
      {"hue balance", [] { return CorrGetHueBalance(nullptr, 0); }, 0.0f},
      {"gain balance", [] { return CorrGetGainBalance(nullptr, 0); }, 0.0f},
      {"gamma rgb", [] { return CorrGetGammaRGB(nullptr, 0, 1); }, 1.0f},
      {"gain rgb", [] { return CorrGetGainRGB(nullptr, 0, 1); }, 100.0f},
      {"offset rgb", [] { return CorrGetOffsetRGB(nullptr, 0, 1); }, 0.0f},
      {"gamma", [] { return CorrGetGamma(nullptr, 0); }, 1.0f},
      {"contrast", [] { return CorrGetContrast(nullptr, 0); }, 0.0f},
      {"brightness", [] { return CorrGetBrightness(nullptr, 0); }, 0.0f},
      {"offset", [] { return CorrGetOffset(nullptr, 0); }, 0.0f},
      {"min input", [] { return CorrGetHistMinInput(nullptr, 0, 0); }, 0.0f},
      {"max input", [] { return CorrGetHistMaxInput(nullptr, 0, 0); }, 0.0f},
      {"min output", [] { return CorrGetHistMinOutput(nullptr, 0, 0); }, 0.0f},
      {"max output", [] { return CorrGetHistMaxOutput(nullptr, 0, 0); }, 0.0f},
      {"negative", [] { return float(CorrGetNegative(nullptr)); }, 0.0f},
      {"grey scale", [] { return float(CorrGetGrayScale(nullptr)); }, 0.0f},
      {"suppress", [] { return float(CorrGetSuppress(nullptr, 0)); }, 0.0f},
      {"invert matte", [] { return float(CorrGetInvertMatte(nullptr)); }, 0.0f},
  };
  for (const Case& k : cases) EXPECT_EQ(k.get(), k.expected) << k.name;

  // Pointer getters leave their outputs alone; setters and channel getters do nothing.
  int32_t a = -7, b = -7, d = -7, e = -7;
  float s = -7, t = -7;
  // The outputs start at -7, a value that none of the getters gives as a neutral result. The same
  // variables go through all the calls, so a write by one of them would still show in the checks
  // at the end.
  CorrGetRange(nullptr, &a, &b, &s, &t);
  CorrGetHistMinMax(nullptr, 0, 0, &a, &b, &d, &e);
  EXPECT_EQ(CorrGetCropping(nullptr, &a, &b, &d, &e), 0);
  CorrRenderGetRewire(nullptr, &a, &b, &d);
  EXPECT_EQ(std::vector<int32_t>({a, b, d, e}), std::vector<int32_t>(4, -7));
  EXPECT_EQ(s, -7.0f);
  EXPECT_EQ(t, -7.0f);
  // These four calls have no result to check. The test passes if they return at all with a null
  // record.
  CorrSetSaturation(nullptr, 0, 5);
  CorrSetCropping(nullptr, 1, 2, 3, 4, 5);
  CorrReset(nullptr);
  CorrCopyAllValues(nullptr, nullptr);
  EXPECT_EQ(CorrGetChannel(nullptr), nullptr);
  EXPECT_EQ(CorrGetCurves(nullptr), nullptr);
  EXPECT_EQ(CorrGetCurve(nullptr, 0), nullptr);
  // With no record the answer is 0, which elsewhere means that the two frames differ.
  EXPECT_EQ(CorrCompareMotionValues(nullptr, 0, 1), 0);
  uint16_t lut[3 * CorrLutSize];
  FillIdentity(lut);
  EXPECT_EQ(CorrComputeCurveLuts(nullptr, lut), 0);
  Correction* none = nullptr;
  // Both forms of nothing are accepted: the address of a null pointer, and no address at all.
  CorrDispose(&none);
  CorrDispose(nullptr);
}

TEST(CorrectionRecord, PlainSettingsAndTruncatedLevels) {
  Record c = Fresh();
  // The integer getter truncates and does not round: 254.9 reads 254, 200.5 reads 200 and 10.99
  // reads 10. The fourth level was not set and shows its default 255. The minimum ends up above
  // the maximum, so the setters do not keep the pair in order.
  CorrSetHistMinInput(c.get(), 2, 1, 254.9f);
  CorrSetHistMaxInput(c.get(), 2, 1, 200.5f);
  CorrSetHistMinOutput(c.get(), 2, 1, 10.99f);
  int32_t levels[4] = {-1, -1, -1, -1};
  CorrGetHistMinMax(c.get(), 2, 1, &levels[0], &levels[1], &levels[2], &levels[3]);
  EXPECT_EQ(std::vector<int32_t>(levels, levels + 4), (std::vector<int32_t>{254, 200, 10, 255}));

  CorrSetRange(c.get(), 12, 200, -0.25f, 0.5f);
  int32_t bp = 0, wp = 0;
  float bs = 0, ws = 0;
  CorrGetRange(c.get(), &bp, &wp, &bs, &ws);
  EXPECT_EQ(bp, 12);
  EXPECT_EQ(wp, 200);
  EXPECT_EQ(bs, -0.25f);
  EXPECT_EQ(ws, 0.5f);

  CorrSetCropping(c.get(), 1, 4, 5, 6, 7);
  int32_t m[4] = {};
  EXPECT_EQ(CorrGetCropping(c.get(), &m[0], &m[1], &m[2], &m[3]), 1);
  EXPECT_EQ(std::vector<int32_t>(m, m + 4), (std::vector<int32_t>{4, 5, 6, 7}));

  // One source may feed two outputs: red and green both take source 2 here, and the triple is
  // stored as given.
  CorrRenderSetRewire(c.get(), 2, 2, 0);
  int32_t r = -1, g = -1, b = -1;
  CorrRenderGetRewire(c.get(), &r, &g, &b);
  EXPECT_EQ(std::vector<int32_t>({r, g, b}), (std::vector<int32_t>{2, 2, 0}));

  CorrSetSuppress(c.get(), 5, 1);
  CorrSetSuppress(c.get(), 6, 1);  // no seventh colour
  EXPECT_EQ(CorrGetSuppress(c.get(), 5), 1);
  EXPECT_EQ(CorrGetSuppress(c.get(), 6), 0);
  // The whole array is compared, so a write for colour 6 that landed on one of the six valid
  // entries would be seen.
  EXPECT_EQ(std::vector<int32_t>(c->suppress, c->suppress + 6), (std::vector<int32_t>{0, 0, 0, 0, 0, 1}));
  CorrSetGrayScale(c.get(), 1);
  EXPECT_EQ(c->monochrome, 1);
  CorrSetHistCurrentChannel(c.get(), 3, 2);
  EXPECT_EQ(CorrGetHistCurrentChannel(c.get(), 3), 2);
  // The shown levels channel belongs to its layer, so the master still has 0 after layer 3 was
  // set.
  EXPECT_EQ(CorrGetHistCurrentChannel(c.get(), 0), 0);
}

TEST(CorrectionRecord, AutoKeyKeysTheSetLeafAloneAtTheCurrentFrame) {
  for (int32_t autoKey : {1, 0}) {
    SCOPED_TRACE(autoKey);
    Record c = Fresh();
    CorrSetAutoKey(c.get(), autoKey);
    // The frame is set before the value, because an automatic key lands on the frame that is
    // current when the setter runs.
    CorrSetCurrentFrame(c.get(), 10.0f);
    CorrSetSaturation(c.get(), 2, 50.0f);
    EXPECT_EQ(CorrGetSaturation(c.get(), 2), 50.0f);
    EXPECT_EQ(KeyCount(c->root), autoKey ? 1 : 0);
    // The total and the leaf's own count together show that the one key is on the leaf that was
    // set and that no other leaf got one.
    EXPECT_EQ(ChGetSize(c->layer[2].saturation), autoKey ? 1 : 0);
    if (autoKey) {
      ChKeyStruct* key = ChGetKeyFromIndex(c->layer[2].saturation, 0);
      EXPECT_EQ(ChKeyGetFrame(key), 10.0f);
      EXPECT_EQ(ChKeyGetValue(key), 50.0f);
    }
    // The curves keep their two end keys each.
    EXPECT_EQ(KeyCount(c->curves), 8);
  }
}

// A record with every part moved away from its reset value, keys included.
void Dirty(Correction* c) {
  // Auto key goes off first, or each setter below would leave a key at frame 7. The keys this
  // record does have are made by the explicit ChKey calls, so the tests know their exact number.
  CorrSetAutoKey(c, 0);
  CorrSetCurrentFrame(c, 7.0f);
  CorrSetCurrentLayer(c, 2);
  CorrSetHistCurrentChannel(c, 1, 3);
  CorrSetRange(c, 10, 200, -0.5f, 0.5f);
  CorrSetHueShift(c, 0, 30);
  CorrSetSaturation(c, 1, 40);
  // The key is at frame 3 while the record is at frame 7, and it takes the value 40 that was just
  // set. A reset has to remove it along with the value.
  ChKey(c->layer[1].saturation, 3, 1);
  CorrSetGammaRGB(c, 2, 1, 2);
  CorrSetContrast(c, 3, 80);
  CorrSetHueBalance(c, 1, 30);
  CorrSetGainBalance(c, 2, 40);
  CorrSetHistMinInput(c, 0, 0, 20);
  ChKey(c->layer[0].levels[0][0], 3, 1);
  ChSetValue(c->curve[1], 200);
  // This gives the red curve three keys, its two locked ends and one between them.
  ChKey(c->curve[1], 128, 1);
  CorrSetNegative(c, 1);
  CorrSetGrayScale(c, 1);
  CorrSetSuppress(c, 3, 1);
  CorrSetCropping(c, 1, 4, 5, 6, 7);
  CorrSetInvertMatte(c, 1);
  CorrRenderSetRewire(c, 2, 1, 0);
}

TEST(CorrectionRecord, EachResetKeepsWhatItShould) {
  struct Case {
    const char* name;
    void (*reset)(Correction*);
    bool basics, balance, levels, curves, flags, range;  // true: reset back to fresh
  };
  // The basics reset also clears the flags group: negative, suppress, crop and rewire. The range
  // goes back only with the full reset. The last three resets each touch the part they are named
  // for and nothing else in this table.
  const Case cases[] = {
      {"all", CorrReset, true, true, true, true, true, true},
      {"basics", CorrResetBasics, true, false, false, false, true, false},
      {"balance", CorrResetBalance, false, true, false, false, false, false},
      {"histogram", CorrResetHistogram, false, false, true, false, false, false},
      {"curves", CorrResetCurves, false, false, false, true, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Record c = Fresh("kept");
    Record fresh = Fresh();
    // Two untouched references are kept, one fresh and one equally dirty. A part that was reset
    // must match the fresh one, and a part that was not must match the dirty one, so both kinds of
    // mistake are caught.
    Record dirty = Fresh();
    Dirty(c.get());
    Dirty(dirty.get());
    k.reset(c.get());
    // Never reset: name, auto key, frame, layer and the shown levels channels.
    EXPECT_STREQ(c->name, "kept");
    EXPECT_EQ(c->autoKey, 0);
    EXPECT_EQ(c->currentFrame, 7.0f);
    EXPECT_EQ(c->currentLayer, 2);
    EXPECT_EQ(c->layer[1].histCurrentChannel, 3);

    Correction* basicsLike = k.basics ? fresh.get() : dirty.get();
    EXPECT_EQ(CorrGetHueShift(c.get(), 0), CorrGetHueShift(basicsLike, 0));
    EXPECT_EQ(CorrGetSaturation(c.get(), 1), CorrGetSaturation(basicsLike, 1));
    // Resetting the value alone is not enough. A key left on the leaf would bring the old value
    // back at the next evaluation.
    EXPECT_EQ(ChGetSize(c->layer[1].saturation), k.basics ? 0 : 1);
    EXPECT_EQ(CorrGetGammaRGB(c.get(), 2, 1), CorrGetGammaRGB(basicsLike, 2, 1));
    EXPECT_EQ(CorrGetContrast(c.get(), 3), CorrGetContrast(basicsLike, 3));
    Correction* balanceLike = k.balance ? fresh.get() : dirty.get();
    EXPECT_EQ(CorrCompareCurrentValues(c.get(), balanceLike, CorrCompareBalance), 1);
    EXPECT_EQ(CorrGetHistMinInput(c.get(), 0, 0), (k.levels ? fresh : dirty)->layer[0].levels[0][0]->value);
    EXPECT_EQ(ChGetSize(c->layer[0].levels[0][0]), k.levels ? 0 : 1);
    EXPECT_EQ(CorrCompareCurrentValues(c.get(), (k.curves ? fresh : dirty).get(), CorrCompareCurves), 1);
    Correction* flagsLike = k.flags ? fresh.get() : dirty.get();
    EXPECT_EQ(CorrCompareCurrentValues(c.get(), flagsLike, CorrCompareNegative), 1);
    EXPECT_EQ(CorrCompareCurrentValues(c.get(), flagsLike, CorrCompareSuppress), 1);
    EXPECT_EQ(CorrCompareCurrentValues(c.get(), flagsLike, CorrCompareCrop), 1);
    EXPECT_EQ(CorrCompareCurrentValues(c.get(), flagsLike, CorrCompareRewire), 1);
    EXPECT_EQ(CorrCompareCurrentValues(c.get(), (k.range ? fresh : dirty).get(), CorrCompareRange), 1);
  }
}

TEST(CorrectionRecord, BalanceAndHistogramResetsEvaluateTheTreeAtTheCurrentFrame) {
  // A keyed leaf whose current value was moved off its curve: the resets that run the update
  // callbacks bring it back to its value at the record's frame, the others leave it.
  struct Case {
    const char* name;
    void (*reset)(Correction*);
    // The leaf must be one that the reset does not set, or its value would say nothing about an
    // evaluation. Basics resets hue shift, so that case uses hue balance.
    ChannelStruct* CorrLayer::*leaf;  // a leaf the reset itself leaves alone
    bool evaluates;
  };
  const Case cases[] = {{"balance", CorrResetBalance, &CorrLayer::hueShift, true},
                        {"histogram", CorrResetHistogram, &CorrLayer::hueShift, true},
                        {"basics", CorrResetBasics, &CorrLayer::hueBalance, false},
                        {"curves", CorrResetCurves, &CorrLayer::hueShift, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Record c = Fresh();
    ChannelStruct* leaf = c->layer[2].*k.leaf;
    // The leaf gets a key of 10 at frame 0 and one of 50 at frame 20, and then a current value of
    // 0 that matches neither. After the reset, 50 means that the tree was evaluated at frame 20,
    // and 0 means that it was left alone.
    ChSetValue(leaf, 10);
    ChKey(leaf, 0, 1);
    ChSetValue(leaf, 50);
    ChKey(leaf, 20, 1);
    ChSetValue(leaf, 0);
    // Changing the frame does not evaluate the tree by itself; the two cases that expect 0 rely on
    // that.
    CorrSetCurrentFrame(c.get(), 20);
    k.reset(c.get());
    EXPECT_EQ(ChGetCurrentValue(leaf), k.evaluates ? 50.0f : 0.0f);
    EXPECT_EQ(ChGetSize(leaf), 2);
  }
}

TEST(CorrectionRecord, CopiesTakeValuesAndSettingsButNotTheName) {
  Record source = Fresh("source");
  Dirty(source.get());
  Record all = Fresh("all");
  CorrCopyAllValues(source.get(), all.get());
  EXPECT_STREQ(all->name, "all");
  EXPECT_EQ(all->autoKey, 0);
  EXPECT_EQ(all->currentFrame, 7.0f);
  EXPECT_EQ(all->currentLayer, 2);
  EXPECT_EQ(all->layer[1].histCurrentChannel, 3);
  // The tree comparison covers the keys, which the comparison of current values below does not see
  // for these leaves.
  EXPECT_EQ(ChCompareChannels(all->root, source->root), 1);
  EXPECT_EQ(CorrCompareCurrentValues(all.get(), source.get(), CorrCompareAll), 1);

  // The current-values copy leaves the destination's own keys and plain state; the curves
  // come with their keys.
  Record current = Fresh("current");
  // The destination gets a value and a key that the source does not have. The copy must replace
  // the value 3 and leave the key at frame 40, which is why the values compare equal afterwards
  // while the leaf still counts one key.
  ChSetValue(current->layer[3].gamma, 3);
  ChKey(current->layer[3].gamma, 40, 1);
  CorrCopyCurrentValues(source.get(), current.get());
  EXPECT_STREQ(current->name, "current");
  EXPECT_EQ(current->autoKey, 1);
  EXPECT_EQ(current->currentFrame, 0.0f);
  EXPECT_EQ(current->layer[1].histCurrentChannel, 0);
  EXPECT_EQ(CorrCompareCurrentValues(current.get(), source.get(), CorrCompareAll), 1);
  // The source has a key on this leaf. Only its value 40 comes across.
  EXPECT_EQ(ChGetSize(current->layer[1].saturation), 0);
  EXPECT_EQ(ChGetSize(current->layer[3].gamma), 1);
  EXPECT_EQ(ChGetSize(current->curve[1]), 3);
  CorrCopyCurrentValues(source.get(), nullptr);
  CorrCopyAllValues(nullptr, current.get());
}

TEST(CorrectionRecord, ComparisonGroupsSeeTheirOwnValuesOnly) {
  struct Case {
    const char* name;
    std::function<void(Correction*)> change;
    int32_t group;  // the one group besides the whole that sees it; -1 none
  };
  const std::vector<Case> cases = {
      {"master hue shift", [](Correction* c) { CorrSetHueShift(c, 0, 5); }, CorrCompareHueShift},
      {"shadows hue shift", [](Correction* c) { CorrSetHueShift(c, 1, 5); }, -1},
      {"green gamma", [](Correction* c) { CorrSetGammaRGB(c, 2, 2, 2); }, CorrCompareBasics},
      {"levels", [](Correction* c) { CorrSetHistMaxOutput(c, 3, 1, 90); }, CorrCompareBasics},
      {"saturation", [](Correction* c) { CorrSetSaturation(c, 3, 90); }, CorrCompareSaturation},
      {"gain balance", [](Correction* c) { CorrSetGainBalance(c, 0, 9); }, CorrCompareBalance},
      {"white slope", [](Correction* c) { c->whiteSlope = 0.02f; }, CorrCompareRange},
      {"cyan suppress", [](Correction* c) { CorrSetSuppress(c, 3, 1); }, CorrCompareSuppress},
      {"rewire", [](Correction* c) { CorrRenderSetRewire(c, 0, 1, 1); }, CorrCompareRewire},
      {"curve key", [](Correction* c) { ChKey(c->curve[0], 100, 1); }, CorrCompareCurves},
      {"monochrome", [](Correction* c) { CorrSetGrayScale(c, 1); }, CorrCompareNegative},
      {"invert matte", [](Correction* c) { CorrSetInvertMatte(c, 1); }, CorrCompareCrop},
      {"crop top", [](Correction* c) { c->cropTop = 3; }, CorrCompareCrop},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Record a = Fresh();
    Record b = Fresh();
    // Auto key is switched off on the changed record, so that a setter changes a value without
    // adding a key and each case differs from the fresh record in one thing only.
    CorrSetAutoKey(b.get(), 0);
    k.change(b.get());
    EXPECT_EQ(CorrCompareCurrentValues(a.get(), b.get(), CorrCompareAll), 0);
    // Groups 1 to 10 are all asked, so a group that reacts to a neighbour's value fails here. For
    // the shadows hue shift the expected group is -1, which no number in the loop equals: all ten
    // must answer 1 although the whole comparison answers 0.
    for (int32_t g = 1; g <= 10; ++g)
      EXPECT_EQ(CorrCompareCurrentValues(a.get(), b.get(), g), g == k.group ? 0 : 1) << "group " << g;
    // Any other group number compares nothing.
    EXPECT_EQ(CorrCompareCurrentValues(a.get(), b.get(), 11), 1);
    EXPECT_EQ(CorrCompareCurrentValues(a.get(), b.get(), -1), 1);
    // The missing record decides before the group does: even a group that compares nothing answers
    // 0.
    EXPECT_EQ(CorrCompareCurrentValues(a.get(), nullptr, 11), 0);
  }
  // Channel values compare within the channel library's tolerance, plain fields exactly.
  Record a = Fresh();
  Record b = Fresh();
  ChSetValue(b->layer[0].saturation, 100.00005f);
  EXPECT_EQ(CorrCompareCurrentValues(a.get(), b.get(), CorrCompareAll), 1);
  // The difference is a ten-millionth, far smaller than the one accepted for saturation above, and
  // it still counts because this is a plain field.
  b->blackSlope = -0.0100001f;
  EXPECT_EQ(CorrCompareCurrentValues(a.get(), b.get(), CorrCompareRange), 0);
}

TEST(CorrectionRecord, MotionComparisonLooksAtTheTwoFrames) {
  Record c = Fresh();
  EXPECT_EQ(CorrCompareMotionValues(c.get(), 0, 50), 1);
  EXPECT_EQ(CorrCompareMotionValues(c.get(), -3, 1000), 1);

  CorrSetCurrentFrame(c.get(), 0);
  // A fresh record has auto key on, so these two setters leave keys of 50 at frame 0 and 80 at
  // frame 10. No explicit ChKey call is needed.
  CorrSetSaturation(c.get(), 1, 50);
  CorrSetCurrentFrame(c.get(), 10);
  CorrSetSaturation(c.get(), 1, 80);
  // The comparison evaluates the record and so changes its current values. A caller that needs the
  // values of another frame has to evaluate again afterwards.
  EXPECT_EQ(CorrCompareMotionValues(c.get(), 0, 10), 0);
  EXPECT_FLOAT_EQ(CorrGetSaturation(c.get(), 1), 50.0f);  // left at frame a
  EXPECT_EQ(CorrCompareMotionValues(c.get(), 10, 12), 1);  // constant after the last key
  EXPECT_FLOAT_EQ(CorrGetSaturation(c.get(), 1), 80.0f);
  EXPECT_EQ(CorrCompareMotionValues(c.get(), 5, 5), 1);
}

TEST(CorrectionRecord, CurveLookupTablesApplyColourCurvesThenLuminance) {
  uint16_t lut[3 * CorrLutSize];
  uint16_t identity[3 * CorrLutSize];
  FillIdentity(identity);
  Record c = Fresh();
  FillIdentity(lut);
  // A return of 0 says that the curves change nothing, and the table is left exactly as it was
  // passed in.
  EXPECT_EQ(CorrComputeCurveLuts(c.get(), lut), 0);
  EXPECT_EQ(std::memcmp(lut, identity, sizeof lut), 0);

  // A red curve through (128, 200) changes red entries only.
  ChSetValue(c->curve[1], 200);
  // The red curve now bends through three keys. Its locked ends stay in place, which is why
  // entries 0 and 255 keep their values.
  ChKey(c->curve[1], 128, 1);
  FillIdentity(lut);
  EXPECT_EQ(CorrComputeCurveLuts(c.get(), lut), 1);
  EXPECT_EQ(lut[128], 200);
  EXPECT_EQ(lut[0], 0);
  EXPECT_EQ(lut[255], 255);
  EXPECT_EQ(std::memcmp(lut + CorrLutSize, identity + CorrLutSize, 2 * CorrLutSize * sizeof *lut), 0);
  for (int i = 1; i < CorrLutSize; ++i) EXPECT_GE(lut[i], lut[i - 1]) << i;
  for (int i = 0; i < CorrLutSize; ++i) {
    // Adding 0.5 before the cast turns truncation into rounding to the nearest level, since the
    // interpolated values are not negative.
    EXPECT_EQ(lut[i], uint16_t(ChGetInterpolatedValue(c->curve[1], float(i)) + 0.5f)) << i;
  }

  // A luminance curve changes all three, after the colour curves: red 128 goes to 200 first,
  // and the luminance curve takes 200 to 50.
  ChSetValue(c->curve[0], 50);
  ChKey(c->curve[0], 200, 1);
  FillIdentity(lut);
  EXPECT_EQ(CorrComputeCurveLuts(c.get(), lut), 1);
  // This entry shows the order: red takes 128 to 200, and luminance has its key at 200. With
  // luminance first, 128 would be looked up where that curve has no key.
  EXPECT_EQ(lut[128], 50);
  EXPECT_EQ(lut[CorrLutSize + 200], 50);
  EXPECT_EQ(lut[2 * CorrLutSize + 200], 50);
  // The loop starts at 1 because green and blue have identity curves, so luminance alone decides
  // their entries. Red also passes through its own curve.
  for (int t = 1; t < 3; ++t) {
    for (int i = 0; i < CorrLutSize; ++i) {
      EXPECT_EQ(lut[t * CorrLutSize + i], uint16_t(ChGetInterpolatedValue(c->curve[0], float(i)) + 0.5f));
    }
  }

  // The table is taken as the caller filled it, not as the identity.
  for (int i = 0; i < 3 * CorrLutSize; ++i) lut[i] = 128;
  CorrComputeCurveLuts(c.get(), lut);
  // The index plays no part once the table is filled: entry 7 holds 128, so red goes from 128 to
  // 200 to 50. The green entry holds 128 too and meets only the luminance curve.
  EXPECT_EQ(lut[7], 50);
  EXPECT_EQ(lut[CorrLutSize + 7], uint16_t(ChGetInterpolatedValue(c->curve[0], 128) + 0.5f));
}

TEST(CorrectionRecord, DisposeClearsThePointer) {
  Correction* c = CorrAllocate("gone");
  ASSERT_NE(c, nullptr);
  CorrDispose(&c);
  EXPECT_EQ(c, nullptr);
  // A null name is accepted and stored as an empty string, so the name can be read without a null
  // check.
  Correction* unnamed = CorrAllocate(nullptr);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_STREQ(unnamed->name, "");
  CorrDispose(&unnamed);
}

}  // namespace
