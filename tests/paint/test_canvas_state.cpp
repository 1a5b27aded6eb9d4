// The paint canvas state: screen and image mapping, the image rectangle, the pixel ratio, the
// projection, drawing targets and circle table on an off-screen window, the tracked allocator
// and auxiliary pool, and the brush sets with the geometry brush records.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "base/home.h"
#include "paint/alloc.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/brushset.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/fill.h"
#include "paint/geometry.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/prepare.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"
#include "tests/paint/keep.h"

namespace {

using paint_test::Keep;

// ---------------------------------------------------------------------------------------------
// Mapping

TEST(CanvasMapping, ZoomFactorsAndBrushSizes) {
  // Zoom 1 and up multiply by the zoom itself; zero and below shrink by 1 / (2 - zoom). So 0 gives
  // 1/2, -2 gives 1/4 and -30 gives 1/32, with no gap or division by zero between 1 and 0.
  struct Case {
    int32_t zoom;
    float factor;
  } cases[] = {{3, 3}, {1, 1}, {0, 0.5f}, {-1, 1.0f / 3}, {-2, 0.25f}, {-30, 1.0f / 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    EXPECT_FLOAT_EQ(p_getZfactor(c.zoom), c.factor);
    // The two brush conversions must stay inverses. At zoom 0 a 12 pixel brush shows as 6 on the
    // screen, and 12 screen pixels cover 24 in the image.
    EXPECT_FLOAT_EQ(p_worldToScreenBrushSize(c.zoom, 12), 12 * c.factor);
    EXPECT_FLOAT_EQ(p_screenToWorldBrushSize(c.zoom, 12), 12 / c.factor);
  }
}

TEST(CanvasMapping, ImageOriginLandsOnTheRectangleAtZoomOne) {
  Keep kx(PaintImageBufferX), ky(PaintImageBufferY);
  PaintImageBufferX = 137;
  PaintImageBufferY = 42;
  // Starting from -1 shows that the outputs are really written, since the expected image position
  // is 0.
  float sx = -1, sy = -1, ix = -1, iy = -1;
  p_worldToScreen(1, 0, 0, &sx, &sy, 0, 0);
  EXPECT_EQ(sx, 137.0f);
  EXPECT_EQ(sy, 42.0f);
  p_screenToWorld(1, 0, 0, 137, 42, &ix, &iy);
  EXPECT_EQ(ix, 0.0f);
  EXPECT_EQ(iy, 0.0f);
  // A pan moves the image the other way, scaled by the zoom; fractions survive.
  p_worldToScreen(2, 10, 20, &sx, &sy, 10.25f, 21);
  // (10.25 - 10) * 2 + 137 = 137.5: the pan is taken off before the zoom is applied, and the
  // rectangle's corner is added last and unscaled. Truncating to whole pixels here would lose the
  // half.
  EXPECT_EQ(sx, 137.5f);
  EXPECT_EQ(sy, 44.0f);
}

// Checks that p_screenToWorld undoes p_worldToScreen on both sides of the switch from shrinking to
// enlarging, with negative pans and with points left of and below the image origin.
TEST(CanvasMapping, ThereAndBackAtEveryZoom) {
  Keep kx(PaintImageBufferX), ky(PaintImageBufferY);
  PaintImageBufferX = 71;
  PaintImageBufferY = 13;
  // A fixed seed makes a failure repeat with the same pans and points on the next run.
  std::mt19937 random(129);
  std::uniform_int_distribution<int> pan(-600, 600);
  std::uniform_real_distribution<float> point(-300.0f, 2400.0f);
  for (int32_t zoom = -3; zoom <= 4; ++zoom)
    for (int i = 0; i < 200; ++i) {
      const int px0 = pan(random), py0 = pan(random);
      const float ix = point(random), iy = point(random);
      float sx, sy, bx, by;
      p_worldToScreen(zoom, px0, py0, &sx, &sy, ix, iy);
      p_screenToWorld(zoom, px0, py0, sx, sy, &bx, &by);
      // Positions grow to some thousands of pixels after the pan and zoom, where a float has few
      // fraction bits left, so the trip back is compared with a tolerance and not exactly.
      ASSERT_NEAR(bx, ix, 1e-3) << "zoom " << zoom;
      ASSERT_NEAR(by, iy, 1e-3) << "zoom " << zoom;
    }
}

// The globals the image rectangle is computed from, kept and restored around each test.
class ImageRectangle : public ::testing::Test {
 protected:
  // These are members and not locals so that they capture the globals when the fixture is built,
  // before SetUp writes to them, and put them back after the test body has ended, even if an
  // assertion ends it early.
  Keep<int16_t> k1{FrameWidth}, k2{FrameHeight}, k3{PaintFrameBufferX}, k4{PaintFrameBufferXX},
      k5{PaintFrameBufferY}, k6{PaintFrameBufferYY}, k7{PaintFrameBufferWidth},
      k8{PaintFrameBufferHeight}, k9{FrameBufferX}, k10{FrameBufferXX}, k11{FrameBufferY},
      k12{FrameBufferYY}, k13{PaintImageBufferX}, k14{PaintImageBufferXX},
      k15{PaintImageBufferY}, k16{PaintImageBufferYY}, k17{PaintImageBufferWidth},
      k18{PaintImageBufferHeight};
  Keep<int32_t> k19{Tiles}, k20{TileCurrent}, k21{GraphicsRGB}, k22{paintProcessing},
      k23{PaintZoomNumeric.Value};
  // The canvas area has its centre at x 10 + 640 = 650 and y 20 + 512 = 532, which the centred
  // cases below are worked out from. The frame rectangle is offset from it by a few pixels so that
  // the two can't be mistaken for each other.
  void SetUp() override {
    // A 1280 x 1024 canvas area away from the screen corner, and a frame rectangle of its own.
    PaintFrameBufferX = 10;
    PaintFrameBufferXX = 1289;
    PaintFrameBufferY = 20;
    PaintFrameBufferYY = 1043;
    PaintFrameBufferWidth = 1280;
    PaintFrameBufferHeight = 1024;
    FrameBufferX = 5;
    FrameBufferXX = 1284;
    FrameBufferY = 25;
    FrameBufferYY = 1048;
    GraphicsRGB = 1;
    paintProcessing = 0;
  }
};

// Drives p_getImageCoord through its three outcomes: the image centred on the canvas area, the
// image clipped or shifted to fit that area, and the frame rectangle returned as it stands. Tile,
// zoom, frame position and colour mode decide which one applies.
TEST_F(ImageRectangle, ByZoomTilesAndFrame) {
  // Worked example at half size: 2048 x 1556 becomes 1024 x 778, so x starts at 650 - 512 = 138
  // and ends at 138 + 1023 = 1161, and y runs from 532 - 389 = 143 to 920. At a third, 2048 / 3 is
  // cut to 682, giving 309 to 990. An odd width of 721 starts one pixel lower than 720 does, at
  // 289, and still ends at 1009.
  struct Case {
    const char* what;
    int32_t tiles, tile, zoom;
    int16_t w, h, frameY;
    int32_t rgb, processing;
    // Both edges are inclusive, and they can lie outside the canvas: tile 2 at zoom 1 starts at
    // 650 - 1024 = -374, so the coordinates have to stay signed. Its y would start at 532 - 778 =
    // -246 and is raised to the area's edge at 20.
    int16_t x0, x1, y0, y1;
  } cases[] = {
      {"larger fills the area", 2, 1, 1, 2048, 1556, 25, 1, 0, 10, 1289, 20, 1043},
      {"half size centred", 2, 1, 0, 2048, 1556, 25, 1, 0, 138, 1161, 143, 920},
      {"third size centred", 2, 1, -1, 2048, 1556, 25, 1, 0, 309, 990, 273, 790},
      {"half-size tile", 2, 2, 0, 2048, 1556, 25, 1, 0, 138, 1161, 143, 920},
      {"half-size tile at zoom 1 kept above the bottom", 2, 2, 1, 2048, 1556, 25, 1, 0, -374,
       1673, 20, 1575},
      {"quadrant tile is the frame rectangle", 2, 3, 1, 2048, 1556, 25, 1, 0, 5, 1284, 25, 1048},
      {"quadrant tile at any zoom", 2, 3, -1, 2048, 1556, 25, 1, 0, 5, 1284, 25, 1048},
      {"untiled zoom 1 is the frame rectangle", 0, 0, 1, 720, 486, 25, 1, 0, 5, 1284, 25, 1048},
      {"frame rectangle below the area is centred", 0, 0, 1, 720, 486, 15, 1, 0, 290, 1009, 289,
       774},
      {"odd pixel right and top", 0, 0, 1, 721, 487, 15, 1, 0, 289, 1009, 288, 774},
      {"colour map while processing", 2, 0, 0, 2048, 1556, 25, 0, 1, 5, 1284, 25, 1048},
      {"colour map, not processing", 2, 0, 0, 2048, 1556, 25, 0, 0, 138, 1161, 143, 920},
      {"RGB while processing", 2, 0, 0, 2048, 1556, 25, 1, 1, 138, 1161, 143, 920},
  };
  // Each case sets every input the table varies, because the globals still hold the values of the
  // case before. The canvas area and the other frame edges stay as SetUp left them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tiles = c.tiles;
    TileCurrent = c.tile;
    PaintZoomNumeric.Value = c.zoom;
    FrameWidth = c.w;
    FrameHeight = c.h;
    // With the area starting at y 20, a frame rectangle at 25 is used as it is, while one at 15
    // lies below the area and the image is centred instead.
    FrameBufferY = c.frameY;
    GraphicsRGB = c.rgb;
    paintProcessing = c.processing;
    int16_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    p_getImageCoord(&x0, &x1, &y0, &y1);
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y0, c.y0);
    EXPECT_EQ(y1, c.y1);
    // The setter must store the same rectangle that the getter reports, and derive the sizes from
    // it.
    p_setImageBufferCoord();
    EXPECT_EQ(PaintImageBufferX, c.x0);
    EXPECT_EQ(PaintImageBufferXX, c.x1);
    EXPECT_EQ(PaintImageBufferY, c.y0);
    EXPECT_EQ(PaintImageBufferYY, c.y1);
    // Inclusive edges need the extra one: 138 to 1161 is 1024 pixels wide.
    EXPECT_EQ(PaintImageBufferWidth, c.x1 - c.x0 + 1);
    EXPECT_EQ(PaintImageBufferHeight, c.y1 - c.y0 + 1);
  }
}

TEST_F(ImageRectangle, CentreIsTakenAtZoomOneAndTheZoomKept) {
  Tiles = 2;
  TileCurrent = 1;
  FrameWidth = 720;
  FrameHeight = 486;
  // At this zoom the image itself would be drawn at a quarter of its size, so the result shows
  // whether the centre really comes from the full-size rectangle.
  PaintZoomNumeric.Value = -2;
  float x = 0, y = 0;
  p_getImageCenter(&x, &y);
  // The 720 x 486 image at zoom 1 covers 290 to 1009 and 289 to 774, so the centre falls between
  // pixels, at 649.5 and 531.5.
  EXPECT_EQ(x, (290 + 1009) * 0.5f);
  EXPECT_EQ(y, (289 + 774) * 0.5f);
  // The zoom is a global that the rest of the canvas reads, so asking for the centre must leave it
  // at the caller's value.
  EXPECT_EQ(PaintZoomNumeric.Value, -2);
}

// The mode picks whether GraphicsPixelAspectRatio is used for x: modes 1 and 2 give it, and mode 0
// gives a square 1 by 1. The y ratio is 1 in each of them.
TEST(CanvasPixelRatio, ModesAndTheRatioMove) {
  Keep ka(GraphicsPixelAspectRatio);
  GraphicsPixelAspectRatio = 0.9f;
  float x = 0, y = 0;
  p_changePixelRatio(1);
  p_getPixelRatio(&x, &y);
  EXPECT_EQ(x, 0.9f);
  EXPECT_EQ(y, 1.0f);
  EXPECT_EQ(p_nonSquarePixelRatio(), 1);
  // Row vectors: x' = x m0 + y m3 + m6, so a shear in m3 and a move in m6 both count.
  const float a[9] = {1, 0, 0, 0.5f, 1, 0, 10, 7, 1};
  // The identity keeps the point at x = 4, so the difference comes from the first matrix alone.
  const float b[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The first matrix takes x to 4 + 6 * 0.5 + 10 = 17. The move is 17 - 4 = 13, and scaling by the
  // ratio gives 11.7. The y offset of 7 must not enter.
  EXPECT_FLOAT_EQ(p_calXRatioMove(a, b, 4, 6), (4 + 3 + 10 - 4) * 0.9f);
  p_changePixelRatio(2);
  p_getPixelRatio(&x, &y);
  EXPECT_EQ(x, 0.9f);
  EXPECT_EQ(y, 1.0f);
  p_changePixelRatio(0);
  p_getPixelRatio(&x, &y);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 1.0f);
  EXPECT_EQ(p_nonSquarePixelRatio(), 0);
  // A ratio this close to one counts as square even in mode 1, so the test for square pixels is a
  // tolerance and not an exact comparison.
  GraphicsPixelAspectRatio = 1.00005f;
  p_changePixelRatio(1);
  EXPECT_EQ(p_nonSquarePixelRatio(), 0);
  // The Keep above covers the aspect ratio only, so the mode is set back to square by hand for the
  // tests that follow.
  p_changePixelRatio(0);
}

// ---------------------------------------------------------------------------------------------
// Drawing, on an off-screen double-buffered RGB window covering a small screen.

class CanvasDrawing : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 48;
  Keep<int32_t> kx{GraphicsMaxX}, ky{GraphicsMaxY}, krgb{GraphicsRGB};
  void SetUp() override {
    // Both variables are removed before the window is opened, so that values inherited from the
    // shell are gone by then.
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(W, H);
    // The position and the missing border are requests that winopen picks up, so they have to come
    // before it.
    prefposition(0, W - 1, 0, H - 1);
    noborder();
    gid_ = winopen("paint");
    ASSERT_GT(gid_, 0);
    RGBmode();
    doublebuffer();
    // RGBmode and doublebuffer take effect only at gconfig, so drawing and buffer selection come
    // after it.
    gconfig();
    GraphicsMaxX = W - 1;
    GraphicsMaxY = H - 1;
    GraphicsRGB = 1;
    // Half-pixel edges put whole coordinates on pixel centres, so a point at (3, 5) lands on pixel
    // (3, 5) without depending on rounding.
    ortho2(-0.5f, W - 0.5f, -0.5f, H - 0.5f);
    // Enabling both buffers lets one clear blacken the pair. The front is then switched off,
    // leaving the back buffer as the starting target.
    frontbuffer(TRUE);
    backbuffer(TRUE);
    cpack(0);
    clear();
    frontbuffer(FALSE);
  }
  void TearDown() override {
    // A test may end with the z planes as its target or with the sub-pixel flag set, so both are
    // put back before the window goes.
    zdraw(FALSE);
    p_setSubPixel(0);
    winclose(gid_);
  }
  // Packed colours of a plane, bottom row first.
  static std::vector<uint32_t> plane(int32_t source) {
    std::vector<uint32_t> raw(size_t(W) * H);
    readsource(source);
    // The corners are inclusive, hence W - 1 and H - 1. The pixel at (x, y) ends up at index y * W
    // + x.
    lrectread(0, 0, W - 1, H - 1, raw.data());
    std::vector<uint32_t> packed(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
      packed[i] = px::load32(reinterpret_cast<const uint8_t*>(&raw[i]));
    return packed;
  }
  // Counts pixels that differ from 0, so it is meaningful only on a plane that was cleared to
  // black beforehand.
  static int lit(const std::vector<uint32_t>& p) {
    int n = 0;
    for (uint32_t v : p) n += v != 0;
    return n;
  }
  int32_t gid_ = 0;
};

// Rounding would give centre (11, 21) and radius 6. Comparing whole planes with circs(10, 20, 5)
// catches a difference in any one of the three.
TEST_F(CanvasDrawing, CircleIsDrawnAtTheTruncatedCentreAndRadius) {
  p_frontbufferActive();
  cpack(0xffffffff);
  p_circs(10.9f, 20.9f, 5.9f);
  const std::vector<uint32_t> ours = plane(SRC_FRONT);
  // The front buffer still holds the first circle, and has to be cleared or it would show up in
  // the reference as well.
  cpack(0);
  clear();
  cpack(0xffffffff);
  circs(10, 20, 5);
  const std::vector<uint32_t> reference = plane(SRC_FRONT);
  // Guards the comparison below: two empty planes would be equal too.
  EXPECT_GT(lit(reference), 20);
  EXPECT_EQ(ours, reference);
}

// getbuffer reports the set of enabled targets, so equality with a single one also proves that the
// target before it was switched off. The z planes come up a second time to check the way back from
// the front buffer.
TEST_F(CanvasDrawing, EachTargetSetsItsSwitches) {
  struct Case {
    const char* what;
    void (*choose)();
    int32_t buffers;
  } cases[] = {{"z planes", p_zbufferActive, DRAWZBUFFER},
               {"back", p_backbufferActive, BCKBUFFER},
               {"front", p_frontbufferActive, FRNTBUFFER},
               {"z planes again", p_zbufferActive, DRAWZBUFFER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.choose();
    EXPECT_EQ(getbuffer(), c.buffers);
  }
}

TEST_F(CanvasDrawing, ColourDrawnOnTheZTargetLandsInTheZPlanes) {
  p_zbufferActive();
  // The z planes are not blackened by SetUp, so they are cleared here for the pixel count to start
  // from zero.
  cpack(0);
  clear();
  cpack(0x00abcdef);
  // The rectangle includes both corners: x 2 to 9 is 8 pixels and y 3 to 7 is 5, so 40 are lit.
  rectfi(2, 3, 9, 7);
  const std::vector<uint32_t> z = plane(SRC_ZBUFFER);
  EXPECT_EQ(z[size_t(3) * W + 2], 0x00abcdefu);
  EXPECT_EQ(z[size_t(7) * W + 9], 0x00abcdefu);
  EXPECT_EQ(lit(z), 8 * 5);
  EXPECT_EQ(lit(plane(SRC_BACK)), 0);
  EXPECT_EQ(lit(plane(SRC_FRONT)), 0);
  p_backbufferActive();
  // This still draws in the colour set above. Its 2 x 2 pixels must reach the back buffer and
  // leave the 40 in the z planes as they were.
  rectfi(20, 20, 21, 21);
  EXPECT_EQ(lit(plane(SRC_BACK)), 4);
  EXPECT_EQ(lit(plane(SRC_ZBUFFER)), 8 * 5);
}

// In RGB mode p_setOrtho opens the view 200 pixels further to the left and below; in colour map
// mode the view covers just the screen. The first half checks where points land, the second half
// the matrix itself.
TEST_F(CanvasDrawing, ProjectionReachesBeyondTheScreenInRgbMode) {
  struct Case {
    const char* what;
    int32_t rgb;
    float vx, vy;
    int x, y;
  } cases[] = {{"RGB: 200 pixels left and below", 1, -200, -200, 0, 0},
               {"RGB: top right", 1, W - 1, H - 1, W - 1, H - 1},
               {"colour map: origin", 0, 0, 0, 0, 0},
               {"colour map: top right", 0, W - 1, H - 1, W - 1, H - 1}};
  p_frontbufferActive();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraphicsRGB = c.rgb;
    // Each case begins on black, so exactly one lit pixel means the point was drawn and nothing
    // was left from the case before.
    cpack(0);
    clear();
    p_setOrtho(0, 0);
    cpack(0xffffffff);
    bgnpoint();
    const float v[2] = {c.vx, c.vy};
    v2f(v);
    endpoint();
    const std::vector<uint32_t> front = plane(SRC_FRONT);
    EXPECT_EQ(lit(front), 1);
    EXPECT_EQ(front[size_t(c.y) * W + size_t(c.x)], 0xffffffffu);
  }
  // The projection is exactly the one the canvas viewport needs, origin included.
  struct Exact {
    int32_t rgb;
    float ox, oy, left, right, bottom, top;
  } exact[] = {{1, 0, 0, -200.5f, W - 0.5f, -200.5f, H - 0.5f},
               {1, 30, -7, -170.5f, W + 29.5f, -207.5f, H - 7.5f},
               {0, 30, -7, 29.5f, W + 29.5f, -7.5f, H - 7.5f}};
  for (const Exact& e : exact) {
    SCOPED_TRACE(e.ox);
    GraphicsRGB = e.rgb;
    Matrix ours, wanted;
    p_setOrtho(e.ox, e.oy);
    // Our matrix has to be read before ortho2 replaces it.
    getmatrix(ours);
    ortho2(e.left, e.right, e.bottom, e.top);
    getmatrix(wanted);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(ours[i][j], wanted[i][j]) << i << "," << j;
  }
  // The origin shifts the whole picture.
  GraphicsRGB = 0;
  cpack(0);
  clear();
  p_setOrtho(100, 50);
  cpack(0xffffffff);
  bgnpoint();
  // With the origin at (100, 50) this point falls on pixel (3, 5).
  const float v[2] = {103, 55};
  v2f(v);
  endpoint();
  EXPECT_EQ(plane(SRC_FRONT)[size_t(5) * W + 3], 0xffffffffu);
}

TEST_F(CanvasDrawing, FrameMaskLimitsDrawingToTheImage) {
  // The mask is worked out from the canvas and image globals, and the image rectangle may be
  // rewritten on the way, so both groups are kept.
  Keep<int16_t> k1{FrameWidth}, k2{FrameHeight}, k3{PaintFrameBufferX}, k4{PaintFrameBufferXX},
      k5{PaintFrameBufferY}, k6{PaintFrameBufferYY}, k7{PaintFrameBufferWidth},
      k8{PaintFrameBufferHeight};
  Keep<int32_t> k9{Tiles}, k10{TileCurrent}, k11{PaintZoomNumeric.Value};
  Keep<int16_t> k12{PaintImageBufferX}, k13{PaintImageBufferXX}, k14{PaintImageBufferY},
      k15{PaintImageBufferYY}, k16{PaintImageBufferWidth}, k17{PaintImageBufferHeight};
  PaintFrameBufferX = 0;
  PaintFrameBufferXX = W - 1;
  PaintFrameBufferY = 0;
  PaintFrameBufferYY = H - 1;
  PaintFrameBufferWidth = W;
  PaintFrameBufferHeight = H;
  FrameWidth = 40;
  FrameHeight = 20;
  Tiles = 2;
  TileCurrent = 1;
  PaintZoomNumeric.Value = 0;  // 20 x 10 centred: x 22..41, y 19..28
  PaintGraphicsFrameMask();
  Screencoord l, r, b, t;
  // The mask edges are inclusive, like the image rectangle: 40 x 20 at half size is 20 x 10, and
  // around the centre (32, 24) that starts at 22 and 19.
  getscrmask(&l, &r, &b, &t);
  EXPECT_EQ(l, 22);
  EXPECT_EQ(r, 41);
  EXPECT_EQ(b, 19);
  EXPECT_EQ(t, 28);
  p_frontbufferActive();
  cpack(0xffffffff);
  // clear obeys the screen mask, so the number of lit pixels measures the masked area: 200 and not
  // the whole 64 x 48.
  clear();
  EXPECT_EQ(lit(plane(SRC_FRONT)), 20 * 10);
  scrmask(0, W - 1, 0, H - 1);
}

TEST_F(CanvasDrawing, SubPixelFlagIsRemembered) {
  EXPECT_EQ(p_getSubPixel(), 0);
  p_setSubPixel(1);
  EXPECT_EQ(p_getSubPixel(), 1);
  p_setSubPixel(0);
  EXPECT_EQ(p_getSubPixel(), 0);
}

TEST(CanvasCircleTable, FollowsTheSinglePrecisionRecurrence) {
  Keep k(inittables);
  // Clearing the flag makes p_initTable build the table again, even if an earlier test has already
  // filled it.
  inittables = 0;
  p_initTable();
  EXPECT_EQ(inittables, 1);
  const float step = float(2 * std::numbers::pi / 180);
  EXPECT_FLOAT_EQ(step, 0.0349066f);
  float angle = 0;
  for (int i = 0; i < CircleTableSize; ++i) {
    // Exact equality is meant. The table is built by adding the float step over and over, and
    // computing i * step instead would differ in the last bits.
    ASSERT_EQ(circleTable[i][0], std::cos(angle)) << i;
    ASSERT_EQ(circleTable[i][1], std::sin(angle)) << i;
    angle += step;
  }
  // Entries are 2 degrees apart, so entry 45 is 90 degrees and entry 179 is 358, the same as -2.
  // The tolerance takes up the rounding that the repeated addition has gathered by then.
  EXPECT_NEAR(circleTable[45][0], 0, 1e-5);
  EXPECT_NEAR(circleTable[45][1], 1, 1e-5);
  EXPECT_NEAR(circleTable[179][1], std::sin(-2 * std::numbers::pi / 180), 1e-5);
}

// ---------------------------------------------------------------------------------------------
// Allocator

// Every test starts and ends with Debug as it was and an empty pointer table.
class PaintAlloc : public ::testing::Test {
 protected:
  Keep<int32_t> kd{Debug};
  void SetUp() override { p_initPointerTable(); }
  // Runs even when an assertion ends a test early, so a failing allocator or leftover records
  // can't reach the next test.
  void TearDown() override {
    p_initPointerTable();
    p_systemAllocator = saved_;
  }
  static std::string output(const std::function<void()>& f) {
    // Text still waiting in the stdout buffer would otherwise be written during the capture and
    // count as output of f.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  // Taken when the fixture is built, before a test can replace the allocator.
  PaintSystemAllocator saved_ = p_systemAllocator;
};

TEST_F(PaintAlloc, UnrecordedFreeIsReportedOnlyUnderDebug) {
  Debug = 0;
  // Allocated directly with malloc, so the pointer table has no record of it.
  void* quiet = std::malloc(32);
  EXPECT_EQ(output([&] { p_free(&quiet); }), "");
  EXPECT_EQ(quiet, nullptr);

  Debug = 1;
  void* loud = std::malloc(32);
  const std::string said = output([&] { p_free(&loud); });
  // Only the start of the message is compared, because the rest of it can differ from run to run.
  EXPECT_EQ(said.rfind("ERROR: Can't find pointer ", 0), 0u) << said;
  EXPECT_EQ(loud, nullptr);  // and freed: the leak check would see it otherwise

  // Recorded blocks come and go silently, whichever wrapper made them.
  const std::string none = output([] {
    char* a = static_cast<char*>(p_malloc(10));
    int* b = static_cast<int*>(p_calloc(4, sizeof(int)));
    char* c = p_strdup("brush");
    // The record has to follow the block through p_realloc. If the table still held the old
    // address, freeing d would be reported.
    char* d = static_cast<char*>(p_realloc(p_malloc(4), 4000));
    EXPECT_EQ(b[3], 0);
    EXPECT_STREQ(c, "brush");
    p_free(&a);
    p_free(&b);
    p_free(&c);
    p_free(&d);
    EXPECT_EQ(d, nullptr);
  });
  EXPECT_EQ(none, "");
}

TEST_F(PaintAlloc, NullPointersAreLeftAlone) {
  // Both kinds of null are covered with and without Debug: a pointer that is null, and a null
  // address where the pointer should be.
  for (int32_t debug : {0, 1}) {
    Debug = debug;
    void* none = nullptr;
    EXPECT_EQ(output([&] {
                p_free(&none);
                p_free(static_cast<void**>(nullptr));
              }),
              "");
  }
  EXPECT_EQ(p_strdup(nullptr), nullptr);
}

TEST_F(PaintAlloc, FullTableIsReportedAndTheBlockStillReturned) {
  Debug = 1;
  std::vector<void*> blocks;
  // Fills the table to its last slot. This has to be silent, so that the report below belongs to
  // the first block that doesn't fit.
  EXPECT_EQ(output([&] {
              for (int i = 0; i < PaintPointerTableSize; ++i) blocks.push_back(p_malloc(1));
            }),
            "");
  void* extra = nullptr;
  EXPECT_EQ(output([&] { extra = p_malloc(1); }), "ERROR: table overflow 4096\n");
  EXPECT_NE(extra, nullptr);
  output([&] {
    p_free(&extra);  // never recorded: reported, and freed all the same
    // The loop takes references because p_free sets the caller's pointer to null. With copies, the
    // vector would keep stale addresses.
    for (void*& b : blocks) p_free(&b);
  });
  // Every slot is free again.
  EXPECT_EQ(output([&] {
              // A second full round without a report shows that freeing gives slots back and that
              // the overflow left no lasting mark.
              for (void*& b : blocks) b = p_malloc(1);
              for (void*& b : blocks) p_free(&b);
            }),
            "");
}

TEST_F(PaintAlloc, FailingSystemAllocatorGivesNullThroughEveryWrapper) {
  for (int32_t debug : {0, 1}) {
    SCOPED_TRACE(debug);
    Debug = debug;
    char* old = static_cast<char*>(p_malloc(8));
    ASSERT_NE(old, nullptr);
    // The eight bytes are seven letters and the terminator, which fills the block exactly and lets
    // it be compared as a string later.
    std::memcpy(old, "kept it", 8);
    // Only the three allocating functions fail. The real free stays, since the block from before
    // still has to be released.
    p_systemAllocator = {[](size_t) -> void* { return nullptr; },
                         [](size_t, size_t) -> void* { return nullptr; },
                         [](void*, size_t) -> void* { return nullptr; }, saved_.free};
    EXPECT_EQ(p_malloc(16), nullptr);
    EXPECT_EQ(p_calloc(2, 16), nullptr);
    EXPECT_EQ(p_strdup("paint"), nullptr);
    // As with the standard realloc, a failure must leave the old block and its contents alone, and
    // its record has to stay in the table too.
    EXPECT_EQ(p_realloc(old, 64), nullptr);
    p_systemAllocator = saved_;
    EXPECT_STREQ(old, "kept it");
    // The old block is still the live one: freeing it is silent and clean.
    EXPECT_EQ(output([&] { p_free(&old); }), "");
    p_initPointerTable();
  }
}

TEST_F(PaintAlloc, AuxiliaryPoolHandsOutFrontToBack) {
  // The pool only does arithmetic on its base address here. Nothing is read or written through it,
  // so a made-up address will do.
  p_initAuxMem(2, 100, reinterpret_cast<void*>(uintptr_t(1000)));
  EXPECT_EQ(p_queryFreeAuxMem(), 200);
  uint8_t* a = nullptr;
  uint8_t* b = nullptr;
  // Starts as a non-null value to prove that a refused request writes null to the caller's
  // pointer.
  uint8_t* c = reinterpret_cast<uint8_t*>(uintptr_t(1));
  EXPECT_EQ(p_getAuxMem(100, &a), 1);
  EXPECT_EQ(p_getAuxMem(100, &b), 1);
  EXPECT_EQ(p_getAuxMem(100, &c), 0);
  EXPECT_EQ(uintptr_t(a), 1000u);
  // Blocks follow one another without gaps: 1000 + 100. Two requests use up the 200 bytes, so the
  // third is refused.
  EXPECT_EQ(uintptr_t(b), 1100u);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(p_queryFreeAuxMem(), 0);

  // A pool past 2 GB counts its bytes whole; a negative request is refused.
  p_initAuxMem(300, 8 << 20, reinterpret_cast<void*>(uintptr_t(4096)));
  // 300 * 8388608 is 2516582400, more than a signed 32-bit count can hold, so the count has to be
  // 64 bits wide.
  EXPECT_EQ(p_queryFreeAuxMem(), int64_t(300) * (8 << 20));
  // Taken as it stands, a negative size would move the pool backwards and raise the free count. It
  // is refused and the count stays the same.
  EXPECT_EQ(p_getAuxMem(-5, &a), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(p_queryFreeAuxMem(), int64_t(300) * (8 << 20));
  p_freeAllAuxMem();
  EXPECT_EQ(p_queryFreeAuxMem(), 0);
  // After p_freeAllAuxMem the pool has no bytes left to give, so even one byte is refused until
  // p_initAuxMem is called again.
  EXPECT_EQ(p_getAuxMem(1, &a), 0);
}

// ---------------------------------------------------------------------------------------------
// Brush sets

// Each test leaves the live settings as it found them.
class BrushSets : public ::testing::Test {
 protected:
  void SetUp() override { p_getPaintContext(&saved_); }
  // Restores through the function under test, so settings that a context captures but doesn't
  // write back need a Keep of their own in the test that changes them. The change flags are
  // required as output and ignored here.
  void TearDown() override {
    int32_t changes[PaintContextChanges];
    p_updatePaintContext(&saved_, changes);
  }
  PaintContext saved_;
};

// Each case edits one part of a captured context and restores it. The flag of the group it belongs
// to must be raised and no other: 0 for the brush, 1 for colour, 2 for the medium, 3 for the
// filter switch and 4 to 9 for the correction names.
TEST_F(BrushSets, RestoringRaisesTheFlagOfWhatChanged) {
  using Edit = void (*)(PaintContext&);
  struct Case {
    const char* what;
    Edit edit;
    // Without a flag a caller can't learn of the change from the array, though the value may still
    // be copied, as the filter name and fill cases show.
    int flag;  // -1: none
    bool (*taken)();
  } cases[] = {
      {"nothing", [](PaintContext&) {}, -1, [] { return true; }},
      {"colour source", [](PaintContext& r) { r.colourSource = 6; }, 1,
       [] { return BrushColorSource == 6 && BrushColorTmpSource == 3; }},
      {"medium", [](PaintContext& r) { r.medium = 5; }, 2, [] { return PaintMedium == 5; }},
      {"wash or shade", [](PaintContext& r) { r.washShadeType = 1; }, 2,
       [] { return paintWashShadeType == 1; }},
      {"size", [](PaintContext& r) { r.brushSize = 33; }, 0,
       [] { return BrushSizeNumeric.Value == 33; }},
      {"rate", [](PaintContext& r) { r.brushRate = 34; }, 0,
       [] { return BrushRateNumeric.Value == 34; }},
      {"pressure", [](PaintContext& r) { r.brushPressure = 35; }, 0,
       [] { return BrushPressureNumeric.Value == 35; }},
      {"jitter", [](PaintContext& r) { r.brushJitter = 36; }, 0,
       [] { return BrushJitterNumeric.Value == 36; }},
      {"direction", [](PaintContext& r) { r.brushDirection = 37; }, 0,
       [] { return BrushDirectionNumeric.Value == 37; }},
      {"roll", [](PaintContext& r) { r.brushRoll = 38; }, 0,
       [] { return BrushRollNumeric.Value == 38; }},
      {"colour amount", [](PaintContext& r) { r.brushColorAmount = 39; }, 1,
       [] { return BrushColorNumeric.Value == 39; }},
      {"size source", [](PaintContext& r) { r.sizeSource = 7; }, 0,
       [] { return BrushSizeSource == 7; }},
      {"rate source", [](PaintContext& r) { r.rateSource = 7; }, 0,
       [] { return BrushRateSource == 7; }},
      {"pressure source", [](PaintContext& r) { r.pressureSource = 7; }, 0,
       [] { return BrushPressureSource == 7; }},
      {"jitter source", [](PaintContext& r) { r.jitterSource = 7; }, 0,
       [] { return BrushJitterSource == 7; }},
      {"direction source", [](PaintContext& r) { r.directionSource = 7; }, 0,
       [] { return BrushDirectionSource == 7; }},
      {"roll source", [](PaintContext& r) { r.rollSource = 7; }, 0,
       [] { return BrushRollSource == 7; }},
      {"brush type", [](PaintContext& r) { r.brushType = 12; }, 0,
       [] { return PaintBrush == 12; }},
      {"filter on", [](PaintContext& r) { r.filterOn = 1; }, 3, [] { return PaintFilter == 1; }},
      {"front name", [](PaintContext& r) { std::strcpy(r.frontCorrectName, "warm"); }, 4,
       [] { return std::strcmp(paintCorrectFrontName, "warm") == 0; }},
      {"back name", [](PaintContext& r) { std::strcpy(r.backCorrectName, "warm"); }, 5,
       [] { return std::strcmp(paintCorrectBackName, "warm") == 0; }},
      {"save name", [](PaintContext& r) { std::strcpy(r.saveCorrectName, "warm"); }, 6,
       [] { return std::strcmp(paintCorrectSaveName, "warm") == 0; }},
      {"mask name", [](PaintContext& r) { std::strcpy(r.maskCorrectName, "warm"); }, 7,
       [] { return std::strcmp(paintCorrectMaskName, "warm") == 0; }},
      {"mask-save name", [](PaintContext& r) { std::strcpy(r.maskSaveCorrectName, "warm"); }, 8,
       [] { return std::strcmp(paintCorrectMaskSaveName, "warm") == 0; }},
      {"destination name", [](PaintContext& r) { std::strcpy(r.destCorrectName, "warm"); }, 9,
       [] { return std::strcmp(paintCorrectDestName, "warm") == 0; }},
      {"filter name sets both names",
       [](PaintContext& r) { std::strcpy(r.filterName, "Sharpen_hard"); }, -1,
       [] {
         // One field in the context feeds two globals, and both have to agree after a restore.
         return std::strcmp(PaintFilterName, "Sharpen_hard") == 0 &&
                std::strcmp(PaintLibraryFilterName, "Sharpen_hard") == 0;
       }},
      {"fill softness is copied", [](PaintContext& r) { r.fillSoftness = 17; }, -1,
       [] { return FillSoftnessNumeric.Value == 17; }},
      {"fill range and space", [](PaintContext& r) { r.fillRange = 200, r.fillColourSpace = 1; },
       -1, [] { return FillRangeNumeric.Value == 200 && PaintFillColourSpace == 1; }},
      {"fill channels", [](PaintContext& r) { r.fillChannelU = 0, r.fillChannelV = 0; }, -1,
       [] { return PaintFillChannelU == 0 && PaintFillChannelV == 0 && PaintFillChannelY == 1; }},
      {"captured-only fields stay", [](PaintContext& r) { r.paintColor = 0x123, r.show = 1; }, -1,
       [] { return PaintColor != 0x123; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t reset[PaintContextChanges];
    // Goes back to the starting settings first, so the edit is the only difference. A case proves
    // something only if its value differs from those settings, since an equal value raises no
    // flag.
    p_updatePaintContext(&saved_, reset);
    PaintContext r;
    p_getPaintContext(&r);
    c.edit(r);
    int32_t changes[PaintContextChanges];
    // Filled with a pattern so that the function has to write every entry, zeros included. Flags
    // left untouched would show as neither 0 nor 1.
    std::memset(changes, 0x55, sizeof changes);
    p_updatePaintContext(&r, changes);
    for (int i = 0; i < PaintContextChanges; ++i) EXPECT_EQ(changes[i], i == c.flag) << "flag " << i;
    EXPECT_TRUE(c.taken());
  }
}

TEST_F(BrushSets, CapturedSetRestoresEveryNameToItsOwnPlace) {
  // Seven different names, in the same order as the live pointers below, so that two fields
  // swapped on capture or restore would be noticed.
  const char* names[] = {"f", "b", "d", "m", "s", "ms", "filter"};
  char* live[] = {paintCorrectFrontName, paintCorrectBackName, paintCorrectDestName,
                  paintCorrectMaskName,  paintCorrectSaveName, paintCorrectMaskSaveName,
                  PaintFilterName};
  for (int i = 0; i < 7; ++i) std::strcpy(live[i], names[i]);
  PaintContext set;
  p_getPaintContext(&set);
  // Overwrites the live names after the capture, so that what is found later can come only from
  // the set.
  for (char* l : live) std::strcpy(l, "Linear");
  std::strcpy(PaintLibraryFilterName, "other");
  int32_t changes[PaintContextChanges];
  p_updatePaintContext(&set, changes);
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(live[i], names[i]);
  EXPECT_STREQ(PaintLibraryFilterName, "filter");
  // The six correction names raise flags 4 to 9. The filter name changes as well but has no flag.
  for (int flag = 4; flag <= 9; ++flag) EXPECT_EQ(changes[flag], 1) << flag;
}

TEST_F(BrushSets, LongestNameIsCopiedWholeAndTerminated) {
  // One character less than the field, so the name and its terminator fill it to the last byte.
  const std::string longest(PaintNameSize - 1, 'n');
  PaintContext r;
  p_getPaintContext(&r);
  std::memcpy(r.backCorrectName, longest.c_str(), longest.size() + 1);
  int32_t changes[PaintContextChanges];
  p_updatePaintContext(&r, changes);
  EXPECT_EQ(changes[PaintContextBackCorrect], 1);
  EXPECT_EQ(std::string(paintCorrectBackName), longest);
  PaintContext again;
  // No byte is zero beforehand, so the terminator found at the end must have been written by the
  // capture.
  std::memset(&again, 0x7f, sizeof again);
  p_getPaintContext(&again);
  EXPECT_EQ(std::string(again.backCorrectName), longest);
  EXPECT_EQ(again.backCorrectName[PaintNameSize - 1], 0);
}

TEST_F(BrushSets, CaptureNarrowsFlagsAndWidensTheBrush) {
  // Both Keeps end with the test body, before TearDown restores the context, so the two ways of
  // restoring don't interfere.
  Keep kb(PaintBrush);
  Keep kw(PaintWideScreen);
  // A negative brush checks that the sign survives widening: reading the 16 bits as unsigned would
  // give 65533.
  PaintBrush = -3;
  PaintWideScreen = 1;
  PaintContext r;
  p_getPaintContext(&r);
  EXPECT_EQ(r.brushType, -3);
  EXPECT_EQ(r.wideScreen, 1);
  EXPECT_EQ(r.zoomNumber, PaintZoomNumeric.Value);
  EXPECT_EQ(r.mainWindow, WindowGID);
}

TEST(BrushColourSource, PositionOfEachSource) {
  Keep k(BrushColorTmpSource);
  // Sources 4 to 7 map to positions 1 to 4. Anything else, including values outside the known
  // range, falls back to 0.
  const int32_t cases[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1},
                              {5, 2}, {6, 3}, {7, 4}, {8, 0}, {-1, 0}};
  for (const auto& c : cases) {
    // 99 is no valid result, so a source that left the position unset would fail even where 0 is
    // expected.
    BrushColorTmpSource = 99;
    p_setBrushColourTmpSource(c[0]);
    EXPECT_EQ(BrushColorTmpSource, c[1]) << "source " << c[0];
  }
}

// The live brush settings a geometry record holds, captured for comparison.
struct BrushLive {
  // Held in 32 bits, wider than the records store, so that a value can be compared before and
  // after it was cut down.
  int32_t brush, size, rate, pressure, jitter, direction, roll, colour;
  int32_t sources[7];
  bool operator==(const BrushLive&) const = default;
};
BrushLive brushLive() {
  // The values are matched by position, so this order must follow the members of the struct,
  // sources included.
  return {PaintBrush, BrushSizeNumeric.Value, BrushRateNumeric.Value, BrushPressureNumeric.Value,
          BrushJitterNumeric.Value, BrushDirectionNumeric.Value, BrushRollNumeric.Value,
          BrushColorNumeric.Value,
          {BrushSizeSource, BrushRateSource, BrushPressureSource, BrushJitterSource,
           BrushDirectionSource, BrushRollSource, BrushColorSource}};
}

class GeometryBrushRecords : public BrushSets {
 protected:
  // The record table and its flag are not part of a paint context, so they are saved here on top
  // of what the base class saves. TearDown undoes the steps in reverse.
  void SetUp() override {
    BrushSets::SetUp();
    std::memcpy(savedTable_, GeometryBrushArg, sizeof savedTable_);
    savedInit_ = GeometryBrushArgInitialised;
    savedBrush_ = PaintBrush;
  }
  void TearDown() override {
    std::memcpy(GeometryBrushArg, savedTable_, sizeof savedTable_);
    GeometryBrushArgInitialised = savedInit_;
    PaintBrush = savedBrush_;
    BrushSets::TearDown();
  }
  GeometryBrushArgRecord savedTable_[GeometryBrushArgs];
  int32_t savedInit_ = 0;
  int16_t savedBrush_ = 0;
};

TEST_F(GeometryBrushRecords, FirstLoadGivesTheDefaults) {
  GeometryBrushArgInitialised = 0;
  // Junk in the table, and a size that isn't the default below, show that the load fills the
  // records first and then copies one of them to the live settings.
  std::memset(GeometryBrushArg, 0x11, sizeof GeometryBrushArg);
  BrushSizeNumeric.Value = 7;
  p_loadGeometryBrushArg(4);
  EXPECT_EQ(PaintBrush, 0);
  EXPECT_EQ(BrushSizeNumeric.Value, 100);
  EXPECT_EQ(BrushRateNumeric.Value, 90);
  EXPECT_EQ(BrushPressureNumeric.Value, 100);
  EXPECT_EQ(BrushColorNumeric.Value, 100);
  EXPECT_EQ(BrushSizeSource, 1);
  EXPECT_EQ(BrushPressureSource, 2);
  EXPECT_EQ(BrushDirectionSource, 3);
  EXPECT_EQ(BrushColorSource, 0);
  // The first load prepares the whole table, not just the record that was asked for.
  for (const GeometryBrushArgRecord& g : GeometryBrushArg) EXPECT_EQ(g.rate, 90);
}

TEST_F(GeometryBrushRecords, SavedSettingsComeBackIn16Bits) {
  p_initGeometryBrushArgs();
  PaintBrush = 9;
  // Too large for the 16 bits a record holds. It comes back as 70000 - 65536 = 4464, and the roll
  // of -40000 comes back as -40000 + 65536 = 25536.
  BrushSizeNumeric.Value = 70000;
  BrushRateNumeric.Value = 12;
  BrushRollNumeric.Value = -40000;
  BrushJitterSource = 5;
  BrushColorSource = 7;
  p_saveGeometryBrushArg(10);
  // Taken before the settings are overwritten, with the size and roll still at full width; the
  // expected values are cut down by hand further on.
  const BrushLive saved = brushLive();
  BrushSizeNumeric.Value = 1;
  BrushRateNumeric.Value = 1;
  BrushJitterSource = 0;
  PaintBrush = 0;
  // Loading a different record in between proves that the save touched record 10 alone, and also
  // replaces the live settings before they are read back.
  p_loadGeometryBrushArg(3);  // another primitive keeps the defaults
  EXPECT_EQ(BrushSizeNumeric.Value, 100);
  p_loadGeometryBrushArg(10);
  BrushLive expected = saved;
  expected.size = 70000 - 65536;
  expected.roll = -40000 + 65536;
  EXPECT_EQ(brushLive(), expected);
  EXPECT_EQ(BrushSizeNumeric.Value, 4464);
}

TEST_F(GeometryBrushRecords, IndexOutsideTheTableIsReportedAndChangesNothing) {
  p_initGeometryBrushArgs();
  GeometryBrushArgRecord table[GeometryBrushArgs];
  std::memcpy(table, GeometryBrushArg, sizeof table);
  // An unusual value that would be seen to change if a refused load still copied something.
  BrushSizeNumeric.Value = 321;
  const BrushLive live = brushLive();
  // The indices sit just outside the table on either side: 10 is accepted in the test above, 11 is
  // not.
  struct Case {
    int32_t index;
    void (*call)(int32_t);
    const char* said;
  } cases[] = {{-1, p_saveGeometryBrushArg, "saveGeometryBrushArg index not valid -1\n"},
               {11, p_saveGeometryBrushArg, "saveGeometryBrushArg index not valid 11\n"},
               {-1, p_loadGeometryBrushArg, "loadGeometryBrushArg index not valid -1\n"},
               {11, p_loadGeometryBrushArg, "loadGeometryBrushArg index not valid 11\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    c.call(c.index);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
    // A refused save must not write to any record, and a refused load must not alter the live
    // settings, so both are compared after each call.
    EXPECT_EQ(std::memcmp(table, GeometryBrushArg, sizeof table), 0);
    EXPECT_EQ(brushLive(), live);
  }
}

}  // namespace
