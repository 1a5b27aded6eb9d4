#include "paint/brushdab.h"

int32_t BrushSizeSource = 1, BrushRateSource = 1, BrushPressureSource = 2, BrushNoiseSource = 0,
        BrushJitterSource = 0, BrushDirectionSource = 3, BrushRollSource = 0, BrushColorSource = 0;
int32_t BrushColorTmpSource = 0;
