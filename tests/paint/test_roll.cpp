// The canvas roll: the wrap-around image roll against an index computed here, the roll controls'
// preview and commit of the difference from the applied roll, the roll with the pen, the reset,
// and the shift controls that only report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "paint/cursor.h"
#include "paint/roll.h"
#include "shell/cursor.h"
#include "shell/pointer.h"
#include "tests/paint/pen_fixture.h"
#include "tests/paint/show_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using paint_test::Keep;

// The % operator keeps the sign of its left operand, so n is added and the remainder taken again:
// for n = 2048, -5 gives -5, then 2043, while 5 gives 5, then 2053, then 5 again. n must be
// positive.
int64_t wrap(int64_t v, int64_t n) { return ((v % n) + n) % n; }

// Pixel (x, y) of `got` is pixel ((x - dx) mod w, (y - dy) mod h) of `from`; the first
// mismatch is reported.
void expectRolled(const Bytes& got, const Bytes& from, int w, int h, int64_t dx, int64_t dy) {
  for (int64_t y = 0; y < h; ++y) {
    const int64_t sy = wrap(y - dy, h);
    for (int64_t x = 0; x < w; ++x) {
      const int64_t sx = wrap(x - dx, w);
      // Whole four-byte pixels are compared. The first mismatch ends the check, since a wrong
      // offset would otherwise report nearly every pixel; the failure is not fatal, so the calling
      // test goes on.
      if (std::memcmp(&got[size_t((y * w + x) * 4)], &from[size_t((sy * w + sx) * 4)], 4) != 0) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is not source (" << sx << ", " << sy << ")";
        return;
      }
    }
  }
}

class RollImage : public ::testing::Test {
 protected:
  static constexpr int W = 2048, H = 1556;
  Keep<int16_t> kw{FrameWidth}, kh{FrameHeight};
  Keep<int32_t> kp{FramePixelSize}, kb{FrameBufferSize};
  // The roll gets no size as an argument, so the frame globals must describe the images: the pixel
  // count, and four bytes for each pixel.
  void SetUp() override {
    FrameWidth = W, FrameHeight = H;
    FramePixelSize = W * H;
    FrameBufferSize = FramePixelSize * 4;
  }
};

TEST_F(RollImage, EveryPixelComesFromItsWrappedSource) {
  struct Case {
    // The result expected of the call: 0 when both offsets are whole multiples of the frame size,
    // 1 otherwise.
    int32_t dx, dy, moved;
  };
  // Offsets may be negative or larger than the frame. In the case (-2053, 3117), -2053 is one
  // width and 5 more to the left, and 3117 is two heights of 1556 plus 5, so the image moves by
  // (-5, 5).
  const Case cases[] = {{W, 0, 0},  {0, H, 0},  {0, 0, 0},         {5, 0, 1},       {0, 5, 1},
                        {-5, -7, 1}, {-W, 2 * H, 0}, {-2053, 3117, 1}, {W - 1, H - 1, 1}};
  const Bytes source = canvas_test::randomPixels(size_t(W) * H, 7);
  Bytes target(source.size()), scratch(source.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.dx << ", " << c.dy << ")");
    // Clearing keeps the result of the case before from passing for this one. It also shows that a
    // call returning 0 must still fill the target, as the check below then expects a plain copy.
    std::fill(target.begin(), target.end(), 0);
    EXPECT_EQ(PaintRollImage(source.data(), target.data(), scratch.data(), c.dx, c.dy), c.moved);
    expectRolled(target, source, W, H, c.dx, c.dy);
  }
  // (5, 0): the last five columns reappear on the left; (0, 5): the top five rows at the bottom.
  PaintRollImage(source.data(), target.data(), scratch.data(), 5, 0);
  // Pixels 0 to 4 of row 0 must be source columns 2043 to 2047. These two checks do without wrap,
  // so a wrong sign there could not hide a wrong direction.
  EXPECT_EQ(std::memcmp(&target[0], &source[size_t(W - 5) * 4], 5 * 4), 0);
  PaintRollImage(source.data(), target.data(), scratch.data(), 0, 5);
  EXPECT_EQ(std::memcmp(&target[0], &source[size_t(H - 5) * W * 4], size_t(W) * 4), 0);
}

class Roll : public show_test::ShowScreen {
 protected:
  // A small canvas with unequal odd sides, so a mix-up of width and height shows.
  Roll() : ShowScreen(37, 23) {}
  Keep<NumericRecord> krx{PaintRollXNumeric}, kry{PaintRollYNumeric}, ksx{PaintShiftXNumeric};
  Keep<int32_t> kax{PaintRollAppliedX}, kay{PaintRollAppliedY}, kstale{PaintRollMaskStale};
  Keep<int16_t> kcur{CursorCurrent};
  void SetUp() override {
    ShowScreen::SetUp();
    // With nothing applied and both controls at zero, the first release moves the canvases by the
    // control's full value.
    PaintRollAppliedX = PaintRollAppliedY = 0;
    PaintRollXNumeric.Value = PaintRollYNumeric.Value = 0;
  }
  // Destination, mask and mask source rolled by (dx, dy) from `old`, and the undo copies with
  // them; the other buffers as they were.
  void expectCanvasesRolled(const Bytes (&old)[Buffers], int64_t dx, int64_t dy) {
    for (Buffer b : {Destination, Mask, MaskSource}) {
      SCOPED_TRACE(int(b));
      expectRolled(b_[b], old[b], W, H, dx, dy);
    }
    // The undo copies have to match the canvases after the roll, not the images from before it.
    EXPECT_TRUE(b_[UndoSave] == b_[Destination]);
    EXPECT_TRUE(b_[UndoMaskSave] == b_[Mask]);
    for (Buffer b : {Save, MaskSave, Front, Back}) EXPECT_TRUE(b_[b] == old[b]) << int(b);
  }
  // Copies the pixels themselves, so a later roll leaves the snapshot as it was.
  void snapshot(Bytes (&to)[Buffers]) const {
    for (int i = 0; i < Buffers; ++i) to[i] = b_[i];
  }
};

TEST_F(Roll, TheReleaseAppliesTheDifferenceFromTheAppliedRoll) {
  Bytes old[Buffers];
  snapshot(old);
  // The control's value is set before the call, which is told only the reason: 0 and 1 preview, 2
  // and 3 commit.
  PaintRollXNumeric.Value = 10;
  PaintRollX(2);
  expectCanvasesRolled(old, 10, 0);
  EXPECT_EQ(PaintRollAppliedX, 10);
  EXPECT_EQ(CanvasModified, 1);
  EXPECT_EQ(MaskModified, 1);
  // 4 after 10: the canvases move back 6, so they hold the roll of 4 from the start.
  Bytes at10[Buffers];
  snapshot(at10);
  PaintRollXNumeric.Value = 4;
  PaintRollX(3);
  // Checked twice: against the roll of 10 for the step of 4 - 10 = -6, and against the start for
  // the total of 4, which would expose any drift from repeated rolls.
  expectCanvasesRolled(at10, -6, 0);
  expectCanvasesRolled(old, 4, 0);
  PaintRollYNumeric.Value = -3;
  PaintRollY(2);
  // Rolling in y must keep the x roll of 4 already applied.
  expectCanvasesRolled(old, 4, -3);
  EXPECT_EQ(PaintRollAppliedY, -3);
}

TEST_F(Roll, TheDragPreviewsOnTheCanvasAndLeavesTheCanvasesAlone) {
  Bytes old[Buffers];
  snapshot(old);
  PaintRollX(0);
  PaintRollXNumeric.Value = 5;
  PaintRollX(1);
  for (int i = 0; i < Buffers; ++i) EXPECT_TRUE(b_[i] == old[i]) << i;
  // The applied roll stays at 0 during the drag, so the release still has the whole difference to
  // apply.
  EXPECT_EQ(PaintRollAppliedX, 0);
  // Only the screen shows the move: its front plane holds the destination rolled by 5, while the
  // buffers checked above are unchanged.
  expectRolled(readPlane(SRC_FRONT), old[Destination], W, H, 5, 0);
}

TEST_F(Roll, ResetTakesTheRollBackAndDoesNothingWithoutOne) {
  Bytes old[Buffers];
  snapshot(old);
  // A recognisable cursor value, which must be found again both after a reset with nothing to do
  // and after one that rolls the canvases.
  CursorCurrent = 7;
  PaintResetRollFrame();
  EXPECT_EQ(CursorCurrent, 7);
  for (int i = 0; i < Buffers; ++i) EXPECT_TRUE(b_[i] == old[i]) << i;
  EXPECT_EQ(CanvasModified, 0);

  PaintRollXNumeric.Value = 12, PaintRollYNumeric.Value = -4;
  PaintRollX(2);
  PaintRollY(2);
  PaintResetRollFrame();
  // An offset of (0, 0) against the first snapshot means the original images are back, in the undo
  // copies as well.
  expectCanvasesRolled(old, 0, 0);
  EXPECT_EQ(PaintRollAppliedX + PaintRollAppliedY + PaintRollXNumeric.Value + PaintRollYNumeric.Value, 0);
  EXPECT_EQ(CursorCurrent, 7);
}

TEST_F(Roll, ShiftReportsItsValueAndChangesNoImage) {
  Bytes old[Buffers];
  snapshot(old);
  // The screen's own front plane is read apart from the buffers, as a preview would show there
  // without changing any of them.
  const Bytes front = readPlane(SRC_FRONT);
  PaintShiftXNumeric.Value = -17;
  std::string out;
  for (int32_t reason : {0, 1, 2, 3}) {
    testing::internal::CaptureStdout();
    PaintShiftX(reason);
    out += testing::internal::GetCapturedStdout();
  }
  // Reasons 0 and 1 print the bare value, 2 and 3 put "end" before it.
  EXPECT_EQ(out, "-17\n-17\nend -17\nend -17\n");
  for (int i = 0; i < Buffers; ++i) EXPECT_TRUE(b_[i] == old[i]) << i;
  EXPECT_TRUE(readPlane(SRC_FRONT) == front);
  EXPECT_EQ(CanvasModified + MaskModified, 0);
}

class RollWithPen : public Roll {
 protected:
  Keep<int16_t> kpx{PointerX}, kpy{PointerY};
  void SetUp() override {
    Roll::SetUp();
    // The scripted pen is put in place before PointerInit, so the pointer starts up with it.
    paint_test::UseScriptedPen();
    PointerInit();
  }
  void TearDown() override {
    paint_test::ScriptedPen::script.clear();
    PointerUnInit();
    // Naps go back to the real sginap, so later tests do not inherit the pen's replacement.
    PointerNap = sginap;
    Roll::TearDown();
  }
};

TEST_F(RollWithPen, ThePenMovesTheCanvasByItsTravelOnRelease) {
  Bytes old[Buffers];
  snapshot(old);
  PointerX = 10, PointerY = 10;
  // Each sample is x, y and pressure, and the zero pressure at the end is the release. The travel
  // is 13 - 10 = 3 across and 8 - 10 = -2 up.
  paint_test::ScriptedPen::script = {{10, 10, 1000}, {12, 9, 1000}, {13, 8, 1000}, {13, 8, 0}};
  PaintRollInteractive();
  EXPECT_EQ(PaintRollXNumeric.Value, 3);
  EXPECT_EQ(PaintRollYNumeric.Value, -2);
  EXPECT_EQ(PaintRollAppliedX, 3);
  EXPECT_EQ(PaintRollAppliedY, -2);
  expectCanvasesRolled(old, 3, -2);

  // A press without travel applies nothing.
  Bytes now[Buffers];
  snapshot(now);
  // The first roll left this flag set, so it is cleared to show whether the second press sets it.
  CanvasModified = 0;
  // The pen goes down and up at (13, 8), so there is no travel to add and the roll of (3, -2)
  // stays as applied.
  paint_test::ScriptedPen::script = {{13, 8, 1000}, {13, 8, 0}};
  PaintRollInteractive();
  for (int i = 0; i < Buffers; ++i) EXPECT_TRUE(b_[i] == now[i]) << i;
  EXPECT_EQ(CanvasModified, 0);
}

}  // namespace
