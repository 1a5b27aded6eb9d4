// The matte page's histogram panel (the widget's channel-0 levels are the matte levels) and
// the animation page's channel editor panel with its value entry and keyboard shortcuts.
#include <cctype>
#include <cstring>

#include "channels/chCanvas.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "colour/colour.h"
#include "colour/histogram.h"
#include "keyer/keyInstance.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "shell/viewer.h"

// Connects two interactive panels to the current keyer instance. Histogram levels travel both
// ways: a drag in the widget is copied to the numeric fields, while a typed level goes from field
// to channel and from there back into the widget. On the channel editor, a pen press either drags
// the current value directly or, once lifted, opens a numeric entry whose callback writes the
// channel. Edits that affect the picture set KeyDirty.matteStale, which KeyComputeMatte later
// reads and clears. The display functions expect the button canvas bounds to be set before they
// first run.
KeyViewport KeyHistoViewport{};
// KeyHistoViewStale is raised by an expose without dragging and cleared by the next one with
// dragging, so the viewer is drawn once per raise and not on each drag step.
int32_t KeyHistoViewportSet = 0, KeyHistoViewStale = 0;
NumericRecord KeyChValueField{};
int32_t KeyChValueFirst = 0;
float KeyChValueStart = 0.0f;
int32_t KeyChInitDisplay = 1;

namespace {
// The cast cuts toward zero: 12.9 gives 12 and -12.9 gives -12.
int32_t Trunc(ChannelStruct* c) { return int32_t(ChGetCurrentValue(c)); }
void RedrawPanel() { MenuUpdate(reinterpret_cast<const void*>(&KeyHisto), 0); }
void RedrawEditorRow(int32_t mode) { MenuUpdate(reinterpret_cast<const void*>(&KeyChEditDisplay), mode); }
// Used inside the pen loop, which keeps control until the pen lifts, so each step must draw and
// swap buffers itself to become visible.
void RedrawEditor() {
  KeyChEditorDraw();
  GraphicsScreen();
  swapbuffers();
}
}  // namespace

// ---- histogram panel ----

void KeyHisto() {
  if (KeyCurrent) HistHandlePointerPress(KeyCurrent->histogram);
}

void KeyHistoReadPoints() {
  Histogram* h = KeyCurrent ? KeyCurrent->histogram : nullptr;
  if (!h) return;
  HistSetCurrentChannel(h, 0);
  HistGetMinMaxInput(h, 0, &KeyRows.histoMinIn.Value, &KeyRows.histoMaxIn.Value);
  HistGetMinMaxOutput(h, 0, &KeyRows.histoMinOut.Value, &KeyRows.histoMaxOut.Value);
}

void KeyHistoDisplay() {
  Histogram* h = KeyCurrent ? KeyCurrent->histogram : nullptr;
  if (!h) return;
  // The canvas bounds are captured on the first draw and reused afterwards, because KeyHistoExpose
  // also draws the panel and takes its position from here.
  if (!KeyHistoViewportSet) {
    KeyHistoViewport = {ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop};
    KeyHistoViewportSet = 1;
  }
  const KeyViewport& v = KeyHistoViewport;
  HistSetViewport(h, v.left, v.right, v.bottom, v.top);
  KeyHistoReadPoints();
  HistDraw(h, KeyHistogramCounts, 0x00FFFFFF);
  GraphicsScreen();
}

// Only fields whose value differs go through KeySetIntField, so an unmoved level causes no field
// update.
void KeyHistoToFields() {
  Histogram* h = KeyCurrent ? KeyCurrent->histogram : nullptr;
  if (!h) return;
  int32_t minIn = 0, maxIn = 0, minOut = 0, maxOut = 0;
  HistGetMinMaxInput(h, 0, &minIn, &maxIn);
  HistGetMinMaxOutput(h, 0, &minOut, &maxOut);
  const int32_t values[4] = {minIn, maxIn, minOut, maxOut};
  NumericRecord* fields[4] = {&KeyRows.histoMinIn, &KeyRows.histoMaxIn, &KeyRows.histoMinOut, &KeyRows.histoMaxOut};
  for (int i = 0; i < 4; ++i)
    if (fields[i]->Value != values[i]) KeySetIntField(fields[i], float(values[i]));
}

void KeyHistoExpose(Histogram*, int32_t dragging) {
  if (dragging) {
    // This must precede KeyHistoDisplay, whose KeyHistoReadPoints writes the same field values
    // directly; in the other order the comparison would find no difference and KeySetIntField
    // would be skipped.
    KeyHistoToFields();
    KeyHistoDisplay();
    if (KeyHistoViewStale) {
      ViewingDraw(0);
      KeyHistoViewStale = 0;
    }
    swapbuffers();
    return;
  }
  KeyHistoDisplay();
  KeyBuildOutputLut();
  KeyDirty.matteStale = 1;
  KeyHistoViewStale = 1;
}

// The channels are the source here, not the fields, so a changed field has to be stored with
// KeyIntFieldToChannel first. Zoom has no channel and comes straight from its row.
void KeyHistoFromChannels() {
  KeyStruct* k = KeyCurrent;
  if (!k || !k->histogram) return;
  const KeyChannels& c = k->channels;
  k->histoZoom = KeyRows.histoZoom.FloatValue;
  HistSetZoom(k->histogram, k->histoZoom);
  HistSetMinMaxInput(k->histogram, 0, Trunc(c.histoMinIn), Trunc(c.histoMaxIn));
  HistSetMinMaxOutput(k->histogram, 0, Trunc(c.histoMinOut), Trunc(c.histoMaxOut));
}

// Code 0 takes the backup before anything is written. Code 1 updates the channel, widget and
// panels but leaves the output table and matte alone; the remaining codes rebuild the table and
// mark the matte stale, and 5 and 6 also redraw the viewer.
void KeyHistoFieldCheck(int32_t code, NumericRecord* field) {
  if (code == 0) {
    KeyBackup();
    return;
  }
  KeyIntFieldToChannel(field);
  if (code == 1) {
    RedrawEditorRow(0);
    KeyHistoFromChannels();
    RedrawPanel();
    return;
  }
  KeyHistoFromChannels();
  KeyBuildOutputLut();
  KeyDirty.matteStale = 1;
  if (code == 5 || code == 6) {
    RedrawPanel();
    ViewingDraw(1);
  }
}

void KeyHistoZoomRow(int32_t code) {
  if (code == 0) KeyBackup();
  else {
    KeyHistoFromChannels();
    RedrawPanel();
  }
  if (KeyCurrent) KeyCurrent->histoZoom = KeyRows.histoZoom.FloatValue;
}

// ---- channel editor panel ----

void KeyChEditorDraw() {
  ChannelEditorStruct* e = KeyCurrent ? KeyCurrent->editor : nullptr;
  if (!e) return;
  if (!e->font) CeSetFontHandle(e, MenuCurrentFont);
  fmsetfont(MenuCurrentFont);
  CeDraw(e);
}

void KeyChEditDisplay() {
  ChannelEditorStruct* e = KeyCurrent ? KeyCurrent->editor : nullptr;
  if (!e) return;
  // Ranges, track sizes and grid are set only while the flag is up, so later redraws do not undo a
  // changed view. The viewport below is refreshed on each display.
  if (KeyChInitDisplay) {
    CeSetOrtho(e, -10.0f, 60.0f, -1100.0f, 1100.0f);
    CeInitTrackDisplay(e, 20, MenuCurrentFontHeight);
    CeInitHierarchyDisplay(e, 200, 15);
    CcSetXGridStep(CeGetTrackCanvas(e), 1.0f);
    CcSetYGridStep(CeGetTrackCanvas(e), 0.0f);
    KeyChInitDisplay = 0;
  }
  CeSetViewport(e, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  KeyChEditorDraw();
  GraphicsScreen();
}

void KeyChSetEditMode(ChannelEditorStruct* editor, int32_t mode) {
  if (mode < 0 || mode > 11) return;
  ColourApplyEditMode(editor, mode);
  KeySetEditCursor(editor);
}

void KeyChEditorExpose(ChannelEditorStruct* editor, int32_t show, int32_t) {
  KeyChEditorDraw();
  // While the pointer is down the matte stays as it is; it is marked stale only by an expose with
  // the pointer up.
  if (CeGetPointerDown(editor)) {
    if (show) swapbuffers();
  } else {
    KeyDirty.matteStale = 1;
  }
}

namespace {
// In these modes the number entered is an amount applied to the channel as a whole: 1 offsets
// values, 7 scales frames, 8 scales values.
bool OffsetMode(int32_t mode) { return mode == 1 || mode == 7 || mode == 8; }
}  // namespace

namespace {
// One reading of the editor's pen: position and pressure, 0 once it is lifted.
void ReadPen(ChannelEditorStruct* editor, int16_t* x, int16_t* pressure) {
  int16_t y = 0;
  if (editor->pointerFunction) {
    editor->pointerFunction(x, &y, pressure);
    return;
  }
  CeGetPointer(editor, x, &y);
  *pressure = int16_t(CeGetPointerPressure(editor));
}
}  // namespace

void KeyChValueEdit(ChannelEditorStruct* editor) {
  KeyStruct* k = KeyCurrent;
  if (!k || !editor) return;
  // The pause comes before the first pen reading, so a pen already lifted by then counts as a tap
  // and opens the numeric entry; one still pressed starts a drag.
  PointerNap(25);
  ChannelStruct* channel = CeGetCurrentChannel(editor);
  if (!channel) return;
  const float step = KeyFieldStep(channel, 0x200);
  int16_t x = 0, pressure = 0;
  ReadPen(editor, &x, &pressure);
  if (pressure == 0) {
    // KeyChValueField serves each entry in turn, so a running one is ended before the record is
    // cleared.
    NumericEnd();
    KeyChValueField = {};
    // Offset amounts, and values of a leaf with no clipping up its tree, are unbounded.
    const uint32_t lowest = 0xFF7FFFFFu, highest = 0x7F7FFFFFu;
    std::memcpy(&KeyChValueField.FloatMin, &lowest, sizeof(float));
    std::memcpy(&KeyChValueField.FloatMax, &highest, sizeof(float));
    if (OffsetMode(k->chMode)) {
      KeyChValueField.FloatValue = 0.0f;
    } else {
      KeyChValueField.FloatValue = ChGetCurrentValue(channel);
      float lo = 0, hi = 0;
      if (ChGetValueClipping(channel, &lo, &hi)) {
        KeyChValueField.FloatMin = lo;
        KeyChValueField.FloatMax = hi;
      }
    }
    KeyChValueField.Step = step;
    NumericInit(&KeyChValueField.FloatValue, 0x400, nullptr, KeyChValueCheck, &KeyChValueField, 0);
    KeyDirty.matteStale = 1;
    return;
  }
  int16_t lastX = x;
  int32_t p = pressure;
  bool changed = false;
  for (;;) {
    ReadPen(editor, &x, &pressure);
    if (pressure == 0) break;
    if (x == lastX) continue;
    // Pressure is averaged with the previous result to smooth jumps: 100 followed by 60 gives 80.
    p = (pressure + p) / 2;
    // Harder pressure moves the value faster. Five pixels at pressure 100 give 10, halved to 5.
    const int16_t delta = int16_t(int16_t(double(x - lastX) * double(p) / 50.0) / 2);
    // lastX stays put when the step rounds to zero, so slow movement adds up: at pressure 50 one
    // pixel gives 0, but two pixels give 1.
    if (delta == 0) continue;
    // The backup waits for the first real change, so a press without effect makes none.
    if (!changed) KeyBackup();
    changed = true;
    ChSetValue(channel, ChGetCurrentValue(channel) + float(delta));
    if (k->autoKey) CeChannelSetKey(editor, channel);
    lastX = x;
    RedrawEditor();
  }
  if (changed) KeyCheckChanges();
  KeyDirty.matteStale = 1;
}

void KeyChValueCheck(int32_t code) {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  if (code == 0) {
    KeyChValueFirst = 0;
    return;
  }
  if (code == 4) {
    MenuDisplay();
    return;
  }
  if (code < 1 || code > 6) return;
  // One backup covers the whole entry; code 0 lowers the flag for the next.
  if (!KeyChValueFirst) {
    KeyBackup();
    MenuDisplay();
    KeyChValueFirst = 1;
    KeyChValueStart = KeyChValueField.FloatValue;
  }
  ChannelStruct* channel = CeGetCurrentChannel(k->editor);
  if (channel) {
    if (OffsetMode(k->chMode)) {
      const float amount = KeyChValueStart;
      // An amount is applied on code 3 alone, since repeating it at each step would compound it.
      // Zero leaves the channel untouched.
      if (code == 3 && amount != 0.0f) {
        if (k->chMode == 1) ChOffset(channel, 0, amount);
        else if (k->chMode == 8) ChScaleValues(channel, 0, amount);
        else {
          // Frames are scaled with the first key's frame as reference, or frame 0 if the channel
          // has no key.
          ChKeyStruct* first = ChGetKeyFromIndex(channel, 0);
          ChScaleFrames(channel, first ? ChKeyGetFrame(first) : 0.0f, amount);
        }
        ChCallPrivateCallback(channel, 1, -1, KeyCurrentFrame());
        ChCallUpdateCallback(channel, KeyCurrentFrame());
        KeyCheckChanges();
        KeyDirty.matteStale = 1;
      }
    } else {
      ChSetValue(channel, KeyChValueField.FloatValue);
      // Code 1 changes just the value; setting a key, checking changes and marking the matte wait
      // for the other codes.
      if (code != 1) {
        if (k->autoKey) CeChannelSetKey(k->editor, channel);
        KeyCheckChanges();
        KeyDirty.matteStale = 1;
      }
    }
  }
  if (code == 2 || code == 3) MenuDisplay();
  else if (code == 5 || code == 6) {
    RedrawEditorRow(0);
    ViewingDraw(1);
  } else if (code == 1) {
    RedrawEditorRow(1);
  }
}

// Letters work in either case. Modes 1, 7 and 8, the ones that take an amount, have no letter.
void KeyChEditorKey(int32_t character) {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  int32_t mode = -1;
  switch (std::toupper(character)) {
    case 'M': mode = 0; break;
    case 'A': mode = 2; break;
    case 'D': mode = 3; break;
    case 'S': mode = 4; break;
    case 'B': mode = 5; break;
    case 'U': mode = 6; break;
    case 'P': mode = 9; break;
    case 'Z': mode = 10; break;
    case 'C': mode = 11; break;
    default: return;
  }
  // The open menu decides which mode changes. For the two curve menus only the row is set and its
  // row function is called; the channel editor's mode is stored and applied here.
  if (k->setMenu == 1) {
    if (mode == k->matteCurvesEditMode) return;
    KeyRows.matteCurvesEditMode = mode;
    KeyMatteCurvesEditModeRow();
  } else if (k->setMenu == 2) {
    if (mode == k->curvesEditMode) return;
    KeyRows.curvesEditMode = mode;
    KeyCurvesEditModeRow();
  } else {
    if (mode == k->chMode) return;
    KeyRows.chMode = k->chMode = mode;
    KeyChSetEditMode(k->editor, mode);
  }
}
