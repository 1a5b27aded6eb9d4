// Geometry on a stroke's stored points, before its transform: moving points, tangents and
// shapes, moving a stroke through its translation channels, the transform centre of each stroke
// type, the automatic tangents of curve points and the stroke's bounding box.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// Adds (dx, dy) to the first two values of count points spaced pointSize floats apart.
void p_addPointDelta(float* points, float dx, float dy, int32_t count, int32_t pointSize);
// Adds the delta to the points and the left and right tangents of a float stroke.
void p_moveStrokePoints(PaintStroke* stroke, float dx, float dy);
// Moves the points, the keys of the centre and gradient end channels and all shapes.
void p_moveOneStroke(PaintStroke* stroke, float dx, float dy);
// Adds the delta to the translation at the geometry frame; the points stay.
void p_translateOneStroke(PaintStroke* stroke, float dx, float dy);
void p_translateStrokes(PaintStroke* list, float dx, float dy, int32_t selectedOnly);
// The centre of the stroke's points by type; (0, 0) without points, nothing for null.
void p_calStrokeCenter(PaintStroke* stroke, float* x, float* y);
void p_setOneStrokeCenter(PaintStroke* stroke, float x, float y);
void p_findOneStrokeCenter(PaintStroke* stroke);
// Recentres the transform (keeping the picture in place under a non-square pixel ratio) and
// recomputes the bounding box.
void p_resetOneStrokeCenter(PaintStroke* stroke);
void p_resetStrokeCenter(PaintStroke* list, int32_t selectedOnly);
// The automatic tangents of point `index` of point `index` when its automatic flag is set (the first value of
// its continuity entry; the second is the mode). Neighbours wrap; with open ends the first
// point is a start and the last an end. Only x and y of the tangents are written.
void p_findOnePointTangent(float* points, float* left, float* right, float* autoContinuity,
                           int32_t count, int32_t pointSize, int32_t index, int32_t openEnds);
// Recomputes the bounding box in the stroke's point coordinates: 0, 0, 0, 0 without points,
// the empty box (10000, 10000, -10000, -10000) when it cannot be measured.
void p_findOneStrokeBBox(PaintStroke* stroke);
void p_findAllStrokeBBox(PaintStroke* list);
// Bezier curves (type 5, interpolation 3) get the automatic tangents of every point, open ends
// for open shapes; every other stroke has its tangents cleared.
void p_findOneStrokeTangent(PaintStroke* stroke);
