// Outline point generators: the dense outline of a geometry stroke's control points (lines,
// rectangles, circles and ellipses, triangles, polygons and curves, text contours) and the
// corners of a regular polygon.
//
// Each generator hands out a new array from the tracked allocator (the caller frees it with
// p_free) with points spaced by the stroke's point size, x and y set and the other values 0,
// and answers the number of points; 0, with no array, when nothing was made.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

struct GfPath;

// Samples per segment for a step: 0 or less (or no number) counts as 0.01, above 1 as 1; the
// integer part of 1 / step in double from the float step (at most 100).
int32_t p_stepCount(float step);

int32_t p_getLinePoints(PaintStroke* stroke, float** points, float step);
int32_t p_getRectPoints(PaintStroke* stroke, float** points, float step);
// The step is ignored: the density follows BrushRateNumeric (0 .. 103). At most 181 points,
// wherever the points lie (the spacing is measured in whole pixels, saturated to 32 bits).
int32_t p_getEllipsePoints(PaintStroke* stroke, float** points, float step);
// Triangles (type 4) and polygons or curves of any other type; with a sample flag other than 1
// triangles and linear polygons give their points unchanged. Filled polygons (draw type 0 or 3)
// stay within 256 points; one of more than 256 segments gives its points unchanged.
int32_t p_getPolygonPoints(PaintStroke* stroke, float** points, float step, int32_t sample);
// One contour of a text character sampled as a closed polygon of straight edges; point size 2.
int32_t p_getTextPoints(const GfPath* contour, float** points, float step);
// Writes the corners of a regular polygon of 2 to 256 sides (not more than the stroke's points)
// two floats apart, standing triangles, squares and pentagons on a horizontal edge.
void p_makePolygon(PaintStroke* stroke, float radius, float centreX, float centreY,
                   int32_t sides);
