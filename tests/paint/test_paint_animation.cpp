// Paint animation: the "Paint" root and its editor, the frame evaluation, the value drag and the
// keypad entry on the current channel with the whole-curve edits, the redraw after a change,
// the edit-mode hot keys and the animation menu items.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "base/error.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "paint/animation.h"
#include "paint/brushedit.h"
#include "paint/entry.h"
#include "paint/geometry_mode.h"
#include "paint/modes.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "platform/irisgl/internal.h"
#include "shell/numeric.h"
#include "tests/paint/pen_fixture.h"
#include "tests/paint/stroke_list_fixture.h"

namespace {

using paint_test::Keep;
using paint_test::PenSample;
using paint_test::ScriptedPen;

// The module's editor and root, made once as paint start-up does, with three leaves of a stroke
// under the root: "scale x", "sx" (both clipped to -5 .. 5) and "rotation".
class PaintAnimation : public paint_test::PenFixture {
 protected:
  Keep<int32_t> kmenu{PaintMenu}, kauto{paintGeometryAutoKey}, kmode{paintGeometryAnimEditMode};
  Keep<NumericRecord> kframe{PaintFrameNumeric};
  ChannelStruct* stroke_ = nullptr;
  ChannelStruct *scaleX_ = nullptr, *sx_ = nullptr, *rotation_ = nullptr;

  static void SetUpTestSuite() {
    PenFixture::SetUpTestSuite();
    if (!PaintChe) PaintAnimationInit();
  }
  void SetUp() override {
    PenFixture::SetUp();
    PaintMenu = 0;
    paintGeometryAutoKey = 0;
    PaintFrameNumeric.Value = 10;
    stroke_ = ChAllocate("stroke 1");
    ChSetFather(stroke_, PaintChn);
    for (auto [leaf, name] : {std::pair{&scaleX_, "scale x"}, {&sx_, "sx"}, {&rotation_, "rotation"}}) {
      *leaf = ChAllocate(name);
      ChSetFather(*leaf, stroke_);
    }
    ChSetValueClipping(scaleX_, 1, -5.0f, 5.0f);
    ChSetValueClipping(sx_, 1, -5.0f, 5.0f);
    PaintAnimationEditing = 0;
    CeSetEditMode(PaintChe, 0);
  }
  void TearDown() override {
    NumericEnd();
    CeSetCurrentChannel(PaintChe, nullptr);
    ChCutChildFromParent(stroke_);
    ChDispose(&stroke_);
    PenFixture::TearDown();
  }
  static void keyAt(ChannelStruct* c, float frame, float value) {
    ChSetValue(c, value);
    ChKey(c, frame, 1);
  }
  // A press at x 100 with full pressure, then the pen at each of `xs` pressed, then up.
  static void drag(std::initializer_list<int16_t> xs) {
    ScriptedPen::script.push_back({100, 50, 1000});
    for (int16_t x : xs) ScriptedPen::script.push_back({x, 50, 1000});
    ScriptedPen::script.push_back({xs.size() ? *(xs.end() - 1) : int16_t(100), 50, 0});
    PaintAnimationValueUpdate(PaintChe);
  }
};

TEST_F(PaintAnimation, InitMadeTheRootUnderTheEditor) {
  ASSERT_NE(PaintChe, nullptr);
  ASSERT_NE(PaintChn, nullptr);
  EXPECT_STREQ(ChGetName(PaintChn), "Paint");
  EXPECT_EQ(ChGetFather(PaintChn), CeGetChannel(PaintChe));
  EXPECT_EQ(ChGetInterpType(PaintChn), 2);
  EXPECT_EQ(CeGetPrefFlag(PaintChe, 6), 1);
  EXPECT_EQ(PaintCheCanvas, CeGetSplineCanvas(PaintChe));
}

// Paint starts up again in the same run (a second start-up, or a test program's later suite):
// the editor and its root stay, with the strokes' channels under them, the root under the
// editor once, and the settings are made again.
TEST_F(PaintAnimation, ASecondInitKeepsTheEditorAndItsRoot) {
  ChannelEditorStruct* editor = PaintChe;
  ChannelStruct* root = PaintChn;
  paintGeometryAnimEditMode = 3;
  CeSetPrefFlag(PaintChe, 6, 0);
  PaintAnimationInit();
  EXPECT_EQ(PaintChe, editor);
  EXPECT_EQ(PaintChn, root);
  EXPECT_EQ(PaintCheCanvas, CeGetSplineCanvas(PaintChe));
  EXPECT_EQ(ChGetFather(stroke_), PaintChn);
  EXPECT_EQ(ChGetFather(rotation_), stroke_);
  ChannelStruct* top = CeGetChannel(PaintChe);
  EXPECT_EQ(ChGetChild(top), PaintChn);
  EXPECT_EQ(ChGetBrother(PaintChn), nullptr);
  EXPECT_EQ(CeGetEditMode(PaintChe), 3);
  EXPECT_EQ(CeGetPrefFlag(PaintChe, 6), 1);
}

// Setting the frame with evaluation gives every leaf its curve's value there; without, the
// values stay; the root's update callback does the same for a leaf and leaves a group alone.
TEST_F(PaintAnimation, FrameEvaluationSetsEveryLeaf) {
  keyAt(rotation_, 0, 0), keyAt(rotation_, 20, 40);
  keyAt(sx_, 0, 1), keyAt(sx_, 20, 3);
  ChSetValue(rotation_, -7), ChSetValue(sx_, -2);
  PaintAnimationSetFrame(10, 0);
  EXPECT_EQ(CeGetCurrentFrame(PaintChe), 10);
  EXPECT_EQ(ChGetCurrentValue(rotation_), -7);
  PaintAnimationSetFrame(10, 1);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(rotation_), ChGetInterpolatedValue(rotation_, 10));
  EXPECT_FLOAT_EQ(ChGetCurrentValue(sx_), ChGetInterpolatedValue(sx_, 10));
  Paint_UpdateCallback(rotation_, 20);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(rotation_), 40);
  Paint_UpdateCallback(stroke_, 0);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(sx_), ChGetInterpolatedValue(sx_, 10));
}

// A drag at full pressure: one pixel between two samples halves to nothing, four pixels move
// the value by two steps, 0.01 each on the scale channels and 1 on the others; with auto-key
// off the key at the current frame follows, with auto-key on a key is set there.
TEST_F(PaintAnimation, ValueDragStepsByPressureAndChannel) {
  struct Case {
    ChannelStruct* channel;
    std::initializer_list<int16_t> xs;
    float change;
  } cases[] = {{scaleX_, {101}, 0.0f},  {scaleX_, {104}, 0.02f},  {sx_, {104, 108}, 0.04f},
               {rotation_, {101}, 0.0f}, {rotation_, {104}, 2.0f}, {rotation_, {96}, -2.0f}};
  for (const Case& c : cases) {
    ChannelStruct* channel = c.channel;
    SCOPED_TRACE(std::string(ChGetName(channel)) + " " + std::to_string(*(c.xs.end() - 1)));
    ChClear(channel);
    keyAt(channel, 10, 1.0f);
    CeSetCurrentChannel(PaintChe, channel);
    drag(c.xs);
    EXPECT_NEAR(ChGetCurrentValue(channel), 1.0f + c.change, 1e-6);
    EXPECT_NEAR(ChGetInterpolatedValue(channel, 10), 1.0f + c.change, 1e-6);
  }
  paintGeometryAutoKey = 1;
  ChClear(rotation_);
  ChSetValue(rotation_, 3);
  CeSetCurrentChannel(PaintChe, rotation_);
  drag({108});
  EXPECT_EQ(ChGetSize(rotation_), 1);
  EXPECT_NEAR(ChGetInterpolatedValue(rotation_, 10), 7.0f, 1e-6);
}

// A click opens the keypad: in the whole-curve modes 6 to 8 at 0 without limits, in the others
// at the channel's value between its clip limits.
TEST_F(PaintAnimation, ClickOpensTheKeypadByMode) {
  CeSetCurrentChannel(PaintChe, scaleX_);
  ChSetValue(scaleX_, 2.5f);
  struct Case {
    int32_t mode;
    float value, lo, hi;
  } cases[] = {{6, 0, -FLT_MAX, FLT_MAX}, {7, 0, -FLT_MAX, FLT_MAX}, {8, 0, -FLT_MAX, FLT_MAX},
               {0, 2.5f, -5, 5},          {1, 2.5f, -5, 5},          {3, 2.5f, -5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CeSetEditMode(PaintChe, c.mode);
    PaintAnimationValueNumeric = {};
    ScriptedPen::script.push_back({100, 50, 0});
    PaintAnimationValueUpdate(PaintChe);
    EXPECT_EQ(NumericActive, 1);
    EXPECT_EQ(PaintAnimationValueNumeric.FloatValue, c.value);
    EXPECT_EQ(PaintAnimationValueNumeric.FloatMin, c.lo);
    EXPECT_EQ(PaintAnimationValueNumeric.FloatMax, c.hi);
    EXPECT_EQ(NumericAddress, &PaintAnimationValueNumeric);
    NumericEnd();
  }
}

// The keypad's end in the whole-curve modes: 6 offsets the keys' values, 8 scales them about
// 0, 7 scales the key frames about the first key; an amount of 0 and the other codes change
// nothing. In the other modes the value is set and keyed or the key moved.
TEST_F(PaintAnimation, KeypadEndEditsTheWholeCurve) {
  const float frames[] = {4, 10, 16}, values[] = {1, -2, 3};
  auto keyed = [&] {
    ChClear(rotation_);
    for (int i = 0; i < 3; ++i) keyAt(rotation_, frames[i], values[i]);
  };
  struct Case {
    int32_t mode;
    float amount;
    int32_t code;
    float frame[3], value[3];
  } cases[] = {
      {6, 2.5f, NUMERIC_ENDED, {4, 10, 16}, {3.5f, 0.5f, 5.5f}},
      {8, -2.0f, NUMERIC_ENDED, {4, 10, 16}, {-2, 4, -6}},
      {7, 0.5f, NUMERIC_ENDED, {4, 7, 10}, {1, -2, 3}},
      {6, 0.0f, NUMERIC_ENDED, {4, 10, 16}, {1, -2, 3}},
      {6, 2.5f, NUMERIC_DRAG_END, {4, 10, 16}, {1, -2, 3}},
  };
  CeSetCurrentChannel(PaintChe, rotation_);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.amount) + " " + std::to_string(c.code));
    keyed();
    CeSetEditMode(PaintChe, c.mode);
    PaintAnimationEditing = 0;
    PaintAnimationValueNumeric.FloatValue = c.amount;
    PaintAnimationValueEntered(c.code);
    ASSERT_EQ(ChGetSize(rotation_), 3);
    for (int i = 0; i < 3; ++i) {
      const ChKeyStruct* k = ChGetKeyFromIndex(rotation_, i);
      EXPECT_NEAR(ChKeyGetFrame(k), c.frame[i], 1e-5) << i;
      EXPECT_NEAR(ChKeyGetValue(k), c.value[i], 1e-5) << i;
    }
    EXPECT_EQ(PaintAnimationEditing, 1);
    PaintAnimationValueEntered(NUMERIC_OPENED);
    EXPECT_EQ(PaintAnimationEditing, 0);
  }
  // Mode 0: a drag step sets the value only; the end moves the key at the current frame.
  keyed();
  CeSetEditMode(PaintChe, 0);
  PaintAnimationValueNumeric.FloatValue = 9;
  PaintAnimationValueEntered(NUMERIC_DRAG_STEP);
  EXPECT_EQ(ChGetCurrentValue(rotation_), 9);
  EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(rotation_, 1)), -2);
  PaintAnimationValueEntered(NUMERIC_ENDED);
  EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(rotation_, 1)), 9);
  // The starting value is the one of the edit's first change.
  PaintAnimationValueEntered(NUMERIC_OPENED);
  CeSetEditMode(PaintChe, 6);
  PaintAnimationValueNumeric.FloatValue = 1;
  PaintAnimationValueEntered(NUMERIC_DRAG_STEP);
  PaintAnimationValueNumeric.FloatValue = 5;
  PaintAnimationValueEntered(NUMERIC_ENDED);
  EXPECT_NEAR(ChKeyGetValue(ChGetKeyFromIndex(rotation_, 0)), 2.0f, 1e-6);
}

// The canvas is redrawn on every change of the current value and once more after it stopped;
// another channel or none, or a group, asks for nothing.
TEST_F(PaintAnimation, AnUnchangedValueRedrawsOnceMoreThenNot) {
  CeSetCurrentChannel(PaintChe, sx_);
  ChSetValue(sx_, 1);
  int32_t settled = 0;
  struct Step {
    ChannelStruct* last;
    float lastValue, value;
    int32_t changed, settled;
  };
  const Step steps[] = {{nullptr, 0, 1, 1, 0}, {sx_, 0, 1, 1, 0}, {sx_, 1, 1, 1, 1},
                        {sx_, 1, 1, 0, 1},     {sx_, 1, 2, 1, 0}, {sx_, 2, 2, 1, 1},
                        {sx_, 2, 2, 0, 1},     {rotation_, 2, 2, 0, 1}};
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    ChSetValue(sx_, s.value);
    EXPECT_EQ(PaintAnimationValueChanged(PaintChe, s.last, s.lastValue, &settled), s.changed);
    EXPECT_EQ(settled, s.settled);
  }
  CeSetCurrentChannel(PaintChe, stroke_);
  EXPECT_EQ(PaintAnimationValueChanged(PaintChe, nullptr, 0, &settled), 0);
  CeSetCurrentChannel(PaintChe, nullptr);
  EXPECT_EQ(PaintAnimationValueChanged(PaintChe, nullptr, 0, &settled), 0);
  EXPECT_EQ(PaintAnimationValueChanged(nullptr, nullptr, 0, &settled), 0);
}

// Held-key masks choose the edit mode (setting and editor), and the mode the cursor glyph.
TEST_F(PaintAnimation, GhostMasksGiveModesAndGlyphs) {
  struct Case {
    Device key;
    int32_t mask, mode;
    int16_t glyph;
  } cases[] = {{AKEY, 0x8, 1, 18},      {BKEY, 0x10, 4, -1},        {CKEY, 0x20, 11, -1},
               {DKEY, 0x40, 2, 19},     {ZEROKEY, 0x400, 0, 20},    {SEMICOLONKEY, 0x1000, 9, 14},
               {SKEY, 0x4000, 3, -1},   {UKEY, 0x10000, 5, -1},     {ZKEY, 0x100000, 10, 15},
               {SPACEKEY, 0x200000, 9, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(PaintAnimationModeForKeys(c.mask), c.mode);
    CeSetEditMode(PaintChe, 7);
    irisgl::detail::pushEvent(c.key, 1);
    PaintAnimationChannelEditGhost(0);
    irisgl::detail::pushEvent(c.key, 0);
    EXPECT_EQ(CeGetEditMode(PaintChe), c.mode);
    EXPECT_EQ(paintGeometryAnimEditMode, c.mode);
    EXPECT_EQ(BrushEditGlyphForMode(c.mode), c.glyph);
  }
  // Two keys at once, or none, leave the mode.
  CeSetEditMode(PaintChe, 7);
  irisgl::detail::pushEvent(AKEY, 1);
  irisgl::detail::pushEvent(BKEY, 1);
  PaintAnimationChannelEditGhost(0);
  irisgl::detail::pushEvent(AKEY, 0);
  irisgl::detail::pushEvent(BKEY, 0);
  PaintAnimationChannelEditGhost(0);
  EXPECT_EQ(CeGetEditMode(PaintChe), 7);
}

// The menu items on the current channel and the tree.
TEST_F(PaintAnimation, MenuItemsEditTheChannels) {
  keyAt(rotation_, 0, 1), keyAt(rotation_, 20, 5);
  keyAt(sx_, 0, 2);
  ChSetDefaultValue(rotation_, 0.5f);
  // Without a current channel the reset of the selection changes nothing.
  resetSelectAnim();
  EXPECT_EQ(ChGetSize(rotation_), 2);
  nextAnim();
  previousAnim();
  EXPECT_EQ(ChGetSize(rotation_), 2);
  EXPECT_EQ(ChGetSize(sx_), 1);

  CeSetCurrentChannel(PaintChe, rotation_);
  ChSetExtrapType(rotation_, 1);
  paintGeometryAnimInterp = 0;
  paintGeometryAnimInterpChanged();
  EXPECT_EQ(ChGetInterpType(rotation_), 0);
  resetSelectAnim();
  EXPECT_EQ(ChGetSize(rotation_), 0);
  EXPECT_EQ(ChGetCurrentValue(rotation_), 0.5f);
  EXPECT_EQ(ChGetInterpType(rotation_), 2);
  EXPECT_EQ(ChGetExtrapType(rotation_), 0);
  EXPECT_EQ(ChGetSize(sx_), 1);
  undoAnim();
  EXPECT_EQ(ChGetSize(rotation_), 2);

  // With auto-key on the reset keys the default at the paint frame; the whole tree resets.
  paintGeometryAutoKey = 1;
  resetAllAnim();
  EXPECT_EQ(ChGetSize(sx_), 1);
  EXPECT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(sx_, 0)), 10);
  EXPECT_EQ(ChGetSize(rotation_), 1);
  EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(rotation_, 0)), 0.5f);

  // Set key keys the selected leaves at the editor's frame.
  ChClear(PaintChn);
  ChSetSelected(rotation_, 1);
  ChSetSelected(sx_, 0);
  ChSetSelected(scaleX_, 0);
  CeSetCurrentFrame(PaintChe, 7);
  setKeyAnim();
  EXPECT_EQ(ChGetSize(rotation_), 1);
  EXPECT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(rotation_, 0)), 7);
  EXPECT_EQ(ChGetSize(sx_), 0);
  ChSetSelected(rotation_, 0);

  trackAnim = 1;
  trackAnimChanged();
  EXPECT_EQ(CeGetCurrentCanvas(PaintChe), CeGetTrackCanvas(PaintChe));
  trackAnim = 0;
  trackAnimChanged();
  EXPECT_EQ(CeGetCurrentCanvas(PaintChe), CeGetSplineCanvas(PaintChe));
}

// The editor shows the selected strokes' channels, rebuilt at every selection: an undo copy
// taken with one stroke shown goes back to that stroke alone, when it is shown again.
TEST_F(PaintAnimation, UndoAfterTheSelectionChangedLeavesTheOtherStroke) {
  Keep<ChannelStruct*> kgeo{geometryChannel};
  Keep<PaintStroke*> kstrokes{paintStrokes};
  geometryChannel = nullptr;  // what earlier tests left there is not this test's to free
  PaintStroke* list = nullptr;
  PaintStroke* a = stroke_list_test::appendNew(&list, "a");
  PaintStroke* b = stroke_list_test::appendNew(&list, "b");
  keyAt(a->chTX, 1, 3);
  keyAt(b->chTX, 1, 7), keyAt(b->chTX, 5, 8);
  paintStrokes = list;
  auto show = [&](PaintStroke* only) {
    a->selected = only == a, b->selected = only == b;
    p_updateGeometryAnimation();
  };
  show(a);
  CeSetCurrentChannel(PaintChe, a->chTX);
  resetSelectAnim();
  ASSERT_EQ(ChGetSize(a->chTX), 0);
  show(b);
  CeSetCurrentChannel(PaintChe, b->chTX);
  undoAnim();
  ASSERT_EQ(ChGetSize(b->chTX), 2) << "b keeps its own keys";
  EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(b->chTX, 0)), 7);
  EXPECT_EQ(ChGetSize(a->chTX), 0) << "a is not shown";
  show(a);
  undoAnim();
  ASSERT_EQ(ChGetSize(a->chTX), 1) << "shown again, a gets its keys back";
  EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(a->chTX, 0)), 3);
  ChCutLink(PaintChn);
  p_freeAnimHier(&geometryChannel);
  CeSetCurrentChannel(PaintChe, nullptr);
  paintStrokes = nullptr;
  p_disposeAllStrokes(&list, 0);
}

// A press on the "geometry" row puts the editor on that group, which every rebuild of the shown
// strokes frees and makes anew: the editor is left on no channel, so Copy channel keeps what it
// held and Paste channel has nowhere to paste.
TEST_F(PaintAnimation, ARebuiltGeometryGroupLeavesTheEditorOnNoChannel) {
  Keep<ChannelStruct*> kgeo{geometryChannel};
  Keep<PaintStroke*> kstrokes{paintStrokes};
  geometryChannel = nullptr;  // what earlier tests left there is not this test's to free
  struct Case {
    const char* rebuild;
    void (*change)(PaintStroke** list);
  };
  const Case cases[] = {
      {"a stroke deselected", [](PaintStroke** list) { (*list)->next->selected = 0; }},
      {"a stroke added", [](PaintStroke** list) { stroke_list_test::appendNew(list, "c")->selected = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rebuild);
    PaintStroke* list = nullptr;
    PaintStroke* a = stroke_list_test::appendNew(&list, "a");
    PaintStroke* b = stroke_list_test::appendNew(&list, "b");
    a->selected = b->selected = 1;
    keyAt(a->chTX, 1, 3);
    keyAt(b->chTX, 1, 7), keyAt(b->chTX, 5, 8);
    paintStrokes = list;
    p_updateGeometryAnimation();
    CeSelectChannel(PaintChe, b->chTX);
    copyChannel();
    CeSelectChannel(PaintChe, geometryChannel);
    c.change(&list);
    p_updateGeometryAnimation();
    EXPECT_EQ(CeGetCurrentChannel(PaintChe), nullptr);
    copyChannel();
    EXPECT_THROW(pasteChannel(), ErrorUnwind);
    EXPECT_EQ(ChGetSize(a->chTX), 1) << "nothing pasted";
    CeSetCurrentChannel(PaintChe, a->chTX);
    pasteChannel();
    ASSERT_EQ(ChGetSize(a->chTX), 2) << "the buffer still holds b's channel";
    EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(a->chTX, 0)), 7);
    ChCutLink(PaintChn);
    p_freeAnimHier(&geometryChannel);
    CeSetCurrentChannel(PaintChe, nullptr);
    paintStrokes = nullptr;
    p_disposeAllStrokes(&list, 0);
  }
}

}  // namespace
