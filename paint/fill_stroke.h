// Fill strokes and the paste coverage composite: canvas operations on whole canvas images in
// memory. A fill stroke floods the canvas region connected to its seed whose colours lie
// within a range of the seed's, in RGB or YUV, with a soft edge. The coverage composite turns
// a paste drawn over black into coverage and lays the prepared canvas image through it.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

struct PaintPaste;

// Hard and soft ranges of a fill: the integer parts of range x (1 - softness) and range x
// softness, softness a fraction; neither below 0.
void p_splitFillRange(float range, float softness, int32_t* hard, int32_t* soft);

// Floods the canvas of the current tile around the stroke's first point under `matrix` (the
// stroke's image-space transform). mode 0 direct, 1 preview, 2 and 3 coverage composite;
// colour1 is the stroke's first colour (packed). `test` receives the canvas as read back,
// `result` the canvas with the fill applied (both frame-size, 32-bit; they may be one
// buffer). The four integers receive the filled area in image pixels, or keep what they held
// when nothing is filled. A colour space other than RGB (0) or YUV (1) draws nothing.
void p_paintDrawFill(PaintStroke* stroke, int32_t mode, float* matrix, uint32_t colour1,
                     uint8_t* test, uint8_t* result, int32_t* minX, int32_t* minY, int32_t* maxX,
                     int32_t* maxY);

// Clears the current plane to black, draws the paste there in white at (x, y) with the scale
// and opacity percent, takes the red it left as the alpha of PaintZBuffer, puts PaintTmp2
// back on the canvas and lays PaintZBuffer over it through that alpha. Nothing without the
// paste or the three work images.
void p_compositePasteCoverage(PaintPaste* paste, float opacity, float x, float y, float scaleX,
                              float scaleY);
