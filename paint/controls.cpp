#include "paint/controls.h"

NumericRecord BrushSizeNumeric = {{100}, {1}, {512}, 1};
NumericRecord BrushRateNumeric = {{90}, {1}, {100}, 1};
NumericRecord BrushPressureNumeric = {{100}, {0}, {100}, 1};
NumericRecord BrushNoiseNumeric = {{100}, {0}, {100}, 1};
NumericRecord BrushJitterNumeric = {{100}, {0}, {100}, 1};
NumericRecord BrushDirectionNumeric = {{100}, {0}, {100}, 1};
NumericRecord BrushRollNumeric = {{100}, {0}, {100}, 1};
NumericRecord BrushColorNumeric = {{100}, {0}, {100}, 1};
NumericRecord PaintMaskNumeric = {{100}, {0}, {100}, 1};
NumericRecord FillRangeNumeric = {{50}, {1}, {256}, 1};
NumericRecord FillSoftnessNumeric = {{100}, {0}, {100}, 1};
