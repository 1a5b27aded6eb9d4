// The canvas press by keys, page and medium, with a scripted pen: the clone offset under the
// zoom rules, Ctrl with a medium that has no Ctrl action, the brush-size drag and its bounds,
// the crop-box drag on the library page, and the graphics page's unknown type.
#include <gtest/gtest.h>

#include <string>

#include "paint/brushes.h"
#include "paint/canvas.h"
#include "paint/canvas_dispatch.h"
#include "paint/controls.h"
#include "paint/crop.h"
#include "paint/modes.h"
#include "paint/palette.h"
#include "paint/zoom.h"
#include "shell/graphics.h"
#include "tests/paint/pen_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

using paint_test::Keep;
using paint_test::ScriptedPen;

// The offset is the clone point minus the pen. For medium 1, a zoom of 1 or more divides it by the
// zoom and a zoom below 1 multiplies it by 2 - zoom: a difference of 10 gives 5 at zoom 2, 20 at
// zoom 0 and 30 at zoom -1. Division drops the fraction towards zero, so 10 and -10 at zoom 3 give
// 3 and -3. Medium 9 keeps the 10 at whatever zoom.
TEST(CanvasDispatch, CloneOffsetsFollowTheZoomAndRecursiveCloneIsUnscaled) {
  struct Case {
    int32_t medium, zoom;
    int16_t ox, x;
    int16_t want;
  } cases[] = {{1, 2, 110, 100, 5},   {1, 0, 110, 100, 20},  {1, -1, 110, 100, 30}, {1, 3, 110, 100, 3},
               {9, 2, 110, 100, 10},  {9, 0, 110, 100, 10},  {1, 2, 100, 110, -5},  {1, 0, 100, 110, -20},
               {9, 5, 100, 110, -10}, {1, 3, 100, 110, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.medium << " at zoom " << c.zoom << " from " << c.ox);
    // Starting from 99 proves that both results are written, including a dy of 0.
    int16_t dx = 99, dy = 99;
    p_cloneOffset(c.medium, c.zoom, c.ox, 40, c.x, 40, &dx, &dy);
    EXPECT_EQ(dx, c.want);
    EXPECT_EQ(dy, 0);
  }
}

class CanvasPress : public paint_test::PenFixture {
 protected:
  // Members are built before SetUp runs, so each Keep is bound to its global before the fixture or
  // a test writes to it.
  Keep<int16_t> kix{PaintImageBufferX}, kixx{PaintImageBufferXX}, kiy{PaintImageBufferY}, kiyy{PaintImageBufferYY},
      kfw{FrameWidth}, kfh{FrameHeight}, kcx{CloneX}, kcy{CloneY};
  Keep<int32_t> kmed{PaintMedium}, kmenu{PaintMenu}, ksize{BrushSizeNumeric.Value}, krgb{GraphicsRGB},
      kl{PaintCropLeftNumeric.Value}, kr{PaintCropRightNumeric.Value}, kb{PaintCropBottomNumeric.Value},
      kt{PaintCropTopNumeric.Value}, kgt{paintGeometryType}, kge{paintGeometryEditType};
  Keep<uint32_t> kold{OldPaintColor};

  // The inclusive rectangle 100..299 by 50..149 shows the 200 x 100 frame at one screen pixel per
  // frame pixel, so an image position is the screen position minus (100, 50).
  void SetUp() override {
    PenFixture::SetUp();
    GraphicsRGB = 1;
    FrameWidth = 200, FrameHeight = 100;
    PaintImageBufferX = 100, PaintImageBufferXX = 299, PaintImageBufferY = 50, PaintImageBufferYY = 149;
  }
};

TEST_F(CanvasPress, CtrlWithSmearDoesNothing) {
  KeyboardStatus = CanvasKeyCtrl;
  PaintMedium = 5;
  // These values act as marks: a press that took a new clone point or colour would replace them.
  CloneX = 7, CloneY = 8;
  OldPaintColor = 0x123456;
  ScriptedPen::script = {{150, 80, 1000}, {150, 80, 0}};
  PaintCanvasAction();
  EXPECT_EQ(ScriptedPen::script.size(), 2u);  // the pen is not read
  EXPECT_EQ(CloneX, 7);
  EXPECT_EQ(OldPaintColor, 0x123456u);
}

// The size changes by one for each screen pixel of horizontal motion, then is bounded: 10 - 50
// ends at 1, 500 + 40 at 512, and 100 + 20 stays 120.
TEST_F(CanvasPress, TheSizeDragStopsAtOneAndAt512) {
  KeyboardStatus = CanvasKeySize;
  struct Case {
    int32_t from;
    int16_t x1, x2;
    int32_t want;
  } cases[] = {{10, 150, 100, 1}, {500, 150, 190, 512}, {100, 150, 170, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    // The drag writes this value, so each case has to set its own start.
    BrushSizeNumeric.Value = c.from;
    PointerX = c.x1, PointerY = 80;
    ScriptedPen::last = {c.x1, 80, 1000};
    // The pen passes the midpoint, reaches the end, then lifts there with pressure 0, which ends
    // the drag.
    ScriptedPen::script = {{int16_t((c.x1 + c.x2) / 2), 80, 1000}, {c.x2, 80, 1000}, {c.x2, 80, 0}};
    PaintCanvasAction();
    EXPECT_EQ(BrushSizeNumeric.Value, c.want);
  }
}

TEST_F(CanvasPress, ARightToLeftCropDragEndsOrderedAndClampedToTheFrame) {
  PaintMenu = 3;
  PointerX = 250, PointerY = 140;  // image (150, 90)
  ScriptedPen::last = {250, 140, 1000};
  // The first move, image (80, 70), is still inside the frame; the second, image (-40, -10), is
  // not. The pressed corner therefore ends as the right and top edges.
  ScriptedPen::script = {{180, 120, 1000}, {60, 40, 1000}, {60, 40, 0}};  // past the left and bottom
  PaintCanvasAction();
  EXPECT_EQ(PaintCropLeftNumeric.Value, 0);
  EXPECT_EQ(PaintCropRightNumeric.Value, 150);
  EXPECT_EQ(PaintCropBottomNumeric.Value, 0);
  EXPECT_EQ(PaintCropTopNumeric.Value, 90);
}

// Every drag ends with the box ordered and inside the 200 x 100 frame; a box with no pixel in
// the picture collapses onto the nearest edge column or row.
TEST_F(CanvasPress, CropDragsEndOrderedAndInsideTheFrame) {
  PaintMenu = 3;
  struct Case {
    const char* what;
    int16_t x0, y0, x1, y1;  // screen; the image starts at (100, 50)
    // Expected edges are inclusive image pixels, so the limits are 199 and 99. A drag from x 250
    // to 350 covers columns 150 to 250, cut to 150 to 199.
    int32_t left, right, bottom, top;
  } cases[] = {
      {"inside", 120, 60, 180, 110, 20, 80, 10, 60},
      {"crossing left and bottom", 150, 80, 60, 30, 0, 50, 0, 30},
      {"crossing right and top", 250, 100, 350, 170, 150, 199, 50, 99},
      {"wholly left and below", 60, 40, 80, 45, 0, 0, 0, 0},
      {"wholly right and above", 320, 160, 340, 170, 199, 199, 99, 99},
      {"wholly right and above, backwards", 340, 170, 320, 160, 199, 199, 99, 99},
      {"wholly left, rows inside", 40, 60, 70, 120, 0, 0, 10, 70},
      {"wholly above, columns inside", 150, 200, 180, 230, 50, 80, 99, 99},
      {"press without a drag outside", 20, 10, 20, 10, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The crop numerics still hold the previous case's box, so a result that depended on the old
    // box would show up here.
    PointerX = c.x0, PointerY = c.y0;
    ScriptedPen::last = {c.x0, c.y0, 1000};
    ScriptedPen::script = {{c.x1, c.y1, 1000}, {c.x1, c.y1, 0}};
    PaintCanvasAction();
    EXPECT_EQ(PaintCropLeftNumeric.Value, c.left);
    EXPECT_EQ(PaintCropRightNumeric.Value, c.right);
    EXPECT_EQ(PaintCropBottomNumeric.Value, c.bottom);
    EXPECT_EQ(PaintCropTopNumeric.Value, c.top);
  }
}

TEST_F(CanvasPress, AnUnknownGeometryTypeIsOnlyReported) {
  PaintMenu = 1;
  paintGeometryEditType = 0;
  paintGeometryType = 9;
  // Capture has to start before the press. Comparing the whole text also fails on extra output.
  testing::internal::CaptureStdout();
  PaintCanvasAction();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Paint Graphics : unknown type 9\n");
}

}  // namespace
