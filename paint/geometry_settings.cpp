/*
 * Carries changed rows of the geometry menu into strokes and keeps dependent rows, the control
 * display and the selection title in step. A typical callback runs with the live setting already
 * changed and hands p_updateStroke a code naming that setting, but only while PaintMenu is 1.
 * Settings shown by two rows, or derived from several, are worked out first so that the strokes
 * receive the final value. The all toggle, the selection counter and the edit type depend on one
 * another: selecting all needs edit type 2 or 3 and a non-empty list.
 */
#include "paint/geometry_settings.h"

#include <cstdio>
#include <initializer_list>

#include "base/error.h"
#include "paint/canvas.h"
#include "paint/canvas_dispatch.h"
#include "paint/controls.h"
#include "paint/geometry.h"
#include "paint/geometry_commands.h"
#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/modes.h"
#include "paint/paste_image.h"
#include "paint/stroke_args.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_update.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"

int32_t paintGeometryEditSubType = 0;

namespace {

// The setting of a row callback into the selected strokes, in the Edit pointer mode only.
void rowToStrokes(int32_t code) {
  if (PaintMenu == 1) p_updateStroke(code, 1, 1, 1);
}

// The live settings with the code written into the list (selected strokes only with 1).
void writeArgs(int32_t code, int32_t selectedOnly, PaintStroke* list) {
  if (!list) return;
  PaintStrokeArgs args{};
  p_loadStrokeArgs(&args);
  args.code = code;
  p_updateStrokeArgs(selectedOnly, list, &args);
}

// Drop-shadow row value to the paste's auxiliary draw type.
int32_t pasteAuxDrawType(int32_t dropShadow, int32_t extrude) {
  // Only the third shadow kind looks at the extrude colour: kind 3 gives 6 with it and 5 without.
  // A value outside 1 to 4 means no auxiliary drawing.
  switch (dropShadow) {
    case 1: return 1;
    case 2: return 3;
    case 3: return extrude == 1 ? 6 : 5;
    case 4: return 7;
    default: return 0;
  }
}

}  // namespace

void p_updateBrushSizeSource() { rowToStrokes(10); }
void p_updateBrushRateSource() { rowToStrokes(11); }
void p_updateBrushPressureSource() { rowToStrokes(12); }
void p_updateBrushNoiseSource() {}  // strokes keep no noise source
void p_updateBrushJitterSource() { rowToStrokes(14); }
void p_updateBrushDirectionSource() { rowToStrokes(15); }
void p_updateBrushRollSource() { rowToStrokes(16); }
void p_updateBrushColourSource() { rowToStrokes(17); }

void p_updateGeometryDrawType() {
  if (PaintMenu != 1) return;
  // Two rows show one setting, the line row counting one lower: draw types 1 and 2 appear there as
  // 0 and 1. Other draw types have no line equivalent and leave that row alone.
  if (paintGeometryDrawType == 1 || paintGeometryDrawType == 2) paintLineGeometryDrawType = paintGeometryDrawType - 1;
  p_updateStroke(37, 1, 1, 1);
}

void p_updateLineGeometryDrawType() {
  if (PaintMenu != 1) return;
  paintGeometryDrawType = paintLineGeometryDrawType + 1;
  p_updateStroke(37, 1, 1, 1);
}

void p_updateGeometryPasteBlendType() { rowToStrokes(48); }
void p_updateGeometryFillColourSpace() { rowToStrokes(49); }
void p_updateGeometryFillChannel() { rowToStrokes(50); }
void p_updateGeometryInterpType() { rowToStrokes(43); }
void p_updateGeometryGradient() { rowToStrokes(70); }

void p_updateGeometryAuxDrawType() {
  if (PaintMenu != 1) return;
  // The same field means something different for each type, so it is derived afresh from the rows
  // of the current one; types other than 5 and 6 reset it to 0.
  switch (paintGeometryType) {
    case 5:
      paintGeometryAuxDrawType = paintGeometryOpenPoly == 1 ? 2 : 0;
      break;
    case 6:
      paintGeometryAuxDrawType = pasteAuxDrawType(paintGeometryDropShadow, paintGeometryExtrudeColour);
      if (paintGeometryDropShadow >= 1 && paintGeometryDropShadow <= 4) {
        // A shadow or extrusion is drawn with the plain blend: the selected pastes take it first.
        paintGeometryPasteBlendType = 0;
        writeArgs(48, 1, paintStrokes);
      }
      MenuUpdate(&paintGeometryDropShadow, 1);
      break;
    default:
      paintGeometryAuxDrawType = 0;
      break;
  }
  p_updateStroke(42, 1, 1, 1);
}

// While a geometry or cut-paste menu is shown its list is the working list; the saved head is
// only brought up to date when the menu is left, and may name a stroke deleted since.
void p_updateGeometryShapeInterpType() {
  // Each stroke of both lists takes this setting, selected or not, and whichever menu is shown. An
  // empty list is skipped in writeArgs.
  writeArgs(45, 0, paintGeometryMenu == 1 ? paintStrokes : paintGeometryStrokes);
  writeArgs(45, 0, paintGeometryMenu == 2 ? paintStrokes : paintCutPasteStrokes);
}

void p_updateGeometryEditType() {
  if (PaintMenu != 1) return;
  switch (paintGeometryEditType) {
    case 2:
      paintSubMenu = paintGeometryEditSubType == 1 ? 1 : 0;
      // Controls are redrawn only when the display kind changes. The transform handle is placed
      // first, because drawing the controls uses its position.
      if (currentShowPoint != 3) {
        currentShowPoint = 3;
        p_setCurrentTransform(currentPaintStroke);
        p_updateStrokeControls(currentPaintStroke, 1, 1);
      }
      break;
    case 3:
      if (currentShowPoint != 4) {
        currentShowPoint = 4;
        p_updateStrokeControls(paintStrokes, 1, 1);
      }
      if (paintSubMenu == 1) paintSubMenu = 0;
      break;
    default:
      if (currentShowPoint != 0) {
        currentShowPoint = 0;
        p_updateStrokeControls(paintStrokes, 1, 1);
      }
      if (paintSubMenu == 1) paintSubMenu = 0;
      // The other edit types don't work on a selection of all, so the toggle is dropped with it.
      if (paintGeometryAll) p_setGeometrySelectAll(0, 1);
      break;
  }
  MenuDisplay();
  p_paintUpdateMenu(currentPaintStroke);
}

void p_changeGeometryDisplayType() {
  // With regen on, p_geometryRegenMode already draws in mode 2 whatever the display type, so
  // choosing type 2 changes nothing on the canvas.
  if (paintGeometryDisplayType == 2 && paintGeometryRegen == 0) p_displayGeometry(2, 1, 0, 0);
}

void p_updateGeometryPixelRatio() {
  p_changePixelRatio(paintGeometryPixelRatio);
  if (PaintMenu == 1) p_displayGeometry(p_geometryRegenMode(), 1, 0, 1);
}

void PaintGeometrySelectAllChange() {
  if (!paintGeometryAll) {
    p_selectNoneGeometry();
  } else if ((paintGeometryEditType == 2 || paintGeometryEditType == 3) && paintStrokes) {
    // The menu has already flipped the toggle when this runs. If all can't be selected, the branch
    // below flips it back and redraws its row.
    p_selectAllGeometry();
  } else {
    paintGeometryAll = 0;
    MenuUpdate(&paintGeometryAll, 1);
  }
  MenuUpdate(&paintGeometrySelectionNumeric, 1);
}

void p_setGeometrySelectAll(int32_t on, int32_t redrawCounter) {
  // Calling with the state already set does nothing, not even a redraw. Pass 0 or 1, as the value
  // is stored in the toggle and compared with it.
  if (on == paintGeometryAll) return;
  paintGeometryAll = on;
  if (on) p_selectAllGeometry();
  else p_selectNoneGeometry();
  MenuUpdate(&paintGeometryAll, 1);
  if (redrawCounter) MenuUpdate(&paintGeometrySelectionNumeric, 1);
}

void p_geometrySelectionTitle(char* title, int32_t size) {
  // A count is shown only with a current stroke in a non-empty list; otherwise the title reads
  // None. The all toggle takes precedence over the number, so 3 appears as "3 Selected" only while
  // it is off.
  if (paintStrokes && currentPaintStroke && p_countStrokes(paintStrokes, 0) > 0) {
    if (paintGeometryAll) std::snprintf(title, size_t(size), "     All");
    else std::snprintf(title, size_t(size), "%d Selected", paintGeometrySelectionNumeric.Value);
  } else {
    std::snprintf(title, size_t(size), "   None");
  }
}

void PaintGeometrySelectionDisplay() {
  char title[MenuTitleSize];
  p_geometrySelectionTitle(title, MenuTitleSize);
  MenuDrawItemTitle(title);
}

void p_resetTransformSEFrameGeometry() {
  if (PaintMenu != 1) return;
  // Pastes also carry an origin of their own, which the transform rows below don't cover, so it is
  // reset stroke by stroke.
  for (PaintStroke* s = paintStrokes; s; s = s->next)
    if (s->selected == 1 && s->type == 6) p_resetPasteOrigin(s);
  paintGeometryTransformTXNumeric.FloatValue = 0.0f;
  paintGeometryTransformTYNumeric.FloatValue = 0.0f;
  paintGeometryTransformSXNumeric.FloatValue = 1.0f;
  paintGeometryTransformSYNumeric.FloatValue = 1.0f;
  paintGeometryTransformRZNumeric.FloatValue = 0.0f;
  for (NumericRecord* n : {&paintGeometryTransformTXNumeric, &paintGeometryTransformTYNumeric,
                           &paintGeometryTransformSXNumeric, &paintGeometryTransformSYNumeric,
                           &paintGeometryTransformRZNumeric})
    MenuUpdate(n, 1);
  // The live rows must hold their neutral values, no shift or rotation and scale 1, before this
  // call passes them to the strokes.
  p_updateStrokeModel(46, 1);
  // The same order applies to the frame range: 1 and 90000 are set first, then sent with the codes
  // that follow. The canvas is redrawn once, after the last of them.
  paintGeometryStartFrameNumeric.Value = 1;
  paintGeometryEndFrameNumeric.Value = 90000;
  p_updateStrokeModel(56, 1);
  p_updateStrokeModel(57, 1);
  p_updateStrokeModel(77, 1);
  MenuUpdate(&paintGeometryStartFrameNumeric, 1);
  MenuUpdate(&paintGeometryEndFrameNumeric, 1);
  p_displayGeometry(p_geometryRegenMode(), 1, 0, 1);
}

void p_resetTransformSEFrameGeometryConfirm() {
  if (!MenuCheckConfirm(nullptr)) Error(10);
  p_resetTransformSEFrameGeometry();
}
