// Keeping the colour module's fields and its current correction in step, the crop settings
// and box, the editors' edit modes, the channel tree's update callback and collapse, and the
// curves editor's set-up.
#include <algorithm>

#include "channels/chCanvas.h"
#include "channels/chEdit.h"
#include "colour/colour.h"
#include "colour/corrUtils.h"
#include "colour/histogram.h"
#include "colour/vectorScope.h"
#include "effects/module.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

namespace {

Correction* current() { return ColourCurrent.correction; }

// Writes the field only when it differs from the value the correction now gives. The exact
// comparison holds because ColourValuesFromCorrection fills the field from the same getter, so an
// untouched field compares equal and its setter is not called.
void setIfDiffers(float field, float value, void (*set)(Correction*, int32_t, float), int32_t layer) {
  if (value != field) set(current(), layer, field);
}

void setColourIfDiffers(float field, float value, void (*set)(Correction*, int32_t, int32_t, float),
                        int32_t layer, int32_t colour) {
  if (value != field) set(current(), layer, colour, field);
}

// The whole-number fields show their channel's value with the fraction dropped, so they are
// compared with the value dropped the same way: a value between keys (or a fractional one from
// a file) that the field only shows is not written back, nor keyed with auto key on.
int32_t wholeOffset(float value) { return int32_t(value); }  // offsets are clipped to -256..256

// `shown` must already have its fraction dropped by the caller. With a channel at 12.7 the field
// shows 12: left at 12 nothing is written and 12.7 survives, while 13 typed in writes 13.0.
void setWholeIfDiffers(int32_t field, int32_t shown, void (*set)(Correction*, int32_t, float), int32_t layer) {
  if (shown != field) set(current(), layer, float(field));
}

void setColourWholeIfDiffers(int32_t field, int32_t shown, void (*set)(Correction*, int32_t, int32_t, float),
                             int32_t layer, int32_t colour) {
  if (shown != field) set(current(), layer, colour, float(field));
}

// The position in this table is the index passed to CorrSetSuppress and CorrGetSuppress, so the
// order must not change. The fields hold the opposite sense: 1 means the colour is not suppressed.
int32_t* const SuppressModes[6] = {&ColourRedMode, &ColourGreenMode, &ColourBlueMode,
                                   &ColourCyanMode, &ColourMagentaMode, &ColourYellowMode};
NumericRecord* const Gammas[3] = {&ColourGammaRed, &ColourGammaGreen, &ColourGammaBlue};
NumericRecord* const Gains[3] = {&ColourGainRed, &ColourGainGreen, &ColourGainBlue};
NumericRecord* const Offsets[3] = {&ColourOffsetRed, &ColourOffsetGreen, &ColourOffsetBlue};

}  // namespace

// Pushes the fields into the current correction, for its current layer. Rewiring, matte inversion,
// levels and balance are not written here, although ColourValuesFromCorrection reads them.
void ColourValuesToCorrection() {
  Correction* c = current();
  if (!c) return;
  const int32_t layer = CorrGetCurrentLayer(c);
  HistSetShowRange(ColourHistogram, ColourHistoEditMode);
  // Hue shift is read and written on layer 0 whatever the current layer is. The comparison is in
  // whole degrees, as the field shows them.
  setWholeIfDiffers(ColourHue.Value, CorrUtils_HueDegrees(CorrGetHueShift(c, 0)), CorrSetHueShift, 0);
  setIfDiffers(ColourSaturation.FloatValue, CorrGetSaturation(c, layer), CorrSetSaturation, layer);
  for (int32_t i = 0; i < 3; ++i)
    setColourIfDiffers(Gammas[i]->FloatValue, CorrGetGammaRGB(c, layer, i + 1), CorrSetGammaRGB, layer, i + 1);
  // Colours are numbered from 1 in these calls, so table entry 0, red, is passed as 1.
  for (int32_t i = 0; i < 3; ++i)
    setColourIfDiffers(Gains[i]->FloatValue, CorrGetGainRGB(c, layer, i + 1), CorrSetGainRGB, layer, i + 1);
  for (int32_t i = 0; i < 3; ++i)
    setColourWholeIfDiffers(Offsets[i]->Value, wholeOffset(CorrGetOffsetRGB(c, layer, i + 1)), CorrSetOffsetRGB, layer,
                            i + 1);
  setIfDiffers(ColourGamma.FloatValue, CorrGetGamma(c, layer), CorrSetGamma, layer);
  setIfDiffers(ColourContrast.FloatValue, CorrGetContrast(c, layer), CorrSetContrast, layer);
  setIfDiffers(ColourBrightness.FloatValue, CorrGetBrightness(c, layer), CorrSetBrightness, layer);
  setWholeIfDiffers(ColourOffset.Value, wholeOffset(CorrGetOffset(c, layer)), CorrSetOffset, layer);
  // From here on the values are written without a comparison first.
  CorrSetGrayScale(c, ColourMonochrome);
  CorrSetNegative(c, ColourNegative);
  for (int32_t i = 0; i < 6; ++i) CorrSetSuppress(c, i, *SuppressModes[i] == 0);
  ColourWriteCropping();
}

// The reverse direction: every field set here is overwritten, so an edit still held only in a
// field is lost unless it was written to the correction before. With no current correction the
// fields stay as they are.
void ColourValuesFromCorrection() {
  Correction* c = current();
  if (!c) return;
  const int32_t layer = CorrGetCurrentLayer(c);
  ColourHue.Value = CorrUtils_HueDegrees(CorrGetHueShift(c, 0));
  ColourSaturation.FloatValue = CorrGetSaturation(c, layer);
  for (int32_t i = 0; i < 3; ++i) {
    Gammas[i]->FloatValue = CorrGetGammaRGB(c, layer, i + 1);
    Gains[i]->FloatValue = CorrGetGainRGB(c, layer, i + 1);
    // The fraction is dropped towards zero, so 12.7 shows as 12 and -12.7 as -12.
    Offsets[i]->Value = wholeOffset(CorrGetOffsetRGB(c, layer, i + 1));
  }
  ColourGamma.FloatValue = CorrGetGamma(c, layer);
  ColourContrast.FloatValue = CorrGetContrast(c, layer);
  ColourBrightness.FloatValue = CorrGetBrightness(c, layer);
  ColourOffset.Value = wholeOffset(CorrGetOffset(c, layer));
  ColourMonochrome = CorrGetGrayScale(c);
  ColourNegative = CorrGetNegative(c);
  for (int32_t i = 0; i < 6; ++i) *SuppressModes[i] = CorrGetSuppress(c, i) ? 0 : 1;
  CorrRenderGetRewire(c, &ColourRewireRed, &ColourRewireGreen, &ColourRewireBlue);
  // The crop mode is the return value; the four margins come back through the pointers.
  ColourCropMode = CorrGetCropping(c, &ColourCropLeft.Value, &ColourCropRight.Value, &ColourCropBottom.Value,
                                   &ColourCropTop.Value);
  ColourInvertMatte = CorrGetInvertMatte(c);

  // The levels widget: every channel's points of the layer, the tonal range, then the fields.
  if (ColourHistogram) {
    // All four channels are loaded, not just the one being edited, so the widget holds the layer's
    // points for each of them.
    for (int32_t channel = 0; channel < 4; ++channel) {
      int32_t inBlack = 0, inWhite = 255, outBlack = 0, outWhite = 255;
      CorrGetHistMinMax(c, layer, channel, &inBlack, &inWhite, &outBlack, &outWhite);
      HistSetMinMaxInput(ColourHistogram, channel, inBlack, inWhite);
      HistSetMinMaxOutput(ColourHistogram, channel, outBlack, outWhite);
    }
    int32_t black = 0, white = 255;
    float blackSlope = 0, whiteSlope = 0;
    CorrGetRange(c, &black, &white, &blackSlope, &whiteSlope);
    HistSetRange(ColourHistogram, black, white, blackSlope, whiteSlope);
    // The four level fields are read back from the widget, so this must follow the loading above.
    // Without a widget they keep their earlier values.
    HistSetCurrentChannel(ColourHistogram, ColourLevelsChannel);
    HistGetMinMaxInput(ColourHistogram, ColourLevelsChannel, &ColourHistoMinInput.Value, &ColourHistoMaxInput.Value);
    HistGetMinMaxOutput(ColourHistogram, ColourLevelsChannel, &ColourHistoMinOutput.Value,
                        &ColourHistoMaxOutput.Value);
  }
  // The balance fields and the scope's target of the layer.
  ColourBalanceHue.Value = CorrUtils_HueDegrees(CorrGetHueBalance(c, layer));
  ColourBalanceGain.FloatValue = CorrGetGainBalance(c, layer);
  if (ColourVectorScope) {
    VectorScopeSetHue(ColourVectorScope, ColourBalanceHue.Value);
    VectorScopeSetGain(ColourVectorScope, ColourBalanceGain.FloatValue);
  }
}

// Margins are distances inward from the picture's edges, not coordinates; four zeros keep the
// whole picture.
void ColourWriteCropping() {
  CorrSetCropping(current(), ColourCropMode, ColourCropLeft.Value, ColourCropRight.Value, ColourCropBottom.Value,
                  ColourCropTop.Value);
}

void ColourApplyEditMode(ChannelEditorStruct* editor, int32_t mode) {
  // Translates the menu's order into the editor's mode numbers: menu mode 1 becomes 6, modes 2 to
  // 6 become 1 to 5, and 0 and 7 to 11 stay the same.
  static constexpr int32_t EditorMode[12] = {0, 6, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
  if (mode < 0 || mode > 11) return;
  CeSetEditMode(editor, EditorMode[mode]);
  MenuDisplay();
}

// Only a channel without children takes its interpolated value at the frame; for a group just the
// fields are refreshed.
void ColourChannelUpdate(ChannelStruct* channel, float frame) {
  if (channel && !ChGetChild(channel)) ChSetValue(channel, ChGetInterpolatedValue(channel, frame));
  ColourValuesFromCorrection();
}

// Resets the fields only. The correction keeps its old crop until ColourWriteCropping runs, and
// ColourValuesFromCorrection would bring that crop back.
void ColourResetCrop() {
  ColourCropMode = 0;
  ColourCropLeft.Value = ColourCropRight.Value = ColourCropBottom.Value = ColourCropTop.Value = 0;
  ColourCache.sourceDirty = 1;
}

void ColourDrawCropBox() {
  if (!ColourCropMode) return;
  const float left = float(ColourCropLeft.Value), bottom = float(ColourCropBottom.Value);
  // In 64 bits: margins loaded from a setup file may be any integer.
  const float right = std::max(left, float(int64_t(FrameWidth) - ColourCropRight.Value));
  // The max keeps the box from turning inside out when margins overlap. For instance, with height
  // 500, bottom 300 and top 250 the top edge would be 250, so it is raised to 300 and the box has
  // no height.
  const float top = std::max(bottom, float(int64_t(FrameHeight) - ColourCropTop.Value));
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ViewingImageToWindow(left, bottom, &x1, &y1);
  ViewingImageToWindow(right, top, &x2, &y2);
  // cpack takes red in the lowest byte, so this is a light red.
  cpack(0x008080ff);
  rects(x1, y1, x2, y2);
}

void ColourCollapseTree() {
  ChannelStruct* top = CeGetTopLevelChannel(ColourEditor);
  if (!top) return;
  // The order matters: the recursive call closes the top channel too, and reopening it afterwards
  // leaves its direct children listed.
  ChSetCollapsedRec(top, 1);
  ChSetCollapsed(top, 0);
}

void ColourSelectCurve(int32_t channel) {
  Correction* c = current();
  ChannelStruct* curve = CorrGetCurve(c, channel);
  if (!c || !curve) return;
  ChSetSelected(CorrGetCurves(c), 0);
  ChSetSelected(curve, 1);
  CeSetCurrentChannel(ColourCurvesEditor, curve);
}

void ColourCurvesSetUp() {
  // The global is set at once because ColourSelectCurve, called below, works on it and not on the
  // local pointer.
  ChannelEditorStruct* e = ColourCurvesEditor = CeAllocate();
  CeSetPointerFunction(e, PointerGet);
  CeSetExposeCallback(e, ColourCurvesExpose, nullptr);
  CeSetPrefFlag(e, 1, 0);
  CeSetPrefFlag(e, 2, 1);
  CeSetPrefFlag(e, 3, 2);
  CeSetPrefFlag(e, 4, 0);
  // Far right of the curve area, so that no frame cursor shows in it.
  CeSetCurrentFrame(e, 100000.0f);
  CanvasStruct* canvas = CeGetCurrentCanvas(e);
  // Both axes run from 0 to 255, and the curves' own values and frames are clipped to the same
  // range below.
  CcSetClipping(canvas, 1, 0, 255, 0, 255);
  CcSetXGridStep(canvas, 1);
  CcSetYGridStep(canvas, 1);
  CcSetPrefFlag(canvas, 0, 1);
  CcSetPrefFlag(canvas, 1, 1);
  for (int32_t flag = 2; flag <= 6; ++flag) CcSetPrefFlag(canvas, flag, 0);
  ChannelStruct* curves = CorrGetCurves(current());
  CeAddChannel(e, curves);
  CeSetTopLevelChannel(e, curves);
  ChSetValueClipping(curves, 1, 0, 255);
  ChSetFrameClipping(curves, 1, 0, 255);
  // Set-up discards whatever curves the current correction held. The backup is taken after this,
  // so it holds the reset curves.
  CorrResetCurves(current());
  CeBackupChannel(e);
  ColourSelectCurve(ColourLevelsChannel);
  ColourApplyEditMode(e, ColourCurvesMode);
}

void ColourChEdit() {
  CeHandlePointerPress(ColourEditor);
  ModuleCopyFrontToBack();
  ColourRender();
}

// The viewers' pointer control: while cropping is on, a press drags a rubber band whose box
// becomes the crop margins.
void ColourPointerControl() {
  // With cropping off a press does nothing.
  if (!ColourCropMode) return;
  const int16_t x0 = PointerX, y0 = PointerY;
  int16_t x = x0, y = y0;
  bool drawn = false;
  while (PointerRead()) {
    CursorChange(25);
    // An unmoved pointer needs no redraw; `drawn` lets the first pass through, since x and y start
    // at the press point.
    if (drawn && PointerX == x && PointerY == y) continue;
    // The old box must be erased while x and y still hold its corner.
    if (drawn) GraphicsOverlayBox(0, x0, y0, x, y);
    x = PointerX, y = PointerY;
    GraphicsOverlayBox(1, x0, y0, x, y);
    drawn = true;
  }
  // Sorting the corners lets the drag go in any direction.
  const int16_t lx = std::min(x0, x), hx = std::max(x0, x), ly = std::min(y0, y), hy = std::max(y0, y);
  // A plain click, or a drag along a straight horizontal or vertical line, encloses no area and
  // leaves the crop unchanged.
  if (hx - lx > 0 && hy - ly > 0) {
    float ax = 0, ay = 0, bx = 0, by = 0;
    ViewingWindowToImage(lx, ly, &ax, &ay);
    ViewingWindowToImage(hx, hy, &bx, &by);
    const float maxX = float(FrameWidth - 1), maxY = float(FrameHeight - 1);
    // A drag may end outside the picture, so the corners are brought back to its first and last
    // pixels; this keeps the margins from going negative.
    ax = std::clamp(ax, 0.0f, maxX), bx = std::clamp(bx, 0.0f, maxX);
    ay = std::clamp(ay, 0.0f, maxY), by = std::clamp(by, 0.0f, maxY);
    ColourCropLeft.Value = int32_t(ax);
    ColourCropBottom.Value = int32_t(ay);
    // The pixel under the right edge is kept, hence the -1: with width 720, a right edge at 699
    // gives margin 20, and one at 719 gives 0.
    ColourCropRight.Value = FrameWidth - int32_t(bx) - 1;
    ColourCropTop.Value = FrameHeight - int32_t(by) - 1;
    // The source is marked dirty and the margins written to the correction before rendering, so
    // that the render works from the new crop.
    ColourCache.sourceDirty = 1;
    ColourWriteCropping();
    ColourRender();
    ViewingDraw(1);
  }
  // Removes the last box, also after a press that changed nothing.
  GraphicsOverlayBox(0, x0, y0, x, y);
  CursorChange(1);
  MenuDisplay();
}
