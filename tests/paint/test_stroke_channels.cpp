// Stroke channel trees (shape, defaults, clipping, copy, free, the "geometry" group, selection
// for the geometry file reader), keyed writes at the geometry frame, and the parameter getters
// with their colour conversions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "channels/channel.h"
#include "paint/show.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/zoom.h"
#include "shell/tile.h"
#include "stroke_fixture.h"

namespace {

// Walks the tree depth first, child before brother, and writes one line per node with two spaces
// of indent for each level. A leaf shows its default and its range, not its current value or its
// keys, so two trees with different edits can still give the same text.
void dumpNode(ChannelStruct* c, int depth, std::string& out) {
  // snprintf cuts a longer line to 159 characters, and the newline at its end would be lost with
  // the rest.
  char line[160];
  out += std::string(size_t(depth) * 2, ' ');
  if (ChIsGroup(c)) {
    std::snprintf(line, sizeof line, "%s%s\n", ChGetName(c), ChGetCollapsed(c) ? " +" : "");
  } else {
    float lo, hi;
    // lo and hi have no value until the getter reports a range, so they are read only in this
    // branch.
    if (ChGetValueClipping(c, &lo, &hi))
      std::snprintf(line, sizeof line, "%s=%g [%g,%g]\n", ChGetName(c), double(ChGetDefaultValue(c)),
                    double(lo), double(hi));
    else
      std::snprintf(line, sizeof line, "%s=%g\n", ChGetName(c), double(ChGetDefaultValue(c)));
  }
  out += line;
  for (ChannelStruct* k = ChGetChild(c); k; k = ChGetBrother(k)) dumpNode(k, depth + 1, out);
}

// A null root gives an empty string.
std::string dump(ChannelStruct* root) {
  std::string out;
  if (root) dumpNode(root, 0, out);
  return out;
}

// Counts direct children only; what lies below them is not visited.
int children(ChannelStruct* c) {
  int n = 0;
  for (ChannelStruct* k = ChGetChild(c); k; k = ChGetBrother(k)) ++n;
  return n;
}

// The tests assign to these globals, which outlive a single test. gtest builds a new fixture for
// each test, so the guards are set up before a test body and end after it.
class StrokeChannels : public ::testing::Test {
 protected:
  Restore<float> frame_{paintGeometryFrameNumber};
  Restore<int32_t> autoKey_{paintGeometryAutoKey};
  Restore<int32_t> maskMode_{MaskMode};
  Restore<int32_t> maskDraw_{GradientMaskDraw};
};

// ---------------------------------------------------------------------------------------------
// Tree

TEST_F(StrokeChannels, NewStrokeTreeHasTheFixedShapeDefaultsAndClipping) {
  TestStroke s("circle 3");
  // The whole text is compared, so the order of the nodes counts as much as their names. A " +"
  // marks a collapsed group, which the root lacks. The transform group has seven leaves: there is
  // none for rx, ry, tz or sz, and the brush group has none for noise.
  const char* golden =
      "circle 3\n"
      "  transform +\n"
      "    tx=0\n    ty=0\n    sx=1\n    sy=1\n    rz=0\n    cx=0\n    cy=0\n"
      "  brush +\n"
      "    size=100 [1,512]\n    rate=90 [1,100]\n    pressure=100 [0,100]\n"
      "    jitter=100 [0,100]\n    direction=100 [0,100]\n    roll=100 [0,100]\n"
      "    color=100 [0,100]\n"
      "  gradient +\n"
      "    start +\n      x=0\n      y=0\n      colour +\n"
      "        r=100 [0,100]\n        g=100 [0,100]\n        b=100 [0,100]\n"
      "        a=100 [0,100]\n"
      "    end +\n      x=0\n      y=0\n      colour +\n"
      "        r=100 [0,100]\n        g=100 [0,100]\n        b=100 [0,100]\n"
      "        a=100 [0,100]\n"
      "  colour1 +\n    r=100 [0,100]\n    g=100 [0,100]\n    b=100 [0,100]\n"
      "  colour2 +\n    r=100 [0,100]\n    g=100 [0,100]\n    b=100 [0,100]\n"
      "  colour3 +\n    r=100 [0,100]\n    g=100 [0,100]\n    b=100 [0,100]\n"
      "  shape +\n    n=1\n"
      "  wireframe +\n    width=2\n"
      "  cutout +\n"
      "    emboss +\n      offset=2 [0,10]\n      light dir=1 [0,7]\n"
      "    shadow +\n      shear x=0\n      shear y=0\n      scale x=1\n      scale y=1\n"
      "      softness=0 [0,200]\n      colour=100 [0,100]\n"
      "  fill +\n    range=50 [1,256]\n    softness=100 [0,100]\n"
      "  mask +\n    a=255 [0,100]\n"
      "  text +\n    size=50 [1,2000]\n    kern=0 [-1000,1000]\n    italic=0 [-60,60]\n";
  EXPECT_EQ(dump(s->chRoot), golden);
  EXPECT_EQ(ChGetCollapsed(s->chRoot), 0) << "the root stays open";
  // The record's slots point at the nodes of those names.
  EXPECT_STREQ(ChGetName(s->chBrushColor), "color");
  // Names alone do not identify a leaf, since "softness" occurs under shadow and fill and "size"
  // under brush and text. The father shows that the slot points into the right group.
  EXPECT_EQ(ChGetFather(s->chShadColour), s->chShadow);
  EXPECT_EQ(ChGetFather(s->chFillRange), s->chFill);
  EXPECT_EQ(ChGetFather(s->chTextItalic), s->chText);
  EXPECT_EQ(s->chBrushNoise, nullptr);
}

// The setters take the address of a slot, so they can be handed one that holds null. Such a slot
// is passed over, and the other slots of the same call still get their values.
TEST_F(StrokeChannels, NeverCreatedSlotsReadZeroWhateverIsWritten) {
  TestStroke s;
  p_setStrokeChannelValue(&s->chRX, 5);
  p_setStrokeChannelValues(&s->chRY, &s->chTZ, &s->chSZ, 6, 7, 8);
  // Mixes two real slots with a null one: 2 and 3 must arrive although 4 has nowhere to go.
  p_setStrokeChannelValues(&s->chSX, &s->chSY, &s->chSZ, 2, 3, 4);
  p_setStrokeChannelValue(&s->chRZ, 30);
  p_setStrokeChannelValue(&s->chTX, 11);
  // Run after the writes on purpose: the getters below still return 2, 3, 30 and 11, so setting
  // defaults and ranges leaves current values alone and creates no missing node.
  p_setStrokeChannelDefaults(s.get());
  p_setStrokeChannelClipping(s.get());
  for (ChannelStruct* c : {s->chRX, s->chRY, s->chTZ, s->chSZ}) EXPECT_EQ(c, nullptr);
  float x, y, z;
  p_getTransSXYZ(s.get(), &x, &y, &z);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 3);
  // A missing scale leaf reads 0 and not the neutral 1 that the x and y scales have as default.
  // Code that multiplies by z has to allow for this.
  EXPECT_EQ(z, 0);
  p_getTransRXYZ(s.get(), &x, &y, &z);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 30);
  p_getTransTXYZ(s.get(), &x, &y, &z);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(z, 0);
  p_getTransCurrentSXYZ(s.get(), &x, &y, &z);
  EXPECT_EQ(z, 0);
}

// Groups are made anew for the target while leaves are copied with their keys. A key at frame 4 is
// set on the source first, so that a copy of bare defaults would be noticed.
TEST_F(StrokeChannels, CopiedTreeHasItsOwnGroupsAndFullLeafCopies) {
  TestStroke src("source");
  p_setGeometryFrameNumber(4);
  paintGeometryAutoKey = 1;
  p_setStrokeChannelValue(&src->chBrushSize, 40);
  TestStroke dst("target");
  // The target was built with a tree of its own, which is freed here so that the copy starts from
  // empty slots.
  p_disposeStrokeChannels(dst.get());
  p_copyStrokeChannels(src.get(), dst.get());
  // The first line holds the root's name, which differs. "source" and "target" both have six
  // letters, so with the newline 7 characters are cut from each; a name of another length would
  // need another offset.
  EXPECT_EQ(dump(dst->chRoot).substr(7), dump(src->chRoot).substr(7)) << "same shape after the root";
  EXPECT_STREQ(ChGetName(dst->chRoot), "target");
  EXPECT_NE(dst->chBrush, src->chBrush);
  EXPECT_NE(dst->chBrushSize, src->chBrushSize);
  EXPECT_EQ(ChGetFather(dst->chBrushSize), dst->chBrush);
  EXPECT_EQ(ChGetKeyIndexFromFrame(dst->chBrushSize, 4), 0) << "keys travel with the leaf";
  EXPECT_EQ(ChGetInterpolatedValue(dst->chBrushSize, 4), 40);
  // Changes a group in the copy, then looks at the same group in the source. A shared group node
  // would show the new name and the open state in both.
  ChSetName(dst->chGradStart, "renamed");
  ChSetCollapsed(dst->chGradStart, 0);
  EXPECT_STREQ(ChGetName(src->chGradStart), "start");
  EXPECT_EQ(ChGetCollapsed(src->chGradStart), 1);
  EXPECT_EQ(dst->chSZ, nullptr);
}

// The record owns three sets of nodes: the live tree, the parked channels and the saved snapshot.
// Disposal has to free all three and clear their pointers, or the second call below would free
// them again.
TEST_F(StrokeChannels, DisposeFreesParkedChannelsTreeAndSnapshot) {
  TestStroke s;
  s->parkedChannels[0] = ChAllocate("r");
  s->parkedChannels[9] = ChAllocate("color");
  // The snapshot is a separate copy, so freeing it and freeing the live tree never touch the same
  // node.
  s->saved.channels = ChCopy(s->chRoot);
  p_disposeStrokeChannels(s.get());
  EXPECT_EQ(s->chRoot, nullptr);
  EXPECT_EQ(s->chTextItalic, nullptr) << "no slot is left pointing at freed nodes";
  EXPECT_EQ(s->parkedChannels[0], nullptr);
  EXPECT_EQ(s->parkedChannels[9], nullptr);
  EXPECT_EQ(s->saved.channels, nullptr);
  p_disposeStrokeChannels(s.get());  // twice is harmless
  p_disposeStrokeChannels(nullptr);
}

// The group takes the strokes' own roots as children, not copies. While it exists the roots have a
// father and brothers, so it must be freed, without its children, before the strokes are grouped
// again.
TEST_F(StrokeChannels, GeometryGroupGathersRootsAndFreesAloneLeavingTreesFatherless) {
  TestStroke a("a"), b("b"), c("c");
  // The strokes are chained by hand through next, the link that leads from a to the other two.
  a->next = b.get();
  b->next = c.get();
  b->selected = 1;
  c->selected = 1;
  const std::string before = dump(a->chRoot) + dump(b->chRoot) + dump(c->chRoot);

  // With 1 all strokes are gathered, with 0 only the selected ones. Here a is not selected, so the
  // second group starts at b and has two children.
  ChannelStruct* all = p_makeAnimHier(a.get(), 1);
  ASSERT_NE(all, nullptr);
  EXPECT_STREQ(ChGetName(all), "geometry");
  EXPECT_EQ(ChGetChild(all), a->chRoot);
  EXPECT_EQ(children(all), 3);
  p_freeAnimHier(&all);
  EXPECT_EQ(all, nullptr);

  ChannelStruct* chosen = p_makeAnimHier(a.get(), 0);
  EXPECT_EQ(ChGetChild(chosen), b->chRoot);
  EXPECT_EQ(children(chosen), 2);
  p_freeAnimHier(&chosen);

  for (PaintStroke* s : {a.get(), b.get(), c.get()}) {
    // dump goes down from a root and never looks at its father or brothers, so a link left over
    // from the group would not show in the text and is checked here.
    EXPECT_EQ(ChGetFather(s->chRoot), nullptr);
    EXPECT_EQ(ChGetBrother(s->chRoot), nullptr);
  }
  EXPECT_EQ(dump(a->chRoot) + dump(b->chRoot) + dump(c->chRoot), before);

  // Two empty cases differ: a list without a selected stroke gives a group with no children, which
  // must be freed, while a null list gives null.
  b->selected = c->selected = 0;
  ChannelStruct* none = p_makeAnimHier(a.get(), 0);
  ASSERT_NE(none, nullptr) << "no selected stroke gives an empty group";
  EXPECT_EQ(ChGetChild(none), nullptr);
  p_freeAnimHier(&none);
  EXPECT_EQ(p_makeAnimHier(nullptr, 1), nullptr);
  ChannelStruct* nothing = nullptr;
  p_freeAnimHier(&nothing);
  p_freeAnimHier(nullptr);
}

TEST_F(StrokeChannels, SelectionForGeometryFilesLeavesMaskAndTextOfOldVersions) {
  // The two expected values split the tree: transform stands for the leaves sampled outside mask
  // and text, maskText for those two groups. Mask and text follow the flag at 3.6 but end up
  // unselected at 3.5 and 2.0.
  struct Case {
    float version;
    int32_t flag;
    int32_t transform, maskText;
  } cases[] = {{3.5f, 1, 1, 0}, {3.6f, 1, 1, 1}, {3.6f, 0, 0, 0}, {2.0f, 1, 1, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.version);
    TestStroke a, b;
    a->next = b.get();
    // Selects the mask leaf beforehand. At version 3.5 it must read 0 afterwards, so the call
    // clears the selection of mask and text there and does not merely pass them over.
    for (PaintStroke* s : {a.get(), b.get()}) ChSetSelected(s->chMaskA, 1);
    p_selectStrokeChannel(a.get(), k.flag, k.version);
    // The call was given only a, yet b must match too, because the selection runs along the list.
    for (PaintStroke* s : {a.get(), b.get()}) {
      for (ChannelStruct* c : {s->chTransform, s->chTX, s->chCY, s->chBrushColor, s->chGradEndA,
                               s->chColour3B, s->chShapeN, s->chWireWidth, s->chEmbossLdir,
                               s->chShadColour, s->chFillSoftness})
        EXPECT_EQ(ChGetSelected(c), k.transform) << ChGetName(c);
      for (ChannelStruct* c : {s->chMaskA, s->chTextSize, s->chTextKern, s->chTextItalic})
        EXPECT_EQ(ChGetSelected(c), k.maskText) << ChGetName(c);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Geometry frame and keyed writes

TEST_F(StrokeChannels, KeyedWritesFollowAutoKeyAndNearbyKeys) {
  // Each row writes 60 at frame 10. With auto-key off, a key at 10.0005 is 0.0005 away, so it is
  // moved to 10 and takes 60. One at 10.002 is too far off and keeps its 20, while the current
  // value still becomes 60.
  struct Case {
    const char* what;
    int32_t autoKey;
    // Negative frames serve as markers for "no key", so a row cannot use a real negative frame.
    float existingKey;  // < 0: none
    float keyFrame, keyValue;  // the only key afterwards; keyFrame < 0: no key
  } cases[] = {
      {"auto-key keys the geometry frame", 1, -1, 10, 60},
      {"auto-key replaces a key on the frame", 1, 10, 10, 60},
      {"a key within 0.001 moves to the frame", 0, 10.0005f, 10, 60},
      {"a key further off stays as it was", 0, 10.002f, 10.002f, 20},
      {"no key: only the value", 0, -1, -1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestStroke s;
    // Clears what the previous row left in the global before the starting key is planted.
    paintGeometryAutoKey = 0;
    if (k.existingKey >= 0) {
      // ChKey stores the current value, so the value has to be set first for the key to hold 20.
      ChSetValue(s->chBrushPressure, 20);
      ChKey(s->chBrushPressure, k.existingKey, 1);
    }
    paintGeometryAutoKey = k.autoKey;
    p_setGeometryFrameNumber(10);
    EXPECT_EQ(p_getGeometryFrameNumber(), 10);
    p_setStrokeChannelValue(&s->chBrushPressure, 60);
    EXPECT_EQ(ChGetCurrentValue(s->chBrushPressure), 60);
    if (k.keyFrame < 0) {
      EXPECT_EQ(ChGetKeyFromIndex(s->chBrushPressure, 0), nullptr);
      continue;
    }
    ChKeyStruct* key = ChGetKeyFromIndex(s->chBrushPressure, 0);
    ASSERT_NE(key, nullptr);
    // A second key would mean that the write had added one beside the old key instead of replacing
    // or moving it.
    EXPECT_EQ(ChGetKeyFromIndex(s->chBrushPressure, 1), nullptr);
    EXPECT_FLOAT_EQ(ChKeyGetFrame(key), k.keyFrame);
    EXPECT_FLOAT_EQ(ChKeyGetValue(key), k.keyValue);
  }
}

TEST_F(StrokeChannels, ColourWriteSplitsThePackedWordIntoPercentages) {
  TestStroke s;
  paintGeometryAutoKey = 1;
  p_setGeometryFrameNumber(3);
  // Red sits in the low byte: 0xFF is 100 percent, 0x66 is 102 of 255 or 40 percent, and blue is
  // 0. The top 0xFF belongs to no channel, so the word reads back as 0x0066FF.
  p_setStrokeChannelColour(&s->chColour2R, &s->chColour2G, &s->chColour2B, 0xFF0066FFu);
  float r, g, b;
  p_getColourValues2(s.get(), &r, &g, &b);
  EXPECT_FLOAT_EQ(r, 100);
  EXPECT_FLOAT_EQ(g, 40);
  EXPECT_FLOAT_EQ(b, 0);
  EXPECT_EQ(p_getColour2(s.get()), 0x0066FFu) << "the top byte is dropped";
  for (ChannelStruct* c : {s->chColour2R, s->chColour2G, s->chColour2B})
    EXPECT_EQ(ChGetKeyIndexFromFrame(c, 3), 0);
}

TEST_F(StrokeChannels, CentreAndColoursAtTheFrameBecomeDefaults) {
  TestStroke s;
  paintGeometryAutoKey = 1;
  p_setGeometryFrameNumber(2);
  // The setter takes any three slots, so the centre and one colour leaf can be written in one
  // call.
  p_setStrokeChannelValues(&s->chCX, &s->chCY, &s->chColour3B, 320, 240, 25);
  p_setStrokeChannelValue(&s->chTX, 9);
  p_setCurrentColourCenterToStrokeChannelDefault(s.get());
  EXPECT_EQ(ChGetDefaultValue(s->chCX), 320);
  EXPECT_EQ(ChGetDefaultValue(s->chCY), 240);
  EXPECT_EQ(ChGetDefaultValue(s->chColour3B), 25);
  EXPECT_EQ(ChGetDefaultValue(s->chTX), 0) << "the translation keeps its default";
}

// ---------------------------------------------------------------------------------------------
// Parameter getters

TEST(StrokeParams, PercentToByteRoundsInDoubleAndClamps) {
  // 40 percent is exactly 102, and 50 percent, or 127.5, comes out as 127. Values outside the
  // range stop at 0 and 255. The 1e30 rows need the clamp to come before the conversion, since
  // turning a double that large into an int is undefined.
  struct Case {
    double percent;
    int byte;
  } cases[] = {{100, 255}, {40, 102}, {0, 0}, {50, 127}, {101, 255}, {-1, 0}, {255, 255},
               {1e30, 255}, {-1e30, 0}};
  for (const Case& c : cases) EXPECT_EQ(p_percentToByte(c.percent), c.byte) << c.percent;
  EXPECT_EQ(p_greyWord(0x7F), 0x7F7F7Fu);
}

TEST_F(StrokeChannels, ColourAndMaskWordsAtTheGeometryFrame) {
  TestStroke s;
  // 100, 40 and 0 percent become the bytes FF, 66 and 00, with red lowest.
  p_setStrokeChannelValues(&s->chColour1R, &s->chColour1G, &s->chColour1B, 100, 40, 0);
  EXPECT_EQ(p_getColour1(s.get()), 0x0066FFu);
  p_setStrokeChannelValues(&s->chColour3R, &s->chColour3G, &s->chColour3B, 50, 50, 50);
  EXPECT_EQ(p_getColour3(s.get()), 0x7F7F7Fu);
  p_setStrokeChannelValue(&s->chMaskA, 255);
  EXPECT_EQ(p_getMaskColour(s.get()), 0xFFFFFFu);
  // 20 percent is byte 51, or 0x33, repeated in all three bytes; the value getter returns the
  // plain 20.
  p_setStrokeChannelValue(&s->chMaskA, 20);
  EXPECT_EQ(p_getMaskColourValue(s.get()), 20);
  EXPECT_EQ(p_getMaskColour(s.get()), 0x333333u);
}

TEST_F(StrokeChannels, GradientColoursFollowMaskModeAndMaskDraw) {
  TestStroke s;
  p_setStrokeChannelValues(&s->chGradStartR, &s->chGradStartG, &s->chGradStartB, 100, 0, 0);
  p_setStrokeChannelValue(&s->chGradStartA, 50);
  p_setStrokeChannelValues(&s->chGradEndR, &s->chGradEndG, &s->chGradEndB, 0, 0, 100);
  p_setStrokeChannelValue(&s->chGradEndA, 100);
  // Red is the low byte, so the start is 0x0000FF and the blue end 0xFF0000. Mask mode 1, or mask
  // drawing in any mode listed, replaces them with greys from the alpha leaves: 50 percent gives
  // 0x7F and 100 gives 0xFF. Mode 2 alone keeps the colours.
  struct Case {
    int32_t maskMode, maskDraw;
    uint32_t start, end;
  } cases[] = {{0, 0, 0x0000FF, 0xFF0000}, {2, 0, 0x0000FF, 0xFF0000},
               {1, 0, 0x7F7F7F, 0xFFFFFF}, {0, 1, 0x7F7F7F, 0xFFFFFF},
               {2, 1, 0x7F7F7F, 0xFFFFFF}};
  for (const Case& c : cases) {
    MaskMode = c.maskMode;
    GradientMaskDraw = c.maskDraw;
    EXPECT_EQ(p_getGradientColour1(s.get()), c.start) << c.maskMode << c.maskDraw;
    EXPECT_EQ(p_getGradientColour2(s.get()), c.end) << c.maskMode << c.maskDraw;
  }
}

TEST_F(StrokeChannels, StrokeColoursForMasksAreLuminanceGreys) {
  TestStroke s;
  p_setStrokeChannelValues(&s->chColour1R, &s->chColour1G, &s->chColour1B, 100, 0, 0);
  p_setStrokeChannelValues(&s->chColour2R, &s->chColour2G, &s->chColour2B, 0, 0, 0);
  // Full red has a luminance of about 0.299, and 0.299 x 255 is 76, or 0x4C. Colour 3 is never
  // written and stays at its white default. In mode 3 the call writes nothing, so the row expects
  // the starting words.
  struct Case {
    int32_t maskMode;
    uint32_t c1, c2, c3;
  } cases[] = {{0, 0x0000FF, 0x000000, 0xFFFFFF},
               {2, 0x0000FF, 0x000000, 0xFFFFFF},
               {1, 0x4C4C4C, 0x000000, 0xFFFFFF},
               {3, 1, 2, 3}};
  for (const Case& c : cases) {
    MaskMode = c.maskMode;
    // Small distinct numbers that no other row expects, so a word left unwritten stands out.
    uint32_t w[3] = {1, 2, 3};
    p_getGradientColours(s.get(), &w[0], &w[1], &w[2]);
    EXPECT_EQ(w[0], c.c1) << c.maskMode;
    EXPECT_EQ(w[1], c.c2) << c.maskMode;
    EXPECT_EQ(w[2], c.c3) << c.maskMode;
  }
}

TEST_F(StrokeChannels, ScalarGettersReadTheirLeafAtTheGeometryFrame) {
  TestStroke s;
  paintGeometryAutoKey = 1;
  // Pairs a slot with its getter. Where written and read differ, the value lies outside the leaf's
  // range and is clipped: brush size 600 reads 512, kerning -1200 reads -1000, fill range 0 reads
  // 1.
  struct Case {
    ChannelStruct** slot;
    float (*get)(PaintStroke*);
    float written, read;
  } cases[] = {
      {&s->chTextSize, p_getTextSize, 72, 72},       {&s->chTextKern, p_getTextKern, -1200, -1000},
      {&s->chTextItalic, p_getTextItalize, 15, 15},  {&s->chWireWidth, p_getWireWidth, 3, 3},
      {&s->chShadShearX, p_getShadShearX, 0.5f, 0.5f}, {&s->chShadShearY, p_getShadShearY, -2, -2},
      {&s->chShadScaleX, p_getShadScaleX, 2, 2},     {&s->chShadScaleY, p_getShadScaleY, 3, 3},
      {&s->chShadSoftness, p_getShadSoftness, 250, 200}, {&s->chShadColour, p_getShadColour, 70, 70},
      {&s->chEmbossLdir, p_getEmbossLdir, 5, 5},     {&s->chEmbossOffset, p_getEmbossOffset, 11, 10},
      {&s->chFillRange, p_getFillRange, 0, 1},       {&s->chFillSoftness, p_getFillSoftness, 30, 30},
      {&s->chBrushSize, p_getBrushSize, 600, 512},   {&s->chBrushRate, p_getBrushRate, 45, 45},
      {&s->chBrushPressure, p_getBrushPressure, 44, 44}, {&s->chBrushJitter, p_getBrushJitter, 43, 43},
      {&s->chBrushDirection, p_getBrushDirection, 42, 42}, {&s->chBrushRoll, p_getBrushRoll, 41, 41},
      {&s->chBrushColor, p_getBrushColour, 40, 40},  {&s->chMaskA, p_getMaskColourValue, 39, 39},
  };
  p_setGeometryFrameNumber(5);
  for (const Case& c : cases) p_setStrokeChannelValue(c.slot, c.written);
  // Keys the same leaves again at another frame with 1. A getter that returned the latest value
  // instead of the one at frame 5 would then give 1 for the brush size, not 512.
  p_setGeometryFrameNumber(6);
  for (const Case& c : cases) p_setStrokeChannelValue(c.slot, 1);  // keyed elsewhere
  p_setGeometryFrameNumber(5);
  for (const Case& c : cases) EXPECT_EQ(c.get(s.get()), c.read) << ChGetName(*c.slot);
  // The noise slot is null, so this only runs the getter; its result is not compared.
  p_getBrushNoise(s.get());
  float x, y;
  p_setStrokeChannelValues(&s->chGradStartX, &s->chGradStartY, &s->chGradEndX, 1, 2, 3);
  p_setStrokeChannelValue(&s->chGradEndY, 4);
  p_getGradientStart(s.get(), &x, &y);
  // Folds both coordinates into one number: 1 + 10 x 2 is 21, while swapped coordinates would give
  // 12.
  EXPECT_EQ(x + 10 * y, 21);
  p_getGradientEnd(s.get(), &x, &y);
  EXPECT_EQ(x + 10 * y, 43);
}

TEST_F(StrokeChannels, CurrentTransformIsTheKeyOnTheFrameElseTheEditedValue) {
  TestStroke s;
  paintGeometryAutoKey = 1;
  p_setGeometryFrameNumber(10);
  // With auto-key on, this leaves keys at frame 10 holding 2, 4 and 30, which the last part of the
  // test comes back to.
  p_setStrokeChannelValues(&s->chSX, &s->chSY, &s->chRZ, 2, 4, 30);
  paintGeometryAutoKey = 0;
  p_setGeometryFrameNumber(20);
  ChSetValue(s->chSX, 3);  // edited, not keyed
  ChSetValue(s->chRZ, 45);
  float x, y, z;
  p_getTransCurrentSXYZ(s.get(), &x, &y, &z);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4) << "no key at 20: the current value";
  p_getTransCurrentRXYZ(s.get(), &x, &y, &z);
  EXPECT_EQ(z, 45);
  // The edited 3 and 45 are still the current values, but a key at 10 is 0.0005 away and wins, so
  // 2 and 30 are returned.
  p_setGeometryFrameNumber(10.0005f);
  p_getTransCurrentSXYZ(s.get(), &x, &y, &z);
  EXPECT_EQ(x, 2) << "the key within 0.001";
  p_getTransCurrentRXYZ(s.get(), &x, &y, &z);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 30);
}

TEST_F(StrokeChannels, TextSubdivisionIsTheScreenHeightAtLeastOne) {
  Restore<int32_t> zoom(PaintZoomNumeric.Value);
  Restore<int16_t> px(TilePanX), py(TilePanY);
  // The size is a difference between two screen positions, so any pan must cancel out; values
  // other than zero would reveal one that does not.
  TilePanX = 5;
  TilePanY = 7;
  // The result is box height x scale x zoom, with 1 as the floor: 5 x 1 x 2 is 10, and 0.3 rises
  // to 1. A box with its y values swapped still gives a positive 5.
  struct Case {
    int32_t zoom;
    float y0, y1, sy;
    float size;
  } cases[] = {{1, 10, 10.3f, 1, 1.0f}, {1, 10, 15, 1, 5}, {2, 10, 15, 1, 10},
               {1, 10, 15, 2, 10}, {0, 10, 11, 1, 1.0f}, {1, 15, 10, 1, 5}};
  for (const Case& c : cases) {
    TestStroke s;
    s->bbox[0] = 0;
    // Entries 1 and 3 of the box are its two y values; only these vary from row to row.
    s->bbox[1] = c.y0;
    s->bbox[2] = 4;
    s->bbox[3] = c.y1;
    p_setStrokeChannelValue(&s->chSY, c.sy);
    PaintZoomNumeric.Value = c.zoom;
    EXPECT_FLOAT_EQ(p_getTextSubdivisionSize(s.get()), c.size) << c.zoom << " " << c.y1;
  }
}

}  // namespace
