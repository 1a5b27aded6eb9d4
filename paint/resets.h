// The reset rows of the paint menu: each asks for a confirmation (a refusal ends with error 10
// and changes nothing) and returns groups of settings to their defaults.
#pragma once

#include <cstdint>

// Every setting of the module, the five brush sets captured from the result, the crop box
// reset and the brush re-selected.
void PaintResetAll();
// Brush values, show and mask, medium and filter; then the brush is re-selected and the
// prepared buffers rebuilt. The Auto, Fill and Geom forms also reset auto-paint, the fill, or
// the line and shape settings.
void PaintResetCanvasConfirm();
void PaintResetAutoConfirm();
void PaintResetFillConfirm();
void PaintResetGeomConfirm();
// Takes back the canvas roll (PaintResetRollFrame).
void PaintResetRollConfirm();

// The reset groups, without confirmation or redisplay.
void p_resetBrushValues();
void p_resetMediumFilter();
void p_resetShowMask();
void p_resetRoll();
void p_resetFill();
void p_resetLineShape();
void p_resetAutoPaint();
