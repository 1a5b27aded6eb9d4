/*
 * Moves the live paint settings to and from two stores: the brush-set records in gPaintContext and
 * the per-primitive brush records in GeometryBrushArg. p_getPaintContext takes a snapshot, while
 * p_updatePaintContext writes one back only where it differs and reports the differences as flags,
 * from which PaintSetSelect decides what to reload or redraw. The geometry pair is simpler: it
 * copies the brush fields through two tables and reports nothing. Nothing here rebuilds textures,
 * buffers or the pointer rate; that is left to the caller.
 */
#include "paint/brushset.h"

#include <cstdio>
#include <cstring>

#include "paint/brushdab.h"
#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/fill.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/prepare.h"
#include "paint/show.h"
#include "paint/zoom.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

// Sets are numbered from 1 in PaintSet, so set 1 lives in element 0.
PaintContext gPaintContext[PaintSets];
GeometryBrushArgRecord GeometryBrushArg[GeometryBrushArgs];
// Stays 0 until the defaults are in; the first valid save or load then fills the array.
int32_t GeometryBrushArgInitialised = 0;

namespace {

// A setup name copied whole up to its 1023rd character and always terminated.
void copyName(char* to, const char* from) {
  // The target needs room for PaintNameSize bytes: at most 1023 characters are taken, which leaves
  // the last byte for the zero.
  const size_t n = strnlen(from, PaintNameSize - 1);
  std::memmove(to, from, n);
  to[n] = 0;
}

// Compares just as many characters as copyName keeps, so a name cut short by the copy still counts
// as equal to its source and raises no flag on the next update.
bool sameName(const char* a, const char* b) { return std::strncmp(a, b, PaintNameSize - 1) == 0; }

// Sets a live value from a record where it differs and raises the change flag.
template <typename Live, typename Stored>
void restore(Live& live, Stored stored, int32_t& flag) {
  // The stored value is converted to the live type before comparing, so a byte in the record and
  // an int32_t setting compare as the same number. The flag is raised but not cleared here, which
  // lets several fields share one.
  if (live != Live(stored)) {
    live = Live(stored);
    flag = 1;
  }
}

void restoreName(char* live, const char* stored, int32_t& flag) {
  if (!sameName(live, stored)) {
    copyName(live, stored);
    flag = 1;
  }
}

// Where a geometry primitive's brush settings live, field by field.
struct BrushArgField {
  // A member pointer, so one row serves both directions: g.*stored is the record's side and
  // live->Value the control's.
  int16_t GeometryBrushArgRecord::*stored;
  NumericRecord* live;
};
// The brush index is not in this table; save and load copy it themselves. A numeric added here is
// covered by both at once.
constexpr BrushArgField brushArgNumerics[] = {
    {&GeometryBrushArgRecord::size, &BrushSizeNumeric},
    {&GeometryBrushArgRecord::rate, &BrushRateNumeric},
    {&GeometryBrushArgRecord::pressure, &BrushPressureNumeric},
    {&GeometryBrushArgRecord::jitter, &BrushJitterNumeric},
    {&GeometryBrushArgRecord::direction, &BrushDirectionNumeric},
    {&GeometryBrushArgRecord::roll, &BrushRollNumeric},
    {&GeometryBrushArgRecord::colourAmount, &BrushColorNumeric}};
// Sources need their own row type, as they are int32_t members and plain variables, not int16_t
// members and NumericRecords.
struct BrushArgSource {
  int32_t GeometryBrushArgRecord::*stored;
  int32_t* live;
};
constexpr BrushArgSource brushArgSources[] = {
    {&GeometryBrushArgRecord::sizeSource, &BrushSizeSource},
    {&GeometryBrushArgRecord::rateSource, &BrushRateSource},
    {&GeometryBrushArgRecord::pressureSource, &BrushPressureSource},
    {&GeometryBrushArgRecord::jitterSource, &BrushJitterSource},
    {&GeometryBrushArgRecord::directionSource, &BrushDirectionSource},
    {&GeometryBrushArgRecord::rollSource, &BrushRollSource},
    {&GeometryBrushArgRecord::colourSource, &BrushColorSource}};

// Accepts 0 to GeometryBrushArgs - 1. On any other index it prints the caller's name and the
// callers return before touching the record or the live settings.
bool validIndex(int32_t index, const char* caller) {
  if (index >= 0 && index < GeometryBrushArgs) return true;
  std::printf("%s index not valid %d\n", caller, index);
  return false;
}

}  // namespace

// The record gets more than p_updatePaintContext puts back: paint and mask colours, mask mode and
// amount, menu, zoom, tiles, windows and the show options are captured only.
void p_getPaintContext(PaintContext* r) {
  r->paintColor = PaintColor;
  r->maskMode = MaskMode;
  r->medium = PaintMedium;
  r->brushColorAmount = BrushColorNumeric.Value;
  r->maskAmount = PaintMaskNumeric.Value;
  r->maskColor = MaskColor;
  r->showTransparency = PaintShowTransp;
  r->paintMenu = PaintMenu;
  r->zoomNumber = PaintZoomNumeric.Value;
  r->tiles = Tiles;
  r->currentTile = TileCurrent;
  r->paintWindow = PaintGID;
  r->mainWindow = WindowGID;
  r->washShadeType = paintWashShadeType;
  r->brushSize = BrushSizeNumeric.Value;
  r->brushRate = BrushRateNumeric.Value;
  r->brushPressure = BrushPressureNumeric.Value;
  r->brushJitter = BrushJitterNumeric.Value;
  r->brushDirection = BrushDirectionNumeric.Value;
  r->brushRoll = BrushRollNumeric.Value;
  r->sizeSource = BrushSizeSource;
  r->rateSource = BrushRateSource;
  r->pressureSource = BrushPressureSource;
  r->jitterSource = BrushJitterSource;
  r->directionSource = BrushDirectionSource;
  r->rollSource = BrushRollSource;
  r->colourSource = BrushColorSource;
  r->brushType = PaintBrush;
  r->filterOn = uint8_t(PaintFilter);
  copyName(r->filterName, PaintFilterName);
  copyName(r->frontCorrectName, paintCorrectFrontName);
  copyName(r->backCorrectName, paintCorrectBackName);
  copyName(r->destCorrectName, paintCorrectDestName);
  copyName(r->maskCorrectName, paintCorrectMaskName);
  copyName(r->saveCorrectName, paintCorrectSaveName);
  copyName(r->maskSaveCorrectName, paintCorrectMaskSaveName);
  r->fillColourSpace = PaintFillColourSpace;
  r->fillChannelR = uint8_t(PaintFillChannelR);
  r->fillChannelG = uint8_t(PaintFillChannelG);
  r->fillChannelB = uint8_t(PaintFillChannelB);
  r->fillChannelU = uint8_t(PaintFillChannelU);
  r->fillChannelY = uint8_t(PaintFillChannelY);
  r->fillChannelV = uint8_t(PaintFillChannelV);
  r->fillRange = FillRangeNumeric.Value;
  r->fillSoftness = FillSoftnessNumeric.Value;
  r->wideScreen = uint8_t(PaintWideScreen);
  r->both = uint8_t(PaintBoth);
  r->show = uint8_t(PaintShow);
}

// The flags are cleared first, so the array may come in uninitialised and describes this call
// alone. A record equal to the live settings leaves them all 0. Callers that only want the
// settings back, as saveSets does, can ignore it.
void p_updatePaintContext(const PaintContext* r, int32_t changes[PaintContextChanges]) {
  for (int i = 0; i < PaintContextChanges; ++i) changes[i] = 0;
  // Written out instead of using restore because p_setBrushColourTmpSource has to be told of the
  // new source as well.
  if (BrushColorSource != r->colourSource) {
    BrushColorSource = r->colourSource;
    p_setBrushColourTmpSource(BrushColorSource);
    changes[PaintContextBrushColour] = 1;
  }
  restore(PaintMedium, r->medium, changes[PaintContextMedium]);
  // Shares the medium's flag, so a changed wash or shade type counts as a medium change even when
  // PaintMedium stays the same.
  restore(paintWashShadeType, r->washShadeType, changes[PaintContextMedium]);

  // One flag for the whole brush: with a live size of 100 and a stored 50 it becomes 1, and equal
  // fields after that leave it at 1.
  int32_t& brush = changes[PaintContextBrush];
  restore(BrushSizeNumeric.Value, r->brushSize, brush);
  restore(BrushRateNumeric.Value, r->brushRate, brush);
  restore(BrushPressureNumeric.Value, r->brushPressure, brush);
  restore(BrushJitterNumeric.Value, r->brushJitter, brush);
  restore(BrushDirectionNumeric.Value, r->brushDirection, brush);
  restore(BrushRollNumeric.Value, r->brushRoll, brush);
  // Goes under the colour flag, not the brush flag: for colour alone PaintSetSelect only chooses
  // the dab functions again, without rebuilding the brush texture.
  restore(BrushColorNumeric.Value, r->brushColorAmount, changes[PaintContextBrushColour]);
  restore(BrushSizeSource, r->sizeSource, brush);
  restore(BrushRateSource, r->rateSource, brush);
  restore(BrushPressureSource, r->pressureSource, brush);
  restore(BrushJitterSource, r->jitterSource, brush);
  restore(BrushDirectionSource, r->directionSource, brush);
  restore(BrushRollSource, r->rollSource, brush);
  if (int32_t(PaintBrush) != r->brushType) {
    PaintBrush = int16_t(r->brushType);
    brush = 1;
  }
  restore(PaintFilter, r->filterOn, changes[PaintContextFilter]);

  // The filter name raises no flag: the filter is reloaded only when the filter is switched.
  if (!sameName(PaintFilterName, r->filterName)) {
    copyName(PaintFilterName, r->filterName);
    // The library request's buffer follows, so both names agree, as they do after
    // PaintFilterChosen.
    copyName(PaintLibraryFilterName, r->filterName);
  }
  // Each correction has its own flag, so PaintSetSelect reloads and corrects only the buffers
  // whose setup name changed.
  restoreName(paintCorrectFrontName, r->frontCorrectName, changes[PaintContextFrontCorrect]);
  restoreName(paintCorrectBackName, r->backCorrectName, changes[PaintContextBackCorrect]);
  restoreName(paintCorrectDestName, r->destCorrectName, changes[PaintContextDestCorrect]);
  restoreName(paintCorrectMaskName, r->maskCorrectName, changes[PaintContextMaskCorrect]);
  restoreName(paintCorrectSaveName, r->saveCorrectName, changes[PaintContextSaveCorrect]);
  restoreName(paintCorrectMaskSaveName, r->maskSaveCorrectName,
              changes[PaintContextMaskSaveCorrect]);

  // Fill settings are assigned without a flag, so a set differing only in these gives
  // PaintSetSelect nothing to refresh.
  PaintFillColourSpace = r->fillColourSpace;
  PaintFillChannelR = r->fillChannelR;
  PaintFillChannelG = r->fillChannelG;
  PaintFillChannelB = r->fillChannelB;
  PaintFillChannelU = r->fillChannelU;
  PaintFillChannelY = r->fillChannelY;
  PaintFillChannelV = r->fillChannelV;
  FillRangeNumeric.Value = r->fillRange;
  FillSoftnessNumeric.Value = r->fillSoftness;
}

// Overwrites all records, saved ones included, which is why save and load call it only while the
// flag is 0. The values are positional: reordering the members of GeometryBrushArgRecord would
// shift them.
void p_initGeometryBrushArgs() {
  for (GeometryBrushArgRecord& g : GeometryBrushArg)
    g = {0, 100, 90, 100, 100, 100, 100, 100, 1, 1, 2, 0, 3, 0, 0};
  GeometryBrushArgInitialised = 1;
}

void p_saveGeometryBrushArg(int32_t index) {
  if (!validIndex(index, "saveGeometryBrushArg")) return;
  // Must come before the store; otherwise the first load would find the flag still 0 and replace
  // the saved record with defaults.
  if (!GeometryBrushArgInitialised) p_initGeometryBrushArgs();
  GeometryBrushArgRecord& g = GeometryBrushArg[index];
  g.brushType = PaintBrush;
  for (const BrushArgField& f : brushArgNumerics) g.*f.stored = int16_t(f.live->Value);
  for (const BrushArgSource& s : brushArgSources) g.*s.stored = *s.live;
}

// Changes only the live variables. BrushSize, the brush texture and the pointer rate still belong
// to the former brush until setupBrushTexture and PaintSetRate run.
void p_loadGeometryBrushArg(int32_t index) {
  if (!validIndex(index, "loadGeometryBrushArg")) return;
  if (!GeometryBrushArgInitialised) p_initGeometryBrushArgs();
  const GeometryBrushArgRecord& g = GeometryBrushArg[index];
  PaintBrush = g.brushType;
  for (const BrushArgField& f : brushArgNumerics) f.live->Value = g.*f.stored;
  for (const BrushArgSource& s : brushArgSources) *s.live = g.*s.stored;
}
