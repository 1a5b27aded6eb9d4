// The canvas grid and guides: the line positions, the snap of each lock type with its reach,
// the pen flow landing on the lines, and the guides drawn in the pop-up planes against golden
// pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "paint/canvas.h"
#include "paint/flows.h"
#include "paint/grid.h"
#include "paint/paint.h"
#include "paint/zoom.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "tests/channels/golden.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/pen_fixture.h"
#include "tests/support/png.h"
#include "zevezazave/frameGeometry.h"

namespace {

using paint_test::Keep;
using paint_test::ScriptedPen;

// Leaves the grid off, unlocked and 20 x 10, as a new one would be.
void resetGrid() {
  p_setGridXYRes(20, 10);
  p_setGridOn(0);
  p_setGridLockType(0);
}

// A 720 x 486 frame shown whole at zoom 1 from the screen's corner.
class GridSnap : public paint_test::PenFixture {
 protected:
  Keep<int16_t> kfw{FrameWidth}, kfh{FrameHeight}, kpx{TilePanX}, kpy{TilePanY}, kcx{PaintFrameBufferX},
      kcxx{PaintFrameBufferXX}, kcy{PaintFrameBufferY}, kcyy{PaintFrameBufferYY}, kix{PaintImageBufferX},
      kiy{PaintImageBufferY};
  Keep<int32_t> kzoom{PaintZoomNumeric.Value}, klock{paintGridLockType};

  void SetUp() override {
    PenFixture::SetUp();
    FrameWidth = 720, FrameHeight = 486;
    PaintFrameBufferX = 0, PaintFrameBufferXX = 719, PaintFrameBufferY = 0, PaintFrameBufferYY = 485;
    PaintImageBufferX = PaintImageBufferY = 0;
    TilePanX = TilePanY = 0;
    PaintZoomNumeric.Value = 1;
    paintGridLockType = 0;
  }
  void TearDown() override { resetGrid(); }

  static void grid(int32_t nx, int32_t ny, int32_t lock) {
    p_setGridXYRes(nx, ny);
    p_setGridOn(1);
    p_setGridLockType(lock);
  }
  static std::pair<int, int> snap(int16_t x, int16_t y, int32_t units) {
    p_getGridPoint(&x, &y, units);
    return {x, y};
  }
};

using P = std::pair<int, int>;

// The positions by the rule: step = size / (lines + 1) in double kept in float, running float
// sums, each truncated; entry i >= 1 holds the sum of min(i, lines + 1) steps.
std::vector<P> expectedPositions(int fw, int fh, int nx, int ny) {
  const float sx = float(double(fw) / double(nx + 1)), sy = float(double(fh) / double(ny + 1));
  const int n = std::max(nx, ny) + 2;
  std::vector<float> ax(size_t(n) + 1, 0), ay(size_t(n) + 1, 0);
  for (int k = 1; k <= n; ++k) ax[size_t(k)] = ax[size_t(k) - 1] + sx, ay[size_t(k)] = ay[size_t(k) - 1] + sy;
  std::vector<P> v;
  for (int i = 0; i < n; ++i)
    v.push_back({int(ax[size_t(std::min(i, nx + 1))]), int(ay[size_t(std::min(i, ny + 1))])});
  return v;
}

std::vector<P> positions() {
  std::vector<P> v;
  for (const PaintGridPoint& p : PaintGrid->positions) v.push_back({p.x, p.y});
  return v;
}

TEST_F(GridSnap, LinePositionsRunFromZeroToTheFrameSize) {
  p_setGridXYRes(3, 1);
  ASSERT_NE(PaintGrid, nullptr);
  EXPECT_EQ(positions(), (std::vector<P>{{0, 0}, {180, 243}, {360, 486}, {540, 486}, {720, 486}}));
  struct Case {
    int fw, fh, nx, ny;
  } cases[] = {{2048, 1556, 20, 10}, {720, 486, 1, 3}, {1828, 1332, 7, 7}, {720, 486, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fw << "x" << c.fh << " " << c.nx << "x" << c.ny);
    FrameWidth = int16_t(c.fw), FrameHeight = int16_t(c.fh);
    p_setGridXYRes(c.nx, c.ny);
    EXPECT_EQ(positions(), expectedPositions(c.fw, c.fh, c.nx, c.ny));
  }
  // The on flag and lock type survive a new resolution; counts below 1 leave no grid, and the
  // set functions make a 20 x 10 one.
  p_setGridOn(1);
  p_setGridLockType(2);
  p_setGridXYRes(5, 4);
  EXPECT_EQ(p_getGridOn(), 1);
  EXPECT_EQ(PaintGrid->lockType, 2);
  p_setGridXYRes(0, 4);
  EXPECT_EQ(PaintGrid, nullptr);
  EXPECT_EQ(p_getGridOn(), 0);
  int16_t x = 33, y = 47;
  p_getGridPoint(&x, &y, 1);
  EXPECT_EQ(P(x, y), P(33, 47));
  p_setGridLockType(1);
  ASSERT_NE(PaintGrid, nullptr);
  EXPECT_EQ(PaintGrid->xCount, 20);
  EXPECT_EQ(PaintGrid->yCount, 10);
  EXPECT_EQ(PaintGrid->positions.size(), 22u);
}

TEST_F(GridSnap, EachLockTypeSnapsByItsRule) {
  // 20 x 10 on 720 x 486: lines at x 0, 34, 68 ..., y 0, 44, 88 ...; the reach is 10 pixels
  // (34 x 0.15 = 5 raised to 10), or 20 quarter pixels (trunc 20.4).
  struct Case {
    int32_t lock, units;
    int16_t x, y;
    P want;
  } cases[] = {
      {2, 1, 43, 66, {34, 66}},       // x within 9: x alone
      {2, 1, 44, 66, {44, 66}},       // 10 away: out of reach
      {2, 1, 120, 97, {120, 88}},     // y alone
      {2, 1, 60, 50, {68, 44}},       // both, each on its own
      {2, 4, 155, 264, {136, 264}},   // 19 quarter pixels
      {2, 4, 156, 264, {156, 264}},   // 20
      {3, 1, 43, 66, {43, 66}},       // near a vertical line only: unchanged
      {3, 1, 120, 97, {120, 97}},     // near a horizontal line only
      {3, 1, 40, 92, {34, 88}},       // near a crossing
      {1, 1, 20, 30, {34, 44}},       // always the nearest lines, however far
      {1, 1, 17, 22, {0, 0}},         // a tie goes to the first line
      {1, 1, 719, 485, {719, 486}},  // 21 float steps of 720 / 21 truncate to 719
      {4, 1, 43, 66, {43, 66}},
      {0, 1, 43, 66, {43, 66}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lock " << c.lock << " units " << c.units << " at " << c.x << "," << c.y);
    grid(20, 10, c.lock);
    EXPECT_EQ(snap(c.x, c.y, c.units), c.want);
  }
  // A grid that is off leaves the position.
  grid(20, 10, 1);
  p_setGridOn(0);
  EXPECT_EQ(snap(20, 30, 1), P(20, 30));
  // At zoom 2 panned by (10, 0) from the canvas at x 5 the line at 34 shows at 53.
  grid(20, 10, 1);
  PaintZoomNumeric.Value = 2;
  TilePanX = 10;
  PaintImageBufferX = 5;
  EXPECT_EQ(snap(50, 80, 1).first, 53);
}

TEST_F(GridSnap, ThePenFlowLandsOnTheLines) {
  Keep<uint16_t> krate{PointerInterpolateRate};
  PointerInterpolateRate = 0;  // one sample a report
  // Steps an earlier stroke left in the pen's flow are taken first.
  auto settle = [](int16_t x, int16_t y) {
    ScriptedPen::script.assign(3000, {x, y, 600});
    while (!ScriptedPen::script.empty()) PointerFlowPaint();
  };
  settle(40, 50);
  grid(20, 10, 1);
  paintGridLockType = 1;
  ScriptedPen::script = {{40, 50, 600}, {101, 170, 600}, {300, 290, 600}};
  const P want[] = {{34, 44}, {102, 176}, {308, 309}};
  for (const P& w : want) {
    ASSERT_EQ(PointerFlowPaint(), 1);
    EXPECT_EQ(P(PointerX, PointerY), w);
    EXPECT_EQ(P(PointerSubX, PointerSubY), P(w.first * 4, w.second * 4));
  }
  // With no lock chosen in the menu the flow leaves the pen where it is.
  paintGridLockType = 0;
  ScriptedPen::script = {{41, 51, 600}};
  ASSERT_EQ(PointerFlowPaint(), 1);
  EXPECT_EQ(P(PointerX, PointerY), P(41, 51));
}

// Guides on the small canvas: a 120 x 90 frame centred on the 160 x 120 screen.
class Guides : public canvas_test::CanvasScreen {
 protected:
  Keep<int32_t> kguide{PaintGuideType};

  void SetUp() override {
    CanvasScreen::SetUp();
    setFrame(120, 90);
    setZoom(1);
    for (int32_t plane : {OVERDRAW, PUPDRAW}) {
      drawmode(plane);
      mapcolor(0, 0, 0, 0);
      mapcolor(1, 255, 0, 0);
      mapcolor(2, 0, 255, 0);
      mapcolor(3, 0, 0, 255);
      color(0);
      clear();
    }
    drawmode(NORMALDRAW);
  }
  void TearDown() override {
    drawmode(PUPDRAW);
    color(0);
    clear();
    drawmode(NORMALDRAW);
    CanvasScreen::TearDown();
  }
  static void drawGuides(int32_t type) {
    drawmode(PUPDRAW);
    color(0);
    clear();
    color(1);
    p_setGuideType(type);
    p_displayGuide();
    drawmode(NORMALDRAW);
    gflush();
  }
  static std::string shot(const std::string& name) {
    const std::string path = std::string(ZELKO_TEST_TMP) + "/" + name + ".png";
    EXPECT_TRUE(irisgl::screenshot(path.c_str()));
    return path;
  }
  static void matches(const std::string& name) {
    const std::string path = shot(name);
    const std::string golden = std::string(ZELKO_SOURCE_DIR) + "/tests/paint/golden/" + name + ".png";
    EXPECT_TRUE(MatchesGolden(path, golden));
    EXPECT_EQ(ReadPngPacked(path), ReadPngPacked(golden)) << name << " pixel for pixel";
  }
};

TEST_F(Guides, EachTypeAsItsGoldenPicture) {
  for (int32_t type = 1; type <= 7; ++type) {
    SCOPED_TRACE(type);
    drawGuides(type);
    matches("guide_" + std::to_string(type));
  }
  // Type 0 and unknown types draw nothing.
  drawGuides(0);
  const std::vector<uint32_t> none = ReadPngPacked(shot("guide_none"));
  drawGuides(8);
  EXPECT_EQ(ReadPngPacked(shot("guide_8")), none);
  drawGuides(-1);
  EXPECT_EQ(ReadPngPacked(shot("guide_minus")), none);
}

TEST_F(Guides, PannedGuidesLoseTheSidesOffScreen) {
  // Zoom 2 on the lower part of the frame: the rectangles' top sides lie above the canvas and
  // are not drawn, their left and right sides are cut at the canvas edge.
  setZoom(2);
  TilePanX = 10;
  TilePanY = 0;
  p_setImageBufferCoord();
  drawGuides(5);
  matches("guide_5_panned");
}

TEST_F(Guides, TheGridIsDrawnAndErasedInThePopUpPlanes) {
  p_setGridXYRes(3, 2);
  p_setGridOn(1);
  p_drawGrid();
  const std::string lines = shot("grid_drawn");
  matches("grid_3x2");
  p_undrawGrid();
  drawGuides(0);
  const std::vector<uint32_t> none = ReadPngPacked(shot("grid_none"));
  p_undrawGrid();
  EXPECT_EQ(ReadPngPacked(shot("grid_erased")), none);
  resetGrid();
}

}  // namespace
