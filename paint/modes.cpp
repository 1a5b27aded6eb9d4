/*
 * Switches paint between its menu pages, set-up pages and canvas tools, and copies the live
 * settings into a stroke record. Each page row records the filter name, sets PaintMenu and
 * PaintDisplayMenu, enters or leaves geometry mode, and may close sub-windows when the main window
 * is not RGB. The paint page ends by asking for the canvas buffers to be prepared; the other pages
 * cancel a preparation still waiting. Steps that test PaintMenu for the old page must run before
 * the row stores the new one. p_loadStrokeArgs stands apart: it reads the settings globals and
 * numeric fields and changes none of them.
 */
#include "paint/modes.h"

#include <cstring>

#include "base/error.h"
#include "base/message.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/canvas_dispatch.h"
#include "paint/controls.h"
#include "paint/cursor.h"
#include "paint/fill.h"
#include "paint/flows.h"
#include "paint/geometry_mode.h"
#include "paint/geometry_settings.h"
#include "paint/handles.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/stroke_args.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_list.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"

// Cut-paste stores 1 here, the same as graphics, so tests such as PaintMenu == 1 hold on both
// pages. PaintDisplayMenu gets 2 for cut-paste and is what tells the two apart.
int32_t PaintMenu = 0;
int32_t PaintDisplayMenu = 0, paintSubMenu = 0;
int32_t PaintSetupMode = 0;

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
  // The size must be at least 1, because size - 1 would wrap to a huge bound at 0. With size 8 and
  // a name of 10 characters, 7 are copied and the last byte is zeroed, so the field ends in a
  // terminator.
  const size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  std::memset(to + n, 0, size - n);
}

}  // namespace

void p_loadStrokeArgs(PaintStrokeArgs* a) {
  if (!a) return;
  a->type = paintGeometryType;
  // Line strokes keep their own setting, counted from 0 while the record counts from 1 for them: a
  // paintLineGeometryDrawType of 2 is recorded as 3.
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
  // The palette words are taken in reverse order, word 1 for colour2 and word 0 for colour3.
  // Without a palette both become 0.
  a->colour2 = paletteWord(1);
  a->colour3 = paletteWord(0);
  a->maskAlpha = float(PaintMaskNumeric.Value);
  // Strokes are moved, scaled and turned in the plane, so the depth members get neutral values: no
  // x or y rotation, z scale 1 and z shift 0.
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

namespace {

constexpr int MessageConvertToAutoPaint = 151;

void copyFilterName() { copyName(PaintLibraryFilterName, PaintFilterName, sizeof PaintLibraryFilterName); }

bool areaDrawType() { return paintGeometryDrawType == 2 || paintGeometryDrawType == 3; }

void mainWindowCurrent() {
  if (WindowGID > 0) winset(WindowGID);
}

// A page that may be drawn without the canvas: paint still only on the screen goes into the
// memory canvases while the paint page shows it, so nothing later reads back a covered canvas.
void parkCanvas() {
  // Tests the page being left, so it has to run before PaintMenu changes. Going from library to
  // set-up finds 3 here and saves nothing.
  if (PaintMenu == 0) PaintSaveBuffers();
}

// Puts the cursor glyph back when it changed, also when an error unwinds.
class KeepCursorGlyph {
 public:
  KeepCursorGlyph() : glyph_(CursorCurrent) {}
  ~KeepCursorGlyph() {
    if (CursorCurrent != glyph_) CursorChange(glyph_);
  }
  KeepCursorGlyph(const KeepCursorGlyph&) = delete;
  KeepCursorGlyph& operator=(const KeepCursorGlyph&) = delete;

 private:
  int16_t glyph_;
};

void setSetupMode(int32_t mode) { PaintSetupMode = PaintSetupMode == mode ? 0 : mode; }

}  // namespace

void PaintPaint() {
  copyFilterName();
  PaintMenu = PaintDisplayMenu = 0;
  p_leavePaintGeometry();
  PaintSelectBrush();
  if (!GraphicsRGB) {
    if (areaDrawType() && Swipe3Y == 2 && SwipeY == 1) PaintWindowClosePaletteBrush();
    mainWindowCurrent();
  }
  // Asked for last, once PaintMenu is 0, geometry mode is left and, in colour-index graphics, the
  // main window is current again.
  PaintPrepareOrDefer();
}

void PaintGraphics() {
  copyFilterName();
  PaintMenu = PaintDisplayMenu = 1;
  // The dropped rebuild is made good on the way back, when PaintPaint asks for a new one.
  PaintPreparePending = 0;
  if (!GraphicsRGB && (areaDrawType() || paintSubMenu == 1) && Swipe3Y != 2 && SwipeY == 0)
    PaintWindowClosePaletteBrush();
  p_enterPaintGeometry(1);
}

void PaintCutPaste() {
  copyFilterName();
  PaintMenu = 1;
  PaintDisplayMenu = 2;
  PaintPreparePending = 0;
  // The sub-windows go in two layouts: an area draw type with Swipe3Y 2 and SwipeY 1, or the
  // animation sub-page with SwipeY 0. PaintGraphics instead closes them only while SwipeY is 0 and
  // Swipe3Y is not 2.
  if (!GraphicsRGB && ((areaDrawType() && Swipe3Y == 2 && SwipeY == 1) || (SwipeY == 0 && paintSubMenu == 1)))
    PaintWindowClosePaletteBrush();
  p_enterPaintGeometry(0);
}

void PaintLibrary() {
  copyFilterName();
  parkCanvas();
  PaintMenu = PaintDisplayMenu = 3;
  PaintPreparePending = 0;
  p_leavePaintGeometry();
  if (!GraphicsRGB) {
    PaintWindowClosePalette();
    PaintWindowCloseBrushEdit();
    mainWindowCurrent();
  }
  // Grid and guides go from the canvas frame; the paint cursor is taken off first and put
  // back after, so that its exclusive-or drawing stays paired.
  const int32_t cursorShown = PaintCursor;
  RemovePaintCursor();
  p_paintClearOverlay();
  if (cursorShown) DrawPaintCursor();
}

void PaintSetup() {
  copyFilterName();
  parkCanvas();
  PaintMenu = PaintDisplayMenu = 4;
  PaintPreparePending = 0;
  p_leavePaintGeometry();
  if (!GraphicsRGB) {
    PaintWindowClosePaletteBrush();
    mainWindowCurrent();
  }
}

void PaintSetupPrefMode() { setSetupMode(1); }
void PaintSetupRenderingMode() { setSetupMode(2); }
void PaintSetupGridGuideMode() { setSetupMode(3); }
void PaintSetupCCMode() { setSetupMode(4); }
void PaintSetupFlipbookMode() { setSetupMode(5); }

void p_setCanvasMode(int32_t mode) {
  // Runs before the new tool is stored, so the rebuild still sees PaintCanvasMode 5. Picking roll
  // while it is already the tool skips it.
  if (PaintCanvasMode == 5 && mode != 5) PaintPrepareOrDefer();
  PaintCanvasMode = mode;
}

void PaintCanvasPaintMode() { p_setCanvasMode(1); }
void PaintCanvasGeometryMode() { p_setCanvasMode(2); }
void PaintCanvasAutoPaintMode() { p_setCanvasMode(3); }
void PaintCanvasFillMode() { p_setCanvasMode(4); }
void PaintCanvasRollMode() { p_setCanvasMode(5); }

void paintGeometryEditSubTypeChanged() {
  paintSubMenu = paintGeometryEditSubType == 1 ? 1 : 0;
  MenuReDraw = 1;
}

void paintConvertPrimitive() {
  // Built before CursorChange(0), so it remembers the glyph shown until then. Its destructor
  // brings that glyph back both after the conversion and when Error(10) unwinds.
  KeepCursorGlyph keep;
  CursorChange(0);
  MessageDisplay(MessageConvertToAutoPaint);
  // A refusal leaves through Error(10), so the conversion below is reached only with consent.
  if (!MenuCheckConfirm(nullptr)) Error(10);
  p_doConvertPrimitiveToAutoPaint(paintStrokes, &autoPaintStrokes);
}
