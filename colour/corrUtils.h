// Conversions between red, green, blue and hue, lightness, saturation (the double-hexcone
// model). Red, green, blue, lightness and saturation run from 0 to 1.
#pragma once

#include <cstdint>

// Hue comes out as a fraction of a turn (0..1); on ties red wins, then green.
void CorrUtils_RGB_2_HLS(float red, float green, float blue, float* hue, float* lightness,
                         float* saturation);
// Hue goes in as degrees, any value.
void CorrUtils_HLS_2_RGB(float hue, float lightness, float saturation, float* red, float* green,
                         float* blue);
// A hue in whole degrees, as the rendering and the fields take it. A hue beyond what an integer
// holds goes round the circle first (a setup may hold any number); one that is not a finite
// number is 0.
int32_t CorrUtils_HueDegrees(float hue);
