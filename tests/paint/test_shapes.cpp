// Lines and shapes painted with the brush: the samples of a straight line at each rate, the
// point list's replay, and the shape painters driven by a scripted pen with the brush loop's
// samples collected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <cstdlib>
#include <vector>

#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/canvas.h"
#include "paint/canvas_dispatch.h"
#include "paint/controls.h"
#include "paint/entry.h"
#include "paint/flows.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/runs.h"
#include "paint/shapes.h"
#include "paint/show.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/pen_fixture.h"

namespace {

using paint_test::Keep;
using paint_test::PenSample;
using paint_test::ScriptedPen;

class Shapes : public paint_test::PenFixture {
 protected:
  Keep<int32_t> krate{BrushRateNumeric.Value}, kpr{BrushPressureNumeric.Value};
  Keep<PaintPointListRecord> klist{PaintPointList};

  void SetUp() override {
    PenFixture::SetUp();
    PointerFlowFunction = PointerFlowPaint;
    PaintPointList.count = PaintPointList.index = 0;
  }
};

struct Sampled {
  int16_t x, y, subX, subY;
  float pressure;
};

struct P2 {
  int16_t x, y;
};

// Runs the installed flow to its end as the brush loop does, keeping every painted sample.
std::vector<Sampled> drain() {
  std::vector<Sampled> out;
  for (int guard = 0; guard < 100000 && PointerFlowFunction(); ++guard)
    out.push_back({PointerX, PointerY, PointerSubX, PointerSubY, FloatPointerPressure});
  return out;
}

TEST_F(Shapes, LineSamplesFollowTheRateAndEndOnTheLastEnd) {
  struct Case {
    int16_t x1, y1, x2, y2;
    int32_t rate;
  } cases[] = {
      {10, 20, 110, 20, 100},  // 100 pixels at rate 100: a sample a pixel
      {10, 20, 110, 20, 90},   // 400 / 14
      {50, 50, 20, 90, 60},    // backwards, taller than wide
      {0, 0, 1, 0, 100},       // 4 quarter pixels, one sample
      {0, 0, 3, 2, 90},        // 12 quarter pixels < 14: none
      {7, 7, 7, 7, 100},       // one point
      {300, 10, 5, 250, 1},    // the slowest rate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2 << " rate " << c.rate);
    BrushRateNumeric.Value = c.rate;
    PointerFlowFunction = PointerFlowPaint;
    const int32_t want = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) * 4 / (104 - c.rate);
    PaintLineOnCanvas(c.x1, c.y1, c.x2, c.y2, 40);
    if (want == 0) {
      EXPECT_EQ(PointerFlowFunction, PointerFlowPaint);
      continue;
    }
    EXPECT_EQ(PointerFlowFunction, PointerFlowLine);
    EXPECT_EQ(PointerX, c.x1);
    EXPECT_EQ(PointerY, c.y1);
    const std::vector<Sampled> s = drain();
    ASSERT_EQ(int32_t(s.size()), want);
    EXPECT_NEAR(s.back().subX, c.x2 * 4, 1);
    EXPECT_NEAR(s.back().subY, c.y2 * 4, 1);
    for (const Sampled& p : s) EXPECT_FLOAT_EQ(p.pressure, 0.8f);
    EXPECT_EQ(PointerFlowFunction, PointerFlowPaint);
  }
  BrushRateNumeric.Value = 100;
  PaintLineOnCanvas(10, 20, 110, 20, 50);
  EXPECT_EQ(Samples, 100);
  BrushRateNumeric.Value = 90;
  PaintLineOnCanvas(10, 20, 110, 20, 50);
  EXPECT_EQ(Samples, 28);
}

TEST_F(Shapes, PointReplayGivesTheStoredSamplesThenThePenBack) {
  PaintPointList.count = 3;
  const int32_t sub[3][4] = {{401, 203, 0, 0}, {-9, 40, -3, 10}, {800, 801, 100, 100}};
  for (int i = 0; i < 3; ++i) {
    PaintPointList.subX[i] = sub[i][0], PaintPointList.subY[i] = sub[i][1];
    PaintPointList.deltaX[i] = sub[i][2], PaintPointList.deltaY[i] = sub[i][3];
  }
  FloatLinePressure = 0.5f;
  PointerFlowFunction = PointerFlowPoints;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(PointerFlowFunction(), 1);
    EXPECT_EQ(PointerSubX, sub[i][0]);
    EXPECT_EQ(PointerX, sub[i][0] / 4);  // toward zero: -9 gives -2
    EXPECT_EQ(PointerY, sub[i][1] / 4);
    EXPECT_EQ(PointerDeltaX, sub[i][2]);
    EXPECT_EQ(PointerDeltaY, sub[i][3]);
    EXPECT_FLOAT_EQ(FloatPointerPressure, 0.5f);
  }
  EXPECT_EQ(PointerFlowFunction(), 0);
  EXPECT_EQ(PointerFlowFunction, PointerFlowPaint);
  EXPECT_EQ(PaintPointList.count, 0);
  EXPECT_EQ(PaintPointList.index, 0);
  // A pressure of 0 replays the samples with the pen up.
  PaintPointList.count = 1;
  FloatLinePressure = 0;
  PointerFlowFunction = PointerFlowPoints;
  EXPECT_EQ(PointerFlowFunction(), 0);
  EXPECT_EQ(PaintPointList.index, 1);
}

// ---------------------------------------------------------------------------------------------
// The shape painters with a scripted pen on a canvas whose bottom is at y 20; the brush loop
// is replaced by one that keeps each run's samples and the spacing it ran with.

struct StrokeRun {
  std::vector<Sampled> samples;
  int32_t paintSpacing, pointerSpacing;
};
std::vector<StrokeRun> runs;

void collect() {
  StrokeRun r{drain(), PaintSpacing, PointerFlowGetSpacing()};
  runs.push_back(r);
}

constexpr int16_t Up = 0, Down = 600;

class ShapePainting : public Shapes {
 protected:
  Keep<void (*)()> kstroke{PaintShapeStroke};
  Keep<int32_t> krgb{GraphicsRGB}, kspacing{PaintSpacing}, kmulti{PaintLineMultiple}, kequal{PaintCanvasGeomEqualSides},
      kcons{PaintLineConstraint}, kmenu{PaintMenu}, kcm{PaintCanvasMode}, kgm{PaintCanvasGeomMode};
  Keep<int16_t> kfy{PaintFrameBufferY};
  Keep<uint16_t> kinterp{PointerInterpolateRate};  // the spacing action sets it

  void SetUp() override {
    Shapes::SetUp();
    runs.clear();
    PaintShapeStroke = collect;
    GraphicsRGB = 1;
    PaintFrameBufferY = 20;
    PaintSpacing = 1;
    PaintSetSpacing();
    PaintLineMultiple = PaintCanvasGeomEqualSides = PaintLineConstraint = 0;
    BrushRateNumeric.Value = 100;
    BrushPressureNumeric.Value = 80;  // 40 on the 0 to 50 scale
  }
  // The pen goes down at the first sample (as the press that started the shape) and follows
  // the rest.
  static void pen(std::initializer_list<PenSample> samples) {
    ScriptedPen::script.assign(samples.begin(), samples.end());
    PointerRead();
  }
  void expectSpacingBack() {
    EXPECT_EQ(PaintSpacing, 1);
    EXPECT_EQ(PointerFlowGetSpacing(), 1);
    EXPECT_EQ(PointerFlowFunction, PointerFlowPaint);
  }
  // Each run goes from `from` (exclusive) to `to` on the lines the painters lay.
  static void expectSides(const std::vector<std::pair<P2, P2>>& sides) {
    ASSERT_EQ(runs.size(), sides.size());
    for (size_t i = 0; i < sides.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& [from, to] = sides[i];
      const StrokeRun& r = runs[i];
      const int32_t want = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) * 4 / (104 - BrushRateNumeric.Value);
      ASSERT_EQ(int32_t(r.samples.size()), want);
      EXPECT_NEAR(r.samples.back().x, to.x, 1);  // float steps may end a quarter pixel short
      EXPECT_NEAR(r.samples.back().y, to.y, 1);
      EXPECT_FLOAT_EQ(r.samples.front().pressure, 0.8f);
      EXPECT_EQ(r.paintSpacing, 0);
      EXPECT_EQ(r.pointerSpacing, 0);
    }
  }
};

TEST_F(ShapePainting, RectanglesPaintTheirFourSidesFromTheLastCorner) {
  struct Case {
    int32_t keys, equal;
    P2 corner;
  } cases[] = {{0, 0, {140, 130}}, {0x1000, 0, {140, 140}}, {0, 1, {140, 140}}, {0x1001, 0, {140, 130}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "keys " << c.keys << " equal " << c.equal);
    runs.clear();
    KeyboardStatus = c.keys;
    PaintCanvasGeomEqualSides = c.equal;
    pen({{100, 100, Down}, {120, 115, Down}, {140, 130, Down}, {140, 130, Up}});
    PaintRectangleOnCanvas();
    const P2 a{100, 100}, b = c.corner;
    expectSides({{b, {b.x, a.y}}, {{b.x, a.y}, a}, {a, {a.x, b.y}}, {{a.x, b.y}, b}});
    expectSpacingBack();
  }
}

TEST_F(ShapePainting, TrianglesPaintCToAToBToC) {
  // Drag A to B, then move to C and click.
  pen({{100, 100, Down}, {160, 100, Down}, {160, 100, Up}, {130, 150, Up}, {130, 150, Down}, {130, 150, Up}});
  PaintTriangleOnCanvas();
  const P2 a{100, 100}, b{160, 100}, c{130, 150};
  expectSides({{c, a}, {a, b}, {b, c}});
  expectSpacingBack();
}

TEST_F(ShapePainting, ALastCornerBelowTheCanvasPaintsNothing) {
  struct Case {
    const char* name;
    void (*paint)();
    std::vector<PenSample> script;
  } cases[] = {
      {"rectangle", PaintRectangleOnCanvas, {{100, 100, Down}, {140, 10, Down}, {140, 10, Up}}},
      {"triangle", PaintTriangleOnCanvas,
       {{100, 100, Down}, {160, 100, Down}, {160, 100, Up}, {130, 5, Up}, {130, 5, Down}, {130, 5, Up}}},
      {"circle", PaintCircleOnCanvas, {{100, 100, Down}, {100, 19, Down}, {100, 19, Up}}},
      {"line", PaintLinesOnCanvas, {{100, 100, Down}, {150, 12, Down}, {150, 12, Up}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runs.clear();
    ScriptedPen::script.assign(c.script.begin(), c.script.end());
    PointerRead();
    c.paint();
    EXPECT_TRUE(runs.empty());
    expectSpacingBack();
  }
  // The bottom row itself is on the canvas.
  runs.clear();
  pen({{100, 100, Down}, {140, 20, Down}, {140, 20, Up}});
  PaintRectangleOnCanvas();
  EXPECT_EQ(runs.size(), 4u);
}

TEST_F(ShapePainting, PolylinesGoOnUntilALineIsDroppedBelowTheCanvas) {
  PaintLineMultiple = 1;
  // A first click (1 pixel of drag) paints nothing and starts the polyline there; each click
  // then ends a line, a click on the last end paints nothing, a click below the canvas ends it.
  pen({{50, 50, Down}, {51, 50, Down}, {51, 50, Up},
       {90, 70, Up}, {120, 90, Up}, {120, 90, Down}, {120, 90, Up},
       {120, 90, Down}, {120, 90, Up},
       {200, 60, Up}, {200, 60, Down}, {200, 60, Up},
       {200, 10, Up}, {200, 10, Down}});
  PaintLinesOnCanvas();
  expectSides({{{50, 50}, {120, 90}}, {{120, 90}, {200, 60}}});
  EXPECT_TRUE(ScriptedPen::script.empty());
  expectSpacingBack();
  // Without the polyline a single drag paints one line, and a short one nothing.
  PaintLineMultiple = 0;
  runs.clear();
  pen({{50, 50, Down}, {150, 80, Down}, {150, 80, Up}});
  PaintLinesOnCanvas();
  expectSides({{{50, 50}, {150, 80}}});
  runs.clear();
  BrushRateNumeric.Value = 90;  // a sample every 14 quarter pixels
  pen({{50, 50, Down}, {53, 52, Down}, {53, 52, Up}});
  PaintLinesOnCanvas();
  EXPECT_TRUE(runs.empty());
  expectSpacingBack();
}

// The sample count of a circle by the painting rule: the shared table's points every 2 degrees
// scaled by the radius, sides too short for one sample skipped.
size_t circleSamples(int cx, int cy, int r, int rate) {
  if (!inittables) p_initTable();
  const int step = 104 - rate;
  auto at = [&](int k) {
    return P2{int16_t(circleTable[k % 180][0] * float(r) + float(cx)), int16_t(circleTable[k % 180][1] * float(r) + float(cy))};
  };
  size_t n = 0;
  P2 p = at(0);
  for (int k = 1; k <= 180; ++k) {
    const P2 q = at(k);
    if (std::abs(q.x - p.x) * 4 / step == 0 && std::abs(q.y - p.y) * 4 / step == 0) continue;
    n += size_t(std::max(std::abs(q.x - p.x), std::abs(q.y - p.y)) * 4 / step);
    p = q;
  }
  return n;
}

TEST_F(ShapePainting, CirclesCloseOnTheirStartAndNeverOverrunTheList) {
  struct Case {
    int16_t cx, cy, r;
    int32_t rate;
  } cases[] = {{100, 100, 1, 100}, {100, 100, 40, 100}, {100, 100, 40, 60}, {4050, 4050, 4000, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "radius " << c.r << " rate " << c.rate);
    runs.clear();
    BrushRateNumeric.Value = c.rate;
    pen({{c.cx, c.cy, Down}, {int16_t(c.cx + c.r), c.cy, Down}, {int16_t(c.cx + c.r), c.cy, Up}});
    PaintCircleOnCanvas();
    ASSERT_FALSE(runs.empty());
    size_t total = 0;
    for (const StrokeRun& r : runs) {
      EXPECT_LE(r.samples.size(), size_t(PaintPointListSize));
      EXPECT_EQ(r.paintSpacing, 0);
      total += r.samples.size();
    }
    EXPECT_EQ(total, circleSamples(c.cx, c.cy, c.r, c.rate));
    const Sampled& last = runs.back().samples.back();
    EXPECT_NEAR(last.subX, (c.cx + c.r) * 4, 1);
    EXPECT_NEAR(last.subY, c.cy * 4, 1);
    expectSpacingBack();
  }
  // A side longer than the list (a 4000-pixel radius) is painted in parts.
  EXPECT_GT(runs.size(), 180u);
}

TEST_F(ShapePainting, TheGeometryModeChoosesTheShape) {
  PaintMenu = 0;
  PaintCanvasMode = 2;
  KeyboardStatus = 0;
  struct Case {
    int32_t mode;
    size_t runs;
  } cases[] = {{0, 1}, {1, 4}, {2, 2}, {3, 3}, {4, 0}, {5, 0}};  // the circle's 226 samples in two runs
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    runs.clear();
    PaintCanvasGeomMode = c.mode;
    pen({{100, 100, Down}, {120, 130, Down}, {120, 130, Up}, {150, 90, Up}, {150, 90, Down}, {150, 90, Up}});
    PaintCanvasAction();
    EXPECT_EQ(runs.size(), c.runs);
  }
}

// ---------------------------------------------------------------------------------------------
// A rectangle laid by the real brush loop on a film-sized canvas with a 10-pixel square dab.

class RectangleOnFilm : public canvas_test::CanvasScreen {
 protected:
  static constexpr int W = 2048, H = 1556;
  Keep<int32_t> kmask{MaskMode}, kmed{PaintMedium}, kshow{PaintShow}, kboth{PaintBoth}, kair{PaintContAirbrush},
      kcm{CanvasModified}, kmm{MaskModified}, ksize{BrushSizeNumeric.Value}, kpr{BrushPressureNumeric.Value},
      krate{BrushRateNumeric.Value}, kss{BrushSizeSource}, kps{BrushPressureSource}, kds{BrushDirectionSource},
      kspacing{PaintSpacing}, kk{KeyboardStatus}, kequal{PaintCanvasGeomEqualSides};
  Keep<int32_t (*)()> kflow{PointerFlowFunction};
  Keep<long (*)(long)> knap{PaintCanvasNap};
  Keep<uint16_t> kinterp{PointerInterpolateRate};

  static void SetUpTestSuite() { paint_test::UseScriptedPen(); }
  static void TearDownTestSuite() { PointerNap = sginap; }

  void SetUp() override {
    CanvasScreen::SetUp();
    largeScreen(W, H);
    PointerInit();
    ScriptedPen::script.clear();
    PaintCanvasNap = [](long) { return 0L; };
    PointerFlowFunction = PointerFlowPaint;
    MaskMode = 0, PaintMedium = 0, PaintShow = 0, PaintBoth = 0, PaintContAirbrush = 0;
    KeyboardStatus = 0, PaintCanvasGeomEqualSides = 0;
    BrushSizeSource = 1, BrushPressureSource = 1, BrushDirectionSource = 0;
    SetDrawBrushFunctions();
    BrushSizeNumeric.Value = 10;
    BrushPressureNumeric.Value = 100;
    BrushRateNumeric.Value = 100;
    PaintSpacing = 1;
  }
  void TearDown() override {
    PointerUnInit();
    BrushSizeSource = 1, BrushPressureSource = 2, BrushDirectionSource = 3;
    SetDrawBrushFunctions();
    CanvasScreen::TearDown();
  }
};

// The larger axis distance from (x, y) to the segment from (x1, y1) to (x2, y2) along one axis.
int axisDistance(int x, int y, int x1, int y1, int x2, int y2) {
  auto along = [](int v, int a, int b) { return v < std::min(a, b) ? std::min(a, b) - v : v > std::max(a, b) ? v - std::max(a, b) : 0; };
  return std::max(along(x, x1, x2), along(y, y1, y2));
}

TEST_F(RectangleOnFilm, ARectangleIsCoveredAlongItsSidesAndNowhereElse) {
  constexpr uint32_t D = 0x00204060, S = 0x00C0A080;
  wmpack(0xFFFFFFFF);
  p_zbufferActive();
  cpack(S);
  clear();
  p_frontbufferActive();
  cpack(D);
  clear();
  const int x1 = 300, y1 = 250, x2 = 1700, y2 = 1300;
  ScriptedPen::script = {{x1, y1, 600}, {900, 700, 600}, {x2, y2, 600}, {x2, y2, 0}};
  PointerRead();
  PaintRectangleOnCanvas();
  const std::vector<uint32_t> front = screen(0, 0, W - 1, H - 1);
  int missing = 0, beyond = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The dab is a square, so the distance is the square one too.
      const int d = std::min({axisDistance(x, y, x1, y1, x2, y1), axisDistance(x, y, x1, y2, x2, y2),
                              axisDistance(x, y, x1, y1, x1, y2), axisDistance(x, y, x2, y1, x2, y2)});
      const bool painted = (front[size_t(y) * W + size_t(x)] & 0xFFFFFF) != D;
      if (d <= 4 && !painted && missing++ < 3) ADD_FAILURE() << "not painted at " << x << "," << y;
      if (d > 6 && painted && beyond++ < 3) ADD_FAILURE() << "painted at " << x << "," << y << ", " << d << " away";
    }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(beyond, 0);
  EXPECT_EQ(PaintSpacing, 1);
  EXPECT_EQ(CanvasModified, 1);
}

}  // namespace
