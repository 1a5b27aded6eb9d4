#include "paint/geometry.h"

int32_t paintProcessing = 0;
int32_t paintGeometryPixelRatio = 0;
int32_t paintGeometryDisplayType = 0;
int32_t paintGeometryPick = 0;
int32_t paintGeometryCutting = 0;
NumericRecord paintGeometryPasteStepNumeric = {{4}, {1}, {16}, 1};
int32_t paintGeometryRegen = 0;
int32_t paintGeometryPrefThickLine = 0;
int32_t paintGeometryPrefSolidLine = 0;
int32_t paintGeometryPrefAllObjects = 0;
NumericRecord paintGeometryAntialiasNumeric = {{3}, {1}, {4}, 1};
int32_t paintTextureCutPaste = 1;
