// The brush and stroke attribute controls: the descriptors' starts, ranges and steps, the
// brush values that reach the selected strokes only on the graphics page's release, the live
// stroke edit with its release that leaves one undo step, and the stroke selection by number
// with wrap-around.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "channels/channel.h"
#include "paint/brushset.h"
#include "paint/canvas_dispatch.h"
#include "paint/correct.h"
#include "paint/controls.h"
#include "paint/geometry.h"
#include "paint/geometry_mode.h"
#include "paint/modes.h"
#include "paint/palette.h"
#include "paint/roll.h"
#include "paint/stroke_args.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_undo.h"
#include "tests/paint/brushset_fixture.h"
#include "tests/paint/show_fixture.h"

namespace {

using paint_test::Keep;
using frame_screen::Bytes;

// Compares the numeric control records with a fixed table, then drives the control callbacks over
// three strokes and reads the outcome back from the strokes' channels. A test writes a control's
// value first and then calls its changed function with reason 0, 1 or 2, which play the start, the
// move and the release of a drag. The middle stroke starts out selected, so its neighbours show
// whether an edit spreads too far. Controls, modes and the stroke list are globals shared with
// other tests, so the fixture saves them before it changes them.
TEST(AttributeDescriptors, StartRangeAndStepOfEveryControl) {
  struct Case {
    const char* name;
    const NumericRecord* r;
    // Picks FloatValue, FloatMin and FloatMax over Value, Min and Max; Step is one field read for
    // both kinds.
    bool floating;
    double start, min, max, step;
  };
  // The start column is compared with the live value of each record, so a test that changes a
  // control and does not put it back makes its row fail here.
  const Case cases[] = {
      {"BrushSize", &BrushSizeNumeric, false, 100, 1, 512, 1},
      {"BrushRate", &BrushRateNumeric, false, 90, 1, 100, 1},
      {"BrushPressure", &BrushPressureNumeric, false, 100, 0, 100, 1},
      {"BrushNoise", &BrushNoiseNumeric, false, 100, 0, 100, 1},
      {"BrushJitter", &BrushJitterNumeric, false, 100, 0, 100, 1},
      {"BrushDirection", &BrushDirectionNumeric, false, 100, 0, 100, 1},
      {"BrushRoll", &BrushRollNumeric, false, 100, 0, 100, 1},
      {"BrushColor", &BrushColorNumeric, false, 100, 0, 100, 1},
      {"PaintMask", &PaintMaskNumeric, false, 100, 0, 100, 1},
      {"PaintRollX", &PaintRollXNumeric, false, 0, -500, 500, 1},
      {"PaintRollY", &PaintRollYNumeric, false, 0, -500, 500, 1},
      {"PaintShiftX", &PaintShiftXNumeric, false, 0, -500, 500, 1},
      {"PaintShiftY", &PaintShiftYNumeric, false, 0, -500, 500, 1},
      {"TransformTX", &paintGeometryTransformTXNumeric, true, 0, -10000, 10000, 1},
      {"TransformTY", &paintGeometryTransformTYNumeric, true, 0, -10000, 10000, 1},
      {"TransformRZ", &paintGeometryTransformRZNumeric, true, 0, -10000, 10000, 1},
      {"TransformSX", &paintGeometryTransformSXNumeric, true, 1, -10000, 10000, 0.01},
      {"TransformSY", &paintGeometryTransformSYNumeric, true, 1, -10000, 10000, 0.01},
      {"ShadScaleX", &paintGeometryShadScaleXNumeric, true, 1, -10000, 10000, 0.01},
      {"ShadScaleY", &paintGeometryShadScaleYNumeric, true, 1, -10000, 10000, 0.01},
      {"WireWidth", &paintGeometryWireWidthNumeric, false, 2, 1, 255, 1},
      {"TextSize", &paintGeometryTextSizeNumeric, false, 50, 1, 2000, 1},
      {"TextKern", &paintGeometryTextKernNumeric, false, 0, -1000, 1000, 1},
      {"TextItalize", &paintGeometryTextItalizeNumeric, false, 0, -60, 60, 1},
      {"ShadShearX", &paintGeometryShadShearXNumeric, false, 0, -1000, 1000, 1},
      {"ShadShearY", &paintGeometryShadShearYNumeric, false, 0, -1000, 1000, 1},
      {"ShadSoftness", &paintGeometryShadSoftnessNumeric, false, 0, 0, 200, 1},
      {"ShadColour", &paintGeometryShadColourNumeric, false, 100, 0, 100, 1},
      {"EmbossOffset", &paintGeometryEmbossOffsetNumeric, false, 2, 0, 10, 1},
      {"EmbossLdir", &paintGeometryEmbossLdirNumeric, false, 1, 0, 7, 1},
      {"StartFrame", &paintGeometryStartFrameNumeric, false, 1, -90000, 90000, 1},
      {"EndFrame", &paintGeometryEndFrameNumeric, false, 90000, -90000, 90000, 1},
      {"FillRange", &FillRangeNumeric, false, 50, 1, 256, 1},
      {"FillSoftness", &FillSoftnessNumeric, false, 100, 0, 100, 1},
      {"PaintAutoGain", &PaintAutoGainNumeric, false, 100, 0, 1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NumericRecord& r = *c.r;
    // Widening to double is exact for int32 and float alike, so one table serves both and exact
    // equality holds for whole numbers such as -10000.
    EXPECT_EQ(c.floating ? double(r.FloatValue) : double(r.Value), c.start);
    EXPECT_EQ(c.floating ? double(r.FloatMin) : double(r.Min), c.min);
    EXPECT_EQ(c.floating ? double(r.FloatMax) : double(r.Max), c.max);
    // A step of 0.01 has no exact binary form, so the expected double is narrowed to float and
    // compared with a small tolerance.
    EXPECT_FLOAT_EQ(r.Step, float(c.step));
  }
}

// Three strokes on the graphics page, the second selected, stroke editing off.
class AttributeControls : public show_test::ShowScreen {
 protected:
  // These members are built before SetUp and destroyed after TearDown, so the earlier list pointer
  // is held for as long as the test's own strokes exist.
  Keep<PaintStroke*> kstrokes{paintStrokes}, kcurrent{currentPaintStroke};
  Keep<int32_t> kmenu{PaintMenu}, kedit{paintGeometryEditType}, kall{paintGeometryAll},
      kpress{BrushPressureNumeric.Value}, kwire{paintGeometryWireWidthNumeric.Value}, kdt{paintGeometryDisplayType},
      kgm{paintGeometryMenu};
  // The whole record is kept, not just its value, because a selection step also writes Max.
  Keep<NumericRecord> ksel{paintGeometrySelectionNumeric};
  // Plain pointers into the list at paintStrokes; the list is what TearDown disposes, so nothing
  // is freed through this array.
  PaintStroke* s_[3] = {};
  // The menu refresh from a selected stroke writes the brush, medium, filter and shape settings.
  std::vector<brushset_test::KeepBytes> keeps_;

  // Records the address and size of each argument. Binding by reference makes that the global
  // itself rather than a copy; for a pointer variable only the pointer is kept, not what it points
  // to.
  template <class... T>
  void keep(T&... v) {
    (keeps_.emplace_back(static_cast<void*>(&v), sizeof v), ...);
  }
  // Saving runs before the base SetUp and before any stroke is made, so the bytes kept are those
  // from before the fixture changed anything.
  void SetUp() override {
    keep(BrushSizeNumeric, BrushRateNumeric, BrushPressureNumeric, BrushNoiseNumeric, BrushJitterNumeric,
         BrushDirectionNumeric, BrushRollNumeric, BrushColorNumeric, PaintMaskNumeric, FillRangeNumeric,
         FillSoftnessNumeric);
    keep(BrushSizeSource, BrushRateSource, BrushPressureSource, BrushNoiseSource, BrushJitterSource,
         BrushDirectionSource, BrushRollSource, BrushColorSource, BrushColorTmpSource, PaintBrush);
    keep(GeometryBrushArg, GeometryBrushArgInitialised, PaintMedium, PaintDisplayMedium, PaintCustomMedium,
         PaintFilter, PaintFilterName, PaintLibraryFilterName, paintCorrectPasteName, PaintColor);
    keep(PaintFillColourSpace, PaintFillChannelR, PaintFillChannelG, PaintFillChannelB, PaintFillChannelU,
         PaintFillChannelY, PaintFillChannelV);
    keep(paintGeometryType, paintGeometryIconType, paintGeometryGradient, paintLineGeometryDrawType,
         paintGeometryDrawType, paintGeometryShapeInterpType, paintGeometryInterpType, paintGeometryOpenPoly,
         paintGeometryDropShadow, paintGeometryExtrudeColour, paintGeometryPasteBlendType);
    keep(paintGeometryTransformTXNumeric, paintGeometryTransformTYNumeric, paintGeometryTransformRZNumeric,
         paintGeometryTransformSXNumeric, paintGeometryTransformSYNumeric, paintGeometryStartFrameNumeric,
         paintGeometryEndFrameNumeric, paintGeometryPolyPointsNumeric, paintGeometryTextSizeNumeric,
         paintGeometryTextKernNumeric, paintGeometryTextItalizeNumeric);
    keep(paintGeometryShadShearXNumeric, paintGeometryShadShearYNumeric, paintGeometryShadColourNumeric,
         paintGeometryShadSoftnessNumeric, paintGeometryEmbossLdirNumeric, paintGeometryEmbossOffsetNumeric,
         paintGeometryShadScaleXNumeric, paintGeometryShadScaleYNumeric, paintGeometryTextString,
         paintGeometryTextFont);
    keep(currentShowPoint, paintSubMenu, currentTransformX, currentTransformY);
    ShowScreen::SetUp();
    // Starts an empty list, so stroke numbers 1 to 3 mean exactly the strokes added below.
    paintStrokes = nullptr;
    // The loop variable is a reference to the pointer, so each new stroke is stored in s_.
    for (PaintStroke*& s : s_) {
      s = p_addStroke(&paintStrokes, 0, 0, 4, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, nullptr, nullptr);
      // A null stroke ends SetUp before it is dereferenced; GoogleTest then skips the test body
      // but still runs TearDown.
      ASSERT_NE(s, nullptr);
      s->start_frame = 1, s->end_frame = 100;
    }
    s_[1]->selected = 1;
    PaintMenu = 1;
    paintGeometryMenu = 1;
    // Edit type 0 is editing off; tests that need live edits set 2 themselves.
    paintGeometryEditType = 0;
    paintGeometryAll = 0;
    paintGeometryDisplayType = 0;
  }
  // The strokes go first, while paintStrokes still heads the test's list. The saved bytes are
  // released last, after the base TearDown has finished with the globals.
  void TearDown() override {
    p_disposeAllStrokes(&paintStrokes, 0);
    ShowScreen::TearDown();
    keeps_.clear();
  }
  // NAN equals nothing, itself included, so a stroke without the channel fails every EXPECT_EQ
  // instead of passing by chance.
  static float value(ChannelStruct* c) { return c ? ChGetCurrentValue(c) : NAN; }
  // One digit per stroke in list order: "010" means only the middle one is selected.
  std::string selected() const {
    std::string v;
    for (PaintStroke* s = paintStrokes; s; s = s->next) v += s->selected ? '1' : '0';
    return v;
  }
};

TEST_F(AttributeControls, BrushPressureReachesTheSelectedStrokesOnlyOnTheGraphicsPagesRelease) {
  const float before = value(s_[1]->chBrushPressure);
  const Bytes canvas = b_[Destination], mask = b_[Mask];
  // Picks a value that differs from the stroke's, 41 if it already holds 40, so a stray write
  // cannot go unnoticed.
  BrushPressureNumeric.Value = before == 40 ? 41 : 40;
  const float want = float(BrushPressureNumeric.Value);
  PaintMenu = 0;
  for (int32_t reason : {0, 1, 2, 3}) BrushPressureChanged(reason);
  EXPECT_EQ(BrushPressureNumeric.Value, int32_t(want));
  // One starting value serves for all three strokes because they were created with the same
  // arguments.
  for (PaintStroke* s : s_) EXPECT_EQ(value(s->chBrushPressure), before);
  EXPECT_TRUE(b_[Destination] == canvas);
  EXPECT_TRUE(b_[Mask] == mask);

  PaintMenu = 1;
  paintGeometryEditType = 2;
  BrushPressureChanged(0);
  BrushPressureChanged(1);
  // Unlike the wire width, pressure does not follow the drag: reasons 0 and 1 leave the channel as
  // it was.
  EXPECT_EQ(value(s_[1]->chBrushPressure), before);
  BrushPressureChanged(2);
  EXPECT_EQ(value(s_[1]->chBrushPressure), want);
  EXPECT_EQ(value(s_[0]->chBrushPressure), before);
  EXPECT_EQ(value(s_[2]->chBrushPressure), before);
}

TEST_F(AttributeControls, TheDragIsLiveAndTheReleaseLeavesOneUndoStep) {
  const float before = value(s_[1]->chWireWidth);
  // The offsets 7 and 9 tell the stages apart: from a width of 2, the drag gives 9 and then 11.
  paintGeometryWireWidthNumeric.Value = int32_t(before) + 7;
  // Without stroke editing nothing follows the control.
  PaintStrokeNumericChanged(0, PaintChangeWireWidth);
  PaintStrokeNumericChanged(1, PaintChangeWireWidth);
  EXPECT_EQ(value(s_[1]->chWireWidth), before);
  EXPECT_EQ(PaintEditBackgroundFetched, 0);

  paintGeometryEditType = 2;
  PaintStrokeNumericChanged(0, PaintChangeWireWidth);
  // The first call of a drag both fetches the background and applies the value.
  EXPECT_EQ(PaintEditBackgroundFetched, 1);
  EXPECT_EQ(value(s_[1]->chWireWidth), before + 7);
  paintGeometryWireWidthNumeric.Value = int32_t(before) + 9;
  PaintStrokeNumericChanged(1, PaintChangeWireWidth);
  EXPECT_EQ(value(s_[1]->chWireWidth), before + 9);
  EXPECT_EQ(value(s_[0]->chWireWidth), before);
  PaintStrokeNumericChanged(2, PaintChangeWireWidth);
  EXPECT_EQ(value(s_[1]->chWireWidth), before + 9);
  // The release clears the flag, so the next drag fetches again.
  EXPECT_EQ(PaintEditBackgroundFetched, 0);
  // The release's update kept the state from before the drag: one undo takes it back.
  p_undoStroke(&paintStrokes);
  // Landing on the starting width, not on the +7 of the first call, shows that the moves left no
  // undo steps of their own.
  EXPECT_EQ(value(s_[1]->chWireWidth), before);
}

// The brush-colour and mask controls follow the drag in the selected strokes and fetch their
// background afresh for every drag.
TEST_F(AttributeControls, ColourAndMaskControlsFollowTheDragAndFetchAgainNextDrag) {
  Keep<int32_t> kcolour{BrushColorNumeric.Value}, kmask{PaintMaskNumeric.Value};
  struct Case {
    const char* name;
    void (*changed)(int32_t);
    int32_t* value;
    // A pointer to member, so one row can read the same channel from the selected stroke and from
    // an unselected one.
    ChannelStruct* PaintStroke::*channel;
    int32_t* fetched;
  };
  const Case cases[] = {
      {"colour", BrushColorChanged, &BrushColorNumeric.Value, &PaintStroke::chBrushColor,
       &PaintColourEditBackgroundFetched},
      {"mask", PaintMaskNumericChanged, &PaintMaskNumeric.Value, &PaintStroke::chMaskA, &PaintMaskEditBackgroundFetched},
  };
  paintGeometryEditType = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float other = value(s_[0]->*c.channel);
    // Two full drags per control: the flag must go 1, 0, 1, 0, which a background fetched only
    // once would not do.
    for (int32_t v : {37, 64}) {
      *c.value = v;
      c.changed(0);
      EXPECT_EQ(*c.fetched, 1);
      c.changed(1);
      // The channel holds the control's number unscaled, 37 as 37.0.
      EXPECT_EQ(value(s_[1]->*c.channel), float(v));
      c.changed(2);
      EXPECT_EQ(value(s_[1]->*c.channel), float(v));
      EXPECT_EQ(*c.fetched, 0);
    }
    EXPECT_EQ(value(s_[0]->*c.channel), other);
  }
}

TEST_F(AttributeControls, SelectionStepsWrapAroundAndSwitchStrokeEditingOn) {
  paintGeometrySelectionNumeric.Value = 3;
  PaintIncSelection();
  EXPECT_EQ(paintGeometrySelectionNumeric.Value, 1);
  // The step sets Max to the number of strokes in the list, which is where the wrap from 3 to 1
  // happens.
  EXPECT_EQ(paintGeometrySelectionNumeric.Max, 3);
  EXPECT_EQ(selected(), "100");
  EXPECT_EQ(paintGeometryEditType, 2);
  PaintDecSelection();
  EXPECT_EQ(paintGeometrySelectionNumeric.Value, 3);
  EXPECT_EQ(selected(), "001");
  PaintDecSelection();
  EXPECT_EQ(paintGeometrySelectionNumeric.Value, 2);
  EXPECT_EQ(selected(), "010");

  // With every stroke selected a step selects one stroke alone.
  paintGeometryAll = 1;
  for (PaintStroke* s : s_) s->selected = 1;
  // The number was 2 before this step, so it moves on to 3 and the last stroke is the one left
  // selected.
  PaintIncSelection();
  EXPECT_EQ(paintGeometryAll, 0);
  EXPECT_EQ(selected(), "001");

  // The field's release selects the stroke it names.
  paintGeometrySelectionNumeric.Value = 1;
  paintGeometrySelectionChanged(2);
  EXPECT_EQ(selected(), "100");
  // Numbers count from 1, so 1 names the list head, which also becomes the current stroke.
  EXPECT_EQ(currentPaintStroke, s_[0]);

  // Without strokes the steps change nothing.
  PaintStroke* list = paintStrokes;
  // The list is only set aside; it must be put back before the test ends, or TearDown would find
  // no strokes to dispose.
  paintStrokes = nullptr;
  PaintIncSelection();
  EXPECT_EQ(paintGeometrySelectionNumeric.Value, 1);
  paintStrokes = list;
}

}  // namespace
