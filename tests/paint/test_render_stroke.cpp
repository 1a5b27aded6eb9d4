// The stroke renderer entry: which strokes draw, the passes each mode gives, the screen
// rectangle it widens, the graphics state it leaves, and strokes whose screen coordinates go
// beyond 16 bits or far off the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "channels/channel.h"
#include "paint/alloc.h"
#include "paint/geometry.h"
#include "paint/canvas.h"
#include "paint/render_stroke.h"
#include "paint/stroke_list.h"
#include "paint/stroke_text.h"
#include "paint/stroke_transform.h"
#include "paint/zoom.h"
#include "platform/irisgl/internal.h"
#include "tests/paint/gl_calls.h"
#include "tests/paint/shape_screen.h"
#include "tests/paint/stroke_fixture.h"
#include "tests/paint/text_provider_fixture.h"

namespace {

using paint_test::Calls;
using paint_test::Keep;
using namespace shape_test;
using namespace text_test;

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
  explicit RenderStroke(int w = 320, int h = 240) : ShapeScreen(w, h) {}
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

// Points of the auto-paint recorder's layout (four 16-bit values) named by a geometry file:
// the renderers read floats, so the stroke draws nothing and the rectangle stays as it was.
TEST_F(RenderStroke, SixteenBitPointsDrawNothing) {
  for (uint8_t type : {uint8_t(0), uint8_t(1), uint8_t(6), uint8_t(8)}) {
    SCOPED_TRACE(int(type));
    TestStroke t("recorded", type);
    PaintStroke* s = t.get();
    const int16_t points[8] = {40, 40, 50, 0, 120, 100, 50, 0};
    s->data_points_size = 4;
    s->data_points_type = 1;
    s->pointCount = s->pointCapacity = 2;
    s->data_points = p_malloc(sizeof points);
    std::memcpy(s->data_points, points, sizeof points);
    Rect r;
    Calls calls;
    draw(s, 2, &r);
    EXPECT_EQ(calls.count("ortho"), 0u);
    EXPECT_EQ(r.x0, 10000);
    EXPECT_EQ(r.x1, -10000);
    p_free(&s->data_points);
  }
}

// A 160 x 120 frame on the 320 x 240 screen, a dark square in a light canvas, filled from
// inside: the rectangle is the square on the screen, at zoom 1 (the frame in the middle) and
// at zoom 2 (the frame filling the screen).
TEST_F(RenderStroke, FillWidensTheRectangleByTheAreaItFilled) {
  FrameWidth = 160, FrameHeight = 120, FramePixelSize = 160 * 120;
  FrameBufferX = 80, FrameBufferXX = 239, FrameBufferY = 60, FrameBufferYY = 179;
  FrameBufferWidth = 160, FrameBufferHeight = 120;
  std::vector<uint8_t> canvas(size_t(FramePixelSize) * 4);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const uint8_t v = x >= 20 && x < 60 && y >= 30 && y < 70 ? 0x40 : 0xC0;
      uint8_t* p = &canvas[(size_t(y) * 160 + size_t(x)) * 4];
      p[0] = 0xFF, p[1] = p[2] = p[3] = v;
    }
  struct Case {
    int32_t zoom;
    float x0, y0, x1, y1;
  } cases[] = {{1, 80 + 20, 60 + 30, 80 + 59, 60 + 69}, {2, 40, 60, 119, 139}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    PaintZoomNumeric.Value = c.zoom;
    p_setImageBufferCoord();
    ASSERT_EQ(PaintImageBufferWidth, 160 * c.zoom);
    ASSERT_EQ(PaintImageBufferHeight, 120 * c.zoom);
    target(1);
    PaintDisplayBuffer(canvas.data(), TileCurrent, 32, 0, 0);
    PointStroke s(3, {40, 50});
    s.box(0, 0, 159, 119);  // not what a fill widens by
    s->fill_channel_select = 7;
    ChSetValueClipping(s->chFillRange, 0, 0, 0);
    ChSetValue(s->chFillRange, 8);
    ChSetValue(s->chFillSoftness, 0);
    Rect r;
    draw(s.get(), 0, &r);
    EXPECT_EQ(r.x0, c.x0);
    EXPECT_EQ(r.y0, c.y0);
    EXPECT_EQ(r.x1, c.x1);
    EXPECT_EQ(r.y1, c.y1);
  }
  // A fill over the mask draws nothing at all without full colour.
  GraphicsRGB = 0;
  PointStroke s(3, {40, 50});
  s->maskmode = 1;
  Rect r;
  Calls calls;
  draw(s.get(), 0, &r);
  EXPECT_TRUE(calls.log.empty());
  EXPECT_EQ(r.x0, 10000);
  EXPECT_EQ(r.x1, -10000);
}

// The outline preview is the one mode that blends source over destination on full colour.
TEST_F(RenderStroke, BrushStrokesAreOnlyOutlinedInDirectMode) {
  struct Case {
    uint8_t type, drawType, aux;
    int32_t pick, regen;
    bool outlined;
  } cases[] = {
      {0, 2, 0, 0, 0, true},  {0, 3, 0, 0, 0, true},  {5, 0, 2, 0, 0, true},
      {5, 1, 2, 0, 0, false}, {0, 0, 0, 0, 0, false}, {0, 2, 0, 1, 1, false},
      {0, 2, 0, 1, 0, true},  {0, 2, 0, 0, 1, true},  {3, 2, 0, 0, 0, false},
      {6, 2, 0, 0, 0, false}, {6, 3, 2, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " draw " << int(c.drawType) << " aux "
                                    << int(c.aux) << " pick " << c.pick << " regen " << c.regen);
    PointStroke s(c.type, {40, 40});  // one point: the state without a drawing
    s->draw_type1 = c.drawType, s->aux_draw_type = c.aux;
    paintGeometryPick = c.pick, paintGeometryRegen = c.regen;
    Rect r;
    Calls calls;
    draw(s.get(), 0, &r);
    bool blended = false;
    for (const auto& k : calls.log)
      blended |= k.name == "blendfunction" && k.args.at(0) == BF_SA && k.args.at(1) == BF_MSA;
    EXPECT_EQ(blended, c.outlined);
  }
}

TEST_F(RenderStroke, CoverageModesPutTheCanvasImageInTheZPlaneWithNoCoverage) {
  // The canvas image: bytes alpha, blue, green, red.
  for (size_t p = 0; p < zbuf_.size(); p += 4)
    zbuf_[p] = 0xFF, zbuf_[p + 1] = 0x80, zbuf_[p + 2] = 0x60, zbuf_[p + 3] = 0x40;
  for (int32_t mode : {2, 3}) {
    fill(2, 0xFF102030);
    PointStroke s(0, {40, 40});
    Rect r;
    draw(s.get(), mode, &r);
    const auto z = plane(SRC_ZBUFFER);
    EXPECT_TRUE(std::all_of(z.begin(), z.end(), [](uint32_t v) { return v == 0x00806040u; })) << mode;
  }
}

// The drawing state as the graphics layer holds it.
struct GLState {
  char target = '?';  // 'F' front, 'B' back, 'Z' z plane
  uint32_t wmask = 0;
  int32_t blendS = 0, blendD = 0, readsrc = 0;
  bool concave = false;
  int32_t subpixel = 0;
  float linewidth = 0;
  int32_t linestyle = 0, smooth = 0;
  size_t stack = 0;
  short mask[4] = {};
  static GLState now() {
    const irisgl::detail::DrawState& d = irisgl::detail::current()->ds;
    GLState g;
    g.target = d.zdraw ? 'Z' : d.front ? 'F' : d.back ? 'B' : '?';
    g.wmask = d.wmask, g.blendS = d.blendS, g.blendD = d.blendD, g.readsrc = d.readsrc;
    g.concave = d.concave, g.subpixel = p_getSubPixel(), g.linewidth = d.linewidth;
    g.linestyle = d.linestyle, g.smooth = d.lineSmooth, g.stack = d.stack.size();
    std::copy(d.mask, d.mask + 4, g.mask);
    return g;
  }
};

// A 1920 x 1080 screen with a 1280 x 720 frame in its middle at zoom 1; the drawing state is
// looked at while a text stroke makes its outline (inside the renderer of its kind) and after
// the stroke.
class RenderState : public RenderStroke {
 protected:
  RenderState() : RenderStroke(1920, 1080) {}
  FakeTextScope fake_;
  TestStroke text_{"text", 7};
  float point_[2] = {640, 360};
  GLState during_;

  void SetUp() override {
    RenderStroke::SetUp();
    FrameWidth = 1280, FrameHeight = 720, FramePixelSize = 1280 * 720;
    FrameBufferX = 320, FrameBufferXX = 1599, FrameBufferY = 180, FrameBufferYY = 899;
    p_setImageBufferCoord();
    PaintStroke* s = text_.get();
    s->data_points_size = 2, s->pointCount = 1, s->data_points = point_;
    std::strcpy(s->text_string, "a");
    s->bbox[0] = 600, s->bbox[1] = 340, s->bbox[2] = 680, s->bbox[3] = 380;
    FakeText::onGet = [this] { during_ = GLState::now(); };
  }
  void TearDown() override {
    PaintStroke* s = text_.get();
    if (s->textOutline) paintTextProvider.freeSegments(s->textOutline);
    s->textOutline = nullptr;
    s->data_points = nullptr;
    RenderStroke::TearDown();
  }
};

TEST_F(RenderState, EachModeSetsItsStateAndPutsItBack) {
  constexpr uint32_t Colours = 0x00FFFFFF;
  const short window[4] = {0, 1919, 0, 1079}, frame[4] = {320, 1599, 180, 899},
              caller[4] = {10, 1900, 20, 1000};
  struct Case {
    int32_t rgb, mode;
    char target;
    int32_t blendS, blendD;  // -1: the caller's
    bool concave;
    const short* mask;  // null: the caller's
    float linewidth;
  } cases[] = {
      {1, 0, 'B', BF_ONE, BF_ZERO, true, nullptr, 1},
      {1, 1, 'B', BF_SA, BF_MSA, false, nullptr, 2},
      // Writing the canvas image into the z plane limits drawing to the frame.
      {1, 2, 'Z', BF_ONE, BF_ZERO, true, frame, 1},
      {1, 3, 'Z', BF_ONE, BF_ZERO, true, frame, 1},
      {0, 0, 'Z', -1, -1, true, window, 1},
      {0, 1, 'Z', BF_SA, BF_MSA, false, window, 2},
      {0, 2, 'B', -1, -1, true, frame, 1},
      {0, 3, 'B', -1, -1, true, frame, 1},
  };
  GraphicsAcbuf = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rgb " << c.rgb << " mode " << c.mode);
    GraphicsRGB = c.rgb;
    PaintStroke* s = text_.get();
    ChSetValue(s->chTextSize, float(30 + FakeText::gets));  // a new outline each time
    blendfunction(BF_DA, BF_MDA);
    scrmask(caller[0], caller[1], caller[2], caller[3]);
    target(0);
    const GLState before = GLState::now();
    Rect r;
    Calls calls;
    draw(s, c.mode, &r);
    const GLState after = GLState::now();
    // While the kind's renderer runs.
    EXPECT_EQ(during_.target, c.target);
    EXPECT_EQ(during_.wmask, Colours);
    if (c.blendS >= 0) {
      EXPECT_EQ(during_.blendS, c.blendS);
      EXPECT_EQ(during_.blendD, c.blendD);
    } else {
      EXPECT_EQ(during_.blendS, BF_DA);
    }
    EXPECT_EQ(during_.concave, c.concave);
    EXPECT_EQ(during_.subpixel, 1);
    EXPECT_EQ(during_.linewidth, c.linewidth);
    const short* mask = c.mask ? c.mask : caller;
    EXPECT_TRUE(std::equal(mask, mask + 4, during_.mask));
    if (c.rgb && c.mode != 1) {
      EXPECT_EQ(during_.readsrc, SRC_ZBUFFER);
    }
    if (c.mode == 1) {
      EXPECT_EQ(during_.smooth, 7);
    }
    // The accumulation is cleared for the coverage modes that antialias.
    const irisgl::GLCall* clear = calls.first("acbuf");
    EXPECT_EQ(clear != nullptr, c.rgb && c.mode >= 2);
    if (clear) {
      EXPECT_EQ(clear->args.at(0), AC_CLEAR);
    }
    // Put back: the back plane, no blending, no sub-pixel positioning, concave polygons or
    // line state, the matrix stack as it was.
    EXPECT_EQ(after.target, 'B');
    EXPECT_EQ(after.blendS, BF_ONE);
    EXPECT_EQ(after.blendD, BF_ZERO);
    EXPECT_EQ(after.subpixel, 0);
    EXPECT_FALSE(after.concave);
    EXPECT_EQ(after.linewidth, 1);
    EXPECT_EQ(after.linestyle, 0);
    EXPECT_EQ(after.smooth, 0);
    EXPECT_EQ(after.stack, before.stack);
    // The rectangle took the stroke's box, on the screen.
    EXPECT_EQ(r.x0, 320 + 600);
    EXPECT_EQ(r.y1, 180 + 380);
  }
}

TEST_F(RenderState, OutlinePreviewLinesFollowTheTwoToggles) {
  struct Case {
    int32_t thick, solid;
    float width;
    int32_t style, smooth;
  } cases[] = {{1, 1, 2, 0, 7}, {1, 0, 2, 1, 0}, {0, 1, 1, 0, 0}, {0, 0, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "thick " << c.thick << " solid " << c.solid);
    paintGeometryPrefThickLine = c.thick, paintGeometryPrefSolidLine = c.solid;
    ChSetValue(text_->chTextSize, float(30 + FakeText::gets));
    Rect r;
    draw(text_.get(), 1, &r);
    EXPECT_EQ(during_.linewidth, c.width);
    EXPECT_EQ(during_.linestyle, c.style);
    EXPECT_EQ(during_.smooth, c.smooth);
  }
}

// Filled circles whose centre and radius on the screen go beyond 16 bits: a 1200-pixel circle
// about image (100, 778) of a 2048 x 1556 frame seen at high zoom with the view inside it, and
// a 40000-pixel one about (-39900, 120) at zoom 1. Screen pixel (50, 120) lies inside the
// circle in every row and is painted, directly (mode 0) or as coverage (mode 2).
TEST_F(RenderStroke, FilledCirclesBeyondSixteenBitsOnTheScreen) {
  struct Case {
    int16_t frameW, frameH;
    int32_t zoom;
    int16_t panX, panY;
    float cx, cy, r;
    int32_t mode;
  } cases[] = {
      {2048, 1556, 1, 0, 770, 100, 778, 1200, 0},
      {2048, 1556, 8, 1250, 770, 100, 778, 1200, 0},
      {2048, 1556, 30, 900, 770, 100, 778, 1200, 0},
      {2048, 1556, 30, 1250, 770, 100, 778, 1200, 0},
      {320, 240, 1, 0, 0, 100, 120, 100, 2},
      {320, 240, 1, 0, 0, -39900, 120, 40000, 0},
      {320, 240, 1, 0, 0, -39900, 120, 40000, 2},
  };
  paintGeometryAntialiasNumeric.Value = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " pan " << c.panX << " centre " << c.cx
                                    << " radius " << c.r << " mode " << c.mode);
    FrameWidth = c.frameW, FrameHeight = c.frameH;
    PaintZoomNumeric.Value = c.zoom;
    TilePanX = c.panX, TilePanY = c.panY;
    p_setImageBufferCoord();
    float ix = 0, iy = 0;
    p_screenToWorld(c.zoom, TilePanX, TilePanY, 50, 120, &ix, &iy);
    ASSERT_LT(std::hypot(ix - c.cx, iy - c.cy), c.r - 10);
    PointStroke s(1, {c.cx, c.cy, c.cx + c.r, c.cy});
    s->draw_type1 = 0;
    ChSetValue(s->chColour1R, 100), ChSetValue(s->chColour1G, 0), ChSetValue(s->chColour1B, 0);
    p_findOneStrokeBBox(s.get());
    fill(1, 0);
    fill(2, 0);
    Rect r;
    draw(s.get(), c.mode, &r);
    if (c.mode == 0) EXPECT_EQ(red(plane(SRC_BACK)[size_t(120) * W + 50]), 255);
    else EXPECT_EQ(alpha(plane(SRC_ZBUFFER)[size_t(120) * W + 50]), 255);
  }
}

// Strokes as a geometry file gives them, with a far-off, infinite or NaN second point: the
// reader refuses a value that is not a finite number as it refuses a word, keeping the point
// before it; a far-off point is kept and drawn. No conversion of a screen coordinate
// overflows in either mode.
TEST_F(RenderStroke, FarOffAndNonFinitePointsFromTheText) {
  const struct {
    const char* type;
    const char* before;  // the points before the second
    const char* after;
  } shapes[] = {{"0", "40 40", ""}, {"1", "40 40", ""}, {"5", "40 40", "100 100 40 100"}};
  const char* seconds[] = {"3e9 100", "inf 100", "-inf 100", "nan 100", "1e39 100"};
  for (const auto& shape : shapes)
    for (const char* second : seconds) {
      SCOPED_TRACE(testing::Message() << "type " << shape.type << " second point " << second);
      const bool finite = std::strcmp(second, "3e9 100") == 0;
      const int32_t count = *shape.after ? 4 : 2;
      const std::string text = std::string("{\n   type ") + shape.type +
                               "\n   draw_type1 0\n   colour_1 100 0 0\n   data_points_size 2\n"
                               "   data_points " + std::to_string(count) + "\n      " +
                               shape.before + "\n      " + second + "\n      " + shape.after +
                               "\n}\n";
      FILE* f = std::tmpfile();
      ASSERT_NE(f, nullptr);
      std::fwrite(text.data(), 1, text.size(), f);
      std::rewind(f);
      PaintStrokeTextHeader header{};
      PaintStroke* list = nullptr;
      testing::internal::CaptureStderr();
      const int32_t read = p_readStrokes(f, &list, &header);
      const std::string err = testing::internal::GetCapturedStderr();
      std::fclose(f);
      ASSERT_EQ(read, 1);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->pointCount, finite ? count : 1);
      const std::string refused = "point count " + std::to_string(count) + " with 1 points";
      EXPECT_EQ(err.find(refused) != std::string::npos, !finite) << err;
      p_findAllStrokeBBox(list);
      for (int32_t mode : {2, 0}) {
        fill(1, 0);
        Rect r;
        draw(list, mode, &r);
      }
      // With the far-off point each shape reaches past the screen's right edge; with its
      // second point refused it draws nothing.
      EXPECT_EQ(red(plane(SRC_BACK)[size_t(70) * W + 300]), finite ? 255 : 0);
      p_disposeAllStrokes(&list, 0);
    }
}

}  // namespace
