// The geometry and cut-paste menus' commands on the working list as a whole: delete, select,
// hide, keep a copy and bring it back, the shape keys of the selected strokes; and placing the
// current paste on the canvas or into the palette area.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// 1: pastes are drawn as texture-mapped quads, 0 as shaded quads.
extern int32_t paintTextureCutPaste;

// Placing the current paste into the palette area (screen coordinates, inclusive): the paste's
// image for the frame before the current one follows the pen over the area while the pen is
// down; when it is lifted the area is read into the palette picture (24 bits from byte 1024 of
// Palette) and PaletteModified is set. Nothing without a current paste or such an image.
// p_paintPasteInArea is the colour-index form (front plane, z-buffer plane as scratch, the
// palette window made current); p_graphicsPasteInArea the double-buffered form of RGB graphics
// (the caller has made the palette's window current).
void p_paintPasteInArea(int16_t left, int16_t right, int16_t bottom, int16_t top);
void p_graphicsPasteInArea(int16_t left, int16_t right, int16_t bottom, int16_t top);
