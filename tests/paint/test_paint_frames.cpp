// Paint frame loading and navigation over a file-backed partition of 2048 x 1556 frames: what
// each move loads and stores, the growth of the clip past its end, the frame lock, a canvas
// roll across a move, the graphics page while frames go by, the canvas preparation after a
// move, and the time line's scrub index and marker.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "channels/chEdit.h"
#include "channels/channel.h"
#include "paint/animation.h"
#include "paint/correct.h"
#include "paint/frame_load.h"
#include "paint/geometry.h"
#include "paint/geometry_mode.h"
#include "paint/navigation.h"
#include "paint/paint.h"
#include "paint/roll.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_undo.h"
#include "paint/undo.h"
#include "platform/irisgl/gl.h"
#include "shell/menu_draw.h"
#include "shell/menu.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "tests/paint/clip_fixture.h"
#include "tests/support/offscreen.h"

namespace {

using paint_clips::PaintClipFixture;
using paint_clips::ScriptedPen;
using paint_test::Keep;

class PaintFrames : public PaintClipFixture {
 protected:
  // The byte a 32-bit canvas buffer holds for the first pixel's blue of input picture base.
  static uint8_t firstByte(const uint8_t* buffer) {
    Picture p(bytes());
    IP_PixSizeChange_Buffer(buffer, p.data(), 32, 24);
    return p[0];
  }
};

TEST_F(PaintFrames, StepBackwardAtTheFirstFrameStays) {
  inputs(PAINT_FRONT_CLIP, 5);
  enter(1);
  const int32_t free = getNbFreeFrames();
  PaintStepBackward();
  EXPECT_EQ(PaintFrameNumeric.Value, 1);
  EXPECT_EQ(getNbFreeFrames(), free);  // an unchanged canvas is not stored
  EXPECT_EQ(DestinationClipAllocated, 0);
}

TEST_F(PaintFrames, StepForwardOnTheLastFrameGrowsTheClipByOneAndStops) {
  inputs(PAINT_FRONT_CLIP, 5);
  enter(5);
  paintCanvas(0x40);
  ScriptedPen::after = true;  // held all along
  PaintStepForward();
  EXPECT_EQ(PaintFrameNumeric.Value, 6);
  EXPECT_EQ(PaintFramesNumeric.Value, 6);
  EXPECT_EQ(PaintFrameNumeric.Max, 6);
  ASSERT_EQ(DestinationClipPtr->Frames, 6);
  EXPECT_EQ(DestinationFramePtr[5].No, DestinationFramePtr[4].No);  // frame 6 shares frame 5's stored frame
  EXPECT_EQ(getFrameRef(DestinationFramePtr[4].No), 2);
  EXPECT_EQ(firstByte(PaintDestination), 0x40);
  expectReferencesMatchHolders();
}

TEST_F(PaintFrames, StepForwardAtTheLongestClipStaysOnItsLastFrame) {
  inputs(PAINT_FRONT_CLIP, 5);
  Keep<ChannelStruct*> keep(PaintChn);
  ChannelStruct* channel = ChAllocate("Paint");
  PaintChn = channel;
  ChKey(channel, float(PaintFramesMaximum + 5000), 1);
  enter(5);
  PaintNextKey();  // held at the longest clip
  ASSERT_EQ(PaintFramesNumeric.Value, PaintFramesMaximum);
  ScriptedPen::after = false;
  PaintStepForward();
  EXPECT_EQ(PaintFrameNumeric.Value, PaintFramesMaximum);
  EXPECT_EQ(PaintFramesNumeric.Value, PaintFramesMaximum);
  EXPECT_EQ(PaintFrameNumeric.Max, PaintFramesMaximum);
  EXPECT_EQ(DestinationClipPtr->Frames, PaintFramesMaximum);
  ChDispose(&channel);
}

TEST_F(PaintFrames, NextKeyPastTheCountExtendsWithTheLastFrameShared) {
  inputs(PAINT_FRONT_CLIP, 10);
  Keep<ChannelStruct*> keep(PaintChn);
  ChannelStruct* channel = ChAllocate("Paint");
  PaintChn = channel;
  ChKey(channel, 12.0f, 1);
  enter(9);
  PaintNextKey();
  EXPECT_EQ(PaintFrameNumeric.Value, 12);
  EXPECT_EQ(PaintFramesNumeric.Value, 12);
  ASSERT_EQ(DestinationClipPtr->Frames, 12);
  for (int k : {9, 10, 11}) EXPECT_EQ(DestinationFramePtr[k].No, FrontFramePtr[9].No);
  EXPECT_EQ(getFrameRef(FrontFramePtr[9].No), 4);
  EXPECT_EQ(firstByte(PaintDestination), uint8_t(0x10 + 16 * 9));
  expectReferencesMatchHolders();
  ChDispose(&channel);
}

TEST_F(PaintFrames, PreviousKeyAndTheFrameCountField) {
  inputs(PAINT_FRONT_CLIP, 6);
  Keep<ChannelStruct*> keep(PaintChn);
  ChannelStruct* channel = ChAllocate("Paint");
  PaintChn = channel;
  ChKey(channel, 2.5f, 1);
  enter(6);
  PaintPreviousKey();
  EXPECT_EQ(PaintFrameNumeric.Value, 2);  // the key's frame truncated
  EXPECT_EQ(firstByte(PaintDestination), 0x10 + 16);
  PaintPreviousKey();  // no key before frame 2
  EXPECT_EQ(PaintFrameNumeric.Value, 2);
  // A count below the current frame brings the frame down to it.
  p_paintFrameChange(6);
  PaintFramesNumeric.Value = 4;
  ::PaintFrames(1);
  EXPECT_EQ(PaintFrameNumeric.Max, 4);
  EXPECT_EQ(PaintFrameNumeric.Value, 4);
  ChDispose(&channel);
}

TEST_F(PaintFrames, KeysBeforeTheFirstFrameOrBetweenFramesStopOnAFrame) {
  inputs(PAINT_FRONT_CLIP, 10);
  Keep<ChannelStruct*> keep(PaintChn);
  ChannelStruct* channel = ChAllocate("Paint");
  PaintChn = channel;
  struct Case {
    const char* name;
    float key;
    void (*row)();
    int32_t from, to, frames;
  } cases[] = {
      {"at frame 0", 0, PaintPreviousKey, 5, 1, 10},
      {"before frame 0", -40, PaintPreviousKey, 5, 1, 10},
      {"within the next frame", 5.5f, PaintNextKey, 5, 6, 10},
      {"within the frame after the count", 10.5f, PaintNextKey, 10, 11, 11},
  };
  enter(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChReset(channel);
    ChKey(channel, c.key, 1);
    p_paintFrameChange(c.from);
    c.row();
    EXPECT_EQ(PaintFrameNumeric.Value, c.to);
    EXPECT_EQ(PaintFramesNumeric.Value, c.frames);
  }
  ChDispose(&channel);
}

TEST_F(PaintFrames, ForwardOnTheLastFrameStoresAndReloads) {
  inputs(PAINT_FRONT_CLIP, 5);
  enter(5);
  paintCanvas(0x40);
  PaintForward();
  EXPECT_EQ(PaintFrameNumeric.Value, 5);
  EXPECT_EQ(CanvasModified, 0);
  EXPECT_EQ(stored(DestinationFramePtr[4].No)[0], 0x40);
  EXPECT_EQ(firstByte(PaintUndoSave), 0x40);  // the undo copy of the reloaded frame
}

TEST_F(PaintFrames, FrameLockKeepsTheInputsAndMovesTheDestination) {
  inputs(PAINT_FRONT_BACK_MATTE_CLIP, 5, 5, 5);
  enter(3);
  const uint8_t front = firstByte(PaintFront), back = firstByte(PaintBack), mask = firstByte(PaintMask);
  EXPECT_EQ(front, 0x10 + 32);
  EXPECT_EQ(back, 0x18 + 32);
  EXPECT_EQ(mask, 0x0C + 32);
  PaintFrameLock = 1;
  p_paintFrameChange(4);
  EXPECT_EQ(firstByte(PaintDestination), 0x10 + 48);
  EXPECT_EQ(firstByte(PaintFront), front);
  EXPECT_EQ(firstByte(PaintBack), back);
  EXPECT_EQ(firstByte(PaintMask), mask);
  PaintFrameLock = 0;
  p_paintFrameChange(5);
  EXPECT_EQ(firstByte(PaintFront), 0x10 + 64);
  EXPECT_EQ(firstByte(PaintBack), 0x18 + 64);
  EXPECT_EQ(firstByte(PaintMask), 0x0C + 64);
}

TEST_F(PaintFrames, LoadersDeliverOnlyInTheirModes) {
  inputs(PAINT_FRONT_CLIP, 3);
  enter(1);
  Picture buffer(size_t(FramePageSize), 0xEE);
  struct Case {
    int32_t (*load)(int32_t, void*, int32_t);
    int32_t frame, result;
  } cases[] = {{p_loadFrontFrame, 0, 0}, {p_loadFrontFrame, 7, 1}, {p_loadBackFrame, 1, 0},
               {p_loadMaskFrame, 1, 0},  {p_loadDestFrame, 2, 1},  {p_loadDestFrame, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.load(c.frame, buffer.data(), 24), c.result) << c.frame;
  EXPECT_EQ(p_getMaskFrame_cc(1, nullptr), 1);
  EXPECT_EQ(p_loadFrontFrame_cc(9, buffer.data(), 32), 1);
  EXPECT_EQ(buffer[0], 0x10 + 32);  // past its end the last frame, at 24 bits
}

// The count typed below a painted current frame that lies past the clip's end: the frame is
// stored into its own entry, the count is raised back to it and nothing else is written.
struct LoweredCase {
  const char* name;
  int32_t mode, raise, frame;
  bool mask;
};
class CountLoweredBelowAPaintedFrame : public PaintFrames, public ::testing::WithParamInterface<LoweredCase> {};

TEST_P(CountLoweredBelowAPaintedFrame, StoresItIntoItsEntry) {
  const LoweredCase& c = GetParam();
  const bool matte = c.mode == PAINT_FRONT_MATTE_CLIP;
  inputs(c.mode, 5, matte ? 5 : 0);
  enter(1);
  const Picture black = read(FrameBlack);
  ::PaintFrames(NUMERIC_OPENED);
  PaintFramesNumeric.Value = c.raise;
  ::PaintFrames(NUMERIC_ENDED);
  ::PaintFrame(NUMERIC_OPENED);
  PaintFrameNumeric.Value = c.frame;  // past the front's end: nothing created yet
  ::PaintFrame(NUMERIC_ENDED);
  if (c.mask) paintMask(0xA0);
  else paintCanvas(0xA5);
  ::PaintFrames(NUMERIC_OPENED);
  PaintFramesNumeric.Value = 6;  // above the minimum, the front's 5
  ::PaintFrames(NUMERIC_ENDED);
  EXPECT_TRUE(read(FrameBlack) == black) << "the reserved black frame was written";
  EXPECT_EQ(PaintFrameNumeric.Value, c.frame);
  EXPECT_EQ(PaintFramesNumeric.Value, c.frame);
  EXPECT_EQ(PaintFrameNumeric.Max, c.frame);
  const ClipStruct* clip = c.mask ? MaskClipPtr : DestinationClipPtr;
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->Frames, c.frame);
  EXPECT_EQ(stored(clip->Frame[c.frame - 1].No)[0], c.mask ? 0xA0 : 0xA5);
  EXPECT_EQ(CanvasModified | MaskModified, 0);
  expectReferencesMatchHolders();
}

const LoweredCase LoweredCases[] = {
    {"CanvasOfFrame8Of10", PAINT_FRONT_CLIP, 10, 8, false},
    {"MaskOfFrame8Of10", PAINT_FRONT_MATTE_CLIP, 10, 8, true},
    {"CanvasOfFrame30Of40", PAINT_FRONT_CLIP, 40, 30, false},
};
INSTANTIATE_TEST_SUITE_P(Paint, CountLoweredBelowAPaintedFrame, ::testing::ValuesIn(LoweredCases),
                         [](const ::testing::TestParamInfo<LoweredCase>& i) { return std::string(i.param.name); });

// On the graphics page after a tack on frame 2 (its undo copy is frame 2 before the tack): each
// way to another frame evaluates the strokes there and drops the undo copy, so an Undo there
// leaves the new frame's picture alone.
struct GraphicsMoveCase {
  const char* name;
  void (*go)();
  int32_t to;
};
class GraphicsPageFrameChange : public PaintFrames, public ::testing::WithParamInterface<GraphicsMoveCase> {};

TEST_P(GraphicsPageFrameChange, UndoThereKeepsTheNewFrame) {
  const GraphicsMoveCase& c = GetParam();
  inputs(PAINT_FRONT_CLIP, 5);
  Keep<ChannelStruct*> keep(PaintChn);
  Keep<int32_t> kvalid(geometryUndoBufferValid), kmask(MaskMode), kboth(PaintBoth);
  ChannelStruct* channel = ChAllocate("Paint");
  PaintChn = channel;
  ChKey(channel, 4.0f, 1);
  enter(2);
  PaintMenu = 1;
  MaskMode = 0, PaintBoth = 0;
  std::memcpy(PaintUndoSave, PaintDestination, size_t(FrameBufferSize));
  geometryUndoBufferValid = 1;
  paintCanvas(0xA5);  // the tacked picture
  c.go();
  ASSERT_EQ(PaintFrameNumeric.Value, c.to);
  EXPECT_EQ(geometryUndoBufferValid, 0);
  EXPECT_EQ(p_getGeometryFrameNumber(), float(c.to));
  EXPECT_EQ(stored(DestinationFramePtr[1].No)[0], 0xA5) << "the tack is stored into frame 2";
  PaintUndo();
  p_paintFrameChange(1);
  EXPECT_EQ(stored(DestinationFramePtr[c.to - 1].No)[0], stored(FrontFramePtr[c.to - 1].No)[0]);
  PaintMenu = 0;
  ChDispose(&channel);
}

const GraphicsMoveCase GraphicsMoves[] = {
    {"FrameChange", [] { p_paintFrameChange(4); }, 4},
    {"FrameField",
     [] {
       ::PaintFrame(NUMERIC_OPENED);
       PaintFrameNumeric.Value = 4;
       ::PaintFrame(NUMERIC_ENDED);
     },
     4},
    {"StepForward", [] { PaintStepForward(); }, 3},
    {"NextKey", [] { PaintNextKey(); }, 4},
};
INSTANTIATE_TEST_SUITE_P(Paint, GraphicsPageFrameChange, ::testing::ValuesIn(GraphicsMoves),
                         [](const ::testing::TestParamInfo<GraphicsMoveCase>& i) { return std::string(i.param.name); });

// A stroke on frame 2, the frame stored and reloaded in place without new undo copies, then
// Undo: the undone canvas or mask is what the next frame change stores.
struct UndoInPlaceCase {
  const char* name;
  bool mask;
  void (*storeInPlace)();
};
class UndoAfterStoreInPlace : public PaintFrames, public ::testing::WithParamInterface<UndoInPlaceCase> {};

TEST_P(UndoAfterStoreInPlace, IsStoredAtTheNextFrameChange) {
  const UndoInPlaceCase& c = GetParam();
  Keep<int32_t> kmask(MaskMode), kboth(PaintBoth), kscreen(ScreenModified);
  inputs(PAINT_FRONT_MATTE_CLIP, 5, 5);
  enter(1);
  p_paintFrameChange(2);  // the undo copies: frame 2 as loaded
  // The first pixel of the canvas, or the mask's own channel of it.
  auto shown = [&c] {
    Picture p(bytes());
    IP_PixSizeChange_Buffer(c.mask ? PaintMask : PaintDestination, p.data(), 32, 24);
    return p[c.mask ? 2 : 0];
  };
  const uint8_t before = shown();
  MaskMode = c.mask ? 1 : 0, PaintBoth = 0, ScreenModified = 0;
  if (c.mask) paintMask(0xA0);
  else paintCanvas(0xA5);
  c.storeInPlace();
  ASSERT_EQ(PaintFrameNumeric.Value, 2);
  PaintUndo();
  ASSERT_EQ(shown(), before);
  p_paintFrameChange(3);
  p_paintFrameChange(2);
  EXPECT_EQ(shown(), before) << "the stroke came back";
}

void framesFieldInPlace() {
  ::PaintFrames(NUMERIC_OPENED);
  ::PaintFrames(NUMERIC_ENDED);
}
// As play does: stored when it starts, reloaded when it ends.
void playInPlace() {
  PaintSaveCurrentFrame();
  p_loadFramesCorrected();
}
const UndoInPlaceCase UndoInPlaceCases[] = {
    {"CanvasFramesField", false, framesFieldInPlace},
    {"MaskFramesField", true, framesFieldInPlace},
    {"CanvasPlay", false, playInPlace},
    {"MaskPlay", true, playInPlace},
};
INSTANTIATE_TEST_SUITE_P(Paint, UndoAfterStoreInPlace, ::testing::ValuesIn(UndoInPlaceCases),
                         [](const ::testing::TestParamInfo<UndoInPlaceCase>& i) { return std::string(i.param.name); });

// A roll of one pixel committed on the canvas, then a move: the frame left is stored as it was
// before the roll, and the frame arrived at starts unrolled with the roll controls at 0, so that
// taking the roll back there leaves its picture alone.
struct RolledMoveCase {
  const char* name;
  int32_t from, to;
  void (*go)();
};
void PrintTo(const RolledMoveCase& c, std::ostream* os) { *os << c.name; }
class RollCommittedThenMove : public PaintFrames, public ::testing::WithParamInterface<RolledMoveCase> {
 protected:
  Keep<NumericRecord> krx{PaintRollXNumeric}, kry{PaintRollYNumeric};
  Keep<int32_t> kax{PaintRollAppliedX}, kay{PaintRollAppliedY};
  Keep<MenuItemRecord*> kpick{PickItem};
  Keep<ChannelStruct*> kchn{PaintChn};
  MenuItemRecord bar_{};
  static Picture canvas() {
    Picture p(bytes());
    IP_PixSizeChange_Buffer(PaintDestination, p.data(), 32, 24);
    return p;
  }
  // What the destination holds for `frame`: its clip's entry, or the front's before it exists.
  static Picture held(int32_t frame) {
    Picture p(static_cast<size_t>(FramePageSize));
    p_loadDestFrame(frame, p.data(), 24);
    p.resize(bytes());
    return p;
  }
};

TEST_P(RollCommittedThenMove, StoresTheFrameUnrolledAndArrivesUnrolled) {
  const RolledMoveCase& c = GetParam();
  inputs(PAINT_FRONT_CLIP, 5);
  ChannelStruct* channel = ChAllocate("Paint");
  PaintChn = channel;
  ChKey(channel, 4.0f, 1);
  bar_.ScreenX = 100, bar_.Width = 40;
  PickItem = &bar_;
  enter(c.from);
  PaintRollAppliedX = PaintRollAppliedY = 0;
  PaintRollXNumeric.Value = PaintRollYNumeric.Value = 0;
  const Picture left = canvas(), arrived = read(FrontFramePtr[c.to - 1].No);
  PaintRollXNumeric.Value = 1;
  PaintRollX(NUMERIC_ENDED);
  ASSERT_EQ(PaintRollAppliedX, 1);
  ASSERT_FALSE(canvas() == left) << "the roll moved nothing";
  c.go();
  ASSERT_EQ(PaintFrameNumeric.Value, c.to);
  EXPECT_TRUE(held(c.from) == left) << "frame " << c.from << " was stored rolled";
  EXPECT_EQ(PaintRollAppliedX, 0);
  EXPECT_EQ(PaintRollAppliedY, 0);
  EXPECT_EQ(PaintRollXNumeric.Value, 0);
  EXPECT_EQ(PaintRollYNumeric.Value, 0);
  const Picture here = canvas();
  EXPECT_TRUE(here == arrived) << "frame " << c.to << " arrived shifted";
  EXPECT_EQ(CanvasModified, 0);
  PaintResetRollFrame();
  EXPECT_TRUE(canvas() == here) << "taking the roll back shifted frame " << c.to;
  EXPECT_EQ(CanvasModified, 0);
  ChDispose(&channel);
}

const RolledMoveCase RolledMoves[] = {
    {"StepForward", 1, 2, [] { PaintStepForward(); }},
    {"StepBackward", 3, 2, [] { PaintStepBackward(); }},
    {"First", 3, 1, [] { PaintFirst(); }},
    {"Last", 2, 5, [] { PaintLast(); }},
    {"NextKey", 1, 4, [] { PaintNextKey(); }},
    {"Forward", 1, 5, [] { PaintForward(); }},
    {"Backward", 3, 1, [] { PaintBackward(); }},
    {"TimeLineReleasedInPlace", 2, 2, [] { PaintTimeLine(); }},
    {"FramesFieldEnded", 2, 2,
     [] {
       ::PaintFrames(NUMERIC_OPENED);
       ::PaintFrames(NUMERIC_ENDED);
     }},
};
INSTANTIATE_TEST_SUITE_P(Paint, RollCommittedThenMove, ::testing::ValuesIn(RolledMoves),
                         [](const ::testing::TestParamInfo<RolledMoveCase>& i) { return std::string(i.param.name); });

// A pen that follows a script of (x, pressed) samples, released after it, and notes at every
// read the frame, the frame the strokes were last evaluated at, the channel editor's frame, a
// leaf channel's value and the regeneration toggle.
class RecordingPen : public PointerTablet {
 public:
  struct Sample {
    int16_t x;
    bool pressed;
  };
  struct Seen {
    int32_t frame;
    float geometry, editor, leaf;
    int32_t regen;
  };
  static inline std::vector<Sample> script;
  static inline std::vector<Seen> seen;
  static inline ChannelStruct* leaf = nullptr;
  const char* name() const override { return "Recording pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    seen.push_back({PaintFrameNumeric.Value, p_getGeometryFrameNumber(), CeGetCurrentFrame(PaintChe),
                    leaf ? ChGetCurrentValue(leaf) : 0.0f, paintGeometryRegen});
    Sample s{*x, false};
    if (!script.empty()) s = script.front(), script.erase(script.begin());
    *x = s.x, *y = 10, *pressure = s.pressed ? 1000 : 0;
    return true;
  }
};

// Frames going by on the graphics page (play, scrub, held stepping): at every read of the pen
// the strokes, the channel editor and the channels stand at the frame shown last, which is the
// current frame, or the one before it while stepping (the pen is read before the step's frame
// is shown); once the move ends they stand at the frame arrived at. A scrub draws without
// regeneration and puts the toggle back.
struct QuickCase {
  const char* name;
  int32_t from;
  void (*go)();
  std::vector<RecordingPen::Sample> pen;
  std::vector<int32_t> frames;  // the current frame at each read
  int32_t lag;                  // the frame shown less the current frame at a read
  int32_t to, regenDuring;
};
void PrintTo(const QuickCase& c, std::ostream* os) { *os << c.name; }

class GraphicsPageQuickShow : public PaintFrames, public ::testing::WithParamInterface<QuickCase> {
 protected:
  static void SetUpTestSuite() {
    PaintClipFixture::SetUpTestSuite();
    if (!PaintChe) PaintAnimationInit();
  }
  void SetUp() override {
    PaintFrames::SetUp();
    if (HasFatalFailure()) return;
    PointerUnInit();
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<RecordingPen>(); };
    PointerInit();
  }
  void TearDown() override {
    RecordingPen::script.clear();
    RecordingPen::seen.clear();
    RecordingPen::leaf = nullptr;
    PaintFrames::TearDown();
  }
  Keep<std::unique_ptr<PointerTablet> (*)(const char*)> kopen{PointerTabletOpen};
  Keep<ChannelStruct*> kchn{PaintChn};
  Keep<MenuItemRecord*> kpick{PickItem};
  Keep<int32_t> kregen{paintGeometryRegen}, ktype{paintGeometryDisplayType}, kvalid{geometryUndoBufferValid},
      kmask{MaskMode}, kboth{PaintBoth};
  MenuItemRecord bar_{};
};

TEST_P(GraphicsPageQuickShow, StrokesAndChannelsFollowTheFramesShown) {
  const QuickCase& c = GetParam();
  inputs(PAINT_FRONT_CLIP, 5);
  ChannelStruct* root = ChAllocate("Paint");
  ChannelStruct* leaf = ChAllocate("leaf");
  ChSetFather(leaf, root);
  ChSetValue(leaf, 10.0f);
  ChKey(leaf, 1.0f, 1);
  ChSetValue(leaf, 50.0f);
  ChKey(leaf, 5.0f, 1);
  PaintChn = root;
  RecordingPen::leaf = leaf;
  ASSERT_NE(ChGetInterpolatedValue(leaf, 2.0f), ChGetInterpolatedValue(leaf, 3.0f));
  bar_.ScreenX = 100, bar_.Width = 40;
  PickItem = &bar_;
  enter(c.from);
  PaintMenu = 1;
  MaskMode = 0, PaintBoth = 0;
  paintGeometryRegen = 1, paintGeometryDisplayType = 0;
  // The graphics page as it shows frame `from`.
  p_setGeometryFrameNumber(float(c.from));
  PaintAnimationSetFrame(float(c.from), 1);
  RecordingPen::script = c.pen;
  RecordingPen::seen.clear();
  c.go();
  ASSERT_EQ(RecordingPen::seen.size(), c.frames.size());
  for (size_t i = 0; i < c.frames.size(); ++i) {
    const RecordingPen::Seen& s = RecordingPen::seen[i];
    SCOPED_TRACE("read " + std::to_string(i));
    EXPECT_EQ(s.frame, c.frames[i]);
    const int32_t shown = s.frame + c.lag;
    EXPECT_EQ(s.geometry, float(shown)) << "strokes not evaluated at the frame shown";
    EXPECT_EQ(s.editor, float(shown)) << "channel editor not at the frame shown";
    EXPECT_FLOAT_EQ(s.leaf, ChGetInterpolatedValue(leaf, float(shown))) << "channels not at the frame shown";
    EXPECT_EQ(s.regen, c.regenDuring);
  }
  EXPECT_EQ(PaintFrameNumeric.Value, c.to);
  EXPECT_EQ(p_getGeometryFrameNumber(), float(c.to));
  EXPECT_EQ(CeGetCurrentFrame(PaintChe), float(c.to)) << "a key set now would go elsewhere";
  EXPECT_FLOAT_EQ(ChGetCurrentValue(leaf), ChGetInterpolatedValue(leaf, float(c.to)));
  EXPECT_EQ(paintGeometryRegen, 1);
  PaintMenu = 0;
  ChDispose(&root);
}

using Pen = RecordingPen::Sample;
const QuickCase QuickCases[] = {
    {"Forward", 1, [] { PaintForward(); }, {}, {1, 2, 3, 4, 5}, 0, 5, 1},
    {"Backward", 5, [] { PaintBackward(); }, {}, {5, 4, 3, 2, 1}, 0, 1, 1},
    // The bar spans x 100 .. 139 over the 5 frames: x 120 is frame 3, 130 frame 4, 110 frame 2.
    {"Scrub",
     1,
     [] { PaintTimeLine(); },
     {Pen{100, true}, Pen{120, true}, Pen{130, true}, Pen{110, true}, Pen{110, false}},
     {1, 1, 3, 4, 2},
     0,
     2,
     0},
    {"HeldStepForward",
     1,
     [] { PaintStepForward(); },
     {Pen{10, true}, Pen{10, true}, Pen{10, true}, Pen{10, false}},
     {2, 3, 4, 5},
     -1,
     5,
     1},
    {"HeldStepBackward",
     5,
     [] { PaintStepBackward(); },
     {Pen{10, true}, Pen{10, true}, Pen{10, true}, Pen{10, false}},
     {4, 3, 2, 1},
     1,
     1,
     1},
};
INSTANTIATE_TEST_SUITE_P(Paint, GraphicsPageQuickShow, ::testing::ValuesIn(QuickCases),
                         [](const ::testing::TestParamInfo<QuickCase>& i) { return std::string(i.param.name); });

// The canvas planes after a move on the paint page, in colour-index graphics where a
// preparation may wait for the pen to come back to the canvas: a frame change prepares them at
// once, settling a preparation still owed; the frame and frame-count fields leave one owed.
struct PrepareCase {
  const char* name;
  int32_t pendingBefore;
  void (*go)();
  int32_t to, pendingAfter;
};
void PrintTo(const PrepareCase& c, std::ostream* os) { *os << c.name; }
class CanvasPreparedAfterAMove : public PaintFrames, public ::testing::WithParamInterface<PrepareCase> {
 protected:
  // Play shows its frames in the canvas window colour-index graphics opens: closed again here.
  void TearDown() override {
    if (PaintGID != -1 && PaintGID != gid_) winclose(PaintGID);
    PaintGID = gid_;
    PaintFrames::TearDown();
  }
  const int32_t gid_ = PaintGID;
  Keep<int32_t> kdelay{PaintDelayPrepare}, kpending{PaintPreparePending};
  Keep<MenuItemRecord*> kpick{PickItem};
  MenuItemRecord bar_{};
};

TEST_P(CanvasPreparedAfterAMove, PreparesOrOwesAPreparation) {
  const PrepareCase& c = GetParam();
  inputs(PAINT_FRONT_CLIP, 5);
  bar_.ScreenX = 100, bar_.Width = 40;
  PickItem = &bar_;
  enter(2);
  GraphicsRGB = 0;
  PaintDelayPrepare = 1;
  PaintPreparePending = c.pendingBefore;
  c.go();
  EXPECT_EQ(PaintFrameNumeric.Value, c.to);
  EXPECT_EQ(PaintPreparePending, c.pendingAfter);
}

const PrepareCase PrepareCases[] = {
    {"StepForward", 1, [] { PaintStepForward(); }, 3, 0},
    {"StepBackward", 1, [] { PaintStepBackward(); }, 1, 0},
    {"Last", 1, [] { PaintLast(); }, 5, 0},
    {"Forward", 1, [] { PaintForward(); }, 5, 0},
    {"TimeLineReleasedInPlace", 1, [] { PaintTimeLine(); }, 2, 0},
    {"FrameField", 0,
     [] {
       ::PaintFrame(NUMERIC_OPENED);
       PaintFrameNumeric.Value = 4;
       ::PaintFrame(NUMERIC_ENDED);
     },
     4, 1},
    {"FramesField", 0,
     [] {
       ::PaintFrames(NUMERIC_OPENED);
       ::PaintFrames(NUMERIC_ENDED);
     },
     2, 1},
};
INSTANTIATE_TEST_SUITE_P(Paint, CanvasPreparedAfterAMove, ::testing::ValuesIn(PrepareCases),
                         [](const ::testing::TestParamInfo<PrepareCase>& i) { return std::string(i.param.name); });

TEST(PaintTimeLine, ScrubIndexFollowsThePenAlongTheBar) {
  const int32_t left = 100, width = 250, count = 37;
  for (int32_t x : {40, 99, 100, 101, 180, 349, 350, 400}) {
    int32_t want = 0;
    if (x >= left + width) want = count - 1;
    else if (x >= left) want = int32_t(float(count - 1) * float(x - left) / float(width));
    EXPECT_EQ(p_timeLineIndex(x, left, width, count), want) << x;
  }
  EXPECT_EQ(p_timeLineIndex(99, left, width, count), 0);
  EXPECT_EQ(p_timeLineIndex(350, left, width, count), count - 1);
}

TEST(PaintTimeLine, MarkerSpansTheBarAndStandsLeftForOneFrame) {
  EXPECT_EQ(p_timeLineMarker(1, 10, 100, 300), 0);
  EXPECT_EQ(p_timeLineMarker(10, 10, 100, 300), 197);
  EXPECT_EQ(p_timeLineMarker(4, 10, 100, 300), int32_t(3.0f / 9.0f * 197.0f));
  EXPECT_EQ(p_timeLineMarker(1, 1, 100, 300), 0);
}

TEST(PaintTimeLine, MarkerIsDrawnFromItsPositionFourPixelsOnInTheItemsColour) {
  constexpr int SW = 120, SH = 20;
  const int32_t gid = OffscreenWindowOpen(SW, SH, "time line");
  ASSERT_GT(gid, 0);
  ortho2(-0.5f, SW - 0.5f, -0.5f, SH - 0.5f);
  Keep<NumericRecord> kframe(PaintFrameNumeric), kframes(PaintFramesNumeric);
  Keep<int16_t> kl(ButtonCanvasLeft), kr(ButtonCanvasRight), kb(ButtonCanvasBottom), kt(ButtonCanvasTop);
  Keep<MenuItemRecord*> kitem(MenuItem);
  Keep<MenuColorEntry> kc1(MenuColors[1]), kc2(MenuColors[2]);
  MenuColors[1].Display = 0xFF0000FF, MenuColors[2].Display = 0xFF00FF00;
  MenuItemRecord item{};
  item.InActiveColor = 1, item.ActiveColor = 2;
  MenuItem = &item;
  ButtonCanvasLeft = 10, ButtonCanvasRight = 110, ButtonCanvasBottom = 5, ButtonCanvasTop = 14;
  struct Case {
    int32_t frame, frames, status;
    uint32_t colour;
  } cases[] = {{1, 1, 0, 0xFF0000FF}, {5, 9, 1, 0xFF00FF00}, {9, 9, 0, 0xFF0000FF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    // The colour as the screen holds it, then the screen cleared.
    uint32_t colour = 0, blank = 0;
    cpack(c.colour);
    clear();
    lrectread(0, 0, 0, 0, &colour);
    cpack(0);
    clear();
    lrectread(0, 0, 0, 0, &blank);
    PaintFrameNumeric.Value = c.frame, PaintFramesNumeric.Value = c.frames;
    item.Status = c.status;
    PaintTimeLineDisplay();
    std::vector<uint32_t> row(SW);
    lrectread(0, 10, SW - 1, 10, row.data());
    const int32_t x = 10 + p_timeLineMarker(c.frame, c.frames, 10, 110);
    for (int i = 0; i < SW; ++i) {
      const bool marker = i >= x && i <= x + 4;
      EXPECT_EQ(row[size_t(i)], marker ? colour : blank) << i;
    }
  }
  winclose(gid);
}

}  // namespace
