#include "paint/modes.h"

#include <cstring>

#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/controls.h"
#include "paint/fill.h"
#include "paint/geometry_mode.h"
#include "paint/palette.h"
#include "paint/runs.h"
#include "paint/show.h"
#include "paint/stroke_args.h"
#include "platform/bytes/pixel.h"

int32_t PaintMenu = 0;
int32_t PaintDisplayMenu = 0, paintSubMenu = 0;

void p_setBrushColourTmpSource(int32_t source) {
  BrushColorTmpSource = source >= 4 && source <= 7 ? source - 3 : 0;
}

int32_t paintGeometryType = 0, paintGeometryDrawType = 0, paintLineGeometryDrawType = 0,
        paintGeometryAuxDrawType = 0, paintGeometryGradient = 0, paintGeometryPasteBlendType = 0,
        paintGeometryInterpType = 0, paintGeometryShapeInterpType = 0;
char paintGeometryTextString[1025] = "";
char paintGeometryTextFont[1024] = "Times-Roman";
int16_t CloneX = 0, CloneY = 0, CloneOriginX = 0, CloneOriginY = 0;

namespace {

// Palette word n as it is stored (a packed colour).
uint32_t paletteWord(int32_t n) { return Palette ? px::load32(Palette + size_t(n) * 4) : 0; }

// At most size - 1 characters, the rest of the field zeroed.
void copyName(char* to, const char* from, size_t size) {
  const size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  std::memset(to + n, 0, size - n);
}

}  // namespace

void p_loadStrokeArgs(PaintStrokeArgs* a) {
  if (!a) return;
  a->type = paintGeometryType;
  a->drawType = paintGeometryType == 8 ? paintLineGeometryDrawType + 1 : paintGeometryDrawType;
  a->auxDrawType = paintGeometryAuxDrawType;
  a->gradientType = paintGeometryGradient;
  a->pasteBlendType = paintGeometryPasteBlendType;
  a->pointInterp = paintGeometryInterpType;
  a->shapeInterp = paintGeometryShapeInterpType;
  a->brushSize = BrushSizeNumeric.Value;
  a->brushRate = BrushRateNumeric.Value;
  a->brushPressure = BrushPressureNumeric.Value;
  a->brushColour = BrushColorNumeric.Value;
  a->brushJitter = BrushJitterNumeric.Value;
  a->brushDirection = BrushDirectionNumeric.Value;
  a->brushRoll = BrushRollNumeric.Value;
  a->brushSizeSource = BrushSizeSource;
  a->brushRateSource = BrushRateSource;
  a->brushPressureSource = BrushPressureSource;
  a->brushColourSource = BrushColorSource;
  a->brushJitterSource = BrushJitterSource;
  a->brushDirectionSource = BrushDirectionSource;
  a->brushRollSource = BrushRollSource;
  a->medium = PaintMedium;
  a->filterOn = PaintFilter;
  a->fillColourSpace = PaintFillColourSpace;
  a->fillR = PaintFillChannelR;
  a->fillG = PaintFillChannelG;
  a->fillB = PaintFillChannelB;
  a->fillY = PaintFillChannelY;
  a->fillU = PaintFillChannelU;
  a->fillV = PaintFillChannelV;
  a->colour1 = PaintColor;
  a->colour2 = paletteWord(1);
  a->colour3 = paletteWord(0);
  a->maskAlpha = float(PaintMaskNumeric.Value);
  a->rotateX = a->rotateY = 0;
  a->rotateZ = paintGeometryTransformRZNumeric.FloatValue;
  a->scaleX = paintGeometryTransformSXNumeric.FloatValue;
  a->scaleY = paintGeometryTransformSYNumeric.FloatValue;
  a->scaleZ = 1;
  a->translateX = paintGeometryTransformTXNumeric.FloatValue;
  a->translateY = paintGeometryTransformTYNumeric.FloatValue;
  a->translateZ = 0;
  a->centreX = a->centreY = 0;
  a->startFrame = paintGeometryStartFrameNumeric.Value;
  a->endFrame = paintGeometryEndFrameNumeric.Value;
  a->wireWidth = float(paintGeometryWireWidthNumeric.Value);
  a->shadShearX = float(paintGeometryShadShearXNumeric.Value);
  a->shadShearY = float(paintGeometryShadShearYNumeric.Value);
  a->shadScaleX = paintGeometryShadScaleXNumeric.FloatValue;
  a->shadScaleY = paintGeometryShadScaleYNumeric.FloatValue;
  a->shadColour = float(paintGeometryShadColourNumeric.Value);
  a->shadSoftness = float(paintGeometryShadSoftnessNumeric.Value);
  a->fillRange = float(FillRangeNumeric.Value);
  a->fillSoftness = float(FillSoftnessNumeric.Value);
  a->embossLdir = float(paintGeometryEmbossLdirNumeric.Value);
  a->embossOffset = float(paintGeometryEmbossOffsetNumeric.Value);
  copyName(a->filterName, PaintFilterName, sizeof a->filterName);
  a->cloneX = CloneX;
  a->cloneY = CloneY;
  a->cloneOriginX = CloneOriginX;
  a->cloneOriginY = CloneOriginY;
  a->brush = PaintBrush;
  a->maskMode = MaskMode;
  a->textSize = float(paintGeometryTextSizeNumeric.Value);
  a->textKern = float(paintGeometryTextKernNumeric.Value);
  a->textItalic = float(paintGeometryTextItalizeNumeric.Value);
  copyName(a->textString, paintGeometryTextString, sizeof a->textString);
  copyName(a->textFont, paintGeometryTextFont, sizeof a->textFont);
}

void PaintPaint() {
  copyName(PaintLibraryFilterName, PaintFilterName, sizeof PaintLibraryFilterName);
  PaintMenu = PaintDisplayMenu = 0;
  p_leavePaintGeometry();
  PaintSelectBrush();
  PaintPrepareOrDefer();
}

void PaintGraphics() {
  copyName(PaintLibraryFilterName, PaintFilterName, sizeof PaintLibraryFilterName);
  PaintMenu = PaintDisplayMenu = 1;
  PaintPreparePending = 0;
  p_enterPaintGeometry(1);
}
