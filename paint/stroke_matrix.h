// Stroke transform matrices: 3x3 affine matrices m0..m8 in row order, points as row vectors
// (x' = x m0 + y m3 + m6, y' = x m1 + y m4 + m7), in image or screen coordinates; the graphics
// modelling matrix of a stroke; point and box transforms, inversion and stroke bounding boxes.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// Scale and rotation (degrees) about a centre, without moving the centre back.
void p_genScaleRotateMatrix(float* matrix, float centreX, float centreY, float scaleX,
                            float scaleY, float angle);
// The stroke's transform at the geometry frame in image coordinates; a paste stroke turns in
// square-pixel space.
void p_genMatrix(PaintStroke* stroke, float* matrix);
void p_genTranslateScaleMatrix(PaintStroke* stroke, float* matrix);  // rotation taken as 0
// The transform in screen coordinates at the current zoom and pan.
void p_genScreenMatrix(PaintStroke* stroke, float* matrix);
// Multiplies the stroke's transform onto the graphics modelling matrix; nothing for null.
void p_loadModelingMatrix(PaintStroke* stroke, int32_t zoom, int32_t panX, int32_t panY);
void p_loadTRS(PaintStroke* stroke);  // at the current zoom and pan

void p_multMatrix(const float* a, float* b);  // b = a b (a acts first)
void p_identityMatrix(float* matrix);
// Writes the cofactor matrix (row order) divided by the determinant and returns 1; returns 0
// with the undivided cofactors when |determinant| < 0.0001. Applied in mode 0 it undoes the
// matrix applied in mode 1.
int32_t p_inverseMatrix(const float* matrix, float* result);
// Mode 1: the row vector (x, y, 1) times the matrix; any other mode: column order,
// x' = x m0 + y m1 + m2, y' = x m3 + y m4 + m5.
void p_transformPoint(const float* matrix, float* x, float* y, int32_t mode);
// Truncates toward zero, saturating outside the int32 range; NaN gives 0.
int32_t p_truncateSaturated(float v);
// A transformed coordinate as a whole screen or image pixel, truncated toward zero. Points from
// a file or a channel may lie anywhere: beyond +-1e9 the value stops there, and NaN goes to the
// low end, so that it stays off any screen and every integer conversion of it is defined.
int32_t p_screenPixel(float v);
// The bounding box (x0, y0, x1, y1) of the four transformed corners.
void p_transformBBox(float* box, const float* matrix);
// The transformed box on screen widened by 2 pixels, or in image pixels widened by 4, clipped
// to the canvas image rectangle or the frame; 0 (outputs unclipped) when wholly outside.
int32_t p_strokeScreenBBox(PaintStroke* stroke, int32_t* x0, int32_t* y0, int32_t* x1,
                           int32_t* y1);
int32_t p_strokeWorldBBox(PaintStroke* stroke, int32_t* x0, int32_t* y0, int32_t* x1,
                          int32_t* y1);
// 1 when the transform moves, scales or turns the stroke.
int32_t p_isTRSActive(PaintStroke* stroke);
void p_getMinMax(float* x0, float* y0, float* x1, float* y1);
void p_printMatrix(const float* matrix);
