// The paint module's brush and stroke attribute controls: numeric fields that menu rows bind
// and the brush sets and geometry brush records copy by value.
#pragma once

#include <cstdint>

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

// Buffers the strokes are drawn over while a stroke, mask or brush-colour control is dragged
// on the graphics page (what p_getDestinationBuffer gives), each with a flag that is 1 once it
// was fetched for the drag; the release and a keypad entry clear the flags.
extern uint8_t *PaintEditBackground, *PaintMaskEditBackground, *PaintColourEditBackground;
extern int32_t PaintEditBackgroundFetched, PaintMaskEditBackgroundFetched, PaintColourEditBackgroundFetched;

// Change codes of the attribute controls, written into the stroke arguments' code field.
enum : int32_t {
  PaintChangeBrushSize = 2,
  PaintChangeBrushRate = 3,
  PaintChangeBrushPressure = 4,
  PaintChangeBrushJitter = 6,
  PaintChangeBrushDirection = 7,
  PaintChangeBrushRoll = 8,
  PaintChangeBrushColour = 9,
  PaintChangeRotation = 23,
  PaintChangeScaleX = 25,
  PaintChangeScaleY = 26,
  PaintChangePositionX = 29,
  PaintChangePositionY = 30,
  PaintChangeWireWidth = 51,
  PaintChangeShadowShearX = 52,
  PaintChangeShadowShearY = 53,
  PaintChangeShadowScaleX = 54,
  PaintChangeShadowScaleY = 55,
  PaintChangeStartFrame = 56,
  PaintChangeEndFrame = 57,
  PaintChangeShadowColour = 58,
  PaintChangeShadowSoftness = 59,
  PaintChangeFillRange = 60,
  PaintChangeFillSoftness = 61,
  PaintChangeEmbossOffset = 62,
  PaintChangeEmbossLightDirection = 63,
  PaintChangeMask = 64,
  PaintChangeTextSize = 65,
  PaintChangeTextKern = 66,
  PaintChangeTextItalic = 67,
  PaintChangeTextString = 68,
  PaintChangeTextFont = 69,
};

// The keypad handlers (reason 0 editing starts, 1 a drag step, 2 the drag's end, 3 an entry;
// others as 1). Brush size and rate set the pointer rate on the paint page; on the graphics
// page these and the other brush values reach the selected strokes on release.
void BrushSizeChanged(int32_t reason);
void BrushRateChanged(int32_t reason);
void BrushPressureChanged(int32_t reason);
void BrushJitterChanged(int32_t reason);
void BrushDirectionChanged(int32_t reason);
void BrushRollChanged(int32_t reason);
// Live edits: the selected strokes follow the drag over the background fetched for it and take
// the value for good on release; off the graphics page the release rebuilds the brush buffers.
void BrushColorChanged(int32_t reason);
void PaintMaskNumericChanged(int32_t reason);
// The stroke attribute edit: only with strokes, one selected, on the graphics page in stroke
// edit mode. A drag redraws the selected strokes with the live value; its release puts them back
// as they were and applies the value with the stroke update.
void PaintStrokeNumericChanged(int32_t reason, int32_t code);
template <int32_t Code>
void PaintStrokeAttributeChanged(int32_t reason) {
  PaintStrokeNumericChanged(reason, Code);
}
// Fill range and softness reach the selected strokes on release in stroke edit mode.
void FillRangeChanged(int32_t reason);
void FillSoftnessChanged(int32_t reason);
// The stroke with the number of paintGeometrySelectionNumeric selected; the steps go down or up
// through the strokes with wrap-around and switch stroke editing on.
void paintGeometrySelectionChanged(int32_t reason);
void PaintDecSelection();
void PaintIncSelection();
