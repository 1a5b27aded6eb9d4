// Action's processing loop and transport: the frames written into the new clip and handed to
// the disk recorder with their progress messages, an empty range, an interrupt, a full frame
// store, the silent run of single frames, the refusal while editing for another module, the
// preview, the transport rows and play, the time line and the frame fields.
#include <gtest/gtest.h>

#include "action/actionLayer.h"
#include "action/process.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "desktop/desktop.h"
#include "shell/cursor.h"
#include "tests/action/render_fixture.h"

namespace {

class ActionProcessTest : public ActionRenderFixture {
 protected:
  void SetUp() override {
    ActionRenderFixture::SetUp();
    WatchLayerLoads();
  }
};

TEST_F(ActionProcessTest, FramesThreeToSevenMakeOneClipOfFiveFrames) {
  ActionFramesNumeric.Value = 7;
  ActionFrameNumeric.Value = 3;
  ActionFrameNumeric.Max = 7;
  EXPECT_EQ(ActionProcessFrames(0, 0), result.data());
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 5);
  EXPECT_EQ(ActionFramesWritten, 5);
  EXPECT_EQ(ddr, (std::vector<Ddr>{{'B', 0}, {'R', 2}, {'R', 3}, {'R', 4}, {'R', 5}, {'R', 6}, {'E', 5}}));
  ASSERT_EQ(stored.size(), 5u);
  for (const auto& frame : stored) EXPECT_TRUE(frame == BackFrame()) << "each stored frame is the render";
  // Entries name the frames the store gave, in order.
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(DestinationClipPtr->Frame[i].No, 100 + 999 - i) << i;
  EXPECT_EQ(layerLoads, (std::vector<int32_t>{3, 4, 5, 6, 7}));
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages.front().rfind("Action : 5 frames, 0 done", 0), 0u) << messages.front();
  EXPECT_EQ(messages.back().rfind("Action : 5 frames, 4 done", 0), 0u) << messages.back();
  // Each line is shown before its frame; the box ends on all five done.
  EXPECT_EQ(std::string(MessageBuffer).rfind("Action : 5 frames, 5 done", 0), 0u) << MessageBuffer;
  EXPECT_EQ(ActionFrameNumeric.Value, 7);
  EXPECT_EQ(CoEditorGetCurrentFrame(ActionEditor), 7.0f);
  EXPECT_EQ(ActionResultIsValid(), 1);
}

TEST_F(ActionProcessTest, ACurrentFrameBeyondTheCountWritesNothing) {
  ActionFramesNumeric.Value = 4;
  ActionFrameNumeric.Value = 5;
  EXPECT_EQ(ActionProcessFrames(0, 0), nullptr);
  EXPECT_EQ(DestinationClipPtr, nullptr) << "no clip is made";
  EXPECT_TRUE(ddr.empty()) << "nor is a recording begun or ended";
  EXPECT_TRUE(stored.empty());
}

TEST_F(ActionProcessTest, AnInterruptKeepsTheFramesWrittenAndRaisesError5) {
  ActionFramesNumeric.Value = 10;
  ActionFrameNumeric.Value = 1;
  // The first request clears what was pending; the third is asked after frame 2.
  ActionPen::interrupts = {true, false, true};
  EXPECT_EQ(ErrorOf([] { ActionProcessFrames(0, 0); }), 5);
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 2);
  EXPECT_EQ(ddr.back(), (Ddr{'E', 2})) << "the clip is finished before the error";
  EXPECT_EQ(ActionFrameNumeric.Value, 2) << "the current frame stays at the interrupted frame";
  EXPECT_EQ(CoEditorGetCurrentFrame(ActionEditor), 2.0f);

  // An interrupted render ends the run too, without writing that frame.
  ActionCurrentSettings.AntiAliasingLevel = 2;
  ActionFrameNumeric.Value = 1;
  // Four samples a frame, each followed by a request, then the one between frames: the
  // second frame's first sample is stopped.
  ActionPen::interrupts = {false, false, false, false, false, false, true};
  stored.clear();
  EXPECT_EQ(ErrorOf([] { ActionProcessFrames(0, 0); }), 5);
  EXPECT_EQ(stored.size(), 1u);
}

TEST_F(ActionProcessTest, AFullFrameStoreEndsTheRunWithTheFramesWritten) {
  ActionFramesNumeric.Value = 10;
  for (const int32_t room : {3, 0}) {
    SCOPED_TRACE(testing::Message() << room << " free frames");
    ActionFrameNumeric.Value = 1;
    freeFrames = room;
    ddr.clear();
    EXPECT_EQ(ErrorOf([] { ActionProcessFrames(0, 0); }), 113);
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, room) << "no entry names a frame never written";
    EXPECT_EQ(ddr.back(), (Ddr{'E', room})) << "the recording begun is ended";
    EXPECT_EQ(ActionFrameNumeric.Value, room + 1);
  }
}

// In the program the store's no-frame handler raises 113 from inside the allocator instead of
// answering -1: the run still ends the clip, brings the time back from a second field and
// gives the normal cursor back.
TEST_F(ActionProcessTest, AFullStoreRaisingFromTheAllocatorStillClosesTheRun) {
  static int32_t room;
  struct Case {
    int32_t fields, room;
  };
  ActionFramesNumeric.Value = 10;
  struct CursorsOn {
    CursorsOn() { CursorInitialized = 1; }
    ~CursorsOn() { CursorInitialized = 0; }
  } cursors;
  for (const Case c : {Case{0, 2}, Case{1, 2}, Case{1, 0}}) {
    SCOPED_TRACE(testing::Message() << "fields " << c.fields << ", " << c.room << " free frames");
    ActionCurrentSettings.FieldRenderingMode = c.fields;
    ActionFrameNumeric.Value = 1;
    room = c.room;
    ModelNeighbours.allocFreeFrame = [] {
      if (room <= 0) Error(113);
      return 100 + --room;
    };
    ddr.clear();
    CursorChange(1);
    EXPECT_EQ(ErrorOf([] { ActionProcessFrames(0, 0); }), 113);
    const int16_t cursor = CursorCurrent;
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, c.room);
    EXPECT_EQ(ActionFrameNumeric.Value, c.room + 1);
    EXPECT_EQ(CoEditorGetCurrentFrame(ActionEditor), float(c.room + 1)) << "the time is at the frame field";
    EXPECT_EQ(ddr.back(), (Ddr{'E', c.room})) << "the recording begun is ended";
    EXPECT_EQ(cursor, 1) << "the busy cursor is given back";
  }
}

// The silent run renders without a clip, never stops early and skips an interrupted frame.
TEST_F(ActionProcessTest, ASilentRunReturnsThePictureWithoutAClip) {
  ActionFramesNumeric.Value = 3;
  ActionFrameNumeric.Value = 3;
  MessageClear();
  EXPECT_EQ(ActionProcessFrames(0, 1), result.data());
  EXPECT_EQ(ResultFrame(), BackFrame());
  EXPECT_EQ(DestinationClipPtr, nullptr);
  EXPECT_TRUE(ddr.empty());
  EXPECT_TRUE(messages.empty());
  EXPECT_STREQ(MessageBuffer, "") << "nor a final line";

  ActionCurrentSettings.AntiAliasingLevel = 2;
  ActionPen::interruptNow = [] { return true; };
  EXPECT_EQ(ActionProcessFrames(0, 1), nullptr) << "no frame rendered";
  ActionFrameNumeric.Value = 1;
  EXPECT_EQ(ActionProcessFrames(0, 1), nullptr) << "three frames, each interrupted and skipped";
  EXPECT_EQ(ActionFrameNumeric.Value, 3);
}

TEST_F(ActionProcessTest, ProcessingIsRefusedWhileEditingForAnotherModule) {
  ActionCurrentSettings.Indirect = 1;
  EXPECT_EQ(ErrorOf(ActionProcess), 459);
  EXPECT_TRUE(layerLoads.empty());
  EXPECT_EQ(DestinationClipPtr, nullptr);
  ActionCurrentSettings.Indirect = 0;
  ActionFramesNumeric.Value = 2;
  ActionFrameNumeric.Value = 2;
  ActionProcess();
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 1);
}

TEST_F(ActionProcessTest, PreviewRendersTheFrameAndBringsTheTimeBackAfterFields) {
  ActionCurrentSettings.FieldRenderingMode = 1;
  ActionFrameNumeric.Value = 4;
  ActionPreview();
  EXPECT_EQ(CoEditorGetCurrentFrame(ActionEditor), 4.0f);
  EXPECT_EQ(ResultFrame(), BackFrame());
  EXPECT_EQ(ActionResultIsValid(), 1);
  EXPECT_TRUE(stored.empty());
}

TEST_F(ActionProcessTest, TransportRowsMoveWithinTheFrames) {
  struct Case {
    const char* name;
    void (*row)();
    int32_t from, to;
    std::vector<int32_t> loads;  // the frames the layers were brought to
  };
  const Case cases[] = {
      {"first", ActionFirst, 5, 1, {1}},
      {"last", ActionLast, 2, 8, {8}},
      {"step back", ActionStepBackward, 5, 4, {4}},
      {"step back at 1", ActionStepBackward, 1, 1, {}},
      {"step on", ActionStepForward, 5, 6, {6}},
      {"step on at the end", ActionStepForward, 8, 8, {}},
      {"play on", ActionForward, 6, 8, {6, 7, 8}},
      {"play on from the end", ActionForward, 8, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"play back", ActionBackward, 3, 1, {3, 2, 1}},
      {"play back from 1", ActionBackward, 1, 1, {8, 7, 6, 5, 4, 3, 2, 1}},
  };
  ActionFramesNumeric.Value = 8;
  ActionCurrentSettings.PlayLockMode = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActionFrameNumeric.Value = c.from;
    layerLoads.clear();
    c.row();
    EXPECT_EQ(ActionFrameNumeric.Value, c.to);
    EXPECT_EQ(layerLoads, c.loads);
    if (!c.loads.empty()) {
      EXPECT_EQ(CoEditorGetCurrentFrame(ActionEditor), float(c.to));
    }
  }
}

// With play lock the layers stay while playing; a press stops at the frame shown, brings the
// layers there and goes back to the menus.
TEST_F(ActionProcessTest, PlayLockLoadsTheLayersOnlyWherePlayStops) {
  // Crop and blur as each frame is shown.
  static std::vector<int32_t> longEffects;
  longEffects.clear();
  ActionServices.channelEditorUpdate = [] { longEffects.push_back(ActionLayerLongEffects); };
  ActionFramesNumeric.Value = 10;
  ActionFrameNumeric.Value = 1;
  ActionCurrentSettings.PlayLockMode = 1;
  // Released while play waits, then up for frames 1 and 2, pressed at frame 3.
  ActionPen::samples = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {40, 50, 1018}};
  ActionForward();
  EXPECT_EQ(ActionFrameNumeric.Value, 3);
  EXPECT_EQ(layerLoads, (std::vector<int32_t>{3}));
  EXPECT_EQ(longEffects, (std::vector<int32_t>{0, 0, 0})) << "crop and blur off while locked";
  EXPECT_EQ(ActionLayerLongEffects, 1) << "and on again after";
  EXPECT_EQ(ReProcess, 1) << "the press goes back to the menus";
  EXPECT_EQ(std::vector<int16_t>({ReProcessX, ReProcessY}), std::vector<int16_t>({40, 50}));
  ReProcess = 0;

  ActionCurrentSettings.PlayLockMode = 0;
  ActionFrameNumeric.Value = 8;
  layerLoads.clear();
  ActionForward();
  EXPECT_EQ(layerLoads, (std::vector<int32_t>{8, 9, 10})) << "unlocked, every frame is loaded";
  ActionCurrentSettings.PlayLockMode = 0;
}

TEST_F(ActionProcessTest, KeysOfTheCurrentChannelAreFoundFromTheCurrentFrame) {
  ChannelStruct* channel = ChAllocate("keyed");
  ChSetValue(channel, 1.0f);
  ChKey(channel, 2.0f, 1);
  ChKey(channel, 8.5f, 1);
  ChannelStruct* kept = CeGetCurrentChannel(ActionChannelEditor);
  CeSetCurrentChannel(ActionChannelEditor, channel);
  ActionFramesNumeric.Value = 10;
  struct Case {
    void (*row)();
    int32_t from, to;
  };
  for (const Case c : {Case{ActionPreviousKey, 5, 2}, Case{ActionNextKey, 5, 8}, Case{ActionPreviousKey, 2, 2},
                       Case{ActionPreviousKey, 1, 1}, Case{ActionNextKey, 9, 9}}) {
    SCOPED_TRACE(testing::Message() << "from " << c.from);
    ActionFrameNumeric.Value = c.from;
    layerLoads.clear();
    c.row();
    EXPECT_EQ(ActionFrameNumeric.Value, c.to);
    EXPECT_EQ(layerLoads.size(), c.from == c.to ? 0u : 1u) << "no key: nothing happens";
  }
  CeSetCurrentChannel(ActionChannelEditor, kept);
  ChDispose(&channel);
}

TEST_F(ActionProcessTest, KeysOutsideTheFramesOrBetweenThemStopOnAFrameOfTheScene) {
  ChannelStruct* channel = ChAllocate("keyed");
  ChannelStruct* kept = CeGetCurrentChannel(ActionChannelEditor);
  CeSetCurrentChannel(ActionChannelEditor, channel);
  ActionFramesNumeric.Value = 10;
  struct Case {
    const char* name;
    float key;
    void (*row)();
    int32_t from, to;
  } cases[] = {
      {"at frame 0", 0, ActionPreviousKey, 5, 1},
      {"before frame 0", -40, ActionPreviousKey, 5, 1},
      {"past the count", 5000, ActionNextKey, 2, 10},
      {"within the next frame", 5.5f, ActionNextKey, 5, 6},
      {"beyond the int range", 1e10f, ActionNextKey, 2, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChReset(channel);
    ChKey(channel, c.key, 1);
    ActionFrameNumeric.Value = c.from;
    c.row();
    EXPECT_EQ(ActionFrameNumeric.Value, c.to);
  }
  CeSetCurrentChannel(ActionChannelEditor, kept);
  ChDispose(&channel);
}

TEST_F(ActionProcessTest, TheTimeLineMapsPositionsToFramesAndFramesToTheMarker) {
  struct Position {
    int32_t x, frames, frame;
  };
  // An item 100 wide from x 200.
  for (const Position p : {Position{150, 1, 1}, Position{250, 1, 1}, Position{400, 1, 1}, Position{199, 10, 1},
                           Position{200, 10, 1}, Position{250, 10, 5}, Position{299, 10, 9}, Position{300, 10, 10}})
    EXPECT_EQ(ActionTimeLineFrame(p.x, 200, 100, p.frames), p.frame) << "x " << p.x << " of " << p.frames;
  struct Marker {
    int32_t current, frames, x;
  };
  for (const Marker m : {Marker{1, 1, 200}, Marker{1, 10, 200}, Marker{10, 10, 297}, Marker{5, 10, 243}})
    EXPECT_EQ(ActionTimeLineMarker(200, 100, m.current, m.frames), m.x) << m.current << " of " << m.frames;

  // A drag along the item: the frame follows the pen; the back follows it unless locked. The
  // back comes from outside, so every load gives a new picture; each step's redraw of the
  // time items tells whether the back was loaded since the last one.
  static std::vector<int32_t> backs;
  backs.clear();
  ActionLayers->Back.External = 1;
  ActionLayers->Back.Dirty = 0;
  ActionServices.channelEditorUpdate = [] {
    if (ActionLayers->Back.Dirty) backs.push_back(ActionFrameNumeric.Value);
    ActionLayers->Back.Dirty = 0;
  };
  MenuItemRecord item{};
  item.ScreenX = 200, item.Width = 100;
  PickItem = &item;
  ActionFramesNumeric.Value = 10;
  ActionFrameNumeric.Value = 1;
  ActionCurrentSettings.PlayLockMode = 0;
  PointerX = 0;
  ActionPen::samples = {{250, 5, 1018}, {250, 5, 1018}, {299, 5, 1018}, {100, 5, 1018}};
  ActionTimeLine();
  PickItem = nullptr;
  EXPECT_EQ(backs, (std::vector<int32_t>{5, 9, 1}));
  EXPECT_EQ(ActionFrameNumeric.Value, 1);
  EXPECT_EQ(layerLoads, (std::vector<int32_t>{1})) << "the layers at the released frame";
}

TEST_F(ActionProcessTest, FrameFieldsActByReasonCode) {
  ActionFramesNumeric.Value = 10;
  struct Case {
    int32_t reason;
    float time;    // the editor's time afterwards
    size_t loads;  // layer loads
  };
  for (const Case c : {Case{0, 0.0f, 0}, Case{1, 6.0f, 0}, Case{4, 6.0f, 0}, Case{7, 6.0f, 0}, Case{2, 6.0f, 1},
                       Case{3, 6.0f, 1}, Case{5, 6.0f, 1}, Case{6, 6.0f, 1}}) {
    SCOPED_TRACE(testing::Message() << "reason " << c.reason);
    CoEditorSetCurrentFrame(ActionEditor, 0.0f);
    ActionFrameNumeric.Value = 6;
    layerLoads.clear();
    ActionFrame(c.reason);
    EXPECT_EQ(CoEditorGetCurrentFrame(ActionEditor), c.time);
    EXPECT_EQ(layerLoads.size(), c.loads);
  }
  // A count below the current frame moves it only when the entry ends.
  for (const int32_t reason : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "count reason " << reason);
    ActionFramesNumeric.Value = 4;
    ActionFrameNumeric.Value = 6;
    layerLoads.clear();
    ActionFrames(reason);
    EXPECT_EQ(ActionFrameNumeric.Max, 4);
    EXPECT_EQ(ActionFrameNumeric.Value, reason == 2 ? 4 : 6);
    EXPECT_EQ(layerLoads, reason == 2 ? std::vector<int32_t>{4} : std::vector<int32_t>{});
  }
  ActionFramesNumeric.Value = 4;
  ActionFrameNumeric.Value = 3;
  ActionFrames(2);
  EXPECT_EQ(ActionFrameNumeric.Value, 3) << "a frame within the count stays";
}

TEST_F(ActionProcessTest, ReloadingAfterPlayingTheResultInvalidatesAndReturnsToTheFrame) {
  ActionLayers->Back.CurrentFrame = 12;
  ActionLayers->Layers[0].Front.CurrentFrame = 7;
  ActionResultValidate();
  ActionFrameNumeric.Value = 3;
  ActionLayersReload();
  EXPECT_EQ(ActionLayers->Back.CurrentFrame, -1) << "every picture is read again";
  EXPECT_EQ(ActionLayers->Layers[0].Front.CurrentFrame, -1);
  EXPECT_EQ(ActionResultIsValid(), 0);
  EXPECT_EQ(layerLoads, (std::vector<int32_t>{3}));
  EXPECT_EQ(CoEditorGetCurrentFrame(ActionEditor), 3.0f);
}

}  // namespace
