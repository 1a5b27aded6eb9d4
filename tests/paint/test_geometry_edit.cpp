// Picking and editing geometry strokes with a scripted pen and held keys: which stroke, handle
// and transform knob a press finds, selection by the body with Shift, the drags of control
// points, tangents (aligned, mirrored, free), the centre and the transform knobs (scale,
// rotation across the seam, translation at a zoom, reset of a selection), insertion and
// deletion of points across the shape keys, the Select, Copy, Push and Pop modes and the
// refusals of a bad handle name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "paint/canvas.h"
#include "paint/geometry_edit.h"
#include "paint/handles.h"
#include "paint/resets.h"
#include "paint/stroke_args.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/stroke_shapes.h"
#include "platform/irisgl/internal.h"
#include "tests/paint/geometry_page_fixture.h"

namespace {

using geometry_page::GeometryPage;
using paint_test::Keep;
using paint_test::PenSample;
using paint_test::ScriptedPen;

using Moves = std::vector<std::pair<int, int>>;

constexpr int32_t KeyCtrl = 1;

class GeometryEdit : public GeometryPage {
 protected:
  GeometryEdit() : GeometryPage(400, 300) {}
  Keep<int32_t> kpoly{paintGeometryAutoPolyPoint}, kzoomv{PaintZoomNumeric.Value};
  Keep<float> ktx{currentTransformX}, kty{currentTransformY};

  void SetUp() override {
    GeometryPage::SetUp();
    paintGeometryAutoPolyPoint = 1;
  }
  void TearDown() override {
    hold(0);
    GeometryPage::TearDown();
  }
  // Holds the keys whose KeyboardStatus bits make up `mask` and nothing else.
  static void hold(int32_t mask) {
    const std::pair<int32_t, Device> keys[] = {{KeyCtrl, LEFTCTRLKEY}, {EditKeyShift, LEFTSHIFTKEY},
                                               {EditKeyInsertAfter, AKEY},  {EditKeyAutoTangent, BKEY},
                                               {EditKeyDelete, DKEY},       {EditKeyMoveWidget, ZEROKEY},
                                               {EditKeyRegular, SEMICOLONKEY}};
    for (auto [bit, device] : keys) irisgl::detail::pushEvent(device, (mask & bit) != 0);
    KeyboardCheckStatus();
  }
  // The pen pressed at (x0, y0), held there for a few reads, moved through `to` with the
  // button down and lifted at the last point; read once as the canvas does before `handler`.
  static void press(int x0, int y0, const Moves& to, const std::function<void()>& handler) {
    std::vector<PenSample> s(4, pen(x0, y0, true));
    for (auto [x, y] : to) s.push_back(pen(x, y, true));
    const auto [lx, ly] = to.empty() ? std::pair{x0, y0} : to.back();
    s.push_back(pen(lx, ly, false));
    ScriptedPen::last = pen(x0, y0, false);
    ScriptedPen::script.assign(s.begin(), s.end());
    PointerRead();
    handler();
  }
  // The pen at (x, y) for a pick, read once.
  static void penAt(int x, int y) {
    ScriptedPen::script.assign({pen(x, y, true)});
    PointerRead();
  }
  static void edit(int x0, int y0, const Moves& to = {}) {
    press(x0, y0, to, [] { p_modifyOneGeometry(&paintStrokes, 2); });
  }
  // A curve (type 5, tangents shown) through the points, each tangent end 20 pixels left and
  // right of its point; link gives every continuity entry (flag, mode).
  PaintStroke* curve(std::initializer_list<float> xy, float flag = 0, float mode = 0) {
    PaintStroke* s = add(5, xy);
    s->point_interp = 3;
    auto* p = static_cast<float*>(s->data_points);
    auto* l = static_cast<float*>(s->left_tangent_data_points);
    auto* r = static_cast<float*>(s->right_tangent_data_points);
    auto* a = static_cast<float*>(s->auto_continuity_tangent_data_points);
    for (int32_t i = 0; i < s->pointCount; ++i) {
      l[2 * i] = p[2 * i] - 20, l[2 * i + 1] = p[2 * i + 1];
      r[2 * i] = p[2 * i] + 20, r[2 * i + 1] = p[2 * i + 1];
      a[2 * i] = flag, a[2 * i + 1] = mode;
    }
    p_findOneStrokeBBox(s);
    return s;
  }
  static std::vector<float> array(const PaintStroke* s, const void* a) {
    const float* p = static_cast<const float*>(a);
    return std::vector<float>(p, p + size_t(s->pointCount) * 2);
  }
  static void set(PaintStroke* s, int32_t code, const std::function<void(PaintStrokeArgs&)>& fill) {
    PaintStrokeArgs args{};
    fill(args);
    args.code = code;
    p_setStrokeArgs(s, &args);
  }
  static float rotation(PaintStroke* s) {
    float x, y, z;
    p_getTransCurrentRXYZ(s, &x, &y, &z);
    return z;
  }
  // Translation x, y, scale x, y and rotation z: the transform channels a stroke has.
  static std::vector<float> transform(PaintStroke* s) {
    float t[3], sc[3], r[3];
    p_getTransTXYZ(s, &t[0], &t[1], &t[2]);
    p_getTransSXYZ(s, &sc[0], &sc[1], &sc[2]);
    p_getTransRXYZ(s, &r[0], &r[1], &r[2]);
    return {t[0], t[1], sc[0], sc[1], r[2]};
  }
  // Places the transform widget of the stroke with its centre on screen point (cx, cy).
  static void widgetAt(PaintStroke* s, float cx, float cy) {
    float x, y;
    p_screenToWorld(PaintZoomNumeric.Value, TilePanX, TilePanY, cx - 50, cy - 50, &x, &y);
    p_setOneStrokeTransformPosition(s, x, y);
    p_setCurrentTransform(s);
  }
  static std::vector<PaintStroke*> order() {
    std::vector<PaintStroke*> v;
    for (PaintStroke* s = paintStrokes; s; s = s->next) v.push_back(s);
    return v;
  }
};

// Of two overlapping strokes the earlier in the list is picked, by its body and by a handle
// that both share; with nothing under the pen the result is null and the flag 0.
TEST_F(GeometryEdit, TheEarlierOfTwoOverlappingStrokesIsPicked) {
  PaintStroke* first = add(0, {100, 100, 200, 180});
  PaintStroke* second = add(0, {100, 100, 220, 200});
  int32_t hit = 7, name = -1;
  penAt(150, 140);
  EXPECT_EQ(p_pickGeometryStroke(paintStrokes, &hit, &name, 2, 0), first);
  EXPECT_EQ(hit, 0) << "no name was asked for";
  penAt(101, 100);
  EXPECT_EQ(p_pickGeometryStroke(paintStrokes, &hit, &name, 2, 1), first);
  EXPECT_EQ(hit, 1);
  EXPECT_EQ(name, 0) << "point 0 of the first stroke";
  first->hide = 1;
  EXPECT_EQ(p_pickGeometryStroke(paintStrokes, &hit, &name, 2, 1), second) << "hidden strokes are passed over";
  penAt(350, 40);
  name = -1;
  EXPECT_EQ(p_pickGeometryStroke(paintStrokes, &hit, &name, 2, 0), nullptr);
  EXPECT_EQ(p_pickGeometryStroke(paintStrokes, &hit, &name, 2, 1), nullptr);
  EXPECT_EQ(hit, 0);
  EXPECT_EQ(name, -1) << "the name is written only on a hit";
  EXPECT_EQ(paintGeometryPick, 0);
}

// A moved, turned and scaled stroke is picked where it is drawn, not where its points lie.
TEST_F(GeometryEdit, ATransformedStrokeIsPickedWhereItIsDrawn) {
  PaintStroke* s = add(0, {20, 20, 60, 40});
  set(s, 32, [](PaintStrokeArgs& a) { a.translateX = 200, a.translateY = 100; });
  set(s, 23, [](PaintStrokeArgs& a) { a.rotateZ = 90; });
  set(s, 28, [](PaintStrokeArgs& a) { a.scaleX = 2, a.scaleY = 2; });
  float m[9], x = 60, y = 40;
  p_genMatrix(s, m);
  p_transformPoint(m, &x, &y, 1);  // the corner (60, 40) on the screen
  int32_t hit = 0, name = -1;
  penAt(int(std::lround(x)), int(std::lround(y)));
  EXPECT_EQ(p_pickGeometryStroke(paintStrokes, &hit, &name, 2, 1), s);
  EXPECT_EQ(hit, 1);
  EXPECT_EQ(name, 1);
  penAt(55, 35);
  EXPECT_EQ(p_pickGeometryStroke(paintStrokes, &hit, &name, 2, 0), nullptr) << "nothing is drawn there";
}

// A press 5 pixels from a point handle hits it, one 8 pixels away misses; tangent ends and the
// gradient ends have their own names.
TEST_F(GeometryEdit, HandlesAreHitWithinTheirReach) {
  PaintStroke* s = curve({100, 150, 200, 150, 300, 150});
  s->gradient_type = 1;
  set(s, 71, [](PaintStrokeArgs& a) { a.gradientStartX = 150, a.gradientStartY = 250; });
  set(s, 72, [](PaintStrokeArgs& a) { a.gradientEndX = 250, a.gradientEndY = 250; });
  struct Case {
    int x, y;
    int32_t hit, name;
  } cases[] = {
      {200, 150, 1, 1}, {200, 145, 1, 1}, {205, 155, 1, 1}, {195, 146, 1, 1}, {200, 142, 0, 0}, {192, 142, 0, 0},
      {180, 150, 1, 4}, {320, 150, 1, 8}, {150, 250, 1, 10}, {255, 250, 1, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    int32_t hit = -1, name = -1;
    penAt(c.x, c.y);
    PaintStroke* got = p_pickGeometryStroke(paintStrokes, &hit, &name, 2, 1);
    EXPECT_EQ(hit, c.hit);
    if (c.hit) {
      EXPECT_EQ(got, s);
      EXPECT_EQ(name, c.name);
    }
  }
}

// The transform widget's knobs carry 5001 (scale), 5004 (rotation), 5005 (translation) and
// 5006 (reset) where they are drawn for the stroke's scale and rotation.
TEST_F(GeometryEdit, TransformKnobsAreNamedWhereTheyLie) {
  PaintStroke* s = add(0, {20, 20, 60, 60});
  set(s, 28, [](PaintStrokeArgs& a) { a.scaleX = 1.4f, a.scaleY = 0.6f; });
  set(s, 23, [](PaintStrokeArgs& a) { a.rotateZ = 120; });
  const float cx = 200, cy = 150;
  const double a = 120.0 / 180.0 * M_PI;
  struct Case {
    int x, y;
    int32_t result, name;
  } cases[] = {
      {int(cx + 70), int(cy + 30), 1, PickScaleKnob},
      {int(std::lround(cx + 100 * std::cos(a))), int(std::lround(cy + 100 * std::sin(a))), 1, PickRotationKnob},
      {int(cx + 50), int(cy), 1, PickTranslateKnob},
      {int(cx), int(cy + 3), 1, PickCentreKnob},
      {int(cx + 25), int(cy - 30), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    int32_t name = -1;
    penAt(c.x, c.y);
    EXPECT_EQ(p_pickGeometryTransform(cx, cy, s, &name), c.result);
    if (c.result) {
      EXPECT_EQ(name, c.name);
    }
  }
  EXPECT_EQ(p_pickGeometryTransform(cx, cy, nullptr, nullptr), 0);
}

// A press on a stroke's body in the Edit mode selects it without moving it; Shift alone adds
// it to the selection, Shift with Ctrl does not; the all toggle goes off.
TEST_F(GeometryEdit, ShiftAloneAddsTheBodyPickedToTheSelection) {
  struct Case {
    int32_t keys, all;
    bool bothSelected;
  } cases[] = {{0, 0, false}, {EditKeyShift, 0, true}, {EditKeyShift | KeyCtrl, 0, false}, {0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keys) + " " + std::to_string(c.all));
    paintGeometryAll = c.all;
    PaintStroke* a = add(0, {20, 20, 80, 80}, true);
    PaintStroke* b = add(0, {200, 100, 300, 200});
    p_setCurrentTransform(a);
    widgetAt(a, 40, 250);
    const auto before = points(b);
    hold(c.keys);
    edit(230, 130, {{240, 140}, {250, 150}});
    hold(0);
    EXPECT_EQ(currentPaintStroke, b);
    EXPECT_EQ(b->selected, 1);
    EXPECT_EQ(a->selected, c.bothSelected ? 1 : 0);
    EXPECT_EQ(points(b), before) << "a body press moves nothing";
    EXPECT_EQ(paintGeometryAll, 0);
    EXPECT_EQ(paintGeometrySelectionNumeric.Value, 2);
    p_disposeAllStrokes(&paintStrokes, 0);
    currentPaintStroke = nullptr;
  }
}

// Dragging a control point moves its tangent ends with it at their old offsets; the move is
// keyed as a shape at the current frame and the state before it saved for Cancel.
TEST_F(GeometryEdit, AControlPointKeepsItsTangentOffsets) {
  PaintStroke* s = curve({100, 150, 200, 150, 300, 150});
  auto* l = static_cast<float*>(s->left_tangent_data_points);
  l[2] = 185, l[3] = 170;  // point 1's left end off the horizontal
  PaintFrameNumeric.Value = 4;
  edit(200, 150, {{205, 152}, {212, 160}, {230, 171}});
  EXPECT_EQ(points(s), (std::vector<float>{100, 150, 230, 171, 300, 150}));
  EXPECT_EQ(array(s, s->left_tangent_data_points), (std::vector<float>{80, 150, 215, 191, 280, 150}));
  EXPECT_EQ(array(s, s->right_tangent_data_points), (std::vector<float>{120, 150, 250, 171, 320, 150}));
  PaintShape* key = p_findShapeAtFrame(s->shapes, 4);
  ASSERT_NE(key, nullptr) << "keyed at the current frame";
  EXPECT_EQ(static_cast<float*>(key->data_points)[2], 230);
  EXPECT_EQ(s->savedFlag, 1);
  EXPECT_EQ(s->saved.pointCount, 3);
  EXPECT_EQ(static_cast<float*>(s->saved.data_points)[2], 200) << "the state before the drag";
  EXPECT_EQ(s->selected, 1);
  EXPECT_EQ(currentPaintStroke, s);
}

// A left tangent end of a linked point: mode 1 turns the right end opposite at its own length,
// mode 2 mirrors the left end; an unlinked point's right end stays.
TEST_F(GeometryEdit, ALinkedTangentTurnsOrMirrorsTheOtherEnd) {
  struct Case {
    float flag, mode;
    std::vector<float> right;
  } cases[] = {
      {1, 1, {200 + 12, 150 - 16}},  // length 20 along -(−30, 40)/50 x 20
      {1, 2, {230, 110}},
      {0, 1, {220, 150}},
      {1, 0, {220, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flag) + " " + std::to_string(c.mode));
    PaintStroke* s = curve({100, 150, 200, 150, 300, 150}, c.flag, c.mode);
    edit(180, 150, {{175, 160}, {170, 190}});  // point 1's left end, name n + 1
    const auto left = array(s, s->left_tangent_data_points);
    EXPECT_EQ(left[2], 170);
    EXPECT_EQ(left[3], 190);
    const auto right = array(s, s->right_tangent_data_points);
    EXPECT_NEAR(right[2], c.right[0], 1e-4);
    EXPECT_NEAR(right[3], c.right[1], 1e-4);
    EXPECT_EQ(points(s)[2], 200) << "the point stays";
    p_disposeAllStrokes(&paintStrokes, 0);
    currentPaintStroke = nullptr;
  }
}

// The centre cross moves the transform centre, relative to the translation, under the pen.
TEST_F(GeometryEdit, TheCentreCrossMovesTheCentre) {
  PaintStroke* s = add(0, {100, 100, 200, 180});
  set(s, 32, [](PaintStrokeArgs& a) { a.translateX = 10, a.translateY = 5; });
  float cx, cy;
  p_getTransCXY(s, &cx, &cy);
  ASSERT_EQ(cx, 150);
  ASSERT_EQ(cy, 140);
  // The cross is drawn through the stroke's matrix; a translation alone moves it by (10, 5).
  edit(160, 145, {{170, 150}, {190, 160}});
  p_getTransCXY(s, &cx, &cy);
  EXPECT_EQ(cx, 190 - 10);
  EXPECT_EQ(cy, 160 - 5);
  EXPECT_EQ(points(s), (std::vector<float>{100, 100, 200, 180}));
}

// The rotation knob turns the strokes by the pen's angle about the widget; from 170 to -170
// degrees that is +20, and back again -20.
TEST_F(GeometryEdit, RotationAcrossTheSeamTurnsTheShortWay) {
  struct Case {
    float from, to, turn;
  } cases[] = {{170, -170, 20}, {-170, 170, -20}, {30, 60, 30}};
  const float cx = 200, cy = 150;
  auto at = [&](float degrees) {
    const double a = double(degrees) / 180.0 * M_PI;
    return std::pair{int(std::lround(cx + 100 * std::cos(a))), int(std::lround(cy + 100 * std::sin(a)))};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    PaintStroke* s = add(0, {20, 20, 60, 60}, true);
    set(s, 23, [&](PaintStrokeArgs& a) { a.rotateZ = c.from; });
    widgetAt(s, cx, cy);
    const auto [x0, y0] = at(c.from);
    Moves path;
    for (int k = 1; k <= 4; ++k) path.push_back(at(c.from + (c.turn / 4) * float(k)));
    edit(x0, y0, path);
    const float start = std::atan2(float(y0) - cy, float(x0) - cx) * float(180 / M_PI);
    const float end = std::atan2(float(path.back().second) - cy, float(path.back().first) - cx) * float(180 / M_PI);
    float swept = end - start;
    if (swept > 180) swept -= 360;
    if (swept < -180) swept += 360;
    EXPECT_NEAR(rotation(s), c.from + swept, 1e-3);
    EXPECT_NEAR(swept, c.turn, 1.5);
    p_disposeAllStrokes(&paintStrokes, 0);
    currentPaintStroke = nullptr;
  }
}

// The scale knob sets the scales from the pen's distance to the widget centre over 50; with
// the regular key y takes x's.
TEST_F(GeometryEdit, ScaleKnobWithTheRegularKeyScalesEqually) {
  struct Case {
    int32_t keys;
    float sx, sy;
  } cases[] = {{0, 1.6f, 1.2f}, {EditKeyRegular, 1.6f, 1.6f}, {EditKeyRegular | KeyCtrl, 1.6f, 1.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PaintStroke* s = add(0, {20, 20, 60, 60}, true);
    PaintStroke* other = add(0, {20, 20, 60, 60}, true);
    PaintStroke* unselected = add(0, {20, 20, 60, 60});
    widgetAt(s, 200, 150);
    hold(c.keys);
    edit(250, 200, {{260, 205}, {280, 210}});
    hold(0);
    for (PaintStroke* t : {s, other}) {
      const auto v = transform(t);
      EXPECT_NEAR(v[2], c.sx, 1e-5);
      EXPECT_NEAR(v[3], c.sy, 1e-5);
    }
    EXPECT_EQ(transform(unselected)[2], 1) << "only selected strokes change";
    p_disposeAllStrokes(&paintStrokes, 0);
    currentPaintStroke = nullptr;
  }
}

// The translation knob at zoom 2 moves the strokes by half the pen's motion; the widget
// follows the pen and its canvas position is kept in the stroke.
TEST_F(GeometryEdit, TranslationAtZoomTwoMovesByHalfThePen) {
  PaintZoomNumeric.Value = 2;
  p_setImageBufferCoord();
  PaintStroke* s = add(0, {20, 20, 60, 60}, true);
  set(s, 32, [](PaintStrokeArgs& a) { a.translateX = 3, a.translateY = 4; });
  widgetAt(s, 200, 150);
  edit(250, 150, {{260, 152}, {270, 160}, {290, 170}});
  const auto v = transform(s);
  EXPECT_EQ(v[0], 3 + 40 / 2.0f);
  EXPECT_EQ(v[1], 4 + 20 / 2.0f);
  EXPECT_EQ(currentTransformX, 240);
  EXPECT_EQ(currentTransformY, 170);
  float px, py, wx, wy;
  p_getOneStrokeTransformPosition(s, &px, &py);
  p_screenToWorld(2, TilePanX, TilePanY, 240 - 50, 170 - 50, &wx, &wy);
  EXPECT_EQ(px, wx);
  EXPECT_EQ(py, wy);
}

// The reset knob puts the transforms of every selected stroke back and their centres on their
// points; an unselected stroke keeps its own.
TEST_F(GeometryEdit, ResetRestoresEverySelectedStroke) {
  std::vector<PaintStroke*> selected;
  for (int i = 0; i < 3; ++i) selected.push_back(add(0, {float(20 + 30 * i), 20, float(50 + 30 * i), 60}, true));
  PaintStroke* unselected = add(0, {20, 100, 60, 140});
  for (PaintStroke* s : order()) {
    set(s, 32, [](PaintStrokeArgs& a) { a.translateX = 7, a.translateY = -3; });
    set(s, 28, [](PaintStrokeArgs& a) { a.scaleX = 2, a.scaleY = 0.5f; });
    set(s, 24, [](PaintStrokeArgs& a) { a.rotateX = 5, a.rotateY = 6, a.rotateZ = 45; });
    set(s, 35, [](PaintStrokeArgs& a) { a.centreX = 1, a.centreY = 2; });
  }
  widgetAt(selected[1], 200, 150);
  const auto kept = transform(unselected);
  edit(200, 150, {{201, 150}, {202, 151}});
  const std::vector<float> identity = {0, 0, 1, 1, 0};
  for (PaintStroke* s : selected) {
    EXPECT_EQ(transform(s), identity);
    float cx, cy;
    p_getTransCXY(s, &cx, &cy);
    const auto p = points(s);
    EXPECT_EQ(cx, (p[0] + p[2]) / 2) << "the centre back on the points";
    EXPECT_EQ(cy, 40);
  }
  EXPECT_EQ(transform(unselected), kept);
}

// The insert keys duplicate the point pressed and drag the earlier (8 with Shift) or the later
// (8) of the two; with paintGeometryAutoPolyPoint every shape key gains the point, without it
// only the key at the current frame. The delete key removes the point from the keys alike, and
// on a tangent end changes nothing.
TEST_F(GeometryEdit, InsertionAndDeletionReachEveryShapeKey) {
  struct Case {
    int32_t keys, autoPoly;
    int x;  // 200 point 1, 180 its left tangent end
    std::vector<float> points;
    int32_t otherKeys;
  } cases[] = {
      {EditKeyInsertAfter, 1, 200, {100, 150, 200, 150, 200, 180, 300, 150}, 4},
      {EditKeyInsertBefore, 1, 200, {100, 150, 200, 180, 200, 150, 300, 150}, 4},
      {EditKeyInsertAfter, 0, 200, {100, 150, 200, 150, 200, 180, 300, 150}, 3},
      {EditKeyDelete, 1, 200, {100, 150, 300, 150}, 2},
      {EditKeyDelete, 0, 200, {100, 150, 300, 150}, 3},
      {EditKeyDelete, 1, 180, {100, 150, 200, 150, 300, 150}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keys) + " " + std::to_string(c.autoPoly) + " " + std::to_string(c.x));
    paintGeometryAutoPolyPoint = c.autoPoly;
    PaintStroke* s = curve({100, 150, 200, 150, 300, 150});
    for (float frame : {1.0f, 5.0f, 9.0f}) p_addShape(s, frame);
    PaintFrameNumeric.Value = 5;
    hold(c.keys);
    edit(c.x, 150, {{c.x, 160}, {c.x, 180}});  // straight up: Shift locks the pen to one axis
    hold(0);
    EXPECT_EQ(points(s), c.points);
    ASSERT_EQ(p_countShapes(s->shapes), 3);
    for (PaintShape* k = s->shapes; k; k = k->next)
      EXPECT_EQ(k->pointCount, k->frame == 5 ? int32_t(c.points.size() / 2) : c.otherKeys) << k->frame;
    p_disposeAllStrokes(&paintStrokes, 0);
    currentPaintStroke = nullptr;
  }
}

// The automatic-tangent key switches the pressed point's flag, whichever of its handles is
// pressed, and returns at once.
TEST_F(GeometryEdit, TheAutomaticTangentKeySwitchesThePoint) {
  PaintStroke* s = curve({100, 150, 200, 150, 300, 150});
  const auto* a = static_cast<const float*>(s->auto_continuity_tangent_data_points);
  hold(EditKeyAutoTangent);
  edit(320, 150);  // point 2's right end
  EXPECT_EQ(a[4], 1);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[2], 0);
  EXPECT_FALSE(ScriptedPen::script.empty()) << "the pen is not waited for";
  edit(300, 150);
  EXPECT_EQ(a[4], 0);
}

// Pop moves the last stroke to the front, Push the first to the end; the stroke pressed is the
// only one selected and current.
TEST_F(GeometryEdit, PopAndPushWrapAtTheEnds) {
  PaintStroke* a = add(0, {10, 10, 50, 50}, true);
  PaintStroke* b = add(0, {100, 10, 150, 50});
  PaintStroke* c = add(0, {200, 10, 250, 50});
  press(225, 30, {}, [] { p_modifyOneGeometry(&paintStrokes, 9); });
  EXPECT_EQ(order(), (std::vector<PaintStroke*>{c, a, b}));
  EXPECT_EQ(c->selected, 1);
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(currentPaintStroke, c);
  EXPECT_EQ(paintGeometrySelectionNumeric.Value, 1);
  press(225, 30, {}, [] { p_modifyOneGeometry(&paintStrokes, 10); });
  EXPECT_EQ(order(), (std::vector<PaintStroke*>{a, b, c}));
  press(125, 30, {}, [] { p_modifyOneGeometry(&paintStrokes, 10); });
  EXPECT_EQ(order(), (std::vector<PaintStroke*>{b, a, c}));
  EXPECT_EQ(paintGeometrySelectionNumeric.Value, 1);
}

// Select flips the stroke pressed; unselecting shows the first selected stroke left, or none.
// Copy appends a copy that follows the pen, selected alone; the original stays.
TEST_F(GeometryEdit, SelectFlipsAndCopyDragsANewStroke) {
  PaintStroke* a = add(0, {10, 10, 50, 50});
  PaintStroke* b = add(0, {100, 10, 150, 50});
  auto modeAt = [](int32_t mode, int x, int y, const Moves& to = {}) {
    press(x, y, to, [mode] { p_modifyOneGeometry(&paintStrokes, mode); });
  };
  modeAt(3, 30, 30);
  modeAt(3, 125, 30);
  EXPECT_EQ(a->selected + b->selected, 2);
  EXPECT_EQ(currentShowPoint, 4);
  modeAt(3, 125, 30);
  EXPECT_EQ(b->selected, 0);
  EXPECT_EQ(currentPaintStroke, a);
  modeAt(3, 30, 30);
  EXPECT_EQ(currentPaintStroke, nullptr);

  modeAt(8, 125, 30, {{130, 35}, {140, 50}});
  ASSERT_EQ(p_countStrokes(paintStrokes, 1), 3);
  PaintStroke* copy = p_lastStroke(paintStrokes);
  EXPECT_EQ(points(copy), (std::vector<float>{115, 30, 165, 70}));
  EXPECT_EQ(points(b), (std::vector<float>{100, 10, 150, 50}));
  EXPECT_EQ(copy->selected, 1);
  EXPECT_EQ(b->selected, 0);
  EXPECT_EQ(currentPaintStroke, copy);
  EXPECT_EQ(paintGeometrySelectionNumeric.Value, 3);
  EXPECT_EQ(geometryUndoBufferValid, 0);
  modeAt(8, 300, 200);
  EXPECT_EQ(p_countStrokes(paintStrokes, 1), 3) << "a press on nothing copies nothing";
}

// The widget key puts the widget under the pen and leaves the stroke's transform; a press
// outside the paint frame or on nothing changes nothing.
TEST_F(GeometryEdit, TheWidgetKeyMovesOnlyTheWidget) {
  PaintStroke* s = add(0, {100, 100, 200, 180}, true);
  widgetAt(s, 40, 40);
  const auto before = transform(s);
  hold(EditKeyMoveWidget);
  edit(300, 220, {{310, 230}});
  hold(0);
  EXPECT_EQ(currentTransformX, 300);
  EXPECT_EQ(currentTransformY, 220);
  float x, y;
  p_getOneStrokeTransformPosition(s, &x, &y);
  EXPECT_EQ(x, 250);
  EXPECT_EQ(y, 170);
  EXPECT_EQ(transform(s), before);

  PaintFrameBufferXX = 350;
  edit(380, 150);
  EXPECT_EQ(currentPaintStroke, s);
  edit(360, 20);
  EXPECT_EQ(s->selected, 1) << "a press on nothing keeps the selection";
  EXPECT_EQ(points(s), (std::vector<float>{100, 100, 200, 180}));
}

// A stroke scaled to nothing in x has no inverse: dragging its point or a tangent end leaves
// its points where they were, where a stroke at scale 1 follows the pen.
TEST_F(GeometryEdit, AStrokeScaledToNothingKeepsItsPointsUnderADrag) {
  struct Case {
    float scaleX;
    int32_t name;
    bool moves;
  } cases[] = {{1, 1, true}, {0, 1, false}, {0, 5, false}, {0, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scaleX << ", handle " << c.name);
    p_disposeAllStrokes(&paintStrokes, 0);
    PaintStroke* s = curve({100, 150, 200, 150, 300, 150, 350, 200});
    set(s, 28, [&](PaintStrokeArgs& a) { a.scaleX = c.scaleX, a.scaleY = 1; });
    const auto before = points(s);
    const auto left = array(s, s->left_tangent_data_points);
    const auto right = array(s, s->right_tangent_data_points);
    press(200, 150, {{220, 170}, {240, 190}}, [&] { p_dragGeometryPoint(paintStrokes, s, c.name); });
    const bool changed = points(s) != before || array(s, s->left_tangent_data_points) != left ||
                         array(s, s->right_tangent_data_points) != right;
    EXPECT_EQ(changed, c.moves);
    for (float v : points(s)) EXPECT_TRUE(std::isfinite(v));
  }
}

// Pick names are 16-bit. Of a stroke of more than 10922 points a handle whose name passes 32767
// is not picked: a press on it finds nothing, where its wrapped name would stand for another
// handle (of 22000 points the centre 66000, right tangent end 2n + 21600 and gradient start
// 3n + 1 wrap to control points 464, 64 and 465). A handle whose name fits follows the pen.
TEST_F(GeometryEdit, AHandleNamedBeyondSixteenBitsIsNotPicked) {
  enum Handle { Centre, RightTangent, GradientStart };
  struct Case {
    int32_t n;
    Handle handle;
    int32_t point;  // the right tangent's point
    bool fits;
  } cases[] = {{100, Centre, 0, true},          {10923, Centre, 0, false},       {22000, Centre, 0, false},
               {100, RightTangent, 60, true},    {22000, RightTangent, 21600, false},
               {10922, GradientStart, 0, true},  {22000, GradientStart, 0, false}};  // 3n + 1 = 32767 fits
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " points, handle " << int(c.handle));
    p_disposeAllStrokes(&paintStrokes, 0);
    // A curve with every point at (40, 40) and its tangent ends 20 pixels either side; only the
    // handle under test lies at the press, (200, 150).
    PaintStroke* s = p_addStroke(&paintStrokes, 5, 0, c.n, 0xFFFFFF, 0, 0, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    s->point_interp = 3;
    auto* p = static_cast<float*>(s->data_points);
    auto* l = static_cast<float*>(s->left_tangent_data_points);
    auto* r = static_cast<float*>(s->right_tangent_data_points);
    auto* links = static_cast<float*>(s->auto_continuity_tangent_data_points);
    for (int32_t i = 0; i < c.n; ++i) {
      p[2 * i] = 40, p[2 * i + 1] = 40;
      l[2 * i] = 20, l[2 * i + 1] = 40;
      r[2 * i] = 60, r[2 * i + 1] = 40;
      links[2 * i] = links[2 * i + 1] = 0;  // free tangents
    }
    const bool centreAtPress = c.handle == Centre;
    set(s, 35, [&](PaintStrokeArgs& a) {
      a.centreX = centreAtPress ? 200 : 40, a.centreY = centreAtPress ? 150 : 40;
    });
    if (c.handle == RightTangent) r[2 * c.point] = 200, r[2 * c.point + 1] = 150;
    if (c.handle == GradientStart) {
      s->gradient_type = 1;
      set(s, 71, [](PaintStrokeArgs& a) { a.gradientStartX = 200, a.gradientStartY = 150; });
      set(s, 72, [](PaintStrokeArgs& a) { a.gradientEndX = 40, a.gradientEndY = 40; });
    }
    p_findOneStrokeBBox(s);
    s->selected = 1;
    currentPaintStroke = s;
    currentTransformX = currentTransformY = -1000;  // the transform widget far away
    const auto pointsBefore = points(s);
    const auto leftBefore = array(s, l);
    auto rightExpected = array(s, r);
    float cx, cy, gx, gy;
    p_getTransCXY(s, &cx, &cy);
    p_getGradientStart(s, &gx, &gy);
    std::pair<float, float> centre{cx, cy}, gradient{gx, gy};
    if (c.fits) {
      if (c.handle == Centre) centre = {230, 170};
      if (c.handle == RightTangent) {
        rightExpected[2 * size_t(c.point)] = 230;
        rightExpected[2 * size_t(c.point) + 1] = 170;
      }
      if (c.handle == GradientStart) gradient = {230, 170};
    }
    testing::internal::CaptureStdout();
    edit(200, 150, {{215, 160}, {230, 170}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no handle name is refused";
    // The number of values that differ, to keep the report short.
    const auto differing = [](const std::vector<float>& a, const std::vector<float>& b) {
      size_t k = 0;
      for (size_t i = 0; i < a.size(); ++i) k += a[i] != b[i];
      return k;
    };
    EXPECT_EQ(differing(points(s), pointsBefore), 0u) << "control points";
    EXPECT_EQ(differing(array(s, s->left_tangent_data_points), leftBefore), 0u) << "left tangent ends";
    EXPECT_EQ(differing(array(s, s->right_tangent_data_points), rightExpected), 0u) << "right tangent ends";
    p_getTransCXY(s, &cx, &cy);
    p_getGradientStart(s, &gx, &gy);
    EXPECT_EQ(std::pair(cx, cy), centre);
    EXPECT_EQ(std::pair(gx, gy), gradient);
  }
}

// A handle name outside 0 to 3n (3n + 2 with a gradient) is reported and changes nothing.
TEST_F(GeometryEdit, ABadHandleNameIsReported) {
  PaintStroke* s = curve({100, 150, 200, 150, 300, 150, 350, 200});
  struct Case {
    int32_t gradient, name;
  } cases[] = {{0, 13}, {0, -1}, {1, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s->gradient_type = c.gradient;
    const auto before = points(s);
    press(200, 150, {{220, 170}}, [&] {
      testing::internal::CaptureStdout();
      p_dragGeometryPoint(paintStrokes, s, c.name);
      EXPECT_EQ(testing::internal::GetCapturedStdout(),
                "move index " + std::to_string(c.name) + " out of range (0,3)\n");
    });
    EXPECT_EQ(points(s), before);
  }
}

}  // namespace
