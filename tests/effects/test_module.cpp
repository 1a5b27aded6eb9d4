// The effect-module framework over a file-backed frame store whose frames carry their
// numbers: which frames each navigation or run has the store serve, render and write, the
// result clip a run leaves and the disk-recorder calls around it.
#include <algorithm>

#include "tests/effects/module_fixture.h"
#include "tests/support/failing_write.h"

namespace {

using ModuleTest = ModuleFixture;

TEST_F(ModuleTest, InitPlacesTheSharedBuffersAndSetsTheEditorUp) {
  EXPECT_EQ(info.buffer[0], pointers[0]);
  EXPECT_EQ(info.buffer[1], pointers[1]);
  EXPECT_EQ(info.buffer[2], nullptr);
  EXPECT_EQ(info.buffer[3], nullptr);
  EXPECT_EQ(info.result, pointers[4]);
  EXPECT_EQ(CeGetPrefFlag(editor, 4), 0);
  EXPECT_EQ(CeGetPrefFlag(editor, 6), 1);
  EXPECT_EQ(editor->valueUpdateCallback, ModuleValueUpdateCallback);
  // Mask 0 (a module without inputs) leaves every input buffer out; the result stays.
  ModuleInfoStruct none;
  ModuleInit(&none, 0);
  for (uint8_t* b : none.buffer) EXPECT_EQ(b, nullptr);
  EXPECT_EQ(none.result, pointers[4]);
}

TEST_F(ModuleTest, SetupCountsAndClampsTheCurrentFrame) {
  struct Case {
    int32_t n1, n2, frontFrame, frames, current;
  };
  for (const Case& k : {Case{20, 30, 0, 30, 1}, Case{30, 20, 4, 30, 5}, Case{10, 30, 40, 30, 30}}) {
    info.frontFrame = k.frontFrame;
    enter(k.n1, k.n2);
    EXPECT_EQ(ModuleFramesNumeric.Value, k.frames) << k.n1 << " " << k.n2;
    EXPECT_EQ(ModuleFrameNumeric.Max, k.frames);
    EXPECT_EQ(ModuleFrameNumeric.Value, k.current);
    EXPECT_EQ(ModuleInfo, &info);
    EXPECT_EQ(ModuleProcessMode, 0);
    for (int16_t r = 1; r <= 2; ++r) ClipDelete(r, 0);
  }
}

TEST_F(ModuleTest, UpdateSetupFramesTheEditorAroundTheClip) {
  info.quick = 0;
  enter(10, 20);
  ModuleUpdateSetup(&info);
  const double n = 20, margin = 0.1734 * n;
  CanvasStruct* spline = CeGetSplineCanvas(editor);
  ASSERT_NE(spline, nullptr);
  EXPECT_FLOAT_EQ(spline->worldLeft, float(1.0 - margin));
  EXPECT_FLOAT_EQ(spline->worldRight, float(n + margin));
  EXPECT_FLOAT_EQ(spline->worldBottom, -10.0f);
  EXPECT_FLOAT_EQ(spline->worldTop, 110.0f);
  EXPECT_EQ(info.rendered, 1);
}

TEST_F(ModuleTest, LoadingFollowsDisplaySlipsAndTheCache) {
  struct Case {
    const char* name;
    int32_t display, slip2, frame;
    int input1, input2;  // entry of each input served, -1 none
    bool renders;
  };
  const Case cases[] = {
      {"SlipBeforeTheStartReadsTheFirst", 2, -5, 3, -1, 0, false},
      {"SlipPastTheEndReadsTheLast", 2, 50, 3, -1, 9, false},
      {"Input2Only", 2, 0, 4, -1, 3, false},
      {"Input1Only", 1, 0, 4, 3, -1, false},
      {"ResultReadsAllAndRenders", 15, 0, 4, 3, 3, true},
      {"ResultWithSlip", 15, 2, 4, 3, 5, true},
  };
  for (const Case& k : cases) {
    info.display = k.display;
    info.slip[1] = k.slip2;
    for (int32_t& l : info.loaded) l = -1;
    enter(10, 10);
    renders.clear();
    ModuleFrameNumeric.Value = k.frame;
    ModuleFrameChanged();
    ModuleCurrentFrame();
    std::vector<int32_t> want;
    if (k.input1 >= 0) want.push_back(no(info.clip[0], k.input1));
    if (k.input2 >= 0) want.push_back(no(info.clip[1], k.input2));
    EXPECT_EQ(served, want) << k.name;
    EXPECT_EQ(renders, k.renders ? std::vector<int32_t>{k.frame} : std::vector<int32_t>{}) << k.name;
    EXPECT_EQ(info.rendered, k.renders ? k.frame : -1) << k.name;
    // The same frame again reads nothing; a parameter change renders without reading.
    served.clear();
    ModuleFrameChanged();
    ModuleSetOperation();
    EXPECT_TRUE(served.empty()) << k.name;
    for (int16_t r = 1; r <= 2; ++r) ClipDelete(r, 0);
  }
}

TEST_F(ModuleTest, LoadFrameHookReplacesTheReading) {
  info.loadFrame = [](int32_t index) { loadAsked.push_back(index); };
  info.slip[1] = -5;
  enter(10, 10);
  for (int32_t display : {1, 2, 15}) {
    info.display = display;
    ModuleLoadFrames(7);
  }
  ModuleProcessMode = 1;
  ModuleLoadFrames(8);
  ModuleProcessMode = 0;
  EXPECT_TRUE(served.empty());
  EXPECT_EQ(loadAsked, (std::vector<int32_t>{6, 6, 6, 7}));
}

TEST_F(ModuleTest, ProcessWritesEveryFrameIntoANewClipBetweenTheRecorderCalls) {
  struct Case {
    const char* name;
    int32_t quick, current, check;
    std::vector<int32_t> renders;
  };
  const Case cases[] = {
      {"QuickFromOne", 1, 3, 1, {1, 2, 3, 4}},
      {"InteractiveFromCurrent", 0, 3, 1, {3, 4}},
      // Frame 0 (entered with no frames, a count typed in since) runs from the first frame.
      {"InteractiveFromFrameZero", 0, 0, 1, {1, 2, 3, 4}},
      {"CheckZeroStillWrites", 1, 1, 0, {}},
  };
  for (const Case& k : cases) {
    info.quick = k.quick;
    checkAnswer = k.check;
    info.check = [](int32_t) { return checkAnswer; };
    info.display = 2;  // processing reads both inputs whatever is shown
    enter(4, 4);
    // Whatever the result held before the run: a check of 0 writes it unchanged.
    be::put32(info.result, 77);
    ModuleFrameNumeric.Value = k.current;
    served.clear(), written.clear(), renders.clear(), saves.clear(), ddr.clear();
    ModuleProcess();
    EXPECT_EQ(renders, k.renders) << k.name;
    const int32_t s = k.quick ? 1 : std::max(k.current, 1);
    std::vector<int32_t> results, indices, reads;
    std::vector<Ddr> calls = {{'B', 0}};
    for (int32_t f = s; f <= 4; ++f) {
      results.push_back(k.check ? no(info.clip[0], f - 1) : 77);
      indices.push_back(f - 1);
      reads.push_back(no(info.clip[0], f - 1));
      reads.push_back(no(info.clip[1], f - 1));
      calls.push_back({'R', f - 1});
    }
    calls.push_back({'E', int32_t(results.size())});
    EXPECT_EQ(served, reads) << k.name;
    EXPECT_EQ(saves, indices) << k.name;
    EXPECT_EQ(ddr, calls) << k.name;
    ASSERT_NE(DestinationClipPtr, nullptr);
    ASSERT_EQ(DestinationClipPtr->Frames, int32_t(results.size())) << k.name;
    EXPECT_EQ(written.size(), results.size());
    for (int32_t i = 0; i < DestinationClipPtr->Frames; ++i) {
      EXPECT_EQ(DestinationClipPtr->Frame[i].No, written[size_t(i)]) << k.name;
      EXPECT_EQ(resultFrame(i), results[size_t(i)]) << k.name << " entry " << i;
    }
    EXPECT_EQ(ModuleProcessMode, 0);
    EXPECT_EQ(ModuleFrameNumeric.Value, 4);
    while (Reel[5].ClipCount) ClipDelete(5, 0);
    for (int16_t r = 1; r <= 2; ++r) ClipDelete(r, 0);
    for (int32_t& l : info.loaded) l = -1;
  }
}

TEST_F(ModuleTest, PressDuringProcessKeepsTheFramesDoneAndRaisesError5) {
  enter(6, 6);
  onRender = [](int32_t f) {
    if (f == 3) PointerReProcess(10, 10);
  };
  EXPECT_EQ(errorOf(ModuleProcess), 5);
  EXPECT_EQ(renders, (std::vector<int32_t>{1, 2, 3}));
  ASSERT_NE(DestinationClipPtr, nullptr);
  ASSERT_EQ(DestinationClipPtr->Frames, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(resultFrame(i), no(info.clip[0], i));
  EXPECT_EQ(ddr, (std::vector<Ddr>{{'B', 0}, {'R', 0}, {'R', 1}, {'R', 2}, {'E', 3}}));
  EXPECT_EQ(ModuleProcessMode, 0);
}

TEST_F(ModuleTest, AFullStoreEndsTheRunWithOnlyTheFramesSaved) {
  enter(6, 6);
  // Two free frames left: the third result frame finds none.
  std::vector<int32_t> taken;
  for (int32_t f = ::allocFreeFrame(); f >= 0; f = ::allocFreeFrame()) taken.push_back(f);
  ASSERT_GE(taken.size(), 2u);
  decFrameRef(taken[taken.size() - 1]);
  decFrameRef(taken[taken.size() - 2]);
  instFrameRefMapNoFrameHandler(FramesNoFrameHandler);
  EXPECT_EQ(errorOf(ModuleProcess), 113);
  instFrameRefMapNoFrameHandler(nullptr);
  ASSERT_NE(DestinationClipPtr, nullptr);
  ASSERT_EQ(DestinationClipPtr->Frames, 2);
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(resultFrame(i), no(info.clip[0], i));
  EXPECT_EQ(ModuleProcessMode, 0);
  EXPECT_EQ(saves, (std::vector<int32_t>{0, 1}));
}

// A write or a save hook that raises ends the run with its error. The frame taken for the
// failed frame stays in the result clip under its own number: no black entry, and deleting
// the clip gives back every frame the run took.
TEST_F(ModuleTest, AFailedSaveLeavesEveryTakenFrameInTheClip) {
  static int32_t failSave;
  struct Case {
    const char* name;
    int32_t write, save;  // the frame index whose write or save hook raises, -1 for none
  };
  for (const Case& c : {Case{"write at frame 1", 0, -1}, Case{"write at frame 3", 2, -1}, Case{"save at frame 2", -1, 1}}) {
    SCOPED_TRACE(c.name);
    enter(4, 4);
    const int32_t free = getNbFreeFrames();
    failSave = c.save;
    failing_write::Arm(c.write);
    info.save = [](int32_t index, ClipFrame*) {
      if (index == failSave) ErrorFatal(116, "injected");
    };
    EXPECT_EQ(errorOf(ModuleProcess), 116);
    ClipRecord* result = DestinationClipPtr;
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Frames, std::max(c.write, c.save) + 1);
    for (int32_t i = 0; i < result->Frames; ++i) EXPECT_GE(no(result, i), FramesDataFrames) << i;
    for (int16_t r = 0; r < ReelCount; ++r)
      for (int16_t n = 0; n < Reel[r].ClipCount; ++n)
        if (Clip[r][n] == result) ClipDelete(r, n);
    EXPECT_EQ(getNbFreeFrames(), free);
    for (int16_t r = 1; r <= 2; ++r) ClipDelete(r, 0);
    for (int32_t& l : info.loaded) l = -1;
  }
}

// A result frame whose entry the clip cannot take (its entry array cannot grow, shown by
// counts at the limit) ends the run with the clip's error before any write, and the frame
// taken for it goes back to the store.
TEST_F(ModuleTest, AnEntryTheClipCannotTakeGivesItsFrameBack) {
  enter(1, 1);
  ModuleSaveResult(nullptr, 1, 0);
  ClipStruct* clip = DestinationClipPtr;
  ASSERT_NE(clip, nullptr);
  const int32_t frames = clip->Frames, allocated = clip->Allocated;
  clip->Frames = clip->Allocated = INT32_MAX;
  const int32_t free = getNbFreeFrames();
  EXPECT_EQ(errorOf([&] { ModuleSaveResult(pointers[0], 0, 0); }), 323);
  EXPECT_EQ(getNbFreeFrames(), free);
  clip->Frames = frames;
  clip->Allocated = allocated;
  ModuleSaveResult(nullptr, 0, 1);
  EXPECT_EQ(clip->Frames, 0);
  EXPECT_TRUE(written.empty());
  EXPECT_TRUE(saves.empty());
}

TEST_F(ModuleTest, ResultShownRendersAndDisplaysTheResultBuffer) {
  info.quick = 0;
  info.display = 15;
  static int overlays = 0;
  overlays = 0;
  ModuleSetDisplayCallback(&info, [] { ++overlays; });
  enter(5, 5);
  ModuleFrameNumeric.Value = 2;
  ModuleFrameChanged();
  ModuleCurrentFrameUpdate();
  EXPECT_EQ(int32_t(be::get32(info.result)), no(info.clip[0], 1));
  EXPECT_GE(overlays, 1);
  EXPECT_EQ(MenuGhostFunction, ModuleGhost);
}

}  // namespace
