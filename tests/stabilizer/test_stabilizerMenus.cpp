// The stabilizer's menu table, its pages and keys, the field actions that write the tracker
// channels, the reset and remove dispatch over the curve editor's selection, and the tracker
// colours.
#include <cstdio>
#include <string>
#include <vector>

#include "channels/chEdit.h"
#include "shell/numeric.h"
#include "stabilizer/stabSetup.h"
#include "tests/support/back_buffer_mark.h"
#include "tests/stabilizer/module_fixture.h"

namespace {

using stab_test::StabModule;

// The menu table's row names in table order: 54 fixed names, then 16 for each of four trackers,
// then 41 for the curve editor and the debug fields, 159 in all. The order matters, because the
// table test compares by index and also picks out ranges of rows by index.
std::vector<std::string> expectedNames() {
  std::vector<std::string> n = {
      "StabilizerSelect", "StabilizerSame", "StabilizerMode", "StabilizerDisplay", "StabilizerExit",
      "StabilizerFront", "StabilizerShowBack", "StabilizerBack", "StabilizerMatte", "StabilizerShowResult",
      "StabilizerResult", "StabilizerSetMenu", "StabilizerShowTracker1", "StabilizerShowTracker2",
      "StabilizerShowTracker3", "StabilizerShowTracker4", "StabilizerShowDebug", "StabilizerShowProcess",
      "StabilizerAuto", "StabilizerAnalyze", "StabilizerStep", "StabilizerSnap", "StabilizerApply",
      "StabilizerTimeLine", "StabilizerFrame", "StabilizerFrames", "StabilizerFirst", "StabilizerPreviousKey",
      "StabilizerStepBackward", "StabilizerBackward", "StabilizerForward", "StabilizerStepForward",
      "StabilizerNextKey", "StabilizerLast", "StabilizerPlay", "StabilizerLoad", "StabilizerSave",
      "StabilizerRemove", "StabilizerResetAll", "StabilizerTolerance", "StabilizerMatchLuminance",
      "StabilizerMatchEdges", "StabilizerShowPath", "StabilizerAutoKeyMode", "StabilizerOversampling",
      "StabilizerRoll", "StabilizerColor", "StabilizerResetTracker", "StabilizerCopy", "StabilizerRemKey",
      "StabilizerImportTrack", "StabilizerExportTrack", "StabilizerImportShift", "StabilizerExportShift"};
  // Tracker rows carry their zero-based tracker index at the end, so the first block runs from
  // StabilizerActive0 to StabilizerFixedY0 and fills indices 54 to 69. The ShowTracker names above
  // count from 1 instead.
  for (int t = 0; t < 4; ++t)
    for (const char* s : {"Active", "RefWidth", "RefHeight", "RefX", "RefY", "FixedRef", "TrackWidth", "TrackHeight",
                          "TrackX", "TrackY", "OffsetX", "OffsetY", "ShiftX", "ShiftY", "FixedX", "FixedY"})
      n.push_back("Stabilizer" + std::string(s) + std::to_string(t));
  for (const char* s :
       {"ChEdit", "EditMode", "SetKey", "RemoveKey", "InterpType", "ExtrapType", "ToggleViews", "Undo",
        "FrameSelection", "FrameAll", "ResetSelected", "Reset", "ResetWhat", "CopyChannel", "PasteChannel", "Negate",
        "Reverse", "Average", "Jitter", "Over", "ResultMode", "ReferenceLabel", "RedBox", "GreenBox", "BlueBox",
        "ReferenceDisplay", "TrackerDisplay", "LuminanceDisplay", "EdgeDisplay", "AutoLuminanceRed",
        "AutoLuminanceGreen", "AutoLuminanceBlue", "AutoEdgeRed", "AutoEdgeGreen", "AutoEdgeBlue",
        "CrossLuminanceRed", "CrossLuminanceGreen", "CrossLuminanceBlue", "CrossEdgeRed", "CrossEdgeGreen",
        "CrossEdgeBlue"})
    n.push_back("Stabilizer" + std::string(s));
  return n;
}

// Scans the table up to its MENU_END row, which is never compared itself, and returns nullptr for
// an unknown name. Callers assert on the result before they use it, so a renamed row fails by name
// instead of crashing the test.
const MenuFunctionRecord* rowNamed(const std::string& name) {
  for (const MenuFunctionRecord* r = StabilizerMenuFunctions; r->Kind != MENU_END; ++r)
    if (name == r->Name) return r;
  return nullptr;
}

TEST(StabilizerMenuTable, RowsInOrderWithTheirKindsBitsValuesAndIntegers) {
  const std::vector<std::string> names = expectedNames();
  ASSERT_EQ(names.size(), 159u);
  size_t i = 0;
  // The bound of 200 ends the loop even if the table had no MENU_END row, and the assertion inside
  // stops it before names is read past its end. A table that is too short leaves the loop early
  // and is caught by the count check after it.
  for (; StabilizerMenuFunctions[i].Kind != MENU_END && i < 200; ++i) {
    ASSERT_LT(i, names.size());
    EXPECT_EQ(StabilizerMenuFunctions[i].Name, names[i]) << "row " << i;
  }
  EXPECT_EQ(i, 159u);
  EXPECT_STREQ(StabilizerMenuFunctions[i].Name, "");

  // What a sampled row must hold. Data is compared as an address: rows that choose one value among
  // several share a variable and differ in Value, as Front, Back, Matte and Result share
  // StabilizerView with 0, 1, 2 and 3.
  struct Row {
    const char* name;
    uint32_t kind, attributes;
    const void* data;
    int32_t value;
  } rows[] = {
      {"StabilizerSelect", 0x10, 0x29a, nullptr, 0},
      {"StabilizerSame", 0x10, 0x21a, nullptr, 0},
      {"StabilizerMode", 0x200, 0x213, &StabilizerModuleMode, 0},
      {"StabilizerDisplay", 0x10, 0x0, nullptr, 0},
      {"StabilizerExit", 0x10, 0x29a, nullptr, 0},
      {"StabilizerFront", 0x200, 0x213, &StabilizerView, 0},
      {"StabilizerBack", 0x200, 0x213, &StabilizerView, 1},
      {"StabilizerMatte", 0x200, 0x213, &StabilizerView, 2},
      {"StabilizerResult", 0x200, 0x213, &StabilizerView, 3},
      {"StabilizerShowBack", 0x100, 0x213, &uiShowMenu[4], 1},
      {"StabilizerShowResult", 0x100, 0x213, &uiShowMenu[5], 1},
      {"StabilizerShowTracker1", 0x100, 0x213, &uiShowMenu[0], 1},
      {"StabilizerShowTracker4", 0x100, 0x213, &uiShowMenu[3], 1},
      {"StabilizerShowProcess", 0x100, 0x213, &uiShowMenu[6], 1},
      {"StabilizerShowDebug", 0x100, 0x213, &StabilizerShowDebugFlag, 1},
      {"StabilizerSetMenu", 0x200, 0x213, &StabilizerPage, 0},
      {"StabilizerAuto", 0x10, 0x1a, nullptr, 0},
      {"StabilizerStep", 0x10, 0x21a, nullptr, 0},
      {"StabilizerTimeLine", 0x10, 0x212, &StabilizerFrameField, 0},
      {"StabilizerFrame", 0x200, 0x226, &StabilizerFrameField, 0},
      {"StabilizerFrames", 0x200, 0x226, &StabilizerFramesField, 0},
      {"StabilizerFirst", 0x10, 0x21a, nullptr, 0},
      {"StabilizerBackward", 0x10, 0x1a, nullptr, 0},
      {"StabilizerForward", 0x10, 0x1a, nullptr, 0},
      {"StabilizerPlay", 0x10, 0x1a, nullptr, 0},
      {"StabilizerResetAll", 0x10, 0x21a, nullptr, 0},
      {"StabilizerTolerance", 0x400, 0x226, &StabilizerToleranceField, 0},
      {"StabilizerMatchLuminance", 0x100, 0x20b, &StabilizerMatchLuminance, 1},
      {"StabilizerOversampling", 0x100, 0x20b, &StabilizerOversampling, 1},
      {"StabilizerRoll", 0x200, 0x213, &StabilizerRoll, 1},
      {"StabilizerColor", 0x1000, 0x206, &StabilizerColorValue, 0},
      {"StabilizerEditMode", 0x200, 0x21b, &StabilizerEditMode, 0},
      {"StabilizerResetWhat", 0x200, 0x213, &StabilizerResetChoice, 0},
      {"StabilizerOver", 0x200, 0x226, &StabilizerOverField, 0},
      {"StabilizerResultMode", 0x200, 0x213, &debugResultMode, 0},
      {"StabilizerReferenceLabel", 0x200, 0x226, &StabilizerReferenceLabelField, 0},
      {"StabilizerCrossEdgeBlue", 0x400, 0x226, &StabilizerDebugFields[11], 0},
  };
  for (const Row& r : rows) {
    const MenuFunctionRecord* f = rowNamed(r.name);
    ASSERT_NE(f, nullptr) << r.name;
    EXPECT_EQ(f->Kind, r.kind) << r.name;
    EXPECT_EQ(f->Attributes, r.attributes) << r.name;
    EXPECT_EQ(f->Data, r.data) << r.name;
    EXPECT_EQ(f->Value, r.value) << r.name;
  }
  EXPECT_TRUE(rowNamed("StabilizerSame")->SecondAction);
  EXPECT_EQ(rowNamed("StabilizerDisplay")->Pick, ViewingMenuPickBuffer);
  // Index 3 is StabilizerDisplay, which has the pick function checked just above. Index 139 is
  // StabilizerReferenceLabel, so the rows from there to the end must not use MenuPickRect, while
  // the others before it must. Inserting a row in the table shifts both numbers.
  for (size_t k = 0; k < 159; ++k)
    EXPECT_EQ(StabilizerMenuFunctions[k].Pick == MenuPickRect, k != 3 && k < 139) << names[k];

  // The tracker rows bind the fields of their own tracker's block.
  struct TrackerRow {
    const char* stem;
    uint32_t kind, attributes;
    // A lambda without captures, stored as a plain function pointer, that gives the address of one
    // field in whichever block it is handed. One list of 16 rows can so check all four trackers.
    void* (*field)(StabTrackerFieldBlock&);
    int32_t value;
  } trackerRows[] = {
      {"Active", 0x100, 0x213, [](StabTrackerFieldBlock& b) -> void* { return &b.Active; }, 1},
      {"RefWidth", 0x400, 0x226, [](StabTrackerFieldBlock& b) -> void* { return &b.RefWidth; }, 0},
      {"RefHeight", 0x400, 0x226, [](StabTrackerFieldBlock& b) -> void* { return &b.RefHeight; }, 0},
      {"RefX", 0x400, 0x226, [](StabTrackerFieldBlock& b) -> void* { return &b.RefX; }, 0},
      {"RefY", 0x400, 0x226, [](StabTrackerFieldBlock& b) -> void* { return &b.RefY; }, 0},
      {"FixedRef", 0x100, 0x20b, [](StabTrackerFieldBlock& b) -> void* { return &b.FixedRef; }, 1},
      {"TrackWidth", 0x400, 0x226, [](StabTrackerFieldBlock& b) -> void* { return &b.TrackWidth; }, 0},
      {"TrackHeight", 0x400, 0x226, [](StabTrackerFieldBlock& b) -> void* { return &b.TrackHeight; }, 0},
      {"TrackX", 0x400, 0x226, [](StabTrackerFieldBlock& b) -> void* { return &b.TrackX; }, 0},
      {"TrackY", 0x400, 0x226, [](StabTrackerFieldBlock& b) -> void* { return &b.TrackY; }, 0},
      {"OffsetX", 0x400, 0x226, [](StabTrackerFieldBlock& b) -> void* { return &b.OffsetX; }, 0},
      {"OffsetY", 0x400, 0x226, [](StabTrackerFieldBlock& b) -> void* { return &b.OffsetY; }, 0},
      {"ShiftX", 0x400, 0x226, [](StabTrackerFieldBlock& b) -> void* { return &b.ShiftX; }, 0},
      {"ShiftY", 0x400, 0x226, [](StabTrackerFieldBlock& b) -> void* { return &b.ShiftY; }, 0},
      {"FixedX", 0x100, 0x20b, [](StabTrackerFieldBlock& b) -> void* { return &b.FixedX; }, 1},
      {"FixedY", 0x100, 0x20b, [](StabTrackerFieldBlock& b) -> void* { return &b.FixedY; }, 1},
  };
  for (int t = 0; t < 4; ++t)
    for (const TrackerRow& r : trackerRows) {
      // For t = 2 and the stem RefX this gives StabilizerRefX2, whose Data must be the address of
      // RefX in StabilizerTrackerFields[2]. A row bound to a neighbouring tracker's block fails
      // here.
      const std::string name = "Stabilizer" + std::string(r.stem) + std::to_string(t);
      const MenuFunctionRecord* f = rowNamed(name);
      ASSERT_NE(f, nullptr) << name;
      EXPECT_EQ(f->Kind, r.kind) << name;
      EXPECT_EQ(f->Attributes, r.attributes) << name;
      EXPECT_EQ(f->Data, r.field(StabilizerTrackerFields[size_t(t)])) << name;
      EXPECT_EQ(f->Value, r.value) << name;
    }
}

TEST_F(StabModule, TwoTrackersHideTheirMissingPagesAndDigits) {
  StabStruct* two = stabOpen(2);
  ASSERT_NE(two, nullptr);
  // Both values lie past what two trackers offer: page 3 would show the third tracker, and index 2
  // is that tracker. uiSetup has to bring them back to page 2 and index 1, as pages count from 1
  // and trackers from 0.
  two->menuPage = 3, two->currentTrack = 2;
  StabilizerCurrent = two;
  uiSetup(two);
  // The first four slots of uiShowMenu stand for the tracker pages, so with two trackers the last
  // two are off. The digit keys for those pages must then leave the page as it is.
  EXPECT_EQ((std::vector<int32_t>(uiShowMenu, uiShowMenu + 4)), (std::vector<int32_t>{1, 1, 0, 0}));
  EXPECT_EQ(two->menuPage, 2);
  EXPECT_EQ(two->currentTrack, 1);
  EXPECT_EQ(StabilizerPage, 2);
  for (char key : {'3', '4'}) {
    uiKeyInput(int16_t(key));
    EXPECT_EQ(StabilizerPage, 2) << key;
  }
  uiKeyInput('1');
  EXPECT_EQ(StabilizerPage, 1);
  EXPECT_EQ(two->currentTrack, 0);
  // Down from the first page skips to the editor page past the hidden ones; up comes back.
  uiKeyEvent(74);
  // The first press went from page 1 to 2; this one goes from 2 to 5, over the hidden pages 3 and
  // 4.
  uiKeyEvent(74);
  EXPECT_EQ(StabilizerPage, 5);
  uiKeyEvent(81);
  EXPECT_EQ(StabilizerPage, 2);
  // Coming back from the editor page must also bring the current tracker in line with the page:
  // page 2 means index 1, where the key '1' had left index 0.
  EXPECT_EQ(two->currentTrack, 1);
  uiKeyEvent(81);
  uiKeyEvent(81);
  EXPECT_EQ(StabilizerPage, 1) << "up on the first page stays there";
  // On the editor page the digits choose any page.
  StabilizerPage = 5;
  uiKeyInput('3');
  EXPECT_EQ(StabilizerPage, 3);
  stabClose(two);
  // The global still points at the context just closed, so it is cleared before anything else can
  // follow it.
  StabilizerCurrent = nullptr;
}

TEST_F(StabModule, ViewKeysNeedTheirSlots) {
  enterStabilising(4);
  ASSERT_EQ(StabilizerView, 0);
  uiShowMenu[5] = 0;
  // The view starts on the back, 1, so that a wrong switch to the front, 0, would show in the
  // check after the key.
  StabilizerView = 1;
  uiKeyEvent(146);
  EXPECT_EQ(StabilizerView, 1) << "no result slot: the front is not chosen either";
  uiShowMenu[5] = 1;
  uiKeyEvent(146);
  EXPECT_EQ(StabilizerView, 0);
  uiKeyEvent(149);
  EXPECT_EQ(StabilizerView, 3);
  // With the back's slot off and the module stabilising, key 148 must leave the result view, 3, in
  // place.
  uiShowMenu[4] = 0;
  uiKeyEvent(148);
  EXPECT_EQ(StabilizerView, 3) << "no matte while stabilising";
}

// A field's value changes as a drag of its row would report them.
void fieldSteps(const char* row, NumericRecord& field, std::initializer_list<float> values) {
  // The table is const but PickFunction is not, hence the cast. The assertion returns from this
  // helper alone, so after a missing row the calling test goes on to its own checks.
  PickFunction = const_cast<MenuFunctionRecord*>(rowNamed(row));
  ASSERT_NE(PickFunction, nullptr);
  // Action is called with 0 to open the drag, with 1 for each new value and with 2 to close it.
  // The whole sequence counts as one edit, which the undo test relies on.
  PickFunction->Action(0);
  for (float v : values) {
    // The value goes into the field before the action runs, as the action carries the field's
    // value on to the channel.
    field.FloatValue = v;
    PickFunction->Action(1);
  }
  PickFunction->Action(2);
  PickFunction = nullptr;
}

TEST_F(StabModule, FieldDragsKeyOnlyWithAutoKeyAndSaveOneUndoCopy) {
  enterStabilising(20);
  uiSetFrame(ctx, 7);
  StabTrackerStruct& t = ctx->trackers[0];
  StabTrackerFieldBlock& b = StabilizerTrackerFields[0];
  const int32_t refKeys = ChGetSize(t.refWidth);

  ctx->autoKey = 0;
  fieldSteps("StabilizerRefWidth0", b.RefWidth, {9, 10, 11});
  EXPECT_EQ(ChGetSize(t.refWidth), refKeys);
  // Without auto-key the drag still moves the channel's current value, to the last of 9, 10 and
  // 11, while the number of keys stays as it was.
  EXPECT_EQ(ChGetCurrentValue(t.refWidth), 11);

  ctx->autoKey = 1;
  fieldSteps("StabilizerRefWidth0", b.RefWidth, {12, 13});
  EXPECT_NE(ChGetKeyFromFrame(t.refWidth, 7), nullptr);
  EXPECT_EQ(ChGetInterpolatedValue(t.refWidth, 7), 13);
  // One undo brings back the channel from before the drag's first step.
  CeChannelUndo(ctx->editor);
  // Had each step saved its own copy, one undo would go back only to the state after 12, and the
  // key at frame 7 would still be there.
  EXPECT_EQ(ChGetKeyFromFrame(t.refWidth, 7), nullptr);

  // An offset drag without auto-key creates no key but follows one that is there.
  ctx->autoKey = 0;
  fieldSteps("StabilizerOffsetX0", b.OffsetX, {3});
  EXPECT_EQ(ChGetKeyFromFrame(t.offsetX, 7), nullptr);
  ChSetValue(t.offsetX, 1);
  ChKey(t.offsetX, 7, 1);
  fieldSteps("StabilizerOffsetX0", b.OffsetX, {4.5f});
  // The size stays 1 because the drag rewrites the key at frame 7 from 2 places: the value becomes
  // 4.5 and no second key appears beside it.
  EXPECT_EQ(ChGetSize(t.offsetX), 1);
  EXPECT_EQ(ChGetInterpolatedValue(t.offsetX, 7), 4.5f);
}

// A loaded setup brings its current tracker and puts the menus back on the first page; the page
// shown is then that tracker's, or when no page shows it the first page's tracker becomes the
// current one, so a field dragged on the page moves the tracker the page shows and no other.
TEST_F(StabModule, LoadedSetupShowsThePageOfTheTrackerItEdits) {
  // savedTrack counts from 0 and page from 1, so index 2 belongs on page 3. Index 5 has no page of
  // its own, and the expected result is page 1 with tracker 0.
  struct Case {
    const char* what;
    int32_t trackers, savedTrack, page;
  } cases[] = {
      {"saved on tracker 3", 4, 2, 3},
      {"saved on tracker 6, which no page shows", 6, 5, 1},
  };
  enterStabilising(20);
  // The module's context outlives the test: it goes back to four trackers however the test ends.
  struct FourTrackersAfter {
    // Puts the shared context back from its destructor, so it also runs when an assertion leaves
    // the test early. The order matters: the old trackers go first, four new ones are made, they
    // are lent their buffers, and uiSetup then fits the menus to them.
    StabStruct* ctx;
    ~FourTrackersAfter() {
      stDisposeHierarchy(ctx);
      stAllocateHierarchy(ctx, 4);
      stRelendBuffers(ctx);
      uiSetup(ctx);
    }
  } restore{ctx};
  const std::string path = std::string(ZELKO_TEST_TMP) + "/current-track.stabilizer";
  for (const Case& c : cases) {
    StabStruct* saved = stabOpen(c.trackers);
    ASSERT_NE(saved, nullptr) << c.what;
    saved->currentTrack = c.savedTrack;
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << c.what;
    stSaveSetup(saved, f);
    // Closing the file writes out what is still buffered, so the load below reads the complete
    // setup.
    std::fclose(f);
    stabClose(saved);
    StabilizerCurrent = ctx;
    // Page 2 is neither of the expected pages, 3 and 1, so a load that left the page alone would
    // fail in both cases.
    StabilizerPage = 2;
    uiSetPage();
    std::snprintf(StabilizerDirectory, sizeof StabilizerDirectory, "%s", ZELKO_TEST_TMP);
    char name[LibraryPathSize] = "current-track";
    stLibraryLoad(name);
    StabilizerDirectory[0] = 0;
    std::remove(path.c_str());
    EXPECT_EQ(StabilizerPage, c.page) << c.what;
    EXPECT_EQ(ctx->menuPage, c.page) << c.what;
    EXPECT_EQ(ctx->currentTrack, c.page - 1) << c.what;

    const int32_t shown = c.page - 1;
    const float frame = float(ctx->currentFrame);
    ctx->autoKey = 1;
    // The temporary string behind c_str lives until the end of this whole call, so the row name
    // stays valid throughout fieldSteps.
    fieldSteps(("StabilizerTrackX" + std::to_string(shown)).c_str(), StabilizerTrackerFields[size_t(shown)].TrackX,
               {77});
    EXPECT_EQ(ChGetInterpolatedValue(ctx->trackers[shown].trackX, frame), 77) << c.what;
    // The loop runs to the loaded tracker count, so with six trackers it also covers those that
    // have no page.
    for (int32_t i = 0; i < ctx->nbTrackers; ++i) {
      if (i != shown) {
        EXPECT_EQ(ChGetKeyFromFrame(ctx->trackers[i].trackX, frame), nullptr) << c.what << ", tracker " << i;
      }
    }
  }
}

// A click on the editor's value opens the keypad with the zoom's step, as the box fields have
// it: 1 / zoom, or 2 - zoom for the negative zooms.
TEST_F(StabModule, EditorValueKeypadStepsAsTheZoomGives) {
  // Worked values: zoom 4 gives 1 / 4 = 0.25, zoom 0.5 gives 2, and zoom -1 gives 2 - (-1) = 3.
  // The last row returns to zoom 1, which shows that the step comes back after a negative zoom and
  // leaves the fields at 1.
  struct Case {
    float zoom, step;
  } cases[] = {{1, 1}, {4, 0.25f}, {0.5f, 2}, {-1, 3}, {1, 1}};
  enterStabilising(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    stSetZoomStep(c.zoom);
    ASSERT_FLOAT_EQ(StabilizerTrackerFields[0].RefWidth.Step, c.step);
    CeSetCurrentChannel(ctx->editor, ctx->trackers[0].refWidth);
    stEditorValueUpdate(ctx->editor);
    EXPECT_EQ(NumericActive, 1);
    EXPECT_FLOAT_EQ(NumericIncrement, c.step);
    // The keypad is closed in each round, so the next round's NumericActive has to come from its
    // own click.
    NumericEnd();
  }
  CeSetCurrentChannel(ctx->editor, nullptr);
}

TEST_F(StabModule, EditingShiftXMovesTheSearchFieldToTheFoundPlace) {
  enterStabilising(20);
  uiSetFrame(ctx, 4);
  StabTrackerFieldBlock& b = StabilizerTrackerFields[0];
  fieldSteps("StabilizerShiftX0", b.ShiftX, {6});
  EXPECT_FLOAT_EQ(b.TrackX.FloatValue, stGetFoundX(ctx, 0, 4));
  // Guards the check above: if the found place and the search position were equal here, a field
  // that still showed the search position would pass unnoticed.
  EXPECT_NE(b.TrackX.FloatValue, stGetTrackX(ctx, 0, 4));
}

TEST_F(StabModule, ResetAndRemoveActOnTheFirstGroupOnly) {
  enterStabilising(20);
  StabTrackerStruct &t0 = ctx->trackers[0], &t1 = ctx->trackers[1];
  // Gives four channels of both trackers a key at frame 5, so that what a remove or reset took
  // away, and what it left, can be read from the keys.
  auto keyEverything = [&] {
    for (StabTrackerStruct* t : {&t0, &t1})
      for (ChannelStruct* c : {t->refX, t->trackX, t->offsetX, t->refDx}) {
        ChSetValue(c, 2);
        ChKey(c, 5, 1);
      }
  };
  // Walks the editor's channel tree from its root, the root included, and clears each selection.
  // It runs before each new selection, since a group left selected would decide the next dispatch.
  auto unselect = [&] {
    ChannelStruct* root = CeGetTopLevelChannel(ctx->editor);
    int32_t depth = 0;
    for (ChannelStruct* c = root; c; c = ChGetNext(root, c, &depth)) ChSetSelected(c, 0);
  };
  keyEverything();
  unselect();
  ChSetSelected(t1.trackChannel, 1);
  ChSetSelected(t0.offsetX, 1);
  // Here a group of the second tracker and a leaf of the first are selected together. The group is
  // acted on and the result is 1.
  EXPECT_EQ(stRemoveSelected(ctx->editor, 5), 1);
  EXPECT_EQ(ChGetKeyFromFrame(t1.trackX, 5), nullptr);
  EXPECT_NE(ChGetKeyFromFrame(t0.offsetX, 5), nullptr) << "the leaf is left when a group is hit";

  unselect();
  ChSetSelected(t0.refDx, 1);
  // With refDx alone selected the call returns 0 and the key stays.
  EXPECT_EQ(stRemoveSelected(ctx->editor, 5), 0);
  EXPECT_NE(ChGetKeyFromFrame(t0.refDx, 5), nullptr);

  unselect();
  ChSetSelected(t0.offsetX, 1);
  ChSetSelected(t1.refX, 1);
  // Two selected leaves of different trackers are both emptied, yet the result is 0, so 0 does not
  // mean that nothing was done. The first tracker's refX was not selected and keeps its keys.
  EXPECT_EQ(stResetSelected(ctx->editor), 0);
  EXPECT_EQ(ChGetSize(t0.offsetX), 0);
  EXPECT_EQ(ChGetSize(t1.refX), 0);
  EXPECT_NE(ChGetSize(t0.refX), 0);
  unselect();
}

TEST_F(StabModule, KeysScaledBetweenOrPastFramesStepWithinTheClip) {
  // Shift keys at 10..30 scaled about the first key by the keypad's frame scaling: Next Key
  // from 10 and Previous Key from 30 land on clip frames past the key, and the path draws.
  struct Case {
    // Factor 2 puts the keys at 10, 12, 14 up to 50, so next is 12 and previous from 30 is 28.
    // Factor 0.5 gives 10, 10.5, 11 up to 20: the key at 10.5 leads to frame 11, and previous from
    // 30 is 20. The huge factors leave only the key at 10 inside the clip, so next stops at the
    // last frame, 30; 1e10 is also past the int32 range.
    float factor;
    int32_t next, previous;
  } cases[] = {{2, 12, 28}, {0.5f, 11, 20}, {1e9f, 30, 10}, {1e10f, 30, 10}};
  enterStabilising(30);
  StabTrackerStruct& t = ctx->trackers[0];
  ctx->showPath = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    // Clears the keys the previous factor had spread out, so each case starts again from one key
    // per frame.
    stabResetShift(ctx, 0);
    for (int32_t f = 10; f <= 30; ++f) {
      ChSetValue(t.shiftX, float(10 - f));
      ChKey(t.shiftX, float(f), 1);
    }
    uiSetFrame(ctx, 10);
    CeSetCurrentChannel(ctx->editor, t.shiftX);
    // The edit mode and the factor must both be in place before the two keypad calls, which apply
    // the scaling to the editor's current channel.
    StabilizerEditMode = 7;
    StabilizerEditorValueField.FloatValue = c.factor;
    uiEditorKeypad(0);
    uiEditorKeypad(3);
    StabilizerEditMode = 0;
    // Nothing is compared here: the step checks that the path can be drawn with keys between
    // frames and far past the clip.
    vuDrawOverlay(ctx, 0);
    uiNextKey();
    EXPECT_EQ(ctx->currentFrame, c.next);
    uiSetFrame(ctx, 30);
    uiPreviousKey();
    EXPECT_EQ(ctx->currentFrame, c.previous);
  }
  ctx->showPath = 0;
  CeSetCurrentChannel(ctx->editor, nullptr);
}

TEST_F(StabModule, FourTrackersAreRedGreenBlueRed) {
  const uint8_t expected[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    uint8_t c[3];
    stTrackerColour(c, ctx, i);
    EXPECT_EQ((std::vector<uint8_t>(c, c + 3)), (std::vector<uint8_t>(expected[i], expected[i] + 3))) << i;
    // The box colour numbers run 1, 2, 3 and wrap to 1 for the fourth tracker: 3 % 3 + 1 = 1.
    EXPECT_EQ(vuBoxColour(ctx, i), i % 3 + 1);
  }
}

}  // namespace

// The picture item's display clears the viewer's window: on the Curves page that window is the
// item's own column, so the curve editor drawn beside it stays; on the other pages, and after
// leaving, the viewer has its own window again.
TEST_F(StabModule, CurvesPageKeepsThePictureInItsItemAndLeavesTheEditorBeside) {
  enterStabilising(3);
  Viewer* viewer = ViewingGetCurrentViewer();
  ASSERT_NE(viewer, nullptr);
  const int32_t own = viewer->WindowRight[1];
  ASSERT_EQ(own, GraphicsMaxX);
  MenuItemRecord item{};
  // The item covers columns 0 to 399, as 0 + 400 - 1 = 399, which is the right edge expected on
  // the Curves page.
  item.ScreenX = 0, item.ScreenY = 315, item.Width = 400, item.Height = 405;
  const MenuFunctionRecord* display = rowNamed("StabilizerDisplay");
  ASSERT_NE(display, nullptr);
  // A mark right of the item stands for the editor, drawn before the picture in the walk.
  auto markAndShow = [&](int32_t page) {
    return BackBufferMarkSurvives(505, 605, [&] {
      StabilizerPage = page;
      MenuItem = &item;
      display->Display();
      // item is a local of this test, so the global must not keep pointing at it once the display
      // has run.
      MenuItem = nullptr;
    });
  };
  struct Case {
    int32_t page;
    int16_t right;  // the window's right edge after the display
    bool markKept;
  } cases[] = {{5, 399, true}, {1, int16_t(own), false}, {5, 399, true}, {6, int16_t(own), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(markAndShow(c.page), c.markKept) << "page " << c.page;
    EXPECT_EQ(ViewingFrameBufferXX, c.right) << "page " << c.page;
    EXPECT_EQ(viewer->WindowRight[1], c.right) << "page " << c.page;
  }
  markAndShow(5);
  // The window must be narrow before uiExit runs, or the check after it would pass without
  // anything being restored.
  ASSERT_EQ(viewer->WindowRight[1], 399);
  uiExit();
  EXPECT_EQ(viewer->WindowRight[1], own) << "leaving gives the viewer its own window back";
  StabilizerPage = 1;
}
