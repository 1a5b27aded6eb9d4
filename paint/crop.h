// The capture and apply hooks the rest of the system may call on the paint module, and the
// canvas crop box: inclusive frame columns and rows (rows from the bottom) that a picture save
// writes and a picture load sets.
#pragma once

#include "base/numeric_record.h"

// No effect: the module's own capture and apply leave nothing to undo.
void PaintCaptureInit();
void PaintCaptureUnInit();
void PaintApplyInit();
void PaintReApply();
void PaintApplyReadState();
void PaintApplyUnInit();

extern NumericRecord PaintCropLeftNumeric, PaintCropRightNumeric, PaintCropBottomNumeric,
    PaintCropTopNumeric;
// The whole frame, with the maxima of the fields set to the last column and row; redraws
// nothing.
void PaintCropReset();
// Actions of the left and bottom fields: a lower limit past its upper one gives way to it.
void PaintCropLowerLimit();
// Actions of the right and top fields: an upper limit below its lower one gives way to it.
void PaintCropUpperLimit();
