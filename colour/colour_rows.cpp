// The colour module's editing rows: value fields by their notification codes, flags and
// choices, resets and undo, the animation editor panel with its value-update callback and
// keypad check, and the setup files.
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "channels/chCanvas.h"
#include "channels/chEdit.h"
#include "colour/colour.h"
#include "colour/corrFile.h"
#include "colour/corrRender.h"
#include "colour/histogram.h"
#include "colour/vectorScope.h"
#include "effects/module.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "shell/viewer.h"

// Handlers behind the colour module's editing rows. A value row reports a notification code; its
// handler takes one undo copy, moves the fields into the current correction, refreshes the sampled
// pixel while dragging and renders in full when the edit ends. Resets and loads run the other way,
// changing the correction first and then refilling fields and widgets from it. The animation
// editor panel edits the same correction through ColourEditor, by a pressure-scaled drag or by a
// keypad entry whose codes arrive at ColourChannelValueCheck. Setup files are read into and
// written from that correction, and a save adds a small proxy picture.
constexpr int MessageColourLoading = 193, MessageColourSaving = 194, MessageColourReset = 195;
constexpr int ErrorColourNotSetup = 480;

namespace {

Correction* current() { return ColourCurrent.correction; }

// Copy-taken flags of the handlers whose edits may come in several steps.
int32_t valueCopied = 0, hueCopied = 0, entryCopied = 0;
// Amount of the keypad entry in the offset and scale modes. Zero means there is nothing to apply,
// either because nothing was typed or because the amount was used already.
float entryAmount = 0;
bool editorShown = false;

void renderAndShow() {
  ColourRender();
  ViewingDraw(1);
}

// The menu finds a row by the address of its function, so the handler is passed as a plain pointer
// and is not called here.
void redrawHueShift() { MenuUpdate(reinterpret_cast<const void*>(ColourHueShift), 0); }

// In these modes the keypad number is an amount to apply to the channel: 1 offsets its values, 8
// scales its values, 7 scales its frames. In the others it is the new value itself.
bool amountMode(int32_t mode) { return mode == 1 || mode == 7 || mode == 8; }

// ColourSetupPath owns a heap string. The old one is freed before the copy is made, so path must
// not point into it.
void rememberPath(const char* path) {
  std::free(ColourSetupPath);
  ColourSetupPath = strdup(path);
}

}  // namespace

// The flag belongs to the caller, which clears it when an edit opens or ends. A drag of ten steps
// calls this ten times but backs the channel up once, so one undo takes back the whole drag.
void ColourTakeUndo(int32_t& copied) {
  if (copied) return;
  CeBackupChannel(ColourEditor);
  copied = 1;
}

// ---- value rows ----

// Every notification that changes the correction takes the one copy of the edit first, so
// that undo brings back the values from before it whether it was dragged or typed.
void ColourValueChanged(int32_t code) {
  switch (code) {
    // Opening clears a flag left by an earlier entry; a flag still set would make the next edit
    // skip its copy.
    case NUMERIC_OPENED: valueCopied = 0; break;
    case NUMERIC_DRAG_STEP:
      ColourTakeUndo(valueCopied);
      ColourValuesToCorrection();
      // During a drag only the one sampled pixel is refreshed; the full render waits for the end
      // of the edit.
      ColourRefreshSample(0);
      break;
    case NUMERIC_DRAG_END: case NUMERIC_ENDED: case NUMERIC_ADDED: case NUMERIC_SUBTRACTED:
      ColourTakeUndo(valueCopied);
      ColourValuesToCorrection();
      ColourRender();
      valueCopied = 0;
      break;
    default: break;
  }
}

void ColourHueChanged(int32_t code) {
  switch (code) {
    case NUMERIC_OPENED: hueCopied = 0; break;
    case NUMERIC_DRAG_STEP:
      ColourTakeUndo(hueCopied);
      ColourValuesToCorrection();
      ColourRefreshSample(0);
      // The strip is drawn from the ColourHue field, so it is redrawn on drag steps as well as at
      // the end.
      redrawHueShift();
      break;
    case NUMERIC_DRAG_END: case NUMERIC_ENDED: case NUMERIC_ADDED: case NUMERIC_SUBTRACTED:
      ColourTakeUndo(hueCopied);
      ColourValuesToCorrection();
      renderAndShow();
      redrawHueShift();
      hueCopied = 0;
      break;
    default: break;
  }
}

void ColourCropChanged(int32_t code) {
  // Drag steps and the opening code are ignored, so the source is marked dirty and rendered only
  // once an edit is complete.
  if (code != NUMERIC_DRAG_END && code != NUMERIC_ENDED && code != NUMERIC_ADDED && code != NUMERIC_SUBTRACTED)
    return;
  ColourCache.sourceDirty = 1;
  ColourWriteCropping();
  ColourRender();
}

// ---- flag and choice rows ----

void ColourFlagChanged() {
  ColourValuesToCorrection();
  ColourRefreshSample(0);
  renderAndShow();
}

// The selected channel is held in four places: the global, the correction's current layer, the
// histogram and the curves editor. Change it through here so they stay in step.
void ColourSelectLevelsChannel(int32_t channel) {
  ColourLevelsChannel = channel;
  Correction* c = current();
  CorrSetHistCurrentChannel(c, CorrGetCurrentLayer(c), channel);
  HistSetCurrentChannel(ColourHistogram, channel);
  ColourSelectCurve(channel);
}

void ColourLayerChanged() {
  // The layer is set first because ColourSelectLevelsChannel asks the correction for its current
  // layer. The fields are refilled last, when layer and channel are both settled.
  CorrSetCurrentLayer(current(), ColourLayer);
  VectorScopeSetCurrent(ColourVectorScope, ColourLayer);
  ColourSelectLevelsChannel(ColourLevelsChannel);
  ColourValuesFromCorrection();
}

void ColourRewireChanged() {
  CorrRenderSetRewire(current(), ColourRewireRed, ColourRewireGreen, ColourRewireBlue);
  // Runs after the new wiring is stored in the correction, and before the sample and the picture
  // are worked out from it.
  ColourRewireSource();
  ColourCache.fullRedo = ColourCache.hueRedo = 1;
  ColourRefreshSample(0);
  ColourRender();
}

void ColourCropModeChanged() {
  ColourCache.sourceDirty = 1;
  ColourWriteCropping();
  ColourRender();
  MenuDisplay();
}

void ColourInvertMatteChanged() {
  ColourCache.sourceDirty = 1;
  CorrSetInvertMatte(current(), ColourInvertMatte);
  renderAndShow();
}

void ColourAutoKeyChanged() { CorrSetAutoKey(current(), ColourAutoKeyMode); }

// The body is empty because the row only displays; its address still serves redrawHueShift as the
// row's identity.
void ColourHueShift() {}

void ColourHueShiftDisplay() {
  HueShiftDraw(ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop, float(ColourHue.Value));
  // The widgets leave their own viewport and projection behind.
  GraphicsScreen();
}

// ---- resets and undo ----

void ColourReset() {
  MessageDisplay(MessageColourReset);
  // ColourResetAll is handed over as the action to confirm, so nothing is reset in this function
  // itself.
  MenuCheckConfirm(ColourResetAll);
}

void ColourResetAll() {
  Correction* c = current();
  CeChannelReset(ColourEditor, CeGetTopLevelChannel(ColourEditor));
  CeResetTrackCanvas(ColourEditor);
  ColourCollapseTree();
  CorrReset(c);
  // The automatic key mode lives in both the global and the correction, so both are set to 1
  // together.
  ColourAutoKeyMode = 1;
  CorrSetAutoKey(c, 1);
  ColourSampleMode = 1;
  VectorScopeReset(ColourVectorScope);
  HistReset(ColourHistogram);
  // The fields are refilled only after the correction and both widgets are reset; otherwise they
  // would keep the old numbers, and the next row edited would write them back.
  ColourValuesFromCorrection();
  ColourResetCrop();
  ColourWriteCropping();
  ColourRewireSource();
  ColourRender();
}

void ColourResetBasics() {
  CeBackupChannel(ColourEditor);
  CorrResetBasics(current());
  ColourValuesFromCorrection();
  ColourRewireSource();
  ColourRender();
}

void ColourResetBalance() {
  CeBackupChannel(ColourEditor);
  CorrResetBalance(current());
  // The scope has to be reset along with the correction: ColourBalanceDisplay fills the hue and
  // gain fields from the scope, so old values there would reappear.
  VectorScopeReset(ColourVectorScope);
  ColourValuesFromCorrection();
  ColourRender();
}

void ColourResetHisto() {
  CeBackupChannel(ColourEditor);
  CorrResetHistogram(current());
  // As with the scope, the histogram display copies the widget's points into the level fields, so
  // the widget must be reset too.
  HistReset(ColourHistogram);
  ColourValuesFromCorrection();
  ColourRender();
}

void ColourUndoNumeric() {
  CeChannelUndo(ColourEditor);
  ColourRender();
}

void ColourUndo() {
  CeChannelUndo(ColourEditor);
  renderAndShow();
}

// ---- animation editor panel ----

void ColourChEditDisplay() {
  ChannelEditorStruct* e = ColourEditor;
  if (!e) return;
  // The view and the layout are set on the first display only, so a later redraw keeps the range
  // the user has zoomed or panned to.
  if (!editorShown) {
    CeSetOrtho(e, -10, 60, -1100, 1100);
    CeInitTrackDisplay(e, 20, MenuCurrentFontHeight);
    CeInitHierarchyDisplay(e, 200, 15);
    CcSetXGridStep(CeGetTrackCanvas(e), 1);
    CcSetYGridStep(CeGetTrackCanvas(e), 0);
    editorShown = true;
  }
  CeSetViewport(e, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  if (!e->font) CeSetFontHandle(e, MenuCurrentFont);
  CeDraw(e);
  GraphicsScreen();
}

void ColourChEditGhost(int32_t) { CursorChange(ModuleEditModeCursor(CeGetEditMode(ColourEditor))); }

void ColourChannelModeChanged() { ColourApplyEditMode(ColourEditor, ColourChannelMode); }
void ColourCurvesModeChanged() { ColourApplyEditMode(ColourCurvesEditor, ColourCurvesMode); }

void ColourSetKey() {
  CeSelectedChannelAddKey(ColourEditor);
  ColourRender();
}

void ColourRemoveKey() {
  CeSelectedChannelRemoveKey(ColourEditor);
  ColourRender();
}

void ColourToggleViews() {
  ChannelEditorStruct* e = ColourEditor;
  // A canvas other than the spline one leads to the spline canvas, so repeated calls alternate
  // between the two views.
  if (CeGetCurrentCanvas(e) == CeGetSplineCanvas(e)) CeSetTrackCanvas(e);
  else CeSetSplineCanvas(e);
  CeDraw(e);
  swapbuffers();
}

void ColourFrameAll() { CeFrameCanvas(ColourEditor, 0); }
void ColourFrameSelection() { CeFrameCanvas(ColourEditor, 1); }

void ColourResetSelected() {
  CeSelectedChannelReset(ColourEditor);
  CeDraw(ColourEditor);
  renderAndShow();
}

void ColourCopyChannel() { CeCopyChannel(ColourEditor); }

void ColourPasteChannel() {
  // A paste that fails rings the bell and leaves without rendering.
  if (!CePasteChannel(ColourEditor)) {
    ringbell();
    return;
  }
  renderAndShow();
}

namespace {
void setSelectedTypes(void (*set)(ChannelStruct*, int32_t), int32_t type) {
  ChannelStruct* top = CeGetTopLevelChannel(ColourEditor);
  int32_t depth = 0;
  // Walks the whole tree from the top channel; depth is the walk's own state and must live across
  // the calls. Groups are passed over even when selected, so only selected leaves get the type.
  for (ChannelStruct* c = top; c; c = ChGetNext(top, c, &depth))
    if (!ChIsGroup(c) && ChGetSelected(c)) set(c, type);
  CeDraw(ColourEditor);
  renderAndShow();
}
}  // namespace

void ColourInterpTypeChanged() { setSelectedTypes(ChSetInterpType, ColourInterpType); }
void ColourExtrapTypeChanged() { setSelectedTypes(ChSetExtrapType, ColourExtrapType); }

// A click opens the keypad on the current channel's value (on the amount of an offset or a
// scale in those edit modes); a drag moves the value by steps that the pressure scales.
void ColourValueUpdate(ChannelEditorStruct* editor) {
  // Waits 25 clock ticks before the button is tested, so that a quick click is already released
  // and a press still held counts as a drag.
  sginap(25);
  ChannelStruct* channel = CeGetCurrentChannel(editor);
  if (!channel) {
    ColourRender();
    return;
  }
  if (!PointerRead()) {
    // The entry is ended before its record is refilled. ColourChannelValueCheck reads the same
    // record, so filling it first could give an ending entry the new number.
    NumericEnd();
    NumericRecord& f = ColourChannelValue;
    if (amountMode(ColourChannelMode)) {
      f.FloatValue = 0, f.FloatMin = -FLT_MAX, f.FloatMax = FLT_MAX;
    } else {
      float lo = -FLT_MAX, hi = FLT_MAX;
      ChGetValueClipping(channel, &lo, &hi);
      f.FloatValue = ChGetCurrentValue(channel), f.FloatMin = lo, f.FloatMax = hi;
    }
    NumericInit(&ColourChannelValue, MENU_FLOAT, PickItem ? &PickItem->Status : nullptr, ColourChannelValueCheck,
                nullptr, 0);
  } else {
    int32_t pressure = PointerPressure, copied = 0;
    // seenX is the last position looked at and lastX the last one that changed the value. Keeping
    // them apart lets small movements add up until they make a step.
    int16_t lastX = PointerX, seenX = PointerX;
    while (PointerRead()) {
      if (PointerX == seenX) continue;
      seenX = PointerX;
      // Running mean that smooths the pressure: from 40, two readings of 80 give 60 and then 70.
      pressure = (pressure + PointerPressure) / 2;
      // Whole-number arithmetic: 10 pixels at pressure 60 give 600 / 50 = 12, halved to 6. Three
      // pixels at pressure 20 give 1, halved to 0, and lastX then stays put.
      const int32_t step = (int32_t(PointerX - lastX) * pressure / 50) / 2;
      if (step == 0) continue;
      // Taken at the first real step, so a press without movement leaves the undo copy alone.
      ColourTakeUndo(copied);
      ChSetValue(channel, ChGetCurrentValue(channel) + float(step));
      if (ColourAutoKeyMode) CeChannelSetKey(editor, channel);
      else ColourValuesFromCorrection();
      lastX = PointerX;
      CeDraw(editor);
      swapbuffers();
    }
  }
  ColourRender();
}

void ColourChannelValueCheck(int32_t code) {
  if (code == NUMERIC_OPENED) {
    entryCopied = 0;
    return;
  }
  ChannelStruct* channel = CeGetCurrentChannel(ColourEditor);
  // The first code after opening takes the undo copy and notes the amount; later codes of the same
  // entry leave both as they are.
  if (!entryCopied) {
    ColourTakeUndo(entryCopied);
    entryAmount = ColourChannelValue.FloatValue;
  }
  if (!channel) return;
  const float frame = float(ColourFrame.Value);
  if (amountMode(ColourChannelMode)) {
    if (code != NUMERIC_ENDED || entryAmount == 0) return;
    if (ColourChannelMode == 1) {
      ChOffset(channel, 0, entryAmount);
    } else if (ColourChannelMode == 8) {
      ChScaleValues(channel, 0, entryAmount);
    } else {
      float first = 0;
      // Follows first children down to a leaf, because a group's first key is looked for there.
      // With no key the frame passed on stays 0.
      ChannelStruct* leaf = channel;
      while (ChIsGroup(leaf) && ChGetChild(leaf)) leaf = ChGetChild(leaf);
      if (ChKeyStruct* key = ChGetKeyFromIndex(leaf, 0)) first = ChKeyGetFrame(key);
      ChScaleFrames(channel, first, entryAmount);
    }
    // Applied once: a later code of the same entry changes nothing more.
    entryAmount = 0;
    // The callbacks are called by hand after an offset or a scale, before the picture is rendered.
    ChCallPrivateCallback(channel, 1, -1, frame);
    ChCallUpdateCallback(channel, frame);
    renderAndShow();
    return;
  }
  ChSetValue(channel, ColourChannelValue.FloatValue);
  // A drag step changes only the channel's value; the key, the field refresh and the render wait
  // for a later code.
  if (code == NUMERIC_DRAG_STEP) return;
  // A key runs the update callback, which refreshes the fields; without one they are refreshed
  // here, or the next row would write their old values back (and the preview's hue shift is
  // the field's).
  if (ColourAutoKeyMode) CeChannelSetKey(ColourEditor, channel);
  else ColourValuesFromCorrection();
  renderAndShow();
}

// ---- setup files ----

void ColourLoadSetup(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(ColourDirectory, ColourExtension, name, path, sizeof path);
  MessageDisplay(MessageColourLoading, path);
  FILE* f = std::fopen(path, "r");
  if (!f) ErrorUnix("%s", path);
  std::fclose(f);
  // A setup that cannot be read must lose nothing: reading resets the correction it reads
  // into, so the file is read once into a correction of its own first.
  Correction* trial = CorrAllocate("trial");
  if (!trial) ErrorUnix("%s", path);
  const int32_t readable = CorrReadFile(path, trial);
  // The trial is disposed of before the result is tested, so it is not left behind when Error is
  // raised.
  CorrDispose(&trial);
  if (!readable) Error(ErrorColourNotSetup, path);
  // Backed up only once the file has proved readable, so a bad file does not replace the undo
  // copy. If the second read still fails, this copy restores the correction.
  CeBackupChannel(ColourEditor);
  if (!CorrReadFile(path, current())) {
    CeChannelUndo(ColourEditor);
    Error(ErrorColourNotSetup, path);
  }
  rememberPath(path);
  ColourCollapseTree();
  ColourSetFrame(float(ColourFrame.Value), 1);
  ColourCache.sourceDirty = 1;
  ColourRewireSource();
  renderAndShow();
}

void ColourSaveSetup(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(ColourDirectory, ColourExtension, name, path, sizeof path);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(MessageColourSaving, path);
  // The writer creates the file without following a link, with its owner and mode set on
  // the open descriptor.
  if (!CorrSaveFile(path, current())) ErrorUnix("%s", path);
  rememberPath(path);
  ColourContext& c = ColourCurrent;
  // The setup is already saved by now; without a rendered result only the proxy is left out.
  if (!c.result) return;
  // The blend is done in place on the result. The back is used when there is one and either
  // cropping or a matte applies; otherwise a matte blends with the front, and with neither the
  // result stays as it is.
  if (ColourSelectMode == 2 || ColourCropMode) {
    if (c.back && (ColourCropMode || c.matte)) CorrRenderBlend(c.result, c.back, c.result);
    else if (c.matte) CorrRenderBlend(c.result, c.front, c.result);
  }
  IP_PixSizeChange_Buffer(c.result, IP_Buffer, 32, 24);
  LibrarySaveProxy(path, IP_Buffer);
}
