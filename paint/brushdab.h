// Brush evaluators and brush dab drawing: where each brush attribute takes its value from.
#pragma once

#include <cstdint>

// Sources: 0 off, 1 constant, 2 pressure, 3 direction, 4 front, 5 back, 6 save, 7 target.
extern int32_t BrushSizeSource, BrushRateSource, BrushPressureSource, BrushNoiseSource,
    BrushJitterSource, BrushDirectionSource, BrushRollSource, BrushColorSource;
// Position of the colour-source menu item: 0 constant, 1 front, 2 back, 3 save, 4 target.
extern int32_t BrushColorTmpSource;
