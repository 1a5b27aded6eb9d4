/*
 * Holds the crop box as four separate numeric fields and keeps each lower limit at or below its
 * upper one by moving whichever side was edited; the capture and apply hooks are empty.
 */
#include "paint/crop.h"

#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"

void PaintCaptureInit() {}
void PaintCaptureUnInit() {}
void PaintApplyInit() {}
void PaintReApply() {}
void PaintApplyReadState() {}
void PaintApplyUnInit() {}

// Value and Max start at 0, so the box is the single pixel 0,0 until PaintCropReset has run.
NumericRecord PaintCropLeftNumeric = {{0}, {0}, {0}, 1.0f};
NumericRecord PaintCropRightNumeric = {{0}, {0}, {0}, 1.0f};
NumericRecord PaintCropBottomNumeric = {{0}, {0}, {0}, 1.0f};
NumericRecord PaintCropTopNumeric = {{0}, {0}, {0}, 1.0f};

void PaintCropReset() {
  // The limits are inclusive, hence the minus one: a width of 720 gives columns 0 to 719.
  const int32_t right = FrameWidth - 1, top = FrameHeight - 1;
  PaintCropLeftNumeric.Value = 0;
  PaintCropRightNumeric.Value = right;
  PaintCropBottomNumeric.Value = 0;
  PaintCropTopNumeric.Value = top;
  PaintCropLeftNumeric.Max = PaintCropRightNumeric.Max = right;
  PaintCropBottomNumeric.Max = PaintCropTopNumeric.Max = top;
}

namespace {

// When the pair is crossed, `edited` takes the value of `other` and its items are redrawn.
void giveWay(bool crossed, NumericRecord& edited, const NumericRecord& other) {
  // Equal limits are not crossed, so a box one column or row wide stands.
  if (!crossed) return;
  edited.Value = other.Value;
  MenuUpdate(&edited, 0);
}

}  // namespace

void PaintCropLowerLimit() {
  // With right at 500, a left of 600 becomes 500. Both pairs are tested whichever field was
  // edited; an uncrossed pair is left alone.
  giveWay(PaintCropRightNumeric.Value < PaintCropLeftNumeric.Value, PaintCropLeftNumeric, PaintCropRightNumeric);
  giveWay(PaintCropTopNumeric.Value < PaintCropBottomNumeric.Value, PaintCropBottomNumeric, PaintCropTopNumeric);
}

void PaintCropUpperLimit() {
  giveWay(PaintCropRightNumeric.Value < PaintCropLeftNumeric.Value, PaintCropRightNumeric, PaintCropLeftNumeric);
  giveWay(PaintCropTopNumeric.Value < PaintCropBottomNumeric.Value, PaintCropTopNumeric, PaintCropBottomNumeric);
}
