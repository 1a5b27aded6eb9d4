// Test doubles of functions and settings the brush editor and the paint animation call that
// sibling branches have not yet delivered; each goes as soon as the real one is merged.
#include <cstdint>

#include "paint/stroke.h"

// Stands in until SwipeY and Swipe3Y land: the menu layout switches, both off.
int32_t SwipeY = 0, Swipe3Y = 0;
// Stands in until paintGeometryRegen lands.
int32_t paintGeometryRegen = 0;
// Stands in until p_displayGeometry lands: the canvas redraw of the geometry strokes.
void p_displayGeometry(int32_t, int32_t, int32_t, int32_t) {}
// Stands in until p_paintUpdateTransformAndBrush lands: the stroke widgets' refresh.
void p_paintUpdateTransformAndBrush(PaintStroke*) {}
