// Thick lines and the passes of geometry shapes: the thick polyline every stroke renderer
// draws lines with, the shape colours, the jittered antialiasing passes (coverage summed in
// the accumulation buffer, or in the software accumulation of the image kernels, then used as
// the alpha through which the prepared canvas image is laid on the canvas), the five shape
// functions, and the gradient a gradient stroke's coverage reveals.
//
// Drawing modes: 0 direct in the shape's own colour, 1 outline preview (drawn by the callers),
// 2 and 3 coverage composite (3 also accumulates on displays without GraphicsRGB).
#pragma once

#include <cstdint>
#include <functional>

#include "paint/stroke.h"

// The jitter tables of 1, 4, 9 and 16 passes: sub-pixel (x, y) positions in the unit pixel.
extern const float JitterTable1[1][2], JitterTable4[4][2], JitterTable9[9][2],
    JitterTable16[16][2];

// A line of `width` pixels through count points (x, y pairs), closed when closed is 1, each
// point in its own packed colour: below 1.9999 a line strip, else one quadrilateral a segment
// across the mean direction at each point. Fewer than 2 points draw nothing.
void p_drawThickPolyline(const float* points, const uint32_t* colours, int32_t count,
                         int32_t closed, float width);

// alpha is the brush opacity as a byte; colour1 is the first colour (or the first gradient
// colour) with alpha in its top byte; colour2 and colour3 the other gradient colours.
void p_getStrokeShapeColours(PaintStroke* stroke, uint32_t* colour1, uint32_t* colour2,
                             uint32_t* colour3, int32_t* alpha, int32_t mode);
// Sets the target, write mask or blending of one pass and its colour; returns the colour.
uint32_t p_setStrokePassColour(uint32_t colour, int32_t alpha, int32_t mode);
// Offset (position - 0.5) of pass (i, j) of nx x ny; a count outside the tables prints a
// message and gives (0, 0).
void p_getJitterOffset(int32_t i, int32_t j, int32_t nx, int32_t ny, float* dx, float* dy);
// Clears the accumulation the stroke's passes will add to: the hardware's, the software one
// over the stroke's screen rectangle where the passes accumulate only that, else all of it.
void p_clearStrokeAccumulation(PaintStroke* stroke);
// Adds the pass's coverage to the accumulation and clears the screen rectangle widened by 2.
void p_accumulateStrokePass(PaintStroke* stroke, float x0, float y0, float x1, float y1,
                            int32_t mode);
// Returns the mean coverage of nx x ny passes and lays the canvas image through it.
void p_finishStrokeCoverage(int32_t nx, int32_t ny, int32_t mode);
// 1 where the coverage passes on full-colour graphics read and write the z plane's alpha only
// within the stroke's screen rectangle (accumulation and return alike), else 0.
int32_t p_strokeCoverageWithinRect();

// The nx x ny passes of one shape: for each, the jitter offset, the pass colour, the canvas
// projection shifted by the jitter and the stroke's transform, `draw` with the pass colour, and
// the pass accumulated over the stroke's screen box widened by 2.
void p_drawStrokePasses(PaintStroke* stroke, int32_t nx, int32_t ny, int32_t mode,
                        const std::function<void(uint32_t)>& draw);
// Each draws the nx x ny passes of one shape (centres and radii in screen units); the caller
// then finishes with p_finishStrokeCoverage. p_drawLineShape marks a line of 3 or more points
// open (aux_draw_type 2).
void p_drawCircleShape(PaintStroke* stroke, int32_t nx, int32_t ny, float cx, float cy, float r,
                       int32_t mode);
void p_drawEllipseShape(PaintStroke* stroke, int32_t nx, int32_t ny, float cx, float cy,
                        float rx, float ry, int32_t mode);
void p_drawRectangleShape(PaintStroke* stroke, int32_t nx, int32_t ny, int32_t mode);
void p_drawLineShape(PaintStroke* stroke, int32_t nx, int32_t ny, int32_t mode);
void p_drawPolygonShape(PaintStroke* stroke, int32_t nx, int32_t ny, int32_t mode);

// The stroke's outline sampled with step 1 / brush rate (wire: the sampler's flag) in screen
// units, (x, y) pairs in a new array from the tracked allocator; 0 and no array when empty.
int32_t p_getScreenOutline(PaintStroke* stroke, float** xy, int32_t wire);
// Point i of a float stroke in screen units at the canvas zoom and pan.
void p_strokePointToScreen(const PaintStroke* stroke, int32_t i, float* x, float* y);
// The rectangle's corners in screen units: P0 (or 2 P0 - P1 when P0 is the centre) and P1.
void p_getRectangleCorners(PaintStroke* stroke, float* x0, float* y0, float* x1, float* y1);

// The stroke's two-colour gradient over the whole visible canvas, under the stroke's
// transform at the geometry frame, into the current plane with the current blending.
void p_paintDrawGradientReveal(PaintStroke* stroke, int32_t zoom, int16_t panX, int16_t panY);
