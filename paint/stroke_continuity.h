// Operations on the points of strokes for the geometry editor, the stroke reader and the paint
// file loaders: transform positions, the per-point automatic-continuity flags, the conversion
// of geometry primitives into auto-paint strokes, copying point arrays, rescaling strokes to
// another frame size and keeping the stroke name counter past names in use.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// Gives each stroke whose transform position is unset (both coordinates within 0.0001 of 0)
// its transform centre at the geometry frame.
void p_setStrokeDefaultTransformPosition(PaintStroke* list);
void p_setOneStrokeTransformPosition(PaintStroke* stroke, float x, float y);
void p_getOneStrokeTransformPosition(PaintStroke* stroke, float* x, float* y);

// Sets the flag and mode of the first count continuity entries of a float stroke to 1.0.
void p_initStrokeAutoContinuity(PaintStroke* stroke, int32_t count);
// Switches the automatic flag of one point of a float stroke between 0.0 and 1.0.
void p_toggleStrokeAutoTangent(PaintStroke* stroke, int32_t index);

// Replaces the result list by auto-paint strokes (16-bit points of quarter-pixel screen x, y,
// pressure and direction in degrees) made from the outlines of the selected strokes of the
// list, or of all of them while paintGeometryAll is set; one stroke per text character.
void p_doConvertPrimitiveToAutoPaint(PaintStroke* list, PaintStroke** result);

// Copies count points of pointSize values of pointType (0 float, 1 16-bit) into *target: into a
// new array with allocate 1, else into the array *target holds.
void p_copyDataPoints(const void* source, void** target, int32_t count, int32_t pointSize,
                      int32_t pointType, int32_t allocate);

// Maps the strokes recorded on another frame size onto the frame of the given size about the
// frame centres; strokes already at that size, or recorded with size 0, stay.
void p_scaleStrokePoints(PaintStroke* list, int32_t width, int32_t height);

// Advances the active name counter while the list holds the generated name "stroke<n>"; gives
// up after 100000 names.
void p_setUniqueStrokeNameCount(PaintStroke* list);
