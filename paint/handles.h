// Stroke handles and overlays: the control points, transform centre, curve tangents and
// gradient vector of a stroke, the transform handle with its scale, rotation, translate and
// centre knobs, and the boxes of selected strokes, drawn in screen pixels by inverting the
// destination so that a second drawing removes them (the gradient knobs are filled with the
// gradient colours). While paintGeometryPick is 1 nothing visible is drawn and each handle is
// preceded by its pick name. Also the outline preview of the strokes in the border round a
// canvas image smaller than the paint window, and the clearing of the overlay planes.
//
// Pick names for a stroke of n points: i for point i, n + i and 2n + i for its left and right
// tangents, 3n the centre cross, 3n + 1 and 3n + 2 the gradient vector's start and end; the
// transform handle's knobs are named below. Pick names are 16-bit: a handle whose name would pass
// 32767 is drawn but not picked.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

constexpr short PickScaleKnob = 5001, PickRotationKnob = 5004, PickTranslateKnob = 5005,
                PickCentreKnob = 5006;
constexpr int32_t TransformKnobRadius = 6;

// Control points (unless centreOnly is non-zero) and the centre cross.
void p_paintDrawStrokePoints(PaintStroke* stroke, int32_t centreOnly);
// Tangent handles of a curve through its points with tangents; dotted spokes for points whose
// tangents are automatic.
void p_paintDrawStrokeTangentPoints(PaintStroke* stroke);
// The gradient vector and its two knobs.
void p_paintDrawGradientVctPoints(PaintStroke* stroke);
// The transform handle of the stroke round the screen point (cx, cy); nothing for null.
void p_paintDrawTransform(float cx, float cy, PaintStroke* stroke);
// A knob of radius `radius` pixels at `angle` degrees from (cx, cy), with its spoke when
// withLine is 1.
void p_drawTransformKnob(float cx, float cy, float angle, int32_t radius, int32_t withLine);
// The stroke's bounding box moved by `matrix` (its image transform), on the screen at the view's
// zoom and pan: the corners (box[0], box[1]) and (box[2], box[3]).
void p_strokeScreenBox(const PaintStroke* stroke, const float* matrix, float box[4]);
// One stroke's transformed bounding box, in the plane the caller chose.
void p_paintDrawSelectedBox(PaintStroke* stroke);
// Outline previews of the list's active strokes (only the selected ones when selectedOnly is
// non-zero) in the border between the canvas image and the paint window; readSource 0 the
// back plane, 3 the z plane holds the picture, which is kept.
void p_paintDrawBorderStrokeWireFrame(PaintStroke* strokes, int32_t readSource,
                                      int32_t selectedOnly);
// Clears the overlay planes over the paint window.
void p_paintClearOverlay();
