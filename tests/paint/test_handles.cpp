// Stroke handles and overlays: the pick names of every handle, inversion that a second drawing
// undoes, where the transform handle puts its box and knobs, the dotted spokes of automatic
// tangents, a failed work array, the border outline preview and the overlay clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "channels/channel.h"
#include "paint/alloc.h"
#include "paint/entry.h"
#include "paint/geometry.h"
#include "paint/geometry_edit.h"
#include "paint/geometry_mode.h"
#include "paint/handles.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_list.h"
#include "paint/stroke_params.h"
#include "shell/pointer.h"
#include "tests/paint/gl_calls.h"
#include "tests/paint/shape_screen.h"
#include "tests/paint/stroke_fixture.h"

namespace {

using paint_test::Calls;
using paint_test::Keep;
using namespace shape_test;

// A curve through its points with tangents: points along a wave, each tangent 20 pixels
// before and after its point, the tangents of the odd points automatic.
struct Curve : TestStroke {
  explicit Curve(int32_t n) : TestStroke("curve", 5) {
    s.point_interp = 3;
    s.data_points_size = 2;
    s.pointCount = s.pointCapacity = n;
    void** arrays[4] = {&s.data_points, &s.left_tangent_data_points, &s.right_tangent_data_points,
                        &s.auto_continuity_tangent_data_points};
    for (void** a : arrays) *a = p_calloc(size_t(n) * 2, sizeof(float));
    auto* p = static_cast<float*>(s.data_points);
    auto* l = static_cast<float*>(s.left_tangent_data_points);
    auto* r = static_cast<float*>(s.right_tangent_data_points);
    auto* a = static_cast<float*>(s.auto_continuity_tangent_data_points);
    for (int32_t i = 0; i < n; ++i) {
      p[i * 2] = float(40 + 50 * i), p[i * 2 + 1] = float(i % 2 ? 150 : 90);
      l[i * 2] = p[i * 2] - 20, l[i * 2 + 1] = p[i * 2 + 1];
      r[i * 2] = p[i * 2] + 20, r[i * 2 + 1] = p[i * 2 + 1];
      a[i * 2] = float(i % 2);
    }
    s.bbox[0] = 20, s.bbox[1] = 80, s.bbox[2] = float(60 + 50 * (n - 1)), s.bbox[3] = 160;
    ChSetValue(s.chCX, 140), ChSetValue(s.chCY, 120);
  }
  ~Curve() {
    p_free(&s.data_points), p_free(&s.left_tangent_data_points);
    p_free(&s.right_tangent_data_points), p_free(&s.auto_continuity_tangent_data_points);
  }
};

class Handles : public ShapeScreen {
 protected:
  Keep<int32_t> kpick{paintGeometryPick}, kframe{PaintFrameNumeric.Value};
  int16_t cursorX_ = 0, cursorY_ = 0;
  void SetUp() override {
    ShapeScreen::SetUp();
    paintGeometryPick = 0;
    deflinestyle(1, 0x1111);  // as the graphics start-up defines it
    cursorX_ = int16_t(getvaluator(MOUSEX)), cursorY_ = int16_t(getvaluator(MOUSEY));
  }
  void TearDown() override {
    PointerSetX(cursorX_), PointerSetY(cursorY_);
    ShapeScreen::TearDown();
  }
  // A picture of its own on the back plane: every pixel different.
  void picture() {
    std::vector<uint32_t> px(size_t(W) * H);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    target(1);
    scrmask(0, Screencoord(W - 1), 0, Screencoord(H - 1));
    lrectwrite(0, 0, Screencoord(W - 1), Screencoord(H - 1), px.data());
  }
  static void drawAll(PaintStroke* s) {
    p_paintDrawStrokePoints(s, 0);
    p_paintDrawStrokeTangentPoints(s);
    p_paintDrawGradientVctPoints(s);
    p_paintDrawSelectedBox(s);
  }
  // The names of the pick hits, in order, over a region that holds the whole screen: the
  // region is centred on the cursor, put in the middle of the screen.
  std::vector<short> pickNames(const std::function<void()>& draw) {
    std::vector<short> buffer(512);
    PointerSetX(int16_t(W / 2)), PointerSetY(int16_t(H / 2));
    picksize(short(4 * W), short(4 * H));
    pick(buffer.data(), int32_t(buffer.size()));
    initnames();
    paintGeometryPick = 1;
    draw();
    paintGeometryPick = 0;
    const int32_t hits = endpick(buffer.data());
    std::vector<short> names;
    for (int32_t h = 0, at = 0; h < hits; ++h) {
      const short depth = buffer[size_t(at)];
      if (depth > 0) names.push_back(buffer[size_t(at + depth)]);
      at += 1 + depth;
    }
    return names;
  }
};

TEST_F(Handles, EveryHandleOfACurveWithAGradientHasItsPickName) {
  Curve c(5);
  c->gradient_type = 1;
  ChSetValue(c->chGradStartX, 60), ChSetValue(c->chGradStartY, 60);
  ChSetValue(c->chGradEndX, 250), ChSetValue(c->chGradEndY, 200);
  picture();
  const auto before = plane(SRC_BACK);
  const auto names = pickNames([&] {
    p_paintDrawStrokePoints(c.get(), 0);
    p_paintDrawStrokeTangentPoints(c.get());
    p_paintDrawGradientVctPoints(c.get());
  });
  // Points, centre, left and right tangents, the gradient's two ends.
  const std::vector<short> expected = {0, 1, 2, 3, 4, 15, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(plane(SRC_BACK), before) << "picking draws nothing";
  EXPECT_EQ(pickNames([&] { p_paintDrawTransform(160, 120, c.get()); }),
            (std::vector<short>{PickScaleKnob, PickCentreKnob, PickRotationKnob, PickTranslateKnob}));
  EXPECT_EQ(pickNames([&] { p_paintDrawStrokePoints(c.get(), 1); }), std::vector<short>{15});
}

TEST_F(Handles, PastesShowTheirSecondPointOnlyWithAShadow) {
  struct Case {
    uint8_t aux;
    std::vector<short> names;
  } cases[] = {{0, {0, 6}}, {3, {0, 6}}, {1, {0, 1, 6}}};  // 6: the centre of 2 points
  for (const Case& k : cases) {
    Curve c(2);
    c->type = 6;
    c->aux_draw_type = k.aux;
    EXPECT_EQ(pickNames([&] { p_paintDrawStrokePoints(c.get(), 0); }), k.names) << int(k.aux);
  }
}

TEST_F(Handles, DrawingTheHandlesTwiceRestoresEveryPixel) {
  Curve c(5);
  c->selected = 1;
  picture();
  Screencoord mask[4] = {5, 300, 7, 230};
  scrmask(mask[0], mask[1], mask[2], mask[3]);
  const auto before = plane(SRC_BACK);
  drawAll(c.get());
  const auto once = plane(SRC_BACK);
  size_t changed = 0;
  for (size_t i = 0; i < once.size(); ++i) changed += once[i] != before[i];
  EXPECT_GT(changed, 500u);
  // Inverted: a control point's square holds the complement of the picture.
  const size_t at = size_t(90) * W + 40;
  EXPECT_EQ(once[at] & 0xFFFFFF, ~before[at] & 0xFFFFFF);
  drawAll(c.get());
  EXPECT_EQ(plane(SRC_BACK), before);
  Screencoord now[4];
  getscrmask(&now[0], &now[1], &now[2], &now[3]);
  EXPECT_TRUE(std::equal(now, now + 4, mask)) << "the caller's screen mask is put back";
}

TEST_F(Handles, GradientKnobsKeepTheirColoursWhileTheirFramesInvert) {
  Curve c(2);
  c->gradient_type = 1;
  ChSetValue(c->chGradStartX, 60), ChSetValue(c->chGradStartY, 60);
  ChSetValue(c->chGradEndX, 250), ChSetValue(c->chGradEndY, 200);
  fill(1, 0);
  p_paintDrawGradientVctPoints(c.get());
  p_paintDrawGradientVctPoints(c.get());
  const auto back = plane(SRC_BACK);
  EXPECT_EQ(back[size_t(60) * W + 60] & 0xFFFFFF, p_getGradientColour1(c.get()) & 0xFFFFFF);
  EXPECT_EQ(back[size_t(200) * W + 250] & 0xFFFFFF, p_getGradientColour2(c.get()) & 0xFFFFFF);
  EXPECT_EQ(back[size_t(65) * W + 65] & 0xFFFFFF, 0u) << "the frame is gone again";
}

TEST_F(Handles, TransformHandlePlacesItsBoxAndKnobsByScaleAndRotation) {
  TestStroke s("t", 0);
  ChSetValue(s->chSX, 0.5f), ChSetValue(s->chSY, 0.5f), ChSetValue(s->chRZ, 90);
  fill(1, 0);
  const float cx = 160, cy = 110;
  p_paintDrawTransform(cx, cy, s.get());
  const auto back = plane(SRC_BACK);
  const auto at = [&](int x, int y) { return back[size_t(y) * W + size_t(x)] & 0xFFFFFF; };
  constexpr uint32_t White = 0xFFFFFF, Magenta = 0xFF00FF, Black = 0;
  struct Probe {
    const char* what;
    int x, y;
    uint32_t colour;
  } probes[] = {
      {"reference square", 160 - 50, 110 + 10, Magenta},
      {"reference line", 160 + 80, 110, Magenta},
      {"scaled box, 50 pixels wide", 160 - 25, 110 - 10, White},
      {"inside the scaled box", 160 - 20, 110 - 10, Black},
      {"scale knob beside the box's corner", 160 + 25 + 4, 110 + 25 + 2, White},
      {"rotation knob 100 pixels up", 160 + 4, 110 + 100, White},
      {"no knob at zero angle", 160 + 100, 110 + 4, Black},
      {"translate knob on the reference line", 160 + 47, 110 + 2, White},
      {"centre knob", 160 - 4, 110 + 2, White},
  };
  for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.colour) << p.what;
}

TEST(TransformKnob, LiesAtItsAngleAndRadius) {
  struct Case {
    float angle;
    int32_t radius;
    double x, y;
  } cases[] = {{0, 100, 110, 20}, {90, 100, 10, 120}, {180, 50, -40, 20}, {-45, 10, 10 + 7.0710678, 20 - 7.0710678}};
  for (const Case& c : cases) {
    Calls calls;
    p_drawTransformKnob(10, 20, c.angle, c.radius, 1);
    const auto v = calls.vertices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], (std::pair<double, double>{10, 20}));
    EXPECT_NEAR(v[1].first, c.x, 1e-4) << c.angle;
    EXPECT_NEAR(v[1].second, c.y, 1e-4) << c.angle;
    Calls without;
    p_drawTransformKnob(10, 20, c.angle, c.radius, 0);
    EXPECT_TRUE(without.vertices().empty());
  }
}

TEST_F(Handles, AutomaticTangentsHaveDottedSpokes) {
  Curve c(4);
  fill(1, 0);
  p_paintDrawStrokeTangentPoints(c.get());
  const auto back = plane(SRC_BACK);
  // The spoke of point i runs along its row from the point's square to its tangent's.
  const auto lit = [&](int32_t i) {
    const int y = i % 2 ? 150 : 90, x0 = 40 + 50 * i + 5;
    int n = 0;
    for (int x = x0; x < x0 + 10; ++x) n += (back[size_t(y) * W + size_t(x)] & 0xFFFFFF) != 0;
    return n;
  };
  EXPECT_EQ(lit(0), 10);
  EXPECT_EQ(lit(2), 10);
  EXPECT_LT(lit(1), 5);
  EXPECT_LT(lit(3), 5);
  EXPECT_EQ(getlstyle(), 0);
}

TEST_F(Handles, NoTangentsForOtherStrokesOrWithoutTheWorkArray) {
  Curve c(3);
  fill(1, 0);
  const auto blank = plane(SRC_BACK);
  c->point_interp = 2;
  p_paintDrawStrokeTangentPoints(c.get());
  c->point_interp = 3;
  c->type = 4;
  p_paintDrawStrokeTangentPoints(c.get());
  c->type = 5;
  const PaintSystemAllocator saved = p_systemAllocator;
  p_systemAllocator.calloc = [](size_t, size_t) -> void* { return nullptr; };
  p_systemAllocator.malloc = [](size_t) -> void* { return nullptr; };
  p_paintDrawStrokeTangentPoints(c.get());
  p_systemAllocator = saved;
  EXPECT_EQ(plane(SRC_BACK), blank);
  p_paintDrawStrokeTangentPoints(c.get());
  EXPECT_NE(plane(SRC_BACK), blank);
}

// A rectangle stroke reaching past the canvas image: its outline shows only in the border.
TEST_F(Handles, BorderPreviewDrawsOnlyOutsideACanvasSmallerThanTheWindow) {
  TestStroke s("r", 0);
  float xy[4] = {-40, -30, 360, 270};
  s->data_points_size = 2, s->pointCount = 2, s->data_points = xy;
  s->bbox[0] = -40, s->bbox[1] = -30, s->bbox[2] = 360, s->bbox[3] = 270;
  s->start_frame = 1, s->end_frame = 10;
  PaintFrameNumeric.Value = 3;
  ChSetValue(s->chColour1R, 100);
  // The image fills the window: nothing at all.
  picture();
  const auto before = plane(SRC_BACK);
  {
    Calls calls;
    p_paintDrawBorderStrokeWireFrame(s.get(), SRC_AUTO, 0);
    EXPECT_EQ(calls.count("lrectread"), 0u);
  }
  EXPECT_EQ(plane(SRC_BACK), before);
  // Half size: the image in the middle of the window, the stroke's outline round it.
  PaintZoomNumeric.Value = 0;
  p_setImageBufferCoord();
  ASSERT_GT(PaintImageBufferX, PaintFrameBufferX);
  p_paintDrawBorderStrokeWireFrame(s.get(), SRC_AUTO, 0);
  const auto after = plane(SRC_BACK);
  size_t inside = 0, border = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const size_t i = size_t(y) * W + size_t(x);
      const bool in = x >= PaintImageBufferX && x <= PaintImageBufferXX && y >= PaintImageBufferY &&
                      y <= PaintImageBufferYY;
      (in ? inside : border) += after[i] != before[i];
    }
  EXPECT_EQ(inside, 0u);
  EXPECT_GT(border, 100u);
  // Hidden, unselected with selectedOnly, out of frame, or a fill: not drawn.
  for (int k = 0; k < 4; ++k) {
    picture();
    s->hide = k == 0;
    s->start_frame = k == 2 ? 5 : 1;
    s->type = k == 3 ? 3 : 0;
    p_paintDrawBorderStrokeWireFrame(s.get(), SRC_AUTO, k == 1);
    EXPECT_EQ(plane(SRC_BACK), before) << k;
  }
  s->data_points = nullptr;
}

// A stroke file may hold positions far beyond the screen, infinite or NaN: the transform handle,
// control points, tangent ends and boxes there lie off the screen. Nothing of them is drawn or
// picked, and the handles on the screen are as they would be with those far ones anywhere off it.
TEST_F(Handles, FarOrNonFinitePositionsLieOffTheScreen) {
  Keep<PaintStroke*> kcur{currentPaintStroke};
  Keep<float> ktx{currentTransformX}, kty{currentTransformY};
  const float cases[] = {3e9f, -3e9f, std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  for (const float far : cases) {
    SCOPED_TRACE(far);
    Curve c(2);
    picture();
    const auto before = plane(SRC_BACK);
    p_setOneStrokeTransformPosition(c.get(), far, 100);
    p_setCurrentTransform(c.get());
    p_paintDrawTransform(currentTransformX, currentTransformY, c.get());
    EXPECT_EQ(plane(SRC_BACK), before) << "transform handle";
    int32_t name = -1;
    EXPECT_EQ(p_pickGeometryTransform(currentTransformX, currentTransformY, c.get(), &name), 0);
    // Point 1 and its tangent ends off the screen: first at 5000, then at the far position.
    auto* p = static_cast<float*>(c->data_points);
    auto* l = static_cast<float*>(c->left_tangent_data_points);
    auto* r = static_cast<float*>(c->right_tangent_data_points);
    const auto handles = [&] {
      p_paintDrawStrokePoints(c.get(), 0);
      p_paintDrawStrokeTangentPoints(c.get());
    };
    p[2] = l[2] = r[2] = 5000;
    handles();
    const auto offScreen = plane(SRC_BACK);
    handles();
    p[2] = l[2] = r[2] = far;
    handles();
    EXPECT_EQ(plane(SRC_BACK), offScreen) << "point 1's handles";
    EXPECT_EQ(pickNames(handles), (std::vector<short>{0, 6, 2, 4}));
    handles();
    ASSERT_EQ(plane(SRC_BACK), before);
    c->bbox[0] = c->bbox[2] = far;
    p_paintDrawSelectedBox(c.get());
    EXPECT_EQ(plane(SRC_BACK), before) << "box";
  }
}

TEST_F(Handles, ClearOverlayWritesIndexZeroOverThePaintWindowOnly) {
  Calls calls;
  Screencoord mask[4] = {3, 30, 4, 40};
  scrmask(mask[0], mask[1], mask[2], mask[3]);
  p_paintClearOverlay();
  EXPECT_EQ(calls.count("clear"), 1u);
  EXPECT_EQ(getdrawmode(), NORMALDRAW);
  Screencoord now[4];
  getscrmask(&now[0], &now[1], &now[2], &now[3]);
  EXPECT_TRUE(std::equal(now, now + 4, mask));
}

}  // namespace
