/*
 * Puts the paint module's global settings back to fixed start values, in groups that the menu rows
 * combine. A row asks for confirmation first, then runs its groups, and selects the brush again at
 * the end because the groups have changed PaintBrush underneath it. The roll row differs: it hands
 * over to the roll code, which moves pixels. The full reset follows the groups with a long run of
 * remaining settings, in which some calls depend on values assigned before them.
 */
#include "paint/resets.h"

#include <cstring>

#include "base/error.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/brushset.h"
#include "paint/brush_library.h"
#include "paint/canvas.h"
#include "paint/canvas_loop.h"
#include "paint/canvas_dispatch.h"
#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/crop.h"
#include "paint/entry.h"
#include "paint/fill.h"
#include "paint/flows.h"
#include "paint/geometry.h"
#include "paint/geometry_create.h"
#include "paint/geometry_mode.h"
#include "paint/geometry_settings.h"
#include "paint/grid.h"
#include "paint/modes.h"
#include "paint/paint_keys.h"
#include "paint/palette.h"
#include "paint/prepare.h"
#include "paint/roll.h"
#include "paint/runs.h"
#include "paint/geometry_cut.h"
#include "paint/geometry_edit.h"
#include "paint/shapes.h"
#include "paint/show.h"
#include "paint/stamp.h"
#include "paint/stroke_channels.h"
#include "paint/zoom.h"
#include "shell/menu_dispatch.h"
#include "shell/pointer.h"

namespace {

// strncpy writes no terminator when the name fills the space, so the last byte is set by hand and
// a longer name is cut to size - 1 characters. The size must be at least 1, and sizeof at the
// callers gives the right size only while the targets are arrays.
void setName(char* to, size_t size, const char* name) {
  std::strncpy(to, name, size - 1);
  to[size - 1] = 0;
}

// A refusal unwinds with error 10 before anything changes.
void confirm() {
  if (!MenuCheckConfirm(nullptr)) Error(10);
}

// Brush values, show and mask, medium and filter: the settings every canvas reset returns.
void resetCanvasGroups() {
  p_resetBrushValues();
  p_resetShowMask();
  p_resetMediumFilter();
}

// The selection comes first so that the preparation works with the reselected brush.
void reselectAndPrepare() {
  PaintSelectBrush();
  PaintPrepareOrDefer();
}

// The settings PaintResetAll returns after the groups.
void resetRemaining() {
  PaintAutoGainNumeric.Value = 100;
  p_correctResetAll();
  PaintZoomNumeric.Value = 1;
  setName(paintKeyName, sizeof paintKeyName, "None");
  paintKeySource = 0;
  paintGeometryCutMedium = 0;
  paintWashShadeType = 0;
  paintTextureCutPaste = 1;
  paintGeometryRegen = paintGeometryAutoKey = paintGeometryAutoPolyPoint = 1;
  paintGeometryType = paintGeometryLastType = 8;
  paintGeometryIconType = 8;
  paintGeometryDrawType = 1;
  paintLineGeometryDrawType = paintGeometryAuxDrawType = paintGeometryPasteBlendType = 0;
  paintGeometryInterpType = paintGeometryShapeInterpType = paintGeometryField = 0;
  paintGeometryOpenPoly = paintGeometryExtrudeColour = paintGeometryGradient = paintGeometryDropShadow = 0;
  paintGeometryDisplayType = paintGeometryEditType = paintGeometryEditSubType = paintGeometryTackType = 0;
  paintGeometryPrefControlPoints = paintGeometryPrefTangentPoints = paintGeometryPrefThickLine = 1;
  paintGeometryPrefSolidLine = paintGeometryPrefPointInk = 1;
  paintGeometryCutSequence = 0;
  paintGeometryPixelRatio = 1;
  // Passes on the value just assigned, so the assignment has to stay above the call.
  p_changePixelRatio(paintGeometryPixelRatio);
  paintGeometryPrefAllObjects = 0;
  paintKeepCutSelected = 0;
  paintAutoGotoEdit = 1;
  PaintFlipType = 0;
  PaintFrameRateNumeric.Value = 30;
  paintGeometryAntialiasNumeric.Value = 3;
  paintGeometryPasteStepNumeric.Value = 4;
  paintGeometryTransformTXNumeric.FloatValue = paintGeometryTransformTYNumeric.FloatValue = 0;
  paintGeometryTransformSXNumeric.FloatValue = paintGeometryTransformSYNumeric.FloatValue = 1;
  paintGeometryTransformRZNumeric.FloatValue = 0;
  paintGeometryWireWidthNumeric.Value = 2;
  paintGeometryShadShearXNumeric.Value = paintGeometryShadShearYNumeric.Value = 0;
  paintGeometryShadScaleXNumeric.FloatValue = paintGeometryShadScaleYNumeric.FloatValue = 1;
  paintGeometryShadSoftnessNumeric.Value = 0;
  paintGeometryShadColourNumeric.Value = 100;
  paintGeometryEmbossOffsetNumeric.Value = 2;
  paintGeometryEmbossLdirNumeric.Value = 1;
  paintGeometryStartFrameNumeric.Value = 1;
  paintGeometryEndFrameNumeric.Value = 90000;
  paintGeometryTextSizeNumeric.Value = 50;
  paintGeometryTextKernNumeric.Value = 0;
  paintGeometryTextItalizeNumeric.Value = 0;
  setName(paintGeometryTextFont, sizeof paintGeometryTextFont, "Times-Roman");
  PaintSpacing = 1;
  PointerFlowSetSpacing(1);
  PaintContAirbrush = 0;
  PaintGuideType = 0;
  PaintGridXRes.Value = 20;
  PaintGridYRes.Value = 10;
  paintGridLockType = 0;
  // This call and the guide call take their values from the assignments above, so a new default is
  // edited there and not here.
  p_setGridXYRes(PaintGridXRes.Value, PaintGridYRes.Value);
  p_setGridLockType(paintGridLockType);
  p_setGridOn(0);
  p_setGuideType(PaintGuideType);
  // The sets are captured after the groups and the assignments above so that they hold the
  // defaults; a captured setting that is reset below this loop would go into the sets with its old
  // value.
  for (PaintContext& set : gPaintContext) p_getPaintContext(&set);
  PaintCropReset();
  PaintSelectBrush();
}

}  // namespace

void p_resetBrushValues() {
  BrushSizeNumeric.Value = 100;
  BrushRateNumeric.Value = 90;
  BrushPressureNumeric.Value = 100;
  BrushJitterNumeric.Value = 100;
  BrushDirectionNumeric.Value = 100;
  BrushRollNumeric.Value = 100;
  BrushColorNumeric.Value = 100;
  BrushSizeSource = 1;
  BrushRateSource = 1;
  BrushPressureSource = 2;
  BrushJitterSource = 0;
  BrushDirectionSource = 3;
  BrushRollSource = 0;
  BrushColorSource = 0;
  BrushColorTmpSource = 0;
}

void p_resetMediumFilter() {
  PaintMedium = 0;
  PaintBrush = 0;
  PaintCustomMedium = 0;
  PaintDisplayMedium = 0;
  PaintFilter = 0;
  // Both name buffers get the same filter name along with the filter number above; a different
  // default means changing all three.
  setName(PaintFilterName, sizeof PaintFilterName, "Soften_medium");
  setName(PaintLibraryFilterName, sizeof PaintLibraryFilterName, "Soften_medium");
}

void p_resetShowMask() {
  PaintShowTransp = 1;
  PaintShow = 0;
  PaintBoth = 0;
  PaintMaskNumeric.Value = 100;
  PaintReverseMaskLock = 0;
  PaintReverseMask = 0;
  PaintShowSource = 0;
  WipeMedium = 0;
  MaskMode = 0;
  // OldPaintColor and WipeColor follow PaintColor, so no earlier colour survives the reset in
  // them.
  PaintColor = OldPaintColor = WipeColor = 0xFFFFFF;
  MaskColor = 0x8080FF;
  PaintColorYuv = 0xFF00;
  p_resetStampBrush();
}

// Clears only the wanted roll. Taking back a roll that is already in the pixels is the work of
// PaintResetRollFrame.
void p_resetRoll() {
  PaintRollXNumeric.Value = 0;
  PaintRollYNumeric.Value = 0;
}

void p_resetFill() {
  FillMedium = 0;
  PaintFillColourSpace = 0;
  PaintFillChannelR = PaintFillChannelG = PaintFillChannelB = 1;
  PaintFillChannelY = PaintFillChannelU = PaintFillChannelV = 1;
  FillRangeNumeric.Value = 50;
  FillSoftnessNumeric.Value = 100;
}

void p_resetLineShape() {
  PaintLineConstraint = 0;
  PaintLineAngle.FloatValue = 45;
  PaintLineMultiple = 0;
  PaintCanvasGeomEqualSides = 0;
  PaintCanvasGeomMode = 0;
}

void p_resetAutoPaint() {
  PaintAutoPlayOffset = PaintAutoPlayByDistance = PaintAutoPlayByStroke = PaintAutoPlayBackward = 0;
  PaintAutoType = PaintAutoDirection = PaintAutoUser = PaintAutoImage = 0;
  PaintAutoRandom.Value = 2000;
  PaintAutoWriteOn.Value = 1;
}

// resetRemaining has to run last, because it captures the brush sets from what the groups leave
// behind.
void PaintResetAll() {
  confirm();
  p_resetBrushValues();
  p_resetMediumFilter();
  p_resetShowMask();
  p_resetRoll();
  p_resetFill();
  p_resetLineShape();
  p_resetAutoPaint();
  resetRemaining();
}

void PaintResetCanvasConfirm() {
  confirm();
  resetCanvasGroups();
  reselectAndPrepare();
}

// The auto-paint group runs before the brush is reselected and the buffers prepared, so both steps
// see the finished settings. The fill and geometry forms keep the same order.
void PaintResetAutoConfirm() {
  confirm();
  resetCanvasGroups();
  p_resetAutoPaint();
  reselectAndPrepare();
}

void PaintResetFillConfirm() {
  confirm();
  resetCanvasGroups();
  p_resetFill();
  reselectAndPrepare();
}

void PaintResetGeomConfirm() {
  confirm();
  resetCanvasGroups();
  p_resetLineShape();
  reselectAndPrepare();
}

// Leaves the brush, mask and filter settings alone, unlike the other rows. With no roll applied
// the call returns at once.
void PaintResetRollConfirm() {
  confirm();
  PaintResetRollFrame();
}
