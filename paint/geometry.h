// Geometry mode.
#pragma once

#include <cstdint>

// 1 while geometry frames are rendered (zoom forced to 1, pan 0), else 0.
extern int32_t paintProcessing;

// Pixel-ratio mode of the geometry display (p_changePixelRatio): 0 square, 1 the display's.
extern int32_t paintGeometryPixelRatio;
