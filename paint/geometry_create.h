// Creating geometry strokes with the pen in the Add pointer mode: the nine primitives, the
// rubber band that moves their points as the pen moves, the point-by-point polygon and line,
// finishing a new stroke into the working list, and the correction of a non-square pixel ratio.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// Settings of the geometry menu read while creating: lines made point by point (1); one polygon
// point per press (1) or freehand (0); what a new stroke tacks (0 nothing, 1 the earlier
// strokes, 2 everything); the Edit pointer mode after each new stroke (1); a stroke made by a
// cut stays in the Add mode (1); the control and tangent points drawn while creating (1).
extern int32_t paintMultiLineGeometry, paintGeometryPrefPointInk, paintGeometryTackType, paintAutoGotoEdit,
    paintKeepCutSelected, paintGeometryPrefControlPoints, paintGeometryPrefTangentPoints;

// KeyboardCheckStatus values the creators tell apart (compared whole).
constexpr int32_t GeometryKeyAlt = 4, GeometryKeyRegular = 0x1000;

// The creators of paintGeometryType 0 to 8; each is entered with the pen down on the canvas and
// returns when the stroke is finished or thrown away.
void p_graphicsRectangle();
void p_graphicsCircle();
void p_graphicsEllipse();
void p_graphicsFill();
void p_graphicsTriangle();
void p_graphicsPolygon();
void p_graphicsPaste();
void p_graphicsText();
void p_graphicsLine();

// The first count points (x, y floats) set to the pen snapped to the grid, in canvas image
// coordinates; readFirst 1 reads the pointer first.
void p_setPointsAtPointer(float* points, int32_t count, int32_t readFirst);
// The rubber band: moves p1, p2, p3 (points of the stroke's array) by the mode as the pen moves,
// with the button up until the next press and then while it is held, redrawing `list` over the
// canvas image (may be null). Modes: 0 free, 1 square, 2 circular, 3 carry with the offset
// (dx, dy), 4 equilateral, 5 regular polygon about p1.
void p_trackPrimitivePoints(float* p1, float* p2, float* p3, float dx, float dy, PaintStroke* stroke,
                            PaintStroke* list, PaintStroke* setAside, int32_t mode, uint8_t* canvas);
// A stroke placed one point per press (onePerPress 1) or freehand, at most 256 points; a press
// outside the paint frame ends it. Null when it cannot be made; no points when its arrays could
// not grow.
PaintStroke* p_graphicsPointByPoint(int32_t type, int32_t drawType, PaintStroke* setAside, uint8_t* canvas,
                                    int32_t onePerPress);
// Links the new stroke into the set-aside list, tacks by paintGeometryTackType, completes its
// centre, tangents, first shape key and gradient vector, selects it, makes it current and
// redraws. madeByCut 1 for the paste stroke of a cut.
void p_finishGeometryStroke(PaintStroke* stroke, PaintStroke* setAside, int32_t madeByCut);
// Moves the points in x so that their mean under the stroke's transform stays where it is.
void p_correctPixelRatio(PaintStroke* stroke);
