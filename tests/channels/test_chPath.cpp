#include "channels/chPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct P3 {
  float x, y, z;
};

// A path with its timing channel; the timing channel interpolates linearly, so the value at
// a frame between two keys is easy to predict.
struct PathFixture {
  ChannelStruct* timing = ChAllocate("timing");
  ChPathStruct* path;
  explicit PathFixture(int32_t dimension = 3, int32_t* autoKey = nullptr)
      : path(ChPathAllocate("translation", dimension, timing, autoKey)) {
    ChSetInterpType(timing, ChInterpLinear);
  }
  ~PathFixture() {
    ChPathDispose(&path);
    ChDispose(&timing);
  }
  ChPathKeyStruct* Add(float frame, P3 p) {
    const float v[3] = {p.x, p.y, p.z};
    return ChPathAddKey(path, frame, v);
  }
  // Evaluates with the timing value at the first timing key replaced by a percentage.
  P3 AtPercent(float percent) {
    ChKeySetValue(ChGetKeyFromIndex(timing, 0), percent);
    timing->dirty = 1;
    float out[3] = {0, 0, 0};
    ChPathEvaluate(path, ChKeyGetFrame(ChGetKeyFromIndex(timing, 0)), out);
    return {out[0], out[1], out[2]};
  }
  P3 At(float frame) {
    float out[3] = {0, 0, 0};
    ChPathEvaluate(path, frame, out);
    return {out[0], out[1], out[2]};
  }
};

void ExpectPoint(P3 got, P3 want, float tolerance, const char* what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

P3 Pos(ChPathKeyStruct* k) { return {k->pos[0], k->pos[1], k->pos[2]}; }

// Every locked key names the timing key at its own frame.
void ExpectLocksFollowFrames(const PathFixture& f) {
  for (ChPathKeyStruct* k = f.path->first; k; k = k->next) {
    ASSERT_TRUE(k->locked);
    ChKeyStruct* t = ChGetKeyFromIndex(f.timing, k->lockIndex);
    ASSERT_NE(t, nullptr) << "frame " << k->frame;
    EXPECT_FLOAT_EQ(ChKeyGetFrame(t), k->frame);
  }
}

}  // namespace

TEST(ChPath, EvaluationByArcLength) {
  PathFixture f;
  f.Add(0, {0, 0, 0});
  f.Add(10, {10, 0, 0});
  // An uneven handle: the segment's t = 0.5 lies near x = 7, the half arc length at x = 5.
  ChPathKeyStruct* first = ChPathGetFirstKey(f.path);
  ChPathSetContinuity(f.path, first, 0);
  const float handle[3] = {8, 0, 0};
  ChPathMoveTangent(f.path, first, 1, handle);
  EXPECT_NEAR(ChPathLength(f.path), 10, 0.15f);
  EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(f.timing, 1)), 100);

  struct Case {
    float frame;
    P3 want;
  } cases[] = {{0, {0, 0, 0}}, {5, {5, 0, 0}}, {10, {10, 0, 0}}, {-3, {0, 0, 0}}, {14, {10, 0, 0}}};
  for (const Case& c : cases) ExpectPoint(f.At(c.frame), c.want, 0.1f, "open path");

  // Closed with three keys or more: percentages wrap, negatives stay before the start.
  PathFixture g;
  g.Add(0, {0, 0, 0});
  g.Add(10, {10, 0, 0});
  g.Add(20, {10, 10, 0});
  g.Add(30, {5, 5, 0});
  ChPathSetClosed(g.path, 1);
  ASSERT_TRUE(ChPathGetClosed(g.path));
  P3 half = g.AtPercent(50);
  ExpectPoint(g.AtPercent(250), half, 1e-4f, "250 %");
  ExpectPoint(g.AtPercent(-10), {0, 0, 0}, 0, "-10 %");
  ExpectPoint(g.AtPercent(100), {0, 0, 0}, 0, "100 % closed");
  EXPECT_GT(std::fabs(half.x) + std::fabs(half.y), 1);
}

TEST(ChPath, FewKeysAndNoTiming) {
  PathFixture f;
  const float current[3] = {7, 8, 9};
  ChPathSetCurrentValue(f.path, current);
  ExpectPoint(f.At(3), {7, 8, 9}, 0, "no keys: current value");
  EXPECT_EQ(ChPathLength(f.path), 0);

  f.Add(4, {1, 2, 3});
  EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(f.timing, 0)), 0);
  for (float frame : {-100.0f, 4.0f, 50.0f}) ExpectPoint(f.At(frame), {1, 2, 3}, 0, "one key");

  // A timing channel without keys: every path is its first key.
  ChClear(f.timing);
  f.Add(9, {5, 5, 5});
  ChClear(f.timing);
  ExpectPoint(f.At(9), {1, 2, 3}, 0, "no timing keys");

  ChPathSetTimingChannel(f.path, nullptr);
  ExpectPoint(f.At(9), {7, 8, 9}, 0, "no timing channel");
  ChPathSetTimingChannel(f.path, f.timing);
}

TEST(ChPath, AutomaticHandlesAndTwoKeyClosedPath) {
  PathFixture f(2);
  f.Add(0, {0, 0, 5});  // z is dropped in 2D
  f.Add(10, {8, 4, 5});
  ChPathUpdateCurve(f.path);
  ChPathKeyStruct* a = ChPathGetFirstKey(f.path);
  ChPathKeyStruct* b = ChPathGetLastKey(f.path);
  EXPECT_EQ(a->pos[2], 0);
  ExpectPoint({a->rightTangent[0], a->rightTangent[1], a->rightTangent[2]}, {2, 1, 0}, 1e-6f,
              "first handle");
  ExpectPoint({a->leftTangent[0], a->leftTangent[1], a->leftTangent[2]}, {0, 0, 0}, 0, "first left");
  ExpectPoint({b->leftTangent[0], b->leftTangent[1], b->leftTangent[2]}, {6, 3, 0}, 1e-6f,
              "last handle");
  EXPECT_EQ(f.path->sampleCount, 101);
  float out[3] = {-1, -1, -1};
  ChPathKeyGetPos(f.path, b, out);
  EXPECT_EQ(out[2], -1);  // two components copied in 2D

  // Closing two keys changes nothing: measured and evaluated as open.
  ChPathSetClosed(f.path, 1);
  EXPECT_EQ(ChPathGetClosed(f.path), 0);
  ExpectPoint(f.At(10), {8, 4, 0}, 0, "two-key closed path ends at its last key");
}

TEST(ChPath, CloseReopenAfterTranslate) {
  PathFixture f;
  f.Add(0, {0, 0, 0});
  f.Add(10, {10, 0, 0});
  f.Add(20, {10, 10, 0});
  ChPathSetClosed(f.path, 1);
  ExpectPoint(Pos(ChPathGetLastKey(f.path)), {0, 0, 0}, 0, "closed: last on first");
  EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(f.timing, 2)), 100);
  EXPECT_EQ(f.path->sampleCount, 201);

  const float offset[3] = {1, 2, 3};
  ChPathTranslate(f.path, offset);
  ExpectPoint(Pos(ChPathGetFirstKey(f.path)), {1, 2, 3}, 0, "translated first key");
  // A copy of the closed path reopens the same way.
  PathFixture copy;
  ChPathCopyInnards(f.path, copy.path);
  ChPathSetClosed(copy.path, 0);
  ExpectPoint(Pos(ChPathGetLastKey(copy.path)), {11, 12, 3}, 0, "the copy reopened where it was");
  ChPathSetClosed(f.path, 0);
  ExpectPoint(Pos(ChPathGetLastKey(f.path)), {11, 12, 3}, 0, "reopened where it was, moved");

  float lo[3], hi[3];
  ASSERT_TRUE(ChPathGetBoundingBox(f.path, lo, hi));
  EXPECT_EQ(lo[0], 1);
  EXPECT_EQ(hi[1], 12);
}

TEST(ChPath, AddingKeysKeepsLocksInTimingOrder) {
  PathFixture f;
  ChPathKeyStruct* k10 = f.Add(10, {0, 0, 0});
  f.Add(20, {10, 0, 0});
  f.Add(30, {20, 0, 0});
  ExpectLocksFollowFrames(f);

  // At the frame of a locked key: that key moves, nothing is added.
  EXPECT_EQ(f.Add(20.0005f, {10, 5, 0}), ChPathGetKeyByIndex(f.path, 1));
  EXPECT_EQ(ChPathGetSize(f.path), 3);
  EXPECT_EQ(ChPathGetKeyByIndex(f.path, 1)->pos[1], 5);

  // Before every timing key: the new first key, and every other lock index moves up.
  ChPathKeyStruct* k0 = f.Add(0, {-5, 0, 0});
  EXPECT_EQ(ChPathGetFirstKey(f.path), k0);
  EXPECT_EQ(k0->lockIndex, 0);
  EXPECT_EQ(k10->lockIndex, 1);
  ExpectLocksFollowFrames(f);
  EXPECT_EQ(ChGetSize(f.timing), 4);

  // Between timing keys: placed by the percentage the frame has on the timing channel.
  ChPathKeyStruct* k25 = f.Add(25, {15, 0, 0});
  EXPECT_EQ(ChPathGetKeyIndex(f.path, k25), 3);
  ExpectLocksFollowFrames(f);
  float next = 0, previous = 0;
  EXPECT_TRUE(ChPathNextKeyframe(f.path, 20, &next));
  EXPECT_EQ(next, 25);
  EXPECT_TRUE(ChPathPreviousKeyframe(f.path, 20, &previous));
  EXPECT_EQ(previous, 10);
  EXPECT_FALSE(ChPathNextKeyframe(f.path, 30, &next));

  // Timing percentages rise along the path.
  float last = -1;
  for (ChPathKeyStruct* k = f.path->first; k; k = k->next) {
    float v = ChKeyGetValue(ChGetKeyFromIndex(f.timing, k->lockIndex));
    EXPECT_GT(v, last);
    last = v;
  }
  EXPECT_FLOAT_EQ(last, 100);
}

// A timing key that no path key is locked to is replaced, not inserted, by the new path
// key's keying: the later keys keep their lock indices.
TEST(ChPath, ReplacedTimingKeyShiftsNoLockIndex) {
  PathFixture f;
  f.Add(0, {0, 0, 0});
  ChPathKeyStruct* k20 = f.Add(20, {10, 0, 0});
  ChKey(f.timing, 10, 1);
  ChCallPrivateCallback(f.timing, ChReasonKeysAdded, -1, 10);
  ASSERT_EQ(k20->lockIndex, 2);
  ASSERT_EQ(ChGetSize(f.timing), 3);

  ChPathKeyStruct* k10 = f.Add(10, {5, 0, 0});
  EXPECT_EQ(ChGetSize(f.timing), 3);
  EXPECT_EQ(k10->lockIndex, 1);
  EXPECT_EQ(k20->lockIndex, 2);
  ExpectLocksFollowFrames(f);
}

TEST(ChPath, RemovingKeys) {
  PathFixture f;
  f.Add(0, {0, 0, 0});
  ChPathKeyStruct* middle = f.Add(10, {10, 0, 0});
  ChPathKeyStruct* end = f.Add(20, {20, 0, 0});

  PathFixture other;
  ChPathKeyStruct* stranger = other.Add(0, {0, 0, 0});
  ChPathRemoveKey(f.path, &stranger);  // a key of another path
  EXPECT_NE(stranger, nullptr);
  EXPECT_EQ(ChPathGetSize(f.path), 3);

  ChPathRemoveKey(f.path, &middle);
  EXPECT_EQ(middle, nullptr);
  EXPECT_EQ(ChGetSize(f.timing), 2);
  EXPECT_EQ(end->lockIndex, 1);
  ExpectLocksFollowFrames(f);
  EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(f.timing, 1)), 100);

  ChPathKeyStruct* k = ChPathGetFirstKey(f.path);
  ChPathRemoveKey(f.path, &k);
  k = ChPathGetFirstKey(f.path);
  ChPathRemoveKey(f.path, &k);
  EXPECT_EQ(ChPathGetSize(f.path), 0);
  EXPECT_EQ(ChGetSize(f.timing), 0);  // the last key takes the timing channel with it
}

TEST(ChPath, TangentContinuity) {
  struct Case {
    int32_t continuity;
    P3 wantLeft;
  } cases[] = {
      {0, {-2, 0, 0}},  // broken: the left handle stays
      {1, {-2, 0, 0}},  // aligned: the left handle keeps its length, turned opposite (below)
      {2, {0, -3, 0}},  // mirrored exactly
  };
  for (const Case& c : cases) {
    PathFixture f;
    f.Add(0, {-10, 0, 0});
    ChPathKeyStruct* k = f.Add(10, {0, 0, 0});
    f.Add(20, {10, 0, 0});
    ChPathSetContinuity(f.path, k, 0);
    const float left[3] = {-2, 0, 0};
    ChPathMoveTangent(f.path, k, 0, left);
    ChPathSetContinuity(f.path, k, c.continuity);
    ChPathSetContinuity(f.path, k, 7);  // ignored
    EXPECT_EQ(k->continuity, c.continuity);
    const float right[3] = {0, 3, 0};
    ChPathMoveTangent(f.path, k, 1, right);
    EXPECT_FALSE(k->automatic);
    EXPECT_EQ(k->rightTangent[1], 3);
    P3 got{k->leftTangent[0], k->leftTangent[1], k->leftTangent[2]};
    if (c.continuity == 1) {
      // The fast root is short by up to 1.2 % on each of the two lengths.
      EXPECT_NEAR(got.x, 0, 1e-6f);
      EXPECT_NEAR(got.y, -2, 0.05f);
    } else {
      ExpectPoint(got, c.wantLeft, 0, "continuity");
    }
  }
}

TEST(ChPath, KeysByIndexAndMovesByWhat) {
  PathFixture f;
  for (int i = 0; i < 5; ++i) f.Add(float(i * 10), {float(i), 0, 0});
  EXPECT_EQ(ChPathGetKeyByIndex(f.path, 4), ChPathGetLastKey(f.path));
  EXPECT_EQ(ChPathGetKeyByIndex(f.path, 1)->pos[0], 1);
  EXPECT_EQ(ChPathGetKeyByIndex(f.path, 3)->pos[0], 3);
  EXPECT_EQ(ChPathGetKeyByIndex(f.path, -1), nullptr);
  EXPECT_EQ(ChPathGetKeyByIndex(f.path, 5), nullptr);
  EXPECT_EQ(ChPathGetKeyByFrame(f.path, 30.0009f), ChPathGetKeyByIndex(f.path, 3));
  EXPECT_EQ(ChPathGetKeyByFrame(f.path, 30.002f), nullptr);

  // A key with fixed tangents carries them along.
  const float to[3] = {2, 2, 0}, handle[3] = {3, 3, 0};
  ChPathMoveByIndex(f.path, ChPathWhatRightTangent, 2, handle);
  ChPathMoveByIndex(f.path, ChPathWhatKey, 2, to);
  float out[3];
  ChPathKeyGetPosByIndex(f.path, ChPathWhatRightTangent, 2, out);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 5);
  ChPathKeyGetPosByIndex(f.path, ChPathWhatKey, 2, out);
  EXPECT_EQ(out[1], 2);
}

TEST(ChPath, UndoSwapsWithTheBackup) {
  PathFixture f;
  f.Add(0, {0, 0, 0});
  f.Add(10, {10, 0, 0});
  f.Add(20, {10, 10, 0});
  ChPathBackup(f.path);
  ChPathUndo(f.path);  // right after the backup: nothing visible changes
  EXPECT_EQ(ChPathGetSize(f.path), 3);
  ExpectPoint(Pos(ChPathGetLastKey(f.path)), {10, 10, 0}, 0, "undo after backup");

  ChPathBackup(f.path);
  f.Add(30, {0, 10, 0});
  ChPathSetClosed(f.path, 1);
  ChPathUndo(f.path);
  EXPECT_EQ(ChPathGetSize(f.path), 3);
  EXPECT_EQ(f.path->closed, 0);
  ExpectPoint(Pos(ChPathGetLastKey(f.path)), {10, 10, 0}, 0, "undone");

  ChPathUndo(f.path);  // the second undo brings the edits back
  EXPECT_EQ(ChPathGetSize(f.path), 4);
  EXPECT_EQ(f.path->closed, 1);
  ExpectPoint(Pos(ChPathGetLastKey(f.path)), {0, 0, 0}, 0, "redone, closed");
  ExpectPoint(f.AtPercent(100), {0, 0, 0}, 0, "redone path evaluates");
}

TEST(ChPath, PrivateCallbackFollowsTheChannels) {
  int32_t autoKey = 0;
  PathFixture f(3, &autoKey);
  ChannelStruct* x = ChAllocate("x");
  ChannelStruct* y = ChAllocate("y");
  ChannelStruct* z = ChAllocate("z");
  ChPathSetPositionChannels(f.path, x, y, z);
  ChSetValue(x, 4);
  ChSetValue(y, 5);

  // Keying a position channel without auto-key keys the channel itself.
  ChCallPrivateCallback(x, ChReasonAboutToKey, -1, 3);
  EXPECT_EQ(ChGetSize(x), 1);
  EXPECT_EQ(ChPathGetSize(f.path), 0);
  // With auto-key a path key is added at the position channels' values.
  autoKey = 1;
  ChCallPrivateCallback(y, ChReasonAboutToKey, -1, 3);
  ASSERT_EQ(ChPathGetSize(f.path), 1);
  ExpectPoint(Pos(ChPathGetFirstKey(f.path)), {4, 5, 0}, 0, "auto key");
  EXPECT_EQ(ChGetSize(y), 0);
  // The timing channel receives keys only through path keys.
  ChCallPrivateCallback(f.timing, ChReasonAboutToKey, -1, 8);
  EXPECT_EQ(ChGetSize(f.timing), 1);

  f.Add(10, {10, 0, 0});
  f.Add(20, {20, 0, 0});
  // Frames follow moved timing keys.
  ChGetKeyFromIndex(f.timing, 1)->frame = 12;
  ChCallPrivateCallback(f.timing, ChReasonKeysMoved, 1, 12);
  EXPECT_EQ(ChPathGetKeyByIndex(f.path, 1)->frame, 12);
  // A removed timing key unlocks its path key.
  ChRemoveKey(f.timing, 12);
  ChCallPrivateCallback(f.timing, ChReasonKeyRemoved, 1, 12);
  EXPECT_FALSE(ChPathGetKeyByIndex(f.path, 1)->locked);
  EXPECT_EQ(ChPathGetKeyByIndex(f.path, 1)->lockIndex, -1);
  EXPECT_EQ(ChPathGetKeyByIndex(f.path, 2)->lockIndex, 1);

  // Backup and undo taken by the curve editor, then a reset.
  ChCallPrivateCallback(f.timing, ChReasonBackedUp, -1, 0);
  f.Add(30, {30, 0, 0});
  ChCallPrivateCallback(f.timing, ChReasonRestored, -1, 0);
  EXPECT_EQ(ChPathGetSize(f.path), 3);
  ChPathSetClosed(f.path, 1);
  ChCallPrivateCallback(f.timing, ChReasonReset, -1, 0);
  EXPECT_EQ(ChPathGetSize(f.path), 0);
  EXPECT_EQ(f.path->closed, 0);

  // A disposed path leaves no callback behind on the channels that outlive it.
  ChPathDispose(&f.path);
  EXPECT_EQ(f.timing->privateCallback, nullptr);
  EXPECT_EQ(x->privateCallback, nullptr);
  ChCallPrivateCallback(f.timing, ChReasonReset, -1, 0);
  ChDispose(&x);
  ChDispose(&y);
  ChDispose(&z);
}

TEST(ChPath, TransformsAndCopies) {
  PathFixture f;
  f.Add(0, {1, 2, 3});
  f.Add(10, {4, 5, 6});
  MathMatrix m;
  MathMatrixIdentity(m);
  m[3][0] = 10;
  m[0][0] = 2;
  ChPathSetTransform(f.path, m);
  EXPECT_FALSE(f.path->identity);
  float p[3] = {1, 1, 1};
  ChPathLocalToWorld(f.path, p);
  EXPECT_EQ(p[0], 12);
  ChPathWorldToLocal(f.path, p);
  EXPECT_FLOAT_EQ(p[0], 1);

  // A singular transform keeps the identity as its inverse.
  MathMatrix flat;
  MathMatrixIdentity(flat);
  flat[2][2] = 0;
  ChPathSetTransform(f.path, flat);
  float q[3] = {1, 2, 3};
  ChPathWorldToLocal(f.path, q);
  EXPECT_EQ(q[2], 3);

  const float scale[3] = {2, 2, 2};
  ChPathScale(f.path, scale);
  EXPECT_EQ(ChPathGetLastKey(f.path)->pos[2], 12);

  ChPathStruct* copy = ChPathAllocate("copy", 2, nullptr, nullptr);
  ChPathCopyInnards(f.path, copy);
  EXPECT_EQ(copy->dimension, 3);
  EXPECT_EQ(ChPathGetSize(copy), 2);
  EXPECT_EQ(ChPathGetLastKey(copy)->lockIndex, 1);
  EXPECT_NE(ChPathGetFirstKey(copy), ChPathGetFirstKey(f.path));
  EXPECT_STREQ(copy->name, "copy");
  EXPECT_FLOAT_EQ(ChPathLength(copy), ChPathLength(f.path));
  ChPathDispose(&copy);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(f.timing->privateData, f.path);  // the copy installed no callback
}
