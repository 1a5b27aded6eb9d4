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
    int16_t dx = 99, dy = 99;
    p_cloneOffset(c.medium, c.zoom, c.ox, 40, c.x, 40, &dx, &dy);
    EXPECT_EQ(dx, c.want);
    EXPECT_EQ(dy, 0);
  }
}

class CanvasPress : public paint_test::PenFixture {
 protected:
  Keep<int16_t> kix{PaintImageBufferX}, kixx{PaintImageBufferXX}, kiy{PaintImageBufferY}, kiyy{PaintImageBufferYY},
      kfw{FrameWidth}, kfh{FrameHeight}, kcx{CloneX}, kcy{CloneY};
  Keep<int32_t> kmed{PaintMedium}, kmenu{PaintMenu}, ksize{BrushSizeNumeric.Value}, krgb{GraphicsRGB},
      kl{PaintCropLeftNumeric.Value}, kr{PaintCropRightNumeric.Value}, kb{PaintCropBottomNumeric.Value},
      kt{PaintCropTopNumeric.Value}, kgt{paintGeometryType}, kge{paintGeometryEditType};
  Keep<uint32_t> kold{OldPaintColor};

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
  CloneX = 7, CloneY = 8;
  OldPaintColor = 0x123456;
  ScriptedPen::script = {{150, 80, 1000}, {150, 80, 0}};
  PaintCanvasAction();
  EXPECT_EQ(ScriptedPen::script.size(), 2u);  // the pen is not read
  EXPECT_EQ(CloneX, 7);
  EXPECT_EQ(OldPaintColor, 0x123456u);
}

TEST_F(CanvasPress, TheSizeDragStopsAtOneAndAt512) {
  KeyboardStatus = CanvasKeySize;
  struct Case {
    int32_t from;
    int16_t x1, x2;
    int32_t want;
  } cases[] = {{10, 150, 100, 1}, {500, 150, 190, 512}, {100, 150, 170, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    BrushSizeNumeric.Value = c.from;
    PointerX = c.x1, PointerY = 80;
    ScriptedPen::last = {c.x1, 80, 1000};
    ScriptedPen::script = {{int16_t((c.x1 + c.x2) / 2), 80, 1000}, {c.x2, 80, 1000}, {c.x2, 80, 0}};
    PaintCanvasAction();
    EXPECT_EQ(BrushSizeNumeric.Value, c.want);
  }
}

TEST_F(CanvasPress, ARightToLeftCropDragEndsOrderedAndClampedToTheFrame) {
  PaintMenu = 3;
  PointerX = 250, PointerY = 140;  // image (150, 90)
  ScriptedPen::last = {250, 140, 1000};
  ScriptedPen::script = {{180, 120, 1000}, {60, 40, 1000}, {60, 40, 0}};  // past the left and bottom
  PaintCanvasAction();
  EXPECT_EQ(PaintCropLeftNumeric.Value, 0);
  EXPECT_EQ(PaintCropRightNumeric.Value, 150);
  EXPECT_EQ(PaintCropBottomNumeric.Value, 0);
  EXPECT_EQ(PaintCropTopNumeric.Value, 90);
}

TEST_F(CanvasPress, AnUnknownGeometryTypeIsOnlyReported) {
  PaintMenu = 1;
  paintGeometryEditType = 0;
  paintGeometryType = 9;
  testing::internal::CaptureStdout();
  PaintCanvasAction();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Paint Graphics : unknown type 9\n");
}

}  // namespace
