// The geometry strokes on the canvas: the redraw of geometry mode with the medium buffers
// prepared per stroke only when the medium changes, the strokes rendered over the mask, the
// image shown beneath them, the edit controls, a stroke's own brush put in place of the live
// one while it is drawn, and the menu loaded from the current stroke.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// What the previous stroke of a redraw loop was drawn with, so that the medium buffers are
// prepared again only when it changes; while a stroke's medium is swapped in it holds the live
// settings the swap displaced. medium -1000 (no stroke has it) makes the next stroke prepare.
struct StrokeMediumRecord {
  uint32_t colour = 0;
  int16_t medium = -1000;
  int16_t filterOn = 0;
  char filterName[PaintStrokeNameSize] = {};
  float opacity = 0;
  int16_t cloneX = 0, cloneY = 0;
  int32_t colourSource = 0;
  int32_t auxDrawType = 0;
  int32_t gradient = 0;
};

// How many times the redraw prepared the medium buffers of a stroke (p_doPrepareBuffers);
// counts up from start-up.
extern int64_t geometryMediumPreparations;

// A stroke is drawn at the current frame when it is not hidden and PaintFrameNumeric lies in
// its frame range (and, with selectedOnly 1, it is selected).
int32_t p_strokeActive(const PaintStroke* stroke, int32_t selectedOnly);

// Redraws the canvas with the strokes of `list` in drawing mode `mode` (0 direct, 1 outline
// preview, 2 and 3 full quality): the background (or the destination to show), the other list
// beneath when all objects are shown, the medium prepared per stroke, the mask-protect and show
// overlays and the controls. swap 1 swaps the buffers on the RGB path.
void p_updateScreenStroke(PaintStroke* list, int32_t mode, int32_t selectedOnly, int32_t swap,
                          uint8_t* background, int32_t showPoints, int32_t showTangents);

// Prepares the medium buffers for the stroke over its world box when its medium differs from
// the one the record names (always for gradients and fills on the RGB path).
void p_prepareStrokeMedium(PaintStroke* stroke, int32_t mode, StrokeMediumRecord* record,
                           int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t p_strokeNeedsPreparation(PaintStroke* stroke, int32_t mode, const StrokeMediumRecord* record);
// 1 at the first of medium, filter, filter name, opacity, colour source, clone offset,
// gradient and colour that differs from the record.
int32_t p_strokeMediumChanged(PaintStroke* stroke, const StrokeMediumRecord* record);
// direction 1 loads the stroke's medium into the live settings, keeping those in the record;
// direction 0 puts the live settings back and records the stroke as the previous one.
void p_swapStrokeMedium(int32_t direction, PaintStroke* stroke, StrokeMediumRecord* record);

// Renders the active strokes of `list` (selected only with selectedOnly 1) into the back plane
// over a grey image of `mask` (black when null); the rectangle starts at 10000, 10000, -10000,
// -10000 and is widened by each stroke. 1 when at least one stroke was drawn.
int32_t p_renderGeometryStrokes(PaintStroke* list, float* x0, float* y0, float* x1, float* y1,
                                int32_t selectedOnly, int32_t mode, uint8_t* mask);

// The image to show under the strokes: the destination, or with MaskMode 1 the destination
// with the mask laid over it; null for another mask mode.
void p_getDestinationBuffer(uint8_t** buffer);

// The edit controls of the strokes by currentShowPoint.
void p_updateStrokeControls(PaintStroke* list, int32_t showPoints, int32_t showTangents);

// The stroke's brush in place of the live brush while it is drawn (the live settings wait in
// brush slot 9); p_unsetBrushArg puts them back. The two must be paired.
void p_setBrushArg(PaintStroke* stroke, int32_t mode);
void p_unsetBrushArg();

// Loads the stroke's settings into the paint menu and redraws the rows touched; null does
// nothing.
void p_paintUpdateMenu(PaintStroke* stroke);
// The transform, brush values and mask amount of the stroke into their numerics.
void p_paintUpdateTransformAndBrush(PaintStroke* stroke);

// The opacity of a gradient: every colour byte z of the frame-sized `over` inside the box
// (clipped to the frame) becomes (z a + b (255 - a)) / 255, b the byte of `under`, through the
// divide-by-255 table.
void p_blendOpacity(uint8_t* over, const uint8_t* under, int32_t a, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The drop-shadow row from a paste stroke's auxiliary draw type: 1 -> 1, 3 -> 2, 5 and 6 -> 3
// (6 also sets the extrude colour), 7 -> 4, else 0.
int32_t p_dropShadowFromAuxDrawType(int32_t auxDrawType, int32_t* extrudeColour);
// The type icon of a stroke type; -1 for a paste (the icon stays) or an unknown type.
int32_t p_geometryIconFromType(int32_t type);
