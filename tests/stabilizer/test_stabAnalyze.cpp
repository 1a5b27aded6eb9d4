// Tracking through a clip frame by frame: a feature moving at a constant sub-pixel velocity
// found where it is; a new reference key that the shift goes on across; inactive trackers;
// Snap, whose change of reference is not tracked again; the prediction.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/stabilizer/clip_fixture.h"

namespace {

using stab_test::keyAt;

class StabAnalyze : public stab_test::ClipContext {
 protected:
  static constexpr float X0 = 50, Y0 = 75;  // the feature in frame 1
  void SetUp() override {
    openClip(160, 120);
    // The menus' tolerance: a search in a black frame is rejected.
    ctx->tolerance = 50;
    StabTrackerStruct& t = ctx->trackers[0];
    keyAt(t.refX, 1, X0);
    keyAt(t.refY, 1, Y0);
  }
  void analyse(int from, int to) {
    for (int f = from; f <= to; ++f) stabAnalyzeTracks(ctx, f);
  }
  float shiftX(int f) { return stGetShiftX(ctx, 0, f); }
  float shiftY(int f) { return stGetShiftY(ctx, 0, f); }
};

TEST_F(StabAnalyze, FixedReferenceFindsTheFeatureInEveryFrame) {
  StabTrackerStruct& inactive = ctx->trackers[1];
  keyAt(inactive.refDx, 5, 2.0f);
  keyAt(inactive.refDy, 12, -1.0f);
  analyse(1, 30);
  StabTrackerStruct& t = ctx->trackers[0];
  EXPECT_EQ(t.shiftX->size, 30);
  EXPECT_EQ(t.shiftY->size, 30);
  for (int f = 1; f <= 30; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_NEAR(stGetFoundX(ctx, 0, f), trueX(X0, f), 0.1);
    EXPECT_NEAR(stGetFoundY(ctx, 0, f), trueY(Y0, f), 0.1);
  }
  EXPECT_EQ(t.cachedRefFrame, 1);
  EXPECT_EQ(inactive.shiftX->size + inactive.shiftY->size, 0);
  EXPECT_EQ(ChGetKeyFromFrame(inactive.refDx, 5), nullptr);
  EXPECT_EQ(ChGetKeyFromFrame(inactive.refDy, 12), nullptr);
}

TEST_F(StabAnalyze, ShiftGoesOnAcrossANewReferenceKey) {
  StabTrackerStruct& t = ctx->trackers[0];
  // The new reference box lies away from the first feature, on other texture.
  keyAt(t.refX, 15, 80);
  keyAt(t.refY, 15, 55);
  analyse(1, 20);
  for (int f = 2; f <= 20; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_NEAR(shiftX(f) - shiftX(f - 1), -clip.vx, 0.1);
    EXPECT_NEAR(shiftY(f) - shiftY(f - 1), -clip.vy, 0.1);
  }
  EXPECT_NE(ChGetKeyFromFrame(t.refDx, 15), nullptr);
  EXPECT_EQ(ChKeyGetValueLock(ChGetKeyFromFrame(t.refDx, 15)), 0);
  EXPECT_EQ(t.cachedRefFrame, 15);
  EXPECT_EQ(t.refCentreX, 80);
  // The found position stands on the new reference box where it begins.
  EXPECT_NEAR(stGetFoundX(ctx, 0, 15), 80, 0.1);
  EXPECT_NEAR(stGetFoundY(ctx, 0, 15), 55, 0.1);
}

TEST_F(StabAnalyze, FollowingReferenceComparesWithThePreviousFrame) {
  StabTrackerStruct& t = ctx->trackers[0];
  t.fixedRef = 0;
  analyse(1, 12);
  for (int f = 1; f <= 12; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_NEAR(stGetFoundX(ctx, 0, f), trueX(X0, f), 0.25);
    EXPECT_NEAR(stGetFoundY(ctx, 0, f), trueY(Y0, f), 0.25);
  }
  EXPECT_EQ(t.cachedRefFrame, 12);
  EXPECT_EQ(t.refCentreX, stRound(float(trueX(X0, 12))));
}

TEST_F(StabAnalyze, SnappedReferenceIsNotTrackedAgain) {
  StabTrackerStruct& t = ctx->trackers[0];
  analyse(1, 20);
  const float sx = shiftX(20), sy = shiftY(20);
  stSnapReference(ctx, 0, 20);
  EXPECT_NEAR(stGetRefX(ctx, 0, 20), trueX(X0, 20), 0.1);
  EXPECT_NEAR(stGetRefY(ctx, 0, 20), trueY(Y0, 20), 0.1);
  // The search half size 15 went in as a full box size.
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(t.refWidth, 20), 7);
  for (ChannelStruct* c : {t.refDx, t.refDy}) {
    ChKeyStruct* k = ChGetKeyFromFrame(c, 20);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(ChKeyGetValueLock(k), 1);
  }
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(t.refDx, 20), sx);

  clip.blank = {20};
  stabAnalyzeTracks(ctx, 20);
  ASSERT_NE(ChGetKeyFromFrame(t.shiftX, 20), nullptr);
  ASSERT_NE(ChGetKeyFromFrame(t.shiftY, 20), nullptr);
  EXPECT_NEAR(shiftX(20), sx, 0.011);
  EXPECT_NEAR(shiftY(20), sy, 0.011);

  // The next frames are tracked with the snapped reference and the shift goes on.
  clip.blank.clear();
  analyse(21, 23);
  for (int f = 21; f <= 23; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_NEAR(shiftX(f) - shiftX(f - 1), -clip.vx, 0.1);
    EXPECT_NEAR(shiftY(f) - shiftY(f - 1), -clip.vy, 0.1);
  }
  EXPECT_EQ(t.cachedRefFrame, 20);
}

TEST_F(StabAnalyze, FailedSearchRemovesTheFramesKeys) {
  StabTrackerStruct& t = ctx->trackers[0];
  analyse(1, 5);
  clip.blank = {6};
  analyse(6, 8);
  EXPECT_EQ(ChGetKeyFromFrame(t.shiftX, 6), nullptr);
  EXPECT_EQ(ChGetKeyFromFrame(t.shiftY, 6), nullptr);
  // The gap is interpolated over and the next frames are found from the extrapolation.
  for (int f : {7, 8}) {
    EXPECT_NEAR(stGetFoundX(ctx, 0, f), trueX(X0, f), 0.1) << f;
    EXPECT_NEAR(stGetFoundY(ctx, 0, f), trueY(Y0, f), 0.1) << f;
  }
}

TEST_F(StabAnalyze, FlatFrameHasNoPeakAtTheDefaultTolerance) {
  // A frame of one colour correlates to zero everywhere: no peak, so no key and no rejection
  // even at the tolerance that accepts every peak, and the track goes on past it. A following
  // reference drifts by about a hundredth of a pixel a frame of its own, flat frame or not.
  struct Case {
    const char* name;
    uint8_t level;
    int32_t fixedRef;
    double within;
  } cases[] = {
      {"black, fixed reference", 0, 1, 0.1},       {"grey, fixed reference", 128, 1, 0.1},
      {"white, fixed reference", 255, 1, 0.1},     {"black, following reference", 0, 0, 0.25},
      {"grey, following reference", 128, 0, 0.25}, {"white, following reference", 255, 0, 0.25},
  };
  StabTrackerStruct& t = ctx->trackers[0];
  ctx->tolerance = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stabResetShift(ctx, 0);
    stabFlush(ctx, StabFlushAll);
    t.fixedRef = c.fixedRef;
    clip.rendered[5].assign(size_t(clip.width) * clip.height * 3, c.level);
    analyse(1, 10);
    EXPECT_EQ(ChGetKeyFromFrame(t.shiftX, 5), nullptr);
    EXPECT_EQ(ChGetKeyFromFrame(t.shiftY, 5), nullptr);
    EXPECT_NE(t.rejectedFrame, 5);
    for (int f = 6; f <= 10; ++f) {
      EXPECT_NEAR(stGetFoundX(ctx, 0, f), trueX(X0, f), c.within) << f;
      EXPECT_NEAR(stGetFoundY(ctx, 0, f), trueY(Y0, f), c.within) << f;
    }
  }
}

// A reference delta far beyond the frame (the channel keeps any value a setup file holds)
// predicts a centre past the int range: the search takes the window at the frame's edge, where
// the feature is not.
TEST_F(StabAnalyze, FarReferenceDeltaSearchesAtTheFrameEdge) {
  StabTrackerStruct& t = ctx->trackers[0];
  for (auto [dx, dy] : {std::pair{3e9f, 0.0f}, {-3e9f, 0.0f}, {0.0f, 3e9f}, {0.0f, -3e9f}}) {
    SCOPED_TRACE(std::to_string(dx) + ", " + std::to_string(dy));
    stabResetShift(ctx, 0);
    stabFlush(ctx, StabFlushAll);
    keyAt(t.refDx, 1, dx);
    keyAt(t.refDy, 1, dy);
    analyse(1, 3);
    for (int f = 2; f <= 3; ++f) EXPECT_EQ(ChGetKeyFromFrame(t.shiftX, float(f)), nullptr) << "frame " << f;
  }
}

TEST_F(StabAnalyze, PredictionIsTheUsersSearchKeyElseTheShiftsMotion) {
  StabTrackerStruct& t = ctx->trackers[0];
  keyAt(t.shiftX, 1, 0);
  keyAt(t.shiftX, 2, -2);
  keyAt(t.shiftY, 1, 0);
  keyAt(t.shiftY, 2, 1);
  keyAt(t.refDx, 2, 0.5f);
  float x = 0, y = 0;
  stPredictPosition(ctx, 0, 3, &x, &y);
  EXPECT_FLOAT_EQ(x, X0 + 0.5f + 4);
  EXPECT_FLOAT_EQ(y, Y0 - 2);
  keyAt(t.trackY, 3, 33);
  stPredictPosition(ctx, 0, 3, &x, &y);
  EXPECT_FLOAT_EQ(x, ChGetInterpolatedValue(t.trackX, 3));
  EXPECT_FLOAT_EQ(y, 33);
}

TEST_F(StabAnalyze, ReferenceFrameIsItsOwnMatchWhenTheSearchIsShownOnIt) {
  // The frame as analysed is black after the reference is taken: only the self-match keys it.
  struct Case {
    const char* name;
    float fieldX, fieldY;
    bool keyed;
  } cases[] = {
      {"search inside the reference box", X0 + 3, Y0 - 10, true},
      {"search on the box's corner", X0 + 10, Y0 + 10, true},
      {"search outside the box", X0 + 11, Y0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StabTrackerStruct& t = ctx->trackers[0];
    stabResetShift(ctx, 0);
    stabFlush(ctx, StabFlushReference);
    clip.reads.clear();
    clip.readsBeforeBlank = 2;
    StabilizerTrackerFields[0].TrackX.FloatValue = c.fieldX;
    StabilizerTrackerFields[0].TrackY.FloatValue = c.fieldY;
    stabAnalyzeTracks(ctx, 1);
    StabilizerTrackerFields[0] = {};
    EXPECT_EQ(clip.reads.size(), 3u);
    EXPECT_EQ(ChGetKeyFromFrame(t.shiftX, 1) != nullptr, c.keyed);
    if (!c.keyed) continue;
    EXPECT_EQ(t.crossValues, t.autoValues);
    EXPECT_FLOAT_EQ(shiftX(1), 0);
    EXPECT_FLOAT_EQ(shiftY(1), 0);
  }
}

TEST(StabTrackerFields, OneBlockPerTrackerOfTheLargestContext) {
  const StabTrackerFieldBlock* first = &StabilizerTrackerFields[0];
  StabStruct* ctx = stabOpen(7);
  ASSERT_NE(ctx, nullptr);
  EXPECT_GE(StabilizerTrackerFields.size(), 7u);
  EXPECT_EQ(&StabilizerTrackerFields[0], first);
  for (int i = 0; i < 7; ++i) stabSetState(ctx, i, 1);
  // Seven active trackers in a frame: every block read is one of the context's.
  stabAnalyzeTracks(ctx, 1);
  stabClose(ctx);
}

}  // namespace
