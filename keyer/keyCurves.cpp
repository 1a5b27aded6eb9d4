// The suppression curves (six curves over the hue circle) and the matte curves ("Front" and
// "Back" over the matte level), their editors, resets, tables and menu rows.
#include <algorithm>
#include <cmath>

#include "base/message.h"
#include "channels/chCanvas.h"
#include "channels/chEdit.h"
#include "channels/chUtils.h"
#include "channels/channel.h"
#include "imgproc/ip_colour.h"
#include "keyer/keyInstance.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

// Edits two sets of curves and bakes them into lookup tables with 256 entries per curve. In each
// set a group channel is father to the curves, and a channel editor shows the group. A press on
// the canvas goes to the editor, whose expose callback redraws and, once the pointer is up,
// rebuilds the tables. The tables are shared globals, so they hold the curves of whichever
// KeyStruct was built last. The row functions act on KeyCurrent and do nothing when it is null.
float KeySuppressTables[6][256];
KeyMatteCurveTableSet KeyMatteCurveTables[2];
// Both flags start at 1 so that the first display sets the plot's range and font as well as the
// viewport.
KeyCurveDisplayState KeySuppressDisplay{1, 1}, KeyMatteDisplay{1, 1};

namespace {
constexpr int32_t CurvesResetMessage = 185;

struct CurveColour {
  int normal[3], selected[3];
};

// The curves must already be children of the group, since only the group is added to the editor;
// `colours` needs `count` entries. Values are limited to 0..maxY and frames to 0..maxX. The caller
// installs its own expose callback on the editor returned.
ChannelEditorStruct* MakeEditor(ChannelStruct* group, float maxX, float maxY, int32_t pref2,
                                ChannelStruct* const* curves, int count, const CurveColour* colours) {
  for (int i = 0; i < count; ++i) {
    ChSetColour(curves[i], colours[i].normal[0], colours[i].normal[1], colours[i].normal[2]);
    ChSetSelectedColour(curves[i], colours[i].selected[0], colours[i].selected[1], colours[i].selected[2]);
  }
  ChSetValueClipping(group, 1, 0, maxY);
  ChSetFrameClipping(group, 1, 0, maxX);
  ChannelEditorStruct* e = CeAllocate();
  CeSetPointerFunction(e, PointerGet);
  CeSetExposeCallback(e, nullptr, nullptr);
  CeSetPrefFlag(e, 1, 0);
  CeSetPrefFlag(e, 2, pref2);
  CeSetPrefFlag(e, 3, 2);
  CeSetPrefFlag(e, 4, 0);
  // Far to the left of 0..maxX and of the range DisplayEditor shows, which starts at -30.
  CeSetCurrentFrame(e, -10000.0f);
  CanvasStruct* canvas = CeGetCurrentCanvas(e);
  CcSetClipping(canvas, 1, 0, maxX, 0, maxY);
  CcSetXGridStep(canvas, 1);
  CcSetYGridStep(canvas, 1);
  CcSetPrefFlag(canvas, 0, 1);
  CcSetPrefFlag(canvas, 1, 1);
  for (int32_t flag = 2; flag <= 6; ++flag) CcSetPrefFlag(canvas, flag, 0);
  CeAddChannel(e, group);
  ChSetValueClipping(group, 1, 0, maxY);
  ChSetFrameClipping(group, 1, 0, maxX);
  CeBackupChannel(e);
  return e;
}

// Gives the curve the keys (frame, value), unlocked, hermite, ease off.
void SetKeys(ChannelStruct* curve, const float (*keys)[2], int count, bool flatRight) {
  ChClear(curve);
  ChSetInterpType(curve, ChInterpHermite);
  ChSetEaseInOut(curve, 0);
  for (int i = 0; i < count; ++i) {
    // ChKey takes only a frame, so the value has to be set on the curve before the key is made.
    ChSetValue(curve, keys[i][1]);
    ChKey(curve, keys[i][0], 1);
  }
  for (int i = 0; i < count; ++i) {
    ChKeyStruct* key = ChGetKeyFromIndex(curve, i);
    if (!key) continue;
    ChKeySetFrameLock(key, 0);
    ChKeySetDeleteLock(key, 0);
    // The automatic velocity is switched off along with setting zero, so that each key is left
    // horizontally. Without flatRight the velocities stay as keying made them.
    if (flatRight) {
      ChKeySetAutoRightVel(key, 0);
      ChKeySetRightVel(key, 0);
    }
  }
}

// The group is deselected before the curve is selected. A null curve stops after that, leaving the
// editor's current channel as it was.
void SelectCurve(ChannelEditorStruct* editor, ChannelStruct* group, ChannelStruct* curve) {
  ChSetSelected(group, 0);
  if (!curve) return;
  ChSetSelected(curve, 1);
  CeSetCurrentChannel(editor, curve);
}

// Only marks the front stale; nothing is recomputed here, unlike MatteRebuild, which goes on to
// build the outputs at once.
void SuppressRebuild() {
  KeyBuildSuppressTables(KeyCurrent);
  KeyDirty.frontStale = 1;
}
void MatteRebuild() {
  KeyBuildMatteCurveTables(KeyCurrent);
  KeyDirty.outputsStale = 1;
  KeyBuildMatteOutputs();
}

void SuppressExpose(ChannelEditorStruct*, int32_t show, int32_t);
void MatteExpose(ChannelEditorStruct*, int32_t show, int32_t);


// Clears the canvas, so it has to run before CeDraw. The hue plot is 256 wide and 100 high over a
// colour wheel laid flat; the matte plot is 255 by 255 on plain grey.
void Backdrop(ChannelEditorStruct* e, bool hue, int32_t plotOn, int32_t plotAt) {
  CanvasStruct* canvas = CeGetCurrentCanvas(e);
  CcViewport(canvas);
  CcOrtho(canvas);
  cpack(0x797979);
  clear();
  const float top = hue ? 100.0f : 255.0f, right = hue ? 256.0f : 255.0f;
  if (hue) {
    shademodel(GOURAUD);
    for (int i = 0; i < 6; ++i) {
      const float x0 = 256.0f * float(i) / 6.0f, x1 = 256.0f * float(i + 1) / 6.0f;
      const float xs[4] = {x0, x1, x1, x0}, ys[4] = {0, 0, top, top};
      bgnpolygon();
      for (int v = 0; v < 4; ++v) {
        int32_t r = 0, g = 0, b = 0;
        // The hue is one less than x and not below 0, which keeps it in 0..255: x = 0 gives 0, x =
        // 42.67 gives 41 and x = 256 gives 255. Gouraud shading fills in the hues between the two
        // edges of a band.
        IP_HLS_to_RGB_Pixel(std::max(0, int32_t(xs[v] - 1)), 128, 100, &r, &g, &b, 0);
        // cpack takes red in the lowest byte, then green, then blue.
        cpack(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16);
        const float p[2] = {xs[v], ys[v]};
        v2f(p);
      }
      endpolygon();
    }
  }
  cpack(0x606060);
  for (int i = 0; i < 6; ++i) {
    // Whole-number division puts the lines at 0, 42, 85 and so on. The loops stop short of the
    // right and top edges, which the border lines below draw.
    const float x = hue ? float(int32_t(256 * i / 6)) : float(255 * i / 6);
    ChDrawLine2f(x, 0, x, top);
  }
  for (int i = 0; i < 4; ++i) {
    const float y = hue ? float(25 * i) : float(255 * i / 4);
    ChDrawLine2f(0, y, right, y);
  }
  cpack(0x323232);
  ChDrawLine2f(0, 0, right, 0);
  ChDrawLine2f(right, 0, right, top);
  ChDrawLine2f(right, top, 0, top);
  ChDrawLine2f(0, top, 0, 0);
  if (plotOn) {
    // Opaque red in cpack's order, marking the hue or level last sampled.
    cpack(0xFF0000FF);
    ChDrawLine2f(float(plotAt), 0, float(plotAt), top);
  }
}

// The display of one curve editor row; `setMenu` is the row value of the current curve.
void DisplayEditor(ChannelEditorStruct* e, KeyCurveDisplayState& state, bool hue, ChannelStruct* const* curves,
                   int count, int32_t& current, int32_t& rowValue, int32_t plotOn, int32_t plotAt) {
  if (!e) return;
  if (state.frameAll) {
    // The plot plus a margin: 30 at the sides, and 20 (hue) or 50 (matte) above and below. It is
    // done once per request, so a view changed in the editor survives later redraws.
    if (hue) CeSetOrtho(e, -30, 286, -20, 120);
    else CeSetOrtho(e, -30, 285, -50, 305);
    CeSetFontHandle(e, MenuCurrentFont);
    state.frameAll = 0;
  }
  if (state.viewportSwitch) CeSetViewport(e, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  Backdrop(e, hue, plotOn, plotAt);
  CeDraw(e);
  GraphicsScreen();
  // The current curve stays current while it is selected. Otherwise the first selected one takes
  // over, in the instance and in the menu row: with current 0 and curves 2 and 4 selected, it
  // becomes 2. With none selected nothing changes.
  if (current >= 0 && current < count && ChGetSelected(curves[current])) return;
  for (int i = 0; i < count; ++i)
    if (ChGetSelected(curves[i])) {
      current = rowValue = i;
      MenuUpdate(&rowValue, 0);
      return;
    }
}

// While the pointer is down the curve is only redrawn; the tables wait for an expose with the
// pointer up. The viewport switch is set after the drawing, so it governs the next display.
void SuppressExpose(ChannelEditorStruct*, int32_t show, int32_t) {
  KeyCurvesDisplay();
  if (CeGetPointerDown(KeyCurrent->suppressEditor)) KeySuppressDisplay.viewportSwitch = 0;
  else {
    KeySuppressDisplay.viewportSwitch = 1;
    SuppressRebuild();
  }
  if (show) swapbuffers();
}
// Follows SuppressExpose, but the rebuild here also recomputes the matte outputs, which makes
// holding it back during a drag matter more.
void MatteExpose(ChannelEditorStruct*, int32_t show, int32_t) {
  KeyMatteCurvesDisplay();
  if (CeGetPointerDown(KeyCurrent->matteCurvesEditor)) KeyMatteDisplay.viewportSwitch = 0;
  else {
    KeyMatteDisplay.viewportSwitch = 1;
    MatteRebuild();
  }
  if (show) swapbuffers();
}

// Samples under the pen until it lifts; `sample` reads the pixel at image (x, y). Only
// presses inside the viewer sample: the picture may extend under the menu when zoomed.
template <class Sample>
void PlotUnderPen(int32_t& plotOn, Sample sample) {
  MenuDisplay();
  CursorChange(10);
  PointerWaitOn();
  // Stays on after the pen lifts, so the marker remains in the plot until the set is reset to its
  // defaults.
  plotOn = 1;
  do {
    float x = 0, y = 0;
    if (ViewingInside(PointerX, PointerY) && ViewingWindowToImage(PointerX, PointerY, &x, &y)) {
      const int32_t ix = int32_t(x), iy = int32_t(y);
      // Passes a pixel index, not a byte offset: at a width of 720, pixel (10, 2) is 1450. Points
      // outside the frame are skipped and the loop goes on.
      if (ix >= 0 && iy >= 0 && ix < FrameWidth && iy < FrameHeight) sample(size_t(iy) * size_t(FrameWidth) + size_t(ix));
    }
  } while (PointerRead());
  CursorChange(1);
}
}  // namespace

// The order of the names is fixed: KeyBuildSuppressTables picks the curves by index. The curves
// get no keys here; KeyResetSuppressCurves supplies them.
void KeyCreateSuppressCurves(KeyStruct* k) {
  static const char* const names[6] = {"Suppress", "Saturation", "Red", "Green", "Blue", "Lum"};
  static const CurveColour colours[6] = {{{0, 0, 0}, {255, 255, 255}},   {{0, 0, 0}, {255, 255, 255}},
                                         {{100, 0, 0}, {255, 50, 50}},   {{0, 100, 0}, {50, 255, 50}},
                                         {{0, 0, 100}, {50, 50, 255}},   {{0, 0, 0}, {255, 255, 255}}};
  KeySuppressCurveSet& s = k->suppressCurves;
  s.group = ChAllocate("Adjust");
  for (int i = 0; i < 6; ++i) {
    s.curve[i] = ChAllocate(names[i]);
    ChSetFather(s.curve[i], s.group);
  }
  k->suppressEditor = MakeEditor(s.group, 256, 100, 3, s.curve, 6, colours);
  CeSetExposeCallback(k->suppressEditor, SuppressExpose, k);
}

// Curve 0 fills KeyMatteCurveTables[0] and curve 1 fills KeyMatteCurveTables[1], so the order must
// hold. Keys come from KeyResetMatteCurves.
void KeyCreateMatteCurves(KeyStruct* k) {
  static const CurveColour colours[2] = {{{0, 0, 0}, {255, 255, 255}}, {{0, 0, 0}, {255, 255, 255}}};
  KeyMatteCurveSet& m = k->matteCurves;
  m.group = ChAllocate("MatteCurves");
  m.curve[0] = ChAllocate("Front");
  m.curve[1] = ChAllocate("Back");
  ChSetFather(m.curve[0], m.group);
  ChSetFather(m.curve[1], m.group);
  k->matteCurvesEditor = MakeEditor(m.group, 255, 255, 1, m.curve, 2, colours);
  CeSetExposeCallback(k->matteCurvesEditor, MatteExpose, k);
}

// The editor owns the group it shows: disposing it frees the curves.
void KeyDisposeSuppressCurves(KeyStruct* k) {
  CeDispose(&k->suppressEditor);
  // The curves went with the editor, so the pointers to them are cleared as well.
  k->suppressCurves = {};
}
void KeyDisposeMatteCurves(KeyStruct* k) {
  CeDispose(&k->matteCurvesEditor);
  k->matteCurves = {};
}

// Seven keys a sixth of the circle apart, all at 50, the neutral value: it gives 0 in the first
// two tables and 1 in the other four. The last key, at 256, lies past the final table entry but
// shapes the segment leading up to it.
void KeyResetSuppressCurve(KeyStruct* k, int32_t index) {
  if (!k || index < 0 || index > 5) return;
  float keys[7][2];
  for (int i = 0; i <= 6; ++i) keys[i][0] = 256.0f * float(i) / 6.0f, keys[i][1] = 50.0f;
  SetKeys(k->suppressCurves.curve[index], keys, 7, true);
}

// Also turns the curves and the plot marker off, and selects the curve the menu names. It leaves
// KeyDirty alone, unlike SuppressRebuild.
void KeyResetSuppressCurves(KeyStruct* k) {
  if (!k) return;
  for (int i = 0; i < 6; ++i) KeyResetSuppressCurve(k, i);
  KeyBuildSuppressTables(k);
  k->curvesOn = k->curvesPlotOn = k->curvesSupp = k->curvesPlotHue = 0;
  const int32_t i = std::clamp(k->curvesSetMenu, 0, 5);
  SelectCurve(k->suppressEditor, k->suppressCurves.group, k->suppressCurves.curve[i]);
}

// Front is the ramp from 0 to 255 and Back its inverse. The right velocities are not flattened,
// because a zero velocity at the first key would bend the straight ramp.
void KeyResetMatteCurve(KeyStruct* k, int32_t index) {
  if (!k || index < 0 || index > 1) return;
  static const float front[2][2] = {{0, 0}, {255, 255}}, back[2][2] = {{0, 255}, {255, 0}};
  SetKeys(k->matteCurves.curve[index], index == 0 ? front : back, 2, false);
}

void KeyResetMatteCurves(KeyStruct* k) {
  if (!k) return;
  KeyResetMatteCurve(k, 0);
  KeyResetMatteCurve(k, 1);
  KeyBuildMatteCurveTables(k);
  k->matteCurvesPlotOn = k->matteCurvesPlotLevel = 0;
  const int32_t i = std::clamp(k->matteCurvesSetMenu, 0, 1);
  SelectCurve(k->matteCurvesEditor, k->matteCurves.group, k->matteCurves.curve[i]);
}

// Curve values are centred on 50. Table and curve order differ: curve 5 becomes table 2, and
// curves 2 to 4 become tables 3 to 5.
void KeyBuildSuppressTables(KeyStruct* k) {
  if (!k) return;
  ChannelStruct* const* c = k->suppressCurves.curve;
  for (int h = 0; h < 256; ++h) {
    const float f = float(h);
    const float lum = ChGetInterpolatedValue(c[5], f) / 50.0f;
    // Runs downwards, from 2 at a curve value of 0 through 0 at 50 to -2 at 100.
    KeySuppressTables[0][h] = float(2.0 * double((50.0f - ChGetInterpolatedValue(c[0], f)) / 50.0f));
    KeySuppressTables[1][h] = (ChGetInterpolatedValue(c[1], f) - 50.0f) / 50.0f;
    KeySuppressTables[2][h] = lum;
    // The colour gains already include the luminance gain: red at 75 and luminance at 100 give 1.5
    // * 2 = 3.
    KeySuppressTables[3][h] = ChGetInterpolatedValue(c[2], f) / 50.0f * lum;
    KeySuppressTables[4][h] = ChGetInterpolatedValue(c[3], f) / 50.0f * lum;
    KeySuppressTables[5][h] = ChGetInterpolatedValue(c[4], f) / 50.0f * lum;
  }
}

void KeyBuildMatteCurveTables(KeyStruct* k) {
  if (!k) return;
  // Both flags start true and one differing entry clears them, so they describe the rounded bytes,
  // not the curve's keys.
  k->frontCurveIdentity = k->backCurveInverse = 1;
  for (int i = 0; i < 256; ++i) {
    for (int which = 0; which < 2; ++which) {
      // Adds a half and truncates to round, then clamps: 127.6 becomes 128, and an overshoot to
      // 300 becomes 255.
      const double v = double(ChGetInterpolatedValue(k->matteCurves.curve[which], float(i))) + 0.5;
      const int32_t b = std::clamp(int32_t(std::trunc(float(v))), 0, 255);
      KeyMatteCurveTables[which].bytes[i] = uint8_t(b);
    }
    if (KeyMatteCurveTables[0].bytes[i] != i) k->frontCurveIdentity = 0;
    if (KeyMatteCurveTables[1].bytes[i] != 255 - i) k->backCurveInverse = 0;
  }
  KeyMatteCurveNumbers();
}

// Derives the float and 16-bit forms from the bytes alone, so the bytes must be complete first.
// Byte 255 gives 1.0 and 65535; the 16-bit conversion truncates.
void KeyMatteCurveNumbers() {
  for (KeyMatteCurveTableSet& t : KeyMatteCurveTables)
    for (int i = 0; i < 256; ++i) {
      t.floats[i] = float(double(t.bytes[i]) / 255.0);
      t.words[i] = uint16_t(t.floats[i] * 65535.0f);
    }
}

// ---- rows ----

void KeyCurvesDisplay() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  DisplayEditor(k->suppressEditor, KeySuppressDisplay, true, k->suppressCurves.curve, 6, k->curvesSetMenu,
                KeyRows.curvesSetMenu, k->curvesPlotOn, k->curvesPlotHue);
}
void KeyMatteCurvesDisplay() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  DisplayEditor(k->matteCurvesEditor, KeyMatteDisplay, false, k->matteCurves.curve, 2, k->matteCurvesSetMenu,
                KeyRows.matteCurvesSetMenu, k->matteCurvesPlotOn, k->matteCurvesPlotLevel);
}
void KeyCurvesPress() {
  if (KeyCurrent) CeHandlePointerPress(KeyCurrent->suppressEditor);
}
void KeyMatteCurvesPress() {
  if (KeyCurrent) CeHandlePointerPress(KeyCurrent->matteCurvesEditor);
}

// The clamp keeps the index inside the curve array: a row value of 9 selects curve 5.
void KeyCurvesSetMenuRow() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  k->curvesSetMenu = std::clamp(KeyRows.curvesSetMenu, 0, 5);
  SelectCurve(k->suppressEditor, k->suppressCurves.group, k->suppressCurves.curve[k->curvesSetMenu]);
}
void KeyMatteCurvesSetMenuRow() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  k->matteCurvesSetMenu = std::clamp(KeyRows.matteCurvesSetMenu, 0, 1);
  SelectCurve(k->matteCurvesEditor, k->matteCurves.group, k->matteCurves.curve[k->matteCurvesSetMenu]);
}
void KeyCurvesEditModeRow() {
  if (!KeyCurrent) return;
  KeyCurrent->curvesEditMode = KeyRows.curvesEditMode;
  KeyChSetEditMode(KeyCurrent->suppressEditor, KeyCurrent->curvesEditMode);
}
void KeyMatteCurvesEditModeRow() {
  if (!KeyCurrent) return;
  KeyCurrent->matteCurvesEditMode = KeyRows.matteCurvesEditMode;
  KeyChSetEditMode(KeyCurrent->matteCurvesEditor, KeyCurrent->matteCurvesEditMode);
}

void KeyCurvesPlotColor() {
  KeyStruct* k = KeyCurrent;
  if (!k || !KeyBuffers.front) return;
  PlotUnderPen(k->curvesPlotOn, [&](size_t p) {
    const uint8_t* px = KeyBuffers.front + 3 * p;
    int32_t h = 0, l = 0, s = 0;
    // The front picture stores blue first, so red is px[2]. Only the hue is kept, as the marker's
    // place on the plot.
    IP_RGB_to_HLS_Pixel(px[2], px[1], px[0], &h, &l, &s);
    k->curvesPlotHue = h;
    // The canvas row is identified by the address of its press function.
    MenuUpdate(reinterpret_cast<const void*>(&KeyCurvesPress), 0);
  });
}
void KeyMatteCurvesPlotColor() {
  KeyStruct* k = KeyCurrent;
  if (!k || !KeyBuffers.matte) return;
  PlotUnderPen(k->matteCurvesPlotOn, [&](size_t p) {
    // The matte has one byte per pixel, so the index is used unscaled and the level is directly
    // the marker's x.
    k->matteCurvesPlotLevel = KeyBuffers.matte[p];
    MenuUpdate(reinterpret_cast<const void*>(&KeyMatteCurvesPress), 0);
  });
}

// Only raises the flags; the view is reframed at the next display.
void KeyCurvesFrameAll() { KeySuppressDisplay = {1, 1}; }
void KeyMatteCurvesFrameAll() { KeyMatteDisplay = {1, 1}; }

// The tables are derived from the curves, so they have to be rebuilt after the editor restores
// them.
void KeyCurvesUndo() {
  if (!KeyCurrent) return;
  CeUndoChannel(KeyCurrent->suppressEditor);
  SuppressRebuild();
}
void KeyMatteCurvesUndo() {
  if (!KeyCurrent) return;
  CeUndoChannel(KeyCurrent->matteCurvesEditor);
  MatteRebuild();
}

namespace {
// Message 185 and confirmation, then the curves of the set (the selected ones only when asked)
// get their defaults, and the set's tables are rebuilt.
void ResetCurves(ChannelEditorStruct* editor, ChannelStruct* const* curves, int32_t count, bool selectedOnly,
                 void (*reset)(KeyStruct*, int32_t), void (*rebuild)()) {
  KeyStruct* k = KeyCurrent;
  MessageDisplay(CurvesResetMessage);
  if (!k || !MenuCheckConfirm(nullptr)) return;
  // Taken after the confirmation and before the first change, so that undo can bring back the
  // curves as they were.
  CeBackupChannel(editor);
  // With selectedOnly and nothing selected no curve changes, though the rebuild still runs.
  for (int32_t i = 0; i < count; ++i)
    if (!selectedOnly || ChGetSelected(curves[i])) reset(k, i);
  KeyToMenus();
  rebuild();
}
void ResetSuppress(bool selectedOnly) {
  // Tested here because the arguments themselves read through KeyCurrent, before ResetCurves makes
  // its own check.
  if (KeyCurrent)
    ResetCurves(KeyCurrent->suppressEditor, KeyCurrent->suppressCurves.curve, 6, selectedOnly,
                KeyResetSuppressCurve, SuppressRebuild);
}
void ResetMatte(bool selectedOnly) {
  if (KeyCurrent)
    ResetCurves(KeyCurrent->matteCurvesEditor, KeyCurrent->matteCurves.curve, 2, selectedOnly,
                KeyResetMatteCurve, MatteRebuild);
}
}  // namespace

void KeyCurvesReset() { ResetSuppress(false); }
void KeyMatteCurvesReset() { ResetMatte(false); }
// Goes by the selection in the editor, not by the curve number in the menu row.
void KeyCurvesResetSelected() { ResetSuppress(true); }
void KeyMatteCurvesResetSelected() { ResetMatte(true); }
