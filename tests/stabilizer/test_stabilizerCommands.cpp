// The stabilizer's commands run from their rows in the module over a file-backed frame store
// holding a 30-frame clip of moving texture: Auto and Apply write a new result clip of the
// frames from the current one to the last, Analyze and the tracking mode write nothing, a pen
// press keeps the frames written, both axes fixed stop the run before it starts, Apply follows
// an edited shift, and the tolerance keys a rejected frame from its record.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "ddr/ddr_process.h"
#include "frames/frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "stabilizer/stabCommands.h"
#include "tests/stabilizer/clip_fixture.h"
#include "tests/stabilizer/module_fixture.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameRefMap.h"

namespace {

using stab_test::keyAt;
using stab_test::StabModule;
using stab_test::StabPen;

const MenuFunctionRecord* rowNamed(const std::string& name) {
  for (const MenuFunctionRecord* r = StabilizerMenuFunctions; r->Kind != MENU_END; ++r)
    if (name == r->Name) return r;
  return nullptr;
}
// Runs the row's action as a pick of it would.
void pick(const char* name, int32_t reason = 0) {
  PickFunction = const_cast<MenuFunctionRecord*>(rowNamed(name));
  ASSERT_NE(PickFunction, nullptr) << name;
  PickFunction->Action(reason);
  PickFunction = nullptr;
}

class StabCommands : public StabModule {
 protected:
  static constexpr int32_t Frames = 30;
  static constexpr float RefX = 100, RefY = 100;  // the feature in frame 10
  struct Ddr {
    char kind;
    int32_t value;
    bool operator==(const Ddr&) const = default;
  };
  static inline std::vector<Ddr> ddr;
  static inline int32_t pressWhenServed = -1;  // a frame-store number; its reading presses the pen

  void SetUp() override {
    StabModule::SetUp();
    if (HasFatalFailure()) return;
    PointArenaAt(dir.path);
    openStore();
    if (HasFatalFailure()) return;

    ModelNeighbourHooks& m = ModelNeighbours;
    m = ModelNeighbourHooks{};
    m.incFrameRef = [](int32_t f) { incFrameRef(f); };
    m.decFrameRef = [](int32_t f) { decFrameRef(f); };
    m.allocFreeFrame = [] { return ::allocFreeFrame(); };
    m.FrameByteSize = &FrameByteSize;
    m.ReadFrame = [](int32_t no, void* b) {
      ::ReadFrame(no, b);
      served.push_back(no);
      if (no == pressWhenServed) StabPen::script.push_back({0, 0, 800});
    };
    m.WriteFrame = [](int32_t no, void* b) {
      ::WriteFrame(no, b);
      written.push_back(no);
    };
    DesktopWireModelHooks(m);
    ddr.clear();
    pressWhenServed = -1;
    DdrProcessWatch.Begin = [] { ddr.push_back({'B', 0}); };
    DdrProcessWatch.RecordFrame = [](void*, int32_t f) { ddr.push_back({'R', f}); };
    DdrProcessWatch.End = [](int32_t flag, int32_t n) { ddr.push_back({'E', flag * 1000 + n}); };

    // The software accumulator and scratch frame of the interpolating shift.
    accumulator.assign(size_t(FramePixelSize) * 4, 0);
    scratch.assign(size_t(FramePixelSize) * 4, 0);
    IP_AcbufBuffer = accumulator.data();
    IP_Buffer = scratch.data();

    source = clipOfTexture();
  }

  void TearDown() override {
    IP_AcbufBuffer = nullptr;
    IP_Buffer = nullptr;
    DdrProcessWatch = DdrProcessWatchers{};
    pressWhenServed = -1;
    StabModule::TearDown();
    CloseVolume();
  }

  // Partition 0 of 256 x 192 frames on a volume file, with the geometry published as the
  // module's screen has it.
  void openStore() {
    const std::string device = dir.path + "/volume", clips = dir.path + "/clips";
    mkdir(clips.c_str(), 0700);
    constexpr int32_t StoreFrames = 120;
    const uint64_t blocks = (uint64_t(W) * H * 3 + 16 + FS_BLOCK_SIZE - 1) / FS_BLOCK_SIZE;
    ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(StoreFrames) * blocks * FS_BLOCK_SIZE + (uint64_t(4) << 20), 1, 1),
              0);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), uint32_t(StoreFrames * blocks), first, W, H, 3, 1.0f,
                               1.0f, 3, 0),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    ScreenMAX_X = 639, ScreenMAX_Y = 719;
    ZevezAzavePartition = 0;
    FramesMainPid = getpid();
    FramesSetGeometry(1);
    ASSERT_EQ(FrameWidth, W);
    ASSERT_EQ(FrameBufferX, 320 - W / 2);
  }

  // Frame k shows the texture moved by k - 1 times the velocity (frame 15 another texture when
  // asked), written to the store as a clip on reel 1.
  ClipRecord* clipOfTexture(bool otherAtFifteen = false) {
    ClipRecord* rec = ReelDoAllocateClip(1, Frames, -1);
    std::vector<uint8_t> page(size_t(FramePageSize), 0);
    const stab_test::SmoothTexture texture(11), other(99);
    for (int32_t k = 1; k <= Frames; ++k) {
      if (otherAtFifteen && k == 15) other.render(page.data(), W, H, 0, 0);
      else texture.render(page.data(), W, H, Vx * (k - 1), Vy * (k - 1));
      const int32_t no = ::allocFreeFrame();
      EXPECT_GE(no, FramesDataFrames);
      ::WriteFrame(no, page.data());
      rec->Frame[k - 1].No = no;
    }
    // The clip made the input, not the destination of the results.
    DestinationReel = 5, DestinationClip = -1;
    DestinationClipPtr = nullptr, DestinationFramePtr = nullptr, DestinationFrames = nullptr;
    return rec;
  }

  // Enters the mode on the clip with tracker 0's reference at frame 10, the current frame.
  void start(int32_t mode, ClipRecord* clip = nullptr) {
    FrontClipPtr = clip ? clip : source;
    FrontFrames = &FrontClipPtr->Frames;
    FrontFrame = 0;
    stStart(mode);
    ASSERT_EQ(StabilizerCurrent, ctx);
    ViewingDraw(1);
    StabTrackerStruct& t = ctx->trackers[0];
    keyAt(t.refX, 10, RefX);
    keyAt(t.refY, 10, RefY);
    uiSetFrame(ctx, 10);
    served.clear(), written.clear(), ddr.clear();
  }

  // The picture that entry i of the clip holds in the store.
  static std::vector<uint8_t> stored(const ClipRecord* clip, int32_t i) {
    std::vector<uint8_t> page(size_t(FramePageSize), 0);
    ::ReadFrame(clip->Frame[i].No, page.data());
    page.resize(size_t(FrameByteSize));
    return page;
  }
  // The result image of tracker 0 at frame f as the tracks now give it.
  std::vector<uint8_t> rendered(int32_t f) {
    stRenderResult(ctx, 0, f);
    const uint8_t* r = ctx->image[3].buffer;
    return std::vector<uint8_t>(r, r + FrameByteSize);
  }
  // Entries 1, 2, ... of the clip against the results of frames first, first + 1, ...
  void expectResults(const ClipRecord* clip, int32_t first) {
    for (int32_t i = 0; i < clip->Frames; ++i) {
      SCOPED_TRACE("entry " + std::to_string(i + 1));
      EXPECT_TRUE(stored(clip, i) == rendered(first + i));
    }
  }
  std::vector<Ddr> ddrOfRun(int32_t first, int32_t frames) {
    std::vector<Ddr> expected = {{'B', 0}};
    for (int32_t f = first; f < first + frames; ++f) expected.push_back({'R', f - 1});
    expected.push_back({'E', frames});
    return expected;
  }
  bool keyed(ChannelStruct* c, int32_t f) { return ChGetKeyFromFrame(c, float(f)) != nullptr; }
  // The mean absolute difference of two pictures over the box of half size h about the reference.
  static double boxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int h) {
    double sum = 0;
    int n = 0;
    for (int y = int(RefY) - h; y <= int(RefY) + h; ++y)
      for (int x = int(RefX) - h; x <= int(RefX) + h; ++x)
        for (int c = 0; c < 3; ++c, ++n) {
          const size_t i = (size_t(y) * W + size_t(x)) * 3 + size_t(c);
          sum += std::abs(int(a[i]) - int(b[i]));
        }
    return sum / n;
  }

  static constexpr double Vx = 1.37, Vy = -0.62;
  ScratchDir dir;
  ClipRecord* source = nullptr;
  std::vector<int32_t> accumulator;
  std::vector<uint8_t> scratch;
};

TEST_F(StabCommands, AutoFromFrameTenWritesTheResultsOfFramesTenToThirtyIntoANewClip) {
  start(StabModeStabilizing);
  pick("StabilizerAuto");
  ClipRecord* result = DestinationClipPtr;
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result, source);
  ASSERT_EQ(result->Frames, 21);
  EXPECT_EQ(written.size(), 21u);
  EXPECT_EQ(ctx->currentFrame, 30);
  EXPECT_EQ(StabilizerProcessing, 0);
  EXPECT_EQ(ddr, ddrOfRun(10, 21));
  StabTrackerStruct& t = ctx->trackers[0];
  for (int32_t f = 10; f <= 30; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    ASSERT_TRUE(keyed(t.shiftX, f) && keyed(t.shiftY, f));
    EXPECT_NEAR(stGetFoundX(ctx, 0, f), RefX + Vx * (f - 10), 0.1);
    EXPECT_NEAR(stGetFoundY(ctx, 0, f), RefY + Vy * (f - 10), 0.1);
  }
  EXPECT_EQ(ChGetSize(t.shiftX), 21);
  expectResults(result, 10);
  // The feature stands still in the result while it moves 27 pixels through the clip.
  EXPECT_LT(boxDifference(stored(result, 20), stored(result, 0), 10), 3.0);
  EXPECT_GT(boxDifference(stored(source, 29), stored(source, 9), 10), 10.0);

  // Every run makes a clip of its own.
  uiSetFrame(ctx, 25);
  pick("StabilizerApply");
  ASSERT_NE(DestinationClipPtr, result);
  EXPECT_EQ(DestinationClipPtr->Frames, 6);
  EXPECT_EQ(result->Frames, 21);
  expectResults(DestinationClipPtr, 25);
}

TEST_F(StabCommands, AnalyzeAndTheTrackingModeTrackButWriteNothing) {
  struct Case {
    const char* name;
    int32_t mode;
    const char* row;
  } cases[] = {
      {"Analyze while stabilising", StabModeStabilizing, "StabilizerAnalyze"},
      {"Auto in tracking mode", StabModeTracking, "StabilizerAuto"},
      {"Apply in tracking mode", StabModeTracking, "StabilizerApply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stabResetShift(ctx, 0);
    start(c.mode);
    pick(c.row);
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(ddr.empty());
    EXPECT_EQ(Reel[DestinationReel].ClipCount, 0);
    EXPECT_EQ(ctx->currentFrame, 30);
    StabTrackerStruct& t = ctx->trackers[0];
    EXPECT_EQ(ChGetSize(t.shiftX), 21);
    EXPECT_NEAR(stGetFoundX(ctx, 0, 30), RefX + Vx * 20, 0.1);
  }
}

TEST_F(StabCommands, PressStopsAnalyzeAfterTheFrameAndAutoWithTheFramesWritten) {
  // Analyze stops after the frame during which the pen went down.
  start(StabModeStabilizing);
  pressWhenServed = source->Frame[13].No;  // frame 14, read as the run steps onto it
  pick("StabilizerAnalyze");
  EXPECT_EQ(ctx->currentFrame, 14);
  EXPECT_EQ(ChGetSize(ctx->trackers[0].shiftX), 5);
  EXPECT_TRUE(written.empty());

  stabResetShift(ctx, 0);
  start(StabModeStabilizing);
  pressWhenServed = source->Frame[12].No;  // frame 13
  EXPECT_EQ(errorOf(uiAuto), 5);
  ClipRecord* result = DestinationClipPtr;
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->Frames, 4);
  EXPECT_EQ(written.size(), 4u);
  EXPECT_EQ(ctx->currentFrame, 13);
  EXPECT_EQ(StabilizerProcessing, 0);
  EXPECT_EQ(ddr, ddrOfRun(10, 4));
  expectResults(result, 10);
}

TEST_F(StabCommands, BothAxesFixedRaise620AndWriteNothing) {
  start(StabModeStabilizing);
  StabTrackerStruct& t = ctx->trackers[0];
  t.fixedX = t.fixedY = 1;
  for (void (*command)() : {uiAuto, uiApply}) {
    EXPECT_EQ(errorOf(command), 620);
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(ddr.empty());
    EXPECT_TRUE(served.empty());
    EXPECT_EQ(Reel[DestinationReel].ClipCount, 0);
    EXPECT_EQ(StabilizerProcessing, 0);
    EXPECT_EQ(ChGetSize(t.shiftX), 0);
    EXPECT_EQ(ctx->currentFrame, 10);
  }
  // One axis fixed is a run.
  t.fixedY = 0;
  pick("StabilizerApply");
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 21);
}

TEST_F(StabCommands, WithoutAWriterTheRunEndsAtTheLastFrameAndAFullStoreEndsItCleanly) {
  // No frame is counted as written: the run still ends after the last frame. A press that
  // comes after it would stop a run that went on.
  start(StabModeStabilizing);
  ctx->writeFrame = nullptr;
  DdrProcessWatch.RecordFrame = [](void*, int32_t f) {
    ddr.push_back({'R', f});
    if (ddr.size() == 23) StabPen::script.push_back({0, 0, 800});
  };
  EXPECT_EQ(errorOf(uiApply), 0);
  EXPECT_EQ(ctx->currentFrame, 30);
  std::vector<Ddr> expected = ddrOfRun(10, 21);
  expected.back().value = 0;  // no clip was made
  EXPECT_EQ(ddr, expected);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(Reel[DestinationReel].ClipCount, 0);

  // The store runs out at the fourth result: the run ends with the store's error, its
  // frames kept, the viewer's boxes back.
  start(StabModeStabilizing);
  DdrProcessWatch.RecordFrame = [](void*, int32_t f) { ddr.push_back({'R', f}); };
  static int32_t taken;
  taken = 0;
  ModelNeighbours.allocFreeFrame = [] {
    if (++taken > 3) Error(113);
    return ::allocFreeFrame();
  };
  EXPECT_EQ(errorOf(uiAuto), 113);
  EXPECT_EQ(StabilizerProcessing, 0);
  EXPECT_EQ(written.size(), 3u);
  ASSERT_FALSE(ddr.empty());
  EXPECT_EQ(ddr.back().kind, 'E');
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 3) << "no entry names a frame never written";
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(stored(DestinationClipPtr, i) == rendered(10 + i)) << i;
}

TEST_F(StabCommands, ApplyAfterAShiftKeyIsEditedFollowsTheEditedChannel) {
  start(StabModeStabilizing);
  pick("StabilizerAuto");
  ClipRecord* tracked = DestinationClipPtr;
  ASSERT_NE(tracked, nullptr);
  StabTrackerStruct& t = ctx->trackers[0];
  StabTrackerFieldBlock& b = StabilizerTrackerFields[0];

  // The shift x key at frame 20 is moved by six pixels through its field.
  uiSetFrame(ctx, 20);
  const float edited = stGetShiftX(ctx, 0, 20) + 6;
  pick("StabilizerShiftX0", 0);
  b.ShiftX.FloatValue = edited;
  pick("StabilizerShiftX0", 1);
  pick("StabilizerShiftX0", 2);
  ASSERT_FLOAT_EQ(stGetShiftX(ctx, 0, 20), edited);

  uiSetFrame(ctx, 10);
  pick("StabilizerApply");
  ClipRecord* applied = DestinationClipPtr;
  ASSERT_NE(applied, tracked);
  ASSERT_EQ(applied->Frames, 21);
  // Nothing was searched again: the edited key stands.
  EXPECT_FLOAT_EQ(stGetShiftX(ctx, 0, 20), edited);
  EXPECT_EQ(ChGetSize(t.shiftX), 21);
  expectResults(applied, 10);
  for (int32_t i = 0; i < 21; ++i)
    EXPECT_EQ(stored(applied, i) == stored(tracked, i), i != 10) << "frame " << i + 10;
}

TEST_F(StabCommands, ASubPixelReferenceEditTracksAsAFreshContextDoes) {
  // The fixed reference moved within its rounded centre keeps the cached patch: Analyze again
  // gives the track the same channels give once the cache is flushed, still at the reference.
  struct Case {
    const char* name;
    float from, by;
  } cases[] = {{"100.2 by +0.25", 100.2f, 0.25f}, {"100.0 by +0.4", 100.0f, 0.4f}, {"100.2 by -0.3", 100.2f, -0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stabResetShift(ctx, 0);
    start(StabModeStabilizing);
    StabTrackerStruct& t = ctx->trackers[0];
    ASSERT_EQ(t.fixedRef, 1);
    keyAt(t.refX, 10, c.from);
    pick("StabilizerStep");  // the reference patch is taken
    // The editor's keypad offset moves the reference x key.
    uiSetFrame(ctx, 10);
    CeSetCurrentChannel(ctx->editor, t.refX);
    StabilizerEditMode = 6;
    StabilizerEditorValueField.FloatValue = c.by;
    uiEditorKeypad(0);
    uiEditorKeypad(3);
    StabilizerEditMode = 0;
    CeSetCurrentChannel(ctx->editor, nullptr);
    ASSERT_FLOAT_EQ(stGetRefX(ctx, 0, 10), c.from + c.by);
    ASSERT_EQ(stRound(c.from + c.by), t.refCentreX) << "the cached patch still answers";
    auto track = [&] {
      uiSetFrame(ctx, 10);
      pick("StabilizerAnalyze");
      std::vector<float> x;
      for (int32_t f = 10; f <= Frames; ++f) x.push_back(stGetShiftX(ctx, 0, f));
      return x;
    };
    const std::vector<float> running = track();
    stabFlush(ctx, StabFlushAll);
    const std::vector<float> fresh = track();
    EXPECT_NEAR(running[0], 0, 0.01) << "the texture stands still at the reference frame";
    for (size_t i = 0; i < running.size(); ++i) EXPECT_NEAR(running[i], fresh[i], 0.01) << "frame " << i + 10;
  }
}

TEST_F(StabCommands, RaisingTheToleranceAtTheRejectedFrameKeysItsStoredPositionWithoutASearch) {
  ClipRecord* clip = clipOfTexture(true);
  start(StabModeStabilizing, clip);
  StabilizerToleranceField.FloatValue = 50;
  pick("StabilizerTolerance", 4);
  ASSERT_EQ(ctx->tolerance, 50);
  pick("StabilizerAuto");
  StabTrackerStruct& t = ctx->trackers[0];
  ASSERT_EQ(t.rejectedFrame, 15);
  ASSERT_FALSE(keyed(t.shiftX, 15));
  ASSERT_TRUE(keyed(t.shiftX, 16));

  uiSetFrame(ctx, 15);
  served.clear();
  pick("StabilizerTolerance", 0);
  EXPECT_FALSE(keyed(t.shiftX, 15));
  for (float v : {70.0f, 100.0f}) {
    StabilizerToleranceField.FloatValue = v;
    pick("StabilizerTolerance", 1);
  }
  pick("StabilizerTolerance", 2);
  EXPECT_EQ(ctx->tolerance, 100);
  ASSERT_TRUE(keyed(t.shiftX, 15) && keyed(t.shiftY, 15));
  EXPECT_NEAR(stGetFoundX(ctx, 0, 15), t.rejectedX, 0.006);
  EXPECT_NEAR(stGetFoundY(ctx, 0, 15), t.rejectedY, 0.006);
  EXPECT_TRUE(served.empty()) << "no frame is read for the stored match";
  // One undo copy, from before the first change.
  CeChannelUndo(ctx->editor);
  EXPECT_FALSE(keyed(t.shiftX, 15));
  EXPECT_TRUE(keyed(t.shiftX, 16));
}

TEST_F(StabCommands, TrackingAgainFromASnapFrameKeepsTheTrackUnchanged) {
  // Snap at 20 makes the position found there the reference; tracking 20..30 again from it,
  // by Analyze or Auto, gives the track it had, the snap frame too, whatever the old
  // reference's sub-pixel part.
  struct Case {
    const char* run;
    int32_t mode;
    float refX, refY;
  } cases[] = {
      {"StabilizerAnalyze", StabModeTracking, 100.0f, 100.0f},
      {"StabilizerAnalyze", StabModeTracking, 100.3f, 100.45f},
      {"StabilizerAnalyze", StabModeTracking, 100.45f, 100.3f},
      {"StabilizerAuto", StabModeStabilizing, 100.3f, 100.45f},
      {"StabilizerAuto", StabModeStabilizing, 100.45f, 100.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.run << " from (" << c.refX << ", " << c.refY << ")");
    stabResetTracker(ctx, 0);
    stabSetState(ctx, 0, 1);
    start(c.mode);
    StabTrackerStruct& t = ctx->trackers[0];
    keyAt(t.refX, 10, c.refX);
    keyAt(t.refY, 10, c.refY);
    uiSetFrame(ctx, 10);
    pick(c.run);
    auto track = [&] {
      std::vector<std::pair<float, float>> p;
      for (int32_t f = 10; f <= Frames; ++f) p.emplace_back(stGetTrackedX(ctx, 0, f), stGetTrackedY(ctx, 0, f));
      return p;
    };
    const auto before = track();
    uiSetFrame(ctx, 20);
    pick("StabilizerSnap");
    ASSERT_TRUE(keyed(t.refDx, 20)) << "Snap keys the deltas";
    uiSetFrame(ctx, 20);
    pick(c.run);
    const auto after = track();
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_NEAR(after[i].first, before[i].first, 0.025) << "x at frame " << i + 10;
      EXPECT_NEAR(after[i].second, before[i].second, 0.025) << "y at frame " << i + 10;
    }
    uiExit();
  }
}

TEST_F(StabCommands, StepSnapAndRemKeyOnTheCurrentFrame) {
  start(StabModeStabilizing);
  StabTrackerStruct& t = ctx->trackers[0];
  for (int i = 0; i < 3; ++i) pick("StabilizerStep");
  EXPECT_EQ(ctx->currentFrame, 13);
  for (int32_t f = 10; f <= 12; ++f) EXPECT_TRUE(keyed(t.shiftX, f)) << f;
  EXPECT_FALSE(keyed(t.shiftX, 13));

  uiSetFrame(ctx, 12);
  pick("StabilizerSnap");
  EXPECT_NEAR(stGetRefX(ctx, 0, 12), RefX + Vx * 2, 0.1);
  EXPECT_FLOAT_EQ(StabilizerTrackerFields[0].RefX.FloatValue, stGetRefX(ctx, 0, 12));
  EXPECT_FLOAT_EQ(StabilizerTrackerFields[0].RefY.FloatValue, stGetRefY(ctx, 0, 12));

  pick("StabilizerRemKey");
  EXPECT_FALSE(keyed(t.shiftX, 12) || keyed(t.shiftY, 12));
  EXPECT_FLOAT_EQ(StabilizerTrackerFields[0].ShiftX.FloatValue, stGetShiftX(ctx, 0, 12));
  CeChannelUndo(ctx->editor);
  EXPECT_TRUE(keyed(t.shiftX, 12));
}

}  // namespace
