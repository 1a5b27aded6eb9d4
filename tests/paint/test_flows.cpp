// Pointer flows with a scripted pen: the line flow's samples and its hand-back to the pen flow,
// the fixed pressure of Alt + S, random dabs, the column sweep, and recorded pen strokes with
// their replay.
#include <gtest/gtest.h>

#include "paint/canvas.h"
#include "paint/canvas_loop.h"
#include "paint/controls.h"
#include "paint/flows.h"
#include "paint/stroke.h"
#include "paint/stroke_list.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "tests/paint/pen_fixture.h"
#include "tests/support/offscreen.h"

namespace {

using paint_test::Keep;
using paint_test::ScriptedPen;

class Flows : public paint_test::PenFixture {
 protected:
  Keep<int16_t> kix{PaintImageBufferX}, kixx{PaintImageBufferXX}, kiy{PaintImageBufferY}, kiyy{PaintImageBufferYY};
  Keep<int32_t> kt{PaintAutoType}, ku{PaintAutoUser}, ki{autoPaintInteractive}, ko{PaintAutoPlayOffset},
      ksize{BrushSizeNumeric.Value}, kpr{BrushPressureNumeric.Value};
  Keep<NumericRecord> kr{PaintAutoRandom};

  void SetUp() override {
    PenFixture::SetUp();
    PaintImageBufferX = 100, PaintImageBufferXX = 299, PaintImageBufferY = 50, PaintImageBufferYY = 149;
    autoPaintInteractive = 0;
  }
  void TearDown() override { p_disposeAllStrokes(&autoPaintStrokes, 0); }
};

TEST_F(Flows, ALineOfThreeSamplesEndsOnTheFourthAndGivesThePenBack) {
  CumulativeX = 400, CumulativeY = 200, IncX = 8, IncY = -4, FloatLinePressure = 0.75f;
  PointerX = 100, PointerY = 50;
  Samples = 3;
  PointerFlowFunction = PointerFlowLine;
  const int want[] = {1, 1, 1, 0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(PointerFlowFunction(), want[i]);
    if (i < 3) {
      EXPECT_EQ(PointerX, 100 + 2 * (i + 1));
      EXPECT_EQ(PointerY, 50 - (i + 1));
      EXPECT_EQ(PointerDeltaX, 2);
      EXPECT_FLOAT_EQ(FloatPointerPressure, 0.75f);
    }
  }
  EXPECT_EQ(PointerFlowFunction, PointerFlowPaint);
  EXPECT_EQ(PointerPressureOn, 0);
}

TEST_F(Flows, AltAndSFixThePressureAndAnyOtherKeyUndoesIt) {
  BrushPressureNumeric.Value = 40;
  struct Case {
    int32_t keys;
    float want;
  } cases[] = {{0x4004, 0.4f}, {0x4004 | 0x2, 0.25f}, {0x4004 | 0x1, 0.25f}, {0, 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    KeyboardStatus = c.keys;
    ScriptedPen::script = {{120, 60, 250}};
    EXPECT_EQ(PointerFlowPaint(), 1);
    EXPECT_NEAR(FloatPointerPressure, c.want, 0.005);
  }
  // The pen up stays up under the override.
  KeyboardStatus = 0x4004;
  ScriptedPen::script = {{120, 60, 0}};
  EXPECT_EQ(PointerFlowPaint(), 0);
}

TEST_F(Flows, RandomDabsGiveTheirCountInsideTheImageWithSmallDeltas) {
  PaintAutoType = 1;
  PaintAutoRandom.Value = 2000;
  p_autoPaintStart(0, 1.0f, 0);
  EXPECT_EQ(PointerFlowFunction, PointerAutoFlow);
  int samples = 0;
  while (PointerFlowFunction()) {
    ++samples;
    ASSERT_GE(PointerX, PaintImageBufferX);
    ASSERT_LE(PointerX, PaintImageBufferXX);
    ASSERT_GE(PointerY, PaintImageBufferY);
    ASSERT_LE(PointerY, PaintImageBufferYY);
    ASSERT_GE(PointerDeltaX, -3);
    ASSERT_LE(PointerDeltaX, 3);
    ASSERT_GE(PointerDeltaY, -3);
    ASSERT_LE(PointerDeltaY, 3);
    ASSERT_GE(PointerDirection, 0);
    ASSERT_LE(PointerDirection, 359);
    ASSERT_LE(samples, 2000);
  }
  EXPECT_EQ(samples, 2000);
  EXPECT_EQ(autoPaintRunning, 0);
  EXPECT_EQ(PointerFlowFunction, PointerFlowPaint);
}

TEST_F(Flows, TheColumnSweepStopsAtOnceWhenTheBrushIsLargerAndPaintsOneNarrowColumn) {
  PaintAutoType = 0;
  BrushSizeNumeric.Value = 300;  // wider and higher than the 200 x 100 image
  p_autoPaintStart(0, 1.0f, 0);
  EXPECT_EQ(PointerFlowFunction(), 0);
  EXPECT_EQ(autoPaintRunning, 0);
  // Narrower than the brush but taller: one column of samples a quarter brush apart.
  PaintImageBufferYY = 449;  // 400 high
  p_autoPaintStart(0, 1.0f, 0);
  int samples = 0;
  while (PointerFlowFunction()) {
    EXPECT_EQ(PointerX, PaintImageBufferX);
    ++samples;
    ASSERT_LT(samples, 100);
  }
  EXPECT_EQ(samples, 4);
}

TEST_F(Flows, RecordedStrokesReplayWithAnEndBetweenThemAndRecordingStopsOutside) {
  Keep<uint16_t> krate{PointerInterpolateRate};
  PointerInterpolateRate = 0;  // the pen's samples as they come
  PaintAutoType = 2;
  PaintAutoUser = 0;
  // The start waits for the pen up and then down; two strokes of three points follow, then a
  // press 51 pixels left of the image ends the recording.
  ScriptedPen::script = {{150, 60, 0}, {150, 60, 1000}, {150, 60, 1000}, {151, 60, 1000}, {152, 61, 500}, {152, 61, 0},
                         {200, 90, 1000}, {202, 90, 1000}, {204, 92, 1000}, {204, 92, 0},
                         {49, 90, 1000}, {49, 90, 0}};
  p_autoPaintStart(0, 1.0f, 0);
  int calls = 0;
  while (autoPaintRunning && calls < 50) {
    PointerFlowFunction();
    ++calls;
  }
  EXPECT_EQ(autoPaintRunning, 0);
  ASSERT_EQ(p_countStrokes(autoPaintStrokes, 1), 2);
  EXPECT_EQ(p_countStrokePoints(autoPaintStrokes), 6);
  int16_t x = 0, y = 0, p = 0, d = 0;
  p_getStrokeShortPoint(autoPaintStrokes, 3, &x, &y, &p, &d);
  EXPECT_EQ(x, 152 * 4);
  EXPECT_EQ(p, 25);

  // Play: each stroke's first point as the start, then its points; 0 between the strokes.
  PaintAutoUser = 1;
  PaintAutoPlayOffset = 0;
  p_autoPaintStart(0, 1.0f, 1);
  EXPECT_EQ(PointerX, 150);
  std::vector<int> results;
  std::vector<int16_t> xs;
  for (int i = 0; i < 12 && PointerFlowFunction == PointerAutoFlow; ++i) {
    results.push_back(PointerFlowFunction());
    xs.push_back(PointerX);
    if (!autoPaintRunning) break;
  }
  // After the last stroke the flow ends the pass at its next call.
  EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 0, 1, 1, 1, 0, 0}));
  EXPECT_EQ(xs, (std::vector<int16_t>{150, 151, 152, 200, 200, 202, 204, 204, 204}));
}

TEST_F(Flows, ReplayFromThePenIsShiftedByThePenPosition) {
  PaintStroke* s = p_allocateStroke(4, 1);
  ASSERT_NE(s, nullptr);
  autoPaintStrokes = s;
  p_addStrokeShortPoint(s, 400, 200, 50, 0);
  p_addStrokeShortPoint(s, 440, 200, 50, 0);
  PaintAutoType = 2;
  PaintAutoUser = 1;
  PaintAutoPlayOffset = 1;
  PointerX = 130, PointerY = 70;
  p_autoPaintStart(0, 1.0f, 0);
  EXPECT_EQ(PointerX, 130);
  EXPECT_EQ(PointerY, 70);
  EXPECT_EQ(PointerFlowFunction(), 1);
  EXPECT_EQ(PointerX, 130);
  EXPECT_EQ(PointerFlowFunction(), 1);
  EXPECT_EQ(PointerX, 140);
  EXPECT_EQ(PointerDeltaX, 10);
}

TEST_F(Flows, FortyThousandRecordedPointsKeepTheirCount) {
  PaintStroke* s = p_allocateStroke(4, 1);
  ASSERT_NE(s, nullptr);
  autoPaintStrokes = s;
  for (int i = 0; i < 40000; ++i) p_addStrokeShortPoint(s, int16_t(400 + i % 400), 200, 50, 0);
  PaintAutoType = 2;
  PaintAutoUser = 1;
  PaintAutoPlayOffset = 0;
  p_autoPaintStart(0, 1.0f, 1);
  int samples = 0;
  while (PointerFlowFunction()) ++samples;
  EXPECT_EQ(samples, 40000);
}

}  // namespace

namespace {

// Without a pen the pen flow reads the mouse: 10 for the left button, 20 for the middle, 40
// for the right, at most 50; full pressure takes the left and right buttons together.
class MouseFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gid_ = OffscreenWindowOpen(400, 300, "mouse");
    keptOpen_ = PointerTabletOpen;
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return nullptr; };
    PointerDevice = -1;
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerTabletOpen = keptOpen_;
    PointerNap = sginap;
    winclose(gid_);
  }
  void TearDown() override {
    for (Device b : {LEFTMOUSE, MIDDLEMOUSE, RIGHTMOUSE}) irisgl::detail::pushEvent(b, 0);
  }
  Keep<int32_t> kk{KeyboardStatus};
  Keep<int32_t (*)()> kf{PointerFlowFunction};
  static inline int32_t gid_ = 0;
  static inline std::unique_ptr<PointerTablet> (*keptOpen_)(const char*) = nullptr;
};

TEST_F(MouseFlow, TheButtonsGiveThePressureAndLeftWithRightIsFull) {
  struct Case {
    short left, middle, right;
    float pressure;
  } cases[] = {{1, 0, 0, 0.2f}, {0, 1, 0, 0.4f}, {0, 0, 1, 0.8f}, {1, 0, 1, 1.0f}, {1, 1, 1, 1.0f}, {0, 0, 0, 0.0f}};
  KeyboardStatus = 0;
  irisgl::detail::pushEvent(MOUSEX, 150);
  irisgl::detail::pushEvent(MOUSEY, 120);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + std::to_string(c.middle) + std::to_string(c.right));
    irisgl::detail::pushEvent(LEFTMOUSE, c.left);
    irisgl::detail::pushEvent(MIDDLEMOUSE, c.middle);
    irisgl::detail::pushEvent(RIGHTMOUSE, c.right);
    EXPECT_EQ(PointerFlowPaint(), c.pressure > 0 ? 1 : 0);
    EXPECT_FLOAT_EQ(FloatPointerPressure, c.pressure);
    EXPECT_EQ(PointerX, 150);
    EXPECT_EQ(PointerY, 120);
  }
}

}  // namespace
