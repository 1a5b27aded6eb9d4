// The paint menu's reset rows (which settings each returns, and that a refusal returns none),
// the set-up page, canvas tool and edit sub-type rows, the colour-source position, the capture
// of the live settings into a stroke-argument record, the conversion row, and the canvas kept
// through a visit to the library page.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "paint/animation.h"
#include "paint/brush_library.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/brushset.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/canvas_dispatch.h"
#include "paint/canvas_loop.h"
#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/fill.h"
#include "paint/flows.h"
#include "paint/geometry.h"
#include "paint/geometry_create.h"
#include "paint/geometry_mode.h"
#include "paint/geometry_settings.h"
#include "paint/grid.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/paint_keys.h"
#include "paint/palette.h"
#include "paint/prepare.h"
#include "paint/geometry_cut.h"
#include "paint/geometry_edit.h"
#include "paint/resets.h"
#include "paint/roll.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/shapes.h"
#include "paint/show.h"
#include "paint/stroke_args.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/zoom.h"
#include "shell/cursor.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "tests/paint/brushset_fixture.h"
#include "tests/paint/frame_screen.h"
#include "tests/paint/geometry_fixture.h"
#include "tests/paint/menu_confirm.h"
#include "tests/paint/pen_fixture.h"
#include "tests/paint/stroke_list_fixture.h"
#include "tests/support/offscreen.h"

namespace {

using brushset_test::KeepBytes;
using paint_test::Keep;
using paint_test::ScriptedPen;
using frame_screen::Bytes;

// Bytes of a setting: what a test writes into it and what its reset leaves there.
template <typename T>
std::vector<uint8_t> bytesOf(const T& v) {
  // The length comes from the type, so a setting held in an int16_t gives two bytes and one held
  // in an int32_t gives four; later writes and compares through these bytes stay inside the
  // variable.
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  return {p, p + sizeof v};
}
// Gives a name as a whole N-byte array holds it: the characters, then zeros, which also supply the
// terminator, so s has to be shorter than N. Since all N bytes are compared later, a reset must
// clear what a longer old name leaves behind: writing only "None" and its terminator over "Chroma"
// would leave the last 'a' at index 5, and the setting would not count as reset.
template <size_t N>
std::vector<uint8_t> nameBytes(const char* s) {
  std::vector<uint8_t> b(N, 0);
  std::memcpy(b.data(), s, std::strlen(s));
  return b;
}

// Groups of settings, as the reset rows name them.
enum Group : unsigned {
  // One bit a group, so that a reset row can name several at once: Brush | Medium | ShowMask is 7.
  // All is the sum of the eight bits, and a new group would have to widen it. Rest holds what only
  // the reset of everything returns.
  Brush = 1, Medium = 2, ShowMask = 4, Roll = 8, Fill = 16, LineShape = 32, Auto = 64, Rest = 128,
  All = 255,
};

// One live variable, with the bytes a test writes into it and the bytes its reset should leave.
// Both vectors are as long as the variable, and their contents must differ, or a setting would
// count as changed and reset at once.
struct Setting {
  std::string name;
  unsigned group;
  void* at;
  std::vector<uint8_t> changed, reset;
};
// T is deduced from the variable and from both values, and the three must agree. That is why the
// table writes int16_t(2) for a 16-bit setting, 0x123456u for an unsigned colour and 10.0f for a
// float: a plain int there would not compile.
template <typename T>
Setting setting(const char* name, unsigned group, T& v, T changed, T reset) {
  return {name, group, &v, bytesOf(changed), bytesOf(reset)};
}
// Taking the array by reference lets the compiler read its size N from the variable itself, so
// both values are padded to the full array and the tail after the terminator is written and
// compared too.
template <size_t N>
Setting name(const char* name, unsigned group, char (&v)[N], const char* changed, const char* reset) {
  return {name, group, v, nameBytes<N>(changed), nameBytes<N>(reset)};
}

// The table behind most tests here: it is saved in SetUp, written by changeAll, read by holding
// and inGroups, and used as the set of defaults by the capture test. Each row gives the value to
// write, then the value after a reset. The text of a row is its key in the sets of names, so two
// rows with the same text would merge into one and hide a failure.
std::vector<Setting> settings() {
  return {
      setting("brush size", Brush, BrushSizeNumeric.Value, 7, 100),
      setting("brush rate", Brush, BrushRateNumeric.Value, 7, 90),
      setting("brush pressure", Brush, BrushPressureNumeric.Value, 7, 100),
      setting("brush jitter", Brush, BrushJitterNumeric.Value, 7, 100),
      setting("brush direction", Brush, BrushDirectionNumeric.Value, 7, 100),
      setting("brush roll", Brush, BrushRollNumeric.Value, 7, 100),
      setting("brush colour", Brush, BrushColorNumeric.Value, 7, 100),
      setting("size source", Brush, BrushSizeSource, 5, 1),
      setting("rate source", Brush, BrushRateSource, 5, 1),
      setting("pressure source", Brush, BrushPressureSource, 5, 2),
      setting("jitter source", Brush, BrushJitterSource, 5, 0),
      setting("direction source", Brush, BrushDirectionSource, 5, 3),
      setting("roll source", Brush, BrushRollSource, 5, 0),
      setting("colour source", Brush, BrushColorSource, 5, 0),
      setting("colour position", Brush, BrushColorTmpSource, 2, 0),
      setting("medium", Medium, PaintMedium, 3, 0),
      setting("brush", Medium, PaintBrush, int16_t(2), int16_t(0)),
      setting("custom medium", Medium, PaintCustomMedium, 3, 0),
      setting("display medium", Medium, PaintDisplayMedium, 3, 0),
      setting("filter", Medium, PaintFilter, 1, 0),
      name("filter name", Medium, PaintFilterName, "Sharpen", "Soften_medium"),
      name("library filter name", Medium, PaintLibraryFilterName, "Sharpen", "Soften_medium"),
      setting("show transparency", ShowMask, PaintShowTransp, 0, 1),
      setting("show", ShowMask, PaintShow, 1, 0),
      setting("both", ShowMask, PaintBoth, 1, 0),
      setting("mask amount", ShowMask, PaintMaskNumeric.Value, 40, 100),
      setting("reverse mask lock", ShowMask, PaintReverseMaskLock, 1, 0),
      setting("reverse mask", ShowMask, PaintReverseMask, 1, 0),
      setting("show source", ShowMask, PaintShowSource, 2, 0),
      setting("wipe medium", ShowMask, WipeMedium, 1, 0),
      setting("mask mode", ShowMask, MaskMode, 2, 0),
      setting("paint colour", ShowMask, PaintColor, 0x123456u, 0xFFFFFFu),
      setting("old paint colour", ShowMask, OldPaintColor, 0x123456u, 0xFFFFFFu),
      setting("wipe colour", ShowMask, WipeColor, 0x123456u, 0xFFFFFFu),
      setting("mask colour", ShowMask, MaskColor, 0x123456u, 0x8080FFu),
      setting("YUV colour", ShowMask, PaintColorYuv, 0x123456u, 0xFF00u),
      setting("roll x", Roll, PaintRollXNumeric.Value, 9, 0),
      setting("roll y", Roll, PaintRollYNumeric.Value, -9, 0),
      setting("fill medium", Fill, FillMedium, 1, 0),
      setting("fill colour space", Fill, PaintFillColourSpace, 1, 0),
      setting("fill R", Fill, PaintFillChannelR, 0, 1),
      setting("fill G", Fill, PaintFillChannelG, 0, 1),
      setting("fill B", Fill, PaintFillChannelB, 0, 1),
      setting("fill Y", Fill, PaintFillChannelY, 0, 1),
      setting("fill U", Fill, PaintFillChannelU, 0, 1),
      setting("fill V", Fill, PaintFillChannelV, 0, 1),
      setting("fill range", Fill, FillRangeNumeric.Value, 9, 50),
      setting("fill softness", Fill, FillSoftnessNumeric.Value, 9, 100),
      setting("line constraint", LineShape, PaintLineConstraint, 2, 0),
      setting("line angle", LineShape, PaintLineAngle.FloatValue, 10.0f, 45.0f),
      setting("polyline", LineShape, PaintLineMultiple, 1, 0),
      setting("equal sides", LineShape, PaintCanvasGeomEqualSides, 1, 0),
      setting("canvas shape", LineShape, PaintCanvasGeomMode, 3, 0),
      setting("auto offset", Auto, PaintAutoPlayOffset, 1, 0),
      setting("auto by distance", Auto, PaintAutoPlayByDistance, 1, 0),
      setting("auto by stroke", Auto, PaintAutoPlayByStroke, 1, 0),
      setting("auto backward", Auto, PaintAutoPlayBackward, 1, 0),
      setting("auto type", Auto, PaintAutoType, 2, 0),
      setting("auto direction", Auto, PaintAutoDirection, 2, 0),
      setting("auto user", Auto, PaintAutoUser, 1, 0),
      setting("auto image", Auto, PaintAutoImage, 1, 0),
      setting("auto random", Auto, PaintAutoRandom.Value, 5, 2000),
      setting("auto write-on", Auto, PaintAutoWriteOn.Value, 5, 1),
      setting("auto gain", Rest, PaintAutoGainNumeric.Value, 5, 100),
      setting("zoom", Rest, PaintZoomNumeric.Value, 4, 1),
      name("key name", Rest, paintKeyName, "Chroma", "None"),
      setting("key source", Rest, paintKeySource, 2, 0),
      setting("cut medium", Rest, paintGeometryCutMedium, 1, 0),
      setting("wash or shade", Rest, paintWashShadeType, 1, 0),
      setting("textured cut-paste", Rest, paintTextureCutPaste, 0, 1),
      setting("regenerate", Rest, paintGeometryRegen, 0, 1),
      setting("auto key", Rest, paintGeometryAutoKey, 0, 1),
      setting("auto polygon point", Rest, paintGeometryAutoPolyPoint, 0, 1),
      setting("geometry type", Rest, paintGeometryType, 3, 8),
      setting("icon type", Rest, paintGeometryIconType, int16_t(3), int16_t(8)),
      setting("last type", Rest, paintGeometryLastType, 3, 8),
      setting("draw type", Rest, paintGeometryDrawType, 3, 1),
      setting("line draw type", Rest, paintLineGeometryDrawType, 2, 0),
      setting("auxiliary draw type", Rest, paintGeometryAuxDrawType, 2, 0),
      setting("paste blend", Rest, paintGeometryPasteBlendType, 2, 0),
      setting("interpolation", Rest, paintGeometryInterpType, 2, 0),
      setting("shape interpolation", Rest, paintGeometryShapeInterpType, 2, 0),
      setting("field mode", Rest, paintGeometryField, 1, 0),
      setting("open polygon", Rest, paintGeometryOpenPoly, 1, 0),
      setting("extrude colour", Rest, paintGeometryExtrudeColour, 1, 0),
      setting("gradient", Rest, paintGeometryGradient, 2, 0),
      setting("drop shadow", Rest, paintGeometryDropShadow, 1, 0),
      setting("display type", Rest, paintGeometryDisplayType, 1, 0),
      setting("edit type", Rest, paintGeometryEditType, 2, 0),
      setting("edit sub-type", Rest, paintGeometryEditSubType, 3, 0),
      setting("tack type", Rest, paintGeometryTackType, 1, 0),
      setting("control points", Rest, paintGeometryPrefControlPoints, 0, 1),
      setting("tangent points", Rest, paintGeometryPrefTangentPoints, 0, 1),
      setting("thick line", Rest, paintGeometryPrefThickLine, 0, 1),
      setting("solid line", Rest, paintGeometryPrefSolidLine, 0, 1),
      setting("point ink", Rest, paintGeometryPrefPointInk, 0, 1),
      setting("cut sequence", Rest, paintGeometryCutSequence, 1, 0),
      setting("pixel ratio", Rest, paintGeometryPixelRatio, 0, 1),
      setting("all objects", Rest, paintGeometryPrefAllObjects, 1, 0),
      setting("keep cut selected", Rest, paintKeepCutSelected, 1, 0),
      setting("go to edit", Rest, paintAutoGotoEdit, 0, 1),
      setting("flipbook type", Rest, PaintFlipType, 1, 0),
      setting("frame rate", Rest, PaintFrameRateNumeric.Value, 25, 30),
      setting("antialias", Rest, paintGeometryAntialiasNumeric.Value, 1, 3),
      setting("paste step", Rest, paintGeometryPasteStepNumeric.Value, 1, 4),
      setting("translate x", Rest, paintGeometryTransformTXNumeric.FloatValue, 3.0f, 0.0f),
      setting("translate y", Rest, paintGeometryTransformTYNumeric.FloatValue, 3.0f, 0.0f),
      setting("scale x", Rest, paintGeometryTransformSXNumeric.FloatValue, 3.0f, 1.0f),
      setting("scale y", Rest, paintGeometryTransformSYNumeric.FloatValue, 3.0f, 1.0f),
      setting("rotation", Rest, paintGeometryTransformRZNumeric.FloatValue, 3.0f, 0.0f),
      setting("wire width", Rest, paintGeometryWireWidthNumeric.Value, 5, 2),
      setting("shadow shear x", Rest, paintGeometryShadShearXNumeric.Value, 5, 0),
      setting("shadow shear y", Rest, paintGeometryShadShearYNumeric.Value, 5, 0),
      setting("shadow scale x", Rest, paintGeometryShadScaleXNumeric.FloatValue, 3.0f, 1.0f),
      setting("shadow scale y", Rest, paintGeometryShadScaleYNumeric.FloatValue, 3.0f, 1.0f),
      setting("shadow softness", Rest, paintGeometryShadSoftnessNumeric.Value, 5, 0),
      setting("shadow colour", Rest, paintGeometryShadColourNumeric.Value, 5, 100),
      setting("emboss offset", Rest, paintGeometryEmbossOffsetNumeric.Value, 5, 2),
      setting("emboss light", Rest, paintGeometryEmbossLdirNumeric.Value, 5, 1),
      setting("start frame", Rest, paintGeometryStartFrameNumeric.Value, 5, 1),
      setting("end frame", Rest, paintGeometryEndFrameNumeric.Value, 5, 90000),
      setting("text size", Rest, paintGeometryTextSizeNumeric.Value, 5, 50),
      setting("text kern", Rest, paintGeometryTextKernNumeric.Value, 5, 0),
      setting("text italic", Rest, paintGeometryTextItalizeNumeric.Value, 5, 0),
      name("text font", Rest, paintGeometryTextFont, "Courier", "Times-Roman"),
      setting("spacing", Rest, PaintSpacing, 0, 1),
      setting("pointer spacing", Rest, PointerSpacing, 0, 1),
      setting("continuous airbrush", Rest, PaintContAirbrush, 1, 0),
      setting("guide type", Rest, PaintGuideType, 3, 0),
      setting("grid x", Rest, PaintGridXRes.Value, 7, 20),
      setting("grid y", Rest, PaintGridYRes.Value, 7, 10),
      setting("grid lock", Rest, paintGridLockType, 2, 0),
  };
}

// The menu confirmation answered by a scripted pen press on the confirm item or on another.
class Resets : public brushset_test::BrushState {
 protected:
  // The window is opened once for the whole suite, after the base suite is ready, and its number
  // is kept in a static member because no fixture object exists yet at this point.
  static void SetUpTestSuite() {
    BrushState::SetUpTestSuite();
    gid_ = paint_test::OpenPenWindow(200, 150, "resets");
  }
  static void TearDownTestSuite() { paint_test::ClosePenWindow(gid_); }

  // The base fixture goes first; then each setting of the table is saved by address and size
  // before a test can write to it. What the table does not cover is saved by the Keep members
  // below.
  void SetUp() override {
    BrushState::SetUp();
    for (const Setting& s : settings_) keeps_.emplace_back(s.at, s.changed.size());
    PreviousPaintBrush = 0;
    GraphicsRGB = 0;
    // With the delay on, a rebuild of the buffers is only noted in PaintPreparePending. The tests
    // read that flag to learn whether a row asked for a rebuild.
    PaintDelayPrepare = 1;
    // The callback reads pick_ at the time it is called, not when it is installed, so answer() can
    // change the outcome between two confirmations of one test.
    confirmItems_.install([] { return pick_; });
    // The old pointer was already saved by kgrid when the fixture was built, so clearing it loses
    // nothing. A grid that turns up during the test then belongs to the test, and TearDown can
    // delete it; deleting null is harmless when there is none.
    PaintGrid = nullptr;
    PaintRollAppliedX = PaintRollAppliedY = 0;
  }
  void TearDown() override {
    ScriptedPen::script.clear();
    confirmItems_.remove();
    delete PaintGrid;
    BrushState::TearDown();
    // This comes after the base teardown, so that the ratio passed on is the one
    // paintGeometryPixelRatio holds by then and not a value from the middle of the test.
    p_changePixelRatio(paintGeometryPixelRatio);
  }

  // The next confirmation is accepted or refused.
  void answer(bool accept) {
    // Both answers play the same pen script; only the item reported as picked differs. Call this
    // before each row that asks for confirmation, as it sets up the answer for the next one.
    pick_ = accept ? paint_test::MenuConfirmItems::ConfirmItem : paint_test::MenuConfirmItems::OtherItem;
    ScriptedPen::script = {{0, 0, 0}, {0, 0, 1000}};
  }
  void changeAll() {
    // The bytes go straight into the variables, past any setter, so nothing that follows from a
    // setting is updated with it.
    for (const Setting& s : settings_) std::memcpy(s.at, s.changed.data(), s.changed.size());
  }
  // The names of the settings that hold their reset value, then of those that hold neither.
  std::set<std::string> holding(bool reset) const {
    // With reset true these are the settings at their reset value, with false those still at their
    // changed value. A setting that holds some third value is in neither set: brush size is
    // changed to 7 and reset to 100, so if a row left it at 90 the name would be missing from
    // both. The tests therefore look at both sets.
    std::set<std::string> names;
    for (const Setting& s : settings_)
      if (std::memcmp(s.at, (reset ? s.reset : s.changed).data(), s.changed.size()) == 0) names.insert(s.name);
    return names;
  }
  // A setting belongs when its bit is in the mask, so 0 gives an empty set and All gives every
  // name in the table.
  std::set<std::string> inGroups(unsigned groups) const {
    std::set<std::string> names;
    for (const Setting& s : settings_)
      if (s.group & groups) names.insert(s.name);
    return names;
  }

  // Static because the callback installed in SetUp captures nothing, not even the fixture, and
  // still has to read it.
  static inline int16_t pick_ = -1;
  static inline int32_t gid_ = 0;
  paint_test::MenuConfirmItems confirmItems_;
  // Built anew for each test. It takes the addresses of the live variables and never reads their
  // values, so it does not matter what they hold at this moment.
  std::vector<Setting> settings_ = settings();
  Keep<PaintGridRecord*> kgrid{PaintGrid};
  // These members copy the live values while the fixture is being constructed, which GoogleTest
  // does before it calls SetUp. The values that SetUp overwrites, such as the grid pointer and the
  // applied roll, are therefore saved in time.
  Keep<int32_t> kpending{PaintPreparePending}, kcanvas{PaintCanvasMode}, ksetup{PaintSetupMode},
      ksub{paintSubMenu}, kredraw{MenuReDraw}, kgall{paintGeometryAll};
  Keep<int32_t> kax{PaintRollAppliedX}, kay{PaintRollAppliedY};
  // The crop limits follow the frame size instead of having a fixed reset value, so they are not
  // in the table and are saved here.
  Keep<NumericRecord> kcl{PaintCropLeftNumeric}, kcr{PaintCropRightNumeric}, kcb{PaintCropBottomNumeric},
      kct{PaintCropTopNumeric};
  Keep<int16_t> kfw{FrameWidth}, kfh{FrameHeight}, kcursor{CursorCurrent};
};

// Each row is run twice from the same changed state, refused and then accepted. The settings are
// written only once a row, because the refused run has to leave them all as they were; if it does
// not, the checks of the accepted run no longer start from a known state.
TEST_F(Resets, EachRowReturnsItsGroupsAndARefusalReturnsNone) {
  const struct {
    const char* row;
    void (*reset)();
    unsigned groups;
    // Whether the accepted reset also asks for the buffers to be rebuilt. Resetting everything
    // does not, though it covers the groups of the rows that do.
    bool prepares;
  } rows[] = {
      {"all", PaintResetAll, All, false},
      {"canvas", PaintResetCanvasConfirm, Brush | ShowMask | Medium, true},
      {"auto", PaintResetAutoConfirm, Brush | ShowMask | Medium | Auto, true},
      {"fill", PaintResetFillConfirm, Brush | ShowMask | Medium | Fill, true},
      {"geometry", PaintResetGeomConfirm, Brush | ShowMask | Medium | LineShape, true},
      // Nothing is rolled: the roll reset has nothing to take back.
      {"roll", PaintResetRollConfirm, 0, false},
  };
  const std::set<std::string> every = inGroups(All);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    changeAll();
    PaintPreparePending = 0;
    answer(false);
    // A refusal leaves the row by throwing ErrorUnwind, so coming back normally is the failure.
    // Other exception types are not caught here and fail the test by themselves.
    try {
      r.reset();
      ADD_FAILURE() << "a refusal goes on";
    } catch (const ErrorUnwind&) {
    }
    EXPECT_EQ(holding(false), every) << "a refusal changes nothing";
    EXPECT_EQ(PaintPreparePending, 0);

    answer(true);
    r.reset();
    const std::set<std::string> reset = inGroups(r.groups);
    // The sets must be equal, so a row may neither miss a setting of its groups nor touch one
    // outside them. The fill row has the mask 1 + 4 + 2 + 16 = 23: the fill range goes back to 50,
    // while the line angle, in group 32, must stay at 10. For the roll row the set is empty, so
    // even roll x stays at 9.
    EXPECT_EQ(holding(true), reset);
    std::set<std::string> kept;
    for (const std::string& n : every)
      if (!reset.count(n)) kept.insert(n);
    // The settings outside the groups must still hold their changed value exactly. The check above
    // would not notice one that was moved to something other than its reset value.
    EXPECT_EQ(holding(false), kept);
    EXPECT_EQ(PaintPreparePending, r.prepares ? 1 : 0) << "the buffers are rebuilt (here: deferred)";
  }
}

TEST_F(Resets, ResetAllCapturesTheDefaultsIntoTheFiveSetsAndTurnsTheGridOff) {
  // The frame size fixes the crop limits expected at the end. The grid gets a size, an on state
  // and a lock that all differ from the defaults, so the reset has to reach the grid record itself
  // and not only the menu settings for it.
  FrameWidth = 720, FrameHeight = 486;
  p_setGridXYRes(4, 4);
  p_setGridOn(1);
  p_setGridLockType(2);
  changeAll();
  // The fill makes each set differ from the defaults beforehand, so a set the reset skips is
  // caught. The sets are later compared as raw memory, which includes padding and the bytes a
  // capture does not write, and a known fill makes those bytes predictable.
  for (PaintContext& set : gPaintContext) std::memset(&set, 0x5A, sizeof set);
  answer(true);
  PaintResetAll();

  PaintContext live;
  std::memset(&live, 0x5A, sizeof live);  // the same padding as the sets
  // Taken after the reset by the capture function itself, this is the pattern for the five sets.
  // The two checks that follow tie it to real defaults; without them, five sets and a pattern that
  // were all wrong in the same way would pass.
  p_getPaintContext(&live);
  EXPECT_EQ(live.brushSize, 100);
  EXPECT_STREQ(live.filterName, "Soften_medium");
  for (int i = 0; i < PaintSets; ++i)
    EXPECT_EQ(std::memcmp(&gPaintContext[i], &live, sizeof live), 0) << "set " << i + 1;
  // An assertion and not an expectation, since the lines below read through the pointer.
  ASSERT_NE(PaintGrid, nullptr);
  EXPECT_EQ(p_getGridOn(), 0);
  EXPECT_EQ(PaintGrid->xCount, 20);
  EXPECT_EQ(PaintGrid->yCount, 10);
  EXPECT_EQ(PaintGrid->lockType, 0);
  // The limits are the last column and row, counted from 0: 720 - 1 = 719 and 486 - 1 = 485.
  EXPECT_EQ(PaintCropRightNumeric.Value, 719);
  EXPECT_EQ(PaintCropTopNumeric.Value, 485);
}

TEST_F(Resets, SetUpPagesToggleAndCanvasToolsRebuildOnlyWhenLeavingRoll) {
  // A set-up row works as a switch on the page number: picking the page already shown goes back to
  // 0, and picking another goes straight to it. The numbers here run 0, 3, 0, then through the
  // preferences page to 5.
  PaintSetupMode = 0;
  PaintSetupGridGuideMode();
  EXPECT_EQ(PaintSetupMode, 3);
  PaintSetupGridGuideMode();
  EXPECT_EQ(PaintSetupMode, 0) << "a second pick leaves no page";
  PaintSetupPrefMode();
  PaintSetupFlipbookMode();
  EXPECT_EQ(PaintSetupMode, 5) << "another page replaces the one shown";

  // Mode 5 is the roll tool. A rebuild is expected only when 5 is left for another tool, as in 5
  // to 4 and 5 to 2. Going into roll, staying in it, or moving between other tools leaves the
  // pending flag at 0.
  const struct {
    int32_t from;
    void (*row)();
    int32_t to, pending;
  } tools[] = {
      {5, PaintCanvasFillMode, 4, 1}, {1, PaintCanvasFillMode, 4, 0}, {4, PaintCanvasPaintMode, 1, 0},
      {5, PaintCanvasRollMode, 5, 0}, {2, PaintCanvasRollMode, 5, 0}, {5, PaintCanvasGeometryMode, 2, 1},
      {3, PaintCanvasAutoPaintMode, 3, 0},
  };
  for (const auto& t : tools) {
    PaintCanvasMode = t.from;
    PaintPreparePending = 0;
    t.row();
    EXPECT_EQ(PaintCanvasMode, t.to) << "from " << t.from;
    EXPECT_EQ(PaintPreparePending, t.pending) << "from " << t.from << " to " << t.to;
  }

  for (int32_t sub = 0; sub <= 4; ++sub) {
    paintGeometryEditSubType = sub;
    // Starts from the opposite of the value expected: 0 for sub-type 1, which should open the
    // sub-menu, and 1 for the others, which should close it. A call that wrote nothing would then
    // fail for each sub-type.
    paintSubMenu = 1 - (sub == 1);
    MenuReDraw = 0;
    paintGeometryEditSubTypeChanged();
    EXPECT_EQ(paintSubMenu, sub == 1 ? 1 : 0) << sub;
    EXPECT_EQ(MenuReDraw, 1);
  }
}

TEST_F(Resets, ColourSourceGivesItsMenuPosition) {
  // Sources 4 to 7 take the positions 1 to 4, which is the source less 3. The others share
  // position 0, including -1, 8 and 9 on either side.
  const int32_t positions[][2] = {{-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1},
                                  {5, 2},  {6, 3}, {7, 4}, {8, 0}, {9, 0}};
  for (const auto& p : positions) {
    // 7 is not a position that any row expects, so a call that leaves the variable alone is
    // caught, also where 0 is the right answer.
    BrushColorTmpSource = 7;
    p_setBrushColourTmpSource(p[0]);
    EXPECT_EQ(BrushColorTmpSource, p[1]) << "source " << p[0];
  }
}

TEST_F(Resets, ConversionAsksFirstAndKeepsTheCursor) {
  // The conversion gets one selected stroke to work on, and a stroke already in the auto-paint
  // list that it should replace only after a yes. Both list heads are saved, because the test
  // points them at strokes of its own.
  Keep<PaintStroke*> kstrokes{paintStrokes}, kauto{autoPaintStrokes};
  PaintStroke* list = nullptr;
  PaintStroke* line = stroke_list_test::appendNew(&list, "line", 8, {0, 0, 40, 40});
  line->selected = 1;
  paintStrokes = list;
  PaintStroke* kept = stroke_list_test::makeStroke("kept", 5, {1, 1, 2, 2});
  autoPaintStrokes = kept;
  paintGeometryAll = 0;
  Keep<int32_t> kinit{CursorInitialized};
  Keep<int16_t> kprevious{CursorPrevious};
  CursorInitialized = 1;
  CursorChange(11);
  // Checked at once, because the later checks that the cursor is still 11 prove nothing unless it
  // was 11 to begin with.
  ASSERT_EQ(CursorCurrent, 11);

  answer(false);
  // The question has to come before the old auto-paint strokes are dropped, or a refusal could not
  // keep them.
  EXPECT_THROW(paintConvertPrimitive(), ErrorUnwind);
  EXPECT_EQ(autoPaintStrokes, kept) << "a refusal keeps the auto-paint strokes";
  EXPECT_EQ(CursorCurrent, 11);

  answer(true);
  paintConvertPrimitive();
  ASSERT_NE(autoPaintStrokes, nullptr);
  EXPECT_EQ(autoPaintStrokes->next, nullptr) << "one stroke from the one selected";
  EXPECT_EQ(autoPaintStrokes->data_points_type, 1) << "16-bit auto-paint points, not the kept float stroke";
  EXPECT_GT(autoPaintStrokes->pointCount, 1);
  EXPECT_EQ(CursorCurrent, 11);
  // The strokes made here are disposed of while the heads still point at them; when the test ends,
  // the Keep objects put back the earlier lists.
  p_disposeAllStrokes(&autoPaintStrokes, 0);
  p_disposeAllStrokes(&list, 0);
}

// ---- the capture of the live settings ----

struct Field {
  // Where a member lies in the record and how long it is, so that two records can be compared one
  // member at a time and the difference reported by name.
  const char* name;
  size_t offset, size;
};
// The name is the member's own spelling, so the sets of fields expected below must use exactly the
// same spelling. A member added to PaintStrokeArgs has to be added to this list as well, or a
// change in it goes unseen.
#define FIELD(f) Field{#f, offsetof(PaintStrokeArgs, f), sizeof(PaintStrokeArgs::f)}
const Field StrokeArgFields[] = {
    FIELD(code), FIELD(type), FIELD(drawType), FIELD(auxDrawType), FIELD(gradientType), FIELD(pasteBlendType),
    FIELD(pointInterp), FIELD(shapeInterp), FIELD(brushSize), FIELD(brushRate), FIELD(brushPressure),
    FIELD(brushColour), FIELD(brushJitter), FIELD(brushDirection), FIELD(brushRoll), FIELD(brushSizeSource),
    FIELD(brushRateSource), FIELD(brushPressureSource), FIELD(brushColourSource), FIELD(brushJitterSource),
    FIELD(brushDirectionSource), FIELD(brushRollSource), FIELD(medium), FIELD(filterOn), FIELD(fillColourSpace),
    FIELD(fillR), FIELD(fillG), FIELD(fillB), FIELD(fillY), FIELD(fillU), FIELD(fillV), FIELD(colour1),
    FIELD(colour2), FIELD(colour3), FIELD(gradientStartColour), FIELD(gradientEndColour),
    FIELD(gradientStartAlpha), FIELD(gradientEndAlpha), FIELD(gradientStartX), FIELD(gradientStartY),
    FIELD(gradientEndX), FIELD(gradientEndY), FIELD(maskAlpha), FIELD(rotateX), FIELD(rotateY), FIELD(rotateZ),
    FIELD(scaleX), FIELD(scaleY), FIELD(scaleZ), FIELD(translateX), FIELD(translateY), FIELD(translateZ),
    FIELD(centreX), FIELD(centreY), FIELD(startFrame), FIELD(endFrame), FIELD(wireWidth), FIELD(shadShearX),
    FIELD(shadShearY), FIELD(shadScaleX), FIELD(shadScaleY), FIELD(shadColour), FIELD(shadSoftness),
    FIELD(fillRange), FIELD(fillSoftness), FIELD(embossLdir), FIELD(embossOffset), FIELD(filterName),
    FIELD(cloneX), FIELD(cloneY), FIELD(cloneOriginX), FIELD(cloneOriginY), FIELD(brush), FIELD(maskMode),
    FIELD(textSize), FIELD(textKern), FIELD(textItalic), FIELD(textString), FIELD(textFont),
};
#undef FIELD

// Comparing member by member leaves out the padding between them. Within a member all bytes count:
// floats are compared by their bits, and a text over its whole array, including what lies after
// the terminator.
std::set<std::string> differing(const PaintStrokeArgs& a, const PaintStrokeArgs& b) {
  std::set<std::string> names;
  const auto* pa = reinterpret_cast<const uint8_t*>(&a);
  const auto* pb = reinterpret_cast<const uint8_t*>(&b);
  for (const Field& f : StrokeArgFields)
    if (std::memcmp(pa + f.offset, pb + f.offset, f.size) != 0) names.insert(f.name);
  return names;
}

TEST_F(Resets, CaptureTakesEachLiveSettingIntoItsOwnField) {
  // Two colours of four bytes each, read with the first byte highest: 1, 2, 3, 4 gives 0x01020304.
  // When a case below sets Palette[5] to 0x77, the second colour goes from 0x05060708 to
  // 0x05770708 and the first does not move. The array is declared before the Keep object, so the
  // live pointer is put back before the array goes away.
  uint8_t palette[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Keep<uint8_t*> kpal{Palette};
  Palette = palette;
  KeepBytes kstring{paintGeometryTextString, sizeof paintGeometryTextString};
  KeepBytes kfont{paintGeometryTextFont, sizeof paintGeometryTextFont};
  Keep<int16_t> kcx{CloneX}, kcy{CloneY}, kox{CloneOriginX}, koy{CloneOriginY};
  // Every setting starts from its default, whatever tests before left, so that each case's
  // value is a change.
  for (const Setting& s : settings_) std::memcpy(s.at, s.reset.data(), s.reset.size());
  CloneX = CloneY = CloneOriginX = CloneOriginY = 0;
  paintGeometryTextString[0] = 0;
  // This replaces the default type 8 that the loop above has just written. Type 8 is the line,
  // which takes its draw type from another setting, so with it the case for paintGeometryDrawType
  // would see no change.
  paintGeometryType = 0;
  // Zeroed first, as the record of each case is, so that a member the capture does not write is
  // equal in both. The checks on base then cover the members with no setting in the cases, which
  // get a constant: 1 for the z scale and 0 for the rest.
  PaintStrokeArgs base{};
  p_loadStrokeArgs(&base);
  EXPECT_EQ(base.colour2, 0x05060708u) << "the palette's second word is the first palette colour";
  EXPECT_EQ(base.colour3, 0x01020304u);
  EXPECT_EQ(base.scaleZ, 1.0f);
  EXPECT_EQ(base.rotateX, 0.0f);
  EXPECT_EQ(base.rotateY, 0.0f);
  EXPECT_EQ(base.translateZ, 0.0f);
  EXPECT_EQ(base.centreX, 0.0f);
  EXPECT_EQ(base.centreY, 0.0f);

  // Each case makes one change and lists all the fields that may differ from base because of it. A
  // setting stored in the wrong field, or in two fields, fails as surely as one not stored. The
  // lambdas capture nothing, so the palette cases go through the live pointer.
  const struct {
    std::function<void()> change;
    std::set<std::string> fields;
  } cases[] = {
      {[] { paintGeometryType = 5; }, {"type"}},
      {[] { paintGeometryDrawType = 3; }, {"drawType"}},
      {[] { paintLineGeometryDrawType = 2; }, {}},  // only lines draw with it
      {[] { paintGeometryAuxDrawType = 2; }, {"auxDrawType"}},
      {[] { paintGeometryGradient = 2; }, {"gradientType"}},
      {[] { paintGeometryPasteBlendType = 2; }, {"pasteBlendType"}},
      {[] { paintGeometryInterpType = 2; }, {"pointInterp"}},
      {[] { paintGeometryShapeInterpType = 2; }, {"shapeInterp"}},
      {[] { BrushSizeNumeric.Value = 33; }, {"brushSize"}},
      {[] { BrushRateNumeric.Value = 33; }, {"brushRate"}},
      {[] { BrushPressureNumeric.Value = 33; }, {"brushPressure"}},
      {[] { BrushColorNumeric.Value = 33; }, {"brushColour"}},
      {[] { BrushJitterNumeric.Value = 33; }, {"brushJitter"}},
      {[] { BrushDirectionNumeric.Value = 33; }, {"brushDirection"}},
      {[] { BrushRollNumeric.Value = 33; }, {"brushRoll"}},
      {[] { BrushSizeSource = 6; }, {"brushSizeSource"}},
      {[] { BrushRateSource = 6; }, {"brushRateSource"}},
      {[] { BrushPressureSource = 6; }, {"brushPressureSource"}},
      {[] { BrushColorSource = 6; }, {"brushColourSource"}},
      {[] { BrushJitterSource = 6; }, {"brushJitterSource"}},
      {[] { BrushDirectionSource = 6; }, {"brushDirectionSource"}},
      {[] { BrushRollSource = 6; }, {"brushRollSource"}},
      {[] { PaintMedium = 4; }, {"medium"}},
      {[] { PaintFilter = 1; }, {"filterOn"}},
      {[] { std::strcpy(PaintFilterName, "Sharpen"); }, {"filterName"}},
      {[] { PaintFillColourSpace = 1; }, {"fillColourSpace"}},
      {[] { PaintFillChannelR = 0; }, {"fillR"}},
      {[] { PaintFillChannelG = 0; }, {"fillG"}},
      {[] { PaintFillChannelB = 0; }, {"fillB"}},
      {[] { PaintFillChannelY = 0; }, {"fillY"}},
      {[] { PaintFillChannelU = 0; }, {"fillU"}},
      {[] { PaintFillChannelV = 0; }, {"fillV"}},
      {[] { PaintColor = 0x112233; }, {"colour1"}},
      {[] { Palette[5] = 0x77; }, {"colour2"}},
      {[] { Palette[1] = 0x77; }, {"colour3"}},
      {[] { paintGeometryTransformRZNumeric.FloatValue = 12; }, {"rotateZ"}},
      {[] { paintGeometryTransformSXNumeric.FloatValue = 2; }, {"scaleX"}},
      {[] { paintGeometryTransformSYNumeric.FloatValue = 2; }, {"scaleY"}},
      {[] { paintGeometryTransformTXNumeric.FloatValue = 2; }, {"translateX"}},
      {[] { paintGeometryTransformTYNumeric.FloatValue = 2; }, {"translateY"}},
      {[] { paintGeometryWireWidthNumeric.Value = 9; }, {"wireWidth"}},
      {[] { paintGeometryShadShearXNumeric.Value = 9; }, {"shadShearX"}},
      {[] { paintGeometryShadShearYNumeric.Value = 9; }, {"shadShearY"}},
      {[] { paintGeometryShadScaleXNumeric.FloatValue = 2; }, {"shadScaleX"}},
      {[] { paintGeometryShadScaleYNumeric.FloatValue = 2; }, {"shadScaleY"}},
      {[] { paintGeometryShadSoftnessNumeric.Value = 9; }, {"shadSoftness"}},
      {[] { paintGeometryShadColourNumeric.Value = 9; }, {"shadColour"}},
      {[] { paintGeometryEmbossOffsetNumeric.Value = 9; }, {"embossOffset"}},
      {[] { paintGeometryEmbossLdirNumeric.Value = 5; }, {"embossLdir"}},
      {[] { paintGeometryTextSizeNumeric.Value = 9; }, {"textSize"}},
      {[] { paintGeometryTextKernNumeric.Value = 9; }, {"textKern"}},
      {[] { paintGeometryTextItalizeNumeric.Value = 9; }, {"textItalic"}},
      {[] { FillRangeNumeric.Value = 9; }, {"fillRange"}},
      {[] { FillSoftnessNumeric.Value = 9; }, {"fillSoftness"}},
      {[] { paintGeometryStartFrameNumeric.Value = 9; }, {"startFrame"}},
      {[] { paintGeometryEndFrameNumeric.Value = 9; }, {"endFrame"}},
      {[] { PaintMaskNumeric.Value = 9; }, {"maskAlpha"}},
      {[] { PaintBrush = 3; }, {"brush"}},
      {[] { MaskMode = 2; }, {"maskMode"}},
      {[] { CloneX = 9; }, {"cloneX"}},
      {[] { CloneY = 9; }, {"cloneY"}},
      {[] { CloneOriginX = 9; }, {"cloneOriginX"}},
      {[] { CloneOriginY = 9; }, {"cloneOriginY"}},
      {[] { std::strcpy(paintGeometryTextFont, "Courier"); }, {"textFont"}},
      {[] { std::strcpy(paintGeometryTextString, "abc"); }, {"textString"}},
  };
  for (const auto& c : cases) {
    // Every setting changed is put back before the next case.
    std::vector<KeepBytes> keep;
    // A case does not say which variable it writes, so all of them are saved each time and put
    // back when the vector goes out of scope at the end of the round. The font and the rotation
    // are saved twice; both copies are taken before the change, so the order of putting them back
    // does not matter.
    for (const Setting& s : settings_) keep.emplace_back(s.at, s.changed.size());
    keep.emplace_back(palette, sizeof palette);
    keep.emplace_back(paintGeometryTextString, sizeof paintGeometryTextString);
    keep.emplace_back(paintGeometryTextFont, sizeof paintGeometryTextFont);
    keep.emplace_back(&CloneX, sizeof CloneX), keep.emplace_back(&CloneY, sizeof CloneY);
    keep.emplace_back(&CloneOriginX, sizeof CloneOriginX), keep.emplace_back(&CloneOriginY, sizeof CloneOriginY);
    keep.emplace_back(&paintGeometryTransformRZNumeric, sizeof(NumericRecord));
    c.change();
    PaintStrokeArgs now{};
    p_loadStrokeArgs(&now);
    EXPECT_EQ(differing(base, now), c.fields) << *c.fields.begin();
  }

  // Lines take their own draw type, one higher.
  paintGeometryType = 8;
  // The two draw types are set apart so that the source can be told from the result: the line's 2
  // plus 1 gives the 3 expected, while the general 1 would give 1, or 2 if it were raised.
  paintGeometryDrawType = 1;
  paintLineGeometryDrawType = 2;
  PaintStrokeArgs line{};
  p_loadStrokeArgs(&line);
  EXPECT_EQ(line.type, 8);
  EXPECT_EQ(line.drawType, 3);
}

// ---- the canvas through a visit to the library page ----

class LibraryVisit : public frame_screen::FrameScreen {
 protected:
  // A small screen of 40 by 30 pixels. The pointers and flags below are saved as the fixture is
  // built, before the test points them at buffers of its own.
  LibraryVisit() : FrameScreen(40, 30) {}
  Keep<uint8_t*> kd{PaintDestination}, ku{PaintUndoSave}, km{PaintMask}, kum{PaintUndoMaskSave},
      kms{PaintMaskSource}, kbb{PaintBackBuffer};
  Keep<int32_t> kscreen{ScreenModified}, ksave{SaveBuffersMaskMode}, kboth{PaintBoth}, kshow{PaintShow},
      kdisplay{PaintDisplayMenu}, kpending{PaintPreparePending}, kgm{paintGeometryMenu}, kcursor{PaintCursor},
      kdelay{PaintDelayPrepare};
  KeepBytes kfilter{PaintLibraryFilterName, sizeof PaintLibraryFilterName};
};

TEST_F(LibraryVisit, PaintOnlyOnTheScreenSurvivesAPageDrawnOverTheCanvas) {
  // The destination starts as an even dark grey, unlike the painted frame, so finding the paint in
  // it later shows that it was read from the screen.
  Bytes dest = uniform(0xff101010), undo = uniform(0), mask = uniform(0), undoMask = uniform(0),
        source = uniform(0), back = uniform(0);
  PaintDestination = dest.data(), PaintUndoSave = undo.data(), PaintMask = mask.data();
  PaintUndoMaskSave = undoMask.data(), PaintMaskSource = source.data(), PaintBackBuffer = back.data();
  PaintBoth = PaintShow = 0, SaveBuffersMaskMode = 0;
  paintGeometryMenu = 0;
  PaintCursor = 0;
  // Colour-index graphics: the paint page's rebuild is only marked.
  GraphicsRGB = 0;
  PaintDelayPrepare = 1;
  // A stroke painted on the screen canvas, not yet read back.
  const Bytes painted = frame(158);
  fillPlane(SRC_FRONT, painted);
  // At this point only the screen holds the stroke, and the flag is what says so; PaintDestination
  // is still grey.
  ScreenModified = 1;

  // The library row has to bring the stroke into PaintDestination now, since the page drawn next
  // wipes it from the screen.
  PaintLibrary();
  EXPECT_EQ(PaintMenu, 3);
  // The library page is drawn over the whole screen; one of its library items reads the
  // canvas back before the file library opens.
  fillPlane(SRC_FRONT, uniform(0xff000000));
  // The screen is black by now. Reading it back again here would put the black page over the saved
  // stroke, which is the loss this test guards against.
  PaintSaveBuffers();
  PaintPaint();
  EXPECT_EQ(PaintMenu, 0);

  // Only the low 24 bits, the colour, are compared; the high byte may differ. The assertion stops
  // at the first wrong pixel instead of reporting up to 1200 of them.
  for (size_t i = 0; i < size_t(W) * H; ++i)
    ASSERT_EQ(at(dest, i) & 0xffffff, at(painted, i) & 0xffffff) << "pixel " << i;
  // And the paint page shows it again.
  GraphicsRGB = 1;
  // The screen was last filled with black, so a match below means that the canvas was really drawn
  // again from the saved buffer.
  PaintDisplayCanvas();
  const Bytes screen = readPlane(SRC_FRONT);
  for (size_t i = 0; i < size_t(W) * H; ++i)
    ASSERT_EQ(at(screen, i) & 0xffffff, at(painted, i) & 0xffffff) << "pixel " << i;
}

// ---- the display-mode rows ----

class DisplayModes : public geometry_test::GeometryModeScreen {
 protected:
  Keep<int32_t> kdraw{paintGeometryDrawType}, kswipe3{Swipe3Y}, kswipe{SwipeY}, ksub{paintSubMenu},
      kdisplay{PaintDisplayMenu}, kpending{PaintPreparePending}, kdelay{PaintDelayPrepare},
      kpal{PaintPaletteGID}, kedit2{PaintBrushEditGID}, kmedium{PaintMedium}, kcursor{PaintCursor};
  KeepBytes kname{PaintFilterName, sizeof PaintFilterName},
      klib{PaintLibraryFilterName, sizeof PaintLibraryFilterName};
  Keep<ChannelStruct*> kchn{PaintChn};
  Keep<ChannelEditorStruct*> kche{PaintChe};

  void SetUp() override {
    GeometryModeScreen::SetUp();
    // No channel editor: the strokes' animation channels hang under none.
    PaintChn = nullptr;
    PaintChe = nullptr;
    PaintMenu = 0;
    PaintCursor = 0;
    // One stroke in each list gives the two lists different, non-null heads, so a test can tell
    // from paintStrokes alone which of them is being worked on.
    stroke_list_test::appendNew(&geometry_, "rectangle", 0, {1, 1, 4, 4});
    stroke_list_test::appendNew(&pastes_, "paste", 6, {2, 2});
    paintGeometryStrokes = geometry_, paintCutPasteStrokes = pastes_;
  }
  void TearDown() override {
    // Leaves geometry mode before the base teardown, whichever page the test ended on.
    p_leavePaintGeometry();
    GeometryModeScreen::TearDown();
  }
};

TEST_F(DisplayModes, EachPageSetsTheMenuAndEntersOrLeavesGeometry) {
  // The order of the rows matters, because each page is entered from the one before: cut-paste
  // straight from graphics, graphics once more from a page outside geometry, and paint from the
  // set-up page.
  const struct {
    const char* row;
    void (*pick)();
    int32_t menu, geometryMenu;
    // The address of the list head and not the head itself, so the comparison uses what the head
    // is after the pick, not what it was when the table was built.
    PaintStroke** strokes;  // the working list, null when none
    int32_t pending;        // a rebuild left pending beforehand
  } pages[] = {
      {"graphics", PaintGraphics, 1, 1, &paintGeometryStrokes, 0},
      {"cut-paste", PaintCutPaste, 1, 2, &paintCutPasteStrokes, 0},
      {"library", PaintLibrary, 3, 0, nullptr, 0},
      {"graphics again", PaintGraphics, 1, 1, &paintGeometryStrokes, 0},
      {"set-up", PaintSetup, 4, 0, nullptr, 0},
      {"paint", PaintPaint, 0, 0, nullptr, 1},
  };
  GraphicsRGB = 0;
  PaintDelayPrepare = 1;  // the paint page's rebuild is only marked
  for (const auto& p : pages) {
    SCOPED_TRACE(p.row);
    std::strcpy(PaintFilterName, p.row);
    // Set beforehand for each page, so that a 0 afterwards means the page cleared it. The paint
    // page ends with 1, as its rebuild is put off by the delay set above.
    PaintPreparePending = 1;
    p.pick();
    EXPECT_EQ(PaintMenu, p.menu);
    EXPECT_EQ(paintGeometryMenu, p.geometryMenu);
    EXPECT_EQ(paintStrokes, p.strokes ? *p.strokes : nullptr);
    EXPECT_EQ(PaintPreparePending, p.pending);
    // Each round writes its own row name into the filter name, so a copy left from an earlier page
    // cannot pass.
    EXPECT_STREQ(PaintLibraryFilterName, p.row) << "the filter name is copied first";
  }
}

TEST_F(DisplayModes, PalettesCloseWhereThePageLayoutWouldCoverThem) {
  // Cases that close are set against near neighbours that do not. On the paint page, draw type 2
  // closes and 1 does not with the rest equal; on the cut-paste animation page only SwipeY
  // differs, 0 closing and 1 not. The library and set-up rows use the values 1, 1, 0, 0, with
  // which the graphics page keeps the palettes open, so there the page alone decides.
  const struct {
    const char* row;
    void (*pick)();
    int32_t drawType, swipe3, swipe, subMenu;
    // Holds for both windows: the palette and the brush editor close together or stay together.
    bool closes;
  } cases[] = {
      {"paint, area strokes in the lower layout", PaintPaint, 2, 2, 1, 0, true},
      {"paint, line strokes", PaintPaint, 1, 2, 1, 0, false},
      {"paint, upper layout", PaintPaint, 3, 2, 0, 0, false},
      {"graphics, area strokes", PaintGraphics, 3, 1, 0, 0, true},
      {"graphics, animation page", PaintGraphics, 1, 1, 0, 1, true},
      {"graphics, lower layout", PaintGraphics, 2, 2, 0, 0, false},
      {"graphics, swiped", PaintGraphics, 2, 1, 1, 0, false},
      {"graphics, nothing large", PaintGraphics, 1, 1, 0, 0, false},
      {"cut-paste, area strokes in the lower layout", PaintCutPaste, 3, 2, 1, 0, true},
      {"cut-paste, animation page", PaintCutPaste, 1, 1, 0, 1, true},
      {"cut-paste, animation page swiped", PaintCutPaste, 1, 1, 1, 1, false},
      {"cut-paste, area strokes", PaintCutPaste, 2, 1, 1, 0, false},
      {"library", PaintLibrary, 1, 1, 0, 0, true},
      {"set-up", PaintSetup, 1, 1, 0, 0, true},
  };
  PaintDelayPrepare = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    GraphicsRGB = 0;
    // New windows for each case, as the one before may have closed its own. The numbers are also
    // kept in locals, since a row that closes a window sets the global to -1.
    const int32_t palette = OffscreenWindowOpen(8, 8, "palette"), editor = OffscreenWindowOpen(8, 8, "editor");
    PaintPaletteGID = palette, PaintBrushEditGID = editor;
    paintGeometryDrawType = c.drawType, Swipe3Y = c.swipe3, SwipeY = c.swipe, paintSubMenu = c.subMenu;
    c.pick();
    EXPECT_EQ(PaintPaletteGID, c.closes ? -1 : palette);
    EXPECT_EQ(PaintBrushEditGID, c.closes ? -1 : editor);
    // A row that closed a window has left -1 in the global, so only the windows still open are
    // closed here and none is closed twice.
    if (PaintPaletteGID != -1) winclose(palette);
    if (PaintBrushEditGID != -1) winclose(editor);
    PaintPaletteGID = PaintBrushEditGID = -1;
    // Takes each case back to the paint page outside geometry, so that, unlike in the test above,
    // the result does not depend on the order of the rows.
    p_leavePaintGeometry();
    PaintMenu = 0;
  }
}

}  // namespace
