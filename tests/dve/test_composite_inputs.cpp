// The composite's inputs, lock frames and corrections, the time line, the transport rows and
// the processing loop.
#include <algorithm>
#include <string>
#include <vector>

#include "base/message.h"
#include "colour/corr.h"
#include "dve/input_frames.h"
#include "tests/dve/composite_fixture.h"
#include "tests/support/test_tmp.h"
#include "zevezazave/frameRefMap.h"

namespace {

class CompositeInputsTest : public CompositeFixture {};

using Entries = std::vector<int32_t>;

TEST_F(CompositeInputsTest, FrontModeTwoLocksFrontAndMatteAtThePickedFrame) {
  enterWith(20, 20, 20);
  CompFrameNumeric.Value = 7;
  CompGoToFrame();
  CompFrontMode = 2;
  CompSetFrontMode();
  EXPECT_EQ(CompFrontLockFrame, 7);
  for (int32_t f : {8, 12, 3}) {
    CompFrameNumeric.Value = f;
    CompGoToFrame();
  }
  EXPECT_EQ(entriesServed(FrontClipPtr), (Entries{7}));
  EXPECT_EQ(entriesServed(MatteClipPtr), (Entries{7}));
  EXPECT_EQ(entriesServed(BackClipPtr), (Entries{7, 8, 12, 3}));
  // Picking mode 2 again locks at the new current frame.
  served.clear();
  CompSetFrontMode();
  EXPECT_EQ(CompFrontLockFrame, 3);
  EXPECT_EQ(entriesServed(FrontClipPtr), (Entries{3}));
  EXPECT_EQ(entriesServed(MatteClipPtr), (Entries{3}));
  // Back to following: the lock goes and the front reads the current frame again.
  CompFrameNumeric.Value = 9;
  CompFrontMode = 1;
  CompSetFrontMode();
  EXPECT_EQ(CompFrontLockFrame, -1);
  EXPECT_EQ(entriesServed(FrontClipPtr), (Entries{3, 9}));
}

TEST_F(CompositeInputsTest, InputsPastTheirEndShowTheirLastFrameAndAnEmptyClipReadsNothing) {
  enterWith(40, 100, 40);
  EXPECT_EQ(CompFramesNumeric.Value, 100);
  for (int32_t f : {39, 40, 41, 100}) {
    CompFrameNumeric.Value = f;
    CompGoToFrame();
  }
  EXPECT_EQ(entriesServed(FrontClipPtr), (Entries{39, 40}));
  EXPECT_EQ(entriesServed(BackClipPtr), (Entries{39, 40, 41, 100}));

  // A clip of no frames: nothing read, nothing answered, the marker kept.
  ClipRecord* empty = ReelDoAllocateClip(4, 0, -1);
  FrontClipPtr = empty;
  CurrentFrontFrame = -1;
  served.clear();
  EXPECT_EQ(CompLoadFront(1, CompFrontBuffer), 0);
  EXPECT_EQ(CompLoadFront(0, CompFrontBuffer), 0);
  EXPECT_EQ(CurrentFrontFrame, -1);
  FrontClipPtr = nullptr;
  EXPECT_EQ(CompLoadFront(1, CompFrontBuffer), 0);
  EXPECT_TRUE(served.empty());
}

TEST_F(CompositeInputsTest, AnAnimatedBackCorrectionRereadsALockedBackAndAConstantOneDoesNot) {
  enterWith(10, 10, 10);
  CompFrameNumeric.Value = 5;
  CompGoToFrame();
  CompBackMode = 2;
  CompSetBackMode();
  Correction* correction = CorrAllocate("back");
  ASSERT_NE(correction, nullptr);
  CompBackCorrection = correction;
  CurrentBackFrame = -1;
  CompLoadInputs();
  struct Case {
    const char* name;
    bool animated;
    Entries want;
  } cases[] = {{"constant", false, {}}, {"animated", true, {5}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.animated) {
      int32_t depth = 0;
      ChannelStruct* leaf = correction->root;
      while (leaf && ChIsGroup(leaf)) leaf = ChGetNext(correction->root, leaf, &depth);
      ASSERT_NE(leaf, nullptr);
      ChSetValue(leaf, ChGetDefaultValue(leaf));
      ChKey(leaf, 5, 1);
      ChSetValue(leaf, ChGetDefaultValue(leaf) + 0.5f);
      ChKey(leaf, 6, 1);
    }
    CompFrameNumeric.Value = 5;
    CompGoToFrame();
    served.clear();
    CompFrameNumeric.Value = 6;
    CompGoToFrame();
    EXPECT_EQ(entriesServed(BackClipPtr), k.want);
  }
  CompBackCorrection = nullptr;
  CorrDispose(&correction);
}

// A still, or a clip held on its last entry, is the same clip frame at every later frame: with
// its mode turned off while the frame moves and on again, it is read and corrected again for the
// frame shown.
TEST_F(CompositeInputsTest, AHeldFrontOrMatteTurnedBackOnIsCorrectedForTheCurrentFrame) {
  struct Case {
    const char* name;
    bool matte;
    int32_t frames, firstFrame;
  } cases[] = {{"still front", false, 1, 1},
               {"short front held", false, 3, 4},
               {"still matte", true, 1, 1},
               {"short matte held", true, 3, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    enterWith(k.matte ? 10 : k.frames, 10, k.matte ? k.frames : 10);
    Correction* correction = CorrAllocate("held");
    ASSERT_NE(correction, nullptr);
    CorrSetAutoKey(correction, 1);
    CorrSetCurrentFrame(correction, 1);
    CorrSetOffset(correction, 0, 10);
    CorrSetCurrentFrame(correction, 5);
    CorrSetOffset(correction, 0, 40);  // constant from frame 5 on
    Correction*& slot = k.matte ? CompMatteCorrection : CompFrontCorrection;
    int32_t& mode = k.matte ? CompMatteMode : CompFrontMode;
    int32_t& marker = k.matte ? CurrentMatteFrame : CurrentFrontFrame;
    void (*setMode)() = k.matte ? CompSetMatteMode : CompSetFrontMode;
    const ClipStruct* clip = k.matte ? MatteClipPtr : FrontClipPtr;
    const uint8_t* buffer = k.matte ? CompMatteBuffer : CompFrontBuffer;
    slot = correction;
    marker = -1;
    CompFrameNumeric.Value = k.firstFrame;
    CompGoToFrame();
    mode = 0;
    setMode();
    CompFrameNumeric.Value = 5;
    CompGoToFrame();
    served.clear();
    mode = 1;
    setMode();
    EXPECT_EQ(entriesServed(clip), (Entries{k.frames}));

    std::vector<uint8_t> want(static_cast<size_t>(FrameBufferSize)), work(want.size());
    int32_t none = -1;
    InputReadFrame(clip, k.frames, want.data(), none);
    std::vector<uint8_t> atFirst = want;
    InputCorrect(correction, want.data(), 5, work.data());
    InputCorrect(correction, atFirst.data(), k.firstFrame, work.data());
    ASSERT_NE(want, atFirst) << "the correction moves between the two frames";
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + FrameByteSize, buffer)) << "corrected for frame 5";
    slot = nullptr;
    CorrDispose(&correction);
  }
}

TEST_F(CompositeInputsTest, TheTimeLineMarkerAndThePointerFrame) {
  struct Marker {
    int32_t left, width, current, frames, want;
  } markers[] = {
      {100, 203, 1, 101, 100}, {100, 203, 101, 101, 300}, {100, 203, 51, 101, 200},
      {100, 203, 1, 1, 100},  // one frame: at the left, no division by zero
      {100, 203, 1, 0, 100},
  };
  for (const Marker& m : markers) {
    SCOPED_TRACE(m.current * 1000 + m.frames);
    EXPECT_EQ(CompTimeLineMarker(m.left, m.width, m.current, m.frames), m.want);
  }
  struct Pointer {
    int32_t x, left, width, frames, want;
  } pointers[] = {
      {99, 100, 200, 50, 1}, {100, 100, 200, 50, 1}, {200, 100, 200, 50, 25},
      {299, 100, 200, 50, 49}, {300, 100, 200, 50, 50}, {150, 100, 0, 50, 50},
  };
  for (const Pointer& p : pointers) {
    SCOPED_TRACE(p.x);
    EXPECT_EQ(CompTimeLineFrame(p.x, p.left, p.width, p.frames), p.want);
  }
}

TEST_F(CompositeInputsTest, TransportAndTheFrameFieldsMoveTheCurrentFrameWithinTheEffect) {
  enterWith(30, 30, 30);
  CompFramesNumeric.Value = 30;
  struct Step {
    const char* name;
    void (*row)();
    int32_t from, want;
  } steps[] = {
      {"first", CompFirst, 12, 1},       {"last", CompLast, 12, 30},
      {"step back", CompStepBackward, 12, 11}, {"step back at 1", CompStepBackward, 1, 1},
      {"step on", CompStepForward, 12, 13},    {"step on at the end", CompStepForward, 30, 30},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    CompFrameNumeric.Value = s.from;
    CeSetCurrentFrame(CompEditor, float(s.from));
    s.row();
    EXPECT_EQ(CompFrameNumeric.Value, s.want);
    EXPECT_FLOAT_EQ(CeGetCurrentFrame(CompEditor), float(s.want));
  }
  // Keys of the editor's current channel.
  ChannelStruct* rotate = channel("object/rotate");
  ChKey(rotate, 8, 1);
  ChKey(rotate, 20, 1);
  CeSetCurrentChannel(CompEditor, rotate);
  CompFrameNumeric.Value = 12;
  CompNextKey();
  EXPECT_EQ(CompFrameNumeric.Value, 20);
  CompNextKey();
  EXPECT_EQ(CompFrameNumeric.Value, 20);
  CompPreviousKey();
  EXPECT_EQ(CompFrameNumeric.Value, 8);

  // The frame field: its highest value follows the count; a lower count moves the frame.
  CompFrameChanged(0);
  EXPECT_EQ(CompFrameNumeric.Max, 30);
  CompFrameNumeric.Value = 25;
  CompFramesNumeric.Value = 20;
  CompFramesChanged(1);
  EXPECT_EQ(CompFrameNumeric.Max, 20);
  EXPECT_EQ(CompFrameNumeric.Value, 25);
  CompFramesChanged(2);
  EXPECT_EQ(CompFrameNumeric.Value, 20);
  served.clear();
  CompFrameNumeric.Value = 4;
  CompFrameChanged(1);  // while typing: channels only
  EXPECT_TRUE(served.empty());
  CompFrameChanged(3);
  EXPECT_EQ(entriesServed(FrontClipPtr), (Entries{4}));
}

TEST_F(CompositeInputsTest, KeysOutsideTheFramesOrBetweenThemStopOnAFrameOfTheEffect) {
  // Tracker keys come in unclipped from the stabilizer: before frame 1, past the count, between
  // frames after frame scaling, or beyond the int range. Three presses stay within 1..30, and
  // Next Key moves on while a key lies after the frame.
  enterWith(30, 30, 30);
  CompFramesNumeric.Value = 30;
  struct Case {
    const char* name;
    std::vector<float> keys;
    int32_t from;
    void (*row)();
    std::vector<int32_t> want;  // the frame after each press
  } cases[] = {
      {"past the count", {1, 2, 5000}, 2, CompNextKey, {30, 30, 30}},
      {"at frame 0", {0, 10}, 10, CompPreviousKey, {1, 1, 1}},
      {"before frame 0", {-40, 10}, 10, CompPreviousKey, {1, 1, 1}},
      {"between frames", {1, 10.5f, 11, 11.5f}, 10, CompNextKey, {11, 12, 12}},
      {"beyond the int range", {1, 1e10f}, 1, CompNextKey, {30, 30, 30}},
      {"before the int range", {-1e10f, 5}, 5, CompPreviousKey, {1, 1, 1}},
  };
  ChannelStruct* x = channel("trackers/tracker1/x");
  CeSetCurrentChannel(CompEditor, x);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChReset(x);
    for (float k : c.keys) ChKey(x, k, 1);
    CompFrameNumeric.Value = c.from;
    std::vector<int32_t> got;
    for (size_t press = 0; press < c.want.size(); ++press) {
      c.row();
      got.push_back(CompFrameNumeric.Value);
    }
    EXPECT_EQ(got, c.want);
    EXPECT_FLOAT_EQ(CeGetCurrentFrame(CompEditor), float(c.want.back()));
  }
  ChReset(x);
}

TEST_F(CompositeInputsTest, ScrubbingWithThePlayLockOffReloadsOnlyTheBackUntilTheRelease) {
  enterWith(10, 10, 10);
  CompFramesNumeric.Value = 10;
  MenuItemRecord item{};
  item.ScreenX = 100;
  item.Width = 200;
  PickItem = &item;
  struct Case {
    const char* name;
    int32_t playLock;
    Entries back;
  } cases[] = {{"play lock off", 0, {1, 3, 9, 10}}, {"play lock on", 1, {10}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CompPlayLock = k.playLock;
    CompFrameNumeric.Value = 4;
    CompGoToFrame();
    pen({{150, 10, 800}});
    PointerRead();
    // Each place three times: the quick redraw between the scrub's reads reads the pen too.
    for (int16_t x : {50, 150, 150, 299, 300}) pen({{x, 10, 800}, {x, 10, 800}, {x, 10, 800}});
    served.clear();
    CompTimeLine();
    EXPECT_EQ(CompFrameNumeric.Value, 10);
    EXPECT_FLOAT_EQ(CeGetCurrentFrame(CompEditor), 10);
    EXPECT_EQ(entriesServed(BackClipPtr), k.back);
    EXPECT_EQ(entriesServed(FrontClipPtr), (Entries{10}));
    EXPECT_EQ(entriesServed(MatteClipPtr), (Entries{10}));
  }
  PickItem = nullptr;
}

TEST_F(CompositeInputsTest, PlayRunsToTheEndOrToAPressAndPutsTheClippingBack) {
  enterWith(10, 10, 10);
  CompFramesNumeric.Value = 10;
  CompPlayLock = 1;
  CompClippingMode = 1;
  // Played to its end: forward from 7 stops at 10; at the end it starts again from 1.
  CompFrameNumeric.Value = 7;
  CompForward();
  EXPECT_EQ(CompFrameNumeric.Value, 10);
  EXPECT_EQ(CompClippingMode, 1);
  static int32_t pressAt = 0;
  static int32_t seenClipping = -1;
  pressAt = 3;
  ScriptedPen::beforeRead = [] {
    if (CompFrameNumeric.Value == pressAt && ScriptedPen::script.empty()) {
      seenClipping = CompClippingMode;
      pen({{20, 30, 800}});
    }
  };
  served.clear();
  CompForward();
  EXPECT_EQ(CompFrameNumeric.Value, 3);
  EXPECT_EQ(seenClipping, 0);
  EXPECT_EQ(CompClippingMode, 1);
  EXPECT_EQ(ReProcess, 1);
  // The play lock holds the inputs: nothing is read while playing.
  EXPECT_TRUE(served.empty());
  ReProcess = 0;
  ScriptedPen::beforeRead = nullptr;
  ScriptedPen::script.clear();
  PointerRead();
  // Backward from 3 ends at 1; from 1 it shows frame 1 once.
  CompPlayLock = 0;
  CompBackward();
  EXPECT_EQ(CompFrameNumeric.Value, 1);
  EXPECT_EQ(entriesServed(FrontClipPtr), (Entries{3, 2, 1}));
  CompBackward();
  EXPECT_EQ(CompFrameNumeric.Value, 1);
}

class CompositeProcessTest : public CompositeFixture {};

// The message box ends on all the frames done, though each line is shown before its frame.
TEST_F(CompositeProcessTest, ProcessingFromFrameFiftyWritesTheRestIntoANewClip) {
  MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  enterWith(10, 10, 10);
  CompFramesNumeric.Value = 100;
  CompFrameNumeric.Value = 50;
  CompProcess();
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 51);
  EXPECT_EQ(written.size(), 51u);
  ASSERT_EQ(ddr.size(), 53u);
  EXPECT_EQ(ddr.front(), (Ddr{'B', 0}));
  EXPECT_EQ(ddr[1], (Ddr{'R', 49}));
  EXPECT_EQ(ddr[51], (Ddr{'R', 99}));
  EXPECT_EQ(ddr.back(), (Ddr{'E', 51}));
  EXPECT_EQ(std::string(MessageBuffer).rfind("Layer composite : 51 frames, 51 done", 0), 0u) << MessageBuffer;
  EXPECT_EQ(CompFrameNumeric.Value, 100);
  EXPECT_EQ(CompProcessing, 0);
  EXPECT_EQ(CompRenderLevel, 3);
  EXPECT_EQ(CompResultIsValid(), 1);
}

// A first pick cancelled leaves the menu up with the module not entered and no buffers bound:
// Process then makes no clip and writes nothing.
TEST_F(CompositeProcessTest, ProcessBeforeTheModuleIsEnteredDoesNothing) {
  EXPECT_THROW(CompSelect(), ErrorUnwind);
  ASSERT_EQ(CompActive, 0);
  CompFramesNumeric.Value = 3;
  CompFrameNumeric.Value = 1;
  const auto destination = DestinationClipPtr;
  CompProcess();
  EXPECT_EQ(DestinationClipPtr, destination) << "no result clip is made";
  EXPECT_TRUE(written.empty()) << written.size() << " frames written";
  EXPECT_TRUE(ddr.empty()) << ddr.size() << " recorder calls";
  EXPECT_EQ(CompProcessing, 0);
}

TEST_F(CompositeProcessTest, FieldRenderingEvaluatesEachFrameAndHalfAFrameLater) {
  enterWith(6, 6, 6);
  ChannelStruct* x = channel("object/translate/x");
  CompPathModes[0] = 0;
  ChSetValue(x, 0);
  ChKey(x, 1, 1);
  ChSetValue(x, 50);
  ChKey(x, 6, 1);
  CompFramesNumeric.Value = 5;
  CompFrameNumeric.Value = 3;
  // What the channels hold when each frame is loaded and when it is written.
  struct Seen {
    float frame, x;
  };
  static std::vector<Seen> loaded, recorded;
  loaded.clear(), recorded.clear();
  ModelNeighbours.ReadFrame = [](int32_t, void*) {
    loaded.push_back({CeGetCurrentFrame(CompEditor), ChGetCurrentValue(CompChannel.x)});
  };
  DdrProcessWatch.RecordFrame = [](void*, int32_t) {
    recorded.push_back({CeGetCurrentFrame(CompEditor), CompositeRender->translateX});
  };
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    CompFieldMode = mode;
    CompFrameNumeric.Value = 3;
    loaded.clear(), recorded.clear();
    CompProcess();
    ASSERT_EQ(recorded.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const float f = float(3 + i), second = mode ? f + 0.5f : f;
      EXPECT_FLOAT_EQ(recorded[size_t(i)].frame, second);
      EXPECT_FLOAT_EQ(recorded[size_t(i)].x, ChGetInterpolatedValue(x, second));
    }
    ASSERT_FALSE(loaded.empty());
    for (const Seen& s : loaded) EXPECT_FLOAT_EQ(s.x, ChGetInterpolatedValue(x, s.frame));
    EXPECT_FLOAT_EQ(loaded.front().frame, 3);
  }
}

// The second field is the channels half a frame later, but a run, whole or stopped by a press,
// ends on a whole frame: the editor, the values shown and the next key are the frame's.
TEST_F(CompositeProcessTest, ARunEndsWithTheEditorOnTheFrameItStopsOn) {
  struct Case {
    int32_t fieldMode;
    bool interrupted;
    int32_t stopsOn;
  } cases[] = {{0, false, 5}, {1, false, 5}, {0, true, 4}, {1, true, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "field mode " << k.fieldMode << (k.interrupted ? ", interrupted" : ""));
    enterWith(6, 6, 6);
    ChannelStruct* t = channel("object/transparency");
    ChSetValue(t, 0);
    ChKey(t, 1, 1);
    ChSetValue(t, 80);
    ChKey(t, 9, 1);
    CompFieldMode = k.fieldMode;
    CompFramesNumeric.Value = 5;
    CompFrameNumeric.Value = 3;
    CompGoToFrame();
    written.clear();
    if (k.interrupted) {
      ScriptedPen::beforeRead = [] {
        if (written.size() == 2 && ScriptedPen::script.empty()) pen({{10, 10, 1018}, {10, 10, 1018}});
      };
      EXPECT_EQ(errorOf([] { CompProcess(); }), 5);
      ScriptedPen::beforeRead = nullptr;
    } else {
      CompProcess();
    }
    EXPECT_EQ(CompFrameNumeric.Value, k.stopsOn);
    EXPECT_FLOAT_EQ(CeGetCurrentFrame(CompEditor), float(k.stopsOn));
    EXPECT_FLOAT_EQ(ChGetCurrentValue(t), ChGetInterpolatedValue(t, float(k.stopsOn)));
    ChannelStruct* r = channel("object/rotate");
    ChSetValue(r, 30);
    ChSetSelected(r, 1);
    CompSetKey();
    ChSetSelected(r, 0);
    ASSERT_EQ(ChGetSize(r), 1);
    EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(r, 0)), float(k.stopsOn)) << "the key on the frame shown";
    ChClear(r);
    ChClear(t);
  }
}

// A run stopped by an error (the store full, a store write failing) on its third frame is over
// too: the processing flag is down and the editor, the values shown and the next key are the
// frame's, in field mode as well.
TEST_F(CompositeProcessTest, ARunStoppedByAnErrorEndsOnTheFrameItStopsOn) {
  static int32_t writesLeft = -1;
  struct Case {
    int32_t fieldMode;
    bool storeFull;
    int32_t error;
  } cases[] = {{0, true, 113}, {1, true, 113}, {0, false, 116}, {1, false, 116}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "field mode " << k.fieldMode << (k.storeFull ? ", store full" : ", write fails"));
    enterWith(6, 6, 6);
    ChannelStruct* t = channel("object/transparency");
    ChSetValue(t, 0);
    ChKey(t, 1, 1);
    ChSetValue(t, 80);
    ChKey(t, 9, 1);
    CompFieldMode = k.fieldMode;
    CompFramesNumeric.Value = 5;
    CompFrameNumeric.Value = 1;
    CompGoToFrame();
    // Two frames are written, the third fails.
    std::vector<int32_t> held;
    const auto write = ModelNeighbours.WriteFrame;
    if (k.storeFull) {
      while (getNbFreeFrames() > 2) held.push_back(::allocFreeFrame());
    } else {
      writesLeft = 2;
      ModelNeighbours.WriteFrame = [](int32_t no, void* b) {
        if (writesLeft-- == 0) ErrorFatal(116, "write failed");
        ::WriteFrame(no, b);
      };
    }
    EXPECT_EQ(errorOf([] { CompProcess(); }), k.error);
    ModelNeighbours.WriteFrame = write;
    for (int32_t no : held) decFrameRef(no);
    EXPECT_EQ(CompProcessing, 0);
    EXPECT_EQ(CompFrameNumeric.Value, 3);
    EXPECT_FLOAT_EQ(CeGetCurrentFrame(CompEditor), 3.0f);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(t), ChGetInterpolatedValue(t, 3.0f));
    ChannelStruct* r = channel("object/rotate");
    ChSetValue(r, 30);
    ChSetSelected(r, 1);
    CompSetKey();
    ChSetSelected(r, 0);
    ASSERT_EQ(ChGetSize(r), 1);
    EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(r, 0)), 3.0f) << "the key on the frame shown";
    ChClear(r);
    ChClear(t);
  }
}

TEST_F(CompositeProcessTest, APressDuringProcessingKeepsTheFramesAndReportsTheInterruption) {
  enterWith(10, 10, 10);
  CompFramesNumeric.Value = 10;
  CompFrameNumeric.Value = 1;
  ScriptedPen::beforeRead = [] {
    if (written.size() == 3 && ScriptedPen::script.empty()) pen({{10, 10, 1018}, {10, 10, 1018}});
  };
  EXPECT_EQ(errorOf([] { CompProcess(); }), 5);
  ScriptedPen::beforeRead = nullptr;
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 3);
  EXPECT_EQ(ddr.back(), (Ddr{'E', 3}));
  EXPECT_EQ(CompProcessing, 0);
  EXPECT_EQ(CompFrameNumeric.Value, 3);
}

}  // namespace
