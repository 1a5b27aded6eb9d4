// The histogram widget and the vector scope: the tonal-range weights against the Hermite
// formula in double, drags by a scripted pointer, the scope's pointer table and wheel
// colours, and off-screen pictures of both against small golden pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "channels/fast_sqrt.h"
#include "colour/histogram.h"
#include "colour/vectorScope.h"
#include "tests/channels/canvas_fixture.h"
#include "tests/channels/golden.h"

namespace {

struct Step {
  int16_t x, y, down;
};
std::vector<Step> Script;
size_t ScriptAt = 0;

// One step a call; after the script the pointer rests at its last point, released.
void Scripted(int16_t* x, int16_t* y, int16_t* pressure) {
  Step s = Script.empty() ? Step{0, 0, 0} : Script[std::min(ScriptAt, Script.size() - 1)];
  const bool last = ScriptAt + 1 >= Script.size();
  if (ScriptAt < Script.size()) ++ScriptAt;
  *x = s.x;
  *y = s.y;
  *pressure = last ? 0 : s.down;
}

// Presses at `from`, moves in steps to `to` and releases there; the GL cursor at `from`.
void Press(int16_t fx, int16_t fy, int16_t tx, int16_t ty, int steps = 4) {
  Script.clear();
  ScriptAt = 0;
  Script.push_back({fx, fy, 1});
  for (int i = 1; i <= steps; ++i)
    Script.push_back({int16_t(fx + (tx - fx) * i / steps), int16_t(fy + (ty - fy) * i / steps), 1});
  Script.push_back({tx, ty, 0});
  irisgl::detail::pushEvent(MOUSEX, fx);
  irisgl::detail::pushEvent(MOUSEY, fy);
}

// The shadows and highlights weights by the Hermite formula, in double.
void Expected(int b, int w, double kb, double kw, int v, double* shadows, double* highlights) {
  if (v < b) { *shadows = 1, *highlights = 0; return; }
  if (v > w) { *shadows = 0, *highlights = 1; return; }
  auto segment = [&](double y0, double s0, double y1, double s1) {
    const double t = double(v) - double(b), d = double(w) - double(b), e = y1 - y0;
    const double a = (s0 + s1) / (d * d) - 2 * e / (d * d * d);
    const double c = 3 * e / (d * d) - (2 * s0 + s1) / d;
    const double value = ((a * t + c) * t + s0) * t + y0;
    return value < 0 ? 0.0 : value > 1 ? 1.0 : value;
  };
  *shadows = segment(1, kb, 0, 0);
  *highlights = segment(0, 0, 1, kw);
}

struct Widget {
  Histogram* h = HistAllocate();
  ~Widget() { HistDispose(&h); }
};

TEST(HistogramWeights, FollowTheHermiteSegments) {
  struct Range {
    int b, w;
    float kb, kw;
  } ranges[] = {{0, 255, -0.01f, 0.01f}, {64, 192, -0.02f, 0.005f}, {100, 101, 0, 0},
                {10, 250, -0.1f, 0.3f},  {30, 40, -0.5f, 0.5f},     {0, 1, -1, 1}};
  Widget w;
  for (const Range& r : ranges) {
    HistSetRange(w.h, r.b, r.w, r.kb, r.kw);
    for (int v : {r.b - 1, r.b, r.w + 1, (r.b + r.w) / 2}) {
      float s = -1, hi = -1;
      HistGetBlackWhiteValue(w.h, v, &s, &hi);
      double es = 0, eh = 0;
      Expected(r.b, r.w, r.kb, r.kw, v, &es, &eh);
      EXPECT_FLOAT_EQ(s, float(es)) << r.b << ".." << r.w << " at " << v;
      EXPECT_FLOAT_EQ(hi, float(eh)) << r.b << ".." << r.w << " at " << v;
    }
    for (int v = r.b; v <= r.w; ++v) {
      float s = -1, hi = -1;
      HistGetBlackWhiteValue(w.h, v, &s, &hi);
      double es = 0, eh = 0;
      Expected(r.b, r.w, r.kb, r.kw, v, &es, &eh);
      ASSERT_NEAR(s, es, 1e-6) << r.b << ".." << r.w << " at " << v;
      ASSERT_NEAR(hi, eh, 1e-6) << r.b << ".." << r.w << " at " << v;
    }
  }
  float s = 0, hi = 0;
  HistSetRange(w.h, 64, 192, -0.01f, 0.01f);
  HistGetBlackWhiteValue(w.h, 64, &s, &hi);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(hi, 0);
  HistGetBlackWhiteValue(w.h, 193, &s, &hi);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(hi, 1);
}

// A stored range of any width, however far its points lie outside 0..255, follows the same
// segments: the weights stay in 0..1 at every level a picture has.
TEST(HistogramWeights, RangesAtTheIntegerLimits) {
  constexpr int Min = std::numeric_limits<int32_t>::min(), Max = std::numeric_limits<int32_t>::max();
  struct Range {
    int b, w;
  } ranges[] = {{-2000000000, 2000000000}, {Min, 255}, {0, Max}, {Min, Max}, {Min + 1, 0}, {200, Max}};
  Widget w;
  for (const Range& r : ranges) {
    HistSetRange(w.h, r.b, r.w, -0.01f, 0.01f);
    for (int v : {0, 128, 255}) {
      float s = -1, hi = -1;
      HistGetBlackWhiteValue(w.h, v, &s, &hi);
      double es = 0, eh = 0;
      Expected(r.b, r.w, -0.01f, 0.01f, v, &es, &eh);
      EXPECT_FLOAT_EQ(s, float(es)) << r.b << ".." << r.w << " at " << v;
      EXPECT_FLOAT_EQ(hi, float(eh)) << r.b << ".." << r.w << " at " << v;
      EXPECT_TRUE(s >= 0 && s <= 1 && hi >= 0 && hi <= 1) << r.b << ".." << r.w << " at " << v;
    }
  }
}

// A stored range whose white point is not above its black point is a step at the black point.
TEST(HistogramWeights, EmptyRangeIsAStep) {
  Widget w;
  for (auto [b, wh] : {std::pair{128, 128}, std::pair{200, 100}, std::pair{0, 0}}) {
    HistSetRange(w.h, b, wh, -0.01f, 0.01f);
    for (int v = 0; v < 256; ++v) {
      float s = -1, hi = -1;
      HistGetBlackWhiteValue(w.h, v, &s, &hi);
      ASSERT_EQ(s, v <= b ? 1.0f : 0.0f) << b << ".." << wh << " at " << v;
      ASSERT_EQ(hi, v <= b ? 0.0f : 1.0f) << b << ".." << wh << " at " << v;
    }
  }
}

TEST(HistogramRecord, DefaultsResetAndBadArguments) {
  Widget w;
  EXPECT_EQ(w.h->zoom, 1.0f);
  for (int c = 0; c < 4; ++c) {
    int32_t b = -1, wh = -1;
    HistGetMinMaxOutput(w.h, c, &b, &wh);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(wh, 255);
  }
  HistSetCurrentChannel(w.h, 2);
  HistSetShowRange(w.h, 1);
  HistSetZoom(w.h, 3);
  HistSetMinMaxInput(w.h, 3, 40, 90);
  HistSetRange(w.h, 5, 6, -2, 2);
  HistSetCurrentChannel(w.h, 4);
  HistSetMinMaxInput(w.h, -1, 1, 2);
  EXPECT_EQ(HistGetCurrentChannel(w.h), 2) << "channel 4 is refused";
  HistReset(w.h);
  int32_t b = 0, wh = 0;
  float kb = 0, kw = 0;
  HistGetMinMaxInput(w.h, 3, &b, &wh);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(wh, 255);
  HistGetRange(w.h, &b, &wh, &kb, &kw);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(wh, 255);
  EXPECT_EQ(kb, -0.01f);
  EXPECT_EQ(kw, 0.01f);
  EXPECT_EQ(HistGetCurrentChannel(w.h), 2);
  EXPECT_EQ(HistGetShowRange(w.h), 1);
  EXPECT_EQ(w.h->zoom, 3.0f);
  HistGetMinMaxInput(w.h, 9, &b, &wh);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(wh, 0);
  HistGetMinMaxInput(nullptr, 0, &b, &wh);
  EXPECT_EQ(HistGetShowRange(nullptr), 0);
  EXPECT_EQ(HistHandlePointerPress(nullptr), 0);
  Histogram* none = nullptr;
  HistDispose(&none);
}

// Expose calls of a drag: how many while dragging, and whether it ended with a release call.
struct Exposes {
  int dragging = 0, released = 0;
};
void Count(Histogram* h, int32_t dragging) {
  auto* e = static_cast<Exposes*>(HistGetClientData(h));
  (dragging ? e->dragging : e->released)++;
}

class HistogramPress : public GlWindowTest {
 protected:
  void SetUp() override {
    Open(300, 200);
    HistSetPointerFunction(Scripted);
    HistSetViewport(w_.h, 0, 275, 0, 159);
    HistSetExposeCallback(w_.h, Count, &exposes_);
  }
  void TearDown() override {
    HistSetPointerFunction(nullptr);
    GlWindowTest::TearDown();
  }
  void Screen(float x, float y, int16_t* sx, int16_t* sy) { CcWorldToScreen(w_.h->canvas, x, y, sx, sy); }
  // Drags from world point to world point; the press result.
  int32_t Drag(float fx, float fy, float tx, float ty) {
    int16_t a = 0, b = 0, c = 0, d = 0;
    Screen(fx, fy, &a, &b);
    Screen(tx, ty, &c, &d);
    Press(a, b, c, d);
    exposes_ = {};
    return HistHandlePointerPress(w_.h);
  }
  Widget w_;
  Exposes exposes_;
};

TEST_F(HistogramPress, LevelMarkersMoveFreelyWithinTheLevels) {
  HistSetCurrentChannel(w_.h, 1);
  HistSetMinMaxInput(w_.h, 1, 0, 150);
  EXPECT_EQ(Drag(2, -3, 200, -3), 1);
  int32_t b = 0, wh = 0;
  HistGetMinMaxInput(w_.h, 1, &b, &wh);
  EXPECT_NEAR(b, 200, 1) << "past the white marker";
  EXPECT_EQ(wh, 150);
  EXPECT_GT(exposes_.dragging, 0);
  EXPECT_EQ(exposes_.released, 1);
  EXPECT_EQ(Drag(200, -3, 264, -3), 1);
  HistGetMinMaxInput(w_.h, 1, &b, &wh);
  EXPECT_EQ(b, 255) << "clamped";
  // The output row, white nearer: (x - 100) truncates to the same as (x - 160)? No: 150 is
  // nearer 160, so the white point moves; then to the left edge.
  HistSetMinMaxOutput(w_.h, 1, 100, 160);
  EXPECT_EQ(Drag(150, -25, -9, -25), 1);
  HistGetMinMaxOutput(w_.h, 1, &b, &wh);
  EXPECT_EQ(b, 100);
  EXPECT_EQ(wh, 0);
  HistGetMinMaxInput(w_.h, 0, &b, &wh);
  EXPECT_EQ(b, 0) << "other channels keep theirs";
  EXPECT_EQ(wh, 255);
}

TEST_F(HistogramPress, LevelTiesGoToTheWhitePoint) {
  // A pixel between two levels, with the markers 3 and 4 levels either side of its level:
  // both distances truncate to 3.
  float x = 0, y = 0;
  int16_t px = 100;
  CcScreenToWorld(w_.h->canvas, px, 10, &x, &y);
  ASSERT_GT(x - std::floor(x), 0.01f);
  const int level = int(std::floor(x));
  for (int32_t channel : {0, 2}) {
    HistSetCurrentChannel(w_.h, channel);
    HistSetMinMaxInput(w_.h, channel, level - 3, level + 4);
    HistSetMinMaxOutput(w_.h, channel, level - 3, level + 4);
  }
  int16_t inputY = 0, outputY = 0, dummy = 0;
  Screen(0, -3, &dummy, &inputY);
  Screen(0, -25, &dummy, &outputY);
  Press(px, inputY, px + 20, inputY);
  EXPECT_EQ(HistHandlePointerPress(w_.h), 1);
  int32_t b = 0, wh = 0;
  HistGetMinMaxInput(w_.h, 2, &b, &wh);
  EXPECT_EQ(b, level - 3);
  EXPECT_GT(wh, level + 4) << "the white marker moved";
  // One level off the tie the black point wins.
  Press(int16_t(px - 2), outputY, int16_t(px - 30), outputY);
  EXPECT_EQ(HistHandlePointerPress(w_.h), 1);
  HistGetMinMaxOutput(w_.h, 2, &b, &wh);
  EXPECT_LT(b, level - 3);
  EXPECT_EQ(wh, level + 4);
}

TEST_F(HistogramPress, PressesOffTheControlsDoNothing) {
  struct Case {
    int32_t range;
    float x, y;
  } cases[] = {{0, 128, -43}, {0, 128, 113}, {1, 128, 50}, {1, 250, -20}, {1, 3, 113}};
  HistSetRange(w_.h, 60, 190, -0.01f, 0.01f);
  for (const Case& c : cases) {
    HistSetShowRange(w_.h, c.range);
    EXPECT_EQ(Drag(c.x, c.y, 10, 10), 0) << c.x << ", " << c.y;
    EXPECT_EQ(exposes_.dragging + exposes_.released, 0);
  }
  int32_t b = 0, wh = 0;
  HistGetMinMaxInput(w_.h, 0, &b, &wh);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(wh, 255);
}

TEST_F(HistogramPress, RangePointsStopOneApartAndRescaleTheSlopes) {
  HistSetShowRange(w_.h, 1);
  HistSetRange(w_.h, 50, 150, -0.02f, 0.01f);
  EXPECT_EQ(Drag(50, 100, 240, 100), 1);
  int32_t b = 0, wh = 0;
  float kb = 0, kw = 0;
  HistGetRange(w_.h, &b, &wh, &kb, &kw);
  EXPECT_EQ(b, 149);
  EXPECT_EQ(wh, 150);
  EXPECT_FLOAT_EQ(kb, -0.02f * 100 / 1);
  EXPECT_FLOAT_EQ(kw, 0.01f * 100 / 1);
  HistSetRange(w_.h, 50, 150, -0.02f, 0.01f);
  EXPECT_EQ(Drag(150, 100, 0, 100), 1);
  HistGetRange(w_.h, &b, &wh, &kb, &kw);
  EXPECT_EQ(b, 50);
  EXPECT_EQ(wh, 51);
  HistSetRange(w_.h, 50, 150, -0.02f, 0.01f);
  EXPECT_EQ(Drag(150, 100, 200, 100), 1);
  HistGetRange(w_.h, &b, &wh, &kb, &kw);
  EXPECT_NEAR(wh, 200, 1);
  EXPECT_FLOAT_EQ(kb, -0.02f * 100 / float(wh - 50));
  EXPECT_FLOAT_EQ(kw, 0.01f * 100 / float(wh - 50));
}

// A stored empty range becomes a real one by dragging; its slopes keep their signs.
TEST_F(HistogramPress, DraggingAnEmptyRangeOpensIt) {
  HistSetShowRange(w_.h, 1);
  HistSetRange(w_.h, 180, 80, -0.01f, 0.01f);
  EXPECT_EQ(Drag(180, 100, 40, 100), 1);
  EXPECT_NEAR(w_.h->rangeBlack, 40, 1);
  EXPECT_EQ(w_.h->rangeWhite, 80);
  EXPECT_EQ(w_.h->blackSlope, -0.01f);
  EXPECT_EQ(w_.h->whiteSlope, 0.01f);
}

// Dragging one range point of a stored range whose other point lies at the integer limits:
// the dragged point stops at the other (one apart where the integers allow it) and the slopes
// follow the ratio of the widths.
TEST_F(HistogramPress, RangePointsDragAgainstStoredPointsAtTheIntegerLimits) {
  constexpr int32_t Min = std::numeric_limits<int32_t>::min(), Max = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t b, w;
    float from, to;
    int32_t wantBlack, wantWhite;
    bool rescaled;
  } cases[] = {
      {100, Min, 100, 50, Min, Min, false},  // empty: the black point meets the white
      {Max, 100, 100, 200, Max, Max, false},
      {Min, 200, 200, 100, Min, 100, true},
      {Min + 1, 200, 200, 150, Min + 1, 150, true},
      {50, Max, 50, 150, 150, Max, true},
  };
  HistSetShowRange(w_.h, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.b << ".." << c.w);
    HistSetRange(w_.h, c.b, c.w, -0.02f, 0.01f);
    ASSERT_EQ(Drag(c.from, 100, c.to, 100), 1);
    int32_t b = 0, wh = 0;
    float kb = 0, kw = 0;
    HistGetRange(w_.h, &b, &wh, &kb, &kw);
    if (c.wantBlack == c.b) EXPECT_EQ(b, c.b);
    else EXPECT_NEAR(b, c.wantBlack, 1);
    if (c.wantWhite == c.w) EXPECT_EQ(wh, c.w);
    else EXPECT_NEAR(wh, c.wantWhite, 1);
    const float ratio = c.rescaled ? float(double(c.w) - double(c.b)) / float(double(wh) - double(b)) : 1.0f;
    EXPECT_FLOAT_EQ(kb, -0.02f * ratio);
    EXPECT_FLOAT_EQ(kw, 0.01f * ratio);
  }
}

TEST_F(HistogramPress, SlopeHandlesSetTheSlopes) {
  HistSetShowRange(w_.h, 1);
  HistSetRange(w_.h, 50, 200, -0.01f, 0.01f);
  // The handles lie 40 pixels along the tangents: find them by their drawn squares' picks.
  float dx = 0, dy = 0;
  CcScreenToWorldDistance(w_.h->canvas, 40, 40, &dx, &dy);
  const float kx = 40 / dx, ky = 40 / dy;
  const float f = 40 / MathSqrtf(kx * kx + ky * ky);
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  CcWorldToScreen(w_.h->canvas, 50 + f, 100 - f, &x0, &y0);
  CcWorldToScreen(w_.h->canvas, 150, 40, &x1, &y1);
  Press(x0, y0, x1, y1);
  EXPECT_EQ(HistHandlePointerPress(w_.h), 1);
  float wx = 0, wy = 0;
  CcScreenToWorld(w_.h->canvas, x1, y1, &wx, &wy);
  EXPECT_FLOAT_EQ(w_.h->blackSlope, (wy - 100) / (wx - 50) * 0.01f);
  EXPECT_EQ(w_.h->rangeBlack, 50);
  // Dragged above the point the slope would turn positive: it becomes 0 (and left of the
  // black point x is held one level right of it).
  const float sb = 100 * w_.h->blackSlope;
  const float g0 = 40 / MathSqrtf(kx * kx + sb * ky * sb * ky);
  int16_t hx = 0, hy = 0, ux = 0, uy = 0;
  CcWorldToScreen(w_.h->canvas, 50 + g0, 100 + sb * g0, &hx, &hy);
  CcWorldToScreen(w_.h->canvas, 20, 110, &ux, &uy);
  Press(hx, hy, ux, uy);
  EXPECT_EQ(HistHandlePointerPress(w_.h), 1);
  EXPECT_EQ(w_.h->blackSlope, 0.0f);
  // The white handle, dragged below its point: a negative slope becomes 0.
  const float g = 40 / MathSqrtf(kx * kx + ky * ky);
  CcWorldToScreen(w_.h->canvas, 200 - g, 100 - g, &hx, &hy);
  CcWorldToScreen(w_.h->canvas, 150, 104, &ux, &uy);
  Press(hx, hy, ux, uy);
  EXPECT_EQ(HistHandlePointerPress(w_.h), 1);
  EXPECT_EQ(w_.h->whiteSlope, 0.0f);
  EXPECT_EQ(w_.h->rangeWhite, 200);
}

TEST_F(HistogramPress, WithoutPointerFunctionTheMouseIsRead) {
  HistSetPointerFunction(nullptr);
  int16_t x = 0, y = 0;
  CcWorldToScreen(w_.h->canvas, 240, -3, &x, &y);
  irisgl::detail::pushEvent(MOUSEX, x);
  irisgl::detail::pushEvent(MOUSEY, y);
  irisgl::detail::pushEvent(LEFTMOUSE, 0);
  exposes_ = {};
  EXPECT_EQ(HistHandlePointerPress(w_.h), 1) << "the input white marker is under the mouse";
  EXPECT_EQ(exposes_.dragging, 0) << "the button is up: the drag ends at once";
  EXPECT_EQ(exposes_.released, 1);
}

// Vector scope -------------------------------------------------------------------------------

struct Scope {
  VectorScope* v = VectorScopeAllocate();
  ~Scope() { VectorScopeDispose(&v); }
};

int ScopeExposes = 0;
void CountScope(VectorScope*, int32_t) { ++ScopeExposes; }

TEST(VectorScopePointer, TargetsFollowThePointer) {
  Scope s;
  VectorScopeSetViewport(s.v, 0, 240, 0, 240);  // one world unit a pixel, centre at 120
  VectorScopeSetExposeCallback(s.v, CountScope, nullptr);
  HistSetPointerFunction(Scripted);
  struct Case {
    int16_t x, y;
    int32_t hue;
    float gain;
  } cases[] = {{120, 120, 0, 0},      {240, 120, 0, 100},   {120, 0, -90, 100},
               {0, 120, 180, 100},    {170, 170, 45, 70.7107f},
               {120, 150, 90, 30}, {0, 0, -135, 100}, {125, 120, 0, 5}};
  int target = 0;
  for (const Case& c : cases) {
    VectorScopeSetCurrent(s.v, target);
    Press(c.x, c.y, c.x, c.y, 1);
    ScopeExposes = 0;
    EXPECT_EQ(VectorScopeHandlePointerPress(s.v), 1);
    EXPECT_EQ(VectorScopeGetHue(s.v, target), c.hue) << c.x << ", " << c.y;
    // The fast root is up to about 1 % short, and steps where the exponent does.
    EXPECT_NEAR(VectorScopeGetGain(s.v, target), c.gain, c.gain == 100 ? 0 : c.gain * 0.011f) << c.x << ", " << c.y;
    EXPECT_EQ(ScopeExposes, 3) << "two readings down, then the release";
    target = (target + 1) % 4;
  }
  HistSetPointerFunction(nullptr);
  // Setters act on the current target, getters read any.
  VectorScopeSetCurrent(s.v, 2);
  VectorScopeSetHue(s.v, 33);
  VectorScopeSetGain(s.v, 44);
  VectorScopeSetCurrent(s.v, 7);
  EXPECT_EQ(VectorScopeGetCurrent(s.v), 2) << "no target 7";
  EXPECT_EQ(VectorScopeGetHue(s.v, 2), 33);
  EXPECT_EQ(VectorScopeGetGain(s.v, 2), 44.0f);
  EXPECT_EQ(VectorScopeGetHue(s.v, 1), 90);
  EXPECT_EQ(VectorScopeGetHue(s.v, 4), 0);
  EXPECT_EQ(VectorScopeGetGain(nullptr, 0), 0.0f);
  VectorScopeReset(s.v);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(VectorScopeGetHue(s.v, i), 0);
    EXPECT_EQ(VectorScopeGetGain(s.v, i), 0.0f);
  }
  EXPECT_EQ(VectorScopeGetCurrent(s.v), 2);
}

TEST(VectorScopeWheel, SixSectors) {
  const uint32_t red = 0x0000ff;
  struct Case {
    int32_t hue;
    int r, g, b;
  } cases[] = {{0, 255, 0, 0},     {360, 255, 0, 0},   {30, 255, 127, 0}, {60, 255, 255, 0},
               {90, 128, 255, 0},  {120, 0, 255, 0},   {150, 0, 255, 127}, {210, 0, 128, 255},
               {270, 127, 0, 255}, {330, 255, 0, 128}, {359, 255, 0, 5}};
  for (const Case& c : cases)
    EXPECT_EQ(VectorScopeWheelColour(c.hue), uint32_t(c.r | c.g << 8 | c.b << 16)) << c.hue;
  EXPECT_EQ(VectorScopeWheelColour(360), red);
}

// Pictures -----------------------------------------------------------------------------------

class WidgetPictures : public GlWindowTest {
 protected:
  void Check(const char* name) {
    gflush();
    const std::string shot = std::string(ZELKO_TEST_TMP) + "/" + name + ".png";
    ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
    EXPECT_TRUE(MatchesGolden(shot, std::string(ZELKO_SOURCE_DIR) + "/tests/colour/fixtures/" + name + ".png"));
  }
};

TEST_F(WidgetPictures, Histogram) {
  Open(140, 90);
  Widget w;
  uint32_t counts[256];
  for (int i = 0; i < 256; ++i) counts[i] = uint32_t(1000 * std::exp(-(i - 90) * (i - 90) / 800.0) + (i % 7 ? 0 : 300));
  counts[250] = 5000;  // above the top at zoom 2
  HistSetViewport(w.h, 0, 139, 0, 89);
  HistSetCurrentChannel(w.h, 1);
  HistSetMinMaxInput(w.h, 1, 30, 220);
  HistSetMinMaxOutput(w.h, 1, 10, 240);
  HistSetSample(w.h, 1, 0x102080);
  HistSetZoom(w.h, 2);
  HistDraw(w.h, counts, 0x0000ff);
  Check("histogram_levels");
  HistSetShowRange(w.h, 1);
  HistSetCurrentChannel(w.h, 0);
  HistSetRange(w.h, 60, 200, -0.02f, 0.015f);
  HistSetZoom(w.h, 1);
  HistDraw(w.h, counts, 0xffffff);
  Check("histogram_range");
}

TEST_F(WidgetPictures, ScopeAndHueShift) {
  Open(100, 100);
  Scope s;
  VectorScopeSetViewport(s.v, 0, 99, 0, 99);
  const int32_t hues[4] = {0, 100, -150, 45};
  const float gains[4] = {50, 90, 30, 70};
  for (int i = 0; i < 4; ++i) {
    VectorScopeSetCurrent(s.v, i);
    VectorScopeSetHue(s.v, hues[i]);
    VectorScopeSetGain(s.v, gains[i]);
  }
  VectorScopeSetCurrent(s.v, 1);
  VectorScopeSetSample(s.v, 1, 0x30a040);
  VectorScopeDraw(s.v);
  Check("scope");
  HueShiftDraw(0, 99, 0, 99, 40);
  Check("hue_shift");
}

}  // namespace
