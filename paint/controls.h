// The paint module's brush and stroke attribute controls: numeric fields that menu rows bind
// and the brush sets and geometry brush records copy by value.
#pragma once

#include "base/numeric_record.h"

// Brush size (a percentage of the brush image, 1 to 512), rate (1 to 100) and the pressure,
// noise, jitter, direction, roll and colour amounts (0 to 100).
extern NumericRecord BrushSizeNumeric, BrushRateNumeric, BrushPressureNumeric,
    BrushNoiseNumeric, BrushJitterNumeric, BrushDirectionNumeric, BrushRollNumeric,
    BrushColorNumeric;
// Mask amount in percent (0 to 100).
extern NumericRecord PaintMaskNumeric;
// Fill range (1 to 256) and the part of it, in percent, that is a soft ramp (0 to 100).
extern NumericRecord FillRangeNumeric, FillSoftnessNumeric;
