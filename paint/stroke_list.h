// Stroke records and lists: creating, copying and freeing strokes, their point arrays, names,
// counting and lookup, the list order, removal into the geometry undo; and the selected and
// hidden flags with the choice of a stroke by number and the editing of single points.
//
// A list is named by its first stroke (null is the empty list), doubly linked in drawing order;
// operations that can change the first stroke take the address of the list head.
#pragma once

#include <cstdint>

#include "paint/stroke.h"
#include "paint/stroke_args.h"

// The geometry menu's strokes, the cut-paste menu's strokes, the list being edited (one of the
// two while geometry mode is on, else null) and the stroke being edited (a member of
// paintStrokes, or null).
extern PaintStroke* paintGeometryStrokes;
extern PaintStroke* paintCutPasteStrokes;
extern PaintStroke* paintStrokes;
extern PaintStroke* currentPaintStroke;
// 0 outside geometry mode, 1 in the geometry menu, 2 in the cut-paste menu.
extern int32_t paintGeometryMenu;

// Records.
PaintStroke* p_allocateStroke(uint8_t pointSize, uint8_t pointType);
PaintStroke* p_createStroke(int32_t type, int32_t drawType, int32_t count, uint32_t colour1,
                            uint32_t colour2, uint32_t colour3, const char* name,
                            const char* pasteName, const char* correctName,
                            const char* pastePrefixName, uint8_t pointSize, uint8_t pointType);
PaintStroke* p_addStroke(PaintStroke** list, int32_t type, int32_t drawType, int32_t count,
                         uint32_t colour1, uint32_t colour2, uint32_t colour3,
                         const char* pasteName, const char* correctName);
PaintStroke* p_duplicateStroke(PaintStroke** list, PaintStroke* stroke, const char* name,
                               int32_t withShapes);
PaintStroke* p_copyOneStroke(PaintStroke** list, PaintStroke* stroke);
PaintStroke* p_copyAllStrokes(PaintStroke* list);
void p_disposeStroke(PaintStroke** stroke);
// Mode 1 hands the whole list to the geometry undo; any other mode frees it.
void p_disposeAllStrokes(PaintStroke** list, int32_t mode);

// Points.
void* p_newStrokeData(int32_t count, uint8_t pointSize, uint8_t pointType);
// The address of array `which` of the stroke: 0 points, 1 left tangents, 2 right tangents,
// 3 automatic-continuity entries.
void** p_strokeArray(PaintStroke* stroke, int which);
// A new array holding the first count points of the given one; null for a null array, a count
// below 1 or no memory.
void* p_copyPointArray(const void* points, int32_t count, uint8_t pointSize, uint8_t pointType);
int32_t p_reallocStrokeData(PaintStroke* stroke, int32_t count);
void p_addStrokeShortPoint(PaintStroke* stroke, int16_t a, int16_t b, int16_t c, int16_t d);
void p_getStrokeShortPoint(PaintStroke* stroke, int32_t number, int16_t* a, int16_t* b,
                           int16_t* c, int16_t* d);
int32_t p_countStrokePoints(PaintStroke* list);
float p_getStrokePathLength(PaintStroke* list, int32_t stop, float limit, int32_t* samples);
int32_t p_getUserMaxSamples(PaintStroke* list, int32_t byLength, float fraction);

// Counting and lookup.
int32_t p_countStrokes(PaintStroke* list, int32_t withHidden);
int32_t p_getStrokeNumber(PaintStroke* list, PaintStroke* stroke, int32_t withHidden);
int32_t p_strokeInList(PaintStroke* list, PaintStroke* stroke);
int32_t p_strokePasteNameInList(PaintStroke* list, const char* pasteName);

void p_setStrokeNames(PaintStroke* list);

// Order and removal; each changes nothing for a stroke that is not a member of the list.
void p_deleteStroke(PaintStroke** list, PaintStroke* stroke);
void p_deleteSelectedStroke(PaintStroke** list);
void p_popStroke(PaintStroke** list, PaintStroke* stroke);
void p_pushStroke(PaintStroke** list, PaintStroke* stroke);

// List steps; none tests membership.
void p_unlinkStroke(PaintStroke** list, PaintStroke* stroke);
void p_appendStroke(PaintStroke** list, PaintStroke* stroke);
void p_prependStroke(PaintStroke** list, PaintStroke* stroke);

// Selection and hiding.
void p_updateStrokeArgs(int32_t selectedOnly, PaintStroke* list, const PaintStrokeArgs* args);
void p_selectAllUnhiddenStrokes(PaintStroke* list);
void p_selectNoneStroke(PaintStroke* list);
void p_hideSelectedStrokes(PaintStroke* list);
void p_hideUnselectedStrokes(PaintStroke* list);
void p_unhideStrokes(PaintStroke* list);
void p_selectCurrentStroke(PaintStroke* list, PaintStroke* stroke);
void p_selectLastStroke(PaintStroke* list);
int32_t p_selectedStrokes(PaintStroke* list);
int32_t p_anySelectedStroke(PaintStroke* list);
PaintStroke* p_getFirstSelectedStroke(PaintStroke* list, int32_t type, int32_t anyType);
PaintStroke* p_selectStroke(PaintStroke* list, int32_t number);

// Single points (index from 0), in all four arrays.
void p_deleteStrokePoint(PaintStroke* stroke, int32_t index);
void p_copyStrokePoint(PaintStroke* stroke, int32_t index);
