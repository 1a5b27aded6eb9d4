// Creating geometry strokes with a scripted pen and keys on the graphics page: the two ways of
// placing a primitive, the square, the equilateral triangle and the regular polygon, point by
// point and freehand polygons with their limits, the strokes thrown away, tacking by the tack
// type and the switch to the Edit mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "paint/alloc.h"
#include "paint/stroke_shapes.h"
#include "paint/geometry_display.h"
#include "platform/irisgl/internal.h"
#include "tests/paint/geometry_page_fixture.h"

namespace {

using geometry_page::GeometryPage;
using paint_test::Keep;
using paint_test::PenSample;
using paint_test::ScriptedPen;

// Bytes of a point array grown to 128 points.
constexpr size_t kGrownArray = size_t(128) * 2 * sizeof(float);

class GeometryCreate : public GeometryPage {
 protected:
  void TearDown() override {
    hold(0);
    GeometryPage::TearDown();
  }
  // Holds the key that KeyboardCheckStatus reads as `status` (0 none, 4 Alt, 0x1000 regular).
  static void hold(int32_t status) {
    irisgl::detail::pushEvent(SEMICOLONKEY, status == GeometryKeyRegular);
    irisgl::detail::pushEvent(LEFTALTKEY, status == GeometryKeyAlt);
    KeyboardCheckStatus();
  }
  // Runs a creator as the canvas does: pressed at the first sample, then the script.
  static PaintStroke* create(void (*creator)(), std::vector<PenSample> script) {
    const PenSample first = script.front();
    ScriptedPen::last = first;
    ScriptedPen::script.assign(script.begin(), script.end());
    PointerRead();
    creator();
    return p_lastStroke(paintStrokes);
  }
  // Pressed at (x0, y0), dragged through the points and lifted at the last.
  static std::vector<PenSample> drag(int x0, int y0, std::vector<std::pair<int, int>> to) {
    std::vector<PenSample> s{pen(x0, y0, true), pen(x0, y0, true)};
    for (auto [x, y] : to) s.push_back(pen(x, y, true));
    s.push_back(pen(to.back().first, to.back().second, false));
    return s;
  }
  // Clicked at (x0, y0), moved with the button up, clicked again at the last point.
  static std::vector<PenSample> clicks(int x0, int y0, std::vector<std::pair<int, int>> to) {
    std::vector<PenSample> s{pen(x0, y0, true), pen(x0, y0, true), pen(x0, y0, false)};
    for (auto [x, y] : to) s.push_back(pen(x, y, false));
    s.push_back(pen(to.back().first, to.back().second, true));
    s.push_back(pen(to.back().first, to.back().second, false));
    return s;
  }
  // The image coordinates of screen pixel (x, y).
  static std::pair<float, float> image(int x, int y) {
    float ix, iy;
    p_screenToWorld(PaintZoomNumeric.Value, TilePanX, TilePanY, float(x), float(y), &ix, &iy);
    return {ix, iy};
  }
};

// A rectangle, a circle and a line made by pressing, dragging and lifting equal those made by
// clicking, moving and clicking; each is the last, selected and current stroke of the list.
TEST_F(GeometryCreate, PressDragLiftEqualsClickMoveClick) {
  struct Case {
    const char* name;
    void (*creator)();
  } cases[] = {{"rectangle", p_graphicsRectangle}, {"circle", p_graphicsCircle}, {"line", p_graphicsLine}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    add(0, {2, 2, 4, 4});
    PaintStroke* dragged = create(c.creator, drag(10, 12, {{14, 15}, {30, 20}, {40, 33}}));
    PaintStroke* clicked = create(c.creator, clicks(10, 12, {{14, 15}, {30, 20}, {40, 33}}));
    ASSERT_NE(dragged, nullptr);
    ASSERT_NE(clicked, dragged);
    EXPECT_EQ(points(dragged), points(clicked));
    const auto [x0, y0] = image(10, 12);
    const auto [x1, y1] = image(40, 33);
    EXPECT_EQ(points(clicked), (std::vector<float>{x0, y0, x1, y1}));
    EXPECT_EQ(p_countStrokes(paintStrokes, 1), 3);
    EXPECT_EQ(currentPaintStroke, clicked);
    EXPECT_EQ(clicked->selected, 1);
    EXPECT_EQ(dragged->selected, 0);
    EXPECT_EQ(p_countShapes(clicked->shapes), 1) << "the first shape key";
    EXPECT_EQ(currentShowPoint, 0);
    p_disposeAllStrokes(&paintStrokes, 0);
  }
}

// With the regular key the rectangle is a square whose side is the pen's x distance and whose
// y follows the sign of that distance; the equilateral triangle's apex lies above its base for a
// pen to the right and below for one to the left.
TEST_F(GeometryCreate, SquareAndEquilateralTriangleFollowThePensXDistance) {
  hold(GeometryKeyRegular);
  struct Case {
    int x, y;
  } pens[] = {{30, 22}, {12, 40}};
  const auto [px, py] = image(20, 20);
  for (const Case& c : pens) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    const auto [wx, wy] = image(c.x, c.y);
    PaintStroke* square = create(p_graphicsRectangle, drag(20, 20, {{c.x, c.y}}));
    EXPECT_EQ(points(square), (std::vector<float>{px, py, wx, py + (wx - px)}));
    PaintStroke* triangle = create(p_graphicsTriangle, drag(20, 20, {{c.x, c.y}}));
    const auto p = points(triangle);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[3], py) << "the base is horizontal";
    EXPECT_EQ(p[2], wx);
    EXPECT_NEAR(p[4], (px + wx) / 2, 1e-4);
    EXPECT_NEAR(p[5] - py, (wx - px) * 0.866025, 1e-3);
    EXPECT_EQ(p[5] > py, c.x > 20) << "apex above the base for a pen to the right";
  }
}

// With the regular key a polygon has paintGeometryPolyPointsNumeric corners on the circle about
// the press point through the pen.
TEST_F(GeometryCreate, RegularPolygonHasTheSetCountOnTheCircleThroughThePen) {
  hold(GeometryKeyRegular);
  for (int32_t n : {3, 6, 9}) {
    SCOPED_TRACE(n);
    paintGeometryPolyPointsNumeric.Value = n;
    PaintStroke* s = create(p_graphicsPolygon, drag(30, 24, {{35, 30}, {40, 24}}));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->pointCount, n);
    const auto [cx, cy] = image(30, 24);
    const auto [wx, wy] = image(40, 24);
    const auto p = points(s);
    for (int32_t i = 0; i < n; ++i)
      EXPECT_NEAR(std::hypot(p[2 * i] - cx, p[2 * i + 1] - cy), std::hypot(wx - cx, wy - cy), 1e-3) << i;
  }
}

// The polygon field can hold a count outside 2 to 256 (a larger polygon shown in the menu, a
// point-by-point polygon cut short): the regular polygon is made and shaped with the count brought
// inside, every point on the circle through the pen; too few points for a polygon drawn direct
// make no stroke.
TEST_F(GeometryCreate, RegularPolygonOfAFieldOutOfRangeStillLiesOnTheCircle) {
  struct Case {
    int32_t field, drawType, points;  // points 0: no stroke
  } cases[] = {{300, 0, 256}, {300, 1, 256}, {1, 0, 0}, {1, 1, 2}, {2, 0, 0}, {2, 1, 2}, {5, 0, 5}, {5, 1, 5}};
  hold(GeometryKeyRegular);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.field << ", draw type " << c.drawType);
    p_disposeAllStrokes(&paintStrokes, 0);
    currentPaintStroke = nullptr;
    paintGeometryPolyPointsNumeric.Value = c.field;
    paintGeometryDrawType = c.drawType;
    PaintStroke* s = create(p_graphicsPolygon, drag(30, 24, {{35, 30}, {40, 24}}));
    if (c.points == 0) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->pointCount, c.points);
    const auto [cx, cy] = image(30, 24);
    const auto [wx, wy] = image(40, 24);
    const auto p = points(s);
    for (int32_t i = 0; i < c.points; ++i)
      ASSERT_NEAR(std::hypot(p[2 * i] - cx, p[2 * i + 1] - cy), std::hypot(wx - cx, wy - cy), 1e-3) << i;
  }
}

// Point by point: one point a press up to 256, however many presses; freehand a point as soon as
// the pen lies more than 4 pixels from the last; a press outside the paint frame ends it
// without the point that followed the pen.
TEST_F(GeometryCreate, PointByPointKeeps256PointsAndFreehandAddsAtFivePixels) {
  // The polygon reads the press once more before its first point.
  std::vector<PenSample> presses{pen(5, 5, true), pen(5, 5, true), pen(5, 5, false)};
  for (int i = 0; i < 300; ++i) {
    const int x = 5 + i % 50, y = 5 + (i / 50) * 6;
    presses.push_back(pen(x, y, false));
    presses.push_back(pen(x, y, true));
    presses.push_back(pen(x, y, false));
  }
  PaintStroke* s = create(p_graphicsPolygon, presses);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pointCount, 256);
  EXPECT_EQ(paintGeometryPolyPointsNumeric.Value, 256) << "the count field follows";
  p_disposeAllStrokes(&paintStrokes, 0);

  paintGeometryPrefPointInk = 0;
  const std::vector<PenSample> freehand{pen(10, 10, true), pen(10, 10, true), pen(14, 10, true), pen(14, 14, true), pen(15, 14, true),
                                        pen(15, 14, false), pen(30, 30, false), pen(200, 30, false), pen(200, 30, true),
                                        pen(200, 30, false)};
  s = create(p_graphicsPolygon, freehand);
  ASSERT_NE(s, nullptr);
  const auto [x0, y0] = image(10, 10);
  const auto [x1, y1] = image(15, 14);
  EXPECT_EQ(points(s), (std::vector<float>{x0, y0, x1, y1})) << "(14, 14) is 4 pixels away, (15, 14) 5";
  EXPECT_EQ(s->pointCount, 2);
}

// A curve of 3 points, and a polygon whose arrays could not grow, are thrown away into the
// geometry undo; the list is as it was.
TEST_F(GeometryCreate, StrokesWithTooFewPointsAreThrownAway) {
  PaintStroke* kept = add(0, {2, 2, 4, 4});
  // n points placed one a press inside the 64 x 48 frame, then a press outside.
  auto placed = [](int n) {
    std::vector<PenSample> s{pen(5, 5, true), pen(5, 5, true), pen(5, 5, false)};
    for (int i = 1; i < n; ++i) {
      const int x = 5 + i % 50, y = 5 + (i / 50) * 6 + i % 3;
      s.push_back(pen(x, y, false));
      s.push_back(pen(x, y, true));
      s.push_back(pen(x, y, false));
    }
    s.push_back(pen(200, 5, false));
    s.push_back(pen(200, 5, true));
    s.push_back(pen(200, 5, false));
    return s;
  };
  paintGeometryInterpType = 1;
  create(p_graphicsPolygon, placed(3));
  EXPECT_EQ(paintStrokes, kept);
  EXPECT_EQ(kept->next, nullptr);
  ASSERT_NE(p_getUndoStrokes(), nullptr);
  EXPECT_EQ(p_getUndoStrokes()->pointCount, 3);
  paintGeometryInterpType = 0;
  create(p_graphicsPolygon, placed(2));
  EXPECT_NE(kept->next, nullptr) << "a straight polygon of 2 points made point by point stays";
  p_deleteStroke(&paintStrokes, kept->next);

  // Growing past 64 points fails: the stroke is left with none and thrown away.
  static PaintSystemAllocator saved;
  saved = p_systemAllocator;
  p_systemAllocator.malloc = [](size_t n) { return n == kGrownArray ? nullptr : saved.malloc(n); };
  p_systemAllocator.calloc = [](size_t c, size_t n) { return c * n == kGrownArray ? nullptr : saved.calloc(c, n); };
  create(p_graphicsPolygon, placed(70));
  p_systemAllocator = saved;
  EXPECT_EQ(paintStrokes, kept);
  EXPECT_EQ(kept->next, nullptr);
}

// Tack type 1 tacks every earlier stroke, selected or not, and leaves the new one alone in the
// list; tack type 2 tacks all of them with the new one. (A stroke dropped untacked would be left
// unfreed, which the leak checker reports.)
TEST_F(GeometryCreate, TackTypesTackEveryStrokeAndKeepTheNewOneAloneForType1) {
  for (int32_t tack : {1, 2}) {
    SCOPED_TRACE(tack);
    p_disposeAllStrokes(&paintStrokes, 0);
    geometryUndoBufferValid = 0;
    add(0, {5, 5, 10, 10});
    add(0, {15, 5, 20, 10}, true);
    add(0, {30, 20, 35, 25});
    paintGeometryTackType = tack;
    create(p_graphicsRectangle, drag(40, 30, {{50, 40}}));
    if (tack == 1) {
      ASSERT_NE(paintStrokes, nullptr);
      EXPECT_EQ(paintStrokes->next, nullptr);
      EXPECT_EQ(points(paintStrokes)[0], image(40, 30).first);
      EXPECT_EQ(currentPaintStroke, paintStrokes);
      EXPECT_EQ(paintStrokes->selected, 1);
    } else {
      EXPECT_EQ(paintStrokes, nullptr);
      EXPECT_EQ(currentPaintStroke, nullptr);
      EXPECT_EQ(geometryUndoBufferValid, 1) << "the frame before the tack can be brought back";
    }
  }
}

// With automatic Edit the pointer mode is Edit after a new stroke, so the next press edits.
TEST_F(GeometryCreate, AutoGotoEditEndsInTheEditMode) {
  paintGeometryEditType = 0;
  paintAutoGotoEdit = 1;
  // Two steps: point 1 by a click, then point 2 by another.
  auto script = clicks(10, 10, {{20, 10}});
  for (PenSample p : {pen(15, 20, false), pen(15, 20, true), pen(15, 20, false)}) script.push_back(p);
  PaintStroke* s = create(p_graphicsTriangle, script);
  ASSERT_NE(s, nullptr);
  const auto [x2, y2] = image(15, 20);
  EXPECT_EQ(points(s)[4], x2);
  EXPECT_EQ(points(s)[5], y2);
  EXPECT_EQ(paintGeometryEditType, 2);
  EXPECT_EQ(currentShowPoint, 3);
  paintGeometryEditType = 0;
  paintAutoGotoEdit = 0;
  create(p_graphicsFill, {pen(10, 10, true), pen(10, 10, true), pen(10, 10, false)});
  EXPECT_EQ(paintGeometryEditType, 0);
  EXPECT_EQ(p_lastStroke(paintStrokes)->type, 3);
}

}  // namespace
