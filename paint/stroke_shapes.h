// Stroke shapes: copies of a stroke's points keyed at frames, in a list ordered by frame. The
// stroke's "shape"/"n" channel gives at every frame the number (from 1) of the shape shown; a
// fractional value shows a blend of two shapes, or of four with the cubic blend.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// Frames match, and a shape number matches a whole number, within this.
constexpr float PaintShapeTolerance = 0.0001f;

PaintShape* p_allocateShape(int32_t count, uint8_t pointSize, uint8_t pointType, float frame,
                            const char* name);
void p_disposeShape(PaintShape** shape);
// The address of array `which` of the shape: 0 points, 1 left tangents, 2 right tangents,
// 3 automatic-continuity entries.
void** p_shapeArray(PaintShape* shape, int which);
void p_disposeAllShapes(PaintShape** list);
// Copies up to the first shape that cannot be copied (no memory, or no points).
PaintShape* p_copyAllShapes(PaintShape* list);
int32_t p_countShapes(PaintShape* list);
int32_t p_checkShapeNum(PaintStroke* stroke);
void p_moveAllShapes(PaintShape* list, float dx, float dy);

PaintShape* p_findShapeAtFrame(PaintShape* list, float frame);
void p_getShapeFrameRange(PaintShape* list, float* first, float* last);
PaintShape* p_lastShape(PaintShape* list);
PaintShape* p_getShapeAt(int32_t number, PaintShape* list);
int32_t p_getShapeNumber(PaintShape* list, PaintShape* shape);
void p_renumberShapeKeys(ChannelStruct* channel, float from, float delta);
void p_loadShape(PaintStroke* stroke, PaintShape* shape);

void p_addShape(PaintStroke* stroke, float frame);
void p_deleteShape(PaintStroke* stroke, float frame);
float p_nextShape(PaintStroke* stroke, float frame);
float p_previousShape(PaintStroke* stroke, float frame);

void p_evalShape(PaintStroke* list, float frame);
// A new float array of `wanted` points of the shape's point size, each of its points repeated;
// null (with a message) when the shape already has as many points.
float* p_getPaddedPoints(PaintShape* shape, const void* points, int32_t wanted);
// The blend of four shapes at fraction t: the point count, with four new arrays in *points..;
// 0 and no arrays when it cannot be made.
int32_t p_interpolateShapes(int32_t interp, PaintShape* p0, PaintShape* p1, PaintShape* p2,
                            PaintShape* p3, float t, float** points, float** left, float** right,
                            float** autoContinuity);
void p_blendPointsLinear(const float* a, const float* b, float* result, int32_t count, float t);
void p_blendPointsCatmullRom(const float* a0, const float* a1, const float* a2, const float* a3,
                             float* result, int32_t count, float t);

void p_addShapePointToAllShapes(PaintStroke* stroke, int32_t index, int32_t tangentsFromBefore);
void p_deleteShapePointFromAllShapes(PaintStroke* stroke, int32_t index);

void p_findShapeTangent(PaintStroke* stroke);
void p_findShapeOnePointTangent(PaintStroke* stroke, int32_t index);
void p_initShapeAutoContinuity(PaintStroke* stroke, int32_t count);
