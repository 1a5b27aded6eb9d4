// Geometry mode.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

// 1 while geometry frames are rendered (zoom forced to 1, pan 0), else 0.
extern int32_t paintProcessing;

// Pixel-ratio mode of the geometry display (p_changePixelRatio): 0 square, 1 the display's.
extern int32_t paintGeometryPixelRatio;

// Interactive display type of the geometry page: 0 direct, 1 outline preview, 2 coverage
// composite.
extern int32_t paintGeometryDisplayType;
// 1 while a pick pass draws the geometry strokes, else 0.
extern int32_t paintGeometryPick;
// 1 while the strokes are rendered over the mask for a cut, else 0.
extern int32_t paintGeometryCutting;
// 1: every redraw renders in the coverage composite mode whatever the display type.
extern int32_t paintGeometryRegen;
// Control lines of the outline preview: 1 two pixels wide (smoothed when also solid), 1 solid
// instead of dotted.
extern int32_t paintGeometryPrefThickLine;
extern int32_t paintGeometryPrefSolidLine;
// 1: the strokes of the list not being edited are drawn beneath those of the working list.
extern int32_t paintGeometryPrefAllObjects;
// Antialiasing passes per axis of geometry shapes in the coverage modes (1 to 4, 3 at start).
extern NumericRecord paintGeometryAntialiasNumeric;
// Every how many paste pixels the quick paste preview takes a vertex (4 at start).
extern NumericRecord paintGeometryPasteStepNumeric;
// 1 while pastes of geometry strokes are drawn as textures, 0 as shaded quads.
extern int32_t paintTextureCutPaste;
