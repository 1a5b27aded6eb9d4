// Thick lines and the jittered shape passes: the jitter tables, line strip against quads, the
// quads' corners against normals worked out here, and the antialiased coverage of a disc and a
// star against their areas and OpenCV's antialiased fill; the hardware and software
// accumulations agree, on full-colour and reduced displays; running out of memory draws
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "paint/alloc.h"
#include "paint/geometry.h"
#include "paint/shape_passes.h"
#include "paint/stroke_params.h"
#include "tests/paint/gl_calls.h"
#include "tests/paint/shape_screen.h"
#include "tests/paint/stroke_fixture.h"

#ifdef ZELKO_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using paint_test::Keep;
using namespace shape_test;

// A test stroke that owns a point array.
struct PointStroke : TestStroke {
  using TestStroke::TestStroke;
  ~PointStroke() { p_free(&s.data_points); }
};

using paint_test::Calls;

TEST(JitterOffsets, TablesByPassCount) {
  struct Case {
    int32_t i, j, n;
    float dx, dy;
  } cases[] = {
      {0, 0, 1, 0, 0},
      {1, 0, 2, 0.875f - 0.5f, 0.25f - 0.5f},
      {1, 1, 2, 0.625f - 0.5f, 0.75f - 0.5f},
      {0, 1, 3, 0.166666f - 0.5f, 0.944444f - 0.5f},
      {1, 2, 3, 0.833333f - 0.5f, 0.388888f - 0.5f},
      {2, 2, 3, 0.833333f - 0.5f, 0.055555f - 0.5f},
      {0, 3, 4, 0.125f - 0.5f, 0.0625f - 0.5f},
      {3, 3, 4, 0.625f - 0.5f, 0.8125f - 0.5f},
  };
  for (const auto& c : cases) {
    float dx = 9, dy = 9;
    p_getJitterOffset(c.i, c.j, c.n, c.n, &dx, &dy);
    EXPECT_EQ(dx, c.dx) << c.i << " " << c.j << " of " << c.n;
    EXPECT_EQ(dy, c.dy) << c.i << " " << c.j << " of " << c.n;
  }
  testing::internal::CaptureStdout();
  float dx = 9, dy = 9;
  p_getJitterOffset(0, 0, 2, 3, &dx, &dy);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "illegal jitter samples 2 3\n");
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
}

TEST(ThickPolyline, StripBelowTwoPixelsQuadsFromTwo) {
  const float xy[6] = {10, 10, 50, 10, 50, 40};
  const uint32_t colours[3] = {1, 2, 3};
  struct Case {
    float width;
    int32_t closed, count;
    size_t lines, closedLines, polygons;
  } cases[] = {
      {1.9998f, 0, 3, 1, 0, 0}, {1.9998f, 1, 3, 0, 1, 0}, {2.0f, 0, 3, 0, 0, 2},
      {2.0f, 1, 3, 0, 0, 3},    {2.0f, 1, 2, 0, 0, 2},    {5.0f, 0, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " closed " + std::to_string(c.closed) + " count " +
                 std::to_string(c.count));
    Calls calls;
    p_drawThickPolyline(xy, colours, c.count, c.closed, c.width);
    EXPECT_EQ(calls.count("bgnline"), c.lines);
    EXPECT_EQ(calls.count("bgnclosedline"), c.closedLines);
    EXPECT_EQ(calls.count("bgnpolygon"), c.polygons);
  }
}

TEST(ThickPolyline, QuadCornersAreHalfTheWidthAlongTheMeanNormal) {
  // An open line of three points with a bend; the end neighbours are reflections.
  const double p[3][2] = {{10, 10}, {60, 20}, {70, 70}};
  const float xy[6] = {10, 10, 60, 20, 70, 70};
  const uint32_t colours[3] = {0xFF, 0xFF00, 0xFF0000};
  const double width = 6;
  const auto unit = [](double x, double y) {
    const double l = std::hypot(x, y);
    return std::pair{x / l, y / l};
  };
  double h[3][2];
  for (int i = 0; i < 3; ++i) {
    const double prevX = i > 0 ? p[i - 1][0] : 2 * p[0][0] - p[1][0];
    const double prevY = i > 0 ? p[i - 1][1] : 2 * p[0][1] - p[1][1];
    const double nextX = i < 2 ? p[i + 1][0] : 2 * p[2][0] - p[1][0];
    const double nextY = i < 2 ? p[i + 1][1] : 2 * p[2][1] - p[1][1];
    const auto a = unit(nextX - p[i][0], nextY - p[i][1]);
    const auto b = unit(prevX - p[i][0], prevY - p[i][1]);
    const auto n = unit(-(a.second - b.second), a.first - b.first);
    h[i][0] = n.first * width / 2, h[i][1] = n.second * width / 2;
  }
  Calls calls;
  p_drawThickPolyline(xy, colours, 3, 0, float(width));
  const auto quads = calls.polygons();
  ASSERT_EQ(quads.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const double expected[4][2] = {{p[i][0] + h[i][0], p[i][1] + h[i][1]},
                                   {p[i][0] - h[i][0], p[i][1] - h[i][1]},
                                   {p[i + 1][0] - h[i + 1][0], p[i + 1][1] - h[i + 1][1]},
                                   {p[i + 1][0] + h[i + 1][0], p[i + 1][1] + h[i + 1][1]}};
    ASSERT_EQ(quads[i].size(), 4u);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(quads[i][k].first, expected[k][0], 1e-4) << i << " " << k;
      EXPECT_NEAR(quads[i][k].second, expected[k][1], 1e-4) << i << " " << k;
    }
  }
  // Each quad is shaded from its first point's colour to its second's.
  std::vector<double> packs;
  for (const auto& c : calls.log)
    if (c.name == "cpack") packs.push_back(c.args.at(0));
  EXPECT_EQ(packs, (std::vector<double>{0xFF, 0xFF00, 0xFF00, 0xFF0000}));
}

TEST(ThickPolyline, CoincidentPointsSendTheDegenerateQuad) {
  const float xy[4] = {20, 30, 20, 30};
  const uint32_t colours[2] = {0, 0};
  Calls calls;
  p_drawThickPolyline(xy, colours, 2, 0, 4);
  const auto quads = calls.polygons();
  ASSERT_EQ(quads.size(), 1u);
  // d = (1, 1) unnormalised; the normal (-1, 1) normalised; half the width along it.
  const double hx = -std::sqrt(0.5) * 2, hy = std::sqrt(0.5) * 2;
  const double expected[4][2] = {{20 + hx, 30 + hy}, {20 - hx, 30 - hy}, {20 - hx, 30 - hy},
                                 {20 + hx, 30 + hy}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(quads[0][k].first, expected[k][0], 1e-5) << k;
    EXPECT_NEAR(quads[0][k].second, expected[k][1], 1e-5) << k;
  }
}

// Coverage passes on a 320 x 240 screen; the z plane holds the canvas image of the medium.
class ShapePasses : public ShapeScreen {
 protected:
  Keep<int32_t> kcut{paintGeometryCutting};
  static constexpr uint32_t Medium = 0x00C08040;

  void SetUp() override {
    ShapeScreen::SetUp();
    paintGeometryCutting = 0;
  }
  // The renderer's part: z plane with the medium, back plane black, accumulation cleared,
  // the z plane the read source and the target, blending off.
  void prepare() {
    fill(1, 0xFF000000);
    fill(2, GraphicsRGB ? Medium : 0);  // without GraphicsRGB the z plane holds coverage only
    std::fill(acc_.begin(), acc_.end(), 0);
    if (GraphicsAcbuf) acbuf(AC_CLEAR, 0);
    readsource(SRC_ZBUFFER);
    target(2);
    blendfunction(BF_ONE, BF_ZERO);
  }
  static double alphaSum(const std::vector<uint32_t>& pixels) {
    double sum = 0;
    for (uint32_t c : pixels) sum += alpha(c);
    return sum / 255;
  }
  void setBox(PaintStroke* s, float x0, float y0, float x1, float y1) {
    s->bbox[0] = x0, s->bbox[1] = y0, s->bbox[2] = x1, s->bbox[3] = y1;
  }
  // A filled polygon stroke of the given points.
  static void setPoints(PointStroke& s, const std::vector<float>& xy) {
    s->data_points_size = 2;
    s->pointCount = int32_t(xy.size() / 2);
    s->pointCapacity = s->pointCount;
    s->data_points = p_malloc(xy.size() * sizeof(float));
    std::memcpy(s->data_points, xy.data(), xy.size() * sizeof(float));
  }
  // A 12-point star about (160, 120): outer radius 100, inner 45.
  static std::vector<float> star() {
    std::vector<float> xy;
    for (int k = 0; k < 24; ++k) {
      const double a = k * M_PI / 12 + 0.1, r = k % 2 ? 45 : 100;
      xy.push_back(float(160 + r * std::cos(a)));
      xy.push_back(float(120 + r * std::sin(a)));
    }
    return xy;
  }
  // A disc of radius 100 about the image point (160, 120), seen through the current pan.
  void disc(int32_t n, int32_t mode) {
    TestStroke s("disc", 1);
    setBox(s.get(), 60, 20, 260, 220);
    prepare();
    p_drawCircleShape(s.get(), n, n, float(160 - TilePanX), float(120 - TilePanY), 100, mode);
    p_finishStrokeCoverage(n, n, mode);
  }
};

TEST_F(ShapePasses, DiscCoverageIsItsArea) {
  for (int32_t n : {3, 4}) {
    SCOPED_TRACE(n);
    disc(n, 2);
    const auto z = plane(SRC_ZBUFFER);
    EXPECT_NEAR(alphaSum(z), M_PI * 100 * 100, 0.005 * M_PI * 100 * 100);
    // The medium is laid on the back plane through the coverage: full inside, none outside.
    const auto back = plane(SRC_BACK);
    EXPECT_EQ(back[size_t(120) * W + 160] & 0xFFFFFF, Medium);
    EXPECT_EQ(back[size_t(120) * W + 270] & 0xFFFFFF, 0u);
    EXPECT_EQ(alpha(z[size_t(120) * W + 270]), 0);
  }
}

TEST_F(ShapePasses, StarCoverageIsItsAreaAndMatchesAnAntialiasedFill) {
  PointStroke s("star", 5);
  s->draw_type1 = 0;
  s->point_interp = 0;
  const auto xy = star();
  setPoints(s, xy);
  setBox(s.get(), 55, 15, 265, 225);
  double area = 0;
  for (size_t k = 0; k < 24; ++k) {
    const size_t m = (k + 1) % 24;
    area += double(xy[k * 2]) * xy[m * 2 + 1] - double(xy[m * 2]) * xy[k * 2 + 1];
  }
  area = std::fabs(area) / 2;
  prepare();
  p_drawPolygonShape(s.get(), 4, 4, 2);
  p_finishStrokeCoverage(4, 4, 2);
  const auto z = plane(SRC_ZBUFFER);
  EXPECT_NEAR(alphaSum(z), area, 0.005 * area);
#ifdef ZELKO_OPENCV
  // The reference coverage: OpenCV's fill of the outline on a 16 times finer grid (pixel
  // centres on the grid's centres), averaged over each pixel's 256 sub-pixels.
  constexpr int Fine = 16;
  cv::Mat fine = cv::Mat::zeros(H * Fine, W * Fine, CV_8UC1);
  std::vector<cv::Point> corners;
  for (size_t k = 0; k < 24; ++k)
    corners.emplace_back(int(std::lround((xy[k * 2] + 0.5) * Fine * 256 - 128)),
                         int(std::lround((xy[k * 2 + 1] + 0.5) * Fine * 256 - 128)));
  const cv::Point* loops[1] = {corners.data()};
  const int counts[1] = {24};
  cv::fillPoly(fine, loops, counts, 1, cv::Scalar(255), cv::LINE_8, 8);
  cv::Mat reference;
  cv::resize(fine, reference, cv::Size(W, H), 0, 0, cv::INTER_AREA);
  double difference = 0;
  int edge = 0, worst = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int ours = alpha(z[size_t(y) * W + x]), theirs = reference.at<uint8_t>(y, x);
      if ((ours == 0 || ours == 255) && (theirs == 0 || theirs == 255)) {
        EXPECT_EQ(ours, theirs) << x << ", " << y;
        continue;
      }
      difference += std::abs(ours - theirs);
      worst = std::max(worst, std::abs(ours - theirs));
      ++edge;
    }
  ASSERT_GT(edge, 1000);
  EXPECT_LE(difference / edge, 9.0);  // 16 passes: coverage in sixteenths (8.1 measured)
  EXPECT_LE(worst, 64);
#endif
}

TEST_F(ShapePasses, AccumulationPathsAgree) {
  // Hardware and software accumulation on a full-colour display, untiled and in the pan window
  // of a tiled frame panned so that the disc lies off the screen's centre.
  acsize(16);
  gconfig();
  struct View {
    int32_t tiles, tile;
    int16_t panX, panY;
  };
  for (const View v : {View{0, 1, 0, 0}, View{1, 1, 37, 21}}) {
    SCOPED_TRACE(v.panX);
    Tiles = v.tiles, TileCurrent = v.tile, TilePanX = v.panX, TilePanY = v.panY;
    std::vector<uint32_t> planes[2][2];
    for (int32_t hardware : {0, 1}) {
      GraphicsAcbuf = hardware;
      disc(3, 2);
      planes[hardware][0] = plane(SRC_ZBUFFER);
      planes[hardware][1] = plane(SRC_BACK);
    }
    for (int k = 0; k < 2; ++k) {
      int worst = 0;
      for (size_t i = 0; i < planes[0][k].size(); ++i)
        for (int shift : {0, 8, 16, 24})
          worst = std::max(worst, std::abs(int(planes[0][k][i] >> shift & 0xFF) -
                                           int(planes[1][k][i] >> shift & 0xFF)));
      EXPECT_LE(worst, 1) << (k ? "back" : "z");
    }
    // The disc is where the pan puts it: its centre covered, a point beyond its edge not.
    EXPECT_EQ(planes[0][1][size_t(120 - v.panY) * W + size_t(160 - v.panX)] & 0xFFFFFF, Medium);
    EXPECT_EQ(planes[0][1][size_t(120 - v.panY) * W + size_t(265 - v.panX)] & 0xFFFFFF, 0u);
  }
}

TEST_F(ShapePasses, AScreenMaskThroughTheDiscKeepsThePlanesOutsideIt) {
  // On both accumulation paths: inside the mask the coverage is that of the disc drawn without
  // it, outside it the z and back planes are as they were, and the mask is the one given.
  acsize(16);
  gconfig();
  Screencoord l = 0, r = 0, b = 0, t = 0;
  getscrmask(&l, &r, &b, &t);
  const Screencoord mask[4] = {100, 200, 50, 170};
  for (int32_t hardware : {0, 1}) {
    SCOPED_TRACE(hardware);
    GraphicsAcbuf = hardware;
    disc(3, 2);
    const auto wholeZ = plane(SRC_ZBUFFER);
    TestStroke s("disc", 1);
    setBox(s.get(), 60, 20, 260, 220);
    prepare();
    const auto beforeZ = plane(SRC_ZBUFFER), beforeBack = plane(SRC_BACK);
    scrmask(mask[0], mask[1], mask[2], mask[3]);
    p_drawCircleShape(s.get(), 3, 3, 160, 120, 100, 2);
    p_finishStrokeCoverage(3, 3, 2);
    Screencoord after[4] = {};
    getscrmask(&after[0], &after[1], &after[2], &after[3]);
    EXPECT_TRUE(std::equal(after, after + 4, mask));
    scrmask(l, r, b, t);
    const auto z = plane(SRC_ZBUFFER), back = plane(SRC_BACK);
    size_t wrongInside = 0, wrongOutside = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const size_t i = size_t(y) * W + size_t(x);
        if (x >= mask[0] && x <= mask[1] && y >= mask[2] && y <= mask[3])
          wrongInside += z[i] != wholeZ[i];
        else
          wrongOutside += z[i] != beforeZ[i] || back[i] != beforeBack[i];
      }
    EXPECT_EQ(wrongInside, 0u);
    EXPECT_EQ(wrongOutside, 0u);
  }
}

TEST_F(ShapePasses, ReducedDisplayAccumulatesInSoftware) {
  // Full colour: the medium through the coverage onto the back plane.
  disc(3, 3);
  const auto full = plane(SRC_BACK);
  // Reduced: coverage in the z plane's red, summed over the stroke's rectangle, and the canvas
  // image in memory laid onto the front plane of the paint window through it.
  GraphicsRGB = 0;
  PaintGID = gid_;
  p_setOrtho(0, 0);
  viewport(0, Screencoord(W - 1), 0, Screencoord(H - 1));
  for (size_t p = 0; p < size_t(W) * H; ++p) px::store32(&zbuf_[p * 4], Medium);
  fill(0, 0xFF000000);
  disc(3, 3);
  const auto reduced = plane(SRC_FRONT);
  // The two projections round a few vertices apart: a pixel centre on an edge may fall in or
  // out of one pass.
  int worst = 0, beyondOne = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    int d = 0;
    for (int shift : {0, 8, 16})
      d = std::max(d, std::abs(int(full[i] >> shift & 0xFF) - int(reduced[i] >> shift & 0xFF)));
    worst = std::max(worst, d);
    beyondOne += d > 1;
  }
  EXPECT_LE(worst, 0xC0 / 9 + 1);
  EXPECT_LE(beyondOne, 20);
  // Mode 2 is one pass without accumulation: a hard-edged disc.
  fill(0, 0xFF000000);
  disc(1, 2);
  const auto single = plane(SRC_FRONT);
  EXPECT_EQ(single[size_t(120) * W + 160] & 0xFFFFFF, Medium);
}

TEST_F(ShapePasses, ReducedDisplayReadsAtMostTheFrame) {
  // A 100 x 80 frame seen at zoom 4 fills the screen: the stroke's rectangle on screen holds
  // more pixels than the frame-sized work buffer, and is read only as far as the frame goes.
  GraphicsRGB = 0;
  FrameWidth = 100, FrameHeight = 80, FramePixelSize = 100 * 80;
  PaintZoomNumeric.Value = 4;
  p_setImageBufferCoord();
  std::vector<uint8_t> frameSized(size_t(FramePixelSize) * 4);
  IP_Buffer = frameSized.data();
  viewport(0, Screencoord(W - 1), 0, Screencoord(H - 1));
  p_setOrtho(0, 0);
  TestStroke s("big", 1);
  setBox(s.get(), -10, -10, 110, 90);
  prepare();
  p_drawCircleShape(s.get(), 3, 3, 160, 120, 300, 3);
  size_t covered = 0;
  for (size_t p = 0; p < acc_.size(); p += 4) covered += acc_[p + 3] > 0;
  EXPECT_GT(covered, 0u);
}

TEST_F(ShapePasses, DirectModeDrawsTheColourOrTheMaskTint) {
  TestStroke s("direct", 1);
  setBox(s.get(), 60, 20, 260, 220);
  ChSetValue(s->chColour1R, 100), ChSetValue(s->chColour1G, 0), ChSetValue(s->chColour1B, 0);
  ChSetValue(s->chBrushColor, 50);
  uint32_t c1 = 0, c2 = 0, c3 = 0;
  int32_t a = 0;
  p_getStrokeShapeColours(s.get(), &c1, &c2, &c3, &a, 0);
  EXPECT_EQ(a, 127);  // 50 x 2.55 is just below 127.5
  EXPECT_EQ(c1, 0x7F0000FFu);
  struct Case {
    int32_t maskMode, cutting;
    uint32_t expected;
  } cases[] = {{0, 0, 0x0000FF}, {1, 0, MaskColor & 0xFFFFFF}, {1, 1, 0x0000FF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.maskMode) + " " + std::to_string(c.cutting));
    MaskMode = c.maskMode;
    paintGeometryCutting = c.cutting;
    fill(1, 0);
    target(1);
    Calls calls;
    p_drawCircleShape(s.get(), 1, 1, 160.6f, 120.2f, 10.7f, 0);
    p_finishStrokeCoverage(1, 1, 0);  // nothing in direct mode
    EXPECT_EQ(calls.count("rectcopy"), 0u);
    const auto back = plane(SRC_BACK);
    // Centre and radius truncated: (160, 120) and 10, so x 169 is inside and x 171 (inside
    // the circle as given) is not.
    EXPECT_EQ(back[size_t(120) * W + 169] & 0xFFFFFF, c.expected);
    EXPECT_EQ(back[size_t(120) * W + 171], 0u);
  }
}

TEST_F(ShapePasses, WireOutlinesAndTheirWidths) {
  struct Case {
    uint8_t type;
    int32_t zoom, closedQuads;
    float wire, halfWidth;
  } cases[] = {
      {1, 2, 180, 3, 3},                   // circle: wire x zoom
      {0, 1, 4, 2, 1.414f},                // rectangle: 1.414 x wire
      {5, 1, 24, 2.7f, 1},                 // polygon: wire truncated
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    PaintZoomNumeric.Value = c.zoom;
    PointStroke s("wire", c.type);
    s->draw_type1 = 1;
    ChSetValue(s->chWireWidth, c.wire);
    ChSetValue(s->chBrushRate, 1);  // one sample a side
    setPoints(s, star());
    setBox(s.get(), 55, 15, 265, 225);
    Calls calls;
    if (c.type == 1) p_drawCircleShape(s.get(), 1, 1, 160, 120, 50, 0);
    if (c.type == 0) p_drawRectangleShape(s.get(), 1, 1, 0);
    if (c.type == 5) p_drawPolygonShape(s.get(), 1, 1, 0);
    const auto quads = calls.polygons();
    ASSERT_EQ(quads.size(), size_t(c.closedQuads));
    const auto& q = quads[1];
    EXPECT_NEAR(std::hypot(q[0].first - q[1].first, q[0].second - q[1].second) / 2, c.halfWidth, 1e-3);
  }
}

TEST_F(ShapePasses, RunningOutOfMemoryDrawsNothing) {
  // A wire polygon allocates its points, its colours and the thick line's offsets.
  int failAt = 0;
  static int calls, fail;
  calls = fail = 0;
  const PaintSystemAllocator saved = p_systemAllocator;
  for (failAt = 1; failAt <= 3; ++failAt) {
    SCOPED_TRACE(failAt);
    PointStroke s("wire", 5);
    s->draw_type1 = 1;
    setPoints(s, star());
    setBox(s.get(), 55, 15, 265, 225);
    calls = 0, fail = failAt;
    p_systemAllocator.malloc = [](size_t size) -> void* {
      return ++calls == fail ? nullptr : std::malloc(size);
    };
    p_systemAllocator.calloc = [](size_t count, size_t size) -> void* {
      return ++calls == fail ? nullptr : std::calloc(count, size);
    };
    Calls log;
    p_drawPolygonShape(s.get(), 1, 1, 0);
    p_systemAllocator = saved;
    EXPECT_EQ(log.count("bgnpolygon"), 0u);
    EXPECT_EQ(calls, failAt);  // nothing further was asked for
  }
}

}  // namespace
