// The curve editor's model: its initial state, mode stack, layout, pointer, channel walks,
// hit decoding, auto-scroll, framing, undo, the clipboard and keys at the current frame.
#include <gtest/gtest.h>

#include <vector>

#include "channels/chDisplay.h"
#include "channels/chEdit.h"
#include "channels/chEdit_internal.h"
#include "tests/channels/editor_fixture.h"

namespace {

int Exposes = 0;
void CountExpose(ChannelEditorStruct*, int32_t, int32_t) { ++Exposes; }

struct PrivateCall {
  ChannelStruct* channel;
  int32_t reason, key;
};
std::vector<PrivateCall> PrivateCalls;
void RecordPrivate(ChannelStruct* ch, int32_t reason, int32_t key, float) {
  PrivateCalls.push_back({ch, reason, key});
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e_ = CeAllocate();
    ASSERT_NE(e_, nullptr);
    CeSetExposeCallback(e_, CountExpose, nullptr);
    Exposes = 0;
    PrivateCalls.clear();
  }
  void TearDown() override { CeDispose(&e_); }
  // The tree's file with its values evaluated at the current frame.
  std::string Text() {
    // Evaluated first so that the saved values depend on the keys and the current frame, not on
    // whatever frame was evaluated before. Two equal texts then mean equal trees, as far as the
    // file records them.
    ChCallUpdateCallback(e_->root, e_->currentFrame);
    return SavedText(e_->root, std::string(ZELKO_TEST_TMP) + "/tree.channels");
  }
  ChannelEditorStruct* e_ = nullptr;
};

TEST_F(EditorTest, StartsAsDescribed) {
  EXPECT_EQ(CeGetEditMode(e_), CeModeNone);
  EXPECT_EQ(CeGetEditMode(nullptr), CeModeNone);
  EXPECT_EQ(CeGetCurrentChannel(e_), nullptr);
  EXPECT_EQ(CeGetTopLevelChannel(e_), CeGetChannel(e_));
  EXPECT_STREQ(ChGetName(CeGetChannel(e_)), "scene");
  EXPECT_EQ(CeGetCurrentCanvas(e_), CeGetSplineCanvas(e_));
  const int32_t flags[8] = {1, 1, 1, 1, 1, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(CeGetPrefFlag(e_, i), flags[i]) << i;
  EXPECT_EQ(CeGetPrefFlag(e_, 8), 0);
  EXPECT_EQ(CeGetPropBrushRadius(e_), 5.0f);
  CeSetPropBrushRadius(e_, 0.3f);
  EXPECT_EQ(CeGetPropBrushRadius(e_), 1.0f);
  EXPECT_EQ(CeGetPropBrushRadius(nullptr), 0.0f);
  EXPECT_EQ(CeGetCurrentFrame(nullptr), 0.0f);
  CeDispose(&e_);
  EXPECT_EQ(e_, nullptr);
}

// Pushing 1 to 5 leaves 4, 3, 2 and 1 on the stack below the current mode 5, and there is no room
// for the mode the editor started in. The fifth pop finds none of the pushed modes left and gives
// 14.
TEST_F(EditorTest, ModeStackKeepsFourEarlierModes) {
  for (int32_t m = 1; m <= 5; ++m) CePushEditMode(e_, m);
  EXPECT_EQ(CeGetEditMode(e_), 5);
  for (int32_t want : {4, 3, 2, 1, 14}) {
    CePopEditMode(e_);
    EXPECT_EQ(CeGetEditMode(e_), want);
  }
  CeSetEditMode(e_, 7);
  CePushEditMode(e_, 2);
  CeResetEditMode(e_);
  EXPECT_EQ(CeGetEditMode(e_), CeModeNone);
  CePopEditMode(e_);
  EXPECT_EQ(CeGetEditMode(e_), 7) << "the reset leaves the stack alone";
}

// The answer is the part of the mask not asked about before, and asking marks those bits. After 4
// has been used, the mask 6 (4 + 2) yields just 2. The last mask is the top bit, so the flags need
// all 32 bits.
TEST_F(EditorTest, FirstTimeFlagsAnswerOnce) {
  EXPECT_EQ(CeGetFirstTimeFlag(e_, 4), 4u);
  EXPECT_EQ(CeGetFirstTimeFlag(e_, 4), 0u);
  EXPECT_EQ(CeGetFirstTimeFlag(e_, 6), 2u);
  EXPECT_EQ(CeGetFirstTimeFlag(e_, 0x80000000u), 0x80000000u);
}

TEST_F(EditorTest, ViewportPlacesTheCanvasesOnce) {
  // The list takes the left 200 pixels, 10 to 209, and the spline canvas starts at 210. The list's
  // world range is in pixels, as is the track canvas's vertical one (bottom 20). CeSetOrtho also
  // gives the track canvas its left and right, so both views show the same frames.
  CeSetViewport(e_, 10, 409, 20, 219);
  CeSetOrtho(e_, 0, 100, -5, 5);
  int16_t l, r, b, t;
  CcGetViewport(CeGetSplineCanvas(e_), &l, &r, &b, &t);
  EXPECT_EQ(l, 210);
  EXPECT_EQ(r, 409);
  CanvasStruct* list = CeGetHierarchyCanvas(e_);
  float wl, wr, wb, wt;
  CcGetOrtho(list, &wl, &wr, &wb, &wt);
  EXPECT_EQ(wl, 10);
  EXPECT_EQ(wt, 219);
  CcGetOrtho(CeGetTrackCanvas(e_), &wl, &wr, &wb, &wt);
  EXPECT_EQ(wr, 100);
  EXPECT_EQ(wb, 20);
  // Zoomed and scrolled in between: the same rectangle changes nothing.
  CcScaleOrtho(CeGetSplineCanvas(e_), 2, 2);
  CcOffsetOrtho(list, 0, 40);
  // Laying out again would put the list's top back at 219; instead the scroll survives as 219 + 40
  // = 259 and the zoom as 100 * 2 = 200. A caller can pass the same rectangle on every redraw
  // without losing the view.
  CeSetViewport(e_, 10, 409, 20, 219);
  CcGetOrtho(CeGetSplineCanvas(e_), &wl, &wr, &wb, &wt);
  EXPECT_EQ(wr, 200);
  CcGetOrtho(list, &wl, &wr, &wb, &wt);
  EXPECT_EQ(wt, 259);
  // Without the list the views start at the left edge, from the next new rectangle on.
  CeSetPrefFlag(e_, CeFlagHierarchy, 0);
  CeSetViewport(e_, 10, 409, 20, 219);
  CcGetViewport(CeGetSplineCanvas(e_), &l, &r, &b, &t);
  EXPECT_EQ(l, 210);
  CeSetViewport(e_, 10, 409, 20, 220);
  CcGetViewport(CeGetTrackCanvas(e_), &l, &r, &b, &t);
  EXPECT_EQ(l, 10);
  CeResetTrackCanvas(e_);
  CcGetOrtho(list, &wl, &wr, &wb, &wt);
  EXPECT_EQ(wt, 220);
}

int16_t PointerX = 5, PointerY = 6;
void FixedPointer(int16_t* x, int16_t* y, int16_t* pressure) {
  *x = PointerX;
  *y = PointerY;
  *pressure = 0;
}

TEST_F(EditorTest, PointerMovesAreSharedByAllEditors) {
  ChannelEditorStruct* other = CeAllocate();
  CeSetPointerFunction(e_, FixedPointer);
  CeSetPointerFunction(other, FixedPointer);
  PointerX = 321;
  int16_t x = 0, y = 0;
  // The result is 1 only when the position differs from the last one read through either editor.
  // The first reader takes the move: at 321 e_ sees it and other does not, at 322 it is the other
  // way round.
  EXPECT_EQ(CeGetPointer(e_, &x, &y), 1);
  EXPECT_EQ(x, 321);
  EXPECT_EQ(CeGetPointer(e_, &x, &y), 0);
  EXPECT_EQ(CeGetPointer(other, &x, &y), 0) << "the last position is shared";
  PointerX = 322;
  EXPECT_EQ(CeGetPointer(other, &x, &y), 1);
  EXPECT_EQ(CeGetPointer(e_, &x, &y), 0);
  EXPECT_EQ(CeGetPointerDown(e_), 0);
  CeDispose(&other);
}

// The rows are scene, Move, X, Y, Gain. Going forward, the walk stops at shown leaves with keys,
// so after Gain it passes scene and Move and returns to X; going back from X it does stop at the
// root. Null means no other channel qualifies, as when Y is hidden and Gain emptied, or when
// collapsing Move takes out X and Y together.
TEST_F(EditorTest, NextChannelWrapsRoundAndSkipsHiddenAndKeyless) {
  EditorTree t;
  ASSERT_TRUE(BuildEditorTree(e_->root, &t));
  EXPECT_EQ(CeGetNextChannel(e_, t.x), t.y);
  EXPECT_EQ(CeGetNextChannel(e_, t.gain), t.x);
  EXPECT_EQ(CeGetNextChannel(e_, e_->root), t.x);
  EXPECT_EQ(CeGetPreviousChannel(e_, t.y), t.x);
  EXPECT_EQ(CeGetPreviousChannel(e_, t.x), e_->root) << "the root comes first";
  ChSetHidden(t.y, 1);
  EXPECT_EQ(CeGetNextChannel(e_, t.x), t.gain);
  ChClear(t.gain);
  EXPECT_EQ(CeGetNextChannel(e_, t.x), nullptr) << "the only qualifying leaf";
  ChSetHidden(t.y, 0);
  ChSetCollapsed(t.move, 1);
  EXPECT_EQ(CeGetNextChannel(e_, t.gain), nullptr);
  EXPECT_EQ(CeGetNextChannel(e_, nullptr), nullptr);
  // The top level never changes the root; a null one is ignored.
  CeSetTopLevelChannel(e_, t.move);
  EXPECT_EQ(CeGetChannel(e_), e_->root);
  CeSetTopLevelChannel(e_, nullptr);
  EXPECT_EQ(CeGetTopLevelChannel(e_), t.move);
}

TEST(EditorHits, RecordsDecodeToChannelPartAndKey) {
  // A record is a count followed by that many names, the first being the channel. In view 1, the
  // spline view, a second name from 1000 is a key and one from 10000 a handle, two to a key: 10008
  // gives 8 / 2 = key 4, right, and 10009 the same key, left. In view 0, the track view, the
  // second name picks a part of the bar and no key is returned.
  struct Case {
    std::vector<short> buffer;
    int32_t hits, view;
    int32_t channel, part, key;
  } cases[] = {
      {{}, 0, 1, -1, 0, -1},
      {{1, 3}, 1, 1, 3, CePartCurve, -1},
      {{2, 3, 1004}, 1, 1, 3, CePartKey, 4},
      {{2, 3, 1004, 2, 3, 10008}, 2, 1, 3, CePartRightTangent, 4},
      {{2, 3, 10009}, 1, 1, 3, CePartLeftTangent, 4},
      {{2, 3, 10000}, 1, 1, 3, CePartRightTangent, 0},
      {{2, 5, 1010, 1, 2}, 2, 1, 2, CePartCurve, -1},  // the last record decides
      {{0, 2, 6, 1001}, 2, 1, 6, CePartKey, 1},        // an empty record is passed over
      {{2, 3, 1004}, -1, 1, -1, 0, -1},                // an overflowed pick is a miss
      {{1, 7}, 1, 0, 7, CePartCurve, -1},
      {{2, 7, 1000}, 1, 0, 7, CePartTrackStart, -1},
      {{2, 7, 1001}, 1, 0, 7, CePartTrackBar, -1},
      {{2, 7, 1002}, 1, 0, 7, CePartTrackEnd, -1},
      {{2, 7, 1003}, 1, 0, 7, CePartNone, -1},
      {{5, 1, 2}, 1, 1, -1, 0, -1},  // a record longer than the buffer is not read
  };
  for (const Case& c : cases) {
    ceinternal::Hit h =
        ceinternal::DecodeHits(c.buffer.data(), int32_t(c.buffer.size()), c.hits, c.view);
    EXPECT_EQ(h.channel, c.channel) << ::testing::PrintToString(c.buffer);
    EXPECT_EQ(h.part, c.part) << ::testing::PrintToString(c.buffer);
    EXPECT_EQ(h.key, c.key) << ::testing::PrintToString(c.buffer);
  }
}

// The root takes number 0, so leaf i gets i + 1, up to leaf 998 with 999. The rest are marked -1,
// and ChannelByPickNumber turns a number back into its channel.
TEST(EditorHits, ChannelsPastTheThousandthHaveNoPickNumber) {
  ChannelStruct* root = ChAllocate("scene");
  std::vector<ChannelStruct*> leaves;
  for (int i = 0; i < 1200; ++i) {
    leaves.push_back(ChAllocate("c"));
    ChSetFather(leaves.back(), root);
  }
  ceinternal::NumberChannels(root);
  EXPECT_EQ(root->pickId, 0);
  EXPECT_EQ(leaves[998]->pickId, 999);
  EXPECT_EQ(leaves[999]->pickId, -1);
  EXPECT_EQ(leaves[1100]->pickId, -1);
  EXPECT_EQ(ceinternal::ChannelByPickNumber(root, 999), leaves[998]);
  ChDispose(&root);
}

TEST(EditorAutoScroll, ScrollsAtOnceThenEveryFifthCall) {
  CanvasStruct* c = CcAllocate();
  CcSetOrtho(c, 0, 100, 0, 100);  // margins of 5
  // Starting at 4 makes the first call scroll. A scroll sets the counter to 0 and further calls
  // inside the margin count up, so scrolls come on calls 1, 6 and 11. The shift is how deep the
  // pointer is in the margin: 2 units from the edge in a margin of 5 shifts by 3, and further down
  // 99 is 4 past 95 and moves the top to 104.
  int32_t counter = 4;
  std::vector<float> lefts;
  for (int i = 0; i < 11; ++i) {
    ceinternal::AutoScroll(c, c->worldLeft + 2, 50, &counter, false);
    lefts.push_back(c->worldLeft);
  }
  EXPECT_EQ(lefts, (std::vector<float>{-3, -3, -3, -3, -3, -6, -6, -6, -6, -6, -9}));
  ceinternal::AutoScroll(c, 50, 50, &counter, false);  // outside: the count stays
  EXPECT_EQ(counter, 0);
  counter = 4;
  ceinternal::AutoScroll(c, 50, 99, &counter, true);   // top edge in the two-axis form
  EXPECT_EQ(c->worldTop, 104);
  CcSetOrtho(c, 0, 9, 0, 9);  // margins round to 0: never scrolls
  counter = 4;
  ceinternal::AutoScroll(c, 0.1f, 0.1f, &counter, true);
  EXPECT_EQ(c->worldLeft, 0);
  CcDispose(&c);
}

// Near the float limit a scroll that would carry an edge past the float range keeps the range
// and is no scroll; one that fits still moves the view.
TEST(EditorAutoScroll, NearTheFloatLimitKeepsAUsableView) {
  // In the first case the range is 2.3e38 wide, so a pointer on the edge shifts by a margin of
  // about 1.15e37 and the right side would reach 3.415e38, past the float limit of about 3.403e38.
  // In the last case 3e38 + 1e37 = 3.1e38 still fits. A refused shift keeps all four edges and the
  // counter, so the next call tries again at once.
  struct Case {
    const char* name;
    float l, r, b, t, x, y;
    bool bothAxes, scrolls;
  } cases[] = {
      {"right edge", 1e38f, 3.3e38f, -1, 1, 3.3e38f, 0, false, false},
      {"left edge", -3.3e38f, -1e38f, -1, 1, -3.3e38f, 0, false, false},
      {"top edge", 0, 100, 1e38f, 3.3e38f, 50, 3.3e38f, true, false},
      {"bottom edge", 0, 100, -3.3e38f, -1e38f, 50, -3.3e38f, true, false},
      {"right edge with room", 1e38f, 3e38f, -1, 1, 3e38f, 0, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CanvasStruct* c = CcAllocate();
    CcSetOrtho(c, k.l, k.r, k.b, k.t);
    ASSERT_TRUE(ceinternal::ViewRangeUsable(k.l, k.r) && ceinternal::ViewRangeUsable(k.b, k.t));
    int32_t counter = 4;
    ceinternal::AutoScroll(c, k.x, k.y, &counter, k.bothAxes);
    EXPECT_TRUE(ceinternal::ViewRangeUsable(c->worldLeft, c->worldRight))
        << c->worldLeft << " to " << c->worldRight;
    EXPECT_TRUE(ceinternal::ViewRangeUsable(c->worldBottom, c->worldTop))
        << c->worldBottom << " to " << c->worldTop;
    if (k.scrolls) {
      EXPECT_GT(c->worldRight, k.r);
      EXPECT_EQ(counter, 0);
    } else {
      EXPECT_EQ(c->worldLeft, k.l);
      EXPECT_EQ(c->worldRight, k.r);
      EXPECT_EQ(c->worldBottom, k.b);
      EXPECT_EQ(c->worldTop, k.t);
      EXPECT_EQ(counter, 4) << "a refused shift is no scroll";
    }
    CcDispose(&c);
  }
}

TEST_F(EditorTest, FramingFitsTheKeysWithMargins) {
  ChannelStruct* leaf = ChAllocate("v");
  CeAddChannel(e_, leaf);
  CeSetViewport(e_, 0, 399, 0, 199);
  // Keyless first: the default range once per process and view (as a process that has not
  // framed yet).
  ceinternal::SplineFirstFraming = ceinternal::TrackFirstFraming = 1;
  CeSetOrtho(e_, 0, 50, 0, 1);
  CeFrameCanvas(e_, 0);
  float l, r, b, t;
  CcGetOrtho(CeGetSplineCanvas(e_), &l, &r, &b, &t);
  EXPECT_EQ(l, -10);
  EXPECT_EQ(r, 110);
  EXPECT_EQ(b, -50);
  EXPECT_EQ(t, 50);
  // The first-framing flags are shared by all editors but separate for each view. The spline flag
  // is used up by e_, so this editor's spline view stays at 0 to 50, while its track view still
  // gets the default range, once.
  ChannelEditorStruct* other = CeAllocate();
  CeSetOrtho(other, 0, 50, 0, 1);
  CeFrameCanvas(other, 0);
  CcGetOrtho(CeGetSplineCanvas(other), &l, &r, &b, &t);
  EXPECT_EQ(r, 50) << "later keyless framings change nothing";
  CeSetTrackCanvas(other);
  CeFrameCanvas(other, 0);
  CcGetOrtho(CeGetTrackCanvas(other), &l, &r, &b, &t);
  EXPECT_EQ(l, -10);
  EXPECT_EQ(r, 110);
  CcSetOrthoLeftRight(CeGetTrackCanvas(other), 0, 50);
  CeFrameCanvas(other, 0);
  CcGetOrtho(CeGetTrackCanvas(other), &l, &r, &b, &t);
  EXPECT_EQ(r, 50);
  CeDispose(&other);

  ChKey(leaf, 0, 1);
  ChKey(leaf, 100, 1);
  // The keys now span 100 frames and values 0 to 10. The spline view adds a fifth on every side:
  // 20 frames and 2 units. The track view adds a fifth on the left and two fifths on the right,
  // ending at 140.
  ChMoveKey(leaf, 1, 100, 10);
  CeFrameCanvas(e_, 0);
  CcGetOrtho(CeGetSplineCanvas(e_), &l, &r, &b, &t);
  EXPECT_FLOAT_EQ(l, -20);
  EXPECT_FLOAT_EQ(r, 120);
  EXPECT_FLOAT_EQ(b, -2);
  EXPECT_FLOAT_EQ(t, 12);
  CeSetTrackCanvas(e_);
  CeFrameCanvas(e_, 0);
  CcGetOrtho(CeGetTrackCanvas(e_), &l, &r, &b, &t);
  EXPECT_FLOAT_EQ(l, -20);
  EXPECT_FLOAT_EQ(r, 140);
  // One key: centred on it, 0.4 times the previous size.
  CeSetSplineCanvas(e_);
  ChClear(leaf);
  ChKey(leaf, 5, 1);
  // A single key has no extent to fit, so the old size is scaled: 50 * 0.4 = 20 frames round frame
  // 5 gives -5 to 15, and the height becomes 20 * 0.4 = 8.
  CeSetOrtho(e_, 0, 50, 0, 20);
  CeFrameCanvas(e_, 0);
  CcGetOrtho(CeGetSplineCanvas(e_), &l, &r, &b, &t);
  EXPECT_FLOAT_EQ(l, -5);
  EXPECT_FLOAT_EQ(r, 15);
  EXPECT_FLOAT_EQ(t - b, 8);
}

TEST_F(EditorTest, TwoUndosLeaveTheTreeAsItWasAndCopyTakesTheUndoCopy) {
  EditorTree t;
  ASSERT_TRUE(BuildEditorTree(e_->root, &t));
  ChSetPrivateCallback(e_->root, RecordPrivate, nullptr);
  const std::string before = Text();
  CeBackupChannel(e_);
  ASSERT_EQ(PrivateCalls.size(), 1u);
  EXPECT_EQ(PrivateCalls[0].reason, ChReasonBackedUp);
  ChMoveKey(t.x, 1, 11, 6);
  const std::string edited = Text();
  ASSERT_NE(edited, before);
  CeUndoChannel(e_);
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(PrivateCalls.back().reason, ChReasonRestored);
  CeUndoChannel(e_);
  EXPECT_EQ(Text(), edited) << "a second undo redoes";
  EXPECT_EQ(Exposes, 2);

  CeSetCurrentChannel(e_, t.gain);
  // Copying also makes a new undo copy, replacing the one that holds the tree before the edit. The
  // undo below therefore takes back just the offset of Gain and gives the edited text, not the
  // first one.
  CeCopyChannel(e_);
  ChOffset(t.gain, 3, 0);
  CeUndoChannel(e_);
  EXPECT_EQ(Text(), edited) << "the copy took the undo copy";

  ChannelEditorStruct* plain = CeAllocate();
  CeChannelUndo(plain);  // no undo copy: nothing changes
  EXPECT_EQ(plain->root->child, nullptr);
  CeDispose(&plain);
}

// A group of two leaves keyed once at frame 1; each leaf's update hook reads its owner's
// record through the client data, as module hooks do.
struct Part {
  // Both pointers are null once the part is freed, which the undo test uses to skip it. The owner
  // is a separate allocation, so a hook given another part's client data would read the wrong
  // record or one already freed.
  ChannelStruct* group = nullptr;
  int* owner = nullptr;
};
int HookSum = 0;
void ReadOwner(ChannelStruct* channel, float) { HookSum += *static_cast<int*>(ChGetClientData(channel)); }

Part MakePart(float value) {
  Part p{ChAllocate("part"), new int(1)};
  for (const char* name : {"x", "y"}) {
    ChannelStruct* leaf = ChAllocate(name);
    ChSetFather(leaf, p.group);
    ChSetValue(leaf, value);
    ChKey(leaf, 1, 1);
    ChSetUpdateCallback(leaf, ReadOwner, p.owner);
  }
  return p;
}

void FreePart(Part* p) {
  ChDispose(&p->group);
  delete p->owner;
  p->owner = nullptr;
}

// Part a is in the tree at the backup and then edited; the change leaves part b in the tree.
struct UndoParts {
  ChannelEditorStruct* e;
  Part a, b;
};

// At the backup a's keys hold 1, then they are edited to 2, while b's hold 5 throughout. The undo
// may write only to nodes that were in the tree at the backup and still are: a part taken out
// stays at 2, its leaves under a new group return to 1, and b keeps its 5 although it has the same
// names and shape.
TEST_F(EditorTest, UndoGivesACopyBackOnlyToTheNodeItCameFrom) {
  struct Case {
    const char* change;
    void (*apply)(UndoParts*);
    float aAfter;  // the keys of a's leaves after the undo; 0: a is gone
  };
  const Case cases[] = {
      {"another part hung in its place",
       [](UndoParts* u) {
         ChCutChildFromParent(u->a.group);
         CeAddChannel(u->e, u->b.group);
       },
       2},
      {"freed and another made in its place",
       [](UndoParts* u) {
         FreePart(&u->a);
         CeAddChannel(u->e, u->b.group);
       },
       0},
      {"its group made anew round the same leaves, another part beside",
       [](UndoParts* u) {
         ChannelStruct* group = ChAllocate("part");
         ChCutChildFromParent(u->a.group);
         std::vector<ChannelStruct*> leaves;
         // The leaves are gathered first, because ChSetFather relinks them and the brother chain
         // could not be followed after that. They leave the old group before it is disposed of,
         // since the same leaf nodes must live on.
         for (ChannelStruct* c = u->a.group->child; c; c = c->brother) leaves.push_back(c);
         ChCutLink(u->a.group);
         for (ChannelStruct* leaf : leaves) ChSetFather(leaf, group);
         ChDispose(&u->a.group);
         u->a.group = group;
         CeAddChannel(u->e, group);
         CeAddChannel(u->e, u->b.group);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    UndoParts u{e_, MakePart(1), MakePart(5)};
    CeAddChannel(e_, u.a.group);
    CeBackupChannel(e_);
    for (ChannelStruct* leaf = u.a.group->child; leaf; leaf = leaf->brother) ChMoveKey(leaf, 0, 1, 2);
    c.apply(&u);
    CeChannelUndo(e_);
    for (Part* p : {&u.a, &u.b}) {
      if (!p->group) continue;
      const float expected = p == &u.b ? 5 : c.aAfter;
      for (ChannelStruct* leaf = p->group->child; leaf; leaf = leaf->brother) {
        SCOPED_TRACE(p == &u.b ? "part b" : "part a");
        ASSERT_EQ(leaf->size, 1);
        EXPECT_EQ(leaf->keys[0].value, expected);
        EXPECT_EQ(ChGetClientData(leaf), p->owner) << "the hook keeps its own owner";
      }
    }
    for (Part* p : {&u.a, &u.b}) {
      ChCutChildFromParent(p->group);
      FreePart(p);
    }
  }
}

TEST_F(EditorTest, PasteCopiesLeavesByPosition) {
  ChannelStruct* a = ChAllocate("A");
  ChannelStruct* b = ChAllocate("B");
  CeAddChannel(e_, a);
  CeAddChannel(e_, b);
  ChannelStruct* as[3];
  for (int i = 0; i < 3; ++i) {
    as[i] = ChAllocate("a");
    ChSetFather(as[i], a);
    ChSetInterpType(as[i], ChInterpLinear);
    // Leaf i gets i + 1 keys from frame i on: leaf 1 has frames 1 and 11. Size and first frame
    // thus show which source leaf landed in which destination.
    for (int k = 0; k <= i; ++k) ChKey(as[i], float(10 * k + i), 1);
  }
  ChannelStruct* bs[2];
  for (int i = 0; i < 2; ++i) {
    bs[i] = ChAllocate("b");
    ChSetFather(bs[i], b);
    ChKey(bs[i], 99, 1);
  }
  CeSetCurrentChannel(e_, nullptr);
  EXPECT_EQ(CePasteChannel(e_), 0);
  CeSetCurrentChannel(e_, a);
  CeCopyChannel(e_);
  CeSetCurrentChannel(e_, b);
  ChSetPrivateCallback(b, RecordPrivate, nullptr);
  EXPECT_EQ(CePasteChannel(e_), 1);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(bs[i]->size, i + 1) << i;
    EXPECT_EQ(bs[i]->keys[0].frame, float(i));
    EXPECT_EQ(bs[i]->interpType, ChInterpLinear);
    EXPECT_EQ(bs[i]->changed, ~0);
  }
  ASSERT_FALSE(PrivateCalls.empty());
  EXPECT_EQ(PrivateCalls.back().channel, b);
  EXPECT_EQ(PrivateCalls.back().reason, ChReasonKeysAdded);
  EXPECT_EQ(PrivateCalls.back().key, -1);
  // Two leaves onto three: the extra destination leaf stays cleared.
  CeCopyChannel(e_);
  CeSetCurrentChannel(e_, a);
  // The buffer now holds B's two leaves, with one and two keys. Paste clears the third leaf, which
  // had three keys, rather than leaving it as it was.
  EXPECT_EQ(CePasteChannel(e_), 1);
  EXPECT_EQ(as[0]->size, 1);
  EXPECT_EQ(as[1]->size, 2);
  EXPECT_EQ(as[2]->size, 0);
}

// Modules free or take out channels under the editor and may leave it on one of them: copy
// and paste then find no current channel, and touch neither that channel nor the paste buffer.
TEST_F(EditorTest, CopyAndPasteTreatACurrentChannelOutOfTheTreeAsNone) {
  struct Case {
    const char* change;
    bool onLeaf;  // the current channel is the part's first leaf, else its group
    bool freed;   // the part is freed, else only cut out of the tree
  };
  const Case cases[] = {
      {"the part freed, on its group", false, true},
      {"the part freed, on a leaf", true, true},
      {"the part cut out of the tree", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    Part source = MakePart(1), other = MakePart(5), gone = MakePart(9);
    for (Part* p : {&source, &other, &gone}) CeAddChannel(e_, p->group);
    CeSetCurrentChannel(e_, source.group);
    CeCopyChannel(e_);
    // The current channel is set before the part goes, so the editor is left with a pointer to a
    // node outside its tree, freed in two of the cases. It has to look for that pointer in the
    // tree before reading through it.
    CeSetCurrentChannel(e_, c.onLeaf ? gone.group->child : gone.group);
    ChCutChildFromParent(gone.group);
    if (c.freed) FreePart(&gone);
    EXPECT_EQ(CePasteChannel(e_), 0);
    // With no current channel this copy must do nothing; the paste after it still brings the
    // source's value 1 over the 5 in other.
    CeCopyChannel(e_);
    CeSetCurrentChannel(e_, other.group);
    EXPECT_EQ(CePasteChannel(e_), 1);
    for (ChannelStruct* leaf = other.group->child; leaf; leaf = leaf->brother) {
      ASSERT_EQ(leaf->size, 1);
      EXPECT_EQ(leaf->keys[0].value, 1) << "the buffer still holds the source";
    }
    for (ChannelStruct* leaf = gone.group ? gone.group->child : nullptr; leaf; leaf = leaf->brother) {
      ASSERT_EQ(leaf->size, 1);
      EXPECT_EQ(leaf->keys[0].value, 9) << "the part out of the tree is left alone";
    }
    CeSetCurrentChannel(e_, nullptr);
    for (Part* p : {&source, &other, &gone}) {
      ChCutChildFromParent(p->group);
      FreePart(p);
    }
  }
}

TEST_F(EditorTest, KeysAtTheCurrentFrameOnSelectedLeaves) {
  EditorTree t;
  ASSERT_TRUE(BuildEditorTree(e_->root, &t));
  CeSetCurrentFrame(e_, 7);
  ChSetSelected(t.move, 1);  // X and Y
  // Selecting the group Move takes in its leaves. Removal looks for keys at the frame first, and
  // with none there it makes no undo copy and calls no expose.
  CeSelectedChannelRemoveKey(e_);
  EXPECT_EQ(e_->undo, nullptr) << "no key at frame 7: nothing at all";
  EXPECT_EQ(Exposes, 0);
  CeSelectedChannelAddKey(e_);
  EXPECT_NE(e_->undo, nullptr);
  EXPECT_NE(ChGetKeyFromFrame(t.x, 7), nullptr);
  EXPECT_NE(ChGetKeyFromFrame(t.y, 7), nullptr);
  EXPECT_EQ(ChGetKeyFromFrame(t.gain, 7), nullptr);
  // A leaf with a private callback is keyed by its owner.
  ChSetPrivateCallback(t.gain, RecordPrivate, nullptr);
  CeSetCurrentFrame(e_, 8);
  // For such a leaf the editor sends ChReasonAboutToKey and leaves the keying to the owner.
  // RecordPrivate adds no key, so frame 8 stays empty.
  CeChannelSetKey(e_, t.gain);
  EXPECT_EQ(ChGetKeyFromFrame(t.gain, 8), nullptr);
  ASSERT_EQ(PrivateCalls.size(), 1u);
  EXPECT_EQ(PrivateCalls[0].reason, ChReasonAboutToKey);
  CeSetCurrentFrame(e_, 7);
  ChSetPrivateCallback(t.y, RecordPrivate, nullptr);
  CeSelectedChannelRemoveKey(e_);
  EXPECT_EQ(ChGetKeyFromFrame(t.x, 7), nullptr);
  EXPECT_EQ(PrivateCalls.back().reason, ChReasonKeyRemoved);
  // Reset empties the selected leaves with or without a private callback. Gain is not selected and
  // keeps its two keys until CeResetChannel names it directly.
  CeSelectedChannelReset(e_);
  EXPECT_EQ(t.x->size, 0);
  EXPECT_EQ(t.y->size, 0);
  EXPECT_EQ(PrivateCalls.back().reason, ChReasonReset);
  EXPECT_EQ(t.gain->size, 2);
  CeResetChannel(e_, t.gain);
  EXPECT_EQ(t.gain->size, 0);
}

}  // namespace
