/*
 * Checks how channel keys are added, removed, moved, scaled, mirrored and compared, and how ranges
 * and key steps are found, working straight on the key arrays. A test typically builds a leaf from
 * frame and value pairs, edits it through the Ch functions, then reads the frames and values back
 * as vectors to compare them whole. Tables of cases give each edge case a name that shows in the
 * failure text. Tests that write key fields directly also set the dirty flag where the curve is
 * evaluated afterwards. Where leaves hang under a group, the test disposes the topmost channel and
 * not the leaves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "channels/channel.h"
#include "channels/channel_io.h"

namespace {

// Keys through the channel's current value: the value is set first, then ChKey stores it at the
// frame. The pairs therefore pass through ChKey's own spacing and refusal rules, and a pair too
// close after an earlier key replaces it.
ChannelStruct* Leaf(const std::vector<std::pair<float, float>>& keys, const char* name = "leaf") {
  ChannelStruct* c = ChAllocate(name);
  for (auto [f, v] : keys) {
    c->value = v;
    ChKey(c, f, 1);
  }
  return c;
}

std::vector<float> Frames(ChannelStruct* c) {
  std::vector<float> f;
  for (int32_t i = 0; i < c->size; ++i) f.push_back(c->keys[i].frame);
  return f;
}

std::vector<float> Values(ChannelStruct* c) {
  std::vector<float> v;
  for (int32_t i = 0; i < c->size; ++i) v.push_back(c->keys[i].value);
  return v;
}

// A frame just after an existing key counts as that key: 10.001 replaces the key at 10 or is
// refused, depending on the replace flag. The test looks backwards only, so 19.999 is a new key
// although 20 is as near. A refused call sets lastModifiedKey to -1 instead of leaving the index
// of the key added before.
TEST(ChannelKeying, InsertReplaceAndClip) {
  struct Case {
    const char* name;
    float frame;
    int32_t replace;
    int32_t result;
    std::vector<float> frames;
    int32_t lastModified;
  } cases[] = {
      {"insert between", 15, 0, 1, {10, 15, 20}, 1},
      {"insert first", 1, 0, 1, {1, 10, 20}, 0},
      {"append", 30, 0, 1, {10, 20, 30}, 2},
      {"close after a key, replace", 10.001f, 1, 1, {10.001f, 20}, 0},
      {"close after a key, keep", 10.001f, 0, 0, {10, 20}, -1},
      {"just below a later key is inserted", 19.999f, 0, 1, {10, 19.999f, 20}, 1},
      {"a frame that is no number is refused", NAN, 1, 0, {10, 20}, -1},
      {"an infinite frame is refused", -INFINITY, 1, 0, {10, 20}, -1},
  };
  for (const Case& c : cases) {
    ChannelStruct* ch = Leaf({{10, 1}, {20, 2}});
    ch->value = 9;
    EXPECT_EQ(ChKey(ch, c.frame, c.replace), c.result) << c.name;
    EXPECT_EQ(Frames(ch), c.frames) << c.name;
    EXPECT_EQ(ch->lastModifiedKey, c.lastModified) << c.name;
    EXPECT_EQ(ch->dirty, 1) << c.name;
    ChDispose(&ch);
  }

  // Clipping acts on what is being keyed: the value 5 is stored as 1, while the frame stays at
  // 20000 until frame clipping is turned on.
  ChannelStruct* clipped = ChAllocate("c");
  clipped->value = 5;
  ChSetValueClipping(clipped, 1, 0, 1);
  ChKey(clipped, 20000, 0);
  EXPECT_EQ(clipped->keys[0].value, 1.0f);
  EXPECT_EQ(clipped->keys[0].frame, 20000.0f) << "frame clipping is off";
  // Turning the clipping on leaves the stored key at 20000 alone. The second call has its frame
  // clipped to 10000, so it makes a new key before the old one and replaces nothing.
  ChSetFrameClipping(clipped, 1, -10000, 10000);
  ChKey(clipped, 20000, 1);
  EXPECT_EQ(Frames(clipped), (std::vector<float>{10000, 20000}));
  ChDispose(&clipped);

  ChannelStruct* group = ChAllocate("g");
  ChannelStruct* a = Leaf({{5, 0}});
  ChannelStruct* b = ChAllocate("b");
  ChSetFather(a, group);
  ChSetFather(b, group);
  // Leaf a already has a key at 5 and replacing is off, so it refuses; b takes the key. The group
  // reports success if one leaf does.
  EXPECT_EQ(ChKey(group, 5, 0), 1) << "one leaf keyed is enough";
  EXPECT_EQ(a->size, 1);
  EXPECT_EQ(b->size, 1);
  // Removal accepts a small distance too: 5.0005 finds the keys at 5 in both leaves. The key
  // pointer is null again once the last key has gone.
  EXPECT_EQ(ChRemoveKey(group, 5.0005f), 1);
  EXPECT_EQ(ChGetSize(group), 0);
  EXPECT_EQ(a->keys, nullptr);
  ChDispose(&group);
}

// Kept at file level because the callback is a plain function and can capture nothing; a test
// clears it before use.
std::vector<int32_t> RemovedIndices;
void OnRemoved(ChannelStruct*, int32_t reason, int32_t index, float) {
  if (reason == ChReasonKeyRemoved) RemovedIndices.push_back(index);
}

TEST(ChannelKeying, RemovingKeysRespectsTheDeleteLockInBoxesOnly) {
  ChannelStruct* c = Leaf({{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}});
  c->keys[1].deleteLock = 1;
  EXPECT_EQ(ChRemoveKey(c, 10), 1) << "a single removal ignores locks";
  EXPECT_EQ(Frames(c), (std::vector<float>{0, 20, 30, 40}));
  // The nearest keys to 11 are now at 0 and 20, far outside the tolerance, so nothing is removed
  // and the result is 0.
  EXPECT_EQ(ChRemoveKey(c, 11), 0);

  ChannelStruct* d = Leaf({{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}});
  ChSetPrivateCallback(d, OnRemoved, nullptr);
  RemovedIndices.clear();
  EXPECT_EQ(ChRemoveKeys(d, 20, 2, 30, 3, 0), 1) << "box edges are widened by 0.001";
  // Keys go one at a time, and the callback sees the index at that moment. Once the key at frame
  // 20 leaves index 2, the one at frame 30 slides into it and is reported as 2 as well.
  EXPECT_EQ(RemovedIndices, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(Frames(d), (std::vector<float>{0, 10, 40}));
  d->keys[0].deleteLock = 1;
  // The box holds just the key at frame 0, which is locked, so nothing is removed and the call
  // reports 0.
  EXPECT_EQ(ChRemoveKeys(d, -1, -1, 1, 1, 0), 0);
  EXPECT_EQ(d->size, 3);
  ChDispose(&c);
  ChDispose(&d);
}

// A moved key stops 0.002 frames short of its neighbour instead of passing it: aimed at 25 with
// the next key at 20 it lands on 19.998, and aimed at -5 with the previous key at 0 on 0.002.
// Indices therefore stay valid during a drag. Frame and value are locked separately, so one can
// change while the other holds.
TEST(ChannelMoving, MoveKeyKeepsSpacingAndLocks) {
  struct Case {
    const char* name;
    int32_t frameLock, valueLock;
    float frame, value;
    float expectFrame, expectValue;
  } cases[] = {
      {"past the next key", 0, 0, 25, 3, 19.998f, 3},
      {"before the previous key", 0, 0, -5, 3, 0.002f, 3},
      {"inside", 0, 0, 12, -1, 12, -1},
      {"frame locked takes the value", 1, 0, 12, 7, 10, 7},
      {"value locked takes the frame", 0, 1, 12, 7, 12, 1},
      {"both locked", 1, 1, 12, 7, 10, 1},
      {"a frame and value that are no number leave the key's", 0, 0, NAN, NAN, 10, 1},
  };
  for (const Case& c : cases) {
    ChannelStruct* ch = Leaf({{0, 0}, {10, 1}, {20, 2}});
    ch->keys[1].frameLock = c.frameLock;
    ch->keys[1].valueLock = c.valueLock;
    // Building the leaf leaves the flag set, so it is cleared here to show whether the move itself
    // sets it. A move with both locks on changes nothing and must leave it at 0.
    ch->dirty = 0;
    ChMoveKey(ch, 1, c.frame, c.value);
    EXPECT_NEAR(ch->keys[1].frame, c.expectFrame, 1e-5) << c.name;
    EXPECT_EQ(ch->keys[1].value, c.expectValue) << c.name;
    EXPECT_EQ(ch->dirty, c.frameLock && c.valueLock ? 0 : 1) << c.name;
    ChDispose(&ch);
  }
  ChannelStruct* ch = Leaf({{0, 0}});
  // With one key, index 1 is just past the end and -1 just before the start.
  ChMoveKey(ch, 1, 5, 5);
  ChMoveKey(ch, -1, 5, 5);
  EXPECT_EQ(ch->keys[0].frame, 0.0f) << "indices out of range do nothing";
  ChDispose(&ch);
}

// A leaf with keys at `frames` and values 0, 1, ...: keys closer than the spacing, as a file
// may hold them and keying would not place them.
ChannelStruct* KeysAt(const std::vector<float>& frames) {
  ChannelStruct* c = ChAllocate("leaf");
  // The array is sized once and filled by hand, since ChKey would merge frames this close into one
  // key.
  ChKeyAllocate(c, int32_t(frames.size()));
  for (size_t i = 0; i < frames.size(); ++i) {
    c->keys[i].frame = frames[i];
    c->keys[i].value = float(i);
  }
  return c;
}

// Neighbours closer than twice the spacing (left by a frame scale, or sharing a frame as a file
// may give them) leave a moved key no room: it keeps its frame, takes the value, and the keys
// stay in order, so the channel saves and reads back as it is.
TEST(ChannelMoving, MoveBetweenCloseNeighboursKeepsTheOrder) {
  struct Case {
    const char* name;
    ChannelStruct* (*make)();
    float frame;  // the inner key's frame before and after the moves
  } cases[] = {
      {"neighbours 0.0005 apart after a frame scale",
       [] {
         // Scaling about 10 by 0.001 gives 10, 10.0005, 10.001 and 10.99. The far key at 1000
         // keeps the whole channel almost a frame long, while the keys around the moved one end up
         // closer than the spacing.
         ChannelStruct* c = Leaf({{10, 0}, {10.5f, 1}, {11, 2}, {1000, 3}});
         ChScaleFrames(c, 10, 0.001f);
         return c;
       },
       10.0005f},
      {"three keys on one frame", [] { return KeysAt({10, 10, 10}); }, 10},
      {"neighbours 0.003 apart", [] { return KeysAt({10, 10.0015f, 10.003f}); }, 10.0015f},
  };
  const std::string path = std::string(ZELKO_TEST_TMP) + "/close-neighbours.channels";
  for (const Case& c : cases) {
    // Tries the key's own frame, then a frame before and after both neighbours, since either side
    // could push it out of order.
    for (float to : {c.frame, c.frame - 1, c.frame + 1}) {
      ChannelStruct* root = ChAllocate("root");
      ChannelStruct* ch = c.make();
      ChSetFather(ch, root);
      ChMoveKey(ch, 1, to, 5);
      const std::vector<float> f = Frames(ch);
      ASSERT_GE(f.size(), 3u) << c.name;
      EXPECT_FLOAT_EQ(f[1], c.frame) << c.name << ", moved to " << to;
      EXPECT_EQ(ch->keys[1].value, 5.0f) << c.name << ", moved to " << to;
      EXPECT_TRUE(std::is_sorted(f.begin(), f.end())) << c.name << ", moved to " << to;
      ASSERT_EQ(ChSaveAscii(path.c_str(), root), 1) << c.name;
      ChannelStruct* back = ChAllocate("root");
      // The tree read into is given the same names and shape as the saved one before the file is
      // read, so that the comparison is between matching leaves.
      ChSetFather(ChAllocate("leaf"), back);
      ASSERT_EQ(ChReadAscii(path.c_str(), back), 1) << c.name;
      EXPECT_EQ(ChCompareChannels(root, back), 1) << c.name << ", moved to " << to;
      ChDispose(&root);
      ChDispose(&back);
    }
  }
}

// Where a float's step is larger than the key spacing, keys kept apart still end on
// different frames, at least the spacing apart.
TEST(ChannelMoving, KeysStayApartAtLargeFrames) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> keys;
    void (*edit)(ChannelStruct*);
  } cases[] = {
      {"dragged past the previous key at 1000", {{1000, 0}, {1010, 5}},
       [](ChannelStruct* c) { ChMoveKey(c, 1, 995, 5); }},
      {"dragged past the previous key at 40000", {{40000, 0}, {40010, 5}},
       [](ChannelStruct* c) { ChMoveKey(c, 1, 39995, 5); }},
      {"dragged past the previous key at 70000", {{70000, 0}, {70010, 5}},
       [](ChannelStruct* c) { ChMoveKey(c, 1, 69995, 5); }},
      {"dragged past the previous key at 1e6", {{1e6f, 0}, {1e6f + 10, 5}},
       [](ChannelStruct* c) { ChMoveKey(c, 1, 1e6f - 5, 5); }},
      {"dragged past the next key at 1e6", {{1e6f, 0}, {1e6f + 10, 5}},
       [](ChannelStruct* c) { ChMoveKey(c, 0, 1e6f + 15, 5); }},
      {"three keys offset into a frame clip at 100005", {{100000, 0}, {100010, 5}, {100020, 1}},
       [](ChannelStruct* c) {
         ChSetFrameClipping(c, 1, 0, 100005);
         // The offset alone would give 100050, 100060 and 100070. The clip brings all three to
         // 100005, and they must be spread out again from that one frame.
         ChOffset(c, 50, 0);
       }},
      {"four keys offset into a frame clip at 1e6",
       {{1e6f - 30, 0}, {1e6f - 20, 5}, {1e6f - 10, 1}, {1e6f, 2}},
       [](ChannelStruct* c) {
         ChSetFrameClipping(c, 1, 0, 1e6f);
         ChOffset(c, 100, 0);
       }},
  };
  for (const Case& c : cases) {
    ChannelStruct* ch = Leaf(c.keys);
    c.edit(ch);
    const std::vector<float> f = Frames(ch);
    ASSERT_EQ(f.size(), c.keys.size()) << c.name;
    // The limit is a little under 0.002 because a stored frame is rounded: near 1000 the closest
    // gap below it is about 0.00195.
    for (size_t i = 1; i < f.size(); ++i)
      EXPECT_GE(double(f[i]) - double(f[i - 1]), 0.0019)
          << c.name << ": keys " << i - 1 << " and " << i;
    ChDispose(&ch);
  }
}

TEST(ChannelMoving, ProportionalDragFollowsACosineWeight) {
  ChannelStruct* c = Leaf({{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}});
  // The key goes to 4 and the others follow by a weight that falls from 1 at the key to 0 at the
  // radius: (1 + cos(pi * 5 / 10)) / 2 = 0.5, so the keys 5 frames away get 2, and those 10 frames
  // away get nothing.
  ChPropMoveKey(c, 2, 4, 10, 1, 0);
  EXPECT_EQ(Values(c), (std::vector<float>{0, 2, 4, 2, 0}));
  // The change is taken from the values held when the drag began, so the neighbours become 0 + 8 *
  // 0.5 = 4, not 2 + 4 = 6.
  ChPropMoveKey(c, 2, 8, 10, 0, 0);
  EXPECT_EQ(Values(c), (std::vector<float>{0, 4, 8, 4, 0})) << "calls of one drag do not accumulate";
  ChPropMoveKey(c, 2, 0, 10, 0, 1);
  EXPECT_EQ(c->keys[2].value, 8.0f) << "the end call only ends the drag";
  // This begins a new drag, so the values left by the last one are its starting point.
  ChPropMoveKey(c, 2, 1, 0, 1, 0);
  EXPECT_EQ(Values(c), (std::vector<float>{0, 4, 1, 4, 0})) << "a radius of 0 moves the key alone";
  ChPropMoveKey(c, 2, 0, 0, 0, 1);
  c->keys[3].valueLock = 1;
  ChPropMoveKey(c, 3, 9, 10, 1, 0);
  EXPECT_EQ(c->keys[3].value, 4.0f) << "a value-locked key is not dragged";
  ChPropMoveKey(c, 3, 0, 0, 0, 1);
  ChDispose(&c);
}

// A proportional drag stores finite values only: a value that is no finite number moves no
// key, and neighbours whose new values would leave the float range keep theirs.
TEST(ChannelMoving, ProportionalDragKeepsTheValuesFinite) {
  const float inf = INFINITY;
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> keys;
    int32_t index;
    float radius;
    std::vector<float> drags;  // the values of one drag, the first one beginning it
    std::vector<float> values;
  } cases[] = {
      {"no number", {{0, 0}, {5, 0}, {10, 0}}, 1, 10, {NAN}, {0, 0, 0}},
      {"infinity", {{0, 0}, {5, 0}, {10, 0}}, 1, 10, {inf}, {0, 0, 0}},
      {"minus infinity", {{0, 0}, {5, 0}, {10, 0}}, 1, 10, {-inf}, {0, 0, 0}},
      {"infinity with the neighbours on the radius", {{0, 1}, {5, 2}, {10, 3}}, 1, 5, {inf},
       {1, 2, 3}},
      {"a drag begun beyond the float range goes on",
       {{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}}, 2, 10, {inf, 4}, {0, 2, 4, 2, 0}},
      {"a neighbour's value and its share past the limit", {{0, 3e38f}, {1, 0}, {10, 0}}, 1, 5,
       {3e38f}, {3e38f, 3e38f, 0}},
      {"a change past the limit", {{0, 0}, {5, -3e38f}, {10, 0}}, 1, 10, {3e38f}, {0, 3e38f, 0}},
  };
  for (const Case& c : cases) {
    ChannelStruct* ch = Leaf(c.keys);
    // The first call of a drag begins it even when its value is refused; later calls rely on that.
    // After infinity, the value 4 still spreads as 2, 4, 2.
    for (size_t i = 0; i < c.drags.size(); ++i)
      ChPropMoveKey(ch, c.index, c.drags[i], c.radius, i == 0, 0);
    ChPropMoveKey(ch, c.index, c.drags.back(), c.radius, 0, 1);
    EXPECT_EQ(Values(ch), c.values) << c.name;
    ChDispose(&ch);
  }
}

TEST(ChannelMoving, OffsetScaleAndInverse) {
  ChannelStruct* c = Leaf({{10, 0}, {20, 1}});
  ChSetFrameClipping(c, 1, 0, 100);
  // The offset gives -90 and -80, both clipped to 0. Restoring the spacing pushes the earlier key
  // back to -0.002, so spacing wins over the clip limit.
  ChOffset(c, -100, 0);
  EXPECT_EQ(Frames(c), (std::vector<float>{-0.002f, 0})) << "clipped to 0, then re-spaced";

  ChannelStruct* piled = Leaf({{10, 0}, {20, 1}, {30, 2}, {40, 3}});
  ChSetFrameClipping(piled, 1, 0, 100);
  ChOffset(piled, -100, 1);
  std::vector<float> f = Frames(piled);
  for (size_t i = 1; i < f.size(); ++i) EXPECT_GE(f[i] - f[i - 1], 0.0019f) << "keys piled on one frame";
  EXPECT_EQ(Values(piled), (std::vector<float>{1, 2, 3, 4}));

  // A frame moves to pivot + (frame - pivot) * scale, so about 10 by 0.5 the key at 20 goes to 15.
  // A factor of 0 would pile the keys up and a negative one would reverse them; both are refused,
  // as is 0.01 here, which would leave the keys 0.1 frames apart.
  struct Case {
    float pivot, scale;
    std::vector<float> frames;
  } scales[] = {
      {0, 2, {20, 40}},
      {10, 0.5f, {10, 15}},
      {0, 0.01f, {10, 20}},
      {0, 0, {10, 20}},
      {0, -1, {10, 20}},
  };
  for (const Case& s : scales) {
    ChannelStruct* ch = Leaf({{10, 0}, {20, 1}});
    // The slope is marked as set by hand so that it is the stored number that gets scaled.
    ch->keys[0].rightAutomaticSlope = 0;
    ch->keys[0].rightSlope = 4;
    ChScaleFrames(ch, s.pivot, s.scale);
    EXPECT_EQ(Frames(ch), s.frames) << s.pivot << " x " << s.scale;
    if (s.frames[0] != 10) {
      // A slope is value per frame: stretching the frames by 2 turns 4 into 2.
      EXPECT_EQ(ch->keys[0].rightSlope, 4 / s.scale) << "manual slopes follow";
    }
    ChDispose(&ch);
  }
  ChannelStruct* limited = Leaf({{10, 0}, {20, 1}});
  ChSetFrameClipping(limited, 1, 0, 30);
  // Doubling would take the last key to 40, past the limit of 30. The factor is lowered to 1.5 for
  // all keys, which keeps their proportions, instead of clipping the last key alone.
  ChScaleFrames(limited, 0, 2);
  EXPECT_EQ(Frames(limited), (std::vector<float>{15, 30})) << "the scale is clamped to the clipping";

  ChannelStruct* values = Leaf({{0, 1}, {10, 3}});
  values->keys[1].valueLock = 1;
  values->keys[0].rightAutomaticSlope = 0;
  values->keys[0].rightSlope = 2;
  // Neither value changes: the first key sits on the pivot and the second is locked. The slope of
  // the first is still multiplied, from 2 to 6.
  ChScaleValues(values, 1, 3);
  EXPECT_EQ(Values(values), (std::vector<float>{1, 3}));
  values->keys[0].value = 2;
  // Now the value is off the pivot, 1 + (2 - 1) * 3 = 4, and the slope is multiplied a second
  // time, from 6 to 18.
  ChScaleValues(values, 1, 3);
  EXPECT_EQ(values->keys[0].value, 4.0f);
  EXPECT_EQ(values->keys[0].rightSlope, 18.0f);

  ChannelStruct* inv = Leaf({{10, 1}, {25, 2}, {30, 5}});
  inv->keys[0].rightSlope = 0.5f;
  // Frames are mirrored within the first and last key, so 25 becomes 10 + 30 - 25 = 15, and the
  // key order is reversed to keep frames rising. A slope travels with its key, with no change of
  // sign or side.
  ChInverse(inv);
  EXPECT_EQ(Frames(inv), (std::vector<float>{10, 15, 30}));
  EXPECT_EQ(Values(inv), (std::vector<float>{5, 2, 1}));
  EXPECT_EQ(inv->keys[2].rightSlope, 0.5f) << "slopes are kept as they were";
  // Mirrored keys stay within their own span, near the float limit too: the first and last
  // frames trade places exactly.
  struct Mirror {
    // Adding the first and last frame, 3.0e38 + 3.4e38, overflows a float, and in the last case so
    // does their difference. The mirrored frames must come out finite all the same.
    std::vector<float> frames, mirrored;
  } mirrors[] = {
      {{3.0e38f, 3.4e38f}, {3.0e38f, 3.4e38f}},
      {{-3.4e38f, -3.0e38f}, {-3.4e38f, -3.0e38f}},
      {{1, 3.4e38f}, {1, 3.4e38f}},
      {{-3.4e38f, 1.0e38f, 3.4e38f}, {-3.4e38f, -1.0e38f, 3.4e38f}},
  };
  for (const Mirror& m : mirrors) {
    std::vector<std::pair<float, float>> keys;
    for (float f : m.frames) keys.push_back({f, float(keys.size())});
    ChannelStruct* ch = Leaf(keys);
    ChInverse(ch);
    EXPECT_EQ(Frames(ch), m.mirrored) << m.frames.front() << " .. " << m.frames.back();
    ChDispose(&ch);
  }
  // The loop disposes through a copy of each pointer, so the named variables still hold their old
  // addresses and must not be used after this.
  for (ChannelStruct* ch : {c, piled, limited, values, inv}) ChDispose(&ch);
}

TEST(ChannelRanges, NextPreviousFrameAndValueRanges) {
  ChannelStruct* group = ChAllocate("g");
  ChannelStruct* a = Leaf({{0, 0}, {10, 10}, {20, 0}}, "a");
  ChannelStruct* b = Leaf({{5, -3}, {30, 1}}, "b");
  ChSetFather(a, group);
  ChSetFather(b, group);
  float f = -1;
  // The group answers with the nearest key of its leaves: after 10, a offers 20 and b offers 30;
  // before it, a offers 0 and b offers 5. When there is none the output keeps its old value, which
  // the -1 below shows.
  EXPECT_EQ(ChNextKey(group, 10, &f), 1);
  EXPECT_EQ(f, 20.0f) << "a key's own frame gives the following one";
  EXPECT_EQ(ChPreviousKey(group, 10, &f), 1);
  EXPECT_EQ(f, 5.0f);
  f = -1;
  EXPECT_EQ(ChNextKey(group, 30, &f), 0);
  EXPECT_EQ(f, -1.0f);

  float lo = FLT_MAX, hi = -FLT_MAX;
  // Besides filling lo and hi, the call stores the range in the min and max of the group and of
  // its leaves. The last two arguments limit it to selected and to visible leaves.
  EXPECT_EQ(ChFrameRange(group, &lo, &hi, 0, 0), 1);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 30.0f);
  EXPECT_EQ(group->max, 30.0f);
  EXPECT_EQ(b->min, 5.0f);
  EXPECT_EQ(ChFrameRange(group, &lo, &hi, 1, 0), 0) << "no leaf selected";
  EXPECT_EQ(group->min, 0.0f);
  b->selected = 1;
  EXPECT_EQ(ChFrameRange(group, &lo, &hi, 1, 0), 1);
  EXPECT_EQ(lo, 5.0f);
  b->hidden = 1;
  EXPECT_EQ(ChFrameRange(group, &lo, &hi, 1, 1), 0) << "hidden leaves are skipped";
  b->hidden = 0;
  b->selected = 0;

  ChannelStruct* outer = ChAllocate("outer");
  ChannelStruct* empty = ChAllocate("empty");
  ChSetFather(empty, outer);
  ChSetFather(ChAllocate("keyless"), empty);
  ChSetFather(Leaf({{10, 0}, {20, 1}}), outer);
  EXPECT_EQ(ChFrameRange(outer, &lo, &hi, 0, 0), 1);
  EXPECT_EQ(lo, 10.0f) << "an empty group does not widen the range to 0";
  EXPECT_EQ(hi, 20.0f);
  EXPECT_EQ(empty->min, 0.0f);
  ChDispose(&outer);

  // The eased hill peaks at its middle key; the linear leaf's range is its key values.
  ChSetInterpType(b, ChInterpLinear);
  EXPECT_EQ(ChValueRange(group, &lo, &hi, 0, 0), 1);
  EXPECT_NEAR(lo, -3, 1e-5);
  EXPECT_NEAR(hi, 10, 1e-5);

  ChannelStruct* over = Leaf({{0, 0}, {10, 10}});
  over->easeInOut = 0;
  over->keys[0].rightAutomaticSlope = 0;
  over->keys[0].rightSlope = 8;
  // The fields were written directly, so the flag must be set for the curve coefficients read
  // below to be worked out again.
  over->dirty = 1;
  EXPECT_EQ(ChValueRange(over, &lo, &hi, 0, 0), 1);
  // Overshoot of d + c t + b t^2 + a t^3 with slopes 8 and 1 over 10 frames.
  double a3 = 3 * over->keys[0].a, b2 = 2 * over->keys[0].b, cc = over->keys[0].c;
  // The curve turns where c + 2bt + 3at^2 is zero. With slopes 8 and 1, a is 0.07, b is -1.4 and c
  // is 8; the smaller root, about 4.15 frames, is the maximum, near 14.1 and well above the key
  // value of 10.
  double t = (-b2 - std::sqrt(b2 * b2 - 4 * a3 * cc)) / (2 * a3);
  double peak = cc * t + over->keys[0].b * t * t + over->keys[0].a * t * t * t;
  EXPECT_GT(peak, 10);
  EXPECT_NEAR(hi, peak, 1e-3);
  ChSetValueClipping(over, 1, -1, 11);
  ChValueRange(over, &lo, &hi, 0, 0);
  EXPECT_EQ(hi, 11.0f) << "the overshoot is clipped";
  EXPECT_EQ(lo, 0.0f);
  ChDispose(&over);
  ChDispose(&group);
}

// Hermite segments with hand slopes steep enough that the single-precision coefficients leave
// the float range: the range is that of the curve as it evaluates, held to the float range.
TEST(ChannelRanges, SteepHermiteSegmentsGiveTheRangeOfTheCurve) {
  struct Key {
    float frame, value, slope;
  };
  // Slopes m over two frames between equal values: m t (1 - t)(2 - t) / 2, peaking at m / (3 sqrt 3).
  const float peak = static_cast<float>(3e38 / (3 * std::sqrt(3.0)));
  // With slopes of 3e38 even their sum overflows a float. Over 100 frames the true peak is about
  // 2.9e39, so the range is held at FLT_MAX; with opposite slopes the curve is a single arch whose
  // top is 3e38 * 2 / 4 = 1.5e38.
  struct Case {
    const char* name;
    Key k0, k1;
    float lo, hi;
  } cases[] = {
      {"steep slopes between equal values", {0, 0, 3e38f}, {2, 0, 3e38f}, -peak, peak},
      {"long steep segment", {0, 0, 3e38f}, {100, 0, 3e38f}, -FLT_MAX, FLT_MAX},
      {"values at both ends of the float range", {0, -3e38f, 0}, {1, 3e38f, 0}, -3e38f, 3e38f},
      {"opposite steep slopes", {0, 0, 3e38f}, {2, 0, -3e38f}, 0, 1.5e38f},
  };
  for (const Case& c : cases) {
    ChannelStruct* ch = ChAllocate("steep");
    ASSERT_EQ(ChKeyAllocate(ch, 2), 1);
    const Key* keys[2] = {&c.k0, &c.k1};
    for (int i = 0; i < 2; ++i) {
      ChKeyStruct& k = ch->keys[i];
      k.frame = keys[i]->frame;
      k.value = keys[i]->value;
      // Both sides get the hand slope with the automatic ones off, so the segment uses exactly the
      // numbers in the table.
      k.rightSlope = k.leftSlope = keys[i]->slope;
      k.rightAutomaticSlope = k.leftAutomaticSlope = 0;
    }
    ch->interpType = ChInterpHermite;
    ch->dirty = 1;
    float lo = 0, hi = 0;
    ASSERT_EQ(ChValueRange(ch, &lo, &hi, 0, 0), 1) << c.name;
    EXPECT_NEAR(lo, c.lo, 1e-5 * std::fabs(c.lo)) << c.name << ": range " << lo << " .. " << hi;
    EXPECT_NEAR(hi, c.hi, 1e-5 * std::fabs(c.hi)) << c.name << ": range " << lo << " .. " << hi;
    // A second check that needs no formula: 63 points evaluated inside the segment must all lie
    // within the reported range.
    float seenLo = FLT_MAX, seenHi = -FLT_MAX;
    for (int i = 1; i < 64; ++i) {
      const float v = ChGetInterpolatedValue(ch, c.k0.frame + (c.k1.frame - c.k0.frame) * i / 64.0f);
      seenLo = std::min(seenLo, v);
      seenHi = std::max(seenHi, v);
    }
    EXPECT_TRUE(lo <= seenLo && hi >= seenHi)
        << c.name << ": the curve reaches " << seenLo << " .. " << seenHi << ", the range is " << lo << " .. "
        << hi;
    ChDispose(&ch);
  }
}

// A key's frame is cut to a whole number and held within 1..30. If cutting gives the current
// frame, a step forward goes one further: from 10, a key at 10.5 leads to 11. Keys such as 1e10
// have to be limited before they become integers, because converting a float outside the int range
// is undefined.
TEST(ChannelRanges, StepToKeyLandsOnAWholeFrameWithinTheRange) {
  // Frames 1..30. 0 for "does not move": no key that way, or the frame would not change.
  struct Case {
    const char* name;
    std::vector<float> keys;
    int32_t from, next, want;
  } cases[] = {
      {"next key", {5, 20}, 10, 1, 20},
      {"previous key", {5, 20}, 10, 0, 5},
      {"next key frames ahead, truncated", {8.5f}, 5, 1, 8},
      {"next key within the frame, passed", {10.5f}, 10, 1, 11},
      {"previous key between frames", {9.5f}, 10, 0, 9},
      {"next key past the last frame", {5000}, 2, 1, 30},
      {"next key past the last frame, at the last", {5000}, 30, 1, 0},
      {"previous key at frame 0", {0}, 10, 0, 1},
      {"previous key before frame 0", {-40.5f}, 10, 0, 1},
      {"previous key before frame 0, at the first", {-40}, 1, 0, 0},
      {"next key beyond the int range", {1e10f}, 1, 1, 30},
      {"next key at the float limit", {FLT_MAX}, 1, 1, 30},
      {"previous key below the int range", {-1e10f}, 5, 0, 1},
      {"no key after", {5}, 10, 1, 0},
      {"no key before", {20}, 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelStruct* leaf = ChAllocate("leaf");
    for (float k : c.keys) ChKey(leaf, k, 1);
    // -7 lies outside the frame range, so a target written by mistake cannot pass for it.
    int32_t target = -7;
    EXPECT_EQ(ChStepToKey(leaf, c.from, c.next, 1, 30, &target), c.want != 0);
    EXPECT_EQ(target, c.want != 0 ? c.want : -7) << "untouched when the frame does not move";
    ChDispose(&leaf);
  }
  ChannelStruct* leaf = Leaf({{20, 0}});
  int32_t target = -7;
  EXPECT_EQ(ChStepToKey(leaf, 1, 1, 1, 0, &target), 0) << "no frames";
  EXPECT_EQ(ChStepToKey(nullptr, 1, 1, 1, 30, &target), 0);
  EXPECT_EQ(target, -7);
  ChDispose(&leaf);
  // A key from a list of its own (paint's shapes), which may hold one that is no number.
  EXPECT_EQ(ChKeyStepFrame(6.7f, 6, 1, 1, 30), 7);
  // A key that is no number gives back the current frame in both directions, so the step goes
  // nowhere.
  EXPECT_EQ(ChKeyStepFrame(std::nanf(""), 6, 1, 1, 30), 6);
  EXPECT_EQ(ChKeyStepFrame(std::nanf(""), 6, 0, 1, 30), 6);
}

TEST(ChannelCompare, ValuesAndKeysOfTreesOfTheSameShape) {
  ChannelStruct* x = Leaf({{0, 1}, {10, 2}});
  ChannelStruct* y = Leaf({{0, 1}, {10, 2}});
  ChSetInterpType(y, ChInterpLinear);
  y->keys[0].frameLock = 1;
  EXPECT_EQ(ChCompareChannels(x, y), 1) << "types and locks are not compared";
  // Slopes do count in the comparison, even though y is set to linear interpolation.
  y->keys[1].rightSlope = 0.5f;
  EXPECT_EQ(ChCompareChannels(x, y), 0);
  EXPECT_EQ(ChCompareChannels(x, nullptr), 0);

  x->value = 1;
  // Current values are compared with a tolerance: a difference of 0.00005 passes as equal, while
  // 0.001 does not.
  y->value = 1.00005f;
  EXPECT_EQ(ChCompareCurrentValues(x, y), 1);
  y->value = 1.001f;
  EXPECT_EQ(ChCompareCurrentValues(x, y), 0);
  ChSetValueClipping(x, 1, 0, 1);
  // The source comes first: y's 1.001 goes into x, whose clipping to 0..1 brings it to 1.
  ChCopyCurrentValues(y, x);
  EXPECT_EQ(x->value, 1.0f) << "copied values are clipped by the destination";
  ChDispose(&x);
  ChDispose(&y);
}

}  // namespace
