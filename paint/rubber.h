// Rubber-band outlines dragged on the visible canvas before a line, rectangle, circle or
// triangle is painted: drawn by inverting the pixels under them, so that drawing again erases
// them, following the pointer until the shape is finished. Results are screen coordinates.
// And the switch that tells the paint module whether to draw its brush cursor.
#pragma once

#include <cstdint>

// Continue mode 0 starts at the pointer, any other at (x0, y0) as passed in. Mode 1 follows the
// pointer until it is pressed (click to end), any other while it stays pressed (drag to end).
// Constraint: 0 free, 1 horizontal, 2 vertical, 3 at `angle` degrees from the start.
void p_getScreenLine(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1, int32_t constraint, float angle,
                     int32_t continueMode);
// square 1: the second corner's y follows the horizontal extent towards the pointer's side.
void p_getScreenRect(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1, int32_t square);
void p_getScreenCircle(int32_t* centreX, int32_t* centreY, int32_t* edgeX, int32_t* edgeY, int32_t* radius);
void p_getScreenTri(int32_t* ax, int32_t* ay, int32_t* bx, int32_t* by, int32_t* cx, int32_t* cy,
                    int32_t equilateral);
// One step of a rubber-band line a-b: when the pointer moved, erase it, move b by the
// constraint and draw it again.
void p_rubberLine(float a[2], float b[2], int32_t constraint, float angle);

void p_setCursorEnable(int32_t flag);
int32_t p_getCursorEnable();
