// The composite's viewer and editor interaction: snapping, channel drags in the viewer (crop
// only outside the result view, the partner's proportional move under Alt, one undo copy per
// drag), hidden motion paths, hot keys and view keys, the channel modes, the value entry's key
// modes and its pressure drag, and keying the selected leaves.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/irisgl/calllog.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "shell/keyboard.h"
#include "shell/numeric.h"
#include "shell/viewer.h"
#include "tests/dve/composite_fixture.h"

namespace {

class CompositeInteractionTest : public CompositeFixture {
 protected:
  void TearDown() override {
    for (Device d : {Device(LEFTALTKEY), Device(RIGHTALTKEY), Device(LEFTCTRLKEY), Device(11), Device(12)})
      hold(d, false);
    KeyboardCheckStatus();
    CompGridSnap = 0;
    CeSetEditMode(CompEditor, 0);
    CompositeFixture::TearDown();
  }
  static void hold(Device d, bool on) { irisgl::detail::pushEvent(d, on ? 1 : 0); }

  // A press at (x, y) that the menu engine has read, moves by the given steps, then the
  // release; `run` is the handler the press reaches. Answers the pointer's total movement.
  static std::pair<int, int> drag(std::initializer_list<std::pair<int, int>> steps, void (*run)(),
                                  int16_t raw = 800) {
    int16_t x = 100, y = 100;
    ScriptedPen::script.clear();
    pen({{x, y, raw}});
    PointerRead();
    pen({{x, y, raw}});  // still pressed where it began, as a handler's first read finds it
    const int x0 = PointerX, y0 = PointerY;
    // Each place comes three times: the redraws between the drag's reads may take a sample.
    for (const auto& [dx, dy] : steps) {
      x = int16_t(x + dx), y = int16_t(y + dy);
      pen({{x, y, raw}, {x, y, raw}, {x, y, raw}});
    }
    pen({{x, y, 0}});
    run();
    return {PointerX - x0, PointerY - y0};
  }
};

TEST_F(CompositeInteractionTest, SnapRoundsHalvesUpAndNegativesDown) {
  CompGridSnap = 1;
  CompGridSizeNumeric.Value = 50;
  struct Case {
    float in, out;
  } cases[] = {{-25, 0}, {-26, -50}, {24, 0}, {25, 50}, {60, 50}, {-75, -100}};
  for (const Case& c : cases) {
    float x = c.in, y = c.in;
    CompSnap(&x, &y);
    EXPECT_FLOAT_EQ(x, c.out) << c.in;
    EXPECT_FLOAT_EQ(y, c.out) << c.in;
  }
  // Coordinates far beyond the integer range (camera and layer translations are unbounded)
  // stay where they are, to the float's precision, on the grid and under Alt.
  const auto snapsInPlace = [](float step) {
    for (float in : {3e10f, -3e10f, 1e30f, -1e30f}) {
      float x = in, y = in;
      CompSnap(&x, &y);
      const float tolerance = std::max(step, std::fabs(in) * 1e-6f);
      EXPECT_NEAR(x, in, tolerance) << in << " step " << step;
      EXPECT_NEAR(y, in, tolerance) << in << " step " << step;
    }
  };
  CompGridSizeNumeric.Value = 10;
  snapsInPlace(10);
  // Alt snaps to whole pixels, Ctrl with Alt to tens, whatever the grid.
  hold(LEFTALTKEY, true);
  snapsInPlace(1);
  float x = 24.4f, y = -0.6f;
  CompSnap(&x, &y);
  EXPECT_FLOAT_EQ(x, 24);
  EXPECT_FLOAT_EQ(y, -1);
  hold(LEFTCTRLKEY, true);
  x = 24, y = -26;
  CompSnap(&x, &y);
  EXPECT_FLOAT_EQ(x, 20);
  EXPECT_FLOAT_EQ(y, -30);
  // No snap at all without the grid snap and without Alt.
  hold(LEFTALTKEY, false);
  hold(LEFTCTRLKEY, false);
  CompGridSnap = 0;
  x = 24.4f;
  CompSnap(&x, &y);
  EXPECT_FLOAT_EQ(x, 24.4f);
}

TEST_F(CompositeInteractionTest, OutsideTheResultViewOnlyCropChannelsDrag) {
  CompDisplayMode = 0;
  ChannelStruct* rotate = channel("object/rotate");
  CeSetCurrentChannel(CompEditor, rotate);
  drag({{10, 0}, {5, 5}}, CompPointerControl);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(rotate), 0);
  EXPECT_EQ(ChGetSize(rotate), 0);

  ChannelStruct *left = channel("object/crop/left"), *bottom = channel("object/crop/bottom");
  CeSetCurrentChannel(CompEditor, left);
  const auto [dx, dy] = drag({{4, 0}, {3, 2}, {1, 3}}, CompPointerControl);
  ASSERT_NE(dx, 0);
  ASSERT_NE(dy, 0);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(left), float(dx));
  EXPECT_FLOAT_EQ(ChGetCurrentValue(bottom), float(dy));
  EXPECT_EQ(ChGetSize(left), 1);  // auto-key
  // Three movements, one undo copy: the undo goes back to before the drag.
  CeUndoChannel(CompEditor);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(left), 0);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(bottom), 0);
}

// The crop box drawn is the one the crop channels set, in crop mode 1 and in mode 2 without a
// back (the matte's extent of an earlier render is no part of it).
TEST_F(CompositeInteractionTest, TheCropBoxDrawnFollowsTheCropChannels) {
  const int32_t keptEdge = CompEdgeMode, keptBack = CompBackMode;
  ChSetValue(channel("object/crop/left"), 4);
  ChSetValue(channel("object/crop/bottom"), 6);
  ChSetValue(channel("object/crop/right"), 50);
  ChSetValue(channel("object/crop/top"), 40);
  int16_t x0, y0, x1, y1;
  ViewingImageToWindow(4, 6, &x0, &y0);
  ViewingImageToWindow(50, 40, &x1, &y1);
  for (const int32_t edge : {1, 2}) {
    SCOPED_TRACE(edge);
    CompEdgeMode = edge, CompBackMode = 0;
    CompositeRender->extentX0 = 0, CompositeRender->extentX1 = 63;  // a stale extent
    CompositeRender->extentY0 = 0, CompositeRender->extentY1 = 47;
    std::vector<irisgl::GLCall> calls;
    irisgl::setCallLog(&calls);
    CompDrawCropBox();
    irisgl::setCallLog(nullptr);
    std::vector<std::vector<double>> rects;
    for (const auto& c : calls)
      if (c.name == "rect") rects.push_back(c.args);
    EXPECT_EQ(rects, (std::vector<std::vector<double>>{{double(x0), double(y0), double(x1), double(y1)}}));
  }
  CompEdgeMode = keptEdge, CompBackMode = keptBack;
}

TEST_F(CompositeInteractionTest, ScaleXUnderAltMovesItsPartnerInProportion) {
  CeSetEditMode(CompEditor, 11);  // no viewer edit takes the press
  ChannelStruct *sx = channel("object/scale/x"), *sy = channel("object/scale/y");
  CeSetCurrentChannel(CompEditor, sx);
  for (bool alt : {true, false}) {
    ChSetValue(sx, 100);
    ChSetValue(sy, 50);
    hold(LEFTALTKEY, alt);
    const auto [dx, dy] = drag({{6, 2}, {4, 2}}, CompPointerControl);
    ASSERT_NE(dx, 0);
    const float xMove = ChGetCurrentValue(sx) - 100, yMove = ChGetCurrentValue(sy) - 50;
    EXPECT_FLOAT_EQ(xMove, dx * 0.5f) << alt;
    // Under Alt y keeps the 2:1 ratio; without it follows the vertical movement.
    if (alt) EXPECT_NEAR(yMove, xMove * 0.5f, 1e-4) << alt;
    else EXPECT_FLOAT_EQ(yMove, dy * 0.5f);
  }
}

TEST_F(CompositeInteractionTest, HiddenSpeedChannelsHideThePathsFromEveryPick) {
  const float p[2] = {0, 0};
  ChPathAddKey(CompPaths[0], 1, p);
  ChPathAddKey(CompPaths[1], 1, p);
  // Both translate groups collapsed (as after the build): no pick, whatever the pointer.
  EXPECT_EQ(CompPickPathHandle(), 0);
  EXPECT_EQ(CompPickPath(), 0);
  // An add press still runs, and adds nothing while the current path is off.
  CompPathModes[0] = 0;
  CeSetEditMode(CompEditor, 1);
  pen({{100, 100, 800}});
  PointerRead();
  pen({{100, 100, 0}});
  EXPECT_EQ(CompViewEdit(), 1);
  EXPECT_EQ(ChPathGetSize(CompPaths[0]), 1);
}

// A path dragged from a press on its line, with no key picked, moves whole, as one with a
// picked key does; only a picked key is selected.
TEST_F(CompositeInteractionTest, ADraggedPathMovesWholeWithOrWithoutAPickedKey) {
  for (int32_t picked : {-1, 1}) {
    SCOPED_TRACE(picked);
    ChPathStruct* path = CompPaths[1];
    ChPathClear(path);
    const float a[2] = {0, 0}, b[2] = {40, 20};
    ChPathAddKey(path, 1, a);
    ChPathAddKey(path, 10, b);
    CompCurrentPath = 1;
    CompPickedKey = picked, CompPickedPart = picked < 0 ? 0 : 1;
    drag({{10, 0}, {5, 5}}, CompDragPath);
    ChPathKeyStruct *first = ChPathGetKeyByIndex(path, 0), *second = ChPathGetKeyByIndex(path, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->pos[0], 0.0f) << "the path did not move";
    EXPECT_FLOAT_EQ(second->pos[0] - first->pos[0], 40.0f);
    EXPECT_FLOAT_EQ(second->pos[1] - first->pos[1], 20.0f);
    EXPECT_EQ(ChPathKeyGetSelected(first), 0);
    EXPECT_EQ(ChPathKeyGetSelected(second), picked == 1 ? 1 : 0);
  }
}

TEST_F(CompositeInteractionTest, HotKeysAndViewKeysSwitchModesAndViews) {
  CompActive = 0;
  hold(Device(11), true);
  CompIdle();
  EXPECT_EQ(CompChannelMode, 1);
  EXPECT_EQ(CeGetEditMode(CompEditor), 1);
  hold(Device(12), true);  // two hot keys at once leave the mode
  CompIdle();
  EXPECT_EQ(CompChannelMode, 1);
  hold(Device(11), false);
  CompIdle();
  EXPECT_EQ(CompChannelMode, 3);
  EXPECT_EQ(CeGetEditMode(CompEditor), 3);

  CompViewKeyEvent(147);
  EXPECT_EQ(CompDisplayMode, 1);
  CompViewKeyEvent(150);
  EXPECT_EQ(CompDisplayMode, 1);
  CompViewKeyEvent(149);
  EXPECT_EQ(CompDisplayMode, 3);
}

TEST_F(CompositeInteractionTest, ChannelModesChooseTheEditorsEditModes) {
  const int32_t expected[12] = {0, 1, 2, 3, 4, 5, 7, 8, 6, 9, 10, 11};
  for (int32_t m = 0; m < 12; ++m) {
    CompChannelMode = m;
    CompApplyChannelMode();
    EXPECT_EQ(CeGetEditMode(CompEditor), expected[m]) << m;
  }
  CompChannelMode = 12;
  CompApplyChannelMode();
  EXPECT_EQ(CeGetEditMode(CompEditor), 11);
}

TEST_F(CompositeInteractionTest, KeypadKeyModesScaleFramesAndOffsetValues) {
  ChannelStruct* rotate = channel("object/rotate");
  CeSetCurrentChannel(CompEditor, rotate);
  const auto keysOf = [rotate] {
    std::vector<std::pair<float, float>> k;
    for (int32_t i = 0; i < ChGetSize(rotate); ++i) {
      const ChKeyStruct* key = ChGetKeyFromIndex(rotate, i);
      k.emplace_back(ChKeyGetFrame(key), ChGetInterpolatedValue(rotate, ChKeyGetFrame(key)));
    }
    return k;
  };
  const auto enter = [](int32_t mode, float amount) {
    CompChannelMode = mode;
    CompValueEntered(NUMERIC_OPENED);
    CompValueNumeric.FloatValue = amount;
    CompValueEntered(NUMERIC_UPDATED);
    CompValueEntered(NUMERIC_ENDED);
  };
  const auto reset = [rotate] {
    ChClear(rotate);
    ChSetValue(rotate, 10);
    ChKey(rotate, 3, 1);
    ChSetValue(rotate, 30);
    ChKey(rotate, 7, 1);
  };
  using Keys = std::vector<std::pair<float, float>>;
  reset();
  enter(6, 2);  // key frames doubled about the first key
  EXPECT_EQ(keysOf(), (Keys{{3, 10}, {11, 30}}));
  reset();
  enter(8, 10);  // key values offset
  EXPECT_EQ(keysOf(), (Keys{{3, 20}, {7, 40}}));
  reset();
  enter(7, 0.5f);  // key values scaled
  EXPECT_EQ(keysOf(), (Keys{{3, 5}, {7, 15}}));
  reset();
  enter(6, 0);  // an amount of 0 changes nothing
  EXPECT_EQ(keysOf(), (Keys{{3, 10}, {7, 30}}));
  // In the other modes the entry sets the value and keys it at the current frame.
  reset();
  CeSetCurrentFrame(CompEditor, 5);
  enter(0, 55);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(rotate), 55);
  EXPECT_EQ(ChGetSize(rotate), 3);
  // The whole entry made one undo copy.
  CeUndoChannel(CompEditor);
  EXPECT_EQ(ChGetSize(rotate), 2);
}

// On a group the key modes act on all its leaves: the frames scale about the group's earliest
// key, whichever leaf holds it, and the values scale or move on every leaf.
TEST_F(CompositeInteractionTest, KeypadKeyModesOnAGroupActOnEveryLeaf) {
  ChannelStruct *group = channel("object/scale"), *x = channel("object/scale/x"),
                *y = channel("object/scale/y");
  using Keys = std::vector<std::pair<float, float>>;
  const auto setKeys = [](ChannelStruct* leaf, const Keys& keys) {
    ChClear(leaf);
    for (const auto& [frame, value] : keys) {
      ChSetValue(leaf, value);
      ChKey(leaf, frame, 1);
    }
  };
  const auto keysOf = [](ChannelStruct* leaf) {
    Keys k;
    for (int32_t i = 0; i < ChGetSize(leaf); ++i) {
      const ChKeyStruct* key = ChGetKeyFromIndex(leaf, i);
      k.emplace_back(ChKeyGetFrame(key), ChKeyGetValue(key));
    }
    return k;
  };
  struct Case {
    const char* what;
    bool onGroup;
    Keys x, y;            // before the entry
    int32_t mode;
    float amount;
    Keys xAfter, yAfter;
  } cases[] = {
      {"leaf", false, {}, {{10, 50}, {20, 80}}, 6, 2, {}, {{10, 50}, {30, 80}}},
      {"leaf", false, {}, {{10, 50}, {20, 80}}, 7, 2, {}, {{10, 100}, {20, 160}}},
      {"leaf", false, {}, {{10, 50}, {20, 80}}, 8, 10, {}, {{10, 60}, {20, 90}}},
      {"first leaf unkeyed", true, {}, {{10, 50}, {20, 80}}, 6, 2, {}, {{10, 50}, {30, 80}}},
      {"first leaf unkeyed", true, {}, {{10, 50}, {20, 80}}, 7, 2, {}, {{10, 100}, {20, 160}}},
      {"first leaf unkeyed", true, {}, {{10, 50}, {20, 80}}, 8, 10, {}, {{10, 60}, {20, 90}}},
      {"earliest key on the second leaf", true, {{10, 1}, {20, 3}}, {{4, 50}, {8, 80}}, 6, 2,
       {{16, 1}, {36, 3}}, {{4, 50}, {12, 80}}},
      {"earliest key on the second leaf", true, {{10, 1}, {20, 3}}, {{4, 50}, {8, 80}}, 7, 2,
       {{10, 2}, {20, 6}}, {{4, 100}, {8, 160}}},
      {"earliest key on the second leaf", true, {{10, 1}, {20, 3}}, {{4, 50}, {8, 80}}, 8, 10,
       {{10, 11}, {20, 13}}, {{4, 60}, {8, 90}}},
  };
  for (const Case& c : cases) {
    setKeys(x, c.x);
    setKeys(y, c.y);
    CeSetCurrentChannel(CompEditor, c.onGroup ? group : y);
    CompChannelMode = c.mode;
    CompValueEntered(NUMERIC_OPENED);
    CompValueNumeric.FloatValue = c.amount;
    CompValueEntered(NUMERIC_UPDATED);
    CompValueEntered(NUMERIC_ENDED);
    EXPECT_EQ(keysOf(x), c.xAfter) << c.what << ", mode " << c.mode;
    EXPECT_EQ(keysOf(y), c.yAfter) << c.what << ", mode " << c.mode;
  }
}

TEST_F(CompositeInteractionTest, ValueDragStepsGrowWithPressureAndTruncateToNothing) {
  ChannelStruct* rotate = channel("object/rotate");  // drag factor 0.5
  CeSetCurrentChannel(CompEditor, rotate);
  // Light pressure, one-pixel moves: every step truncates to 0.
  drag({{1, 0}, {1, 0}, {1, 0}}, [] { CompValueUpdate(CompEditor); }, 100);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(rotate), 0);
  EXPECT_EQ(ChGetSize(rotate), 0);
  // Full pressure (50): ten pixels give a step of 10 x 50 / 50 / 2 = 5, so 2.5 degrees.
  drag({{10, 0}}, [] { CompValueUpdate(CompEditor); }, 1018);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(rotate), 2.5f);
  EXPECT_EQ(ChGetSize(rotate), 1);
}

TEST_F(CompositeInteractionTest, SetKeyKeysOnlySelectedLeavesAndTheLayerPathInPathMode) {
  ChannelStruct *rotate = channel("object/rotate"), *blur = channel("object/blur"), *x = channel("object/translate/x");
  ChSetSelected(rotate, 1);
  ChSetSelected(x, 1);
  ChSetValue(x, 12);
  CeSetCurrentFrame(CompEditor, 4);
  CompSetKey();
  EXPECT_EQ(ChGetSize(rotate), 1);
  EXPECT_EQ(ChGetSize(blur), 0);
  EXPECT_EQ(ChGetSize(x), 0);  // the path takes the key
  ASSERT_EQ(ChPathGetSize(CompPaths[0]), 1);
  EXPECT_FLOAT_EQ(ChPathGetFirstKey(CompPaths[0])->pos[0], 12);
}

TEST_F(CompositeInteractionTest, PasteWithAnEmptyBufferRingsTheBell) {
  static int rings = 0;
  rings = 0;
  CompBell = [] { ++rings; };
  CeSetCurrentChannel(CompEditor, channel("object/rotate"));
  CompPasteChannel();
  CompBell = ringbell;
  EXPECT_EQ(rings, 1);
}

}  // namespace
