// The morph module's channel editor: its item's drawing and press, the value editing by pen
// drag or keypad, the expose callback, the channel items, and the one edit mode the editor
// and the mesh editing share.
#include <cfloat>
#include <cstdint>

#include "channels/chCanvas.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "warp/morf.h"
#include "warp/morf_edit.h"
#include "zevezazave/frameGeometry.h"

// Turns pen and keypad input into changes to the channels of MorfCurrent, reached through its
// ChannelEditor. MorfChValueUpdate either drags the value itself or fills this record and opens
// the keypad, which later calls MorfChKeypad to read the number back from here. The commands work
// on the selected leaves or the whole channel tree, and many end in RedrawEditor. Before drags,
// keypad entries and resets change a channel they call MorfBackup. With AutoKeyMode on, a value
// set by drag, keypad or MorfSetChannelValue is also keyed at once.
NumericRecord MorfChKeypadNumeric = {{.FloatValue = 0}, {.FloatMin = 0}, {.FloatMax = 0}, 1.0f};

namespace {

// The keypad's edit: whether its backup is taken, and the first value it gave.
int32_t KeypadBackedUp = 0;
float KeypadFirst = 0;
// The back buffer no longer holds what the front shows.
int32_t BackStale = 0;

MorfRecord* R() { return MorfCurrent; }
// Null when there is no record or the record has no editor; callers test this one result instead
// of both.
ChannelEditorStruct* Editor() { return MorfCurrent != nullptr ? MorfCurrent->ChannelEditor : nullptr; }
float Frame() { return float(MorfFrameNumeric.Value); }

// Draws into the back buffer and swaps, so it suits commands that stand alone. Code already inside
// a larger redraw calls MorfDrawChannelEditor and leaves the swap to its caller.
void RedrawEditor() {
  MorfDrawChannelEditor();
  GraphicsScreen();
  swapbuffers();
}

// Every selected leaf under the editor's top-level channel.
template <class Visit>
void SelectedLeaves(Visit&& visit) {
  ChannelEditorStruct* e = Editor();
  ChannelStruct* top = e != nullptr ? CeGetTopLevelChannel(e) : nullptr;
  int32_t depth = 0;
  // ChGetNext walks the tree from top and keeps its place in depth, so depth must live across the
  // whole loop. Groups are skipped even when selected, as the commands passed in act on single
  // curves.
  for (ChannelStruct* c = top; c != nullptr; c = ChGetNext(top, c, &depth))
    if (!ChIsGroup(c) && ChGetSelected(c)) visit(c);
}

// Offset, scale frames and scale values edit the whole curve by the value entered.
bool CurveMode(int32_t mode) { return mode == 1 || mode == 7 || mode == 8; }

// The value goes in after the clear, so the leaf ends at 100, the resting value of a scale channel
// here, and not at whatever the clear leaves.
void ScaleDefaults(ChannelStruct* leaf) {
  ChSetInterpType(leaf, ChInterpHermite);
  ChSetExtrapType(leaf, ChExtrapConstant);
  ChClear(leaf);
  ChSetValue(leaf, 100);
}

void NumericValuesToRamps(MorfRecord* r) {
  // With dissolve curves in use the two ramps carry their own animation, and writing the menu
  // numbers into them would disturb it.
  if (r->UseDissolveCurves) return;
  ChSetValue(r->Anim.Dissolve, float(MorfDissolveNumeric.Value));
  ChSetValue(r->Anim.Interpolate, float(MorfSrcInterpNumeric.Value));
}

}  // namespace

// The menu item is found by the address of its press function, so MorfChEditPress must stay the
// function registered for the editor's item.
void MorfRedrawChannelEditorItem(int32_t flag) { MenuUpdate(reinterpret_cast<const void*>(&MorfChEditPress), flag); }

void MorfDrawChannelEditor() {
  ChannelEditorStruct* e = Editor();
  if (e == nullptr) return;
  // The font is taken at the first draw that finds none. It is tested again below because
  // MenuCurrentFont may itself be null, and then the editor draws without fmsetfont.
  if (e->font == nullptr) CeSetFontHandle(e, MenuCurrentFont);
  if (e->font != nullptr) fmsetfont(e->font);
  CeDraw(e);
}

void MorfChEditDraw() {
  ChannelEditorStruct* e = Editor();
  if (e == nullptr) return;
  // Nonzero means the set-up is still to be done. It is cleared after one pass, since setting the
  // ortho on each draw would put the canvas back to its starting view and lose any panning or
  // framing done since.
  if (MorfChCanvasSetUp) {
    CeSetOrtho(e, -10.0f, 60.0f, -1100.0f, 1100.0f);
    CeInitTrackDisplay(e, 20, MenuCurrentFontHeight);
    CeInitHierarchyDisplay(e, 200, 15);
    CcSetXGridStep(CeGetTrackCanvas(e), 1.0f);
    CcSetYGridStep(CeGetTrackCanvas(e), 0.0f);
    MorfChCanvasSetUp = 0;
  }
  // Set on each draw, because the button's canvas can have moved or changed size since the last
  // one.
  CeSetViewport(e, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  MorfDrawChannelEditor();
  GraphicsScreen();
}

void MorfChEditPress() {
  if (ChannelEditorStruct* e = Editor()) CeHandlePointerPress(e);
}

void MorfChValueUpdate(ChannelEditorStruct* editor) {
  MorfRecord* r = R();
  // Waits 25 clock ticks, about a quarter of a second at 100 ticks a second, before looking at the
  // pen. A pen lifted by then was a tap and opens the keypad; one still down starts a drag.
  sginap(25);
  ChannelStruct* ch = CeGetCurrentChannel(editor);
  if (r == nullptr || ch == nullptr) return;
  const float step = MorfChannelStep(ch, 512);
  if (!PointerRead()) {
    NumericEnd();
    if (CurveMode(r->ChannelEditMode)) {
      // In a curve mode the number is an amount to offset or scale by, not the channel's value, so
      // it starts at 0 and ignores the channel's clipping.
      MorfChKeypadNumeric = {{.FloatValue = 0}, {.FloatMin = -FLT_MAX}, {.FloatMax = FLT_MAX}, step};
    } else {
      float lo = -FLT_MAX, hi = FLT_MAX;
      // Both bounds start at the full float range and are narrowed to the channel's own clipping,
      // so the keypad holds the entry to what the channel accepts.
      ChGetValueClipping(ch, &lo, &hi);
      MorfChKeypadNumeric = {{.FloatValue = ChGetCurrentValue(ch)}, {.FloatMin = lo}, {.FloatMax = hi}, step};
    }
    NumericInit(&MorfChKeypadNumeric, MENU_FLOAT, PickItem != nullptr ? &PickItem->Status : nullptr, MorfChKeypad,
                nullptr, PickItem != nullptr ? PickItem->SubMenu : 0);
    return;
  }
  int32_t p = PointerPressure;
  int16_t x0 = PointerX, last = PointerX;
  bool changed = false;
  while (PointerRead()) {
    if (PointerX == last) {
      PointerIdle();
      continue;
    }
    last = PointerX;
    // Averages the new pressure with the running one, so a sudden jump in pressure changes the
    // drag speed gradually. From 40, a reading of 80 gives 60.
    p = (PointerPressure + p) / 2;
    // Pressure scales the travel: 10 pixels at pressure 100 give 10 * 2 / 2 = 10 units, at
    // pressure 50 only 5. Both casts cut toward zero.
    const int16_t d = int16_t(int16_t(double(PointerX - x0) * (p / 50.0)) / 2);
    // x0 stays where it was, so slow travel adds up instead of being lost. At pressure 50 one
    // pixel gives 1 / 2 = 0, and the second pixel, measured from the same x0, gives 1.
    if (d == 0) continue;
    // The undo point waits for the first real change, so a press that alters nothing leaves none
    // behind.
    if (!changed) MorfBackup();
    changed = true;
    ChSetValue(ch, ChGetCurrentValue(ch) + d);
    if (r->AutoKeyMode) CeChannelSetKey(editor, ch);
    // The travel up to here is spent; the next step is measured from this point.
    x0 = PointerX;
    MorfDrawChannelEditor();
    GraphicsScreen();
    ViewingDraw(1);
  }
  if (changed) MorfUpdateMenus();
}

void MorfChKeypad(int32_t phase) {
  MorfRecord* r = R();
  ChannelEditorStruct* e = Editor();
  ChannelStruct* ch = e != nullptr ? CeGetCurrentChannel(e) : nullptr;
  // Phase 0 opens an edit. Clearing the flag makes the next phase that changes something take a
  // new backup, so one keypad session makes one undo point.
  if (phase == 0) {
    KeypadBackedUp = 0;
    return;
  }
  if (phase == 4) {
    MenuDisplay();
    return;
  }
  if (phase < 1 || phase > 6 || r == nullptr || ch == nullptr) return;
  if (!KeypadBackedUp) {
    KeypadBackedUp = 1;
    MorfBackup();
    MenuDisplay();
    KeypadFirst = MorfChKeypadNumeric.FloatValue;
  }
  const int32_t mode = r->ChannelEditMode;
  if (CurveMode(mode)) {
    // Offsetting and scaling act on the curve as it stands, so doing them in more than one phase
    // would compound them. They wait for phase 3, and an amount of 0 is dropped, which also keeps
    // a scale from flattening the curve.
    if (phase == 3 && KeypadFirst != 0) {
      if (mode == 1) ChOffset(ch, 0, KeypadFirst);
      else if (mode == 8) ChScaleValues(ch, 0, KeypadFirst);
      else if (ChGetSize(ch) > 0) ChScaleFrames(ch, ChKeyGetFrame(ChGetKeyFromIndex(ch, 0)), KeypadFirst);
      ChCallPrivateCallback(ch, 1, -1, Frame());
      ChCallUpdateCallback(ch, Frame());
      MorfUpdateMenus();
    }
  } else {
    // Setting a value can be repeated without harm, so each phase that gets here writes it and the
    // viewer follows the typing. A key is held back in phase 1 and made in the later ones.
    ChSetValue(ch, MorfChKeypadNumeric.FloatValue);
    if (phase != 1 && r->AutoKeyMode) CeChannelSetKey(e, ch);
    MorfUpdateMenus();
  }
  // Phases 2 and 3 redraw the whole menu; the others redraw just the editor's item, which is
  // cheaper while numbers are still changing.
  if (phase == 2 || phase == 3) MenuDisplay();
  else MorfRedrawChannelEditorItem(1);
}

void MorfChExpose(ChannelEditorStruct*, int32_t swap, int32_t phase) {
  const int32_t pressed = PointerRead();
  if (phase != 0) {
    MorfDrawChannelEditor();
    GraphicsScreen();
    ViewingDraw(swap);
    BackStale = 1;
    return;
  }
  // The editor covers only part of the window. If the back buffer is stale, the front is copied
  // over first, or the swap would bring old contents into view around the editor.
  if (BackStale) MorfCopyFrontToBack(0);
  MorfDrawChannelEditor();
  BackStale = 0;
  if (swap) swapbuffers();
  // While the pen is held, the next expose follows directly and can go on using the back buffer.
  // After the release other drawing may come between, so the buffer counts as stale again.
  if (!pressed) BackStale = 1;
}

// Null is allowed, so callers can pass optional channels. With auto-key on, the value is also
// keyed at the current frame.
void MorfSetChannelValue(ChannelStruct* channel, float value) {
  if (channel == nullptr) return;
  ChSetValue(channel, value);
  if (MorfCurrent != nullptr && MorfCurrent->AutoKeyMode) ChKey(channel, Frame(), 1);
}

// Finds the channel whose client data is the very address given, so value must be the pointer the
// channel was bound with. Kinds 256 and 512 read an int32_t there and 1024 a float; another kind
// changes nothing. The search ends at the first match.
void MorfSetBoundChannel(const void* value, int32_t kind) {
  ChannelEditorStruct* e = Editor();
  ChannelStruct* top = e != nullptr ? CeGetTopLevelChannel(e) : nullptr;
  if (value == nullptr || top == nullptr) return;
  int32_t depth = 0;
  for (ChannelStruct* c = top; c != nullptr; c = ChGetNext(top, c, &depth)) {
    if (ChGetClientData(c) != value) continue;
    if (kind == 256 || kind == 512) MorfSetChannelValue(c, float(*static_cast<const int32_t*>(value)));
    else if (kind == 1024) MorfSetChannelValue(c, *static_cast<const float*>(value));
    return;
  }
}

float MorfChannelStep(ChannelStruct* channel, int32_t kind) {
  // The client data is read as a NumericRecord, so a channel passed with kind 512 or 1024 must be
  // bound to one. Other kinds and unbound channels get a step of 1 without the pointer being
  // followed.
  const auto* bound = channel != nullptr ? static_cast<const NumericRecord*>(ChGetClientData(channel)) : nullptr;
  if (bound == nullptr || (kind != 512 && kind != 1024)) return 1.0f;
  return bound->Step;
}

// The one place where both modes change, so that they and their menu values stay in step. Modes
// 100 and 101 exist for the mesh only: 101 leaves MeshMode at 101 and the channel editor at 0,
// while 4 sets both to 4.
void MorfSetEditMode(ChannelEditorStruct* editor, int32_t mode) {
  MorfRecord* r = R();
  if (r == nullptr) return;
  r->MeshMode = mode;
  if (mode == 100 || mode == 101) {
    r->ChannelEditMode = 0;
    CeSetEditMode(editor, 0);
  } else {
    r->ChannelEditMode = mode;
    CeSetEditMode(editor, MorfEditorMode(mode));
  }
  MorfMeshModeValue = r->MeshMode;
  MorfChModeValue = r->ChannelEditMode;
  MorfChCursor();
  MenuDisplay();
}

void MorfCopyFrontToBack(int32_t full) {
  frontbuffer(0);
  backbuffer(1);
  readsource(SRC_FRONT);
  wmpack(0xffffffffu);
  // The whole window is copied on request or when FrameBufferY lies below ViewingFrameBufferY;
  // otherwise copying the viewer's rectangle is enough. Source and destination corners are the
  // same, as only the buffer differs.
  if (full || FrameBufferY < ViewingFrameBufferY)
    rectcopy(0, 0, Screencoord(GraphicsMaxX), Screencoord(GraphicsMaxY), 0, 0);
  else
    rectcopy(ViewingFrameBufferX, ViewingFrameBufferY, ViewingFrameBufferXX, ViewingFrameBufferYY,
             ViewingFrameBufferX, ViewingFrameBufferY);
  readsource(SRC_AUTO);
}

// ---- Channel items ----

void MorfChSetKey() {
  SelectedLeaves([](ChannelStruct* c) {
    // A shapes channel belongs to a mesh and is keyed through MorfSetShapeKey; MorfShapesMesh is
    // negative for the ordinary channels, which take a plain key at the current frame.
    if (MorfShapesMesh(c) >= 0) MorfSetShapeKey(c);
    else ChKey(c, Frame(), 1);
  });
  RedrawEditor();
}

void MorfChRemoveKey() {
  SelectedLeaves([](ChannelStruct* c) {
    if (MorfShapesMesh(c) >= 0) MorfRemoveShapeKey(c);
    else ChRemoveKey(c, Frame());
  });
  RedrawEditor();
}

void MorfChUndo() {
  // Undo can change values shown elsewhere in the menu, so the menu is redrawn as well as the
  // editor.
  MorfUndo();
  MenuDisplay();
  RedrawEditor();
}

void MorfChToggleViews() {
  ChannelEditorStruct* e = Editor();
  if (e == nullptr) return;
  if (CeGetCurrentCanvas(e) == CeGetSplineCanvas(e)) CeSetTrackCanvas(e);
  else CeSetSplineCanvas(e);
  RedrawEditor();
}

void MorfChFrameAll() {
  if (ChannelEditorStruct* e = Editor()) CeFrameCanvas(e, 0);
}

void MorfChFrameSelection() {
  if (ChannelEditorStruct* e = Editor()) CeFrameCanvas(e, 1);
}

void MorfChResetAll() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  MorfBackup();
  ChannelStruct* top = CeGetTopLevelChannel(r->ChannelEditor);
  // The editor's reset backs up again: it goes first, so that its backup still holds the shape
  // keys the mesh backup holds.
  CeChannelReset(r->ChannelEditor, top);
  // The second argument picks the scope: 0 clears the shape keys throughout, 1 in
  // MorfChResetSelected keeps to the selected channels.
  MorfClearShapeKeys(top, 0);
  CeResetTrackCanvas(r->ChannelEditor);
  MorfChannelDefaults(r);
  // Comes last, since the defaults just set would otherwise replace the dissolve and interpolation
  // numbers the menu still shows.
  NumericValuesToRamps(r);
}

void MorfChResetSelected() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  MorfBackup();
  // The editor's reset first, as in MorfChResetAll.
  CeSelectedChannelReset(r->ChannelEditor);
  MorfClearShapeKeys(CeGetTopLevelChannel(r->ChannelEditor), 1);
  for (MorfMeshChannels& c : r->Anim.Mesh)
    for (ChannelStruct* leaf : {c.ScaleX, c.ScaleY})
      if (leaf != nullptr && ChGetSelected(leaf)) ScaleDefaults(leaf);
  for (ChannelStruct* ramp : {r->Anim.Interpolate, r->Anim.Dissolve})
    if (ChGetSelected(ramp)) MorfResetRamp(ramp);
  NumericValuesToRamps(r);
}

void MorfChCopyChannel() {
  if (ChannelEditorStruct* e = Editor()) CeCopyChannel(e);
}

void MorfChPasteChannel() {
  ChannelEditorStruct* e = Editor();
  if (e != nullptr && !CePasteChannel(e)) KeyboardBell();
}

void MorfChInterpType() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  // The choice is kept in the record even when no leaf is selected and no curve changes.
  r->InterpType = MorfInterpTypeValue;
  SelectedLeaves([r](ChannelStruct* c) { ChSetInterpType(c, r->InterpType); });
  RedrawEditor();
}

void MorfChExtrapType() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  r->ExtrapType = MorfExtrapTypeValue;
  SelectedLeaves([r](ChannelStruct* c) { ChSetExtrapType(c, r->ExtrapType); });
  RedrawEditor();
}

void MorfChMode() {
  if (ChannelEditorStruct* e = Editor()) MorfSetEditMode(e, MorfChModeValue);
}
