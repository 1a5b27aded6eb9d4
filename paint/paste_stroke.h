// The paste renderer: a paste stroke places its paste on the canvas at its first point, under
// its transform, with an opacity and one of eleven blend types, and its auxiliary draw type
// adds a drop shadow (hard or blurred), a trail of copies towards its second point, an emboss
// or offset silhouettes. The emboss, the silhouettes and the outline preview are in
// paint/paste_emboss.h.
//
// Drawing modes: 0 direct (quick previews), 1 outline preview, 2 and 3 coverage composite (3
// when geometry is tacked or processed). In modes 2 and 3 the caller has cleared the alpha of
// the z-buffer plane, which the blends of full-colour displays composite through.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

struct PaintPaste;

// Blend types of paste_blend_type; a larger value draws no paste.
enum PasteBlend : int32_t {
  PasteBlendNormal = 0,
  PasteBlendAdd = 1,          // canvas + paste
  PasteBlendDifference = 2,   // paste - canvas
  PasteBlendBlack = 3,        // silhouettes in black, white and the first colour
  PasteBlendWhite = 4,
  PasteBlendColour = 5,
  PasteBlendDarker = 6,       // the pixel of lower luminance 79 r + 156 g + 21 b
  PasteBlendLighter = 7,      // of higher luminance
  PasteBlendMultiply = 8,     // canvas x paste / 256
  PasteBlendSubtract = 9,     // canvas - paste
  PasteBlendXor = 10,
  PasteBlendLast = 10,
};

// The renderer of paste strokes: looks the paste up by paste_name at the frame offset from
// start_frame and draws the stroke's variant by aux_draw_type (1 shadow, 3 emboss, 4
// silhouettes, 5 trail, 6 trail of silhouettes, any other the plain paste). colour1 is the
// stroke's first colour. No paste, nothing drawn.
void p_paintDrawPaste(PaintStroke* stroke, int32_t mode, uint32_t colour1);

// The paste with its shadow (shadow 1) or trail (trail 1; trailSilhouette 1 draws the copies
// as flat shapes in `colour`), then the paste itself by its blend type.
void p_drawPaste(PaintStroke* stroke, PaintPaste* paste, int32_t shadow, uint32_t colour,
                 int32_t mode, int32_t trail, int32_t trailSilhouette);

// Shared by the paste variants. The stroke's first and second points in image coordinates;
// a stroke of one point gives its first point for both.
void p_getPastePoints(const PaintStroke* stroke, float* x0, float* y0, float* x1, float* y1);
// Draws the paste as the quick preview (every paintGeometryPasteStepNumeric pixels) when
// quick is set, else textured when paintTextureCutPaste is set or as shaded quads.
void p_drawPasteImage(PaintPaste* paste, bool quick, float x, float y, int32_t flat,
                      uint32_t colour, int32_t opacity, float scaleX, float scaleY, float shearX,
                      float shearY, int32_t corrected);
// The red byte of a frame-size 32-bit image filtered in place by a size x size box (columns
// x - size / 2 .. x - size / 2 + size - 1, rows alike), clipped to the frame and rounded;
// copies of the rows the box
// has passed go into IP_Buffer. Nothing for a size below 2 or without IP_Buffer.
void p_boxFilterRed(uint8_t* image, int32_t size);
