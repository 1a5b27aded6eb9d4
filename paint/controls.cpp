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

NumericRecord paintGeometryTransformTXNumeric = {{.FloatValue = 0}, {.FloatMin = -10000}, {.FloatMax = 10000}, 1};
NumericRecord paintGeometryTransformTYNumeric = {{.FloatValue = 0}, {.FloatMin = -10000}, {.FloatMax = 10000}, 1};
NumericRecord paintGeometryTransformRZNumeric = {{.FloatValue = 0}, {.FloatMin = -10000}, {.FloatMax = 10000}, 1};
NumericRecord paintGeometryTransformSXNumeric = {{.FloatValue = 1}, {.FloatMin = -10000}, {.FloatMax = 10000}, 0.01f};
NumericRecord paintGeometryTransformSYNumeric = {{.FloatValue = 1}, {.FloatMin = -10000}, {.FloatMax = 10000}, 0.01f};
NumericRecord paintGeometryShadScaleXNumeric = {{.FloatValue = 1}, {.FloatMin = -10000}, {.FloatMax = 10000}, 0.01f};
NumericRecord paintGeometryShadScaleYNumeric = {{.FloatValue = 1}, {.FloatMin = -10000}, {.FloatMax = 10000}, 0.01f};
NumericRecord paintGeometryWireWidthNumeric = {{2}, {1}, {255}, 1};
NumericRecord paintGeometryTextSizeNumeric = {{50}, {1}, {2000}, 1};
NumericRecord paintGeometryTextKernNumeric = {{0}, {-1000}, {1000}, 1};
NumericRecord paintGeometryTextItalizeNumeric = {{0}, {-60}, {60}, 1};
NumericRecord paintGeometryShadShearXNumeric = {{0}, {-1000}, {1000}, 1};
NumericRecord paintGeometryShadShearYNumeric = {{0}, {-1000}, {1000}, 1};
NumericRecord paintGeometryShadSoftnessNumeric = {{0}, {0}, {200}, 1};
NumericRecord paintGeometryShadColourNumeric = {{100}, {0}, {100}, 1};
NumericRecord paintGeometryEmbossOffsetNumeric = {{2}, {0}, {10}, 1};
NumericRecord paintGeometryEmbossLdirNumeric = {{1}, {0}, {7}, 1};
NumericRecord paintGeometryStartFrameNumeric = {{1}, {-90000}, {90000}, 1};
NumericRecord paintGeometryEndFrameNumeric = {{90000}, {-90000}, {90000}, 1};
