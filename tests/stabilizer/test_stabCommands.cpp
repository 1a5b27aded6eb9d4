// One tracker tracked alone as Auto does, against the analysis of every tracker; the
// re-judging of a rejected match from its record; Copy of the current tracker's path into the
// shared copy buffer.
#include "stabilizer/stabCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "channels/chEdit.h"
#include "shell/graphics.h"
#include "tests/stabilizer/clip_fixture.h"

namespace {

using stab_test::keyAt;

// Tracks a tracker over a synthetic clip and checks the keys it leaves, then drives the re-judging
// of a rejected frame and the copy of a path. The tracking tests key a reference at frame 1, walk
// the frames upward and read shift and delta keys back; the re-judging tests first replace one
// frame so that its match fails. The copy works on globals instead of arguments, so this fixture
// puts StabilizerCurrent and the pixel aspect ratio back before the base class tears its context
// down.
class StabCopy : public stab_test::StabContext {
 protected:
  void TearDown() override {
    StabilizerCurrent = nullptr;
    GraphicsPixelAspectRatio = aspect;
    StabContext::TearDown();
  }
  float aspect = GraphicsPixelAspectRatio;
};

// The keys of a channel, frame by frame.
std::map<float, float> keysOf(ChannelStruct* c) {
  std::map<float, float> keys;
  for (int32_t i = 0; i < ChGetSize(c); ++i) {
    const ChKeyStruct* k = ChGetKeyFromIndex(c, i);
    keys[ChKeyGetFrame(k)] = ChGetInterpolatedValue(c, ChKeyGetFrame(k));
  }
  return keys;
}

class StabTrackOne : public stab_test::ClipContext {
 protected:
  static constexpr float X0 = 50, Y0 = 75;  // the feature in frame 1
  void SetUp() override {
    openClip(160, 120);
    // The replaced frame 6 of the re-judging tests depends on this value: its match fails at 50
    // and passes at 100.
    ctx->tolerance = 50;
    keyAt(ctx->trackers[0].refX, 1, X0);
    keyAt(ctx->trackers[0].refY, 1, Y0);
  }
  void track(int from, int to) {
    for (int f = from; f <= to; ++f) stTrackFrame(ctx, 0, f);
  }
  using Keys = std::map<std::string, std::map<float, float>>;
  Keys keys() {
    StabTrackerStruct& t = ctx->trackers[0];
    return {{"shift x", keysOf(t.shiftX)}, {"shift y", keysOf(t.shiftY)}, {"ref dx", keysOf(t.refDx)},
            {"ref dy", keysOf(t.refDy)}};
  }
};

TEST_F(StabTrackOne, TracksOneTrackerAsTheAnalysisOfAllDoes) {
  struct Case {
    const char* name;
    int32_t fixedRef;
    float newRefX, newRefY;  // a second reference key at frame 15 when not 0
  } cases[] = {
      {"fixed reference", 1, 0, 0},
      {"reference following the track", 0, 0, 0},
      {"new reference key", 1, 80, 55},
  };
  StabTrackerStruct& t = ctx->trackers[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stabResetShift(ctx, 0);
    stResetRefDelta(ctx, 0);
    stabFlush(ctx, StabFlushAll);
    t.fixedRef = c.fixedRef;
    if (c.newRefX != 0) {
      keyAt(t.refX, 15, c.newRefX);
      keyAt(t.refY, 15, c.newRefY);
    }
    for (int f = 1; f <= 20; ++f) stabAnalyzeTracks(ctx, f);
    const Keys analysed = keys();
    // One shift key a frame; without this check two empty key sets would compare equal below.
    ASSERT_EQ(analysed.at("shift x").size(), 20u);

    // The first run's keys must go, or the second run could pass without keying anything.
    stabResetShift(ctx, 0);
    stResetRefDelta(ctx, 0);
    stabFlush(ctx, StabFlushAll);
    // Alone, the tracker is tracked whether it is active or not.
    stabSetState(ctx, 0, 0);
    track(1, 20);
    stabSetState(ctx, 0, 1);
    // The comparison is exact, with no tolerance: both routes must reach the same floats.
    EXPECT_EQ(keys(), analysed);
    if (c.newRefX != 0) {
      EXPECT_NEAR(stGetFoundX(ctx, 0, 15), c.newRefX, 0.1);
      // The shift is reference plus delta minus found position, so a feature moving by vx changes
      // it by -vx a frame.
      EXPECT_NEAR(stGetShiftX(ctx, 0, 16) - stGetShiftX(ctx, 0, 15), -clip.vx, 0.1);
      stRemRefX(ctx, 0, 15);
      stRemRefY(ctx, 0, 15);
    }
  }
}

TEST_F(StabTrackOne, FrameWithinOneReferenceLosesItsDeltaKeysAndNoReferenceDoesNothing) {
  StabTrackerStruct& t = ctx->trackers[0];
  track(1, 7);
  // Frame 8 starts no new reference, so these delta keys are stale. A shift is keyed with the
  // delta of the frame before; were the 3 left here, the position read back at frame 8 would be 3
  // pixels off.
  keyAt(t.refDx, 8, 3.0f);
  keyAt(t.refDy, 8, -2.0f);
  track(8, 8);
  EXPECT_EQ(ChGetKeyFromFrame(t.refDx, 8), nullptr);
  EXPECT_EQ(ChGetKeyFromFrame(t.refDy, 8), nullptr);
  EXPECT_NEAR(stGetFoundX(ctx, 0, 8), trueX(X0, 8), 0.1);

  // A tracker without reference key or default reference frame is left alone.
  StabTrackerStruct& other = ctx->trackers[1];
  other.defaultRefFrame = 0;
  // Emptied so that a read made by the next call shows: the tracker must be left before any frame
  // is loaded.
  clip.reads.clear();
  stTrackFrame(ctx, 1, 5);
  EXPECT_TRUE(clip.reads.empty());
  EXPECT_EQ(ChGetSize(other.shiftX), 0);
}

class StabRejudge : public StabTrackOne {
 protected:
  // Frame 6 shows other texture: the search finds a peak there that the tolerance rejects.
  void rejectFrameSix() {
    std::vector<uint8_t>& p = clip.rendered[6];
    p.resize(size_t(clip.width) * clip.height * 3);
    stab_test::SmoothTexture(99).render(p.data(), clip.width, clip.height, 0, 0);
    track(1, 6);
  }
};

TEST_F(StabRejudge, RejectedFrameIsKeyedFromItsRecordWithoutASearch) {
  StabTrackerStruct& t = ctx->trackers[0];
  rejectFrameSix();
  ASSERT_EQ(t.rejectedFrame, 6);
  ASSERT_EQ(ChGetKeyFromFrame(t.shiftX, 6), nullptr);
  const size_t reads = clip.reads.size();
  // The steps build on each other. The answer is 1 when the key appears or goes and 0 when it
  // stays as it was: the first 100 keys the frame, the second changes nothing, the first 40
  // removes the key.
  struct Step {
    float tolerance;
    int32_t answer;
    bool keyed;
  } steps[] = {{50, 0, false}, {100, 1, true}, {100, 0, true}, {40, 1, false}, {40, 0, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tolerance);
    EXPECT_EQ(stRejudgeMatch(ctx, 0, 6, s.tolerance), s.answer);
    EXPECT_EQ(ChGetKeyFromFrame(t.shiftX, 6) != nullptr, s.keyed);
    EXPECT_EQ(ChGetKeyFromFrame(t.shiftY, 6) != nullptr, s.keyed);
    if (s.keyed) {
      // The shift is keyed in hundredths, so the position read back may differ from the record by
      // 0.005, plus float error.
      EXPECT_NEAR(stGetFoundX(ctx, 0, 6), t.rejectedX, 0.006);
      EXPECT_NEAR(stGetFoundY(ctx, 0, 6), t.rejectedY, 0.006);
    }
  }
  EXPECT_EQ(clip.reads.size(), reads) << "the record is judged again, no frame is read";
}

TEST_F(StabRejudge, AnotherFramesRecordLeavesTheFramesOwnSearchStanding) {
  StabTrackerStruct& t = ctx->trackers[0];
  rejectFrameSix();
  ASSERT_EQ(t.rejectedFrame, 6);
  // At frame 7 the frame is searched first; the record of frame 6 does not judge it.
  EXPECT_EQ(stRejudgeMatch(ctx, 0, 7, 30), 1);
  ASSERT_NE(ChGetKeyFromFrame(t.shiftX, 7), nullptr);
  EXPECT_NEAR(stGetFoundX(ctx, 0, 7), trueX(X0, 7), 0.1);
  EXPECT_NEAR(stGetFoundY(ctx, 0, 7), trueY(Y0, 7), 0.1);
  // Frame 7 matched, so it left no record of its own and that of frame 6 stands.
  EXPECT_EQ(t.rejectedFrame, 6);
}

TEST_F(StabCopy, CopyKeysThePathAboutTheFrameCentreForAPaste) {
  open(720, 576);
  ctx->nbFrames = 3;
  ctx->currentTrack = 1;
  ctx->currentFrame = 2;
  StabTrackerStruct& t = ctx->trackers[1];
  keyAt(t.refX, 1, 300.0f);
  keyAt(t.refY, 1, 200.0f);
  keyAt(t.shiftX, 1, 0.0f);
  keyAt(t.shiftX, 3, 8.0f);
  keyAt(t.shiftY, 2, -3.0f);
  StabilizerCurrent = ctx;
  ChannelEditorStruct* paste = CeAllocate();
  ChannelStruct* group = ChAllocate("path");
  ChannelStruct *px = ChAllocate("x"), *py = ChAllocate("y");
  ChSetFather(px, group);
  ChSetFather(py, group);
  CeAddChannel(paste, group);
  // This aspect hides the fixture's member, which keeps the value that TearDown restores.
  for (float aspect : {1.0f, 0.9f}) {
    SCOPED_TRACE(aspect);
    GraphicsPixelAspectRatio = aspect;
    uiCopyTrack();  // a second copy replaces the first's keys
    CeSetCurrentChannel(paste, group);
    ASSERT_TRUE(CePasteChannel(paste));
    ASSERT_EQ(ChGetSize(px), 3);
    ASSERT_EQ(ChGetSize(py), 3);
    for (int k = 1; k <= 3; ++k) {
      // The origin is the centre between the outer pixels, (720 - 1) / 2 = 359.5 and (576 - 1) / 2
      // = 287.5. At frame 2 the shift is 4, halfway from 0 to 8, giving x = 300 - 4 - 359.5 =
      // -63.5, or -57.15 at aspect 0.9; y is not scaled.
      EXPECT_NEAR(ChGetInterpolatedValue(px, float(k)), (300.0f - stGetShiftX(ctx, 1, k) - 359.5f) * aspect, 1e-3) << k;
      EXPECT_NEAR(ChGetInterpolatedValue(py, float(k)), 200.0f - stGetShiftY(ctx, 1, k) - 287.5f, 1e-3) << k;
    }
  }
  CeDispose(&paste);
}

}  // namespace
