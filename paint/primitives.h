// The primitive kinds of geometry strokes: what a rectangle, circle, ellipse, triangle,
// polygon or curve, and line stroke draws in each drawing mode and draw type (0 filled, 1 wire,
// 2 brush, 3 filled and brush): a thin outline in the preview mode (1), otherwise the shape
// and its coverage composite, the brush outline, or both. The caller has loaded the stroke's
// transform, chosen the plane and checked the point count (3 for ellipses, else 2).
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// matrix: the stroke's screen matrix, for the brush outlines; colour1: the stroke's first
// colour (packed), the preview's colour.
void p_paintDrawRectangle(PaintStroke* stroke, int32_t mode, int32_t nx, int32_t ny,
                          const float* matrix, uint32_t colour1);
void p_paintDrawCircle(PaintStroke* stroke, int32_t mode, int32_t nx, int32_t ny,
                       const float* matrix, uint32_t colour1);
void p_paintDrawEllipse(PaintStroke* stroke, int32_t mode, int32_t nx, int32_t ny,
                        const float* matrix, uint32_t colour1);
void p_paintDrawLine(PaintStroke* stroke, int32_t mode, int32_t nx, int32_t ny,
                     const float* matrix, uint32_t colour1);
// Triangles, polygons and curves.
void p_paintDrawPolygon(PaintStroke* stroke, int32_t mode, int32_t nx, int32_t ny,
                        const float* matrix, uint32_t colour1);
