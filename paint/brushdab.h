// Brush evaluators and brush dab drawing: where each brush attribute takes its value from,
// and the one textured, rotated, scaled dab drawn for each pointer sample.
#pragma once

#include <cstdint>

// Sources: 0 off, 1 constant, 2 pressure, 3 direction, 4 front, 5 back, 6 save, 7 target.
constexpr int BrushSources = 8;
extern int32_t BrushSizeSource, BrushRateSource, BrushPressureSource, BrushNoiseSource,
    BrushJitterSource, BrushDirectionSource, BrushRollSource, BrushColorSource;
// Position of the colour-source menu item: 0 constant, 1 front, 2 back, 3 save, 4 target.
extern int32_t BrushColorTmpSource;

// A brush evaluator takes a setting's value and gives the attribute; a colour evaluator mixes
// a packed colour with the image under the pointer by `mix` percent.
using BrushFunction = float (*)(int16_t value);
using ColorFunction = uint32_t (*)(int16_t mix, uint32_t colour);
extern const BrushFunction BrushFunctions[BrushSources];
extern const ColorFunction ColorFunctions[BrushSources];
// Bound by SetDrawBrushFunctions from the sources.
extern BrushFunction EvaluateBrushSize, EvaluateBrushRate, EvaluateBrushPressure,
    EvaluateBrushJitter, EvaluateBrushDirection, EvaluateBrushRoll;
extern ColorFunction EvaluateBrushColor;

// Binds one evaluator to each attribute; a source outside 0..7 binds source 0 (off).
void SetDrawBrushFunctions();
// Action of the colour-source item: position 0..4 gives source 1, 4, 5, 6, 7 (5 or more leave
// the source), then binds the evaluators and, off the graphics page, rebuilds the canvas
// preparation.
void BrushColorSourceAction();

// The pressure curve of the selected brush: entry p holds the dab alpha of pressure p in its
// top byte.
constexpr int BrushPressureEntries = 101;
extern uint32_t BrushPressureMap[BrushPressureEntries];

// The last dab: size, pressure (0..100), jitter, direction and roll, the centre, its square
// (inclusive) and the square a clearing dab cleared.
extern float DrawBrushSize, DrawBrushJitter, DrawBrushDirection, DrawBrushRoll;
extern int16_t DrawBrushPressure, DrawBrushX, DrawBrushY;
extern int16_t BrushX, BrushY, BrushXX, BrushYY, FillX, FillY, FillXX, FillYY;
// The truncated size of the previous dab; the pointer rate is recomputed when it changes.
extern int32_t lastDrawBrushSize;

// One dab at the pointer sample in `colour` (alpha byte zero) over the alpha of the pressure
// curve; with clearFirst the square around it is first cleared to 0.
void DrawBrush(uint32_t colour, int32_t clearFirst);
