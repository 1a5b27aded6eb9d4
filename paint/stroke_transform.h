// Geometry on a stroke's stored points: moving points by a delta, the automatic tangents of a
// point and the stroke's bounding box.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// Adds (dx, dy) to the first two values of count points spaced pointSize floats apart.
void p_addPointDelta(float* points, float dx, float dy, int32_t count, int32_t pointSize);
// The automatic tangents of point `index` when its automatic flag is set (the first value of
// its continuity entry; the second is the mode). Neighbours wrap; with open ends the first
// point is a start and the last an end. Only x and y of the tangents are written.
void p_findOnePointTangent(float* points, float* left, float* right, float* autoContinuity,
                           int32_t count, int32_t pointSize, int32_t index, int32_t openEnds);
// Recomputes the bounding box in the stroke's point coordinates: 0, 0, 0, 0 without points,
// the empty box (10000, 10000, -10000, -10000) when it cannot be measured.
void p_findOneStrokeBBox(PaintStroke* stroke);
