// The real curve editor, headless, driven by a scripted pointer: every press-drag-release
// ends in a channel file equal to the fixture with the expected edit made through the
// channel operations. Also pictures of an editor holding the fixture.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "channels/chEdit.h"
#include "channels/chEdit_internal.h"
#include "channels/channel_internal.h"
#include "tests/channels/canvas_fixture.h"
#include "tests/channels/editor_fixture.h"
#include "tests/channels/golden.h"
#include "tests/support/replay_pointer.h"

namespace {

struct Step {
  int16_t x, y, down;
};
std::vector<Step> Script;
size_t ScriptAt = 0;

// One step a call; after the script the pointer rests at its last point, released.
void Scripted(int16_t* x, int16_t* y, int16_t* pressure) {
  Step s = Script.empty() ? Step{0, 0, 0} : Script[std::min(ScriptAt, Script.size() - 1)];
  if (ScriptAt < Script.size()) ++ScriptAt;
  *x = s.x;
  *y = s.y;
  *pressure = ScriptAt >= Script.size() ? 0 : s.down;
}

struct Pixel {
  int16_t x, y;
};

class EditorPressTest : public GlWindowTest {
 protected:
  void SetUp() override {
    Open(400, 200);
    e_ = CeAllocate();
    ASSERT_TRUE(BuildEditorTree(e_->root, &tree_));
    expected_ = ChAllocate("scene");
    ASSERT_TRUE(BuildEditorTree(expected_, &want_));
    CeSetViewport(e_, 0, 399, 0, 199);
    CeInitHierarchyDisplay(e_, 100, 15);
    CeSetOrtho(e_, -2, 27.9f, -8, 11.9f);  // 0.1 frame and 0.1 a pixel
    CeSetPrefFlag(e_, CeFlagAutoScroll, 0);
    CeSetPointerFunction(e_, Scripted);
  }
  void TearDown() override {
    CeDispose(&e_);
    ChDispose(&expected_);
    GlWindowTest::TearDown();
  }
  Pixel ToPixel(float frame, float value) {
    Pixel p;
    CcWorldToScreen(CeGetCurrentCanvas(e_), frame, value, &p.x, &p.y);
    return p;
  }
  void FromPixel(Pixel p, float* frame, float* value) {
    CcScreenToWorld(CeGetCurrentCanvas(e_), p.x, p.y, frame, value);
  }
  // Presses at `from`, moves in steps to `to` and releases there.
  void Drag(Pixel from, Pixel to, int steps = 6) {
    Script.clear();
    ScriptAt = 0;
    for (int i = 0; i < 2; ++i) Script.push_back({from.x, from.y, 1});
    for (int i = 1; i <= steps; ++i)
      Script.push_back({int16_t(from.x + (to.x - from.x) * i / steps),
                        int16_t(from.y + (to.y - from.y) * i / steps), 1});
    for (int i = 0; i < 4; ++i) Script.push_back({to.x, to.y, 1});
    Script.push_back({to.x, to.y, 0});
    irisgl::detail::pushEvent(MOUSEX, from.x);
    irisgl::detail::pushEvent(MOUSEY, from.y);
    CeHandlePointerPress(e_);
  }
  // The tree's file with its values at frame 0 and its automatic slopes brought up to date.
  std::string Text(ChannelStruct* root) {
    ChCallUpdateCallback(root, 0);
    chinternal::ForEachLeaf(root, [](ChannelStruct* leaf) { chinternal::RefreshCoefficients(leaf); });
    return SavedText(root, std::string(ZELKO_TEST_TMP) + "/press.channels");
  }
  void ExpectEdited() { EXPECT_EQ(Text(e_->root), Text(expected_)); }
  // Zoom drags outwards until the view stops growing (not drawn: the widest views draw
  // slowly).
  void ZoomOutAllTheWay() {
    CanvasStruct* s = CeGetSplineCanvas(e_);
    CeSetExposeCallback(e_, [](ChannelEditorStruct*, int32_t, int32_t) {}, nullptr);
    CeSetEditMode(e_, CeModeZoom);
    for (int i = 0; i < 400; ++i) {
      const float w = s->worldRight - s->worldLeft;
      Drag({300, 100}, {160, 60});
      if (s->worldRight - s->worldLeft == w) break;
    }
    CeSetExposeCallback(e_, nullptr, nullptr);
  }
  // Both axes of the spline view finite, and of its least size or more.
  void ExpectUsableView(const char* what) {
    CanvasStruct* s = CeGetSplineCanvas(e_);
    EXPECT_TRUE(std::isfinite(s->worldRight - s->worldLeft) &&
                ceinternal::ViewRangeUsable(s->worldLeft, s->worldRight))
        << what << ": frames " << s->worldLeft << " to " << s->worldRight;
    EXPECT_TRUE(std::isfinite(s->worldTop - s->worldBottom) &&
                ceinternal::ViewRangeUsable(s->worldBottom, s->worldTop))
        << what << ": values " << s->worldBottom << " to " << s->worldTop;
  }
  ChannelEditorStruct* e_ = nullptr;
  EditorTree tree_, want_;
  ChannelStruct* expected_ = nullptr;
};

TEST_F(EditorPressTest, AddKeyAndDragIt) {
  CeSelectChannel(e_, tree_.x);
  CeSetEditMode(e_, CeModeAddKey);
  Pixel to = ToPixel(16.3f, 1.5f);
  Drag(ToPixel(15, 1), to);
  float f, v;
  FromPixel(to, &f, &v);
  ChKey(want_.x, 15, 0);
  ChMoveKey(want_.x, 2, std::round(f), v);
  ExpectEdited();
  EXPECT_EQ(tree_.x->size, 5);
  EXPECT_EQ(e_->currentKey, 2);
  // On a group nothing happens.
  CeSelectChannel(e_, tree_.move);
  Drag(ToPixel(5, 1), ToPixel(6, 1));
  ExpectEdited();
}

TEST_F(EditorPressTest, DragAKeyAndUndoTwice) {
  CeSetEditMode(e_, CeModeMove);
  const std::string before = Text(e_->root);
  Pixel to = ToPixel(12.4f, 3);
  Drag(ToPixel(10, 5), to);
  EXPECT_EQ(e_->currentChannel, tree_.x);
  EXPECT_EQ(e_->pickedPart, CePartKey);
  float f, v;
  FromPixel(to, &f, &v);
  ChMoveKey(want_.x, 1, 12, v);
  ExpectEdited();
  const std::string edited = Text(e_->root);
  CeUndoChannel(e_);
  EXPECT_EQ(Text(e_->root), before);
  CeUndoChannel(e_);
  EXPECT_EQ(Text(e_->root), edited) << "two undos undo nothing";
}

TEST_F(EditorPressTest, DeleteByClickSparesADeleteLockedKey) {
  CeSetEditMode(e_, CeModeDelete);
  Drag(ToPixel(20, 2), ToPixel(20, 2));
  ChRemoveKey(want_.x, 20);
  ExpectEdited();
  EXPECT_EQ(e_->currentKey, -1);
  Drag(ToPixel(25, -3), ToPixel(25, -3));  // the locked key
  ExpectEdited();
  EXPECT_EQ(tree_.x->size, 3);
}

// Keys may share a frame (a channel file need not space them): the key pressed is the one
// removed, and a delete-locked one on the same frame stays.
TEST_F(EditorPressTest, DeleteRemovesThePickedOfTwoKeysOnOneFrame) {
  ChannelStruct* g = tree_.gain;
  ChClear(g);
  ASSERT_EQ(ChKeyAllocate(g, 3), 1);
  const float frames[3] = {0, 10, 10}, values[3] = {0, 2, 6};
  for (int i = 0; i < 3; ++i) {
    g->keys[i].frame = frames[i];
    g->keys[i].value = values[i];
  }
  g->keys[1].deleteLock = 1;
  CeSetEditMode(e_, CeModeDelete);
  Drag(ToPixel(10, 6), ToPixel(10, 6));
  ASSERT_EQ(e_->currentChannel, g);
  ASSERT_EQ(g->size, 2);
  EXPECT_EQ(g->keys[1].frame, 10.0f);
  EXPECT_EQ(g->keys[1].value, 2.0f) << "the locked key was removed, not the one pressed";
  EXPECT_EQ(g->keys[1].deleteLock, 1);
  EXPECT_EQ(e_->currentKey, -1);
}

TEST_F(EditorPressTest, DeleteByCtrlRubberBandOnSelectedLeaves) {
  CeSelectChannel(e_, tree_.x);
  CeSetEditMode(e_, CeModeDelete);
  Hold(LEFTCTRLKEY, true);
  Drag(ToPixel(17, 4), ToPixel(26.5f, -5));
  Hold(LEFTCTRLKEY, false);
  ChRemoveKey(want_.x, 20);  // key 3 is delete-locked and stays
  ExpectEdited();
  // A band narrower than one frame removes nothing.
  Hold(LEFTCTRLKEY, true);
  Drag(ToPixel(9.8f, 6), ToPixel(10.3f, 4));
  Hold(LEFTCTRLKEY, false);
  ExpectEdited();
}

TEST_F(EditorPressTest, TangentDragWithAndWithoutAlt) {
  CeSetEditMode(e_, CeModeMove);
  Pixel key = ToPixel(10, 5);
  // The right handle: slope 0, 40 pixels right of the key.
  Pixel to = {int16_t(key.x + 40), int16_t(key.y + 20)};
  Drag({int16_t(key.x + 40), key.y}, to);
  EXPECT_EQ(e_->pickedPart, CePartRightTangent);
  float f, v;
  FromPixel(to, &f, &v);
  ChKeySetRightVelFromPoint(&want_.x->keys[1], f, v);
  ExpectEdited();
  // The left handle of the broken key: slope 0.5, 40 pixels along it; with Alt it goes flat.
  const float n = std::sqrt(10.0f * 10.0f + 5.0f * 5.0f);  // 40 pixels are 4 units both ways
  Pixel left = {int16_t(std::lround(key.x - 400 / n)), int16_t(std::lround(key.y - 200 / n))};
  Hold(RIGHTALTKEY, true);
  Drag(left, {int16_t(left.x - 10), int16_t(left.y - 30)});
  Hold(RIGHTALTKEY, false);
  EXPECT_EQ(e_->pickedPart, CePartLeftTangent);
  ChKeySetLeftVel(&want_.x->keys[1], 0);
  ExpectEdited();
}

TEST_F(EditorPressTest, MoveTheCurveAndScaleItsFramesAndValues) {
  CeSelectChannel(e_, tree_.x);
  CeSetEditMode(e_, CeModeMoveCurve);
  Pixel from = ToPixel(5, 0), to = ToPixel(8.2f, 1.5f);
  Drag(from, to);
  float f0, v0, f1, v1;
  FromPixel(from, &f0, &v0);
  FromPixel(to, &f1, &v1);
  ChOffset(want_.x, 3, v1 - v0);
  ExpectEdited();

  // Frames: the last key (now at 28, past the view) is dragged back to 26.
  CeSetOrtho(e_, -2, 27.9f + 3, -8, 11.9f);
  CeSetEditMode(e_, CeModeScaleFrames);
  Drag(ToPixel(28, -3 + (v1 - v0)), ToPixel(26, -3));
  ChScaleFrames(want_.x, 3, 23.0f / 25.0f);
  ExpectEdited();
  // A middle key changes nothing.
  Drag(ToPixel(13, 5 + (v1 - v0)), ToPixel(20, 5));
  ExpectEdited();

  // Values: about the picked key, factor 10 over the view's height.
  CeSetEditMode(e_, CeModeScaleValues);
  const float pivot = want_.x->keys[0].value;
  Pixel press = ToPixel(3, pivot), up = ToPixel(3, pivot + 2);
  Drag(press, up);
  float fu, vu;
  FromPixel(up, &fu, &vu);
  ChScaleValues(want_.x, pivot, (vu - pivot) * (10.0f / 19.9f) + 1);
  ExpectEdited();
}

TEST_F(EditorPressTest, FrameScalingOfAOneFrameChannelDoesNothing) {
  for (ChannelStruct* x : {tree_.x, want_.x}) {
    ChClear(x);
    ChKey(x, 10, 1);
    ChMoveKey(x, 0, 10, 3);
  }
  CeSetEditMode(e_, CeModeScaleFrames);
  Drag(ToPixel(10, 3), ToPixel(15, 1));
  EXPECT_EQ(e_->pickedPart, CePartKey);
  ExpectEdited();
}

TEST_F(EditorPressTest, ProportionalMoveAndSketch) {
  CeSetEditMode(e_, CeModeProportional);
  CeSetPropBrushRadius(e_, 12);
  Pixel to = ToPixel(10, 7);
  Drag(ToPixel(10, 5), to);
  float f, v;
  FromPixel(to, &f, &v);
  ChPropMoveKey(want_.x, 1, v, 12, 1, 0);
  ChPropMoveKey(want_.x, 1, v, 12, 0, 1);
  ExpectEdited();

  // Sketching across Y at one height sets every key it passes to that value.
  CeSelectChannel(e_, tree_.y);
  CeSetEditMode(e_, CeModeSketch);
  Pixel a = ToPixel(-0.2f, 2), b = ToPixel(20.2f, 2);
  Drag(a, b, b.x - a.x);
  FromPixel(a, &f, &v);
  for (int32_t i = 0; i < want_.y->size; ++i) ChKeySetValue(&want_.y->keys[i], v);
  ExpectEdited();
}

// A pointer value beyond the float range (from a grid step so fine that snapping overflows, or
// from a pointer above a view 3e38 high) leaves every key of X a finite number, in each of the
// drags that set a key's value.
TEST_F(EditorPressTest, DragsToValuesBeyondTheFloatRangeKeepTheKeysFinite) {
  struct Case {
    const char* name;
    int32_t mode;
    float yStep, bottom, top;  // the y grid step (0 for no snapping) and the view's values
    int16_t toY;               // the pixel row the drag ends on
  } cases[] = {
      {"key drag, overflowing snap", CeModeMove, 1e-39f, -8, 11.9f, 120},
      {"proportional drag, overflowing snap", CeModeProportional, 1e-39f, -8, 11.9f, 120},
      {"sketch, overflowing snap", CeModeSketch, 1e-39f, -8, 11.9f, 120},
      {"key drag, above a view 3e38 high", CeModeMove, 0, -1.5e38f, 1.5e38f, 600},
      {"proportional drag, above a view 3e38 high", CeModeProportional, 0, -1.5e38f, 1.5e38f, 600},
      {"sketch, above a view 3e38 high", CeModeSketch, 0, -1.5e38f, 1.5e38f, 600},
  };
  CanvasStruct* s = CeGetSplineCanvas(e_);
  CeSetExposeCallback(e_, [](ChannelEditorStruct*, int32_t, int32_t) {}, nullptr);
  for (const Case& c : cases) {
    ChCopyInnars(want_.x, tree_.x);
    CeSetOrtho(e_, -2, 27.9f, c.bottom, c.top);
    CcSetPrefFlag(s, CcFlagSnapY, c.yStep > 0);
    CcSetYGridStep(s, c.yStep > 0 ? c.yStep : 1);
    CeSelectChannel(e_, tree_.x);
    CeSetEditMode(e_, c.mode);
    CeSetPropBrushRadius(e_, 12);
    const Pixel from = ToPixel(10, 5);
    Drag(from, {from.x, c.toY});
    ASSERT_EQ(tree_.x->size, want_.x->size) << c.name;
    for (int32_t i = 0; i < tree_.x->size; ++i)
      EXPECT_TRUE(std::isfinite(tree_.x->keys[i].value)) << c.name << ": key " << i << " is "
                                                         << tree_.x->keys[i].value;
  }
  CeSetExposeCallback(e_, nullptr, nullptr);
}

TEST_F(EditorPressTest, TrackViewMovesAndScalesTheSelectedChannel) {
  CeSetTrackCanvas(e_);
  CeSelectChannel(e_, tree_.gain);
  CeSetEditMode(e_, CeModeMove);
  // Rows: scene 179, Move 159, X 139, Y 119, Gain 99; Gain spans 3 to 10.5.
  Drag(ToPixel(6.75f, 99), ToPixel(12, 99));
  EXPECT_EQ(e_->pickedPart, CePartTrackBar);
  ChOffset(want_.gain, 5, 0);  // its middle, snapped to 7, follows the pointer
  ExpectEdited();
  ASSERT_NE(e_->undo, nullptr);

  Drag(ToPixel(15.8f, 99), ToPixel(20, 99));  // the end handle, right of frame 15.5
  EXPECT_EQ(e_->pickedPart, CePartTrackEnd);
  ChScaleFrames(want_.gain, 8, 12.0f / 7.5f);
  ExpectEdited();

  Drag(ToPixel(7.7f, 99), ToPixel(4, 99));  // the start handle, left of frame 8
  EXPECT_EQ(e_->pickedPart, CePartTrackStart);
  ChScaleFrames(want_.gain, 20, 16.0f / 12.0f);
  ExpectEdited();
}

TEST_F(EditorPressTest, PasteThreeLeavesOntoTwo) {
  ChannelStruct* three = ChAllocate("Three");
  CeAddChannel(e_, three);
  for (int i = 0; i < 3; ++i) {
    ChannelStruct* leaf = ChAllocate("t");
    ChSetFather(leaf, three);
    ChSetInterpType(leaf, ChInterpConstant);
    ChKey(leaf, float(i), 1);
  }
  CeSetCurrentChannel(e_, three);
  CeCopyChannel(e_);
  CeSetCurrentChannel(e_, tree_.move);
  EXPECT_EQ(CePasteChannel(e_), 1);
  ChClear(want_.move);
  for (int i = 0; i < 2; ++i) {
    ChannelStruct* leaf = i ? want_.y : want_.x;
    ChSetInterpType(leaf, ChInterpConstant);
    ChKey(leaf, float(i), 1);
    ChKeySetValue(&leaf->keys[0], 0);
    ChSetExtrapType(leaf, ChExtrapConstant);
  }
  CeSetCurrentChannel(e_, three);
  ChDispose(&three);
  CeSetCurrentChannel(e_, nullptr);
  ExpectEdited();
}

TEST_F(EditorPressTest, PressesOnTheListSelectAndCollapse) {
  fminit();
  fmfonthandle font = fmscalefont(fmfindfont("Sans"), 12);
  CeSetFontHandle(e_, font);
  // Rows from y = 199 - 20 - 8 = 171 at x = 10: scene, Move (171 - 20), X, Y, Gain.
  Drag({45, 134}, {45, 134});  // X's name
  EXPECT_EQ(CeGetCurrentChannel(e_), tree_.x);
  EXPECT_TRUE(tree_.x->selected);
  Drag({27, 155}, {27, 155});  // Move's box
  EXPECT_TRUE(tree_.move->collapsed);
  // Dragging the list down past its first row stops there; up it scrolls.
  Drag({60, 40}, {60, 20});
  float l, r, b, t;
  CcGetOrtho(CeGetHierarchyCanvas(e_), &l, &r, &b, &t);
  EXPECT_EQ(t, 199);
  Drag({60, 20}, {60, 40});
  CcGetOrtho(CeGetHierarchyCanvas(e_), &l, &r, &b, &t);
  EXPECT_EQ(t, 179);
  fmfreefont(font);
}

TEST_F(EditorPressTest, ZoomToARectangleWithoutHeightLeavesTheView) {
  CeSetEditMode(e_, CeModeZoomRect);
  Drag(ToPixel(2, 1), ToPixel(12, 1));
  float l, r, b, t;
  CcGetOrtho(CeGetSplineCanvas(e_), &l, &r, &b, &t);
  EXPECT_EQ(l, -2);
  EXPECT_FLOAT_EQ(t, 11.9f);
  Drag(ToPixel(2, 1), ToPixel(12, 5));
  CcGetOrtho(CeGetSplineCanvas(e_), &l, &r, &b, &t);
  EXPECT_NEAR(l, 2, 0.11);  // within a pixel
  EXPECT_NEAR(r, 12, 0.11);
  EXPECT_NEAR(t, 5, 0.11);
  // A zoom drag across the whole width stops at a factor of 0.001.
  CeSetEditMode(e_, CeModeZoom);
  CeSetOrtho(e_, 0, 29.9f, 0, 19.9f);
  Drag({101, 100}, {700, 100});
  CcGetOrtho(CeGetSplineCanvas(e_), &l, &r, &b, &t);
  EXPECT_NEAR(r - l, 29.9 * 0.001, 1e-4);
  // Bands one pixel high, one after another, stop before the view is less than its least
  // size, and a zoom out still widens it.
  CeSetOrtho(e_, -2, 27.9f, -8, 11.9f);
  CeSetEditMode(e_, CeModeZoomRect);
  for (int i = 0; i < 3; ++i) {
    Drag({150, 100}, {300, 101});
    ExpectUsableView(("thin band " + std::to_string(i + 1)).c_str());
  }
  CcGetOrtho(CeGetSplineCanvas(e_), &l, &r, &b, &t);
  CeSetEditMode(e_, CeModeZoom);
  Drag({300, 100}, {110, 20});
  float l2, r2, b2, t2;
  CcGetOrtho(CeGetSplineCanvas(e_), &l2, &r2, &b2, &t2);
  EXPECT_GT(r2 - l2, r - l);
  EXPECT_GT(t2 - b2, t - b);
}

// Zooming in as far as a drag goes, again and again, leaves a view whose pixels still map
// to different frames, and framing one key (or keys of one value), however often, then
// gives a view around them of some size.
TEST_F(EditorPressTest, ZoomAndFramingKeepAViewOfSomeSize) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> keys;
  } cases[] = {
      {"one key", {{10, 3}}},
      {"two keys of one value", {{0, 3}, {20, 3}}},
  };
  CanvasStruct* s = CeGetSplineCanvas(e_);
  auto usable = [&](const char* what) {
    float f0, v0, f1, v1;
    CcScreenToWorld(s, 101, 1, &f0, &v0);
    CcScreenToWorld(s, 399, 199, &f1, &v1);
    EXPECT_LT(f0, f1) << what << ": world " << s->worldLeft << " to " << s->worldRight;
    EXPECT_LT(v0, v1) << what << ": world " << s->worldBottom << " to " << s->worldTop;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CeSetOrtho(e_, -2, 27.9f, -8, 11.9f);
    ChClear(e_->root);
    for (auto [f, v] : c.keys) {
      ChSetValue(tree_.gain, v);
      ChKey(tree_.gain, f, 1);
    }
    CeSetEditMode(e_, CeModeZoom);
    for (int i = 0; i < 4; ++i) Drag({150, 100}, {398, 100}, 4);
    usable("zoomed in");
    CeFrameCanvas(e_, 0);
    usable("framed");
    // Each framing of a single frame gives 0.4 times the width it had.
    for (int i = 0; i < 40; ++i) CeFrameCanvas(e_, 0);
    usable("framed again and again");
    for (auto [f, v] : c.keys) {
      EXPECT_GT(f, s->worldLeft);
      EXPECT_LT(f, s->worldRight);
      EXPECT_GT(v, s->worldBottom);
      EXPECT_LT(v, s->worldTop);
    }
  }
}

// Keys farther apart than the float range spans, or whose framing margins take the width past
// it, cannot be framed: the view stays as it was, and drawing and keying in it go on as
// before. Zooming out stops before the width leaves the float range.
TEST_F(EditorPressTest, FramingKeysBeyondTheFloatRangeKeepsTheView) {
  struct Case {
    const char* name;
    float from, to;  // key frames; none for a zoom out
  } cases[] = {
      {"keys at -3e38 and 3e38", -3e38f, 3e38f},
      {"keys at -1.3e38 and 1.3e38", -1.3e38f, 1.3e38f},
      {"zoomed out until the view stops growing", 0, 0},
  };
  CanvasStruct* s = CeGetSplineCanvas(e_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CeSetOrtho(e_, -2, 27.9f, -8, 11.9f);
    if (c.from == c.to) {
      ZoomOutAllTheWay();
    } else {
      ChClear(tree_.gain);
      ChSetValue(tree_.gain, 1);
      ChKey(tree_.gain, c.from, 1);
      ChKey(tree_.gain, c.to, 1);
      const float before[4] = {s->worldLeft, s->worldRight, s->worldBottom, s->worldTop};
      CeFrameCanvas(e_, 0);
      const float after[4] = {s->worldLeft, s->worldRight, s->worldBottom, s->worldTop};
      for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i]) << i;
      CeDraw(e_);
      CeSelectChannel(e_, tree_.gain);
      CeSetEditMode(e_, CeModeAddKey);
      Drag(ToPixel(5, 1), ToPixel(5, 1));
      ASSERT_EQ(tree_.gain->size, 3);
      for (int32_t i = 0; i < tree_.gain->size; ++i)
        EXPECT_TRUE(std::isfinite(tree_.gain->keys[i].frame)) << i;
    }
    EXPECT_TRUE(std::isfinite(s->worldRight - s->worldLeft));
    EXPECT_TRUE(std::isfinite(s->worldTop - s->worldBottom));
    float f0, f1, v;
    CcScreenToWorld(s, 101, 100, &f0, &v);
    CcScreenToWorld(s, 399, 100, &f1, &v);
    EXPECT_TRUE(std::isfinite(f0) && std::isfinite(f1)) << f0 << " " << f1;
    EXPECT_LT(f0, f1);
  }
}

// A pan moves a view near the float limit by its true distance, and a pan that would take a
// bound past the limit keeps the view as it was.
TEST_F(EditorPressTest, PanningAViewNearTheFloatLimitKeepsItUsable) {
  struct Case {
    const char* name;
    std::function<void()> make;
    bool moves;  // whether the first, 20-pixel pan moves the view
  } cases[] = {
      {"framed keys valued -1e37 and 1e37",
       [&] {
         ChClear(e_->root);
         ChSetValue(tree_.gain, -1e37f);
         ChKey(tree_.gain, 0, 1);
         ChSetValue(tree_.gain, 1e37f);
         ChKey(tree_.gain, 20, 1);
         CeFrameCanvas(e_, 0);
       },
       true},
      {"a view 3e38 wide and high", [&] { CeSetOrtho(e_, -1.5e38f, 1.5e38f, -1.5e38f, 1.5e38f); },
       true},
      {"zoomed out until the view stops growing", [&] { ZoomOutAllTheWay(); }, false},
  };
  CanvasStruct* s = CeGetSplineCanvas(e_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CeSetOrtho(e_, -2, 27.9f, -8, 11.9f);
    c.make();
    CeSetExposeCallback(e_, [](ChannelEditorStruct*, int32_t, int32_t) {}, nullptr);
    ExpectUsableView("before");
    const float bottom = s->worldBottom, left = s->worldLeft;
    CeSetEditMode(e_, CeModePan);
    Drag({250, 100}, {250, 80}, 1);
    ExpectUsableView("20 pixels down");
    if (c.moves) {
      EXPECT_GT(s->worldBottom, bottom);
    }
    Drag({250, 100}, {270, 100}, 1);
    ExpectUsableView("20 pixels right");
    if (c.moves) {
      EXPECT_LT(s->worldLeft, left);
    }
    Drag({390, 100}, {210, 100}, 1);
    ExpectUsableView("180 pixels left");
    Drag({250, 10}, {250, 190}, 1);
    ExpectUsableView("180 pixels up");
  }
}

// Redraws with the shadow on leave the spline view's range exactly as it was, however the
// one-pixel shadow offset rounds, and near the float limit.
TEST_F(EditorPressTest, RedrawsWithTheShadowKeepTheView) {
  struct View {
    float l, r, b, t;
  } views[] = {
      {-2, 27.9f, -8, 11.9f},
      {0.1f, 100.3f, -7.7f, 13.1f},
      {-10, 110, -50, 50},
      {1e38f, 3.3e38f, 1e38f, 3.4e38f},
  };
  CeSetPrefFlag(e_, CeFlagShadow, 1);
  CanvasStruct* s = CeGetSplineCanvas(e_);
  for (const View& v : views) {
    SCOPED_TRACE(::testing::Message() << "view " << v.l << " " << v.r << " " << v.b << " " << v.t);
    CeSetOrtho(e_, v.l, v.r, v.b, v.t);
    for (int i = 0; i < 8; ++i) CeDraw(e_);
    EXPECT_TRUE(s->worldLeft == v.l && s->worldRight == v.r && s->worldBottom == v.b &&
                s->worldTop == v.t)
        << "now " << s->worldLeft << " " << s->worldRight << " " << s->worldBottom << " "
        << s->worldTop;
  }
}

TEST_F(EditorPressTest, SelectBreakAndAutomaticTangent) {
  CeSetEditMode(e_, CeModeSelect);
  Drag(ToPixel(12.5f, -2.5f), ToPixel(12.5f, -2.5f));  // on Y's line from -4 to -1
  EXPECT_EQ(CeGetCurrentChannel(e_), tree_.y);
  EXPECT_EQ(e_->pickedPart, CePartCurve);
  EXPECT_TRUE(tree_.y->selected);
  EXPECT_FALSE(tree_.x->selected);
  ExpectEdited();

  CeSetEditMode(e_, CeModeBreak);
  Drag(ToPixel(10, 5), ToPixel(10, 5));
  EXPECT_EQ(CeGetCurrentChannel(e_), tree_.x);
  ChKeySetBreakVel(&want_.x->keys[1], 0);
  want_.x->dirty = 1;
  ExpectEdited();

  CeSetEditMode(e_, CeModeAutoTangent);
  Pixel key = ToPixel(10, 5);
  Drag({int16_t(key.x + 40), key.y}, {int16_t(key.x + 40), key.y});
  EXPECT_EQ(e_->pickedPart, CePartRightTangent);
  ChKeySetAutoRightVel(&want_.x->keys[1], 1);
  want_.x->dirty = 1;
  ExpectEdited();
}

TEST_F(EditorPressTest, FrameCursorDragsWithinTheFrameRange) {
  CeSetPrefFlag(e_, CeFlagFrameCursor, 1);
  CeSetCurrentFrame(e_, 12);
  CeSetFrameRange(e_, 0, 20);
  Drag(ToPixel(12, 11.5f), ToPixel(16.4f, 3));
  EXPECT_EQ(CeGetCurrentFrame(e_), 16);
  Drag(ToPixel(16, 11.5f), ToPixel(25, 3));
  EXPECT_EQ(CeGetCurrentFrame(e_), 20) << "clamped to the range";
  ExpectEdited();
  // Away from the handle the press goes to the edit mode.
  CeSetEditMode(e_, CeModeNone);
  Drag(ToPixel(5, 11.5f), ToPixel(8, 3));
  EXPECT_EQ(CeGetCurrentFrame(e_), 20);
}

// A current frame that is not a number draws no frame cursor and no label: the editor looks
// as with the cursor far out of the view. Drawn in a child, where a conversion the sanitizer
// stops shows as this test's failure.
TEST_F(EditorPressTest, FrameCursorAtAFrameThatIsNotANumberDrawsNothing) {
  fminit();
  fmfonthandle font = fmscalefont(fmfindfont("Sans"), 11);
  ASSERT_NE(font, nullptr);
  fmsetfont(font);
  CeSetFontHandle(e_, font);
  CeSetPrefFlag(e_, CeFlagFrameCursor, 1);
  const auto pictureAt = [this](float frame) {
    CeSetCurrentFrame(e_, frame);
    CeDraw(e_);
    gflush();
    return Pixels();
  };
  EXPECT_EXIT(
      {
        const std::vector<uint32_t> away = pictureAt(1e6f);
        const bool same = pictureAt(std::nanf("")) == away;
        std::fprintf(stderr, "[%s]\n", same ? "same" : "differs");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[same\\]");
  fmfreefont(font);
}

int ValueUpdates = 0;
void CountValueUpdate(ChannelEditorStruct*) { ++ValueUpdates; }

TEST_F(EditorPressTest, ListValueFieldAndScrollBar) {
  fminit();
  fmfonthandle font = fmscalefont(fmfindfont("Sans"), 12);
  CeSetFontHandle(e_, font);
  CeSetValueUpdateCallback(e_, CountValueUpdate);
  ValueUpdates = 0;
  const int16_t value = int16_t(40 + fmgetstrwidth(font, "X ") + 4);
  Drag({value, 134}, {value, 134});
  EXPECT_EQ(ValueUpdates, 1);
  EXPECT_EQ(CeGetCurrentChannel(e_), tree_.x);
  // 25 rows of 20 pixels in a view of 199: the bar moves the rows twice as fast.
  for (int i = 0; i < 20; ++i) CeAddChannel(e_, ChAllocate("extra"));
  Drag({95, 100}, {95, 110});
  float l, r, b, t;
  CcGetOrtho(CeGetHierarchyCanvas(e_), &l, &r, &b, &t);
  EXPECT_EQ(t, 199 - 2 * 10);
  CcGetOrtho(CeGetTrackCanvas(e_), &l, &r, &b, &t);
  EXPECT_EQ(t, 199 - 2 * 10) << "the track rows scroll with the list";
  // A list without height has no bar to take the ratio over; the press drags the list.
  CeSetViewport(e_, 0, 399, 100, 100);
  Drag({95, 100}, {95, 104});
  CcGetOrtho(CeGetHierarchyCanvas(e_), &l, &r, &b, &t);
  EXPECT_EQ(t, 100 - 4);
  fmfreefont(font);
}

TEST_F(EditorPressTest, PicturesOfTheEditorMatchGoldenPictures) {
  fminit();
  fmfonthandle font = fmscalefont(fmfindfont("Sans"), 11);
  ASSERT_NE(font, nullptr);
  fmsetfont(font);
  CeSetFontHandle(e_, font);
  CeSetPrefFlag(e_, CeFlagShadow, 1);
  CeSetCurrentFrame(e_, 12.6f);
  CeSelectChannel(e_, tree_.x);
  ChSetLastModifiedKey(tree_.x, 1);
  CeDraw(e_);
  gflush();
  std::string shot = std::string(ZELKO_TEST_TMP) + "/editor_spline.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_TRUE(MatchesGolden(shot, FixturePath("editor_spline.png")));
  CeSetTrackCanvas(e_);
  CeFrameCanvas(e_, 0);
  CeDraw(e_);
  gflush();
  shot = std::string(ZELKO_TEST_TMP) + "/editor_track.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_TRUE(MatchesGolden(shot, FixturePath("editor_track.png")));
  fmfreefont(font);
}

// Views panned so that a negative frame label lies at the left edge of the canvas, next to
// the list, and a two-digit one at its right edge: every frame label of the bottom row is
// drawn whole, with as many pixels as the same text written alone.
TEST_F(EditorPressTest, FrameLabelsAtTheEdgesOfTheViewAreWhole) {
  fminit();
  fmfonthandle font = fmscalefont(fmfindfont("Sans"), 11);
  ASSERT_NE(font, nullptr);
  fmsetfont(font);
  CeSetFontHandle(e_, font);
  CeSetCurrentFrame(e_, 5);  // the frame cursor between two labels
  const uint32_t ink = Packed(CcColours[CcColourLabels]);
  auto inked = [&](const std::vector<uint32_t>& px, int from, int to, int rows) {
    int n = 0;
    for (int y = 0; y < rows; ++y)
      for (int x = std::max(from, 0); x <= std::min(to, width_ - 1); ++x) n += At(px, x, y) == ink;
    return n;
  };
  auto alone = [&](const char* text) {
    return inked(TextAlone(text, CcColours[CcColourBackground], CcColours[CcColourLabels]), 0, width_ - 1, height_);
  };
  struct View {
    bool spline;
    float left, right;
  };
  const View views[] = {{false, -10, 20}, {false, -20.4f, 30.4f}, {true, -10, 20}};
  for (const View& v : views) {
    if (v.spline) CeSetSplineCanvas(e_);
    else CeSetTrackCanvas(e_);
    CeSetOrtho(e_, v.left, v.right, -40, 11.9f);  // the curves well above the labels
    CanvasStruct* c = CeGetCurrentCanvas(e_);
    CeDraw(e_);
    gflush();
    const std::vector<uint32_t> px = Pixels();
    const float step = 10;
    int16_t half = 0, unused = 0;
    CcWorldToScreenDistance(c, step / 2, 0, &half, &unused);
    for (float frame = std::ceil(v.left / step) * step; frame <= v.right; frame += step) {
      int16_t at = 0, y = 0;
      CcWorldToScreen(c, frame, 0, &at, &y);
      const std::string text = std::to_string(int(frame));
      const int from = std::max(at - half, int(c->viewportLeft)), to = std::min(at + half, int(c->viewportRight));
      const int drawn = inked(px, from, to, CcXLabelRowPixels);
      EXPECT_EQ(drawn, alone(text.c_str()))
          << "the label " << text << " of the " << (v.spline ? "spline" : "track") << " view " << v.left << " to "
          << v.right;
    }
  }
  fmfreefont(font);
}

// A replayed press-drag-release with "idle" lines between its changes, as a user's session is
// written: each drag loop of the editor lets the script go on while it waits for the pointer,
// so it sees the moves and the release and returns. A script that ends with the button still
// down ends the program, as one that ends while the program waits for input does. Each case
// runs in a process of its own, since the script is read once, when input is first needed.
TEST_F(EditorPressTest, ReplayedDragsSeeTheMovesAndTheRelease) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::function<Pixel()> setUp;  // the mode and state; gives where the drag ends
    Pixel from;
    std::function<std::string()> result;
    const char* want;
  };
  const Pixel panFrom = ToPixel(20, 2);
  const Case cases[] = {
      {"a key in move mode",
       [&] {
         CeSetEditMode(e_, CeModeMove);
         Pixel to = ToPixel(12.4f, 3);
         float f, v;
         FromPixel(to, &f, &v);
         ChMoveKey(want_.x, 1, 12, v);
         return to;
       },
       ToPixel(10, 5), [&] { return std::string(Text(e_->root) == Text(expected_) ? "edited" : "not edited"); },
       "edited"},
      {"the frame cursor",
       [&] {
         CeSetPrefFlag(e_, CeFlagFrameCursor, 1);
         CeSetCurrentFrame(e_, 12);
         CeSetFrameRange(e_, 0, 20);
         return ToPixel(16.4f, 3);
       },
       ToPixel(12, 11.5f), [&] { return "frame " + std::to_string(int(CeGetCurrentFrame(e_))); }, "frame 16"},
      {"the list's scroll bar",
       [&] {
         for (int i = 0; i < 20; ++i) CeAddChannel(e_, ChAllocate("extra"));
         return Pixel{95, 110};
       },
       Pixel{95, 100},
       [&] {
         float l, r, b, t;
         CcGetOrtho(CeGetHierarchyCanvas(e_), &l, &r, &b, &t);
         return "top " + std::to_string(int(t));
       },
       "top 179"},
      {"a pan of the view",
       [&] {
         CeSetEditMode(e_, CeModePan);
         return Pixel{int16_t(panFrom.x - 40), panFrom.y};
       },
       panFrom,
       [&] {
         float l, r, b, t;
         CcGetOrtho(CeGetSplineCanvas(e_), &l, &r, &b, &t);
         return "left " + std::to_string(int(std::lround(l * 10)));
       },
       "left 40"},  // the view follows the pointer 40 pixels leftwards
  };
  // Presses at `from`, drags through a point between to `to` and releases there; a script
  // `held` ends after the first move, the button down.
  auto replay = [&](Pixel from, Pixel to, bool held) {
    const Pixel mid = {int16_t((from.x + to.x) / 2), int16_t((from.y + to.y) / 2 + 1)};
    const std::string path = std::string(ZELKO_TEST_TMP) + "/drag.events";
    std::ofstream script(path);
    script << "move " << from.x << " " << from.y << "\npress LEFTMOUSE\nidle\n";
    if (held) {
      script << "move " << to.x << " " << to.y << "\n";
    } else {
      script << "move " << mid.x << " " << mid.y << "\nidle\n"
             << "move " << to.x << " " << to.y << "\nidle\n"
             << "release LEFTMOUSE\nidle\n";
    }
    script.close();
    setenv("ZELKO_EVENTS", path.c_str(), 1);
    CeSetPointerFunction(e_, ReplayPointer<50>);
    qdevice(LEFTMOUSE);
    short v = 0;
    if (qread(&v) != LEFTMOUSE || v != 1) std::exit(4);
    CeHandlePointerPress(e_);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          replay(c.from, c.setUp(), false);
          std::fprintf(stderr, "[%s, button %d]\n", c.result().c_str(), int(getbutton(LEFTMOUSE)));
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[" + std::string(c.want) + ", button 0\\]");
  }
  EXPECT_EXIT(
      {
        CeSetEditMode(e_, CeModeMove);
        replay(ToPixel(10, 5), ToPixel(12.4f, 3), true);
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "event script ended");
}

}  // namespace
