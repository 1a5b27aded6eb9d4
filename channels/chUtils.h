// Small immediate-mode drawing helpers shared by the camera icons, motion-path handles, the
// trackball and the 3D views of the modules: lines, a cross, circles and discs in an axis
// plane, grids, a box, an axis icon, and the projection of a point to normalised device
// coordinates with the square handle drawn there. They draw with the caller's colour, matrix
// and line style and restore the matrix stack when they push it.
#pragma once

#include <cstdint>

#include "channels/math.h"

void ChDrawLine2s(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void ChDrawLine2f(float x1, float y1, float x2, float y2);
void ChDrawLine3f(float x1, float y1, float z1, float x2, float y2, float z2);
void ChDrawCross(const float point[3], float size);
// Circles of `segments` vertices about the origin; the axis letter "x", "y" or "z" (either
// case) names the axis the circle turns about, any other letter draws nothing.
void ChDrawCircleXY(int32_t radius, int32_t segments);
void ChDrawFilledCircleXY(int32_t radius, int32_t segments);
void ChDrawCircle(int32_t radius, int32_t segments, char axis);
void ChDrawFilledCircle(int32_t radius, int32_t segments, char axis);
// Lines every `step` (positive) from -size to size both ways, those through 0 three wide.
void ChDrawGridXY(int32_t size, int32_t step);
void ChDrawGrid(int32_t size, int32_t step, char axis);
void ChDrawCube(const float centre[3], const float halfSizes[3], int32_t filled);
void ChDrawAxisIcon(uint32_t xColour, uint32_t yColour, uint32_t zColour);
void ChDrawAxis();
// 1 with the normalised device coordinates of the point under the matrix when it lies in the
// view volume (boundaries included); 0 with x and y untouched otherwise.
int32_t ChProjectPoint(const float point[3], const MathMatrix matrix, float* x, float* y);
void ChDrawHandle(const float point[3], float halfWidth, float halfHeight, const MathMatrix matrix,
                  int32_t filled);
