// The DVE module's configuration line, its menu table, the anti-aliasing tables it rescales
// at start-up, choosing its clips and entering, and the settings reset.
#include <stdlib.h>

#include <cmath>
#include <string>

#include "base/eval.h"
#include "imgproc/colorspace.h"
#include "render/render.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "tests/dve/dve_fixture.h"

namespace {

// It adds nothing to the shared fixture. The tests work on the module's global settings, tables
// and buffers, so several of them put back by hand what they change.
class DveModuleTest : public DveFixture {};

// The cases build on each other: a refused value leaves the earlier one in place, so the third
// case still expects the 1023 characters that the second one stored. An overlong value does not
// keep its partner on the same line from being taken.
TEST_F(DveModuleTest, TheDveLineSetsDirectoryAndExtensionAndRefusesOverlongValues) {
  char* saved[3] = {EvalChar[0], EvalChar[1], EvalChar[2]};
  // The lengths sit on both sides of the limits: 1023 and 19 characters are the longest accepted,
  // 1024 and 20 the shortest refused.
  const std::string longDirectory(1024, 'd'), longExtension(20, 'e'), fitting(1023, 'f'), ext19(19, 'x');
  struct Case {
    const char* name;
    std::string directory, extension, wantDirectory, wantExtension;
  } cases[] = {
      {"plain", "/setups/dve", "dv", "/setups/dve", "dv"},
      {"1023 and 19 characters fit", fitting, ext19, fitting, ext19},
      {"directory too long", longDirectory, "dve", fitting, "dve"},
      {"extension too long", "/setups", longExtension, "/setups", "dve"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The argument slots get pointers into the strings of the case table, which outlive the call;
    // the casts are needed because the slots are not const.
    EvalChar[1] = const_cast<char*>(k.directory.c_str());
    EvalChar[2] = const_cast<char*>(k.extension.c_str());
    DvePath();
    EXPECT_EQ(std::string(DveDirectory), k.wantDirectory);
    EXPECT_EQ(std::string(DveExtension), k.wantExtension);
  }
  // The slots would otherwise keep pointing at strings that die with this test.
  for (int i = 0; i < 3; ++i) EvalChar[i] = saved[i];
  EXPECT_STREQ(DveConfigCommands[0].keyword, "Dve");
  EXPECT_EQ(DveConfigCommands[0].count, 2);
  EXPECT_EQ(DveConfigCommands[0].handler, DvePath);
  // A record with a null handler ends the command table, so the module has this one command.
  EXPECT_EQ(DveConfigCommands[1].handler, nullptr);
  // Directory and extension are globals, so the last case's values are cleared away for the tests
  // that follow.
  std::strcpy(DveDirectory, "");
  std::strcpy(DveExtension, "dve");
}

TEST_F(DveModuleTest, TheMenuTableNamesItsRowsInOrderAndBindsTheTellingRows) {
  // The order matters beyond this list: the check at the end of the test reaches the path rows by
  // position, with DveObjectPathMode at 74 and DveAxis4PathMode at 88.
  const char* const order[] = {
      "DveSelect", "DveSame", "DveDisplacementSelect", "DveDisplay", "DveEnd", "DveProcess", "DveLinetestMode",
      "DveSetMenu", "DveFrontMode", "DveBackMode", "DveMatteMode", "DveShowFront", "DveShowBack", "DveShowMatte",
      "DveShowResult", "DveShowDisplacement", "DveFrameMode", "DveFieldMode", "DveEdgeMode", "DveBlendingMode",
      "DveDisplacementMode", "DveLightingMode", "DveFirst", "DvePreviousKey", "DveStepBackward", "DveBackward",
      "DveForward", "DveStepForward", "DveNextKey", "DveLast", "DveTimeLine", "DveFrame", "DveFrames", "DveEdit",
      "DveCameraType", "DveChannelMode", "DveSetKey", "DveRemoveKey", "DveUndo", "DveToggleViews", "DveFrameAll",
      "DveFrameSelection", "DveResetSelected", "DveResetAll", "DveGridType", "DveInterpType", "DveExtrapType",
      "DveCopyChannel", "DvePasteChannel", "DveCameraPlane", "DveToggleClosePath", "DveLoad", "DveSave",
      "DveRemove", "DveLoadRaw", "DveSaveRaw", "DveRemoveRaw", "DveSnapMode", "DveGridSnap", "DveYSnapMode",
      "DveYGridSize", "DveAutoKeyMode", "DveUpdateMode", "DveAALevel", "DveSoftnessLevel", "DveQuickResolution",
      "DveDispOffset", "DveShadowMode", "DveSmoothShade", "DvePlayLock", "DveClippingMode", "DveSafeActionMode",
      "DveSafeTitleMode", "DveSetupResetAll", "DveObjectPathMode", "DveCameraEyePathMode", "DveCameraPoiPathMode",
      "DveLight1PathMode", "DveLight2PathMode", "DveLight3PathMode", "DveLight4PathMode", "DveLight5PathMode",
      "DveLight6PathMode", "DveLight7PathMode", "DveLight8PathMode", "DveAxis1PathMode", "DveAxis2PathMode",
      "DveAxis3PathMode", "DveAxis4PathMode", "DveCorrectFront", "DveCorrectBack", "DveCorrectMatte",
      "DveCorrectResetFront", "DveCorrectResetBack", "DveCorrectResetMatte"};
  // The loop below uses 95 as a literal, so the list must have exactly that many names before it
  // is indexed.
  ASSERT_EQ(sizeof order / sizeof *order, 95u);
  for (size_t i = 0; i < 95; ++i) {
    const MenuFunctionRecord& r = DveMenuFunctions[i];
    // This stops at the first mismatch, because one missing or extra row would shift all the names
    // after it.
    ASSERT_STREQ(r.Name, order[i]) << "row " << i;
    // DveDisplay is the one row with a pick function of its own; all the others use the plain
    // rectangle test.
    EXPECT_EQ(r.Pick == MenuPickRect, std::strcmp(r.Name, "DveDisplay") != 0) << r.Name;
  }
  const MenuFunctionRecord& end = DveMenuFunctions[95];
  // The empty name is what ends a walk through the table, as in the search below.
  EXPECT_STREQ(end.Name, "");
  EXPECT_EQ(end.Kind, uint32_t(MENU_END));
  EXPECT_EQ(end.Data, nullptr);
  EXPECT_FALSE(end.Action);

  auto find = [](const char* name) -> const MenuFunctionRecord& {
    for (int i = 0; DveMenuFunctions[i].Name[0]; ++i)
      if (!std::strcmp(DveMenuFunctions[i].Name, name)) return DveMenuFunctions[i];
    ADD_FAILURE() << name;
    // An unknown name is reported as a failure, but the caller still needs a valid reference, so
    // it gets the end row.
    return DveMenuFunctions[95];
  };
  using Plain = void (*)();
  using Reason = void (*)(int32_t);
  // One row of expected bindings. The null entries count as well: they say that the slot must be
  // empty.
  struct Row {
    const char* name;
    uint32_t kind, attributes;
    const void* data;
    int32_t value;
    Plain action;
    Reason reason;
    Plain second;
  } rows[] = {
      {"DveSelect", MENU_BUTTON, 0x29a, nullptr, 0, DveSelect, nullptr, nullptr},
      {"DveSame", MENU_BUTTON, 0x21a, nullptr, 0, DveSame, nullptr, ErrorAbort},
      {"DveDisplacementSelect", MENU_INT, 0x213, &DveDisplacementClip, 0, nullptr, nullptr, DveDisplacementSelectChange},
      {"DveDisplay", MENU_BUTTON, 0x0, nullptr, 0, ViewingPC, nullptr, nullptr},
      {"DveEnd", MENU_BUTTON, 0x29a, nullptr, 0, nullptr, nullptr, DveEnd},
      {"DveLinetestMode", MENU_TOGGLE, 0x20b, &DveLinetestMode, 1, nullptr, nullptr, nullptr},
      {"DveMatteMode", MENU_INT, 0x21b, &DveMatteMode, 0, DveMatteModeChange, nullptr, nullptr},
      {"DveShowMatte", MENU_INT, 0x213, &DveDisplayMode, 2, nullptr, nullptr, nullptr},
      {"DveShowDisplacement", MENU_INT, 0x213, &DveDisplayMode, 4, nullptr, nullptr, nullptr},
      {"DveFieldMode", MENU_TOGGLE, 0x343, &DveFieldMode, 1, nullptr, nullptr, nullptr},
      {"DveFrameMode", MENU_TOGGLE, 0x343, &DveFieldMode, 0, nullptr, nullptr, nullptr},
      {"DveCameraType", MENU_INT, 0x21b, &DveCameraType, 0, DveInvalidate, nullptr, nullptr},
      {"DveBackward", MENU_BUTTON, 0x1a, nullptr, 0, DveBackward, nullptr, nullptr},
      {"DveLast", MENU_BUTTON, 0x21a, nullptr, 0, DveLast, nullptr, nullptr},
      {"DveProcess", MENU_BUTTON, 0x1a, nullptr, 0, DveProcess, nullptr, nullptr},
      {"DveTimeLine", MENU_BUTTON, 0x212, &DveFrameNumeric, 0, DveTimeLine, nullptr, nullptr},
      {"DveFrames", MENU_INT, 0x236, &DveFramesNumeric, 0, nullptr, DveFramesChange, nullptr},
      {"DveEdit", MENU_BUTTON, 0x29a, reinterpret_cast<const void*>(&DveEditAction), 0, DveEditAction, nullptr, nullptr},
      {"DveChannelMode", MENU_INT, 0x20b, &DveChannelMode, 0, DveApplyChannelMode, nullptr, nullptr},
      {"DvePasteChannel", MENU_BUTTON, 0x21a, nullptr, 0, DvePasteChannel, nullptr, nullptr},
      {"DveRemoveRaw", MENU_STRING, 0x28e, &DveRawLibraryRemove, 0, LibraryFileInit, nullptr, nullptr},
      {"DveSave", MENU_STRING, 0x28e, &DveLibrarySave, 0, LibraryFileInit, nullptr, nullptr},
      {"DveYSnapMode", MENU_TOGGLE, 0x20b, &DveYSnapMode, 1, DveYSnapModeChange, nullptr, nullptr},
      {"DveDispOffset", MENU_INT, 0x226, &DveDispOffsetNumeric, 0, DveDispOffsetChange, nullptr, nullptr},
      {"DveAALevel", MENU_INT, 0x226, &DveAALevelNumeric, 0, nullptr, nullptr, nullptr},
      {"DveSafeTitleMode", MENU_TOGGLE, 0x213, &DveSafeTitleMode, 1, nullptr, nullptr, nullptr},
      {"DveSmoothShade", MENU_TOGGLE, 0x20b, &DveSmoothShade, 1, DveSmoothShadeChange, nullptr, nullptr},
      {"DveSetupResetAll", MENU_BUTTON, 0x21a, nullptr, 0, DveSetupResetAll, nullptr, nullptr},
      {"DveObjectPathMode", MENU_TOGGLE, 0x20b, &DvePathModes[0], 1, nullptr, nullptr, DveRedraw},
      {"DveAxis4PathMode", MENU_TOGGLE, 0x20b, &DvePathModes[14], 1, nullptr, nullptr, DveRedraw},
      {"DveCorrectMatte", MENU_BUTTON, 0x21a, nullptr, 2, DveCorrect, nullptr, nullptr},
      {"DveCorrectResetBack", MENU_BUTTON, 0x21a, nullptr, 1, DveCorrectReset, nullptr, nullptr},
  };
  // Some rows share a variable or a handler and differ only in their value. DveFieldMode and
  // DveFrameMode set the same variable to 1 and 0, and DveCorrect learns from the value 2 that it
  // was called for the matte.
  for (const Row& k : rows) {
    SCOPED_TRACE(k.name);
    const MenuFunctionRecord& r = find(k.name);
    EXPECT_EQ(r.Kind, k.kind);
    EXPECT_EQ(r.Attributes, k.attributes);
    EXPECT_EQ(r.Data, k.data);
    EXPECT_EQ(r.Value, k.value);
    EXPECT_EQ(r.Action.Plain, k.action);
    // The two forms of action are checked apart, so a handler bound in the wrong form is noticed.
    // DveFrames, for one, has DveFramesChange as its reason action and no plain action.
    EXPECT_EQ(r.Action.Reason, k.reason);
    EXPECT_EQ(r.SecondAction.Function, k.second);
  }
  const MenuFunctionRecord& display = find("DveDisplay");
  EXPECT_EQ(display.Display, ViewingDisplay);
  EXPECT_EQ(find("DveTimeLine").Display, DVE_DisplayTimeLine);
  EXPECT_EQ(display.Pick, ViewingMenuPickBuffer);
  // Only the presence of a ghost function is checked here, not which one it is.
  EXPECT_NE(display.Ghost, nullptr);
  const MenuFunctionRecord& edit = find("DveEdit");
  EXPECT_EQ(edit.Display, DveEditDisplay);
  EXPECT_EQ(edit.Ghost, DveViewGhost);
  // Every path row toggles its own path's entry.
  for (int i = 0; i < DvePathCount; ++i) EXPECT_EQ(DveMenuFunctions[74 + i].Data, &DvePathModes[i]) << i;
}

TEST_F(DveModuleTest, TheLibraryRecordsShareTheDirectoryAndNameTheirFiles) {
  struct Case {
    const LibraryDescriptor* d;
    const char* file;
    const char* extension;
    void (*callback)(char*);
  } cases[] = {
      {&DveLibraryLoad, DveFileName, DveExtension, DveLoad},
      {&DveLibrarySave, DveFileName, DveExtension, DveSave},
      {&DveLibraryRemove, DveFileName, DveExtension, DveRemove},
      {&DveRawLibraryLoad, DveRawFileName, DveRawExtension, DveRawLoad},
      {&DveRawLibrarySave, DveRawFileName, DveRawExtension, DveRawSave},
      {&DveRawLibraryRemove, DveRawFileName, DveRawExtension, DveRawRemove},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.d->Field.Change, k.callback);
    // These comparisons are of addresses, not of text. The records have to point at the module's
    // own buffers, so that a directory set by the configuration line is seen by all six without
    // copying.
    EXPECT_EQ(k.d->Field.Text, k.file);
    EXPECT_EQ(k.d->Field.Length, 1024);
    EXPECT_EQ(k.d->Directory, DveDirectory);
    EXPECT_EQ(k.d->Extension, k.extension);
  }
  // These are the default names, so the test relies on nothing before it having left other ones
  // behind.
  EXPECT_STREQ(DveFileName, "Untitled");
  EXPECT_STREQ(DveRawExtension, "raw");
}

TEST_F(DveModuleTest, JitterTablesAreTheSameAtEveryStartAndStayWithinTheirCells) {
  const int counts[4] = {1, 4, 9, 16};
  std::vector<float> started[4];
  // The tables as start-up left them are copied first, since everything below overwrites them in
  // place. Table t holds (t + 1) squared samples of two floats.
  for (int t = 0; t < 4; ++t) started[t].assign(&SubPixelJitter[t][0][0], &SubPixelJitter[t][0][0] + counts[t] * 2);
  // The stored grids: rows from the top, n x n samples two units apart about the centre.
  auto storeGrids = [] {
    for (int n = 1; n <= 4; ++n)
      for (int i = 0; i < n * n; ++i) {
        // For n = 2 the first sample is (-1, 1), at the top left; for n = 3 the sample 5 is (2,
        // 0), at the right end of the middle row.
        SubPixelJitter[n - 1][i][0] = float(2 * (i % n) - (n - 1));
        SubPixelJitter[n - 1][i][1] = float((n - 1) - 2 * (i / n));
      }
  };
  std::vector<float> again[4];
  for (int round = 0; round < 2; ++round) {
    // The initialisation scales the tables in place, so the raw grids have to be stored again
    // before each run; a second run on its own output would scale twice.
    storeGrids();
    DveJitterInit();
    for (int t = 0; t < 4; ++t) {
      std::vector<float> now(&SubPixelJitter[t][0][0], &SubPixelJitter[t][0][0] + counts[t] * 2);
      // The first round supplies the reference for the second. What gives the first round its
      // meaning is the comparison with the start-up tables.
      if (round == 0) again[t] = now;
      EXPECT_EQ(now, again[t]) << "table " << t;
      EXPECT_EQ(now, started[t]) << "table " << t << " differs from the one made at start-up";
    }
  }
  // The offsets are the seed 272's sequence, and whoever else draws from the generator keeps
  // its own sequence.
  storeGrids();
  // The expected values are drawn in the order the module has to use: tables 2, 3 and 4, sample by
  // sample, x before y. The table for n = 1 takes no draws, or the rest of the sequence would
  // shift.
  srandom(272);
  std::vector<float> expected;
  for (int n = 2; n <= 4; ++n)
    for (int i = 0; i < n * n * 2; ++i)
      expected.push_back(float(double(SubPixelJitter[n - 1][i / 2][i % 2]) / (2.0 * n) +
                               (double(frand()) - 0.5) / double(n * n)));
  // The first number after seed 5 is noted and the seed set again. If the initialisation left the
  // generator in another state, the next draw would differ.
  srandom(5);
  const long first = random();
  srandom(5);
  // The grids are still in their raw form here, because working out the expected values only read
  // them.
  DveJitterInit();
  EXPECT_EQ(random(), first);
  std::vector<float> made;
  for (int n = 2; n <= 4; ++n) made.insert(made.end(), &SubPixelJitter[n - 1][0][0], &SubPixelJitter[n - 1][0][0] + n * n * 2);
  EXPECT_EQ(made, expected);
  // The single sample of the first table stays exactly in the centre, without jitter.
  EXPECT_EQ(SubPixelJitter[0][0][0], 0.0f);
  EXPECT_EQ(SubPixelJitter[0][0][1], 0.0f);
  // The centres for n = 2 written out by hand, as a check on the formula used for the larger
  // grids.
  const float table1[4][2] = {{-0.25f, 0.25f}, {0.25f, 0.25f}, {-0.25f, -0.25f}, {0.25f, -0.25f}};
  for (int n = 2; n <= 4; ++n)
    for (int i = 0; i < n * n; ++i) {
      const double gx = double(2 * (i % n) - (n - 1)) / (2.0 * n), gy = double((n - 1) - 2 * (i / n)) / (2.0 * n);
      if (n == 2) {
        EXPECT_DOUBLE_EQ(gx, table1[i][0]);
        EXPECT_DOUBLE_EQ(gy, table1[i][1]);
      }
      // The random part is at most half of 1 / n² either way: 0.125 for n = 2 and 0.03125 for n =
      // 4. Neighbouring samples are 1 / n apart, so none leaves its cell. The small addition
      // allows for rounding to float.
      const double bound = 1.0 / (2.0 * n * n) + 1e-7;
      EXPECT_LE(std::fabs(SubPixelJitter[n - 1][i][0] - gx), bound) << n << " " << i;
      EXPECT_LE(std::fabs(SubPixelJitter[n - 1][i][1] - gy), bound) << n << " " << i;
    }
}

TEST_F(DveModuleTest, SelectTakesTheLongestInputAndTheFrontFramePlusOne) {
  // In this pick the longest input has 40 frames, which becomes the frame count, and the front's
  // position 4 counts from zero, which becomes frame 5.
  picks.push_back({10, 40, 25, 0, 4});
  DveDisplayMode = 0;
  DveSelect();
  EXPECT_EQ(askedMasks, std::vector<int16_t>{0x27});
  EXPECT_EQ(DveFramesNumeric.Value, 40);
  EXPECT_EQ(DveFrameNumeric.Value, 5);
  // Entering changes the display mode from the 0 set above to 3.
  EXPECT_EQ(DveDisplayMode, 3);
  EXPECT_EQ(DveActive, 1);
  EXPECT_EQ(DveLoadedAt, 5);
  EXPECT_EQ(CeGetCurrentFrame(DveEditor), 5.0f);
  // The clip's frame table counts from zero, so the current frame 5 is found at entry 4.
  EXPECT_EQ(CurrentFrontFrame, FrontClipPtr->Frame[4].No) << "the front is read for the current frame";
  DveEnd();
  EXPECT_EQ(DveActive, 0);
  // Leaving has to take the idle function away as well, or it would go on being called after the
  // module has ended.
  EXPECT_EQ(IdleFunction, nullptr);

  // A cancelled pick enters nothing.
  DveFramesNumeric.Value = 7;
  // No pick is queued any more, so the request is abandoned by a throw. The 7 set before it shows
  // that the frame count is untouched.
  EXPECT_THROW(DveSelect(), ErrorUnwind);
  EXPECT_EQ(DveActive, 0);
  EXPECT_EQ(DveFramesNumeric.Value, 7);
}

TEST_F(DveModuleTest, TheDisplacementClipDecidesTheModeAndTheBuffers) {
  // Each case runs a whole entry and exit. The displacement clip decides the mask that is asked
  // for, the mode afterwards and how the frame buffers are shared out.
  struct Case {
    const char* name;
    int32_t clip, modeBefore;
    bool same;
    int32_t modeAfter;
    int16_t mask;
  } cases[] = {
      {"clip turns mode 0 into 1", 1, 0, false, 1, 0x2f},
      {"clip keeps mode 4", 1, 4, false, 4, 0x2f},
      {"select without a clip switches it off", 0, 3, false, 0, 0x27},
      {"same without a clip keeps it", 0, 3, true, 3, 0x20},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    askedMasks.clear();
    DveDisplacementClip = k.clip;
    DveDisplacementMode = k.modeBefore;
    // The displacement length is zero when no clip is wanted, in step with the clip setting of the
    // case.
    picks.push_back({2, 2, 2, k.clip ? 2 : 0, 0});
    if (k.same) {
      // DveSame works from an earlier choice of clips, so the set is marked valid before it is
      // called.
      DveClipSet.Valid = 1;
      DveSame();
    } else {
      DveSelect();
    }
    // A clip only raises the mode from 0 to 1 and leaves a mode already chosen, such as 4. Without
    // a clip, DveSelect sets it to 0 while DveSame leaves the 3 alone.
    EXPECT_EQ(DveDisplacementMode, k.modeAfter);
    EXPECT_EQ(DveDisplacementClipIn, k.clip);
    ASSERT_FALSE(askedMasks.empty());
    // The mask grows from 0x27 to 0x2f with a displacement clip, so the bit 0x08 is the one that
    // asks for it.
    EXPECT_EQ(askedMasks[0], k.mask);
    const bool with = k.clip != 0;
    EXPECT_EQ(DveFrontBuffer, FrameA);
    EXPECT_EQ(DveFrontMatte, FrameB);
    EXPECT_EQ(DveMatteWork, FrameE);
    // A displacement clip takes FrameF for itself, which moves the shadow work on to FrameI and
    // the view to FrameJ. Without one, the source falls back to the front's own buffer.
    EXPECT_EQ(DveDisplacementSource, with ? FrameF : FrameA);
    EXPECT_EQ(DveShadowWork, with ? FrameI : FrameF);
    EXPECT_EQ(DveViewBuffer, with ? FrameJ : FrameI);
    EXPECT_EQ(DveWorkBuffer, FrameK);
    DveEnd();
  }
  // Same keeps the frame and the count it found.
  DveFrameNumeric.Value = 6, DveFramesNumeric.Value = 12;
  DveDisplacementClip = 0;
  // DveSelect would turn this pick into 3 frames at frame 2, so the 12 and 6 expected below show
  // that DveSame ignores both.
  picks.push_back({3, 0, 0, 0, 1});
  DveSame();
  EXPECT_EQ(DveSelectMask, -1);
  EXPECT_EQ(DveFrameNumeric.Value, 6);
  EXPECT_EQ(DveFramesNumeric.Value, 12);
  DveEnd();
}

TEST_F(DveModuleTest, SetupResetRestoresEverySettingAndOpensThePaths) {
  // Every setting first gets a value other than its default, so a reset that forgets one is caught
  // by the comparison below.
  DveFrontMode = 2, DveBackMode = 0, DveMatteMode = 3, DveDisplacementMode = 5, DveLightingMode = 2;
  DveEdgeMode = 1, DveDisplayMode = 0, DveFrontLockFrame = 4, DveBackLockFrame = 8, DveAutoKeyMode = 0;
  DveUpdateMode = 0, DveLinetestMode = 1, DveSnapMode = 1, DveYSnapMode = 1, DveShadowMode = 1, DvePlayLock = 0;
  DveSmoothShade = 0, DveClippingMode = 1, DveFieldMode = 1, DveSafeActionMode = 1, DveSafeTitleMode = 1;
  DveBlendingMode = 1, DveCameraType = 2, DveCameraPlane = 1, DveGridType = 0, DveChannelMode = 7;
  DveCurrentPath = 4, DveInterpType = 0, DveExtrapType = 2;
  DveGridSnapNumeric.Value = 9, DveAALevelNumeric.Value = 3, DveSoftnessNumeric.Value = 40;
  DveQuickResolutionNumeric.Value = 30, DveYGridSizeNumeric.Value = 5;
  // The current frame and the frame count belong to the work and not to the settings, so both must
  // come through unchanged.
  DveFrameNumeric.Value = 7, DveFramesNumeric.Value = 50;
  for (int i = 0; i < DvePathCount; ++i) {
    DvePathModes[i] = 0;
    ChPathSetClosed(DveMotionPaths[i], 1);
  }
  ChSetValue(channel("object/rotate/z"), 45);
  DveSetupReset();
  // The array copies the values as it is built, so it has to come after the reset. A failure names
  // the setting by its position, counted from zero: 6 is DveDisplayMode.
  const int32_t ints[][2] = {{DveFrontMode, 1},     {DveBackMode, 1},     {DveMatteMode, 1},    {DveDisplacementMode, 0},
                             {DveLightingMode, 0},  {DveEdgeMode, 0},     {DveDisplayMode, 3},  {DveFrontLockFrame, -1},
                             {DveBackLockFrame, -1}, {DveAutoKeyMode, 1},  {DveUpdateMode, 1},   {DveLinetestMode, 0},
                             {DveSnapMode, 0},      {DveYSnapMode, 0},    {DveShadowMode, 0},   {DvePlayLock, 1},
                             {DveSmoothShade, 1},   {DveClippingMode, 0}, {DveFieldMode, 0},    {DveSafeActionMode, 0},
                             {DveSafeTitleMode, 0}, {DveBlendingMode, 0}, {DveCameraType, 0},   {DveCameraPlane, 0},
                             {DveGridType, 1},      {DveChannelMode, 0},  {DveCurrentPath, 0},  {DveInterpType, 2},
                             {DveExtrapType, 0},    {DveGridSnapNumeric.Value, 0}, {DveAALevelNumeric.Value, 1},
                             {DveSoftnessNumeric.Value, 1}, {DveQuickResolutionNumeric.Value, 12},
                             {DveYGridSizeNumeric.Value, 1}};
  for (size_t i = 0; i < sizeof ints / sizeof *ints; ++i) EXPECT_EQ(ints[i][0], ints[i][1]) << "setting " << i;
  for (int i = 0; i < DvePathCount; ++i) {
    EXPECT_EQ(DvePathModes[i], 1) << i;
    EXPECT_EQ(ChPathGetClosed(DveMotionPaths[i]), 0) << i;
  }
  EXPECT_EQ(DveFrameNumeric.Value, 7);
  EXPECT_EQ(DveFramesNumeric.Value, 50);
  // The reset reaches the animated channels too: the rotation of 45 is back at zero.
  EXPECT_EQ(ChGetCurrentValue(channel("object/rotate/z")), 0.0f);
  EXPECT_EQ(CeGetEditMode(DveEditor), 0);
  // The modes were applied once, with one reload at the current frame.
  EXPECT_EQ(DveLoadedAt, 7);
  EXPECT_EQ(DveLastFrontMode, 1);
  // The flag is down again afterwards, so later mode changes are not taken for part of the reset.
  EXPECT_EQ(DveApplyingModes, 0);
}

}  // namespace
