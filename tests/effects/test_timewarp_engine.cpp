// The timewarp's render engine over a file-backed frame store: the weights of the worked
// cases, blended results against a weighted sum of the source pictures, the reads the cache
// saves, reversal, fields and interruption.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "effects/random15.h"
#include "effects/timewarp.h"
#include "imgproc/ip_filters.h"
#include "tests/support/failing_write.h"
#include "tests/effects/timewarp_fixture.h"

namespace {

TEST_F(TimewarpEngine, WorkedCasesGiveTheirWeightsAndSourceFrames) {
  struct Case {
    const char* what;
    int32_t L, N;
    bool animated, trails;
    float mix, preTrail, postTrail;
    int32_t preWeight, postWeight;
    float t;
    std::map<int, float> want;  // source frame: percent, within 1.5
  };
  const Case cases[] = {
      {"mix 2 at N = L: a quarter, a half, a quarter", 10, 10, false, false, 2, 0, 0, 0, 0, 5, {{4, 25}, {5, 50}, {6, 25}}},
      {"mix 2 at the first frame: the clamp gives frame 1 three quarters", 10, 10, false, false, 2, 0, 0, 0, 0, 1, {{1, 75}, {2, 25}}},
      {"mix 0 picks one frame", 10, 10, false, false, 0, 0, 0, 0, 0, 3, {{3, 100}}},
      {"N = L / 2 shows frame 2t", 10, 5, false, false, 0, 0, 0, 0, 0, 2, {{4, 100}}},
      {"N = 2L shows frame 2 at output 3", 10, 20, false, false, 0, 0, 0, 0, 0, 3, {{2, 100}}},
      {"beyond N + 0.5 and L + 1: the last frame", 10, 10, false, false, 0, 0, 0, 0, 0, 40, {{10, 100}}},
      {"animated straight line, mix 2", 10, 10, true, false, 2, 0, 0, 0, 0, 5, {{5, 50}, {6, 50}}},
      {"trails fall to their far weights", 10, 10, true, true, 0, 1, 1, 100, 0, 5, {{5, 66.7f}, {6, 33.3f}}},
      {"a trail window under 0.1 becomes [t, t + 0.02)", 10, 10, true, true, 0, 0.04f, 0.04f, 100, 100, 5, {{6, 100}}},
      {"no post trail and a narrowed window weigh the instant fully", 10, 10, true, true, 0, 0.05f, 0, 0, 0, 5, {{6, 100}}},
      // Where a float step of 0.02 rounds back to the same value the window is still sampled.
      {"far from frame 0, mix 2", 10, 600000, false, false, 2, 0, 0, 0, 0, 600000, {{10, 100}}},
  };
  ClipRecord* src = pictures(1, 10);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    source(src);
    TimewarpConstantSpeed = k.animated ? 0 : 1;
    TimewarpLengthNumeric.Value = k.N;
    TimewarpFramesNumeric.Value = k.N;
    TimewarpTrailMode = k.trails;
    TimewarpMixNumeric.FloatValue = k.mix;
    TimewarpResetChannels();
    ChSetValue(TimewarpChannels[5], k.preTrail);
    ChSetValue(TimewarpChannels[6], k.postTrail);
    TimewarpPreWeightNumeric.Value = k.preWeight;
    TimewarpPostWeightNumeric.Value = k.postWeight;
    TimewarpSetupRender();
    TimewarpMixNumeric.FloatValue = k.mix;
    TimewarpRenderFrame(TimewarpResultA(), k.t);
    const std::map<int, float> got = weights();
    ASSERT_EQ(got.size(), k.want.size());
    for (const auto& [frame, percent] : k.want) {
      ASSERT_TRUE(got.count(frame)) << "frame " << frame;
      EXPECT_NEAR(got.at(frame), percent, 1.5f) << "frame " << frame;
    }
  }
  TimewarpPreWeightNumeric.Value = TimewarpPostWeightNumeric.Value = 100;
}

TEST_F(TimewarpEngine, SlowMotionBlendsTheSourceFramesAndReadsEachOnce) {
  ClipRecord* src = pictures(1, 30);
  ClipRecord* out = result(60);
  const int32_t keptLength = TimewarpLengthNumeric.Value;
  ASSERT_EQ(TimewarpDoProcess(src, out, 60, 2.0f, RENDER_FRAMES, nullptr, 0), 1);
  EXPECT_EQ(TimewarpLengthNumeric.Value, keptLength);
  // Each output frame t is the mean of the source frames its window [t - 1, t + 1) shows, the
  // window sampled 100 times.
  for (int32_t i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    const double t = i + 1.0;
    std::map<int, double> w;
    for (int j = 0; j < 100; ++j) {
      double s = std::floor((t - 1.0 + j * 0.02 - 0.5) * 30.0 / 60.0 + 1.0);
      s = std::clamp(s, 1.0, 30.0);
      w[int(s) - 1] += 1.0;
    }
    const std::vector<uint8_t> got = picture(out, i);
    double worst = 0;
    for (size_t b = 0; b < got.size(); ++b) {
      double v = 0;
      for (const auto& [k, n] : w) v += n / 100.0 * byte(k, b);
      worst = std::max(worst, std::fabs(got[b] - v));
    }
    // The accumulation truncates each weighted byte and rounds the result: at most 1 plus the
    // hundredths a sample on either side of a boundary moves.
    EXPECT_LT(worst, 1.1);
  }
  ASSERT_EQ(reads.size(), 30u);
  for (const auto& [no, n] : reads) EXPECT_EQ(n, 1) << "frame " << no;
}

// The blend is the weighted mean of its frames: a source of one value everywhere comes back
// unchanged whatever the window and its weights (thirds, quarters, fields, and a window over
// sixty frames of under two percent each).
// A clip's trail curves bring no range of their own: a trail far past the menu's range is
// taken at the range's end, and the render ends.
TEST_F(TimewarpEngine, AClipsTrailPastTheMenusRangeStillEnds) {
  ClipRecord* src = pictures(1, 10);
  for (const char* curve : {"Pre_Trail", "Post_Trail"}) {
    SCOPED_TRACE(curve);
    source(src);
    TimewarpTrailMode = 1;
    TimewarpConstantSpeed = 0;
    TimewarpFramesNumeric.Value = 10;
    TimewarpResetChannels();
    TimewarpSetupRender();
    ChannelStruct* clipTree = ChCopy(TimewarpChannels[0]);
    ChannelStruct* trail = ChGetByName(clipTree, curve);
    ASSERT_NE(trail, nullptr);
    ChSetValueClipping(trail, 0, 0.0f, 0.0f);
    ChSetValue(trail, 1e20f);
    ClipRecord* out = result(3);
    EXPECT_EQ(TimewarpDoProcess(src, out, 3, 0.0f, RENDER_FRAMES, clipTree, 0), 1);
    ChDispose(&clipTree);
    while (Reel[3].ClipCount) ClipDelete(3, int16_t(Reel[3].ClipCount - 1));
  }
  TimewarpTrailMode = 0;
}

TEST_F(TimewarpEngine, FlatSourcesComeBackUnchangedThroughEveryBlend) {
  struct Case {
    int32_t L;
    long N;
    float mix;
    RenderingModes mode;
  };
  const Case cases[] = {{10, 10, 2.0f, RENDER_FRAMES}, {10, 7, 2.0f, RENDER_FRAMES}, {10, 10, 3.0f, RENDER_FRAMES},
                        {10, 13, 1.5f, RENDER_FIELDS}, {60, 1, 2.0f, RENDER_FRAMES},
                        {10, 10, 2.0e6f, RENDER_FRAMES}};  // a clip's mix past the menu's range
  for (uint8_t v : {uint8_t(1), uint8_t(100), uint8_t(200), uint8_t(255)}) {
    std::vector<uint8_t> flat(size_t(FramePageSize), v);
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "value " << int(v) << ", L " << k.L << ", N " << k.N << ", mix " << k.mix
                                      << (k.mode == RENDER_FIELDS ? ", fields" : ""));
      ClipRecord* src = ReelDoAllocateClip(1, k.L, -1);
      for (int32_t i = 0; i < k.L; ++i) {
        src->Frame[i].No = ::allocFreeFrame();
        ::WriteFrame(src->Frame[i].No, flat.data());
      }
      ClipRecord* out = result(int32_t(k.N));
      ASSERT_EQ(TimewarpDoProcess(src, out, k.N, k.mix, k.mode, nullptr, 0), 1);
      for (int32_t i = 0; i < int32_t(k.N); ++i) {
        const std::vector<uint8_t> got = picture(out, i);
        EXPECT_EQ(std::count(got.begin(), got.end(), v), long(got.size())) << "output frame " << i + 1;
      }
      for (int16_t reel : {int16_t(1), int16_t(3)})  // the store holds one case's clips at a time
        while (Reel[reel].ClipCount) ClipDelete(reel, int16_t(Reel[reel].ClipCount - 1));
    }
  }
}

// A clip's render takes the module's source for its length only: the module then renders its
// own clip again, not the rendered one (which may be gone).
TEST_F(TimewarpEngine, AClipsRenderGivesTheModuleItsOwnSourceBack) {
  ClipRecord* own = pictures(1, 6);
  ClipRecord* other = pictures(2, 12);
  source(own);
  TimewarpSetupRender();
  for (float mix : {0.0f, 2.0f}) {
    SCOPED_TRACE(mix);
    ClipRecord* out = result(12);
    ASSERT_EQ(TimewarpDoProcess(other, out, 12, mix, RENDER_FRAMES, nullptr, 0), 1);
    EXPECT_EQ(TimewarpSourceFrames, own->Frame);
    EXPECT_EQ(TimewarpSourceLength, 6);
    reads.clear();
    TimewarpMixNumeric.FloatValue = 2.0f;
    TimewarpRenderFrame(TimewarpResultA(), 3.0f);
    ASSERT_FALSE(reads.empty());
    for (const auto& [no, n] : reads)
      EXPECT_TRUE(std::any_of(own->Frame, own->Frame + own->Frames, [no = no](const ClipFrame& f) { return f.No == no; }))
          << "frame " << no << " is not the module's own";
  }
}

// A clip's render made while the animated page is open leaves the page's current frame and its
// range as they were, whatever frames and length the clip's render counted.
TEST_F(TimewarpEngine, AClipsRenderKeepsThePagesCurrentFrame) {
  ClipRecord* src = pictures(1, 6);
  struct Case {
    const char* what;
    bool curve;
    long length;
    float mix;
  } const cases[] = {{"constant speed, shared", false, 6, 0.0f},
                     {"constant speed, blended", false, 30, 2.0f},
                     {"own curve, blended", true, 30, 2.0f},
                     {"own curve, shorter", true, 3, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    source(src);
    TimewarpConstantSpeed = 0;
    TimewarpFramesNumeric.Value = 10;
    TimewarpResetChannels();
    TimewarpSetupRender();
    TimewarpFrameNumeric.Value = 4;
    ChannelStruct* tree = c.curve ? ChCopy(TimewarpChannels[0]) : nullptr;
    ASSERT_EQ(TimewarpDoProcess(src, result(int32_t(c.length)), c.length, c.mix, RENDER_FRAMES, tree, 0), 1);
    if (tree) ChDispose(&tree);
    EXPECT_EQ(TimewarpFramesNumeric.Value, 10);
    EXPECT_EQ(TimewarpFrameNumeric.Max, 10);
    EXPECT_EQ(TimewarpFrameNumeric.Value, 4);
  }
}

// A clip's render is driven by its own curves, the weights typed without a key included: the
// same clip renders the same frames whatever the editor's fields hold, and the editor's fields
// are as they were after it.
TEST_F(TimewarpEngine, AClipRendersWithTheUnkeyedWeightsOfItsOwnCurves) {
  ClipRecord* src = pictures(1, 10);
  source(src);
  TimewarpTrailMode = 1;
  TimewarpConstantSpeed = 0;
  TimewarpFramesNumeric.Value = 10;
  TimewarpResetChannels();
  TimewarpSetupRender();
  ChSetValue(TimewarpChannels[5], 1.0f);
  ChSetValue(TimewarpChannels[6], 1.0f);
  ChSetValue(TimewarpChannels[7], 100.0f);
  ChSetValue(TimewarpChannels[8], 0.0f);
  ChannelStruct* clipTree = ChCopy(TimewarpChannels[0]);
  struct Editor {
    const char* what;
    int32_t pre, post;
  } const editors[] = {{"the editor's weights as the clip's", 100, 0}, {"other weights in the editor", 0, 100}};
  std::vector<uint8_t> first;
  for (const Editor& e : editors) {
    SCOPED_TRACE(e.what);
    TimewarpPreWeightNumeric.Value = e.pre;
    TimewarpPostWeightNumeric.Value = e.post;
    ChSetValue(TimewarpChannels[7], float(e.pre));
    ChSetValue(TimewarpChannels[8], float(e.post));
    ClipRecord* out = result(9);
    ASSERT_EQ(TimewarpDoProcess(src, out, 9, 0.0f, RENDER_FRAMES, clipTree, 0), 1);
    if (first.empty()) first = picture(out, 4);
    else EXPECT_EQ(picture(out, 4), first) << "the clip's render followed the editor's weight fields";
    EXPECT_EQ(TimewarpPreWeightNumeric.Value, e.pre);
    EXPECT_EQ(TimewarpPostWeightNumeric.Value, e.post);
  }
  // A clip's curve read from elsewhere may hold a weight past the field's range, and no range
  // of its own: the field takes the nearest weight it can hold.
  ChSetValueClipping(ChGetByName(clipTree, "Post_Weight"), 0, 0.0f, 0.0f);
  ChSetValue(ChGetByName(clipTree, "Post_Weight"), 1e20f);
  ASSERT_EQ(TimewarpDoProcess(src, result(9), 9, 0.0f, RENDER_FRAMES, clipTree, 0), 1);
  ChDispose(&clipTree);
  TimewarpPreWeightNumeric.Value = TimewarpPostWeightNumeric.Value = 100;
  TimewarpTrailMode = 0;
}

TEST_F(TimewarpEngine, ReversedResultsRunTheSourceBackwards) {
  ClipRecord* src = pictures(1, 8);
  // Shared: no frame read or written, one more reference each.
  ClipRecord* shared = result(8);
  written.clear();
  ASSERT_EQ(TimewarpDoProcess(src, shared, -8, 0.0f, RENDER_FRAMES, nullptr, 0), 1);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(shared->Frame[i].No, src->Frame[7 - i].No);
  EXPECT_TRUE(reads.empty());
  EXPECT_TRUE(written.empty());
  // Blended: the forward render's frames in reverse order.
  ClipRecord* forward = result(8);
  ClipRecord* backward = result(8);
  ASSERT_EQ(TimewarpDoProcess(src, forward, 8, 2.0f, RENDER_FRAMES, nullptr, 0), 1);
  ASSERT_EQ(TimewarpDoProcess(src, backward, -8, 2.0f, RENDER_FRAMES, nullptr, 0), 1);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(picture(backward, i), picture(forward, 7 - i)) << i;
  // Field mode at the source's length is rendered, not shared.
  ClipRecord* fields = result(8);
  written.clear();
  ASSERT_EQ(TimewarpDoProcess(src, fields, -8, 0.0f, RENDER_FIELDS, nullptr, 0), 1);
  EXPECT_EQ(written.size(), 8u);
  for (int32_t i = 0; i < 8; ++i) EXPECT_NE(fields->Frame[i].No, src->Frame[7 - i].No);
}

TEST_F(TimewarpEngine, FieldRendersWeaveTheEarlierAndLaterInstants) {
  ClipRecord* src = pictures(1, 10);
  ClipRecord* out = result(5);
  // At double speed output frame n shows source frame 2n - 1 at n - 0.25 and 2n at n + 0.25,
  // each rebuilt from its first field; output 1's earlier instant is clamped to t = 1, which
  // shows frame 2.
  ASSERT_EQ(TimewarpDoProcess(src, out, 5, 0.0f, RENDER_FIELDS, nullptr, 0), 1);
  for (int32_t n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> a = picture(src, n == 1 ? 1 : 2 * n - 2), b = picture(src, 2 * n - 1), want(a.size());
    a.resize(size_t(FramePageSize)), b.resize(size_t(FramePageSize)), want.resize(size_t(FramePageSize));
    IP_DeInterlace_Buffer(a.data(), a.data(), 1, 0, 24);
    IP_DeInterlace_Buffer(b.data(), b.data(), 1, 0, 24);
    IP_Interlace_Buffer(a.data(), b.data(), want.data(), 24);
    want.resize(size_t(FrameByteSize));
    const std::vector<uint8_t> got = picture(out, n - 1);
    EXPECT_EQ(got, want);
    a.resize(size_t(FrameByteSize));
    if (n > 1) {
      EXPECT_NE(got, a);  // both instants show in the weave
    }
  }
}

// A setup that changes the field mode renders as an empty cache does in the new mode: the
// pictures cached for the old mode (whole frames, or frames rebuilt from a field) are not reused.
TEST_F(TimewarpEngine, ASetupThatChangesTheFieldModeRendersFromFreshPictures) {
  ClipRecord* src = pictures(1, 10);
  source(src);
  TimewarpLengthNumeric.Value = 10;
  for (const int32_t from : {1, 0}) {
    const int32_t to = 1 - from;
    SCOPED_TRACE(from);
    TimewarpFieldMode = from;
    TimewarpSetupRender();
    TimewarpFrameNumeric.Value = 3;
    TimewarpRenderCurrent();  // caches source frames 2 to 4 as the old mode reads them
    std::ofstream(std::string(ZELKO_TEST_TMP) + "/mode.timewarp")
        << "TimewarpFileVersion 1.0\nCreationDate x\n\nFields " << to << "\nEnd\n";
    ASSERT_NE(TimewarpLoadChannel("mode", 0), nullptr);
    ASSERT_EQ(TimewarpFieldMode, to);
    TimewarpRenderCurrent();
    const std::vector<uint8_t> got(TimewarpResultA(), TimewarpResultA() + FrameByteSize);
    TimewarpResetCache();
    TimewarpRenderCurrent();
    const std::vector<uint8_t> fresh(TimewarpResultA(), TimewarpResultA() + FrameByteSize);
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i) differing += got[i] != fresh[i];
    EXPECT_EQ(differing, 0u) << "bytes unlike a render from an empty cache";
  }
}

TEST_F(TimewarpEngine, AnInterruptKeepsTheFramesDone) {
  ClipRecord* src = pictures(1, 6);
  struct Case {
    const char* what;
    long length;
    int filledFrom, filledTo;  // entries [from, to) hold rendered frames
  };
  const Case cases[] = {{"forward", 6, 0, 2}, {"reversed", -6, 4, 6}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClipRecord* out = result(6);
    std::vector<int32_t> before;
    for (int32_t i = 0; i < 6; ++i) before.push_back(out->Frame[i].No);
    interruptAfter = 2;  // the press comes with the second frame
    written.clear();
    EXPECT_EQ(TimewarpDoProcess(src, out, k.length, 2.0f, RENDER_FRAMES, nullptr, 0), 0);
    EXPECT_EQ(written.size(), 2u);
    for (int32_t i = 0; i < 6; ++i) {
      const bool filled = i >= k.filledFrom && i < k.filledTo;
      EXPECT_EQ(out->Frame[i].No != before[size_t(i)], filled) << "entry " << i;
    }
  }
}

// A store write that fails part-way through a blended render leaves every frame it took in
// the result clip, so deleting the clips gives the store all its frames back.
TEST_F(TimewarpEngine, AFailedWriteLeavesNoFrameOutsideAClip) {
  for (int32_t at : {0, 2}) {
    SCOPED_TRACE(at);
    ClipRecord* src = pictures(1, 4);
    ClipRecord* out = result(4);
    failing_write::Arm(at);
    EXPECT_EQ(errorOf([&] { TimewarpDoProcess(src, out, 4, 2.0f, RENDER_FRAMES, nullptr, 0); }), 116);
    expectCountsMatchHolders();
    for (int16_t reel : {int16_t(1), int16_t(3)})
      while (Reel[reel].ClipCount) ClipDelete(reel, int16_t(Reel[reel].ClipCount - 1));
    EXPECT_EQ(getNbFreeFrames(), FramesTotal - FramesDataFrames);
  }
}

TEST_F(TimewarpEngine, CacheVictimsStayInTheCache) {
  for (TimewarpCacheEntry& e : TimewarpCache) e.key = 1.0f, e.age = 0;
  TimewarpCache[6].key = -1.0f;
  EXPECT_EQ(TimewarpCacheVictim(), 6);
  TimewarpCache[6].key = 2.0f;
  TimewarpCache[3].age = 4;
  TimewarpCache[9].age = 4;
  TimewarpCache[11].age = 2;
  EXPECT_EQ(TimewarpCacheVictim(), 3);
  EXPECT_EQ(TimewarpCacheVictim(3), 9);
  // Every entry served this frame: a random entry, never past the last, never the excluded.
  for (TimewarpCacheEntry& e : TimewarpCache) e.age = 0;
  std::set<int32_t> seen;
  for (uint32_t seed = 0; seed < 4000; ++seed) {
    EffectRandomSeed(seed);
    const int32_t v = TimewarpCacheVictim(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, TimewarpCacheSize);
    ASSERT_NE(v, 7);
    seen.insert(v);
  }
  EXPECT_GE(seen.size(), size_t(TimewarpCacheSize - 2));
}

}  // namespace
