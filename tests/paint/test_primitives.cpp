// The primitive kinds and their brush outlines: what each kind draws by drawing mode, draw type
// and openness (the coverage passes, their composite and the brush dabs, read from the call
// log), the previews, the brush step by length and rate, the closing segments, every second
// sample in direct mode, and picking and reduced displays laying no dab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "paint/alloc.h"
#include "paint/brush_outline.h"
#include "paint/brushdab.h"
#include "paint/controls.h"
#include "paint/flows.h"
#include "paint/geometry.h"
#include "paint/primitives.h"
#include "paint/stroke_matrix.h"
#include "tests/paint/gl_calls.h"
#include "shell/pointer.h"
#include "tests/paint/shape_screen.h"
#include "tests/paint/stroke_fixture.h"

namespace {

using paint_test::Keep;
using namespace shape_test;

struct PointStroke : TestStroke {
  PointStroke(uint8_t type, std::vector<float> xy) : TestStroke("kind", type) {
    s.data_points_size = 2;
    s.pointCount = s.pointCapacity = int32_t(xy.size() / 2);
    s.data_points = p_malloc(xy.size() * sizeof(float));
    std::memcpy(s.data_points, xy.data(), xy.size() * sizeof(float));
    s.bbox[0] = 0, s.bbox[1] = 0, s.bbox[2] = 319, s.bbox[3] = 239;
  }
  ~PointStroke() { p_free(&s.data_points); }
};

// The call log as what was drawn: "shape" for coverage passes (accumulations), "finish" for
// the composite (the accumulation returned), "brush" for dabs; repeats folded.
struct Drawn : paint_test::Calls {
  std::string what() const {
    std::string out, last;
    for (const auto& c : log) {
      std::string t;
      if (c.name == "acbuf" && c.args.at(0) == AC_ACCUMULATE) t = "shape";
      if (c.name == "acbuf" && c.args.at(0) == AC_RETURN) t = "finish";
      if (c.name == "texbind" && c.args.at(1) == 1) t = "brush";
      if (t.empty() || t == last) continue;
      out += (out.empty() ? "" : " ") + t;
      last = t;
    }
    return out;
  }
  size_t dabs() const {
    size_t n = 0;
    for (const auto& c : log) n += c.name == "texbind" && c.args.at(1) == 1;
    return n;
  }
};

class Primitives : public ShapeScreen {
 protected:
  Keep<int32_t> kpick{paintGeometryPick}, kcut{paintGeometryCutting}, ksize{BrushSizeNumeric.Value},
      krate{BrushRateNumeric.Value}, kpressure{BrushPressureNumeric.Value}, ks1{BrushSizeSource},
      ks2{BrushRateSource}, ks3{BrushPressureSource}, ks4{BrushJitterSource},
      ks5{BrushDirectionSource}, ks6{BrushRollSource}, ks7{BrushColorSource}, ksamples{Samples},
      klast{lastDrawBrushSize};
  Keep<int16_t> kx{PointerX}, ky{PointerY}, ksx{PointerSubX}, ksy{PointerSubY},
      kp{PointerPressure};
  Keep<float> kcx{CumulativeX}, kcy{CumulativeY}, kix{IncX}, kiy{IncY}, klp{FloatLinePressure},
      kfp{FloatPointerPressure};
  Keep<int32_t (*)()> kflow{PointerFlowFunction};
  float matrix[9] = {};

  void SetUp() override {
    ShapeScreen::SetUp();
    GraphicsAcbuf = 1;  // the passes show in the log as accumulations
    paintGeometryPick = paintGeometryCutting = 0;
    BrushSizeSource = BrushRateSource = BrushPressureSource = 1;
    BrushJitterSource = BrushDirectionSource = BrushRollSource = 0;
    BrushSizeNumeric.Value = 4, BrushRateNumeric.Value = 100, BrushPressureNumeric.Value = 100;
    SetDrawBrushFunctions();
    p_identityMatrix(matrix);
    readsource(SRC_ZBUFFER);
  }
};

TEST_F(Primitives, DrawTypeTable) {
  const std::vector<float> two = {100, 80, 200, 160}, three = {160, 120, 220, 0, 0, 160},
                           square = {100, 80, 200, 80, 200, 160, 100, 160};
  struct Case {
    uint8_t type;
    std::vector<float> points;
    uint8_t drawType, aux;
    const char* drawn;
  } cases[] = {
      {0, two, 0, 0, "shape finish"},         {0, two, 1, 0, "shape finish"},
      {0, two, 2, 0, "brush"},                {0, two, 3, 0, "shape finish brush"},
      {1, two, 0, 0, "shape finish"},         {1, two, 1, 0, "shape finish"},
      {1, two, 2, 0, "brush"},                {1, two, 3, 0, "shape finish brush"},
      {2, three, 0, 0, "shape finish"},       {2, three, 1, 0, "shape finish"},
      {2, three, 2, 0, "brush"},              {2, three, 3, 0, "shape finish brush"},
      {4, three, 0, 0, "shape finish"},       {4, three, 2, 0, "brush"},
      {5, square, 0, 0, "shape finish"},      {5, square, 0, 2, "brush"},
      {5, square, 1, 0, "shape finish"},      {5, square, 1, 2, "shape finish"},
      {5, square, 2, 0, "brush"},             {5, square, 2, 2, "brush"},
      {5, square, 3, 0, "shape finish brush"}, {5, square, 3, 2, "brush"},
      {8, three, 0, 0, ""},                   {8, three, 1, 0, "shape finish"},
      {8, three, 2, 0, "brush"},              {8, three, 3, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " draw type " + std::to_string(c.drawType) +
                 " aux " + std::to_string(c.aux));
    PointStroke s(c.type, c.points);
    s->draw_type1 = c.drawType;
    s->aux_draw_type = c.aux;
    target(2);
    Drawn drawn;
    switch (c.type) {
      case 0: p_paintDrawRectangle(s.get(), 2, 1, 1, matrix, 0); break;
      case 1: p_paintDrawCircle(s.get(), 2, 1, 1, matrix, 0); break;
      case 2: p_paintDrawEllipse(s.get(), 2, 1, 1, matrix, 0); break;
      case 8: p_paintDrawLine(s.get(), 2, 1, 1, matrix, 0); break;
      default: p_paintDrawPolygon(s.get(), 2, 1, 1, matrix, 0); break;
    }
    EXPECT_EQ(drawn.what(), c.drawn);
  }
}

TEST_F(Primitives, PreviewOutlines) {
  struct Case {
    uint8_t type;
    std::vector<float> points;
    uint8_t aux;
    size_t vertices;
    bool closedBack;
  } cases[] = {
      {2, {160, 120, 220, 0, 0, 160}, 0, 181, true},                 // ellipse: first point again
      {8, {10, 10, 50, 10, 50, 50}, 0, 3, false},                    // line: not closed
      {5, {100, 80, 200, 80, 200, 160, 100, 160}, 0, 5, true},       // polygon: closed
      {5, {100, 80, 200, 80, 200, 160, 100, 160}, 2, 4, false},      // open polygon
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " aux " + std::to_string(c.aux));
    PointStroke s(c.type, c.points);
    s->aux_draw_type = c.aux;
    Drawn drawn;
    if (c.type == 2) p_paintDrawEllipse(s.get(), 1, 1, 1, matrix, 0x123456);
    else if (c.type == 8) p_paintDrawLine(s.get(), 1, 1, 1, matrix, 0x123456);
    else p_paintDrawPolygon(s.get(), 1, 1, 1, matrix, 0x123456);
    const auto v = drawn.vertices();
    ASSERT_EQ(v.size(), c.vertices);
    EXPECT_EQ(v.front() == v.back(), c.closedBack);
    EXPECT_EQ(drawn.count("bgnline"), 1u);
    EXPECT_EQ(drawn.what(), "");
    for (const auto& call : drawn.log)
      if (call.name == "cpack") {
        EXPECT_EQ(call.args.at(0), double(0xFF123456u));
      }
  }
  // The ellipse takes the x of its second point and the y of its third: radii 60 and 40.
  PointStroke e(2, {160, 120, 220, 999, 999, 160});
  Drawn drawn;
  p_paintDrawEllipse(e.get(), 1, 1, 1, matrix, 0);
  const auto v = drawn.vertices();
  ASSERT_EQ(v.size(), 181u);
  EXPECT_NEAR(v[0].first, 220, 1e-3);
  EXPECT_NEAR(v[0].second, 120, 1e-3);
  EXPECT_NEAR(v[45].first, 160, 1e-3);
  EXPECT_NEAR(v[45].second, 160, 1e-3);
  // A circle given by the ends of a diameter is centred between them.
  PointStroke c(1, {100, 100, 140, 100});
  c->alternate_define = 1;
  c->draw_type1 = 2;
  BrushRateNumeric.Value = 100;
  p_paintDrawCircle(c.get(), 0, 1, 1, matrix, 0);
  EXPECT_EQ(DrawBrushX, 140);  // the last dab closes on point 0: centre 120 + radius 20
  EXPECT_EQ(DrawBrushY, 100);
}

TEST_F(Primitives, BrushStepByRate) {
  struct Case {
    int32_t rate, dx, dy, reached;
  } cases[] = {
      {100, 1, 0, 1}, {100, 0, -1, 1}, {100, 0, 0, 0}, {1, 25, 25, 0}, {1, -26, 0, 1},
      {1, 0, 26, 1},  {90, 3, 3, 0},   {90, 4, 0, 1},
  };
  for (const auto& c : cases) {
    BrushRateNumeric.Value = c.rate;
    EXPECT_EQ(p_brushStepReached(c.dx, c.dy), c.reached) << c.rate << " " << c.dx << " " << c.dy;
  }
}

TEST_F(Primitives, SegmentDabsByLengthAndRate) {
  struct Case {
    int32_t rate;
    float length;
    int32_t first;
    size_t dabs;
  } cases[] = {
      {100, 10, 0, 10}, {100, 1, 0, 1}, {1, 25, 0, 0}, {1, 25, 1, 1},
      {1, 26, 0, 1},    {90, 100, 1, 28}, {100, 0, 1, 1},
  };
  PointStroke s(8, {0, 0, 1, 1});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.length) + " " + std::to_string(c.first));
    BrushRateNumeric.Value = c.rate;
    PointerX = 7, PointerY = 9;
    Drawn drawn;
    p_strokeBrushSegment(s.get(), 50.5f, 60.7f, 50.5f + c.length, 60.7f, 50, c.first, matrix, 2);
    EXPECT_EQ(drawn.dabs(), c.dabs);
    EXPECT_EQ(PointerX, 7);  // the pointer is put back
    EXPECT_EQ(PointerY, 9);
    if (c.dabs > 0) {
      // The last dab lies on the end point (the line flow's float steps may stop a quarter
      // pixel short), or on the start point for a short first segment.
      EXPECT_NEAR(DrawBrushX, int16_t(c.dabs == 1 && c.length < 26 && c.rate == 1 ? 50 : 50 + c.length), 1);
      EXPECT_EQ(DrawBrushY, 60);
    }
  }
}

TEST_F(Primitives, PolygonOutlineWalk) {
  // Corners unsampled (linear, not wire): 100 px sides at rate 100, one dab a pixel.
  const std::vector<float> square = {100, 80, 200, 80, 200, 180, 100, 180};
  struct Case {
    int32_t mode;
    uint8_t aux;
    size_t dabs;
  } cases[] = {
      {2, 0, 400},  // four sides
      {2, 2, 300},  // open: no closing side
      {0, 0, 300},  // direct: corners 1 and 3, the diagonal between, then closed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " aux " + std::to_string(c.aux));
    PointStroke s(5, square);
    s->aux_draw_type = c.aux;
    s->draw_type1 = 2;
    ChSetValue(s->chBrushRate, 100);
    Drawn drawn;
    p_brushPolygonOutline(s.get(), matrix, c.mode);
    EXPECT_EQ(drawn.dabs(), c.dabs);
    EXPECT_EQ(Samples, 0);
  }
}

TEST_F(Primitives, PickingAndReducedDisplaysLayNoDab) {
  PointStroke s(0, {100, 80, 200, 160});
  s->draw_type1 = 2;
  fill(1, 0xFF102030);
  fill(2, 0x00405060);
  const auto back = plane(SRC_BACK), z = plane(SRC_ZBUFFER), front = plane(SRC_FRONT);
  {
    paintGeometryPick = 1;
    Drawn drawn;
    p_paintDrawRectangle(s.get(), 2, 1, 1, matrix, 0);
    EXPECT_EQ(drawn.dabs(), 0u);
    EXPECT_EQ(drawn.count("bgnpolygon"), 4u);  // the four invisible sides
    paintGeometryPick = 0;
  }
  EXPECT_EQ(plane(SRC_BACK), back);
  EXPECT_EQ(plane(SRC_ZBUFFER), z);
  EXPECT_EQ(plane(SRC_FRONT), front);
  // Without GraphicsRGB the samples are stepped through the matrix, but nothing is drawn.
  GraphicsRGB = 0;
  PointerX = 3;
  Drawn drawn;
  p_strokeBrushSegment(s.get(), 10, 10, 40, 10, 50, 1, matrix, 2);
  EXPECT_EQ(drawn.dabs(), 0u);
  EXPECT_EQ(PointerX, 3);
  EXPECT_GE(PointerSubX, 160);  // the flow went to the end point
}

}  // namespace

namespace {

// The place of every coverage dab: the centre of the square cleared before the brush texture
// is bound.
std::vector<std::pair<int, int>> dabPlaces(const paint_test::Calls& calls) {
  std::vector<std::pair<int, int>> out;
  std::pair<int, int> cleared{};
  for (const auto& c : calls.log) {
    if (c.name == "rectf")
      cleared = {int(c.args.at(0) + c.args.at(2) + 1) / 2, int(c.args.at(1) + c.args.at(3) + 1) / 2};
    if (c.name == "texbind" && c.args.at(1) == 1) out.push_back(cleared);
  }
  return out;
}

// Brush-drawn rectangles reaching past the line flow's 16-bit quarter pixels: every dab lies
// on the outline, and the sides' visible parts are laid a dab a pixel from their corner in
// view; a zero-size rectangle out there lays nothing (and no conversion overflows).
TEST_F(Primitives, BrushOutlinesReachingFarOffTheScreen) {
  struct Case {
    int32_t zoom;
    float x0, y0, x1, y1;  // screen corners
  } cases[] = {
      {1, 80, 80, 8000, 160},       {8, 80, 80, 16000, 160},   {30, 90, 90, 39990, 180},
      {8, 80, 80, -16000, 160},     {8, 80, 80, 16000, 16000}, {30, 9000, 150, 9000, 150},
      {8, 20000, 160, 20000, 160},  {8, -20000, 80, -20000, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " corner " + std::to_string(c.x1) + " " +
                 std::to_string(c.y1));
    PaintZoomNumeric.Value = c.zoom;
    p_setImageBufferCoord();
    const float z = float(c.zoom);
    PointStroke s(0, {c.x0 / z, c.y0 / z, c.x1 / z, c.y1 / z});
    s->draw_type1 = 2;
    ChSetValue(s->chBrushRate, 100);
    paint_test::Calls calls;
    p_paintDrawRectangle(s.get(), 2, 1, 1, matrix, 0);
    const auto dabs = dabPlaces(calls);
    if (c.x0 == c.x1) {
      EXPECT_TRUE(dabs.empty());
      continue;
    }
    const int x0 = int(c.x0), y0 = int(c.y0), x1 = int(c.x1), y1 = int(c.y1);
    const int left = std::min(x0, x1), right = std::max(x0, x1);
    const int bottom = std::min(y0, y1), top = std::max(y0, y1);
    std::set<std::pair<int, int>> at;
    for (const auto& d : dabs) {
      const bool onSide = ((d.second == y0 || d.second == y1) && d.first >= left && d.first <= right) ||
                          ((d.first == x0 || d.first == x1) && d.second >= bottom && d.second <= top);
      EXPECT_TRUE(onSide) << d.first << " " << d.second;
      EXPECT_TRUE(at.insert(d).second) << "twice " << d.first << " " << d.second;
    }
    // The visible parts of the two sides through the corner in view, and of the side in view.
    const int step = x1 > x0 ? 1 : -1;
    for (int x = x0 + step; x >= 0 && x < W; x += step) {
      EXPECT_TRUE(at.count({x, y0})) << x << " " << y0;
      if (y1 < H) {
        EXPECT_TRUE(at.count({x, y1})) << x << " " << y1;
      }
    }
    for (int y = bottom + 1; y <= std::min(top, H - 1); ++y) EXPECT_TRUE(at.count({x0, y})) << x0 << " " << y;
  }
}

// Circles, ellipses and polygons whose points lie far off the screen, as a geometry file may
// hold them, in both brush draw types: the outline walk converts no coordinate out of range,
// and the visible parts of the outline are laid as in view.
TEST_F(Primitives, BrushOutlinesOfFarOffPoints) {
  enum Check { Ring, NearlyFlat, NearEdge, Nothing };
  struct Case {
    const char* name;
    uint8_t type;
    std::vector<float> xy;
    Check check;
  } cases[] = {
      {"circle", 1, {40, 40, 120, 100}, Ring},
      {"circle far", 1, {40, 40, 3e9f, 100}, Nothing},
      {"ellipse far", 2, {40, 40, 3e9f, 100, 40, 100}, NearlyFlat},
      {"polygon", 5, {100, 100, 300, 100, 200, 200}, NearEdge},
      {"polygon far", 5, {100, 100, 3e9f, 100, 200, 200}, NearEdge},
      {"polygon 6e8", 5, {100, 100, 6e8f, 100, 200, 200}, NearEdge},
  };
  for (const auto& c : cases)
    for (uint8_t drawType : {2, 3}) {
      SCOPED_TRACE(std::string(c.name) + " draw type " + std::to_string(drawType));
      PointStroke s(c.type, c.xy);
      s->draw_type1 = drawType;
      ChSetValue(s->chBrushRate, 100);
      paint_test::Calls calls;
      if (c.type == 1) p_paintDrawCircle(s.get(), 2, 1, 1, matrix, 0);
      else if (c.type == 2) p_paintDrawEllipse(s.get(), 2, 1, 1, matrix, 0);
      else p_paintDrawPolygon(s.get(), 2, 1, 1, matrix, 0);
      const auto dabs = dabPlaces(calls);
      std::set<std::pair<int, int>> at(dabs.begin(), dabs.end());
      if (c.check == Ring) {
        EXPECT_GE(dabs.size(), 100u);
        for (const auto& d : dabs)
          EXPECT_NEAR(std::hypot(d.first - 40.0, d.second - 40.0), 100.0, 3.0) << d.first << " " << d.second;
      } else if (c.check == NearlyFlat) {
        // Its top runs across the canvas within a few pixels below y 100.
        size_t across = 0;
        for (const auto& d : at) across += d.first >= 0 && d.first < W && d.second >= 95 && d.second <= 101;
        EXPECT_GE(across, size_t(W) / 2);
      } else if (c.check == NearEdge) {
        for (int x = 101; x < W && x < c.xy[2]; ++x) EXPECT_TRUE(at.count({x, 100})) << x;
      }
    }
}

}  // namespace
