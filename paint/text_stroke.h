// Text strokes: a string in an outline font centred on the stroke's first point, filled, as a
// wire outline or painted with the brush along the glyph outlines. The stroke keeps the outline
// record the text module made, with the size, kern, italic slant and subdivision it was made for,
// and has it remade only when one of them changes.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

struct TextSegments;

// Where text strokes get their outlines and fonts: the text module's string outlines and the
// font library's silent load, unless a test puts its own in.
struct PaintTextProvider {
  TextSegments* (*getSegments)(const char* text, int32_t size, int32_t kern, int32_t italic,
                               int32_t fill);
  void (*freeSegments)(TextSegments* segments);
  float (*setScreenSize)(float size);
  void (*loadFont)(const char* name);
};
extern PaintTextProvider paintTextProvider;

// Styles of p_drawTextSegments.
enum : int32_t {
  TextStyleLines = 0,  // a closed line strip round every glyph path
  TextStyleBrush = 1,  // brush segments round every path
  TextStyleWire = 2,   // a closed thick line of the wire width through at most 2048 points
  TextStyleFill = 3,   // the glyphs' triangle meshes
};
constexpr int32_t TextWirePointsMax = 2048;

// The stroke's outline at its current size, kern, italic slant and subdivision (integer parts),
// with fill meshes when `fill` is 1: the cached record while it still fits, else a new one made
// in the stroke's font; null for an empty text or when none can be made (the cache is empty).
// A font name that is not a plain library name is refused with a message on standard error and
// the text drawn in the current font.
TextSegments* p_getTextOutline(PaintStroke* stroke, int32_t fill);

// Filled (draw types 0 and 3) or wire (1) text in nx x ny passes; the caller finishes the
// coverage.
void p_drawTextShape(PaintStroke* stroke, int32_t nx, int32_t ny, int32_t mode);
// The glyph outlines painted with the brush, the text centred on (x, y) in image units.
void p_brushTextOutline(PaintStroke* stroke, float x, float y, const float* matrix,
                        int32_t mode);
// Every character of the record centred on (x, y), image units, drawn on the screen at the
// canvas zoom and pan in one style; matrix and mode serve the brush, colour the wire.
void p_drawTextSegments(const TextSegments* segments, float x, float y, const float* matrix,
                        int32_t mode, uint32_t colour, PaintStroke* stroke, int32_t style);
// The renderer of text strokes: shape, brush or both by draw type, or the thin outline in the
// preview mode (1), in colour1.
void p_paintDrawText(PaintStroke* stroke, int32_t mode, int32_t nx, int32_t ny,
                     const float* matrix, uint32_t colour1);
