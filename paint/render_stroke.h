// The stroke renderer: one geometry stroke of any kind drawn with the graphics layer. It loads
// the stroke's transform, sets the drawing plane and the graphics state its drawing mode needs
// (0 direct, 1 outline preview, 2 coverage composite, 3 accumulated coverage composite),
// clears the accumulation for antialiased shapes, calls the renderer of the stroke's kind,
// puts the state back and widens the caller's screen rectangle by what the stroke covers.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// The least number of points each stroke type (0 rectangle .. 8 line) is drawn with.
constexpr int32_t PaintStrokeMinPoints[9] = {2, 2, 3, 1, 2, 2, 1, 1, 2};

// 1 for a stroke painted with the brush along its outline: draw type 2 or 3, or an open
// polygon (aux_draw_type 2); fills and pastes never are.
int32_t p_strokeDrawnWithBrush(const PaintStroke* stroke);

// minX .. maxY: the caller's screen rectangle (pixels), only ever widened. fillSource and
// fillTarget: the frame-sized images a fill stroke reads and writes.
void p_paintDrawStroke(PaintStroke* stroke, float* minX, float* minY, float* maxX, float* maxY,
                       int32_t mode, uint8_t* fillSource, uint8_t* fillTarget);
// The same dispatch in one pass, without any plane, blend or line state, for a caller that
// prepared the graphics state itself; fills and pastes are skipped, no rectangle is reported.
void p_paintDrawStrokeInStencil(PaintStroke* stroke, int32_t mode);

// While a run of strokes is drawn (the geometry redraw's loop), a coverage stroke that leaves
// the z plane's colour as it found it lets the next stroke keep the canvas image there instead
// of writing it again, as long as the image buffer, the view and the z plane's drawing are
// unchanged. p_beginStrokeRun and p_endStrokeRun bracket the run (nested runs keep the outer
// one); p_forgetZPlaneImage is called by whatever changes the image or the z plane between
// strokes (the medium's preparation).
void p_beginStrokeRun();
void p_endStrokeRun();
void p_forgetZPlaneImage();
