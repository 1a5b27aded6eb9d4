// The fill control and the automatic runs' arithmetic: the band and ramp the fill derives from
// range and softness, the boundary toggle, the fill at the pointer on the destination and the
// mask canvases with the fill medium, the write-on fractions of a frames run, and the grid
// items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imgproc/colorspace.h"
#include "paint/buffers.h"
#include "paint/controls.h"
#include "paint/entry.h"
#include "paint/fill.h"
#include "paint/floodfill.h"
#include "paint/grid.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "platform/process/process.h"
#include "shell/pointer.h"
#include "tests/paint/pen_fixture.h"
#include "tests/paint/prepare_fixture.h"
#include "tests/support/png.h"

namespace {

using paint_test::Keep;

TEST(FillControl, BandAndRampFromRangeAndSoftness) {
  struct Case {
    int32_t range, softness, band, ramp;
  } cases[] = {{50, 100, 0, 50}, {50, 0, 50, 0}, {50, 50, 25, 25}, {7, 50, 3, 3},
               {256, 10, 230, 25}, {0, 40, 0, 0}, {-5, 50, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "range " << c.range << " softness " << c.softness);
    int32_t band = -1, ramp = -1;
    PaintFillBandAndRamp(c.range, c.softness, &band, &ramp);
    EXPECT_EQ(band, c.band);
    EXPECT_EQ(ramp, c.ramp);
  }
}

TEST(FillControl, TheBoundaryToggleSetsTheRangeBothWays) {
  Keep<NumericRecord> kr(FillRangeNumeric), ks(FillSoftnessNumeric);
  Keep<int32_t> kb(PaintBoundaryFill);
  FillRangeNumeric.Value = 17, FillSoftnessNumeric.Value = 33;
  PaintBoundaryFill = 1;
  PaintBoundaryFillAction();
  EXPECT_EQ(FillRangeNumeric.Value, 2);
  EXPECT_EQ(FillRangeNumeric.Min, 0);
  EXPECT_EQ(FillSoftnessNumeric.Value, 0);
  PaintBoundaryFill = 0;
  PaintBoundaryFillAction();
  EXPECT_EQ(FillRangeNumeric.Value, 50);
  EXPECT_EQ(FillRangeNumeric.Min, 1);
  EXPECT_EQ(FillSoftnessNumeric.Value, 100);
}

TEST(AutoRun, WriteOnFractionsOverTenFrames) {
  const float forward[10] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  const float backward[10] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(PaintAutoWriteOnFraction(5, i, 0), forward[i]);
    EXPECT_FLOAT_EQ(PaintAutoWriteOnFraction(5, i, 1), backward[i]);
  }
  EXPECT_FLOAT_EQ(PaintAutoWriteOnFraction(1, 0, 0), 1.0f);
}

// The canvas of prepare_fixture.h with a scripted pen that is up, and the undo buffers.
class FillAtPointer : public prepare_test::PrepareScreen {
 protected:
  Keep<uint8_t*> kus{PaintUndoSave}, kums{PaintUndoMaskSave};
  Keep<int32_t> kfm{FillMedium}, kbf{PaintBoundaryFill}, kpick{FillPickBoundary}, kcs{PaintFillColourSpace},
      kcm{CanvasModified}, kmm{MaskModified}, kss{SaveBuffersMaskMode};
  Keep<NumericRecord> kr{FillRangeNumeric}, ks{FillSoftnessNumeric};
  Keep<int32_t> kfr{PaintFillChannelR}, kfg{PaintFillChannelG}, kfb{PaintFillChannelB};
  Keep<int16_t> kpx{PointerX}, kpy{PointerY};
  frame_screen::Bytes undo_, undoMask_;

  void SetUp() override {
    PrepareScreen::SetUp();
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> {
      return std::make_unique<paint_test::ScriptedPen>();
    };
    paint_test::ScriptedPen::script.clear();
    paint_test::ScriptedPen::last = {0, 0, 0};  // up, wherever an earlier test left the pen
    PointerDevice = -1;
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
    undo_.assign(t_.size(), 0), undoMask_.assign(t_.size(), 0);
    PaintUndoSave = undo_.data(), PaintUndoMaskSave = undoMask_.data();
    FillRangeNumeric.Value = 50, FillSoftnessNumeric.Value = 0;  // band 50, weight 1 throughout
    PaintBoundaryFill = 0, FillPickBoundary = 0, PaintFillColourSpace = 0;
    PaintFillChannelR = PaintFillChannelG = PaintFillChannelB = 1;  // the fill compares all three
    CanvasModified = MaskModified = 0;
    PointerX = int16_t(PaintImageBufferX + 3), PointerY = int16_t(PaintImageBufferY + 2);
  }
  void TearDown() override {
    PointerUnInit();
    PointerNap = sginap;
    PrepareScreen::TearDown();
  }
  // The z-buffer a preparation with `medium` leaves, on the flat destination.
  frame_screen::Bytes preparedWith(int32_t medium) {
    const int32_t kept = PaintMedium;
    PaintMedium = medium;
    PrepareBuffers();
    PaintMedium = kept;
    return z_;
  }
  static uint32_t colour(const frame_screen::Bytes& b, size_t i) { return at(b, i) & 0x00FFFFFFu; }  // red, green, blue
};

TEST_F(FillAtPointer, WithoutTheFillMediumASolidFillReplacesCloneAndCloneIsKept) {
  t_ = uniform(0x00405060);
  PaintDestination = t_.data();
  const frame_screen::Bytes solid = preparedWith(0), clone = preparedWith(1), before = t_;
  // Each fill ends with a preparation for the painted canvas: the run with the medium on, which
  // uses the preparation in place, comes first.
  for (int32_t fillMedium : {1, 0}) {
    SCOPED_TRACE(fillMedium ? "fill medium on" : "fill medium off");
    t_ = before;
    PaintDestination = t_.data();
    PaintMedium = 1;
    FillMedium = fillMedium;
    PaintFillAt();
    EXPECT_EQ(PaintMedium, 1);
    EXPECT_EQ(CanvasModified, 1);
    EXPECT_EQ(undo_, before);
    const frame_screen::Bytes& want = fillMedium ? clone : solid;
    int32_t bad = 0;
    for (size_t i = 0; i < pixels() && bad < 4; ++i)
      if (colour(t_, i) != colour(want, i) || at(t_, i) >> 24 != at(before, i) >> 24) {
        ADD_FAILURE() << "pixel " << i << ": " << std::hex << at(t_, i) << ", want " << at(want, i);
        ++bad;
      }
  }
  ASSERT_NE(colour(solid, 0), colour(clone, 0)) << "the two media must differ for the test to show";
}

TEST_F(FillAtPointer, MaskModeFillsTheMaskRedFromTheBackBufferGreen) {
  MaskMode = 1;
  FillMedium = 1;  // no rebuild before the fill: the back buffer is the test's
  k_ = uniform(0x00000080);  // red 128
  PaintMask = k_.data();
  for (size_t i = 0; i < pixels(); ++i) bb_[4 * i + 2] = uint8_t(10 + i);
  const frame_screen::Bytes back = bb_, before = k_;
  PaintFillAt();
  EXPECT_EQ(MaskModified, 1);
  EXPECT_EQ(undoMask_, before);
  for (size_t i = 0; i < pixels(); ++i) {
    ASSERT_EQ(k_[4 * i + 3], back[4 * i + 2]) << "pixel " << i;
    ASSERT_EQ(k_[4 * i + 2], before[4 * i + 2]) << "pixel " << i;
  }
}

TEST_F(FillAtPointer, APressOutsideTheImageFillsNothing) {
  const frame_screen::Bytes before = t_;
  PointerX = int16_t(PaintImageBufferXX);  // the right edge is outside
  PaintFillAt();
  EXPECT_EQ(t_, before);
  EXPECT_EQ(CanvasModified, 0);
}

// The boundary pick takes red, green and blue from the screen pixel, or the mask word in mask
// mode, under the pointer: a colour whose channels (and alpha) all differ shows any mix-up.
TEST_F(FillAtPointer, TheBoundaryPickReadsRedGreenAndBlueInOrder) {
  Keep<NumericRecord> kr{BFillPickRNumeric}, kg{BFillPickGNumeric}, kb{BFillPickBNumeric};
  const uint32_t packed = 0xFF306090;  // red 0x90, green 0x60, blue 0x30, alpha 0xFF
  int yy = 0, u = 0, v = 0;
  RgbToYuv(0x90, 0x60, 0x30, &yy, &u, &v);
  struct Case {
    int32_t maskMode, colourSpace, r, g, b;
  } const cases[] = {{0, 0, 0x90, 0x60, 0x30}, {1, 0, 0x90, 0x60, 0x30}, {0, 1, yy, u, v}, {1, 1, yy, u, v},
                     {0, 2, -1, -1, -1}};
  fillPlane(SRC_FRONT, uniform(packed));
  k_ = uniform(packed);
  PaintMask = k_.data();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask mode " << c.maskMode << ", colour space " << c.colourSpace);
    MaskMode = c.maskMode, PaintFillColourSpace = c.colourSpace;
    BFillPickRNumeric.Value = BFillPickGNumeric.Value = BFillPickBNumeric.Value = -1;
    PaintPickBoundaryColour(PointerX, PointerY);
    EXPECT_EQ(BFillPickRNumeric.Value, c.r);
    EXPECT_EQ(BFillPickGNumeric.Value, c.g);
    EXPECT_EQ(BFillPickBNumeric.Value, c.b);
  }
}

}  // namespace

// The grid and guide items on a frame-sized canvas.
class GridItems : public frame_screen::FrameScreen {
 protected:
  static std::vector<uint32_t> shot(const std::string& name) {
    gflush();
    const std::string path = std::string(ZELKO_TEST_TMP) + "/" + name + ".png";
    EXPECT_TRUE(irisgl::screenshot(path.c_str()));
    return ReadPngPacked(path);
  }
  Keep<int32_t> klock{paintGridLockType}, kguide{PaintGuideType};
  Keep<NumericRecord> kx{PaintGridXRes}, ky{PaintGridYRes};
  void TearDown() override {
    if (PaintGrid) {
      p_setGridOn(0);
      p_setGridLockType(0);
    }
    FrameScreen::TearDown();
  }
};

TEST_F(GridItems, TheLockTypeSwitchesTheGridOnAndOff) {
  for (int32_t type : {2, 0, 3}) {
    SCOPED_TRACE(type);
    paintGridLockType = type;
    PaintGridLockType();
    ASSERT_NE(PaintGrid, nullptr);
    EXPECT_EQ(PaintGrid->lockType, type);
    EXPECT_EQ(p_getGridOn(), type > 0 ? 1 : 0);
  }
}

TEST_F(GridItems, ANewResolutionStaysDrawnOnlyWhileTheKeypadIsOpen) {
  // Keypad codes: 1 dragging (the grid is shown at the new resolution), 3 entry completed.
  struct Case {
    int32_t lock, code, x, y;
    bool shown;
  } cases[] = {{0, 1, 4, 3, true}, {0, 3, 6, 2, false}, {1, 2, 5, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lock " << c.lock << " code " << c.code);
    paintGridLockType = c.lock;
    PaintGridXRes.Value = c.x, PaintGridYRes.Value = c.y;
    drawmode(PUPDRAW);
    mapcolor(3, 0, 0, 255);
    color(0);
    clear();
    drawmode(NORMALDRAW);
    const std::vector<uint32_t> none = shot("grid_none");
    PaintGridXResAction(c.code);
    ASSERT_NE(PaintGrid, nullptr);
    EXPECT_EQ(PaintGrid->xCount, c.x);
    EXPECT_EQ(PaintGrid->yCount, c.y);
    EXPECT_EQ(p_getGridOn(), c.lock > 0 ? 1 : 0);
    EXPECT_EQ(shot("grid_after") != none, c.shown);
  }
}
