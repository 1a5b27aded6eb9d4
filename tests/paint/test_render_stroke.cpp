// The stroke renderer entry: which strokes draw, the passes each mode gives, the screen
// rectangle it widens and the graphics state it leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "paint/alloc.h"
#include "paint/geometry.h"
#include "paint/render_stroke.h"
#include "tests/paint/gl_calls.h"
#include "tests/paint/shape_screen.h"
#include "tests/paint/stroke_fixture.h"

namespace {

using paint_test::Calls;
using paint_test::Keep;
using namespace shape_test;

struct PointStroke : TestStroke {
  PointStroke(uint8_t type, std::vector<float> xy) : TestStroke("render", type) {
    s.data_points_size = 2;
    s.pointCount = s.pointCapacity = int32_t(xy.size() / 2);
    s.data_points = p_malloc(xy.size() * sizeof(float));
    std::memcpy(s.data_points, xy.data(), xy.size() * sizeof(float));
  }
  ~PointStroke() { p_free(&s.data_points); }
  void box(float x0, float y0, float x1, float y1) {
    s.bbox[0] = x0, s.bbox[1] = y0, s.bbox[2] = x1, s.bbox[3] = y1;
  }
};

struct Rect {
  float x0 = 10000, y0 = 10000, x1 = -10000, y1 = -10000;
};

class RenderStroke : public ShapeScreen {
 protected:
  Keep<int32_t> kaa{paintGeometryAntialiasNumeric.Value}, kpick{paintGeometryPick},
      kregen{paintGeometryRegen}, kthick{paintGeometryPrefThickLine},
      ksolid{paintGeometryPrefSolidLine}, kcut{paintGeometryCutting};
  std::vector<uint8_t> fill_;

  void SetUp() override {
    ShapeScreen::SetUp();
    paintGeometryAntialiasNumeric.Value = 3;
    paintGeometryPick = paintGeometryRegen = 0;
    paintGeometryPrefThickLine = paintGeometryPrefSolidLine = 1;
    paintGeometryCutting = 0;
    fill_.assign(size_t(W) * H * 4, 0);
  }
  void draw(PaintStroke* s, int32_t mode, Rect* r) {
    p_paintDrawStroke(s, &r->x0, &r->y0, &r->x1, &r->y1, mode, fill_.data(), fill_.data());
  }
};

// The passes are told by the projections set: each pass sets its own, the rest of the drawing
// the same number whatever the antialias setting.
TEST_F(RenderStroke, SolidRectangleTakesTheAntialiasPassesOnlyOnFullColour) {
  struct Case {
    int32_t rgb, mode;
    size_t passes;
  } cases[] = {{1, 2, 9}, {1, 3, 9}, {0, 2, 1}, {0, 3, 9}, {1, 0, 1}, {0, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "rgb " << c.rgb << " mode " << c.mode);
    GraphicsRGB = c.rgb;
    PointStroke s(0, {40, 40, 120, 100});
    s.box(40, 40, 120, 100);
    size_t projections[2];
    // The first display of the canvas after a change clears its border once: a draw first.
    for (int32_t aa : {1, 1, 3}) {
      paintGeometryAntialiasNumeric.Value = aa;
      Rect r;
      Calls calls;
      draw(s.get(), c.mode, &r);
      projections[aa / 3] = calls.count("ortho");
    }
    EXPECT_EQ(1 + projections[1] - projections[0], c.passes);
  }
}

TEST_F(RenderStroke, TooFewPointsDrawNothingButWidenTheRectangle) {
  PointStroke rect(0, {40, 40});
  rect.box(35, 30, 45, 50);
  PointStroke ellipse(2, {100, 100, 140, 100});
  ellipse.box(60, 90, 140, 110);
  for (PaintStroke* s : {rect.get(), ellipse.get()}) {
    Rect r;
    Calls calls;
    draw(s, 2, &r);
    EXPECT_EQ(calls.count("ortho"), 0u);
    EXPECT_EQ(r.x0, s->bbox[0]);
    EXPECT_EQ(r.y0, s->bbox[1]);
    EXPECT_EQ(r.x1, s->bbox[2]);
    EXPECT_EQ(r.y1, s->bbox[3]);
  }
}

}  // namespace
