// The distort module's process run on film frames over the file-backed frame store: the
// frames from the current one to the last, a current frame beyond the count, a keyless warp,
// a store that fills during the run, and a keyed shift against ImageMagick's roll.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/error.h"
#include "desktop/desktop.h"
#include "platform/bytes/bigendian.h"
#include "tests/warp/distort_fixture.h"
#include "tests/support/failing_write.h"
#include "zevezazave/frameRefMap.h"

namespace {

class ProcessFixture : public DistortFixture {
 protected:
  ProcessFixture(int16_t width, int16_t height) : DistortFixture(width, height) { StoreFrames = 32; }

  void SetUp() override {
    DistortFixture::SetUp();
    if (HasFatalFailure()) return;
    // A front clip of ten frames, each the same pattern with its index in its first pixel.
    static ProcessFixture* self;
    self = this;
    DistortPickClips = [](int16_t, int16_t) -> ClipSet* {
      ClipRecord* front = self->input(1, 10);
      self->front = front;
      std::vector<uint8_t> picture(size_t(FramePageSize), 0);
      for (int32_t j = 0; j < FrameHeight; ++j)
        for (int32_t i = 0; i < FrameWidth; ++i) {
          uint8_t* p = picture.data() + (size_t(j) * size_t(FrameWidth) + size_t(i)) * 3;
          p[0] = uint8_t(3 * i + j), p[1] = uint8_t(5 * j), p[2] = uint8_t(i ^ j);
        }
      for (int32_t k = 0; k < front->Frames; ++k) {
        picture[0] = uint8_t(k + 1);
        ::WriteFrame(front->Frame[k].No, picture.data());
      }
      CurrentFrontFrame = -1;
      FrontClipPtr = front;
      FrontFrames = &front->Frames;
      FrontFramePtr = front->Frame;
      FrontFrame = 0;
      return &ClipSelectSet;
    };
    DistortSelect();
    DistortDefineState = 2;
    ASSERT_EQ(DistortFramesNumeric.Value, 10);
    written.clear();
    ddr.clear();
  }
  void TearDown() override {
    DistortFrameNumeric = {{1}, {1}, {10000}, 1.0f};
    DistortFramesNumeric = {{1}, {1}, {10000}, 1.0f};
    DistortFixture::TearDown();
  }

  // The clip the last run made on the destination reel.
  static ClipRecord* made() {
    const int16_t n = Reel[DestinationReel].ClipCount;
    return n > 0 ? Clip[DestinationReel][n - 1] : nullptr;
  }
  // The picture a result frame holds.
  static std::vector<uint8_t> picture(int32_t no) {
    std::vector<uint8_t> p(size_t(FramePageSize), 0);
    ::ReadFrame(no, p.data());
    return p;
  }
  // The map shifted right by 20 pixels inside its border.
  static void shift20() {
    WarpMapZero(DistortWarp);
    const size_t n = size_t(FrameWidth) * size_t(FrameHeight);
    for (size_t i = 0; i < n; ++i) DistortMap[i].x = int16_t(DistortMap[i].x + 200);
    WarpMapClampBorders(DistortWarp);
  }

  // ImageMagick's roll of the front by +20 in x, compared with a result frame away from the
  // frame's border and the 20 columns the roll brings round, within 1 level.
  void expectRolled(int32_t no) {
    const int32_t W = FrameWidth, H = FrameHeight;
    const std::string dir = std::string(ZELKO_TEST_TMP) + "/distort_roll_" + std::to_string(getpid());
    const std::string in = dir + "_front.ppm", out = dir + "_rolled.ppm";
    std::vector<uint8_t> frontPicture = picture(front->Frame[9].No);
    {
      std::ofstream f(in, std::ios::binary);
      f << "P6\n" << W << " " << H << "\n255\n";
      f.write(reinterpret_cast<const char*>(frontPicture.data()), std::streamsize(size_t(W) * size_t(H) * 3));
    }
    const std::string command = "convert '" + in + "' -roll +20+0 '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream f(out, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, depth = 0;
    f >> magic >> w >> h >> depth;
    f.get();
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    std::vector<uint8_t> rolled(size_t(W) * size_t(H) * 3);
    f.read(reinterpret_cast<char*>(rolled.data()), std::streamsize(rolled.size()));
    std::remove(in.c_str());
    std::remove(out.c_str());
    const std::vector<uint8_t> got = picture(no);
    size_t compared = 0, bad = 0;
    for (int32_t j = 3; j < H - 3; ++j)
      for (int32_t i = 24; i < W - 3; ++i)
        for (int k = 0; k < 3; ++k) {
          const size_t at = (size_t(j) * size_t(W) + size_t(i)) * 3 + size_t(k);
          ++compared;
          if (std::abs(int(got[at]) - int(rolled[at])) > 1 && bad++ < 5)
            ADD_FAILURE() << i << ", " << j << " byte " << k << ": " << int(got[at]) << " for " << int(rolled[at]);
        }
    EXPECT_GT(compared, size_t(W - 30) * size_t(H - 6) * 3 - 1);
    EXPECT_EQ(bad, 0u);
  }

  ClipRecord* front = nullptr;
};

// Film frames, which the module draws and reads back by quarters.
class Process : public ProcessFixture {
 protected:
  Process() : ProcessFixture(2048, 1556) {}
};

// Frames of 720 x 486, drawn whole: the runs of many frames.
class ProcessVideo : public ProcessFixture {
 protected:
  ProcessVideo() : ProcessFixture(720, 486) {}
};

// The run from a frame: the frames it writes, in order, and where the current frame ends; a
// press stops it after the frame being rendered.
TEST_F(ProcessVideo, RunsAsOneTable) {
  struct Case {
    const char* name;
    int32_t from, frames;
    int32_t written, endsAt;
    int pressAt;  // the pen read that finds a press (the wait for the pen is read 1); 0 none
  } cases[] = {
      {"frame 3 of 10", 3, 10, 8, 10, 0},
      {"the current frame beyond the count", 12, 10, 0, 10, 0},
      {"a press after the first frame", 3, 10, 1, 4, 3},
      {"a press before the first frame", 3, 10, 0, 3, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int16_t clips = Reel[DestinationReel].ClipCount;
    written.clear();
    DistortFramesNumeric.Value = k.frames;
    DistortFrameNumeric.Value = k.from;
    DistortWeightMode = 3;
    int reads = 0;
    ScriptedPen::beforeRead = [&] {
      if (++reads == k.pressAt) pen({{5, 5, 1018}});
    };
    DistortProcess();
    ScriptedPen::beforeRead = nullptr;
    ScriptedPen::script.clear();
    ASSERT_EQ(Reel[DestinationReel].ClipCount, clips + 1);
    ClipRecord* clip = made();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Frames, k.written);
    EXPECT_EQ(int32_t(written.size()), k.written);
    // Each result frame holds its front frame's index in its first pixel.
    for (int32_t i = 0; i < clip->Frames; ++i) {
      EXPECT_EQ(clip->Frame[i].No, written[size_t(i)]);
      EXPECT_EQ(picture(clip->Frame[i].No)[0], uint8_t(k.from + i)) << i;
    }
    EXPECT_EQ(DistortFrameNumeric.Value, k.endsAt);
    EXPECT_EQ(DistortWeightMode, 7);
    if (k.written > 0) {
      EXPECT_EQ(ddr.size(), size_t(k.written + 2));
    }
    ddr.clear();
  }
}

// Without keys every frame shows the current map.
TEST_F(Process, AKeylessWarpRendersTheCurrentMap) {
  if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  shift20();
  DistortFrameNumeric.Value = 10;
  DistortProcess();
  ASSERT_NE(made(), nullptr);
  ASSERT_EQ(made()->Frames, 1);
  expectRolled(made()->Frame[0].No);
}

// Keys at 1 (none) and 10 (a shift of 20 pixels): frame 10 rendered is the roll of the front.
TEST_F(Process, AKeyedShiftIsTheRollOfTheFront) {
  if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  WarpMapZero(DistortWarp);
  WarpAnimSetKey(DistortWarp, 1);
  shift20();
  WarpAnimSetKey(DistortWarp, 10);
  WarpMapZero(DistortWarp);
  DistortFrameNumeric.Value = 10;
  DistortProcess();
  ASSERT_NE(made(), nullptr);
  ASSERT_EQ(made()->Frames, 1);
  expectRolled(made()->Frame[0].No);
  EXPECT_EQ(DistortFrameNumeric.Value, 10);
}

// Takes every free frame of the store but `left`, and gives back the frames taken.
std::vector<int32_t> TakeAllBut(size_t left) {
  std::vector<int32_t> taken;
  for (int32_t f; (f = ::allocFreeFrame()) >= 0;) taken.push_back(f);
  EXPECT_GE(taken.size(), left);
  for (size_t i = 0; i < left && !taken.empty(); ++i) {
    decFrameRef(taken.back());
    taken.pop_back();
  }
  return taken;
}

// A store with two free frames: the run keeps the two it wrote, names no frame -1, ends
// through its end steps and raises the store's error.
TEST_F(ProcessVideo, AFullStoreKeepsTheFramesWritten) {
  const std::vector<int32_t> taken = TakeAllBut(2);
  ASSERT_FALSE(HasFailure());
  DistortFrameNumeric.Value = 3;
  DistortWeightMode = 3;
  int32_t raised = 0;
  try {
    DistortProcess();
  } catch (const ErrorUnwind& e) {
    raised = e.number;
  }
  EXPECT_EQ(raised, 113);
  ClipRecord* clip = made();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->Frames, 2);
  for (int32_t i = 0; i < clip->Frames; ++i) EXPECT_GE(clip->Frame[i].No, 0);
  EXPECT_EQ(written.size(), 2u);
  // The frame that found the store full is the current one.
  EXPECT_EQ(DistortFrameNumeric.Value, 5);
  EXPECT_EQ(DistortWeightMode, 7);
  ASSERT_FALSE(ddr.empty());
  EXPECT_EQ(ddr.back().kind, 'E');
  EXPECT_EQ(ddr.back().value, 2);
  for (int32_t f : taken) decFrameRef(f);
}

// A frame write that raises ends the run with its error, through its end steps. The frame
// taken for the failed frame stays in the result clip under its own number: no black entry,
// and every frame's count matches the entries holding it.
TEST_F(ProcessVideo, AFailedWriteLeavesEveryTakenFrameInTheClip) {
  for (int32_t at : {0, 2}) {
    SCOPED_TRACE(testing::Message() << "the write of frame " << at + 1);
    DistortFrameNumeric.Value = 3;
    DistortWeightMode = 3;
    failing_write::Arm(at);
    ddr.clear();
    EXPECT_EQ(errorOf(DistortProcess), 116);
    ClipRecord* clip = made();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Frames, at + 1);
    for (int32_t i = 0; i < clip->Frames; ++i) EXPECT_GE(clip->Frame[i].No, FramesDataFrames) << i;
    expectCountsMatchHolders();
    EXPECT_EQ(DistortWeightMode, 7);
    ASSERT_FALSE(ddr.empty());
    EXPECT_EQ(ddr.back(), (Ddr{'E', at + 1}));
  }
}

// The program's no-frame handler raises the store's error from inside the allocator: the run
// still takes its end steps, and lets go of its clip, so that a frame saved after it goes
// nowhere.
TEST_F(ProcessVideo, AFullStoreRaisingFromTheAllocatorTakesTheEndSteps) {
  const std::vector<int32_t> taken = TakeAllBut(2);
  ASSERT_FALSE(HasFailure());
  DistortFrameNumeric.Value = 3;
  DistortWeightMode = 3;
  instFrameRefMapNoFrameHandler(FramesNoFrameHandler);
  EXPECT_EQ(errorOf(DistortProcess), 113);
  instFrameRefMapNoFrameHandler(nullptr);
  for (int32_t f : taken) decFrameRef(f);
  ClipRecord* clip = made();
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->Frames, 2);
  EXPECT_EQ(std::vector<int32_t>({clip->Frame[0].No, clip->Frame[1].No}), written);
  EXPECT_EQ(DistortFrameNumeric.Value, 5);
  EXPECT_EQ(DistortWeightMode, 7) << "the weights rebuilt for editing";
  ASSERT_FALSE(ddr.empty());
  EXPECT_EQ(ddr.back(), (Ddr{'E', 2})) << "the clip is ended";
  EXPECT_EQ(DistortSaveFrame(), 0) << "no clip after the run";
  EXPECT_EQ(clip->Frames, 2);
}

// Every way a run ends, a destination reel with no room for the result clip included, takes
// the end steps: the weights rebuilt for editing, the run begun reported ended and the drawn
// outline put back on the overlay the run cleared.
TEST_F(ProcessVideo, EveryWayOutTakesTheEndSteps) {
  struct Case {
    const char* what;
    bool fullReel;
    int32_t error;
  } cases[] = {{"a run of one frame", false, 0}, {"a full destination reel", true, 322}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float centre[2] = {640.0f, 600.0f};
    LassoCircle(&DistortShape1, centre, 50.0f);
    const int16_t reel = DestinationReel;
    const int16_t before = Reel[reel].ClipCount;
    if (c.fullReel)
      while (Reel[reel].ClipCount < ReelClipLimit) ReelDoAllocateClip(reel, 0, -1);
    DistortFrameNumeric.Value = 1;
    DistortFramesNumeric.Value = 1;
    DistortWeightMode = 3;
    ddr.clear();
    std::vector<irisgl::GLCall> log;
    irisgl::setCallLog(&log);
    EXPECT_EQ(errorOf(DistortProcess), c.error);
    irisgl::setCallLog(nullptr);
    EXPECT_EQ(DistortWeightMode, 7);
    ASSERT_FALSE(ddr.empty());
    EXPECT_EQ(ddr.front().kind, 'B');
    EXPECT_EQ(ddr.back().kind, 'E') << "the run begun is ended";
    size_t lastClear = 0, lastOutline = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i].name == "clear") lastClear = i + 1;
      if (log[i].name == "bgnclosedline") lastOutline = i + 1;
    }
    EXPECT_GT(lastOutline, lastClear) << "the outline is back on the overlay";
    while (Reel[reel].ClipCount > before) ClipDelete(reel, int16_t(Reel[reel].ClipCount - 1));
    DistortShape1.Count = 0;
  }
}

}  // namespace
