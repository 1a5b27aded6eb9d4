// The paint cursor read back from the pop-up planes: the brush outline following the pointer
// through the shell's hook, the glyphs that allow it, the clone source's outline at a zoom,
// the geometry crosshair's dashes, and nothing left outside the canvas.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "paint/brushes.h"
#include "paint/canvas_dispatch.h"
#include "paint/controls.h"
#include "paint/cursor.h"
#include "paint/modes.h"
#include "paint/rubber.h"
#include "platform/irisgl/internal.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/pen_fixture.h"

namespace {

using canvas_test::CanvasScreen;
using paint_test::Keep;

class PaintCursorTest : public CanvasScreen {
 protected:
  Keep<int16_t> kcx{PaintCursorX}, kcy{PaintCursorY}, kglyph{CursorCurrent}, kpx{PointerX}, kpy{PointerY},
      kclx{CloneX}, kcly{CloneY};
  Keep<int32_t> kshown{PaintCursor}, ksize{BrushSizeNumeric.Value}, kmed{PaintMedium}, ksample{PointerSample};
  int32_t enable_ = p_getCursorEnable();

  void SetUp() override {
    CanvasScreen::SetUp();
    setFrame(SW, SH);  // the image covers the whole canvas
    setZoom(1);
    deflinestyle(1, 0x1111);  // as the shell defines it at start-up
    drawmode(PUPDRAW);
    color(0);
    clear();
    drawmode(NORMALDRAW);
    p_setCursorEnable(1);
    PaintCursor = 0;
    PaintCursorX = PaintCursorY = -1;
    PaintMedium = 0;
    PaintMenu = 0;
    CloneX = CloneY = 0;
    BrushSizeNumeric.Value = 21;
    CursorCurrent = 11;
    PointerSample = 1;
    at(80, 60);
  }
  void TearDown() override {
    p_setCursorEnable(enable_);
    CanvasScreen::TearDown();
  }
  static void at(int16_t x, int16_t y) { PointerX = x, PointerY = y; }

  // The pop-up planes' indices, bottom row first.
  static std::vector<uint8_t> popUp() {
    std::vector<uint8_t> v(size_t(SW) * SH);
    irisgl::detail::readPlane(irisgl::detail::Plane::Pup, 0, 0, SW, SH, v.data());
    return v;
  }
  static uint8_t pup(int x, int y) { return popUp()[size_t(y) * SW + size_t(x)]; }
  static bool blank() {
    for (uint8_t v : popUp())
      if (v) return false;
    return true;
  }
  // The mean position of the pixels with `bit` set.
  static void centre(uint8_t bit, double* x, double* y) {
    const std::vector<uint8_t> v = popUp();
    double sx = 0, sy = 0, n = 0;
    for (int j = 0; j < SH; ++j)
      for (int i = 0; i < SW; ++i)
        if (v[size_t(j) * SW + size_t(i)] & bit) sx += i, sy += j, ++n;
    *x = n ? sx / n : -1;
    *y = n ? sy / n : -1;
  }
};

TEST_F(PaintCursorTest, TheHookFollowsThePointerAndLeavesWithIt) {
  BrushSizeNumeric.Value = 101;  // radius 50
  PaintCursorFunction();
  EXPECT_EQ(PaintCursor, 1);
  EXPECT_EQ(PaintCursorX, 80);
  EXPECT_EQ(PaintCursorY, 60);
  EXPECT_EQ(pup(130, 60), 2);
  EXPECT_EQ(pup(80, 110), 2);
  EXPECT_EQ(pup(131, 60), 0);
  EXPECT_EQ(pup(80, 60), 0);
  // An unmoved pointer draws nothing.
  const std::vector<uint8_t> once = popUp();
  PaintCursorFunction();
  EXPECT_EQ(popUp(), once);
  // Moved: only the outline at the new place is left.
  at(83, 58);
  PaintCursorFunction();
  const std::vector<uint8_t> moved = popUp();
  drawmode(PUPDRAW);
  color(0);
  clear();
  drawmode(NORMALDRAW);
  PaintCursor = 0;
  DrawPaintCursor();
  EXPECT_EQ(moved, popUp());
  // Off the canvas it is erased and nothing is drawn until the pointer is back.
  at(SW + 5, 58);
  PaintCursorFunction();
  EXPECT_EQ(PaintCursor, 0);
  EXPECT_TRUE(blank());
  at(SW + 9, 20);
  PaintCursorFunction();
  EXPECT_TRUE(blank());
  at(83, 58);
  PaintCursorFunction();
  EXPECT_EQ(popUp(), moved);
  // Removing erases; a second remove draws nothing.
  RemovePaintCursor();
  EXPECT_TRUE(blank());
  RemovePaintCursor();
  EXPECT_TRUE(blank());
}

TEST_F(PaintCursorTest, OnlyThePaintingGlyphsShowTheOutline) {
  struct Case {
    int32_t menu;
    int16_t glyph;
    int32_t sample;
    bool hook, draw;
  } cases[] = {
      {0, 11, 1, true, true},    {0, 28, 1, true, true},   {0, 31, 1, true, false},
      {0, 25, 1, false, false},  {0, 1, 1, false, false},  {0, 11, 0, true, true},
      {1, 25, 1, true, true},    {1, 11, 1, false, true},  {1, 25, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.menu << " glyph " << c.glyph << " sample " << c.sample);
    PaintMenu = c.menu;
    CursorCurrent = c.glyph;
    PointerSample = c.sample;
    PaintCursor = 0;
    PaintCursorX = PaintCursorY = -1;
    PaintCursorFunction();
    EXPECT_EQ(!blank(), c.hook);
    EXPECT_EQ(PaintCursor, c.hook ? 1 : 0);
    RemovePaintCursor();
    EXPECT_TRUE(blank());
    DrawPaintCursor();
    EXPECT_EQ(!blank(), c.draw);
    EXPECT_EQ(PaintCursor, c.draw ? 1 : 0);
    RemovePaintCursor();
    EXPECT_TRUE(blank());
  }
  // Disabled: nothing is drawn.
  PaintMenu = 0;
  CursorCurrent = 11;
  p_setCursorEnable(0);
  DrawPaintCursor();
  PaintCursorX = -1;
  PaintCursorFunction();
  EXPECT_TRUE(blank());
}

TEST_F(PaintCursorTest, TheCloneSourceOutlineStandsAtTheOffset) {
  struct Case {
    int32_t medium, zoom;
    double dx, dy;
  } cases[] = {{1, 2, 20, -10}, {9, 2, 10, -5}, {1, 1, 10, -5}, {1, -1, 10.0 / 3, -5.0 / 3}};
  CloneX = 10, CloneY = -5;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "medium " << c.medium << " zoom " << c.zoom);
    PaintMedium = c.medium;
    setZoom(c.zoom);
    DrawPaintCursor();
    double x = 0, y = 0;
    centre(2, &x, &y);
    EXPECT_NEAR(x, 80, 0.5);
    EXPECT_NEAR(y, 60, 0.5);
    centre(1, &x, &y);
    EXPECT_NEAR(x, 80 + c.dx, 0.6);
    EXPECT_NEAR(y, 60 + c.dy, 0.6);
    EXPECT_EQ(pup(80 + int(c.dx) + 10, 60 + int(c.dy)) & 1, 1);  // radius 10 whatever the zoom
    RemovePaintCursor();
    EXPECT_TRUE(blank());
  }
}

TEST_F(PaintCursorTest, TheGeometryCrosshairIsDashedOnePixelInFour) {
  PaintMenu = 1;
  DrawPaintCursor();
  const std::vector<uint8_t> v = popUp();
  std::vector<int> column, row;
  for (int y = 0; y < SH; ++y)
    if (y != 60 && v[size_t(y) * SW + 80]) column.push_back(y);
  for (int x = 0; x < SW; ++x)
    if (x != 80 && v[size_t(60) * SW + size_t(x)]) row.push_back(x);
  ASSERT_GE(column.size(), size_t(SH / 4 - 2));
  ASSERT_GE(row.size(), size_t(SW / 4 - 2));
  // One pixel in four along each line (the crossing row and column left out).
  for (int y : column) EXPECT_EQ((y - column[0]) % 4, 0) << y;
  for (int x : row) EXPECT_EQ((x - row[0]) % 4, 0) << x;
  for (size_t i = 1; i < column.size(); ++i) EXPECT_LE(column[i] - column[i - 1], 8) << i;
  EXPECT_EQ(v[size_t(column[0]) * SW + 80], 2);
  // Across the whole canvas, and nowhere else.
  EXPECT_LT(column.front(), 4);
  EXPECT_GE(column.back(), SH - 5);
  size_t set = 0;
  for (uint8_t p : v) set += p != 0;
  EXPECT_LE(set, column.size() + row.size() + 1);
  RemovePaintCursor();
  EXPECT_TRUE(blank());
}

TEST_F(PaintCursorTest, NothingIsDrawnOutsideTheImage) {
  setFrame(40, 30);  // the image at 60 .. 99, 45 .. 74
  setZoom(1);
  BrushSizeNumeric.Value = 41;
  at(62, 47);
  DrawPaintCursor();
  const std::vector<uint8_t> v = popUp();
  size_t inside = 0;
  for (int y = 0; y < SH; ++y)
    for (int x = 0; x < SW; ++x) {
      const bool in = x >= PaintImageBufferX && x <= PaintImageBufferXX && y >= PaintImageBufferY && y <= PaintImageBufferYY;
      if (v[size_t(y) * SW + size_t(x)]) {
        EXPECT_TRUE(in) << x << "," << y;
        inside += in;
      }
    }
  EXPECT_GT(inside, 0u);
  // A screen mask set before is given back.
  Screencoord l, r, b, t;
  getscrmask(&l, &r, &b, &t);
  RemovePaintCursor();
  Screencoord l2, r2, b2, t2;
  getscrmask(&l2, &r2, &b2, &t2);
  EXPECT_EQ(l, l2);
  EXPECT_EQ(t, t2);
  EXPECT_TRUE(blank());
}

// The size drag (S held) redraws the outline at each new size: one outline is left, of the
// last size, at the pointer.
class PaintCursorDrag : public PaintCursorTest {
 protected:
  Keep<int32_t> kk{KeyboardStatus};
  Keep<uint16_t> kinterp{PointerInterpolateRate};
  static void SetUpTestSuite() { paint_test::UseScriptedPen(); }
  static void TearDownTestSuite() { PointerNap = sginap; }
  void SetUp() override {
    PaintCursorTest::SetUp();
    PointerInit();
  }
  void TearDown() override {
    PointerUnInit();
    PaintCursorTest::TearDown();
  }
};

TEST_F(PaintCursorDrag, TheSizeDragLeavesOneOutlineOfTheNewSize) {
  using paint_test::ScriptedPen;
  ScriptedPen::script = {{80, 60, 600}};
  PointerRead();
  DrawPaintCursor();
  ASSERT_EQ(PaintCursor, 1);
  KeyboardStatus = CanvasKeySize;
  ScriptedPen::script = {{84, 60, 600}, {84, 60, 600}, {90, 60, 600}, {90, 60, 0}};
  PaintCanvasAction();
  EXPECT_EQ(BrushSizeNumeric.Value, 21 + 10);
  EXPECT_EQ(PaintCursor, 1);
  const std::vector<uint8_t> left = popUp();
  drawmode(PUPDRAW);
  color(0);
  clear();
  drawmode(NORMALDRAW);
  PaintCursor = 0;
  at(90, 60);
  DrawPaintCursor();
  EXPECT_EQ(left, popUp());
  EXPECT_EQ(pup(90 + 15, 60), 2);
}

}  // namespace
