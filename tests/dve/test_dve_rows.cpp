// The DVE's row actions: frame fields by phase, the input and shading modes that act only on a
// real change, the matte-fitted crop and the channel-editor rows.
#include "tests/dve/dve_fixture.h"

namespace {

// Runs the DVE's row handlers as a user's picks would: each test writes the module's global
// settings, calls the change function and reads back the globals and channels it touched.
// DveLoadedAt serves as the probe for input loading: it is put at -1 beforehand, so a frame number
// there afterwards shows that a load took place and for which frame. DveResultValid is raised to 1
// in the same way to catch an invalidation. Several handlers react only to a difference from the
// mode they last saw, so the rows of those step tables depend on their order.
class DveRowsTest : public DveFixture {
 protected:
  // x of the object keyed 0 at frame 1 and 90 at frame 10.
  ChannelStruct* keyedX() {
    ChannelStruct* x = channel("object/translate/x");
    DvePathModes[0] = 0;
    ChSetValue(x, 0);
    ChKey(x, 1, 1);
    ChSetValue(x, 90);
    ChKey(x, 10, 1);
    // Linear keys make x equal 10 * (frame - 1), so frame 5 gives 40 and frame 7 gives 60.
    ChSetInterpType(x, ChInterpLinear);
    // 45 falls between two whole frames of the ramp (40 at 5, 50 at 6), so finding it later means
    // that x was not evaluated again.
    ChSetValue(x, 45);
    return x;
  }
};

TEST_F(DveRowsTest, TheFrameFieldScrubsWhileDraggedAndLoadsWhenTheEntryEnds) {
  ChannelStruct* x = keyedX();
  struct Case {
    int32_t update, phase, frame;
    float value;     // x afterwards
    int32_t loaded;  // the frame the inputs were loaded for
  } cases[] = {
      {0, 1, 5, 45, -1},  // update off: only the editor's cursor moves
      {1, 1, 5, 40, -1},  // dragging scrubs without reading frames
      {1, 3, 7, 60, 7},   {1, 2, 4, 30, 4}, {0, 3, 8, 45, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("update " + std::to_string(k.update) + " phase " + std::to_string(k.phase));
    ChSetValue(x, 45);
    DveLoadedAt = -1;
    DveUpdateMode = k.update;
    DveFrameNumeric.Value = k.frame;
    // Phase 1 is the drag, while 2 and 3 both end the entry. Ending loads the inputs even with
    // update off: the last case loads frame 8 but leaves x at 45, where the ramp would give 70.
    DveFrameChange(k.phase);
    EXPECT_EQ(CeGetCurrentFrame(DveEditor), float(k.frame));
    EXPECT_NEAR(ChGetCurrentValue(x), k.value, 1e-3);
    EXPECT_EQ(DveLoadedAt, k.loaded);
  }
  // Opening the field bounds it by the frame count.
  DveFramesNumeric.Value = 33;
  DveFrameChange(0);
  EXPECT_EQ(DveFrameNumeric.Max, 33);
}

TEST_F(DveRowsTest, ALowerFrameCountMovesTheCurrentFrameOnlyWhenTheEntryEnds) {
  DveFrameNumeric.Value = 30;
  DveFramesNumeric.Value = 20;
  // During the drag only the limit falls: the frame stays at 30 although Max is already 20. The
  // entry's end then pulls it to 20 and loads there.
  DveFramesChange(1);
  EXPECT_EQ(DveFrameNumeric.Value, 30);
  EXPECT_EQ(DveFrameNumeric.Max, 20);
  EXPECT_EQ(DveLoadedAt, -1);
  DveFramesChange(3);
  EXPECT_EQ(DveFrameNumeric.Value, 20);
  EXPECT_EQ(CeGetCurrentFrame(DveEditor), 20.0f);
  EXPECT_EQ(DveLoadedAt, 20);
  // A count at or above the frame leaves it.
  DveLoadedAt = -1;
  DveFramesNumeric.Value = 20;
  // Phase 2 ends the entry too, but frame 20 is not above a count of 20, so nothing moves and
  // nothing loads.
  DveFramesChange(2);
  EXPECT_EQ(DveFrameNumeric.Value, 20);
  EXPECT_EQ(DveLoadedAt, -1);
}

TEST_F(DveRowsTest, FrontAndBackModesLockAndReloadOnlyOnAChange) {
  struct Step {
    int32_t mode, frame, applying;
    int32_t lock, loaded;
  } steps[] = {
      {2, 5, 0, 5, 5},    // locked at the current frame
      {2, 9, 0, 9, 9},    // picked again: re-locked at the new frame and reloaded
      {1, 9, 0, -1, 9},   // a change reloads
      {1, 12, 0, -1, -1}, // the same mode again does nothing
      {0, 12, 0, -1, 12},
  };
  for (int32_t* mode : {&DveFrontMode, &DveBackMode}) {
    int32_t& lock = mode == &DveFrontMode ? DveFrontLockFrame : DveBackLockFrame;
    // The steps run in order on purpose: whether mode 1 at frame 12 counts as a repeat depends on
    // the step before it having chosen mode 1.
    for (const Step& s : steps) {
      SCOPED_TRACE((mode == &DveFrontMode ? "front mode " : "back mode ") + std::to_string(s.mode) + " at " +
                   std::to_string(s.frame));
      *mode = s.mode;
      DveFrameNumeric.Value = s.frame;
      DveLoadedAt = -1;
      DveResultValid = 1;
      if (mode == &DveFrontMode) DveFrontModeChange();
      else DveBackModeChange();
      EXPECT_EQ(lock, s.lock);
      EXPECT_EQ(DveLoadedAt, s.loaded);
      // The result goes stale exactly when the inputs were reloaded; a step that loads nothing
      // must leave it valid.
      EXPECT_EQ(DveResultValid, s.loaded == -1 ? 1 : 0);
    }
  }
}

TEST_F(DveRowsTest, ApplyingTheModesKeepsALoadedLockFrameAndLoadsOnce) {
  DveFrontMode = 2, DveFrontLockFrame = 12;
  DveBackMode = 2, DveBackLockFrame = 3;
  DveFrameNumeric.Value = 40;
  // While this flag is up, the handler neither takes the current frame 40 as the new lock nor
  // loads the inputs.
  DveApplyingModes = 1;
  DveFrontModeChange();
  EXPECT_EQ(DveFrontLockFrame, 12);
  EXPECT_EQ(DveLoadedAt, -1);
  DveApplyingModes = 0;
  // No real mode is -1, so the front mode counts as changed when the modes are applied.
  DveLastFrontMode = -1;
  DveApplyModes();
  EXPECT_EQ(DveFrontLockFrame, 12);
  EXPECT_EQ(DveBackLockFrame, 3);
  // The load is for the current frame 40, not for either lock frame, 12 or 3.
  EXPECT_EQ(DveLoadedAt, 40);
  EXPECT_EQ(DveApplyingModes, 0);
  // The applied modes are remembered as the last ones, so that picking the same mode later is no
  // change.
  EXPECT_EQ(DveLastFrontMode, 2);
  EXPECT_EQ(DveLastBackMode, 2);
  EXPECT_EQ(DveLastEdgeMode, 0);
}

TEST_F(DveRowsTest, MatteLightingAndDisplacementModesInvalidateWhenTheyShould) {
  // The mode a step sets need not belong to its handler: the smooth-shade steps set the
  // displacement mode, because that decides whether shading has anything to redo.
  struct Step {
    void (*change)();
    int32_t* mode;
    int32_t value;
    int32_t invalidates, loads;
  } steps[] = {
      {DveMatteModeChange, &DveMatteMode, 2, 1, 1}, {DveMatteModeChange, &DveMatteMode, 2, 0, 0},
      {DveMatteModeChange, &DveMatteMode, 3, 1, 1}, {DveMatteModeChange, &DveMatteMode, 3, 1, 1},  // reloads every pick
      {DveLightingModeChange, &DveLightingMode, 1, 1, 0}, {DveLightingModeChange, &DveLightingMode, 1, 0, 0},
      {DveDisplacementModeChange, &DveDisplacementMode, 0, 1, 1},
      {DveSmoothShadeChange, &DveDisplacementMode, 0, 0, 0},  // no displacement: nothing to redo
      {DveSmoothShadeChange, &DveDisplacementMode, 2, 1, 1},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(i++));
    *s.mode = s.value;
    DveResultValid = 1;
    DveLoadedAt = -1;
    DveDisplacementStamp = 7;
    s.change();
    EXPECT_EQ(DveResultValid, s.invalidates ? 0 : 1);
    EXPECT_EQ(DveLoadedAt, s.loads ? DveFrameNumeric.Value : -1);
  }
  // This checks the last step alone, since each pass puts the stamp back to 7: smooth shading with
  // displacement mode 2 drops it to -1.
  EXPECT_EQ(DveDisplacementStamp, -1);
  DveDisplacementMode = 0;
  DveDisplacementStamp = 7;
  DveResultValid = 1;
  // With displacement off, a new offset still drops the stamp, but the finished result does not
  // depend on it and stays valid.
  DveDispOffsetChange();
  EXPECT_EQ(DveDisplacementStamp, -1);
  EXPECT_EQ(DveResultValid, 1);
}

TEST_F(DveRowsTest, EdgeModeOneResetsTheCropOnlyWhenItIsNewlyChosen) {
  ChannelStruct* left = channel("object/crop/left");
  ChannelStruct* top = channel("object/crop/top");
  ChSetValue(left, 10);
  ChSetValue(top, 20);
  DveEdgeMode = 1;
  DveEdgeModeChange();
  EXPECT_EQ(ChGetCurrentValue(left), 0.0f);
  // Crop bounds are inclusive pixel positions with top as the larger y, so the full frame ends at
  // height - 1 and width - 1.
  EXPECT_EQ(ChGetCurrentValue(top), float(FrameHeight - 1));
  EXPECT_EQ(ChGetCurrentValue(channel("object/crop/right")), float(FrameWidth - 1));
  ChSetValue(left, 10);
  // Mode 1 is already the last mode here, so a second call must not wipe the user's crop of 10.
  DveEdgeModeChange();
  EXPECT_EQ(ChGetCurrentValue(left), 10.0f);
  DveEdgeMode = 2;
  DveEdgeModeChange();
  EXPECT_EQ(ChGetCurrentValue(left), 10.0f);
}

TEST_F(DveRowsTest, TheMatteEdgeFitsTheCropWithItsMarginsAndABlackMatteKeepsIt) {
  const int32_t W = FrameWidth, H = FrameHeight;
  struct Case {
    const char* name;
    int32_t x0, x1, y0, y1;  // white box of the matte, x0 < 0 for none
    int32_t shadow;
    float softness, blur;
    int32_t left, right, bottom, top;
  } cases[] = {
      {"black matte", -1, 0, 0, 0, 1, 3, 2, 1, 2, 3, 4},
      {"box alone", 10, 20, 5, 30, 0, 3, 0, 10, 20, 5, 30},
      {"shadow softness", 10, 20, 5, 30, 1, 3.7f, 0, 7, 23, 2, 33},
      {"blur rounded", 10, 20, 5, 30, 0, 3, 1.6f, 6, 24, 1, 34},
      {"margins clamp at the frame", 2, W - 3, 1, H - 2, 1, 3, 1.2f, 0, W - 1, 0, H - 1},
  };
  // The softness margin counts only with the shadow on and drops its fraction: 3.7 widens the box
  // 10..20 by 3 to 7..23. A blur of 1.6 widens it by 4 on each side, to 6..24.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DveMatteWork = FrameE;
    std::fill(work[4].begin(), work[4].end(), 0);
    // Pixels take three bytes and only the first is set, so the fit has to find the box from that
    // byte.
    if (k.x0 >= 0)
      for (int32_t y = k.y0; y <= k.y1; ++y)
        for (int32_t x = k.x0; x <= k.x1; ++x) work[4][size_t(y * W + x) * 3] = 255;
    DveShadowMode = k.shadow;
    ChSetValue(channel("object/shadow/softness"), k.softness);
    ChSetValue(channel("object/material/blur"), k.blur);
    // The crop starts at 1, 2, 3, 4, values that the black matte case expects to find untouched.
    ChSetValue(channel("object/crop/left"), 1);
    ChSetValue(channel("object/crop/right"), 2);
    ChSetValue(channel("object/crop/bottom"), 3);
    ChSetValue(channel("object/crop/top"), 4);
    DveMatteEdge();
    EXPECT_EQ(ChGetCurrentValue(channel("object/crop/left")), float(k.left));
    EXPECT_EQ(ChGetCurrentValue(channel("object/crop/right")), float(k.right));
    EXPECT_EQ(ChGetCurrentValue(channel("object/crop/bottom")), float(k.bottom));
    EXPECT_EQ(ChGetCurrentValue(channel("object/crop/top")), float(k.top));
    // The fit sets the crop's current values without adding keys.
    EXPECT_EQ(keys("object/crop/left"), 0);
  }
  DveMatteWork = nullptr;
}

TEST_F(DveRowsTest, CropSofteningFadesTheMatteInsideTheCropOnly) {
  const int32_t W = FrameWidth;
  DveMatteWork = FrameE;
  std::fill(work[4].begin(), work[4].end(), 255);
  auto at = [&](int32_t x, int32_t y) { return work[4][size_t(y * W + x) * 3]; };
  DveCropSoften();  // no softness: nothing changes
  EXPECT_EQ(at(0, 0), 255);
  ChSetValue(channel("object/crop/softness"), 4);
  ChSetValue(channel("object/crop/left"), 10);
  ChSetValue(channel("object/crop/bottom"), 10);
  DveEdgeMode = 1;
  DveCropSoften();
  // Left and bottom are cropped at 10 with a softness of 4, so (10, 20) lies on the left edge,
  // while (30, 30) is 20 pixels inside both and keeps its full value.
  EXPECT_LT(at(10, 20), 255);  // the crop's edge fades
  EXPECT_EQ(at(0, 0), 255);    // outside the crop is left to the shape
  EXPECT_EQ(at(30, 30), 255);
  DveMatteWork = nullptr;
}

TEST_F(DveRowsTest, ADisplacementChoiceRestartsASelectionUnderWay) {
  struct Case {
    int16_t previous;
    int32_t clip;
    int32_t restarts;
    int16_t mask;
  } cases[] = {{0x27, 1, 1, 0x2f}, {0x2f, 1, 0, 0x2f}, {-1, 1, 0, 0x2f}, {0x2f, 0, 1, 0x27}, {-1, 0, 0, 0x27}};
  // A previous mask of -1 means that no selection is under way, so there is nothing to restart.
  // Otherwise the restart comes only when the mask changes: the clip choice adds bit 0x08, turning
  // 0x27 into 0x2f.
  for (const Case& k : cases) {
    ClipSelectResetFlag = 0;
    DveSelectMask = k.previous;
    DveDisplacementClip = k.clip;
    DveDisplacementSelectChange();
    EXPECT_EQ(ClipSelectResetFlag, k.restarts) << std::hex << k.previous << " clip " << k.clip;
    EXPECT_EQ(DveSelectMask, k.mask);
  }
  ClipSelectResetFlag = 0;
}

TEST_F(DveRowsTest, EditorRowsPasteToggleAndCursor) {
  // Static, so that the lambda can count without a capture; it is zeroed separately because it
  // keeps its value if the test runs again in the same process.
  static int bells = 0;
  bells = 0;
  DveBell = [] { ++bells; };
  ChannelStruct* x = keyedX();
  CeSetCurrentChannel(DveEditor, x);
  DvePasteChannel();  // nothing copied yet
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(ChGetSize(x), 2);

  CanvasStruct* spline = CeGetSplineCanvas(DveEditor);
  // The starting view is read, not assumed: one toggle must leave it and a second must return to
  // it.
  const bool wasSpline = CeGetCurrentCanvas(DveEditor) == spline;
  DveToggleViews();
  EXPECT_EQ(CeGetCurrentCanvas(DveEditor) == spline, !wasSpline);
  DveToggleViews();
  EXPECT_EQ(CeGetCurrentCanvas(DveEditor) == spline, wasSpline);

  struct Case {
    int32_t channelMode, editorMode;
  } modes[] = {{0, 0}, {1, 1}, {2, 2},  {3, 3},  {4, 4},   {5, 5},  {6, 7},
               {7, 8}, {8, 6}, {9, 15}, {10, 9}, {11, 10}, {12, 11}};
  // Row and editor numbers agree only up to 5. After that the order differs, for example row 8 is
  // editor mode 6 and row 9 is 15, so the row value cannot be passed straight on.
  for (const Case& k : modes) {
    DveChannelMode = k.channelMode;
    DveApplyChannelMode();
    EXPECT_EQ(CeGetEditMode(DveEditor), k.editorMode) << k.channelMode;
  }
  DveChannelMode = 13;  // beyond the modes: the editor keeps its own
  DveApplyChannelMode();
  // 11 is left over from row 12, the last one of the table.
  EXPECT_EQ(CeGetEditMode(DveEditor), 11);
  DveChannelMode = 0;
  DveApplyChannelMode();

  // Interpolation and extrapolation go to the selected leaves only.
  ChSetSelected(x, 1);
  DveInterpType = ChInterpConstant;
  DveInterpTypeChange();
  DveExtrapType = ChExtrapCycle;
  DveExtrapTypeChange();
  EXPECT_EQ(ChGetInterpType(x), int32_t(ChInterpConstant));
  EXPECT_EQ(ChGetExtrapType(x), int32_t(ChExtrapCycle));
  // y was never selected, so it keeps its Hermite curve while x turns constant.
  EXPECT_EQ(ChGetInterpType(channel("object/translate/y")), int32_t(ChInterpHermite));
  DveInterpType = 2, DveExtrapType = 0;
}

}  // namespace
