/*
 * Holds the ranges and starting values of the paint attribute fields and turns their change events
 * into stroke or brush updates. A handler first looks at the reason and the page shown: a drag
 * step may draw a temporary result, while a release or typed entry applies the value through
 * p_updateStroke, PaintSetRate or PaintPrepareOrDefer. The values travel in the shared numeric
 * records, not as arguments, so a record must hold the wanted number when the update runs. Live
 * edits also share a background pointer and a fetched flag, filled at the first call of a drag and
 * cleared at its release. Selection stepping at the end changes which stroke the fields describe.
 */
#include "paint/controls.h"

#include "paint/brush_library.h"
#include "paint/brushes.h"
#include "paint/canvas.h"
#include "paint/canvas_dispatch.h"
#include "paint/geometry.h"
#include "paint/geometry_commands.h"
#include "paint/geometry_create.h"
#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/geometry_settings.h"
#include "paint/modes.h"
#include "paint/runs.h"
#include "paint/stroke_args.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_undo.h"
#include "paint/stroke_update.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"

NumericRecord BrushSizeNumeric = {{100}, {1}, {512}, 1};
NumericRecord BrushRateNumeric = {{90}, {1}, {100}, 1};
NumericRecord BrushPressureNumeric = {{100}, {0}, {100}, 1};
NumericRecord BrushNoiseNumeric = {{100}, {0}, {100}, 1};
NumericRecord BrushJitterNumeric = {{100}, {0}, {100}, 1};
NumericRecord BrushDirectionNumeric = {{100}, {0}, {100}, 1};
NumericRecord BrushRollNumeric = {{100}, {0}, {100}, 1};
NumericRecord BrushColorNumeric = {{100}, {0}, {100}, 1};
NumericRecord PaintMaskNumeric = {{100}, {0}, {100}, 1};
NumericRecord FillRangeNumeric = {{50}, {1}, {256}, 1};
NumericRecord FillSoftnessNumeric = {{100}, {0}, {100}, 1};

// These records are set through their float members, unlike the brush records above, which are
// read through the integer Value; code using a record must pick the matching members.
NumericRecord paintGeometryTransformTXNumeric = {{.FloatValue = 0}, {.FloatMin = -10000}, {.FloatMax = 10000}, 1};
NumericRecord paintGeometryTransformTYNumeric = {{.FloatValue = 0}, {.FloatMin = -10000}, {.FloatMax = 10000}, 1};
NumericRecord paintGeometryTransformRZNumeric = {{.FloatValue = 0}, {.FloatMin = -10000}, {.FloatMax = 10000}, 1};
NumericRecord paintGeometryTransformSXNumeric = {{.FloatValue = 1}, {.FloatMin = -10000}, {.FloatMax = 10000}, 0.01f};
NumericRecord paintGeometryTransformSYNumeric = {{.FloatValue = 1}, {.FloatMin = -10000}, {.FloatMax = 10000}, 0.01f};
NumericRecord paintGeometryShadScaleXNumeric = {{.FloatValue = 1}, {.FloatMin = -10000}, {.FloatMax = 10000}, 0.01f};
NumericRecord paintGeometryShadScaleYNumeric = {{.FloatValue = 1}, {.FloatMin = -10000}, {.FloatMax = 10000}, 0.01f};
NumericRecord paintGeometryWireWidthNumeric = {{2}, {1}, {255}, 1};
NumericRecord paintGeometryTextSizeNumeric = {{50}, {1}, {2000}, 1};
NumericRecord paintGeometryTextKernNumeric = {{0}, {-1000}, {1000}, 1};
NumericRecord paintGeometryTextItalizeNumeric = {{0}, {-60}, {60}, 1};
NumericRecord paintGeometryShadShearXNumeric = {{0}, {-1000}, {1000}, 1};
NumericRecord paintGeometryShadShearYNumeric = {{0}, {-1000}, {1000}, 1};
NumericRecord paintGeometryShadSoftnessNumeric = {{0}, {0}, {200}, 1};
NumericRecord paintGeometryShadColourNumeric = {{100}, {0}, {100}, 1};
NumericRecord paintGeometryEmbossOffsetNumeric = {{2}, {0}, {10}, 1};
NumericRecord paintGeometryEmbossLdirNumeric = {{1}, {0}, {7}, 1};
NumericRecord paintGeometryStartFrameNumeric = {{1}, {-90000}, {90000}, 1};
NumericRecord paintGeometryEndFrameNumeric = {{90000}, {-90000}, {90000}, 1};

uint8_t *PaintEditBackground = nullptr, *PaintMaskEditBackground = nullptr, *PaintColourEditBackground = nullptr;
int32_t PaintEditBackgroundFetched = 0, PaintMaskEditBackgroundFetched = 0, PaintColourEditBackgroundFetched = 0;

namespace {

// A typed entry (3) counts as a release, so it is applied at once without a drag before it.
bool released(int32_t reason) { return reason == 2 || reason == 3; }
bool graphicsPage() { return PaintMenu == 1; }

// Stroke editing on the graphics page with a stroke selected.
bool strokeEditing() {
  // The list pointer is tested first, so a null list ends the test before the selection is
  // searched.
  return paintStrokes && p_anySelectedStroke(paintStrokes) && graphicsPage() && paintGeometryEditType == 2;
}

// The flag, not the pointer, decides whether to fetch: in a drag of twenty steps the first call
// gets the buffer and the other nineteen draw over the same one.
void fetch(uint8_t*& background, int32_t& fetched) {
  if (fetched) return;
  p_getDestinationBuffer(&background);
  fetched = 1;
}

// The selected strokes take the live settings under `code` and are drawn over `background`.
void liveStrokes(int32_t code, uint8_t* background, bool redraw = true) {
  PaintStrokeArgs args{};
  p_loadStrokeArgs(&args);
  // Set after the load, so that the update sees this code whatever the load left in the field.
  args.code = code;
  p_updateStrokeArgs(1, paintStrokes, &args);
  // Without a redraw the strokes still take the new settings; only the drawing is left out.
  if (redraw)
    p_updateScreenStroke(paintStrokes, paintGeometryDisplayType, 0, 1, background, paintGeometryPrefControlPoints,
                         paintGeometryPrefTangentPoints);
}

// A brush value reaching the selected strokes on release, on the graphics page.
void brushValueReleased(int32_t reason, int32_t code) {
  if (released(reason) && graphicsPage()) p_updateStroke(code, 1, 1, 0);
}

// The release of a live edit: the value for good in the selected strokes on the graphics page,
// else the brush buffers rebuilt; the next drag fetches its background again.
void liveEditReleased(int32_t code, int32_t& fetched) {
  if (graphicsPage())
    p_updateStroke(code, 1, 1, 0);
  else
    PaintPrepareOrDefer();
  fetched = 0;
}

// Stricter than brushValueReleased: being on the graphics page is not enough, a stroke must be
// selected in stroke edit mode. Drag steps do nothing.
void fillReleased(int32_t reason, int32_t code) {
  if (released(reason) && strokeEditing()) p_updateStroke(code, 1, 1, 0);
}

// The stroke with the selection's number made current and its settings shown.
PaintStroke* selectByNumber() {
  // A reference, so the clamp changes the shared record and the field agrees with the stroke
  // picked: with Max 5, a value of 7 becomes 5.
  NumericRecord& sel = paintGeometrySelectionNumeric;
  if (sel.Value < sel.Min) sel.Value = sel.Min;
  if (sel.Value > sel.Max) sel.Value = sel.Max;
  return p_selectStroke(paintStrokes, sel.Value);
}

// Does nothing unless select-all is on, so an ordinary selection is not dropped here.
void leaveSelectAll() {
  if (!paintGeometryAll) return;
  paintGeometryAll = 0;
  p_selectNoneGeometry();
}

void stepSelection(int32_t step) {
  if (!paintStrokes) return;
  // An empty list must stop here, as the wrap below needs at least one stroke to land on.
  const int32_t n = p_countStrokes(paintStrokes, 0);
  if (n <= 0) return;
  leaveSelectAll();
  NumericRecord& sel = paintGeometrySelectionNumeric;
  sel.Max = n;
  int32_t v = sel.Value + step;
  // With five strokes, 5 + 1 = 6 wraps to 1 and 1 - 1 = 0 wraps to 5. A number left over from a
  // longer list, say 9 stepped down to 8, also goes to 1.
  if (v < 1) v = n;
  if (v > n) v = 1;
  sel.Value = v;
  if (paintGeometryEditType != 2) {
    paintGeometryEditType = 2;
    p_updateGeometryEditType();
  }
  PaintStroke* stroke = selectByNumber();
  if (!stroke) return;
  MenuUpdate(&sel, 1);
  p_paintUpdateMenu(stroke);
  p_updateStrokeControls(paintStrokes, paintGeometryPrefControlPoints, paintGeometryPrefTangentPoints);
  // Swapped only after the stroke controls are updated, so that the front buffer gets them.
  if (GraphicsRGB) swapbuffers();
  p_setCurrentTransform(stroke);
  p_updateGeometryAnimation();
}

}  // namespace

void BrushSizeChanged(int32_t reason) {
  if (!released(reason)) return;
  if (PaintMenu == 0) {
    PaintSetRate(0);
  } else if (graphicsPage()) {
    // p_updateStroke takes no size argument, so the record lends it the size converted for the
    // current zoom, cut to a whole number, and gets the user's own number back afterwards. Leaving
    // out the restore would change the field at each release.
    const int32_t size = BrushSizeNumeric.Value;
    BrushSizeNumeric.Value = int32_t(p_worldToScreenBrushSize(PaintZoomNumeric.Value, float(size)));
    p_updateStroke(PaintChangeBrushSize, 1, 1, 0);
    BrushSizeNumeric.Value = size;
  }
}

void BrushRateChanged(int32_t reason) {
  if (!released(reason)) return;
  if (PaintMenu == 0) {
    // The current brush keeps the rate too, but only when its index is within the brush table; the
    // pointer rate is set either way.
    if (Brushes && PaintBrush >= 0 && PaintBrush < BrushesButton.count)
      Brushes[PaintBrush].value[1] = int16_t(BrushRateNumeric.Value);
    PaintSetRate(0);
  } else if (graphicsPage()) {
    p_updateStroke(PaintChangeBrushRate, 1, 1, 0);
  }
}

void BrushPressureChanged(int32_t reason) { brushValueReleased(reason, PaintChangeBrushPressure); }
void BrushJitterChanged(int32_t reason) { brushValueReleased(reason, PaintChangeBrushJitter); }
void BrushDirectionChanged(int32_t reason) { brushValueReleased(reason, PaintChangeBrushDirection); }
void BrushRollChanged(int32_t reason) { brushValueReleased(reason, PaintChangeBrushRoll); }

void BrushColorChanged(int32_t reason) {
  // On the graphics page even a release is ignored without stroke editing. Elsewhere drag steps
  // have no effect and the release rebuilds the brush buffers.
  if (graphicsPage()) {
    if (!strokeEditing()) return;
    fetch(PaintColourEditBackground, PaintColourEditBackgroundFetched);
  }
  if (released(reason)) {
    liveEditReleased(PaintChangeBrushColour, PaintColourEditBackgroundFetched);
    return;
  }
  if (graphicsPage())
    liveStrokes(PaintChangeBrushColour, PaintColourEditBackground,
                GraphicsRGB || paintGeometryDisplayType == 2);
}

void PaintMaskNumericChanged(int32_t reason) {
  // Unlike the colour control, this needs no selected stroke to fetch or to run the release; only
  // the live drawing below asks for stroke editing.
  if (graphicsPage()) fetch(PaintMaskEditBackground, PaintMaskEditBackgroundFetched);
  if (released(reason)) {
    // Fetched again for the next drag: the mask mode or the mask view may change between drags.
    liveEditReleased(PaintChangeMask, PaintMaskEditBackgroundFetched);
    return;
  }
  if (strokeEditing()) liveStrokes(PaintChangeMask, PaintMaskEditBackground);
}

void PaintStrokeNumericChanged(int32_t reason, int32_t code) {
  if (!strokeEditing()) return;
  fetch(PaintEditBackground, PaintEditBackgroundFetched);
  if (reason == 0) {
    // Older saved states are cleared first, so that the release puts back only the strokes
    // selected when this edit began.
    p_clearSaveStrokeState(paintStrokes);
    for (PaintStroke* s = paintStrokes; s; s = s->next)
      if (s->selected) p_saveStrokeState(s);
  }
  if (released(reason)) {
    // The undo must come before the update. If a text size of 50 is dragged to 80, the strokes
    // already carry 80; they go back to 50 first, and the update then makes the change from the
    // original state.
    p_undoStroke(&paintStrokes);
    p_updateStroke(code, 1, 1, 0);
    PaintEditBackgroundFetched = 0;
    return;
  }
  liveStrokes(code, PaintEditBackground);
}

void FillRangeChanged(int32_t reason) { fillReleased(reason, PaintChangeFillRange); }
void FillSoftnessChanged(int32_t reason) { fillReleased(reason, PaintChangeFillSoftness); }

void paintGeometrySelectionChanged(int32_t reason) {
  leaveSelectAll();
  PaintStroke* stroke = p_selectStroke(paintStrokes, paintGeometrySelectionNumeric.Value);
  // The transform and the animation are brought up to date only on release; a drag step just
  // refreshes the menu and the picture. Unlike the step buttons, this leaves the edit type alone.
  if (released(reason)) {
    if (!stroke) return;
    p_setCurrentTransform(stroke);
    p_paintUpdateMenu(stroke);
    p_updateGeometryAnimation();
    p_displayGeometry(p_geometryRegenMode(), 1, 0, 1);
    return;
  }
  p_paintUpdateMenu(stroke);
  p_displayGeometry(p_geometryRegenMode(), 1, 0, 0);
  if (GraphicsRGB) swapbuffers();
}

void PaintDecSelection() { stepSelection(-1); }
void PaintIncSelection() { stepSelection(1); }
