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
// Attributes given to new and selected geometry strokes: transform (translation, rotation,
// scale), wire width, text size, kern and slant, drop-shadow shear, scale, softness and
// opacity, emboss offset and light direction, first and last frame.
extern NumericRecord paintGeometryTransformTXNumeric, paintGeometryTransformTYNumeric,
    paintGeometryTransformRZNumeric, paintGeometryTransformSXNumeric,
    paintGeometryTransformSYNumeric;
extern NumericRecord paintGeometryWireWidthNumeric, paintGeometryTextSizeNumeric,
    paintGeometryTextKernNumeric, paintGeometryTextItalizeNumeric;
extern NumericRecord paintGeometryShadShearXNumeric, paintGeometryShadShearYNumeric,
    paintGeometryShadScaleXNumeric, paintGeometryShadScaleYNumeric,
    paintGeometryShadSoftnessNumeric, paintGeometryShadColourNumeric;
extern NumericRecord paintGeometryEmbossOffsetNumeric, paintGeometryEmbossLdirNumeric;
extern NumericRecord paintGeometryStartFrameNumeric, paintGeometryEndFrameNumeric;
