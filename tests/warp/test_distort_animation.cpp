// The distort module's animation: the transport rows against keys, a drag kept across frame
// changes, undo after one, the frame fields' keypad reasons, one frame in all, the time line's
// marks, the curve editor's edit-mode map, unkeying without a key, playback stopped by a
// press, and a held timing curve.
#include <cstring>
#include <functional>

#include "channels/chEdit.h"
#include "channels/channel.h"
#include "shell/menu_draw.h"
#include "tests/warp/distort_fixture.h"

namespace {

class Animation : public DistortFixture {
 protected:
  Animation() : DistortFixture(720, 486) {}

  void SetUp() override {
    DistortFixture::SetUp();
    if (HasFatalFailure()) return;
    WarpMapZero(DistortWarp);
    identity = map();
    DistortFramesNumeric.Value = 25;
    DistortFrameNumeric.Value = 1;
  }
  void TearDown() override {
    DistortSeeChannelsOn = 0;
    DistortInterpCurve = 0;
    DistortFrameNumeric = {{1}, {1}, {10000}, 1.0f};
    DistortFramesNumeric = {{1}, {1}, {10000}, 1.0f};
    DistortFixture::TearDown();
  }

  std::vector<WarpEntry> map() const {
    return {DistortMap, DistortMap + size_t(FrameWidth) * size_t(FrameHeight)};
  }
  // Keys the map shifted right by dx pixels at the frame; the map is left at identity.
  void keyShift(int32_t frame, int32_t dx) {
    WarpMapZero(DistortWarp);
    const size_t n = size_t(FrameWidth) * size_t(FrameHeight);
    for (size_t i = 0; i < n; ++i) DistortMap[i].x = int16_t(DistortMap[i].x + dx * 10);
    DistortFrameNumeric.Value = frame;
    DistortKey();
    WarpMapZero(DistortWarp);
  }
  static int32_t frame() { return DistortFrameNumeric.Value; }

  // A translate press at (300, 200) of the frame area moved dx pixels right and released, with
  // shape 1 a circle of radius 60 about that point (set up at the first press).
  void dragRight(int dx) {
    if (DistortShape1.Count == 0) {
      const float c[2] = {sx(300), sy(200)};
      LassoCircle(&DistortShape1, c, 60);
      DistortMode = 3;
      DistortWeightMode = 7;
    }
    const int16_t x = int16_t(sx(300)), y = int16_t(sy(200));
    pen({{x, y, 1018}, {int16_t(x + dx), y, 1018}, {int16_t(x + dx), y, 0}});
    ASSERT_TRUE(PointerRead());
    DistortPC_Drag();
  }
  // The map's shift at the press point, in map units.
  int32_t shift() const { return DistortMap[at(300, 200)].x - identity[at(300, 200)].x; }
  // How far right shape 1's centre and its point 0 stand from where the circle was drawn, in
  // pixels.
  static void expectOutlineShift(float dx, const char* when) {
    EXPECT_NEAR(DistortShape1.Centre[0] - sx(300), dx, 0.5f) << when;
    EXPECT_NEAR(DistortShape1.Points[0].x - sx(300), dx, 0.5f) << when;
  }

  std::vector<WarpEntry> identity;
};

// Each transport row from a frame, with keys where given and a frame count.
TEST_F(Animation, TransportRowsAsOneTable) {
  struct Case {
    const char* name;
    void (*row)();
    std::vector<int32_t> keys;
    int32_t frames, from, to;
  } cases[] = {
      {"previous key", Distort_PreviousKey, {5, 20}, 25, 12, 5},
      {"next key", Distort_NextKey, {5, 20}, 25, 12, 20},
      {"next key at the last key", Distort_NextKey, {5, 20}, 25, 20, 20},
      {"previous key before the first", Distort_PreviousKey, {5, 20}, 25, 3, 3},
      {"next key beyond the frame count", Distort_NextKey, {40}, 25, 12, 25},
      {"first", Distort_First, {}, 25, 12, 1},
      {"last", Distort_Last, {}, 25, 12, 25},
      {"step back", Distort_StepBackward, {}, 25, 12, 11},
      {"step back at 1", Distort_StepBackward, {}, 25, 1, 1},
      {"step forward", Distort_StepForward, {}, 25, 12, 13},
      {"step forward at the end", Distort_StepForward, {}, 25, 25, 25},
      {"step forward beyond the end", Distort_StepForward, {}, 25, 30, 25},
      {"one frame: first", Distort_First, {}, 1, 1, 1},
      {"one frame: last", Distort_Last, {}, 1, 1, 1},
      {"one frame: step back", Distort_StepBackward, {}, 1, 1, 1},
      {"one frame: step forward", Distort_StepForward, {}, 1, 1, 1},
      {"one frame: previous key", Distort_PreviousKey, {5}, 1, 1, 1},
      {"one frame: next key", Distort_NextKey, {5}, 1, 1, 1},
      {"one frame: forward", Distort_Forward, {}, 1, 1, 1},
      {"one frame: backward", Distort_Backward, {}, 1, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    while (WarpAnimGetFirstKey(DistortWarp) != -1) WarpAnimRemoveKey(DistortWarp, WarpAnimGetFirstKey(DistortWarp));
    DistortFramesNumeric.Value = 40;
    for (int32_t key : k.keys) keyShift(key, key);
    DistortFramesNumeric.Value = k.frames;
    DistortFrameNumeric.Value = k.from;
    k.row();
    EXPECT_EQ(frame(), k.to);
  }
}

// The map follows the frame a row moves to: at a key, that key's map.
TEST_F(Animation, AFrameChangeRebuildsTheMap) {
  keyShift(5, 5);
  keyShift(20, 20);
  DistortFrameNumeric.Value = 12;
  Distort_PreviousKey();
  EXPECT_EQ(DistortMap[at(100, 100)].x, identity[at(100, 100)].x + 50);
  EXPECT_EQ(std::memcmp(DistortMapUndo, DistortMap, identity.size() * sizeof(WarpEntry)), 0);
  EXPECT_EQ(DistortShape1Undo.Count, 0);
  Distort_NextKey();
  EXPECT_EQ(DistortMap[at(100, 100)].x, identity[at(100, 100)].x + 200);
}

// A drag stays in force once across every kind of frame change, without keys, when it was
// keyed and over keys that do not hold it; a later press goes on from it, the outline staying
// over the image, and a new field goes on from the outline where it stands.
TEST_F(Animation, ADragStaysInForceOnceAcrossFrameChanges) {
  struct Case {
    const char* name;
    std::vector<int32_t> keys;  // keyed before the drag, at identity
    bool keyed;                 // the drag keyed at frame 1
  } cases[] = {
      {"no keys", {}, false},
      {"the drag keyed", {}, true},
      {"keys without the drag", {1, 25}, false},
  };
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"step forward", Distort_StepForward},
      {"step back", Distort_StepBackward},
      {"curve editor exposed", [] { DistortEditorExpose(DistortEditor, 0, 0); }},
      {"played forward", Distort_Forward},
      {"last", Distort_Last},
      {"first", Distort_First},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    while (WarpAnimGetFirstKey(DistortWarp) != -1) WarpAnimRemoveKey(DistortWarp, WarpAnimGetFirstKey(DistortWarp));
    for (int32_t key : k.keys) keyShift(key, 0);
    WarpMapZero(DistortWarp);
    DistortFrameNumeric.Value = 1;
    DistortShape1.Count = 0;
    dragRight(20);
    ASSERT_EQ(shift(), 200);
    if (k.keyed) DistortKey();
    for (const auto& [name, change] : changes) {
      change();
      EXPECT_EQ(shift(), 200) << name << ", at frame " << frame();
    }
    dragRight(5);
    EXPECT_EQ(shift(), 250) << "a press after the frame changes";
    expectOutlineShift(25.0f, "a press after the frame changes");
    DistortWeightMode = 7;
    dragRight(5);
    expectOutlineShift(30.0f, "a press with a new field");
  }
}

// A scale or a turn keyed and then pressed again scales or turns the outline on top of the
// keyed one, as the picture is: two scales of 1.5 make 2.25 and two turns of 0.8 add up to
// 1.6, where the two drags were added into one scale of 2 or one turn held to the limit of 1.
TEST_F(Animation, AScaleOrTurnAfterAKeyGoesOnFromTheKeyedOutline) {
  for (const int32_t mode : {2, 4}) {
    SCOPED_TRACE(mode);
    const int32_t drag = mode == 2 ? 200 : 320;
    // One press's move of a point about the centre: a scale of drag / 400 + 1, or the turn of
    // drag / 400 from the sine table.
    const auto once = [&](float& x, float& y) {
      if (mode == 2) {  // the drag is across: the width alone scales
        x *= float(double(drag) / 400.0 + 1.0);
        return;
      }
      const int32_t t = std::clamp(int32_t(double(drag) / 400.0 * 360.0 + 360.0), 0, DistortTableSize - 1);
      const float nx = x * DistortCos[t] - y * DistortSin[t], ny = x * DistortSin[t] + y * DistortCos[t];
      x = nx, y = ny;
    };
    WarpMapZero(DistortWarp);
    const float centre[2] = {sx(300), sy(200)};
    LassoCircle(&DistortShape1, centre, 60);
    std::vector<std::pair<float, float>> expected;
    for (int32_t i = 0; i < DistortShape1.Count; ++i) {
      float x = DistortShape1.Points[i].x - centre[0], y = DistortShape1.Points[i].y - centre[1];
      once(x, y);
      once(x, y);
      expected.emplace_back(x, y);
    }
    DistortMode = mode;
    DistortWeightMode = 7;
    dragRight(drag);
    DistortKey();
    dragRight(drag);
    int32_t off = 0;
    for (int32_t i = 0; i < DistortShape1.Count; ++i)
      off += std::fabs(DistortShape1.Points[i].x - DistortShape1.Centre[0] - expected[size_t(i)].first) > 0.5f ||
             std::fabs(DistortShape1.Points[i].y - DistortShape1.Centre[1] - expected[size_t(i)].second) > 0.5f;
    EXPECT_EQ(off, 0) << "of " << DistortShape1.Count << " points";
  }
}

// Undo after a frame change exchanges the map with the one the change came to and keeps the
// outlines; a second undo brings the drag back, the outlines staying.
TEST_F(Animation, UndoAfterAFrameChangeRestoresOnlyTheMap) {
  keyShift(1, 0);
  keyShift(3, 10);
  DistortFrameNumeric.Value = 1;
  dragRight(20);
  Distort_StepForward();
  const std::vector<WarpEntry> dragged = map();
  const std::vector<WarpEntry> keysAlone(DistortMapUndo, DistortMapUndo + identity.size());
  ASSERT_NE(dragged, keysAlone);
  const LassoShape outline = DistortShape1;
  ASSERT_GT(outline.Count, 0);
  for (const auto& [name, want] : {std::pair{"undo", &keysAlone}, std::pair{"undo again", &dragged}}) {
    SCOPED_TRACE(name);
    DistortUndo();
    EXPECT_EQ(map(), *want);
    ASSERT_EQ(DistortShape1.Count, outline.Count);
    EXPECT_EQ(std::memcmp(DistortShape1.Points, outline.Points, size_t(outline.Count) * sizeof(LassoPointRecord)), 0);
    EXPECT_EQ(DistortShape2.Count, 0);
  }
}

// The frame field: opening sets its maximum; a drag limits the frame and at its end brings
// everything to it; a typed frame is only limited and stored. The frame-count field limits
// its value and, at a drag's end, gives the timing channel its default keys.
TEST_F(Animation, TheFrameFieldsReasons) {
  keyShift(1, 0);
  keyShift(10, 10);
  DistortFrameNumeric.Value = 1;
  Distort_NC_Frame(0);
  EXPECT_EQ(DistortFrameNumeric.Max, 25);

  struct Case {
    const char* name;
    int32_t typed, reason, frame;
    bool applied;
  } cases[] = {
      {"dragged to 7", 7, 2, 7, true},
      {"typed 7", 7, 3, 7, false},
      {"a drag step to 7", 7, 1, 7, false},
      {"typed beyond the count", 40, 3, 25, false},
      {"typed 0", 0, 3, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WarpMapZero(DistortWarp);
    DistortFrameNumeric.Value = k.typed;
    Distort_NC_Frame(k.reason);
    EXPECT_EQ(frame(), k.frame);
    const bool identityMap = std::memcmp(DistortMap, identity.data(), identity.size() * sizeof(WarpEntry)) == 0;
    EXPECT_EQ(identityMap, !k.applied);
    if (k.applied) {
      EXPECT_GT(DistortMap[at(100, 100)].x, identity[at(100, 100)].x);
    }
  }

  ChClear(DistortTimeChannel);
  for (auto [typed, want] : {std::pair{0, 1}, std::pair{20000, 10000}, std::pair{30, 30}}) {
    DistortFramesNumeric.Value = typed;
    Distort_NC_Frames(3);
    EXPECT_EQ(DistortFramesNumeric.Value, want);
  }
  EXPECT_EQ(ChGetSize(DistortTimeChannel), 0);
  Distort_NC_Frames(2);
  EXPECT_EQ(ChGetSize(DistortTimeChannel), 2);
  EXPECT_EQ(ChGetInterpolatedValue(DistortTimeChannel, 30.0f), 30.0f);
}

// The time line's marks: one per key in the key colour, then the current frame; with one
// frame in all every mark stands at the left edge.
TEST_F(Animation, TimeLineMarks) {
  struct Case {
    const char* name;
    int32_t frames, frame;
    std::vector<int32_t> keys;
    std::vector<int32_t> xs;  // the marks' left edges from the strip's left
  } cases[] = {
      {"25 frames", 25, 13, {1, 25}, {0, 1197, 598}},
      {"one frame", 1, 1, {1}, {0, 0}},
      {"one frame, the frame beyond", 1, 4, {}, {0}},
  };
  ButtonCanvasLeft = 40, ButtonCanvasRight = 1240, ButtonCanvasBottom = 180, ButtonCanvasTop = 200;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    while (WarpAnimGetFirstKey(DistortWarp) != -1) WarpAnimRemoveKey(DistortWarp, WarpAnimGetFirstKey(DistortWarp));
    DistortFramesNumeric.Value = 25;
    for (int32_t key : k.keys) keyShift(key, 1);
    DistortFramesNumeric.Value = k.frames;
    DistortFrameNumeric.Value = k.frame;
    std::vector<irisgl::GLCall> log;
    irisgl::setCallLog(&log);
    Distort_DisplayTimeLine();
    irisgl::setCallLog(nullptr);
    std::vector<int32_t> xs;
    std::vector<double> colours;
    for (const irisgl::GLCall& c : log) {
      if (c.name == "rectf") {
        xs.push_back(int32_t(c.args[0]) - 40);
        EXPECT_EQ(c.args[2] - c.args[0], 4);
        EXPECT_EQ(c.args[1], 180);
        EXPECT_EQ(c.args[3], 200);
      }
      if (c.name == "cpack") colours.push_back(c.args[0]);
    }
    EXPECT_EQ(xs, k.xs);
    ASSERT_FALSE(colours.empty());
    EXPECT_EQ(colours.front(), double(0xFF567DDDu));
  }
}

// Each entry of the edit-mode row and the curve editor's mode it sets.
TEST_F(Animation, TheEditModeMap) {
  const int32_t want[] = {0, 1, 2, 4, 5, 7, 8, 6, 9, 10, 11, 0, 0};
  for (int32_t i = 0; i < 13; ++i) {
    DistortChannelModeValue = i == 12 ? -1 : i;
    DistortChannelModeChanged();
    EXPECT_EQ(CeGetEditMode(DistortEditor), want[i]) << i;
  }
  DistortChannelModeValue = 0;
  DistortChannelModeChanged();
}

// Unkeying a frame without a key rings the bell and leaves the keys; with one, it is silent.
TEST_F(Animation, UnkeyWithoutAKeyRingsTheBell) {
  keyShift(5, 5);
  DistortFrameNumeric.Value = 6;
  EXPECT_EQ(bells(DistortUnKey), 1);
  EXPECT_NE(GetKey(DistortWarp, 5), nullptr);
  DistortFrameNumeric.Value = 5;
  EXPECT_EQ(bells(DistortUnKey), 0);
  EXPECT_EQ(GetKey(DistortWarp, 5), nullptr);
}

// Playback runs once through the frames and comes back to its start; a press stops it early,
// and it comes back all the same.
TEST_F(Animation, PlaybackReturnsToItsStart) {
  DistortFramesNumeric.Value = 10;
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "whole");
    DistortFrameNumeric.Value = 4;
    std::vector<int32_t> shown;
    int reads = 0;
    ScriptedPen::beforeRead = [&] {
      shown.push_back(frame());
      if (stop && ++reads == 4) pen({{5, 5, 1018}});
    };
    Distort_Forward();
    ScriptedPen::beforeRead = nullptr;
    ScriptedPen::script.clear();
    EXPECT_EQ(frame(), 4);
    // The frames shown, read before each step: 4 (the wait for the pen) then 4, 5 ... 10, 1 ... 3.
    const std::vector<int32_t> whole = {4, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3};
    if (!stop) EXPECT_TRUE(std::equal(whole.begin(), whole.end(), shown.begin())) << shown.size();
    else EXPECT_LT(std::count(shown.begin(), shown.end(), 10), 1);
  }
  DistortFrameNumeric.Value = 2;
  Distort_Backward();
  EXPECT_EQ(frame(), 2);
}

// With the timing channel on, its two default keys give every frame its own time; a curve
// held at one value shows the same warp over the hold, blended between the keys.
TEST_F(Animation, AHeldTimingCurve) {
  DistortFramesNumeric.Value = 10;
  keyShift(1, 0);
  keyShift(10, 18);
  DistortSeeChannelsOn = 1;
  DistortInterpCurve = 1;
  ChClear(DistortTimeChannel);
  DistortTimeDefaults();
  EXPECT_EQ(DistortTimeAt(4.0f), 4.0f);

  ChClear(DistortTimeChannel);
  ChSetInterpType(DistortTimeChannel, 1);
  for (float f : {1.0f, 10.0f}) {
    ChSetValue(DistortTimeChannel, 4.0f);
    ChKey(DistortTimeChannel, f, 1);
  }
  std::vector<WarpEntry> first;
  for (int32_t f = 1; f <= 10; ++f) {
    SCOPED_TRACE(f);
    DistortFrameNumeric.Value = f;
    Distort_Interp(1);
    if (f == 1) first = map();
    else EXPECT_EQ(std::memcmp(first.data(), DistortMap, first.size() * sizeof(WarpEntry)), 0);
  }
  // Time 4 of 1 ... 10 is a third of the way: 6 pixels.
  EXPECT_EQ(first[at(100, 100)].x - identity[at(100, 100)].x, 60);
  ChSetInterpType(DistortTimeChannel, DistortChannelInterpValue);
}

}  // namespace
