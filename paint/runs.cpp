#include "paint/runs.h"

#include "paint/brushes.h"
#include "paint/modes.h"
#include "paint/prepare.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"

int32_t PaintDelayPrepare = 1;
int32_t PaintWait = 0;
int32_t PaintPreparePending = 0;
int32_t PaintSpacing = 1;

void PaintPrepareOrDefer() {
  if (!GraphicsRGB && PaintDelayPrepare) PaintPreparePending = 1;
  else PrepareBuffers();
}

void PaintPrepareNow() {
  PrepareBuffers();
  PaintPreparePending = 0;
}

void PaintPrepareIfPending() {
  if (PaintMenu != 0 || PaintPreparePending != 1) return;
  PaintWait = 1;
  MenuUpdate(&PaintWait, 1);
  PrepareBuffers();
  PaintPreparePending = 0;
  PaintWait = 0;
  MenuDisplay();
}

void PaintSetSpacing() {
  PointerFlowSetSpacing(PaintSpacing);
  PaintSetRate(0);
}

void PaintSpacingOff() {
  PointerFlowSetSpacing(0);
  PaintSetRate(0);
}
