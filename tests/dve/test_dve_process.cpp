// The DVE's processing loop: the frames written into the new clip and handed to the disk
// recorder, fields half a frame apart and a field run that ends on a whole frame, the interrupt,
// a full frame store, and the result left valid after a whole run.
#include <string>

#include "base/error.h"
#include "base/message.h"
#include "imgproc/ip_filters.h"
#include "tests/dve/dve_render_fixture.h"
#include "tests/support/test_tmp.h"

namespace {

class DveProcessTest : public DveRenderFixture {
 protected:
  void SetUp() override {
    DveRenderFixture::SetUp();
    DveMatteMode = 0;
    DveBackMode = 0;
    DvePathModes[0] = 0;
    pixelForPixel();
    recorded.clear();
    DdrProcessWatch.RecordFrame = [](void* buffer, int32_t f) {
      ddr.push_back({'R', f});
      const auto* b = static_cast<const uint8_t*>(buffer);
      recorded.emplace_back(b, b + FrameByteSize);
    };
  }
  void TearDown() override {
    ScriptedPen::beforeRead = nullptr;
    DveProcessing = 0;
    DveRenderFixture::TearDown();
  }
  // A front clip of n frames, each a white bar four pixels wide at columns 30 to 33 on black.
  void frontClip(int32_t n) {
    FrontClipPtr = input(1, n);
    std::vector<uint8_t> bar(size_t(FramePageSize), 0);
    for (int32_t y = 0; y < FrameHeight; ++y)
      for (int32_t x = 30; x < 34; ++x) std::memset(at24(bar.data(), x, y), 255, 3);
    for (int32_t i = 0; i < n; ++i) ::WriteFrame(no(FrontClipPtr, i), bar.data());
    CurrentFrontFrame = -1;
  }
  // The stored picture of the result clip's entry i.
  std::vector<uint8_t> stored(int32_t i) {
    std::vector<uint8_t> p(size_t(FramePageSize), 0);
    ::ReadFrame(DestinationClipPtr->Frame[i].No, p.data());
    p.resize(size_t(FrameByteSize));
    return p;
  }
  // The first column of row y brighter than half, or -1.
  static int32_t edge(const uint8_t* picture, int32_t y) {
    for (int32_t x = 0; x < FrameWidth; ++x)
      if (at24(const_cast<uint8_t*>(picture), x, y)[1] > 128) return x;
    return -1;
  }
  static inline std::vector<std::vector<uint8_t>> recorded;
};

// The message box ends on all three frames done, though each line is shown before its frame.
TEST_F(DveProcessTest, FromFrameNinetyEightOfAHundredThreeFramesGoToTheNewClip) {
  MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  frontClip(10);
  DveFramesNumeric.Value = 100;
  DveFrameNumeric.Value = 98;
  DveProcess();
  ASSERT_NE(DestinationClipPtr, nullptr);
  ASSERT_EQ(DestinationClipPtr->Frames, 3);
  EXPECT_EQ(ddr, (std::vector<Ddr>{{'B', 0}, {'R', 97}, {'R', 98}, {'R', 99}, {'E', 3}}));
  EXPECT_EQ(std::string(MessageBuffer).rfind("3D DVE : 3 frames, 3 done", 0), 0u) << MessageBuffer;
  ASSERT_EQ(recorded.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(stored(i) == recorded[size_t(i)]) << "entry " << i << " holds the frame rendered";
    EXPECT_EQ(edge(recorded[size_t(i)].data(), 20), 30) << "the bar where the front has it";
  }
  EXPECT_EQ(DveFrameNumeric.Value, 100);
  EXPECT_EQ(DveProcessing, 0);
  EXPECT_EQ(DveRenderLevel, 3);
  EXPECT_EQ(DveResultIsValid(), 1) << "the result shown is the one rendered";

  // Past the last frame nothing is rendered: an empty clip is made and closed.
  ddr.clear();
  DveFrameNumeric.Value = 101;
  DveProcess();
  EXPECT_EQ(ddr, (std::vector<Ddr>{{'B', 0}, {'E', 0}}));
  expectCountsMatchHolders();
}

TEST_F(DveProcessTest, KeysOutsideTheFramesOrBetweenThemStopOnAFrameOfTheEffect) {
  frontClip(10);
  DveFramesNumeric.Value = 30;
  struct Case {
    const char* name;
    std::vector<float> keys;
    int32_t from;
    void (*row)();
    int32_t want;
  } cases[] = {
      {"past the count", {1, 5000}, 2, DveNextKey, 30},
      {"at frame 0", {0, 10}, 10, DvePreviousKey, 1},
      {"before frame 0", {-40, 10}, 10, DvePreviousKey, 1},
      {"between frames", {1, 10.5f}, 10, DveNextKey, 11},
      {"beyond the int range", {1, 1e10f}, 1, DveNextKey, 30},
  };
  ChannelStruct* x = channel("object/translate/x");
  DveCurrentChannel = x;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChReset(x);
    for (float k : c.keys) ChKey(x, k, 1);
    DveFrameNumeric.Value = c.from;
    c.row();
    EXPECT_EQ(DveFrameNumeric.Value, c.want);
  }
  ChReset(x);
  DveCurrentChannel = nullptr;
}

TEST_F(DveProcessTest, FieldsAreTheSceneAtTheFrameAndHalfAFrameLater) {
  frontClip(4);
  ChannelStruct* x = channel("object/translate/x");
  ChSetValue(x, 0);
  ChKey(x, 1, 1);
  ChSetValue(x, 24);
  ChKey(x, 4, 1);
  DveFramesNumeric.Value = 3;
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    DveFieldMode = mode;
    DveFrameNumeric.Value = 2;
    recorded.clear();
    DveProcess();
    ASSERT_EQ(recorded.size(), 2u);
    for (int32_t i = 0; i < 2; ++i) {
      const float f = float(2 + i);
      const double atFrame = ChGetInterpolatedValue(x, f), later = ChGetInterpolatedValue(x, f + 0.5f);
      const uint8_t* p = recorded[size_t(i)].data();
      // Field 1's rows show the bar at frame f, the other rows half a frame later.
      const int32_t first = IP_Field_Parity(1) ? 1 : 0;
      for (int32_t y = 2; y < FrameHeight - 2; ++y) {
        const double shift = mode && (y & 1) != first ? later : atFrame;
        EXPECT_NEAR(edge(p, y), 30 + shift, 1.01) << "frame " << f << " row " << y;
      }
      if (mode) {
        EXPECT_GT(later - atFrame, 3) << "the two fields differ";
      }
    }
  }
}

// Each field run evaluates the second field half a frame later; the run still ends on a whole
// frame: the editor, the channels, the prepared front and the result's values are the frame's,
// and a key set next lands on it. A run stopped half-way, by a press or by a frame store that
// fills, stops on its frame the same way.
TEST_F(DveProcessTest, AFieldRunLeavesTheModuleOnTheFrameItShows) {
  frontClip(4);
  ChannelStruct* x = channel("object/translate/x");
  ChannelStruct* transparency = channel("object/material/transparency");
  for (ChannelStruct* c : {x, transparency}) {
    ChSetValue(c, 0);
    ChKey(c, 1, 1);
    ChSetValue(c, 60);
    ChKey(c, 4, 1);
  }
  ChannelStruct* y = channel("object/translate/y");
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    DveFieldMode = mode;
    DveFramesNumeric.Value = 3;
    DveFrameNumeric.Value = 2;
    DveProcess();
    EXPECT_EQ(DveFrameNumeric.Value, 3);
    EXPECT_FLOAT_EQ(CeGetCurrentFrame(DveEditor), 3);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(x), ChGetInterpolatedValue(x, 3));
    EXPECT_FLOAT_EQ(DveFrontCache.transparency, ChGetInterpolatedValue(transparency, 3)) << "the front prepared";
    EXPECT_EQ(DveResultIsValid(), 1);
    ChReset(y);
    ChSetSelected(y, 1);
    ChSetValue(y, 7);
    DveSetKey();
    ChSetSelected(y, 0);
    ASSERT_EQ(ChGetSize(y), 1);
    EXPECT_FLOAT_EQ(ChGetKeyFromIndex(y, 0)->frame, 3) << "the key on the frame shown";
    ChReset(y);

    static int32_t taken;
    struct Stop {
      const char* name;
      void (*arm)();
      int error;
      int32_t frame;
    } stops[] = {
        {"a press after the second frame written",
         [] {
           ScriptedPen::beforeRead = [] {
             if (written.size() == 2 && ScriptedPen::script.empty()) pen({{10, 10, 1018}, {10, 10, 1018}});
           };
         },
         5, 2},
        {"the store full at the third frame",
         [] { ModelNeighbours.allocFreeFrame = [] { return ++taken > 2 ? -1 : ::allocFreeFrame(); }; }, 113, 3},
    };
    const auto storeFrames = ModelNeighbours.allocFreeFrame;
    for (const Stop& stop : stops) {
      SCOPED_TRACE(stop.name);
      DveFramesNumeric.Value = 4;
      DveFrameNumeric.Value = 1;
      written.clear();
      taken = 0;
      stop.arm();
      EXPECT_EQ(errorOf([] { DveProcess(); }), stop.error);
      ScriptedPen::beforeRead = nullptr;
      ModelNeighbours.allocFreeFrame = storeFrames;
      EXPECT_EQ(DveFrameNumeric.Value, stop.frame);
      EXPECT_EQ(DveProcessing, 0);
      EXPECT_FLOAT_EQ(CeGetCurrentFrame(DveEditor), float(stop.frame));
      EXPECT_FLOAT_EQ(ChGetCurrentValue(x), ChGetInterpolatedValue(x, float(stop.frame)));
      EXPECT_FLOAT_EQ(DveFrontCache.transparency, ChGetInterpolatedValue(transparency, float(stop.frame)))
          << "the front prepared for the frame shown";
    }
  }
}

TEST_F(DveProcessTest, APressClosesTheClipWithTheFramesWrittenAndRaisesError5) {
  frontClip(4);
  DveFramesNumeric.Value = 10;
  DveFrameNumeric.Value = 1;
  ScriptedPen::beforeRead = [] {
    if (written.size() == 2 && ScriptedPen::script.empty()) pen({{10, 10, 1018}, {10, 10, 1018}});
  };
  EXPECT_EQ(errorOf([] { DveProcess(); }), 5);
  ScriptedPen::beforeRead = nullptr;
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 2);
  EXPECT_EQ(ddr.back(), (Ddr{'E', 2}));
  EXPECT_EQ(DveProcessing, 0);
  EXPECT_EQ(DveFrameNumeric.Value, 2) << "the current frame stays at the interrupted frame";
  expectCountsMatchHolders();
}

TEST_F(DveProcessTest, AFullFrameStoreEndsTheRunWithError113AndTheFlagCleared) {
  frontClip(4);
  DveFramesNumeric.Value = 10;
  DveFrameNumeric.Value = 1;
  static int32_t taken;
  taken = 0;
  ModelNeighbours.allocFreeFrame = [] {
    if (++taken > 3) Error(113);
    return ::allocFreeFrame();
  };
  EXPECT_EQ(errorOf([] { DveProcess(); }), 113);
  EXPECT_EQ(DveProcessing, 0) << "the overlay and the cursor come back";
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 3) << "no entry names a frame never written";
  EXPECT_EQ(written.size(), 3u);
  // The store answering no frame at all ends the run the same way.
  ModelNeighbours.allocFreeFrame = [] { return -1; };
  EXPECT_EQ(errorOf([] { DveProcess(); }), 113);
  EXPECT_EQ(DveProcessing, 0);
  EXPECT_EQ(DestinationClipPtr->Frames, 0);
  expectCountsMatchHolders();
}

}  // namespace
