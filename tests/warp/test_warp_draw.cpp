// Drawing the warp map: the calls of full-quality and textured drawing as the graphics layer
// records them, and the pixels of whole and sub-pixel shifts drawn off screen.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/irisgl/calllog.h"
#include "platform/irisgl/gl.h"
#include "tests/warp/warp_fixture.h"

#ifdef ZELKO_OPENCV
#include <opencv2/imgproc.hpp>
#endif

using warpfix::Map;

namespace {

// A 2048 x 1556 frame also fits a warp map, whose sides may reach 3277, so the same two constants
// size the full-frame maps below.
constexpr int ScreenW = 2048, ScreenH = 1556;

// The layer holds the address of `log` for this object's lifetime. Scope one object to one drawing
// call, and do not nest two, because the inner destructor passes nullptr and ends the outer
// recording too.
struct Calls {
  std::vector<irisgl::GLCall> log;
  Calls() { irisgl::setCallLog(&log); }
  ~Calls() { irisgl::setCallLog(nullptr); }
};

// One strip as logged: the calls between bgnqstrip and endqstrip.
std::vector<std::vector<irisgl::GLCall>> strips(const std::vector<irisgl::GLCall>& log) {
  std::vector<std::vector<irisgl::GLCall>> out;
  bool open = false;
  for (const auto& c : log) {
    if (c.name == "bgnqstrip") {
      // A strip gets its vector when it opens, so one without vertices still counts, and
      // `out.back()` below always exists. Calls outside a strip, such as the leading cpack, are
      // dropped.
      out.emplace_back();
      open = true;
    } else if (c.name == "endqstrip") {
      open = false;
    } else if (open) {
      out.back().push_back(c);
    }
  }
  return out;
}

// An off-screen window the size of a cinema frame, single-buffered, for every test here.
class WarpDrawTest : public warpfix::WarpTest {
 protected:
  // One window serves the whole suite. Size, position and border preferences must come before
  // winopen, and the RGB and single-buffer requests take effect only at gconfig.
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(ScreenW, ScreenH);
    prefposition(0, ScreenW - 1, 0, ScreenH - 1);
    noborder();
    gid = winopen("warp");
    RGBmode();
    singlebuffer();
    gconfig();
  }
  static void TearDownTestSuite() {
    if (gid > 0) winclose(gid);
    gid = 0;
  }
  void SetUp() override {
    // A fatal failure here keeps the test body from running without a window.
    ASSERT_GT(gid, 0);
    // The half-unit margins put pixel centres on whole coordinates: pixel 0 spans -0.5 to 0.5, so
    // a shift of 3 units is exactly 3 pixels.
    ortho2(-0.5f, ScreenW - 0.5f, -0.5f, ScreenH - 0.5f);
  }
  static int32_t gid;
};
int32_t WarpDrawTest::gid = 0;

TEST_F(WarpDrawTest, FullQualityStripsJoinRowPairsWithTheirColours) {
  Map m(4, 3);
  WarpMapZero(m.warp);
  // Each entry gets its own colour, so a swapped row or column shows up; entry 5, for instance, is
  // 0xFF050A0F.
  for (size_t k = 0; k < m.colours.size(); ++k) m.colours[k] = 0xFF000000u | uint32_t(k * 0x010203u);
  // Steps of 0 and below must give the same full-quality calls as step 1.
  for (int32_t step : {1, 0, -3}) {
    Calls calls;
    WarpMapDraw(m.warp, step);
    ASSERT_FALSE(calls.log.empty());
    EXPECT_EQ(calls.log[0].name, "cpack");
    EXPECT_EQ(uint32_t(calls.log[0].args[0]), 0xFFFFFFFFu) << "opaque white first";
    const auto s = strips(calls.log);
    ASSERT_EQ(s.size(), 2u) << step;
    for (size_t r = 0; r < 2; ++r) {
      ASSERT_EQ(s[r].size(), 16u) << "4 column pairs of colour and vertex";
      for (size_t c = 0; c < 4; ++c)
        for (size_t up = 0; up < 2; ++up) {
          // Colour and vertex alternate, lower row before upper: for column 2 the lower pair is
          // calls 8 and 9, the upper pair 10 and 11.
          const auto& colour = s[r][c * 4 + up * 2];
          const auto& vertex = s[r][c * 4 + up * 2 + 1];
          const size_t row = r + up;
          ASSERT_EQ(colour.name, "cpack");
          EXPECT_EQ(uint32_t(colour.args[0]), m.colours[row * 4 + c]);
          ASSERT_EQ(vertex.name, "v2f");
          EXPECT_EQ(vertex.args[0], 10.0 * double(c));
          EXPECT_EQ(vertex.args[1], 10.0 * double(row));
        }
    }
    EXPECT_EQ(calls.log.back().name, "endqstrip");
  }
}

TEST_F(WarpDrawTest, EmptyRectanglesDrawNothingOrEmptyStrips) {
  Map m(20, 12);
  WarpMapZero(m.warp);
  struct Case {
    int32_t c0, c1, r0, r1;
    size_t strips, vertices;
  };
  // Strips follow the rows and vertices the columns. Columns 3..5 over rows 2..4 give 2 strips of
  // 3 x 2 vertices, so 12. The last case is cut to the 20 x 12 map: 11 strips of 40 vertices, 440.
  // Reversed columns still open their strips, but reversed rows open none.
  const Case cases[] = {{0, 19, 5, 5, 0, 0},   {10, 9, 2, 6, 4, 0},     {3, 5, 2, 4, 2, 12},
                        {0, 19, 6, 5, 0, 0},   {-4, 40, -9, 99, 11, 440}};
  for (const Case& c : cases) {
    Calls calls;
    WarpMapRectDraw(m.warp, c.c0, c.c1, c.r0, c.r1, 1);
    const auto s = strips(calls.log);
    EXPECT_EQ(s.size(), c.strips) << c.c0 << ".." << c.c1 << " x " << c.r0 << ".." << c.r1;
    size_t vertices = 0;
    for (const auto& strip : s)
      for (const auto& call : strip) vertices += call.name == "v2f";
    EXPECT_EQ(vertices, c.vertices);
  }
}

TEST_F(WarpDrawTest, TexturedDrawingSendsTheSampleGridWithTextureCoordinates) {
  Map m(720, 486);
  WarpMapZero(m.warp);
  WarpSetTexture(m.warp, m.colours.data(), 0.5f);
  for (int32_t step : {4, 1000}) {
    Calls calls;
    // Both ranges run backwards, so drawing that obeyed them would fail the strip count.
    WarpMapRectDraw(m.warp, 100, 50, 7, 3, step);  // the rectangle is not used
    const WarpGrid g = WarpSampleGrid(m.warp, step);
    const auto s = strips(calls.log);
    ASSERT_EQ(s.size(), g.rows.size() - 1);
    // Each strip has its two bracketing calls plus t2f and v2f for both rows of a column. At step
    // 1000, with 2 columns and 1 strip, that is 1 + (2 + 8) = 11 calls.
    EXPECT_EQ(calls.log.size(), 1 + s.size() * (2 + 4 * g.columns.size())) << "one cpack, then the strips";
    for (size_t r = 0; r < s.size(); ++r) {
      ASSERT_EQ(s[r].size(), 4 * g.columns.size());
      const int32_t A = g.rows[r], B = g.rows[r + 1];
      // Dividing by side minus one gives the last entry the full range, here 0.5. The upper
      // coordinate is compared as tA + dt because the checks are exact and computing it directly
      // from B could round differently.
      const float tA = float(A) / 485.0f * 0.5f, dt = float(B - A) / 485.0f * 0.5f;
      for (size_t c = 0; c < g.columns.size(); ++c) {
        const int32_t C = g.columns[c];
        const auto* q = &s[r][c * 4];
        ASSERT_EQ(q[0].name, "t2f");
        EXPECT_EQ(float(q[0].args[0]), float(C) / 719.0f * 0.5f);
        EXPECT_EQ(float(q[0].args[1]), tA);
        EXPECT_EQ(q[1].args[0], 10.0 * C);
        EXPECT_EQ(q[1].args[1], 10.0 * A);
        EXPECT_EQ(float(q[2].args[1]), tA + dt);
        EXPECT_EQ(q[3].args[1], 10.0 * B);
      }
    }
    if (step == 1000) {
      ASSERT_EQ(s.size(), 1u) << "the four corners as one quadrilateral";
      // Call 3 is the upper-left vertex, 10 x 485 units high; call 5 is the lower-right one, 10 x
      // 719 units across.
      EXPECT_EQ(s[0][3].args[1], 4850.0);
      EXPECT_EQ(s[0][5].args[0], 7190.0);
    }
  }
}

TEST_F(WarpDrawTest, DrawingLeavesMapUnitsToPixelsOnTheMatrix) {
  Map m(2, 2);
  WarpMapZero(m.warp);
  // The drawing leaves its scale on the current matrix, so the push and pop keep it from later
  // drawing in the shared window.
  pushmatrix();
  Matrix before, after;
  getmatrix(before);
  WarpMapDraw(m.warp, 1);
  getmatrix(after);
  popmatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // Vectors multiply from the left, so rows 0 and 1 scale x and y. The factor 0.1 turns ten
      // map units into one pixel, while depth and translation stay as they were.
      const float factor = r < 2 ? 0.1f : 1.0f;
      EXPECT_FLOAT_EQ(after[r][c], before[r][c] * factor) << r << " " << c;
    }
}

// A frame of packed colours (0xAABBGGRR) from a function of the pixel.
template <class F>
std::vector<uint32_t> picture(F f) {
  std::vector<uint32_t> p(size_t(ScreenW) * ScreenH);
  for (int j = 0; j < ScreenH; ++j)
    for (int i = 0; i < ScreenW; ++i) p[size_t(j) * ScreenW + size_t(i)] = f(i, j);
  return p;
}

// Draws the map shifted by `tenths` across at full quality and reads the screen back as bytes
// A, B, G, R a pixel.
std::vector<uint8_t> drawShifted(Map& m, int32_t tenths) {
  m.fill([&](int32_t i, int32_t j) { return WarpEntry{int16_t(10 * i + tenths), int16_t(10 * j)}; });
  // Pixels the shifted mesh does not cover keep this zero, which the whole-pixel test relies on at
  // the left edge.
  cpack(0);
  clear();
  pushmatrix();
  WarpMapDraw(m.warp, 1);
  popmatrix();
  std::vector<uint8_t> out(size_t(ScreenW) * ScreenH * 4);
  lrectread(0, 0, ScreenW - 1, ScreenH - 1, reinterpret_cast<uint32_t*>(out.data()));
  return out;
}

// The centres of the top row lie on the mesh's top edge, which the rasteriser leaves out.
constexpr int CoveredRows = ScreenH - 1;

uint8_t channel(uint32_t packed, int k) { return uint8_t(packed >> (8 * k)); }  // 0 red, 1 green, 2 blue

TEST_F(WarpDrawTest, AWholePixelShiftDrawsTheShiftedFrame) {
  Map m(ScreenW, ScreenH);
  // The colour changes sharply between neighbours, red by 7 per column, so an error of one pixel
  // cannot pass unnoticed.
  const auto src = picture([](int i, int j) {
    return 0xFF000000u | uint32_t((i * 7 + j * 3) & 255) | uint32_t((i ^ j) & 255) << 8 | uint32_t((j * 5 + i) & 255) << 16;
  });
  m.colours = src;
  // Assigning the vector may move its storage, so the record is given the pointer again before
  // drawing.
  WarpSetTexture(m.warp, m.colours.data(), 1.0f);
  const auto out = drawShifted(m, 30);
  size_t bad = 0;
  for (int j = 0; j < CoveredRows; ++j)
    for (int i = 3; i < ScreenW; ++i) {
      // Red is the last of the four bytes read back, hence p[3] against channel 0. Screen column
      // 10 must equal source column 7.
      const uint8_t* p = &out[(size_t(j) * ScreenW + size_t(i)) * 4];
      const uint32_t want = src[size_t(j) * ScreenW + size_t(i - 3)];
      bad += p[3] != channel(want, 0) || p[2] != channel(want, 1) || p[1] != channel(want, 2);
    }
  EXPECT_EQ(bad, 0u);
  for (int j : {0, 777, ScreenH - 1})
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[(size_t(j) * ScreenW + size_t(i)) * 4 + 3], 0) << "uncovered";
}

#ifdef ZELKO_OPENCV
TEST_F(WarpDrawTest, AHalfPixelShiftOfAGradientIsWithinALevelOfBilinearRemap) {
  Map m(ScreenW, ScreenH);
  // Red and green rise slowly, while blue wraps from 255 to 0, where interpolation must land
  // midway.
  const auto src = picture([](int i, int j) {
    return 0xFF000000u | uint32_t(i * 255 / (ScreenW - 1)) | uint32_t(j * 255 / (ScreenH - 1)) << 8 |
           uint32_t((i / 4 + j / 8) & 255) << 16;
  });
  m.colours = src;
  WarpSetTexture(m.warp, m.colours.data(), 1.0f);
  const auto out = drawShifted(m, 25);
  // The matrix wraps the pixels of `src` without copying them, so `src` must outlive it; the cast
  // is there because the constructor takes a non-const pointer, and remap only reads its input.
  cv::Mat in(ScreenH, ScreenW, CV_8UC4, const_cast<uint32_t*>(src.data()));
  cv::Mat mapX(ScreenH, ScreenW, CV_32FC1), mapY(ScreenH, ScreenW, CV_32FC1), want;
  for (int j = 0; j < ScreenH; ++j)
    for (int i = 0; i < ScreenW; ++i) {
      // remap asks where each output pixel comes from, so a shift to the right is subtracted:
      // pixel 10 samples 7.5, the mean of columns 7 and 8.
      mapX.at<float>(j, i) = float(i) - 2.5f;
      mapY.at<float>(j, i) = float(j);
    }
  cv::remap(in, want, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  // The drawn quadrilaterals cover the pixel centres from 2.5 to the right edge.
  int worst = 0;
  for (int j = 0; j < CoveredRows; ++j)
    for (int i = 3; i < ScreenW; ++i) {
      const uint8_t* p = &out[(size_t(j) * ScreenW + size_t(i)) * 4];
      const cv::Vec4b w = want.at<cv::Vec4b>(j, i);  // bytes R, G, B, A of the packed colour
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(p[3 - k]) - int(w[k])));
    }
  EXPECT_LE(worst, 1);
}
#endif

}  // namespace
