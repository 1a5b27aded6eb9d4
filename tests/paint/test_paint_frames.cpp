// Paint frame loading and navigation over a file-backed partition of 2048 x 1556 frames: what
// each move loads and stores, the growth of the clip past its end, the frame lock, and the
// time line's scrub index and marker.
#include <gtest/gtest.h>

#include <cstring>

#include "channels/channel.h"
#include "paint/animation.h"
#include "paint/correct.h"
#include "paint/frame_load.h"
#include "paint/navigation.h"
#include "paint/save_buffers.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_undo.h"
#include "paint/undo.h"
#include "platform/irisgl/gl.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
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
