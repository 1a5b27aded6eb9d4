// Operations on whole stroke lists: the last stroke, the counters that name new strokes, the
// one-step geometry undo, scaling and recolouring, box tests, merging the geometry and paste
// lists and splitting them again, the parameter sets of mask and cut-out passes, tests over a
// list and the paste prefix.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

PaintStroke* p_lastStroke(PaintStroke* list);

// The counter of the active menu (paintGeometryMenu 1 or 2); outside both menus the count reads
// 0 and the other two do nothing.
void p_resetStrokeNameCount();
void p_incrementStrokeNameCount();
int32_t p_getStrokeNameCount();

// The geometry undo: strokes removed by the last deletion (or last undo), the serial of the
// first stroke of the group last deleted or brought back, and paintStrokeStateSaved (1 while the
// last undoable change was a change of saved stroke states).
void p_clearUndoBuffer();
// 1 while the canvas undo copies belong to the geometry page's last change, so that its undo
// swaps them too.
extern int32_t geometryUndoBufferValid;
// Frees what the undo held and makes the list (unlinked from any other) the strokes to bring
// back.
void p_setUndoStrokes(PaintStroke* list);
PaintStroke* p_getUndoStrokes();
void p_undoStroke(PaintStroke** list);

void p_scaleOneStroke(PaintStroke* stroke, float scaleX, float scaleY, float centreX,
                      float centreY, float offsetX, float offsetY);
void p_scaleAllStrokes(PaintStroke* list, float scaleX, float scaleY, float centreX,
                       float centreY, float offsetX, float offsetY);
void p_setSelectedStrokeColour(PaintStroke* list, uint32_t colour, int32_t selectedOnly);

// Inclusive integer boxes, first corner the lower one.
int32_t p_boxInBox(int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1, int32_t bx0, int32_t by0,
                   int32_t bx1, int32_t by1);
int32_t p_strokeInBox(PaintStroke* list, float x0, float y0, float x1, float y1,
                      int32_t selectedOnly);

void p_mergeStrokes(PaintStroke** result, PaintStroke* geometry, PaintStroke* paste);
void p_splitStrokes(PaintStroke* list, PaintStroke** geometry, PaintStroke** paste);

void p_setPaintBothParameters(PaintStroke* list, int32_t medium, int32_t filterOn,
                              int32_t pasteBlendType);
void p_unsetPaintBothParameters(PaintStroke* list);
void p_setCutParameters(PaintStroke* list, int32_t drawType, int32_t auxDrawType, int32_t medium,
                        int32_t filterOn, float brushColour, uint32_t colour,
                        int32_t drawTypeFlag);
void p_unsetCutParameters(PaintStroke* list, int32_t drawTypeFlag);

int32_t p_anyTransparentStroke(PaintStroke* list);
int32_t p_anyOutlineFuzzyStroke(PaintStroke* list);
int32_t p_anyGradientOrPasteStroke(PaintStroke* list);
int32_t p_anyNonWhiteStroke(PaintStroke* list);
// paintGeometryPrefAllObjects is the show-all flag callers pass.
int32_t p_anyBackgroundStroke(PaintStroke* geometry, PaintStroke* paste, int32_t showAll,
                              int32_t menu);

void p_setPastePrefixName(PaintStroke* list, const char* name);
