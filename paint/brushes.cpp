#include "paint/brushes.h"

int16_t PaintBrush = 0;
int32_t PaintMedium = 0;
int32_t PaintFilter = 0;
char PaintFilterName[PaintNameSize] = "Soften_medium";
char PaintLibraryFilterName[PaintNameSize] = "Soften_medium";
struct FilterGroup PaintFilterGroup = {"Untitled", {}};
int32_t PaintSet = 1;
int32_t PaintSetEditFlag = 0;

#include "paint/controls.h"
#include "paint/modes.h"
#include "paint/prepare.h"
#include "shell/graphics.h"
#include "shell/pointer.h"

int16_t BrushSize = 100;
int32_t PaintDelayPrepare = 0, PaintPreparePending = 0;

void PaintSetRate(int32_t) {
  int32_t r = BrushRateNumeric.Value;
  if (!GraphicsRGB && r >= 99) r = 98;
  const int32_t e = int32_t(BrushSize) * BrushSizeNumeric.Value / 100;
  const float t = float(BrushSize) / 10.0f;
  const float lo = float(e) - t;
  float hi = float(e) / t;
  if (hi < 1.0f) hi = 1.0f;
  const float v = lo + float(r) * (hi - lo) / 99.0f;
  PointerSetRate(int16_t(v > 1.0f ? int32_t(v) : 1));
}

void PaintPrepareNow() {
  PrepareBuffers();
  PaintPreparePending = 0;
}

void PaintPrepareOrDefer() {
  if (!GraphicsRGB && PaintDelayPrepare)
    PaintPreparePending = 1;
  else
    PaintPrepareNow();
}

void PaintPrepareIfPending() {
  if (PaintMenu == 0 && PaintPreparePending) PaintPrepareNow();
}
