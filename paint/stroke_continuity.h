// Automatic-continuity entries of new strokes and the copying of point arrays between strokes.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

// Sets the first two values of every continuity entry of a float stroke to 1.0 (automatic,
// mode 1) for count points.
void p_initStrokeAutoContinuity(PaintStroke* stroke, int32_t count);
// Copies the contents of the source's four arrays into the destination's (which hold room for
// the source's count); an array missing on either side is skipped.
void p_copyDataPoints(PaintStroke* source, PaintStroke* destination);
