// Brush sets: five complete copies of the brush, medium, filter, correction and fill settings
// the user switches between; and one group of brush settings per kind of geometry primitive.
#pragma once

#include <cstdint>

#include "paint/brushes.h"

// One brush set, in the order of its fields. Every field mirrors a live setting of the paint
// module. p_updatePaintContext restores the medium, the wash or shade type and every field from
// the brush size to the fill softness; the paint colour, mask mode, mask amount to main window
// and the three display flags at the end are only captured.
struct PaintContext {
  uint32_t paintColor;
  int32_t maskMode;
  int32_t medium;
  int32_t brushColorAmount;
  int32_t maskAmount;
  uint32_t maskColor;
  int32_t showTransparency;
  int32_t paintMenu;
  int32_t zoomNumber;
  int32_t tiles;
  int32_t currentTile;
  int32_t paintWindow;
  int32_t mainWindow;
  int32_t washShadeType;
  int32_t brushSize, brushRate, brushPressure, brushJitter, brushDirection, brushRoll;
  int32_t sizeSource, rateSource, pressureSource, jitterSource, directionSource, rollSource;
  int32_t colourSource;
  int32_t brushType;
  uint8_t filterOn;
  char filterName[PaintNameSize];
  char frontCorrectName[PaintNameSize];
  char backCorrectName[PaintNameSize];
  char destCorrectName[PaintNameSize];
  char maskCorrectName[PaintNameSize];
  char saveCorrectName[PaintNameSize];
  char maskSaveCorrectName[PaintNameSize];
  int32_t fillColourSpace;
  uint8_t fillChannelR, fillChannelG, fillChannelB, fillChannelU, fillChannelY, fillChannelV;
  int32_t fillRange;
  int32_t fillSoftness;
  uint8_t wideScreen, both, show;
};

constexpr int PaintSets = 5;
extern PaintContext gPaintContext[PaintSets];  // set n is gPaintContext[n - 1]

// What p_updatePaintContext changed, so that the caller reloads only that.
enum PaintContextChange {
  PaintContextBrush = 0,
  PaintContextBrushColour = 1,
  PaintContextMedium = 2,
  PaintContextFilter = 3,
  PaintContextFrontCorrect = 4,
  PaintContextBackCorrect = 5,
  PaintContextSaveCorrect = 6,
  PaintContextMaskCorrect = 7,
  PaintContextMaskSaveCorrect = 8,
  PaintContextDestCorrect = 9,
  PaintContextChanges = 11  // the last flag is always 0
};

// Copies every live setting into the record.
void p_getPaintContext(PaintContext* record);
// Restores the record's restored fields into the live settings; changes[i] is 1 where a
// setting of kind i took a different value, else 0.
void p_updatePaintContext(const PaintContext* record, int32_t changes[PaintContextChanges]);

// The brush settings of one kind of geometry primitive; numerics are kept in 16 bits.
struct GeometryBrushArgRecord {
  int16_t brushType, size, rate, pressure, jitter, direction, roll, colourAmount;
  int32_t sizeSource, rateSource, pressureSource, jitterSource, directionSource, rollSource,
      colourSource;
};
constexpr int GeometryBrushArgs = 11;
extern GeometryBrushArgRecord GeometryBrushArg[GeometryBrushArgs];
// 0 until the records are filled with their defaults, which the first save or load does.
extern int32_t GeometryBrushArgInitialised;

void p_saveGeometryBrushArg(int32_t index);
void p_loadGeometryBrushArg(int32_t index);
void p_initGeometryBrushArgs();
