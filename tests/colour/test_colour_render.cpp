// The colour module's preview and processing over the file-backed store: the stages an edit
// costs, the frame range written into a new clip (or ended early by a press or a full store),
// inputs of different lengths, and the time-line marker.
#include "base/message.h"
#include "channels/chEdit.h"
#include "tests/colour/colour_fixture.h"
#include "tests/support/key_steps.h"

namespace {

using Bytes = std::vector<uint8_t>;

int32_t loadPicture(int32_t, uint8_t* buffer) {
  const Bytes p = ColourFixture::Picture(7);
  std::memcpy(buffer, p.data(), size_t(FrameByteSize));
  return 1;
}

class ColourRenderTest : public ColourFixture {
 protected:
  void TearDown() override {
    if (ColourIndirect) ColourIndirectEnd();
    CorrDispose(&caller);
    ColourFixture::TearDown();
  }
  // An indirect edit of the caller's correction whose front loader gives one picture.
  void edit() {
    caller = CorrAllocate("caller");
    uint8_t* b[10] = {FrameA, FrameB, FrameC, FrameD, FrameE, FrameF, FrameG, FrameH, FrameI, FrameJ};
    ColourIndirectCall(caller, b[0], nullptr, nullptr, b[3], b[9], b[4], b[5], b[6], b[7], b[8], loadPicture, nullptr,
                       nullptr, nullptr, nullptr, 1, 1, 0, 0, nullptr, nullptr);
  }
  // A clip on the reel whose frames hold the pictures of the seeds.
  ClipRecord* pictures(int16_t reel, std::vector<uint32_t> seeds) {
    ClipRecord* clip = input(reel, int32_t(seeds.size()));
    for (size_t i = 0; i < seeds.size(); ++i) {
      Bytes p = Picture(seeds[i]);
      ::WriteFrame(clip->Frame[i].No, p.data());
    }
    return clip;
  }
  Bytes stored(int32_t i) {
    Bytes p(size_t(FramePageSize), 0);
    ::ReadFrame(DestinationClipPtr->Frame[i].No, p.data());
    p.resize(size_t(FrameByteSize));
    return p;
  }
  // Direct use on the clips of the roles, entered at 0-based frame `at`.
  void start(ClipRecord* front, ClipRecord* back, int32_t mode, int32_t at) {
    FrontClipPtr = front;
    BackClipPtr = back;
    FrontFrame = at;
    ColourSelectMode = mode;
    ColourStart();
  }
  Correction* caller = nullptr;
};

TEST_F(ColourRenderTest, AnEditCostsOnlyTheStagesItTouches) {
  edit();
  stages.clear();
  ColourRender();
  EXPECT_TRUE(stages.empty()) << "a render with nothing changed";
  struct Case {
    const char* name;
    void (*change)(Correction*);
    bool tables, hue;
  } cases[] = {
      {"gamma (tone)", [](Correction* c) { CorrSetGamma(c, 1, 1.6f); }, true, false},
      {"levels", [](Correction* c) { CorrSetHistMaxInput(c, 0, 2, 200.0f); }, true, false},
      {"tonal range", [](Correction* c) { CorrSetRange(c, 40, 180, 0.5f, 0.5f); }, true, false},
      {"curves", [](Correction* c) { ChKeySetValue(ChGetKeyFromIndex(CorrGetCurve(c, 1), 1), 200.0f); }, true, false},
      {"saturation", [](Correction* c) { CorrSetSaturation(c, 0, 60.0f); }, false, false},
      {"balance", [](Correction* c) { CorrSetGainBalance(c, 2, 30.0f); }, false, false},
      {"negative", [](Correction* c) { CorrSetNegative(c, 1); }, false, false},
      {"hue shift", [](Correction* c) { CorrSetHueShift(c, 0, 45.0f); }, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.change(caller);
    ColourValuesFromCorrection();
    stages.clear();
    ColourRender();
    EXPECT_EQ(ran(ColourStageTables), k.tables);
    EXPECT_EQ(ran(ColourStageHue), k.hue);
    EXPECT_TRUE(ran(ColourStageCopy));
    stages.clear();
    ColourRender();
    EXPECT_TRUE(stages.empty()) << "the same values again";
  }
}

TEST_F(ColourRenderTest, TheHueShiftedPreviewKeepsTheSourcesAlpha) {
  edit();
  // A stale hue-source buffer must not show through: alpha and colour come from the source.
  std::memset(ColourCurrent.hueSource, 0x5a, size_t(FrameBufferSize));
  CorrSetHueShift(caller, 0, 90.0f);
  ColourValuesFromCorrection();
  ColourRender();
  for (int32_t p = 0; p < FramePixelSize; p += 17) ASSERT_EQ(ColourCurrent.result[size_t(p) * 4], 255) << p;
}

// Processing from frame 5 of 10 writes frames five to ten, the message box ending on all six
// done.
TEST_F(ColourRenderTest, ProcessingFromFrame5Of10WritesFramesFiveToTen) {
  MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  ClipRecord* front = input(1, 10);
  start(front, nullptr, 0, 4);
  EXPECT_EQ(ColourFrames.Value, 10);
  EXPECT_EQ(ColourFrame.Value, 5);
  ColourProcess();
  ASSERT_NE(DestinationClipPtr, nullptr);
  ASSERT_EQ(DestinationClipPtr->Frames, 6);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(resultFrame(i), no(front, 4 + i)) << i;
  std::vector<Ddr> want = {{'B', 0}};
  for (int32_t f = 4; f < 10; ++f) want.push_back({'R', f});
  want.push_back({'E', 6});
  EXPECT_EQ(ddr, want);
  EXPECT_EQ(ColourFrame.Value, 10);
  EXPECT_NE(std::string(MessageBuffer).find(": 6 frames, 6 done"), std::string::npos) << MessageBuffer;
}

TEST_F(ColourRenderTest, ProcessingOneFrameWritesOneAndStaysOnIt) {
  ClipRecord* front = input(1, 1);
  start(front, nullptr, 0, 0);
  ColourProcess();
  ASSERT_EQ(DestinationClipPtr->Frames, 1);
  EXPECT_EQ(resultFrame(0), no(front, 0));
  EXPECT_EQ(ColourFrame.Value, 1);
}

TEST_F(ColourRenderTest, APressKeepsTheFramesDoneWithError5) {
  ClipRecord* front = input(1, 10);
  start(front, nullptr, 0, 0);
  DdrProcessWatch.RecordFrame = [](void*, int32_t f) {
    ddr.push_back({'R', f});
    if (f == 2) PointerReProcess(10, 10);
  };
  EXPECT_EQ(errorOf(ColourProcess), 5);
  ASSERT_EQ(DestinationClipPtr->Frames, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(resultFrame(i), no(front, i));
  EXPECT_EQ(ddr, (std::vector<Ddr>{{'B', 0}, {'R', 0}, {'R', 1}, {'R', 2}, {'E', 3}}));
}

TEST_F(ColourRenderTest, AFullStoreEndsTheClipWithTheFramesWrittenAndError113) {
  ClipRecord* front = input(1, 6);
  start(front, nullptr, 0, 0);
  std::vector<int32_t> taken;
  for (int32_t f = ::allocFreeFrame(); f >= 0; f = ::allocFreeFrame()) taken.push_back(f);
  ASSERT_GE(taken.size(), 2u);
  decFrameRef(taken[taken.size() - 1]);
  decFrameRef(taken[taken.size() - 2]);
  instFrameRefMapNoFrameHandler(FramesNoFrameHandler);
  EXPECT_EQ(errorOf(ColourProcess), 113);
  instFrameRefMapNoFrameHandler(nullptr);
  ASSERT_EQ(DestinationClipPtr->Frames, 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_GE(DestinationClipPtr->Frame[i].No, 0);
    EXPECT_EQ(resultFrame(i), no(front, i));
  }
  ASSERT_FALSE(ddr.empty());
  EXPECT_EQ(ddr.back(), (Ddr{'E', 2}));
  // Without the store's handler the run ends the same way.
  ddr.clear();
  start(front, nullptr, 0, 0);
  EXPECT_EQ(errorOf(ColourProcess), 113);
  EXPECT_EQ(ddr, (std::vector<Ddr>{{'B', 0}, {'E', 0}}));
  taken.resize(taken.size() - 2);  // the last two are the result's
  for (int32_t f : taken) decFrameRef(f);
}

// A processed frame with no entry to hold it (no destination clip, or a clip whose entry
// array cannot grow, shown by counts at the limit) ends the run with the error, and the store
// keeps every free frame it had.
TEST_F(ColourRenderTest, AFrameWithNoEntryToHoldItLeavesTheStoresFreeFrames) {
  for (const BrokenResultClip::Way& c : BrokenResultClip::ways) {
    SCOPED_TRACE(c.name);
    FrontClipPtr = input(1, 1);
    ColourOutputFrame(nullptr, 1, 0, 1);
    ClipStruct* clip = DestinationClipPtr;
    ASSERT_NE(clip, nullptr);
    BrokenResultClip::noClip = c.noClip;
    BrokenResultClip::breakNow();
    const int32_t free = getNbFreeFrames();
    Bytes buffer(size_t(FramePageSize), 0);
    EXPECT_EQ(errorOf([&] { ColourOutputFrame(buffer.data(), 0, 0, 1); }), c.error);
    EXPECT_EQ(getNbFreeFrames(), free);
    BrokenResultClip::mend();
    ColourOutputFrame(nullptr, 0, 1, 0);
    EXPECT_EQ(clip->Frames, 0);
  }
}

TEST_F(ColourRenderTest, ProcessedFramesEqualTheBufferRenderOfTheSources) {
  // Front shorter than back: past its end the front's last frame repeats.
  ClipRecord* front = pictures(1, {11, 12});
  ClipRecord* back = pictures(2, {21, 22, 23});
  CorrSetGamma(ColourCorrection, 0, 1.7f);
  CorrSetHueShift(ColourCorrection, 0, 40.0f);
  CorrSetSaturation(ColourCorrection, 3, 70.0f);
  CorrSetSuppress(ColourCorrection, 4, 1);
  start(front, back, 1, 0);
  EXPECT_EQ(ColourFrames.Value, 3);
  ColourProcess();
  ASSERT_EQ(DestinationClipPtr->Frames, 3);
  Correction* same = CorrAllocate("same");
  CorrCopyAllValues(ColourCorrection, same);
  const uint32_t frontSeeds[3] = {11, 12, 12}, backSeeds[3] = {21, 22, 23};
  for (int32_t i = 0; i < 3; ++i) {
    Bytes f = Picture(frontSeeds[i]), b = Picture(backSeeds[i]), want(size_t(FrameBufferSize), 0);
    ASSERT_EQ(ColourIndirectProcessBuffer(same, f.data(), b.data(), nullptr, want.data(), i + 1), 1);
    want.resize(size_t(FrameByteSize));
    EXPECT_EQ(stored(i), want) << "frame " << i;
  }
  CorrDispose(&same);
}

TEST_F(ColourRenderTest, TheFrameCountFollowsTheRolesOfTheSelectMode) {
  ClipRecord* front = input(1, 4);
  ClipRecord* back = input(2, 9);
  struct Case {
    int32_t mode, frames;
  } cases[] = {{0, 4}, {1, 9}};
  for (const Case& k : cases) {
    start(front, back, k.mode, 0);
    EXPECT_EQ(ColourFrames.Value, k.frames) << "mode " << k.mode;
  }
}

// Entered at a later frame, the correction is at that frame: its fields and the preview show
// that frame's values, so an edit keys that frame.
TEST_F(ColourRenderTest, EnteringAtALaterFrameShowsThatFramesValues) {
  ClipRecord* front = input(1, 10);
  ChannelStruct* gamma = ColourCorrection->layer[0].gamma;
  ChSetValue(gamma, 1.0f);
  ChKey(gamma, 1.0f, 1);
  ChSetValue(gamma, 2.0f);
  ChKey(gamma, 10.0f, 1);
  ColourSetFrame(1.0f, 1);
  ASSERT_FLOAT_EQ(ColourGamma.FloatValue, 1.0f);
  start(front, nullptr, 0, 9);
  ASSERT_EQ(ColourFrame.Value, 10);
  EXPECT_FLOAT_EQ(CorrGetCurrentFrame(ColourCorrection), 10.0f);
  EXPECT_FLOAT_EQ(ColourGamma.FloatValue, 2.0f);
  EXPECT_FLOAT_EQ(CorrGetGamma(ColourCorrection, 0), 2.0f);
}

TEST_F(ColourRenderTest, NavigationStaysWithinTheFrames) {
  ClipRecord* front = input(1, 5);
  start(front, nullptr, 0, 0);
  ColourStepBackward();
  EXPECT_EQ(ColourFrame.Value, 1);
  ColourLast();
  EXPECT_EQ(ColourFrame.Value, 5);
  EXPECT_EQ(CurrentFrontFrame, no(front, 4));
  ColourStepForward();
  EXPECT_EQ(ColourFrame.Value, 5);
  ColourStepBackward();
  EXPECT_EQ(ColourFrame.Value, 4);
  ColourFirst();
  EXPECT_EQ(ColourFrame.Value, 1);
  EXPECT_EQ(CurrentFrontFrame, no(front, 0));
  // Playing backwards from frame 1 starts at the last frame and ends on the first.
  ColourBackward();
  EXPECT_EQ(ColourFrame.Value, 1);
  ColourForward();
  EXPECT_EQ(ColourFrame.Value, 5);
}

TEST_F(ColourRenderTest, KeyStepsPassKeysBetweenFramesAndStopWithinTheFrames) {
  ClipRecord* front = input(1, 10);
  start(front, nullptr, 0, 0);
  ChannelStruct* gamma = ColourCorrection->layer[0].contrast;
  CeSetCurrentChannel(ColourEditor, gamma);
  keysteps::Expect(
      keysteps::OverTenFrames(), gamma, ColourPreviousKey, ColourNextKey, [](int32_t f) { ColourFrame.Value = f; },
      [] { return ColourFrame.Value; }, [&](int32_t last) { EXPECT_EQ(CurrentFrontFrame, no(front, last - 1)); });
}

TEST_F(ColourRenderTest, APressWhilePlayingStopsOnTheFrameShown) {
  ClipRecord* front = input(1, 8);
  start(front, nullptr, 0, 0);
  ScriptedPen::beforeRead = [] {
    if (ColourFrame.Value == 3 && ScriptedPen::script.empty()) ScriptedPen::script.push_back({20, 20, 1018});
  };
  ColourForward();
  ScriptedPen::beforeRead = nullptr;
  EXPECT_EQ(ColourFrame.Value, 3);
  EXPECT_EQ(ReProcess, 1);
}

TEST(ColourTimeLine, TheMarkerRunsFromTheLeftEdgeAndStandsThereForOneFrame) {
  struct Case {
    int32_t frame, count, want;
  } cases[] = {{1, 1, 100}, {1, 0, 100}, {1, 10, 100}, {10, 10, 100 + 200 - 3}, {5, 9, 100 + 98}};
  for (const Case& k : cases)
    EXPECT_EQ(ColourTimeLineMarker(100, 200, k.frame, k.count), k.want) << k.frame << " of " << k.count;
}

}  // namespace
