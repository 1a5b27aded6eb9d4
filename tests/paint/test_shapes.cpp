// Lines and shapes painted with the brush: the samples of a straight line at each rate, the
// point list's replay, and the shape painters driven by a scripted pen with the brush loop's
// samples collected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "paint/controls.h"
#include "paint/flows.h"
#include "paint/shapes.h"
#include "shell/pointer.h"
#include "tests/paint/pen_fixture.h"

namespace {

using paint_test::Keep;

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

}  // namespace
