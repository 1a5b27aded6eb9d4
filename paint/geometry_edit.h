// Picking and editing geometry strokes with the pen in the pointer modes other than Add: which
// stroke and which of its handles lies under the pen (through GL picking over the same drawing
// that shows the handles), the Edit, Select, Copy, Push and Pop modes, and the drags of a
// control point, a tangent end, the centre, a gradient end, the transform handle's knobs and a
// whole stroke. Every handler runs inside one pen press and returns when the pen is lifted.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// 1: inserting or deleting a point also does it in every shape key of the stroke.
extern int32_t paintGeometryAutoPolyPoint;

// KeyboardCheckStatus values told apart here (compared whole): Shift, the insert keys (8, 8
// with Shift), the automatic-tangent key, the delete key, the widget key and the regular key.
constexpr int32_t EditKeyShift = 2, EditKeyInsertAfter = 8, EditKeyInsertBefore = 10, EditKeyAutoTangent = 0x10,
                  EditKeyDelete = 0x40, EditKeyMoveWidget = 0x400, EditKeyRegular = 0x1000;

// The pick buffer's size in 16-bit entries.
constexpr int32_t GeometryPickBufferSize = 20;

// The pen-press handler of the modes other than Add, on the list at `list`.
void p_modifyOneGeometry(PaintStroke** list, int32_t mode);
// The first visible stroke in list order under the pen: with wantName 0 by its body or its
// handles, otherwise by its handles, the handle's pick name then written to *name and *hit set
// to 1 (*hit is 0 otherwise). drawMode 1 picks the body as drawn in outline. Null for none.
PaintStroke* p_pickGeometryStroke(PaintStroke* list, int32_t* hit, int32_t* name, int32_t drawMode,
                                  int32_t wantName);
// 1 with the knob's name in *name when a knob of the stroke's transform handle round the screen
// point (cx, cy) lies under the pen; 0 otherwise and for a null stroke.
int32_t p_pickGeometryTransform(float cx, float cy, PaintStroke* stroke, int32_t* name);
// The Edit mode's press: the widget moved, a knob or a stroke handle dragged, or a stroke
// selected by its body.
void p_editGeometryPress(PaintStroke* list);
// A press on handle `name` of the stroke in the Edit mode: insertion, deletion, the automatic
// tangent switch or a drag by the held key, keyed as a shape at the current frame.
void p_editGeometryPoint(PaintStroke* list, PaintStroke* stroke, int32_t name);
// Drags one handle of the stroke until the pen is lifted.
void p_dragGeometryPoint(PaintStroke* list, PaintStroke* stroke, int32_t name);
// Drags one knob of the transform handle until the pen is lifted, changing every selected
// stroke from the values of `stroke`.
void p_dragGeometryTransform(PaintStroke* list, PaintStroke* stroke, int32_t name);
// Moves the whole stroke with the pen until it is lifted.
void p_dragGeometryStroke(PaintStroke* list, PaintStroke* stroke);
