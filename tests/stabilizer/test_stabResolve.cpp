// Which reference patch a tracker is searched with: the governing key's with a fixed
// reference; else the cached patch, the nearest accepted frame within the current reference
// key's stretch, or the key, by strict distances; and the match-key lookups, which end when
// the two shift channels disagree.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/stabilizer/clip_fixture.h"

namespace {

using stab_test::ClipContext;
using stab_test::keyAt;
using stab_test::StabContext;

// Reference keys at x = 40 + 30 (n - 1) for the n-th; an accepted frame K has the shift -K, so
// its found position is the reference there plus K.
struct Layout {
  const char* name;
  // Both lists hold 1-based frames. The position in refKeys sets the x: {1, 5} gives 40 at frame 1
  // and 70 at frame 5.
  std::vector<int> refKeys, accepted;
  int fixedRef;
  int cached;  // frame of the cached patch, taken where the channels say; 0 none
  int frame;
  // What the call must give: answer is 1 when the cached patch is kept and 0 when one has to be
  // taken, and refFrame is the frame the patch belongs to.
  int answer, refFrame;
  float x;
};

class StabResolve : public StabContext {
 protected:
  void build(const Layout& l) {
    open(160, 120);
    lend();
    ctx->nbFrames = 30;
    StabTrackerStruct& t = ctx->trackers[0];
    t.fixedRef = l.fixedRef;
    t.defaultRefFrame = 1;
    for (size_t i = 0; i < l.refKeys.size(); ++i) {
      keyAt(t.refX, float(l.refKeys[i]), 40.0f + 30.0f * float(i));
      keyAt(t.refY, float(l.refKeys[i]), 50.0f);
    }
    // An accepted frame needs a key in both shift channels, so y gets a zero one; a key in x alone
    // counts as no match.
    for (int k : l.accepted) {
      keyAt(t.shiftX, float(k), float(-k));
      keyAt(t.shiftY, float(k), 0.0f);
    }
    // This comes last because the cached centre is read back from the reference and shift keys set
    // above.
    if (l.cached) cache(l.cached);
  }
  // A cached patch that is exactly what the channels call for at the frame.
  void cache(int frame) {
    StabTrackerStruct& t = ctx->trackers[0];
    const float x = t.fixedRef ? stGetRefX(ctx, 0, frame) : stGetFoundX(ctx, 0, frame);
    const float y = t.fixedRef ? stGetRefY(ctx, 0, frame) : stGetFoundY(ctx, 0, frame);
    t.cachedRefFrame = frame;
    t.refCentreX = stRound(x);
    t.refCentreY = stRound(y);
    // Zero offsets hold only because the layouts place every position on a whole pixel, so
    // rounding the centre loses nothing.
    t.refOffsetX = t.refOffsetY = 0;
    t.refHalfWidth = t.refHalfHeight = 10;
    t.fftWidth = t.fftHeight = 32;
  }
};

TEST_F(StabResolve, KeyLayoutsChooseTheReference) {
  // The distances count from the frame before the searched one. At frame 6 with 4 and 7 accepted,
  // 4 is one away from 5 and 7 is two away, so 4 is chosen. With 3 and 5 accepted at frame 5, both
  // are one away from 4 and the later wins.
  const Layout layouts[] = {
      {"fixed, nothing cached: the key", {1}, {1, 2, 3}, 1, 0, 4, 0, 1, 40},
      {"fixed, the key's patch cached: kept", {1}, {1, 2, 3}, 1, 1, 9, 1, 1, 40},
      {"fixed, a later patch cached: the key again", {1}, {1, 2, 3}, 1, 3, 4, 0, 1, 40},
      {"following, 1..10 accepted: frame 10's patch kept", {1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 10, 11, 1, 10,
       50},
      {"following, after a failed frame: the previous accepted one", {1}, {1, 2, 3, 4, 7, 8}, 0, 0, 6, 0, 4, 44},
      {"following, the next accepted one when nearer", {1}, {1, 2, 3, 4, 7, 8}, 0, 0, 7, 0, 7, 47},
      {"following, equal distances: the next accepted one", {1}, {1, 2, 3, 5}, 0, 0, 5, 0, 5, 45},
      {"following, never past a reference key ahead", {1, 7}, {1, 2, 3, 4, 8, 9}, 0, 0, 6, 0, 4, 44},
      {"following, never behind the reference key", {1, 5}, {1, 2, 3}, 0, 0, 7, 0, 5, 70},
      {"following, the reference key frame itself", {1, 5}, {1, 2, 3, 4, 5}, 0, 0, 5, 0, 5, 70},
      {"following, frame 1 looks at itself, not at frame 0", {}, {1}, 0, 0, 1, 0, 1, 81},
      {"following, a valid cached patch as near as both accepted frames", {1}, {2, 6}, 0, 6, 5, 1, 6, 46},
      {"following, the key as near as the previous accepted frame", {9}, {1}, 0, 0, 6, 0, 9, 40},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    build(l);
    // Without keys the default frame governs. Left at 1, it would give the same refFrame as
    // accepted frame 1; at 20 the two can be told apart.
    if (!l.refKeys.size()) ctx->trackers[0].defaultRefFrame = 20;
    // No layout expects -7, so an output left unwritten shows.
    int32_t refFrame = -7;
    float x = 0, y = 0;
    EXPECT_EQ(stabResolveReference(ctx, 0, l.frame, &refFrame, &x, &y), l.answer);
    EXPECT_EQ(refFrame, l.refFrame);
    EXPECT_FLOAT_EQ(x, l.x);
    stabClose(ctx);
    ctx = nullptr;
  }
}

// Both lookups exclude the frame asked about and give 0 when no common key is left. With x keys 1,
// 2, 3, 5 and y keys 1, 2, 4, 5, looking back from 5 meets 3 against 4, steps on, and ends at 2.
TEST_F(StabResolve, MatchKeysStepPastKeysWithoutAPartner) {
  struct Case {
    const char* name;
    std::vector<int> xKeys, yKeys;
    int frame, previous, next;
  } cases[] = {
      {"both channels alike", {2, 4, 6}, {2, 4, 6}, 4, 2, 6},
      {"keys at different frames meet further on", {1, 2, 3, 5}, {1, 2, 4, 5}, 5, 2, 0},
      {"the next lookup steps forward past lone keys", {1, 2, 3, 5, 7}, {1, 2, 4, 5, 7}, 2, 1, 5},
      {"one channel runs out", {1, 3}, {2}, 4, 0, 0},
      {"no keys at all", {}, {}, 3, 0, 0},
      {"no earlier key", {5, 6}, {5, 6}, 5, 0, 6},
  };
  open(64, 48);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StabTrackerStruct& t = ctx->trackers[0];
    // One context serves all the cases, so the keys of the case before have to go first.
    stabResetShift(ctx, 0);
    for (int k : c.xKeys) keyAt(t.shiftX, float(k), 1.0f);
    for (int k : c.yKeys) keyAt(t.shiftY, float(k), 1.0f);
    EXPECT_EQ(chPreviousMatchKey(ctx, 0, c.frame), c.previous);
    EXPECT_EQ(chNextMatchKey(ctx, 0, c.frame), c.next);
  }
}

// Each case starts from a patch that fits and changes one thing. Moving the shift at frame 3 from
// -3 to -3.6 takes the found x from 43 to 43.6, which the cached centre 43 with offset 0 no longer
// describes.
TEST_F(StabResolve, CachedPatchMustMatchEveryChannel) {
  struct Case {
    const char* name;
    void (*change)(StabTrackerStruct&);
    int ok;
  } cases[] = {
      {"unchanged", [](StabTrackerStruct&) {}, 1},
      {"another frame", [](StabTrackerStruct& t) { t.cachedRefFrame = 4; }, 0},
      {"the found position moved", [](StabTrackerStruct& t) { keyAt(t.shiftX, 3, -3.6f); }, 0},
      {"the reference grew", [](StabTrackerStruct& t) { keyAt(t.refWidth, 1, 11); }, 0},
      {"the search box needs a larger transform", [](StabTrackerStruct& t) { keyAt(t.trackHeight, 1, 16); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build({"", {1}, {1, 2, 3}, 0, 3, 0, 0, 0, 0});
    c.change(ctx->trackers[0]);
    EXPECT_EQ(stabReferenceOk(ctx, 0, 3), c.ok);
    stabClose(ctx);
    ctx = nullptr;
  }
}

TEST_F(ClipContext, FixedReferenceIsCapturedOnceThenKept) {
  openClip(96, 80);
  StabTrackerStruct& t = ctx->trackers[0];
  keyAt(t.refX, 1, 48);
  keyAt(t.refY, 1, 40);
  for (int f = 1; f <= 10; ++f) stPrepareReference(ctx, 0, f);
  // Ten calls read the clip once, at the key's frame; the other nine find the patch still fitting.
  EXPECT_EQ(clip.reads, std::vector<int>{1});
  EXPECT_EQ(t.cachedRefFrame, 1);
  EXPECT_EQ(t.refCentreX, 48);
  EXPECT_EQ(t.refCentreY, 40);
  std::vector<uint8_t> patch(21 * 21 * 3);
  clip.render(1, image.data());
  // The corners are the centre (48, 40) less and plus 10, both ends included, which makes the 21
  // by 21 pixels.
  stCopyPatch(image.data(), 96, 80, 38, 30, 58, 50, patch.data());
  EXPECT_TRUE(std::equal(patch.begin(), patch.end(), t.patchBuffer));
}

}  // namespace
