// Lines and shapes painted with the brush: a straight run of synthetic pointer samples between
// two screen points, the point list that replays precomputed samples for circles, and the
// painters of lines, polylines, rectangles, circles and triangles drawn with the rubber band.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

// Samples kept for one replay by PointerFlowPoints: quarter-pixel positions and pixel deltas.
constexpr int32_t PaintPointListSize = 128;
struct PaintPointListRecord {
  int32_t subX[PaintPointListSize], subY[PaintPointListSize];
  int32_t deltaX[PaintPointListSize], deltaY[PaintPointListSize];
  int32_t count, index;
};
extern PaintPointListRecord PaintPointList;

// The polyline toggle, the constraint handed to the line's rubber band (0 free, 1 horizontal,
// 2 vertical, 3 at PaintLineAngle) and that angle in degrees.
extern int32_t PaintLineMultiple, PaintLineConstraint;
extern NumericRecord PaintLineAngle;

// The brush loop the shape painters run after each run of samples (PaintCanvasNow).
extern void (*PaintShapeStroke)();

// Prepares the samples from (x1, y1) to (x2, y2), screen pixels, one every 104 - rate quarter
// pixels along the longer extent, each with pressure / 50, and installs PointerFlowLine. A run
// without a sample installs nothing.
void PaintLineOnCanvas(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t pressure);
// Replays PaintPointList; at its end empties it and gives the pen flow back.
int32_t PointerFlowPoints();

// The shapes drawn with the rubber band and painted at once with every sample (spacing off for
// the while), by the canvas's geometry mode: lines (a polyline while PaintLineMultiple is on,
// ended by a line dropped below the canvas), rectangles and triangles (squares and equal sides
// with the 0x1000 key alone or PaintCanvasGeomEqualSides), circles. A last corner dropped below
// the canvas cancels the shape.
void PaintLinesOnCanvas();
void PaintRectangleOnCanvas();
void PaintCircleOnCanvas();
void PaintTriangleOnCanvas();
