// Drawing pastes on the canvas: as one texture-mapped quadrilateral when the paste fits a
// texture, otherwise as a mesh of Gouraud-shaded quad strips with a vertex at every pixel (the
// full mesh) or every n-th pixel (the quick mesh), and unscaled through the pixel-rectangle
// path, which also serves mattes, fading and the paint mask.
//
// x, y is the screen position of the paste centre; flat 1 draws every vertex in `colour` (low
// 24 bits) with the pixel's alpha; opacity 0 to 100; scale in screen pixels a paste pixel; the
// skews shift the top edge along x and the right edge along y by that many paste pixels (a
// magnitude of at most 0.0001 is none); corrected 1 draws the corrected pixels when the paste
// has them. Blending and the screen mask are the caller's.
#pragma once

#include <cstdint>

struct PaintPaste;

// The largest paste drawn as a texture.
constexpr int32_t PaintPasteTextureWidth = 1024, PaintPasteTextureHeight = 512;

// Loads the plain (corrected 0) or corrected pixels into the paste's texture unless it holds
// them already, magnified smoothly at zoom 1 and below and as blocks at zoom 2 and above;
// nothing when those pixels are missing.
void p_definePasteTexture(PaintPaste* paste, int32_t corrected);
void p_bindPasteTexture(int32_t textureName);
void p_unbindPasteTexture();

void p_objectDrawTexture(PaintPaste* paste, float x, float y, int32_t flat, uint32_t colour,
                         int32_t opacity, float scaleX, float scaleY, float skewX, float skewY,
                         int32_t corrected);
void p_objectDrawQuad(PaintPaste* paste, float x, float y, int32_t flat, uint32_t colour,
                      int32_t opacity, float scaleX, float scaleY, float skewX, float skewY,
                      int32_t corrected);
void p_objectDrawQuickQuad(PaintPaste* paste, int32_t step, float x, float y, int32_t flat,
                           uint32_t colour, int32_t opacity, float scaleX, float scaleY,
                           float skewX, float skewY, int32_t corrected);
// Unscaled: the paste's lower-left corner at (x - width / 2, y - height / 2). matte 1 puts
// `colour` on the canvas through the paste's alpha; an opacity below 100 mixes the canvas
// back in; masked 1 restores the canvas where the frame-sized `mask` (its red byte) is set.
void p_fastPaste(PaintPaste* paste, float x, float y, int32_t masked, int32_t matte,
                 uint32_t colour, int32_t opacity, const uint8_t* mask);
