/*
 * Writes a changed setting into paintStrokes through three layers: p_updateStroke decides whether
 * to edit and redraws, p_updateStrokeModel recomputes what the setting affects, and
 * p_doUpdateStroke takes snapshots and then applies the value. Snapshots must come first, as
 * p_undoStroke swaps them back in.
 */
#include "paint/stroke_update.h"

#include "paint/canvas_dispatch.h"
#include "paint/entry.h"
#include "paint/geometry.h"
#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/modes.h"
#include "paint/stroke_args.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_list.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_transform.h"
#include "paint/stroke_undo.h"

void p_doUpdateStroke(int32_t code, int32_t selectedOnly) {
  // Old snapshots are cleared over the whole list, selected or not, so that undo swaps only the
  // strokes of this change.
  p_clearSaveStrokeState(paintStrokes);
  for (PaintStroke* s = paintStrokes; s; s = s->next)
    if (!selectedOnly || s->selected == 1) p_saveStrokeState(s);
  PaintStrokeArgs args{};
  p_loadStrokeArgs(&args);
  // Set after the load, so that the load cannot overwrite it.
  args.code = code;
  p_updateStrokeArgs(selectedOnly, paintStrokes, &args);
}

void p_updateStrokeModel(int32_t code, int32_t selectedOnly) {
  if (!paintStrokes || (selectedOnly == 1 && !p_selectedStrokes(paintStrokes))) return;
  p_doUpdateStroke(code, selectedOnly);
  switch (code) {
    case 2: case 5: case 37: case 42: case 51: case 52: case 53: case 54: case 55: case 62:
    case 65: case 66: case 67: case 68: case 70: case 71: case 72: case 73: case 74:
      p_findAllStrokeBBox(paintStrokes);
      break;
    case 43:
      for (PaintStroke* s = paintStrokes; s; s = s->next) {
        if (selectedOnly == 1 && s->selected != 1) continue;
        // Continuity entries are set up before the tangents that read them, and the boxes follow
        // last because curve outlines depend on the tangents.
        p_initStrokeAutoContinuity(s, s->pointCount);
        p_findOneStrokeTangent(s);
        p_initShapeAutoContinuity(s, s->pointCount);
        p_findShapeTangent(s);
      }
      p_findAllStrokeBBox(paintStrokes);
      break;
    case 45:
      p_findAllStrokeBBox(paintStrokes);
      p_evalShape(paintStrokes, float(PaintFrameNumeric.Value));
      break;
    case 77:
      // No separate box pass is needed, because p_resetOneStrokeCenter refreshes the box of each
      // stroke it handles.
      p_resetStrokeCenter(paintStrokes, selectedOnly);
      break;
    default:
      break;
  }
}

void p_updateStroke(int32_t code, int32_t editOnly, int32_t selectedOnly, int32_t redrawMenus) {
  if (paintStrokes && (editOnly == 0 || paintGeometryEditType == 2) &&
      (selectedOnly == 0 || p_selectedStrokes(paintStrokes) == 1)) {
    p_updateStrokeModel(code, selectedOnly);
    p_displayGeometry(p_geometryRegenMode(), 1, redrawMenus, 1);
  } else if (p_anyBackgroundStroke(paintGeometryStrokes, paintCutPasteStrokes, paintGeometryPrefAllObjects,
                                   paintGeometryMenu) == 1) {
    p_displayGeometry(p_geometryRegenMode(), 1, redrawMenus, 1);
  }
}
