// The canvas roll: the picture, the mask and the mask source shifted with wrap-around by the
// roll controls or with the pen, previewed on the canvas while a value is dragged and applied
// to the memory canvases when it is released; and the shift controls, which only report.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

// The roll wanted (-500 to 500 each way); the memory canvases hold PaintRollAppliedX, Y.
extern NumericRecord PaintRollXNumeric, PaintRollYNumeric, PaintShiftXNumeric, PaintShiftYNumeric;
extern int32_t PaintRollAppliedX, PaintRollAppliedY;
// 1 when the destination-with-mask view must be rebuilt before the next roll preview.
extern int32_t PaintRollMaskStale;

// target = source (frame-sized, 32-bit, rows bottom to top) rolled dx columns right and dy rows
// up with wrap-around: target pixel (x, y) is source pixel ((x - dx) mod W, (y - dy) mod H).
// With both non-zero the columns go through `scratch` first. Source and target must differ.
// Returns 1 when it moved anything, 0 when it copied the frame unchanged.
int32_t PaintRollImage(const uint8_t* source, uint8_t* target, uint8_t* scratch, int32_t dx, int32_t dy);

// Keypad handlers of the roll controls: a drag previews the roll on the canvas, the release
// (or a keypad entry) applies the difference from the applied roll to the memory canvases.
void PaintRollX(int32_t reason);
void PaintRollY(int32_t reason);
// Keypad handlers of the shift controls: the value on the standard output, nothing else.
void PaintShiftX(int32_t reason);
void PaintShiftY(int32_t reason);
// The canvas rolled with the pen while it stays down, applied on release.
void PaintRollInteractive();
// Takes back the applied roll; nothing when none is applied.
void PaintResetRollFrame();
