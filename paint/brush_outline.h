// Brush outlines of geometry strokes: the outline cut into straight segments, each handed to
// the line flow, one brush dab at each of its samples; in the coverage modes the dab's coverage
// goes into the z plane's alpha and the canvas image under it is blended onto the back plane.
// While strokes are picked a segment is an invisible thick line of the brush's width.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

constexpr int16_t BrushOutlinePressure = 50;

// 1 when a point dx, dy pixels from the last accepted one is a brush step away:
// 4 |d| / (104 - BrushRateNumeric) >= 1 in whole numbers, in x or in y.
int32_t p_brushStepReached(int64_t dx, int64_t dy);

// One segment (screen units) at the pressure; a segment without a sample lays one dab at its
// start when first is 1. The matrix places dabs on displays without GraphicsRGB.
void p_strokeBrushSegment(PaintStroke* stroke, float x0, float y0, float x1, float y1,
                          int16_t pressure, int32_t first, const float* matrix, int32_t mode);
// One dab at the position the line flow left in the pointer state.
void p_strokeBrushDab(const float* matrix, int32_t mode, uint32_t colour);
// Whole outlines: the 180 points of an ellipse (circle: rx = ry) walked by brush steps and
// closed; a rectangle's four sides; a polygon's sampled outline, every second sample in direct
// mode, closed unless it is open (aux_draw_type 2).
void p_brushEllipseOutline(PaintStroke* stroke, float cx, float cy, float rx, float ry,
                           const float* matrix, int32_t mode);
void p_brushRectangleOutline(PaintStroke* stroke, float x0, float y0, float x1, float y1,
                             const float* matrix, int32_t mode);
void p_brushPolygonOutline(PaintStroke* stroke, const float* matrix, int32_t mode);
