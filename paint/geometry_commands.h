// The geometry and cut-paste menus' commands on the working list as a whole: delete, select,
// hide, keep a copy and bring it back, the shape keys of the selected strokes; and placing the
// current paste on the canvas or into the palette area.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// The kept copies of the geometry and of the cut-paste list (keep and restore), initially empty.
extern PaintStroke* savePaintGeometryStrokes;
extern PaintStroke* savePaintCutPasteStrokes;

// Menu actions on paintStrokes; each does nothing with an empty list except the restore and
// the shape-key add and delete (which still rebuild the channel view and redraw) and the paste.
// Delete the selected strokes (all of them with the all toggle) into the geometry undo; the
// first remaining stroke becomes the selected and current one.
void p_deleteGeometry();
// Every unhidden stroke selected with the all toggle, else none.
void p_selectGeometry();
void p_selectAllGeometry();
void p_selectNoneGeometry();
void p_hideSelectedGeometry();
void p_hideUnselectedGeometry();
void p_unhideGeometry();
// Keep a copy of the list (with the pastes in the cut-paste menu), or append a copy of the kept
// list each time.
void p_saveGeometry();
void p_restoreGeometry();
// Key or delete the shape of every selected stroke at the current frame.
void p_addGeometryShape();
void p_deleteGeometryShape();
// The current frame steps to the previous or next shape key of each selected stroke in turn,
// kept within 1 .. PaintFramesNumeric.
void p_previousGeometryShape();
void p_nextGeometryShape();
// The frame after stepping from `frame` to the next (next 1) or previous shape key of each
// selected stroke of the list in turn, each within 1 .. PaintFramesNumeric; each stroke's
// "shape" channel becomes the channel editor's current one.
int32_t p_stepShapeFrames(PaintStroke* list, int32_t frame, int32_t next);
// Waits for a press: on the canvas image a paste stroke of the current paste is created there,
// in the palette area the paste is placed into the palette; elsewhere nothing.
void p_pasteGeometry();

// Placing the current paste into the palette area (screen coordinates, inclusive): the paste's
// image for the frame before the current one follows the pen over the area while the pen is
// down; when it is lifted the area is read into the palette picture (24 bits from byte 1024 of
// Palette) and PaletteModified is set. Nothing without a current paste or such an image.
// p_paintPasteInArea is the colour-index form (front plane, z-buffer plane as scratch, the
// palette window made current); p_graphicsPasteInArea the double-buffered form of RGB graphics
// (the caller has made the palette's window current).
void p_paintPasteInArea(int16_t left, int16_t right, int16_t bottom, int16_t top);
void p_graphicsPasteInArea(int16_t left, int16_t right, int16_t bottom, int16_t top);
