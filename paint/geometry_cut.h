// Cutting areas of the painted image into pastes: the cut shapes (a rectangle or polygon drawn
// for the purpose, the selected geometry strokes, or the whole frame) are rendered as a
// coverage matte, and the pixels of their bounding box with that matte as alpha become a new
// paste (or a frame of a paste sequence), which a new paste stroke then places.
#pragma once

#include <cstdint>

struct PaintPaste;

// The two cut-tool toggles of the cut-paste menu (both back to 0 when their cut ends); a shape
// cut covers every frame from the current one to the last (1); the strokes used as cut shapes
// keep their own drawing parameters (1) or take the cut's for the duration (0).
extern int32_t paintRectGeometryCut, paintPolyGeometryCut, paintGeometryCutSequence, paintGeometryCutMedium;

// Second actions of the toggles "rectCutGeometry" and "polyCutGeometry": one cut, or with
// paintKeepCutSelected cuts until the operator presses outside the canvas.
void p_selectRectGeometryCut();
void p_selectPolyGeometryCut();
// Draws one cut shape with the pen and cuts. 1 when a cut was made; 0 for a press outside the
// canvas, a shape that could not be made or a polygon of fewer than 3 points.
int32_t p_rectCutGeometry();
int32_t p_polyCutGeometry();
// Action of "cutGeometry": cuts with the selected geometry strokes (the last one when none is
// selected).
void p_cutGeometry();
// Cuts with the selected strokes of paintStrokes: the current frame, or with
// paintGeometryCutSequence every frame to the last into a new paste sequence (a press stops it).
void p_cutGeometryFrames();
// Cuts the current frame into a new paste, or (sequence 1) into frame `index` of `head`.
void p_cutOneFrame(int32_t sequence, PaintPaste* head, int32_t index);
// Action of "cutFrame": the whole frame into a new paste.
void p_cutFrame();
// Appends the paste stroke for the current paste to paintStrokes and finishes it.
void p_addCutPasteStroke();
