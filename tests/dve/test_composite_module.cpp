// The composite's configuration line, its menu table, choosing its clips and entering, and the
// settings reset.
#include <string>

#include "base/eval.h"
#include "shell/viewer.h"
#include "tests/dve/composite_fixture.h"

namespace {

// Adds nothing to the shared fixture; TEST_F takes the suite name from the class, so this gives
// the module tests a suite of their own.
class CompositeModuleTest : public CompositeFixture {};

TEST_F(CompositeModuleTest, TheCompositeLineSetsDirectoryAndExtensionAndRefusesOverlongValues) {
  // EvalChar holds bare pointers, and the loop below points two of them at strings local to this
  // test. The old pointers must go back before the test returns, or the array would be left
  // pointing at freed storage.
  char* saved[3] = {EvalChar[0], EvalChar[1], EvalChar[2]};
  // The lengths sit on either side of each limit: a directory of 1023 characters is taken and one
  // of 1024 refused, an extension of 19 is taken and one of 20 refused.
  const std::string longDirectory(1024, 'd'), longExtension(20, 'e'), fitting(1023, 'f'), ext19(19, 'x');
  struct Case {
    const char* name;
    std::string directory, extension, wantDirectory, wantExtension;
  } cases[] = {
      {"plain", "/setups/composite", "comp", "/setups/composite", "comp"},
      {"1023 and 19 characters fit", fitting, ext19, fitting, ext19},
      {"directory too long", longDirectory, "comp", fitting, "comp"},
      {"extension too long", "/setups", longExtension, "/setups", "comp"},
  };
  // The cases depend on their order, because a refused value leaves the one from the case before.
  // The third case still expects the 1023-character directory of the second, and the fourth keeps
  // "comp" from the third. Each value is judged by itself: the fourth case's "/setups" is taken
  // although its extension is not.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EvalChar[1] = const_cast<char*>(k.directory.c_str());
    EvalChar[2] = const_cast<char*>(k.extension.c_str());
    CompPath();
    EXPECT_EQ(std::string(CompDirectory), k.wantDirectory);
    EXPECT_EQ(std::string(CompExtension), k.wantExtension);
  }
  for (int i = 0; i < 3; ++i) EvalChar[i] = saved[i];
  // CompPath wrote into these module-wide buffers, so they are reset by hand; otherwise the last
  // case's "/setups" and "comp" would stay in them after the test.
  std::snprintf(CompDirectory, sizeof CompDirectory, "%s", "");
  std::snprintf(CompExtension, sizeof CompExtension, "%s", "composite");
  EXPECT_STREQ(CompConfigCommands[0].keyword, "Composite");
  EXPECT_EQ(CompConfigCommands[1].handler, nullptr);
}

TEST_F(CompositeModuleTest, TheMenuTableNamesItsRowsInOrderAndBindsTheTellingRows) {
  // The position in this list is the row number that the checks at the end of the test use, for
  // example 17 for CompTimeLine and 47 for CompQuickResolution. A row added to the table needs its
  // name here at the same place: too few names would leave null pointers at the end of the array,
  // which the string building in the loop can't take.
  const char* const names[CompMenuRows] = {
      "CompEffects", "CompSame", "CompDisplay", "CompEnd", "CompProcess", "CompSetMenu", "CompShowFront",
      "CompShowBack", "CompShowMatte", "CompShowResult", "CompFrontMode", "CompBackMode", "CompMatteMode",
      "CompFrameMode", "CompFieldMode", "CompEdgeMode", "CompBlendingMode", "CompTimeLine", "CompFrame",
      "CompFrames", "CompFirst", "CompPreviousKey", "CompStepBackward", "CompBackward", "CompForward",
      "CompStepForward", "CompNextKey", "CompLast", "CompEdit", "CompChannelMode", "CompSetKey", "CompRemoveKey",
      "CompUndo", "CompToggleViews", "CompFrameAll", "CompFrameSelection", "CompResetSelected", "CompResetAll",
      "CompInterpType", "CompExtrapType", "CompCopyChannel", "CompPasteChannel", "CompGrid",
      "CompToggleClosePath", "CompShadow", "CompAALevel", "CompSoftnessLevel", "CompQuickResolution",
      "CompGridSnap", "CompGridSize", "CompYSnapMode", "CompYGridSize", "CompAutoKeyMode", "CompUpdateMode",
      "CompPlayLock", "CompClippingMode", "CompSafeActionMode", "CompSafeTitleMode", "CompTranslationMode",
      "CompRotationMode", "CompScalingMode", "CompTranslationModeInvert", "CompRotationModeInvert",
      "CompScalingModeInvert", "CompSetupResetAll", "CompObjectPathMode", "CompCameraPathMode", "CompLoad",
      "CompSave", "CompRemove", "CompCorrectFront", "CompCorrectBack", "CompCorrectMatte",
      "CompCorrectResetFront", "CompCorrectResetBack", "CompCorrectResetMatte", "CompStabilizer"};
  for (int i = 0; i < CompMenuRows; ++i) {
    SCOPED_TRACE(names[i]);
    const MenuFunctionRecord& r = CompositeMenuFunctions[i];
    EXPECT_STREQ(r.Name, names[i]);
    const bool display = std::string(names[i]) == "CompDisplay";
    EXPECT_EQ(r.Pick, display ? ViewingMenuPickBuffer : MenuPickRect);
  }
  // The row just past the named ones closes the table. A search by name has no count to stop it
  // and relies on this row.
  const MenuFunctionRecord& end = CompositeMenuFunctions[CompMenuRows];
  EXPECT_STREQ(end.Name, "");
  EXPECT_EQ(end.Kind, 0x1u);
  EXPECT_EQ(end.Data, nullptr);
  EXPECT_EQ(end.Pick, nullptr);

  // Kind, attributes, bound value and integer of the rows whose binding tells them apart.
  struct Row {
    const char* name;
    uint32_t kind, attributes;
    // An untyped pointer, since the rows bind different things: mode integers, numeric fields, a
    // library record or an action. Only the address is compared.
    const void* data;
    // Tells apart rows that share one variable. CompShowMatte and CompShowResult both bind
    // CompDisplayMode, with 2 and 3; CompFrameMode and CompFieldMode both bind CompFieldMode, with
    // 0 and 1.
    int32_t value;
  } rows[] = {
      {"CompEffects", 0x10, 0x29a, nullptr, 0},
      {"CompSame", 0x10, 0x21a, nullptr, 0},
      {"CompDisplay", 0x10, 0x0, nullptr, 0},
      {"CompProcess", 0x10, 0x1a, nullptr, 0},
      {"CompShowMatte", 0x200, 0x213, &CompDisplayMode, 2},
      {"CompShowResult", 0x200, 0x213, &CompDisplayMode, 3},
      {"CompMatteMode", 0x200, 0x21b, &CompMatteMode, 0},
      {"CompFieldMode", 0x100, 0x343, &CompFieldMode, 1},
      {"CompFrameMode", 0x100, 0x343, &CompFieldMode, 0},
      {"CompTimeLine", 0x10, 0x212, &CompFrameNumeric, 0},
      {"CompFrames", 0x200, 0x236, &CompFramesNumeric, 0},
      {"CompBackward", 0x10, 0x1a, nullptr, 0},
      {"CompStepForward", 0x10, 0x21a, nullptr, 0},
      {"CompEdit", 0x10, 0x29a, CompEditItem(), 0},  // bound to its own action, as the updates name it
      {"CompGrid", 0x100, 0x213, &CompGridMode, 1},
      {"CompAALevel", 0x200, 0x226, &CompAALevelNumeric, 0},
      {"CompYSnapMode", 0x100, 0x20b, &CompYSnapMode, 1},
      {"CompScalingModeInvert", 0x100, 0x213, &CompScalingModeInvert, 1},
      {"CompCameraPathMode", 0x100, 0x20b, &CompPathModes[1], 1},
      {"CompSave", 0x40, 0x28e, &CompLibrarySave, 0},
      {"CompCorrectMatte", 0x10, 0x21a, nullptr, 2},
      {"CompCorrectResetBack", 0x10, 0x21a, nullptr, 1},
      {"CompStabilizer", 0x10, 0x21a, nullptr, 1},
  };
  for (const Row& want : rows) {
    SCOPED_TRACE(want.name);
    // The row is found by name, so the expectations above may stand in any order. A name that
    // isn't in the table stops at the end row, and the assertion then leaves the whole test,
    // skipping the action checks below.
    const MenuFunctionRecord* r = CompositeMenuFunctions;
    while (r->Kind != MENU_END && std::string(r->Name) != want.name) ++r;
    ASSERT_NE(r->Kind, uint32_t(MENU_END));
    EXPECT_EQ(r->Kind, want.kind);
    EXPECT_EQ(r->Attributes, want.attributes);
    EXPECT_EQ(r->Data, want.data);
    EXPECT_EQ(r->Value, want.value);
  }
  // The actions that carry the module's behaviour.
  EXPECT_EQ(CompositeMenuFunctions[0].Action.Plain, CompSelect);
  // These checks go by row number and so lean on the name check above. Rows 47 and 63 are
  // CompQuickResolution and CompScalingModeInvert, 65 and 66 the object and camera path toggles,
  // and 67 is CompLoad.
  EXPECT_EQ(CompositeMenuFunctions[1].SecondAction.Function, ErrorAbort);
  EXPECT_EQ(CompositeMenuFunctions[4].Action.Plain, CompProcess);
  EXPECT_EQ(CompositeMenuFunctions[17].Display, CompDisplayTimeLine);
  EXPECT_EQ(CompositeMenuFunctions[18].Action.Reason, CompFrameChanged);
  EXPECT_EQ(CompositeMenuFunctions[47].Action.Plain, CompInvalidate);
  EXPECT_EQ(CompositeMenuFunctions[63].Action.Plain, CompInvalidate);
  // Toggling a path shows or hides it at once.
  EXPECT_EQ(CompositeMenuFunctions[65].SecondAction.Function, CompRedisplay);
  EXPECT_EQ(CompositeMenuFunctions[66].SecondAction.Function, CompRedisplay);
  EXPECT_EQ(CompositeMenuFunctions[67].Action.Plain, LibraryFileInit);
  // The library records share the module's name buffer and directory.
  for (const LibraryDescriptor* d : {&CompLibraryLoad, &CompLibrarySave, &CompLibraryRemove}) {
    // These compare addresses, not text: all three records must point at the same buffers, so that
    // a directory or extension set later by CompPath reaches each of them.
    EXPECT_EQ(d->Field.Text, CompFileName);
    EXPECT_EQ(d->Directory, CompDirectory);
    EXPECT_EQ(d->Extension, CompExtension);
  }
}

TEST_F(CompositeModuleTest, SelectTakesTheLongestInputAndTheFrontFramePlusOneAndSameKeepsThem) {
  // The longest of 10, 30 and 20 gives the 30 frames, and the front's frame 4 becomes frame 5.
  enterWith(10, 30, 20, 4);
  EXPECT_EQ(askedMasks, (std::vector<int16_t>{0x27}));
  EXPECT_EQ(CompFramesNumeric.Value, 30);
  EXPECT_EQ(CompFrameNumeric.Value, 5);
  EXPECT_EQ(CompDisplayMode, 3);
  EXPECT_EQ(CompActive, 1);
  EXPECT_EQ(CompFrontBuffer, FrameA);
  EXPECT_EQ(CompBackBuffer, FrameC);
  EXPECT_EQ(CompResultBuffer, FrameF);
  EXPECT_EQ(CompViewerBuffer, FrameJ);
  EXPECT_EQ(CompWorkBufferQ, FrameQ);
  EXPECT_EQ(CompositeRender->frontImage, FrameA);
  EXPECT_EQ(CompositeRender->matteImage, FrameD);

  CompEnd();
  EXPECT_EQ(CompActive, 0);
  CompDisplayMode = 1;
  // Differs from the 5 that selecting gave, so finding 12 after CompSame shows that the frame was
  // kept and not worked out again.
  CompFrameNumeric.Value = 12;
  // Queues a single pick, which CompSame uses up. It asks with 0x20 alone, where selecting asked
  // with 0x27.
  picks.push_back({0, 0, 0, 0});
  CompSame();
  EXPECT_EQ(askedMasks.back(), 0x20);
  EXPECT_EQ(CompFrameNumeric.Value, 12);
  EXPECT_EQ(CompFramesNumeric.Value, 30);
  EXPECT_EQ(CompActive, 1);

  // A cancelled pick changes nothing.
  CompEnd();
  // Nothing is queued any more, so both calls leave by throwing ErrorUnwind. The composite was
  // ended just before, so a CompActive of 0 afterwards shows that neither call entered it.
  EXPECT_THROW(CompSelect(), ErrorUnwind);
  EXPECT_THROW(CompSame(), ErrorUnwind);
  EXPECT_EQ(CompFrameNumeric.Value, 12);
  EXPECT_EQ(CompActive, 0);
}

TEST_F(CompositeModuleTest, SetupResetRestoresEveryResetValueAndClearsTheChannels) {
  // The modes and numbers set here differ from the values expected after the reset, so one that
  // the reset passed over would fail its check. CompSetMenu is the exception: it is set to 2 and
  // must still be 2.
  CompDisplayMode = 0, CompFrontMode = 2, CompMatteMode = 2, CompEdgeMode = 1, CompShadowMode = 1;
  CompClippingMode = 0, CompPlayLock = 0, CompTranslationMode = 0, CompRotationMode = 1, CompScalingModeInvert = 1;
  CompInterpType = 0, CompExtrapType = 3, CompChannelMode = 5, CompFieldMode = 1;
  CompQuickResolutionNumeric.Value = 30, CompAALevelNumeric.Value = 4, CompGridSizeNumeric.Value = 200;
  CompPathModes[0] = CompPathModes[1] = 0, CompCurrentPath = 1, CompSetMenu = 2;
  ChPathSetClosed(CompPaths[1], 1);
  ChSetValue(channel("object/rotate"), 45);
  // Keys the 45 at frame 3, so the reset has two things to undo: the channel's current value and
  // its list of keys. Both are checked below.
  ChKey(channel("object/rotate"), 3, 1);
  CompSetupReset();
  EXPECT_EQ(CompDisplayMode, 3);
  EXPECT_EQ(CompFrontMode, 1);
  EXPECT_EQ(CompMatteMode, 1);
  EXPECT_EQ(CompFrontLockFrame, -1);
  EXPECT_EQ(CompEdgeMode, 0);
  EXPECT_EQ(CompShadowMode, 0);
  EXPECT_EQ(CompClippingMode, 1);
  EXPECT_EQ(CompPlayLock, 1);
  EXPECT_EQ(CompTranslationMode, 1);
  EXPECT_EQ(CompRotationMode, 0);
  EXPECT_EQ(CompScalingModeInvert, 0);
  EXPECT_EQ(CompInterpType, 2);
  EXPECT_EQ(CompExtrapType, 0);
  EXPECT_EQ(CompChannelMode, 0);
  EXPECT_EQ(CompFieldMode, 0);
  EXPECT_EQ(CompQuickResolutionNumeric.Value, 10);
  EXPECT_EQ(CompAALevelNumeric.Value, 1);
  EXPECT_EQ(CompGridSizeNumeric.Value, 50);
  EXPECT_EQ(CompPathModes[0], 1);
  EXPECT_EQ(CompPathModes[1], 1);
  EXPECT_EQ(CompCurrentPath, 0);
  EXPECT_EQ(ChPathGetClosed(CompPaths[1]), 0);
  EXPECT_EQ(CompSetMenu, 2);  // the sub-panel selector has no reset value
  EXPECT_FLOAT_EQ(valueOf("object/rotate"), 0);
  EXPECT_EQ(keys("object/rotate"), 0);
  // The applied modes are remembered: the render context follows the reset modes.
  EXPECT_EQ(CompositeRender->matteInvert, 0);
  EXPECT_EQ(CompPrevModes[0], 1);
}

}  // namespace
