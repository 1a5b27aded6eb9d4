// The text module's animation controls: the channel editor that holds the layers' channels,
// value edits with the pen and the keypad, the channel rows, the frame fields, navigation,
// the time line and playback.
#include <algorithm>
#include <cfloat>

#include "base/message.h"
#include "channels/chCanvas.h"
#include "channels/channel.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "text/doc/txXfm.h"
#include "text/text.h"
#include "zevezazave/frameGeometry.h"

// Connects the frame fields, navigation buttons, time line and channel editor to the text layers.
// One current frame, textFrame.Value, is shared by them: navigation sets it, TextGoFrame passes it
// to the editor and, when updating is on, evaluates the channel tree, whose root callback moves
// the layers. The background is loaded separately, so dragging and playback can leave it alone.
// Value edits back up the channel before changing it. TextChannelEditorInit must run before the
// other editor functions, which use the editor it allocates.
NumericRecord textChannelValue = [] {
  NumericRecord r{};
  // Unlimited until an edit opens the field: TextChannelValueEdit then puts in the channel's own
  // clipping range, or this range again for an amount.
  r.FloatValue = 0, r.FloatMin = -FLT_MAX, r.FloatMax = FLT_MAX, r.Step = 1.0f;
  return r;
}();
int32_t textChannelEditorShown = 0, textChannelMode = 0, textInterpType = 2, textExtrapType = 0;

namespace {
bool laidOut = false;        // the editor's layout was fixed on its first display
bool valueBackedUp = false;  // a typed value's channel was backed up since the keypad opened
float valueRemembered = 0;   // the field's value at that backup
bool backStale = true;       // the back buffer must be refreshed before the editor is drawn

ChannelStruct* root() { return CeGetChannel(textChannelEditor); }
// The editor's menu row is named by the address of its press handler, as the frame field's row is
// by the address of its record.
const void* editorRow() { return reinterpret_cast<const void*>(TextChannelEditorPress); }

// Every layer follows the tree's evaluation, also those whose channels are not in the editor.
void rootUpdate(ChannelStruct*, float frame) { TxgGoFrame(frame); }

// The menu values that scale key frames, scale values and offset values when typed.
bool amountMode(int32_t menuValue) { return menuValue >= 6 && menuValue <= 8; }

// The layers follow only when textUpdateMode is set; the background is loaded either way. Callers
// set textFrame.Value first.
void goAndLoad() {
  TextGoFrame(float(textFrame.Value), textUpdateMode);
  TextLoadBackground(textFrame.Value);
}
}  // namespace

// ---- the editor ----

void TextChannelEditorInit() {
  textChannelEditor = CeAllocate();
  CeSetPointerFunction(textChannelEditor, PointerGet);
  CeSetPrefFlag(textChannelEditor, 6, 1);
  ChResetToDefault(root());
  // This callback links the editor to the layers: without it, evaluating the root in TextGoFrame
  // would not call TxgGoFrame.
  ChSetUpdateCallback(root(), rootUpdate, nullptr);
  CeSetExposeCallback(textChannelEditor, TextChannelExpose, nullptr);
  CeSetEditMode(textChannelEditor, TextChannelEditMode(textChannelMode));
  CeSetValueUpdateCallback(textChannelEditor, TextChannelValueEdit);
  CeSetCurrentFrame(textChannelEditor, 1.0f);
  CeBackupChannel(textChannelEditor);
  // The order matters: the recursive call also collapses the root, which is then opened again so
  // that its direct children show.
  ChSetCollapsedRec(root(), 1);
  ChSetCollapsed(root(), 0);
}

void TextChannelEditorDisplay() {
  // Done once, so later displays do not reset the editor's ranges. With 100 frames the first range
  // runs from -10 to 110; a later change of textFrames does not alter it here.
  if (!laidOut) {
    CeSetOrtho(textChannelEditor, -10.0f, float(textFrames.Value) + 10.0f, -1100.0f, 1100.0f);
    CeInitTrackDisplay(textChannelEditor, 20, MenuCurrentFontHeight);
    CeInitHierarchyDisplay(textChannelEditor, 200, 15);
    CcSetXGridStep(CeGetTrackCanvas(textChannelEditor), 1.0f);
    CcSetYGridStep(CeGetTrackCanvas(textChannelEditor), 0.0f);
    CeSetFontHandle(textChannelEditor, MenuCurrentFont);
    laidOut = true;
  }
  // Set at each display, unlike the layout above, so that the editor follows the button canvas of
  // the row being drawn.
  CeSetViewport(textChannelEditor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  TextChannelEditorDraw();
  GraphicsScreen();
}

void TextChannelEditorPress() {
  CeHandlePointerPress(textChannelEditor);
  TextCopyScreenToBack(1);
}

// Reads the front buffer and writes the back one. Drawing stays directed at the back buffer on
// return, which TextChannelExpose relies on when it draws the editor next.
void TextCopyScreenToBack(int32_t whole) {
  frontbuffer(FALSE);
  backbuffer(TRUE);
  readsource(SRC_FRONT);
  wmpack(0xffffffff);
  // The smaller copy covers just the viewing area, and is taken only when FrameBufferY is not
  // below that area's lower edge.
  if (whole || FrameBufferY < ViewingFrameBufferY)
    rectcopy(0, 0, Screencoord(GraphicsMaxX), Screencoord(GraphicsMaxY), 0, 0);
  else
    rectcopy(ViewingFrameBufferX, ViewingFrameBufferY, ViewingFrameBufferXX, ViewingFrameBufferYY,
             ViewingFrameBufferX, ViewingFrameBufferY);
}

void TextChannelEditorDraw() {
  // The font is tested as well as the editor because fmsetfont needs a handle; GraphicsScreen runs
  // even when nothing was drawn.
  if (textChannelEditorShown && textChannelEditor && textChannelEditor->font) {
    fmsetfont(textChannelEditor->font);
    CeDraw(textChannelEditor);
  }
  GraphicsScreen();
}

void TextChannelExpose(ChannelEditorStruct*, int32_t redrawViewer, int32_t full) {
  int16_t x = 0, y = 0, pressure = 0;
  PointerGet(&x, &y, &pressure);
  if (full) {
    TextChannelEditorDraw();
    ViewingDraw(redrawViewer);
    backStale = true;
  } else {
    // Within one pen gesture the screen is copied only before the first partial redraw; later ones
    // draw over the same back buffer. A full redraw, or an exposure with the pen up, marks the
    // copy stale again.
    if (backStale) TextCopyScreenToBack(0);
    TextChannelEditorDraw();
    backStale = false;
    if (redrawViewer) swapbuffers();
  }
  if (!pressure) backStale = true;
}

// Menu values and editor modes differ for the three amount modes, so amountMode must be given
// textChannelMode and not the result of CeGetEditMode.
int32_t TextChannelEditMode(int32_t menuValue) {
  switch (menuValue) {
    case 6: return 7;
    case 7: return 8;
    case 8: return 6;
    default: return menuValue;
  }
}

void TextChannelModeSet() {
  CeSetEditMode(textChannelEditor, TextChannelEditMode(textChannelMode));
  MenuDisplay();
}

int32_t TextChannelCursorFor(int32_t shown, int32_t editMode) {
  if (!shown) return 1;
  switch (editMode) {
    case 0: return 20;
    case 1: return 18;
    case 2: return 19;
    case 9: return 14;
    case 10: return 15;
    default: return -1;
  }
}

void TextChannelCursor() {
  CursorChange(int16_t(TextChannelCursorFor(textChannelEditorShown, CeGetEditMode(textChannelEditor))));
}

// ---- value edits ----

int32_t TextChannelDragStep(int32_t dx, int32_t pressure) { return (dx * pressure / 50) / 2; }

void TextChannelValueEdit(ChannelEditorStruct* editor) {
  ChannelStruct* channel = CeGetCurrentChannel(editor);
  sginap(25);
  const float frame = CeGetCurrentFrame(editor);
  // Cleared for the length of the edit and put back at the end. Both branches must reach that
  // line, so an early return added between would leave the flag at 0.
  const int32_t goFrame = txChnGoFrame;
  txChnGoFrame = 0;
  CePointerFunction read = editor ? editor->pointerFunction : nullptr;
  // With the pen up the value is typed in the numeric field; with the pen down the loop below
  // drags it.
  if (!CeGetPointerDown(editor)) {
    NumericEnd();
    NumericRecord& f = textChannelValue;
    if (amountMode(textChannelMode) || !channel) {
      // An amount starts at 0, which the keypad handler treats as nothing to apply.
      f.FloatValue = 0, f.FloatMin = -FLT_MAX, f.FloatMax = FLT_MAX;
    } else {
      float lo = -FLT_MAX, hi = FLT_MAX;
      ChGetValueClipping(channel, &lo, &hi);
      f.FloatValue = ChGetCurrentValue(channel), f.FloatMin = lo, f.FloatMax = hi;
    }
    NumericInit(&textChannelValue, MENU_FLOAT, PickItem ? &PickItem->Status : nullptr, TextChannelValueKeypad,
                nullptr, 0);
  } else if (channel && read) {
    int16_t x = 0, y = 0, p = 0;
    read(&x, &y, &p);
    int32_t pressure = p;
    int16_t lastX = x, seenX = x;
    bool backedUp = false;
    for (;;) {
      read(&x, &y, &p);
      if (!p) break;
      // Pressure changes without movement are ignored, and the short sleep keeps the loop from
      // spinning while the pen rests.
      if (x == seenX) {
        sginap(1);
        continue;
      }
      seenX = x;
      // A running mean smooths the pressure: a previous 40 and a new reading of 80 give 60.
      pressure = (p + pressure) / 2;
      const int32_t step = TextChannelDragStep(x - lastX, pressure);
      // lastX stays put here, so slow motion adds up instead of being lost. At pressure 50, one
      // pixel gives 1 / 2 = 0, but the second makes dx 2 and the step 1.
      if (step == 0) continue;
      // One backup serves the whole drag, taken before the first real change; a press that moves
      // nothing takes none.
      if (!backedUp) {
        CeBackupChannel(editor);
        backedUp = true;
      }
      ChSetValue(channel, ChGetCurrentValue(channel) + float(step));
      // The key is set after the value and before the callback, so that the layers are evaluated
      // with the key in place.
      if (textAutoKey) ChKey(channel, frame, 1);
      ChCallUpdateCallback(channel, frame);
      lastX = x;
      TextRedraw();
    }
  }
  txChnGoFrame = goFrame;
  TextRedraw();
}

void TextChannelValueKeypad(int32_t code) {
  if (code == NUMERIC_OPENED) {
    valueBackedUp = false;
    return;
  }
  if (code == NUMERIC_UPDATED) return;
  const float frame = float(textFrame.Value);
  ChannelStruct* channel = CeGetCurrentChannel(textChannelEditor);
  // Taken at the first event after opening that is not a plain update, before the channel changes;
  // later events of the same entry keep that backup.
  if (!valueBackedUp) {
    CeBackupChannel(textChannelEditor);
    valueRemembered = textChannelValue.FloatValue;
    valueBackedUp = true;
  }
  if (!channel) return;
  if (amountMode(textChannelMode)) {
    // An amount is applied once, when the entry ends, as scaling at each event would compound.
    if (code != NUMERIC_ENDED || valueRemembered == 0) return;
    if (textChannelMode == 6) {
      const ChKeyStruct* first = ChGetKeyFromIndex(channel, 0);
      // Key times are scaled about the first key, which therefore stays in place; a channel
      // without keys uses frame 0.
      ChScaleFrames(channel, first ? ChKeyGetFrame(first) : 0.0f, valueRemembered);
    } else if (textChannelMode == 7) {
      ChScaleValues(channel, 0, valueRemembered);
    } else {
      ChOffset(channel, 0, valueRemembered);
    }
    ChCallPrivateCallback(channel, ChReasonKeysMoved, -1, frame);
    ChCallUpdateCallback(channel, frame);
    TextRedraw();
    return;
  }
  ChSetValue(channel, textChannelValue.FloatValue);
  // A drag step changes the channel's value but sets no key and runs no update callback; the codes
  // that pass this line do the latter.
  if (code == NUMERIC_DRAG_STEP) return;
  if (textAutoKey) ChKey(channel, frame, 1);
  if (code == NUMERIC_ADDED || code == NUMERIC_SUBTRACTED) TextRedraw();
  ChCallUpdateCallback(channel, CeGetCurrentFrame(textChannelEditor));
}

// ---- frames ----

void TextGoFrame(float frame, int32_t update) {
  CeSetCurrentFrame(textChannelEditor, frame);
  // With update 0 only the editor's current frame moves, and the layers keep their present state.
  if (update) ChCallUpdateCallback(root(), frame);
}

void TextRefreshFrame() {
  // Updates the layers even when textUpdateMode is off, unlike the navigation functions.
  TextGoFrame(float(textFrame.Value), 1);
  TextLoadBackground(textFrame.Value);
}

void TextResetChannels() {
  CeResetChannel(textChannelEditor, root());
  CeResetTrackCanvas(textChannelEditor);
}

// ---- channel rows ----

void TextSetKey() {
  // One backup before the loop covers the keys of all selected channels.
  CeBackupChannel(textChannelEditor);
  const float frame = CeGetCurrentFrame(textChannelEditor);
  ChannelStruct* tree = root();
  int32_t depth = 0;
  for (ChannelStruct* ch = tree; ch; ch = ChGetNext(tree, ch, &depth)) {
    // Groups are skipped but the walk still goes on to the channels inside them.
    if (ChIsGroup(ch) || !ChGetSelected(ch)) continue;
    ChKey(ch, frame, 1);
    ChCallPrivateCallback(ch, ChReasonKeysAdded, -1, frame);
    ChCallUpdateCallback(ch, frame);
  }
  // Redraws once after the loop, editor and viewer together, instead of once per channel.
  CeCallExposeCallback(textChannelEditor, 1, 1);
}

void TextRemoveKey() { CeSelectedChannelRemoveKey(textChannelEditor); }
void TextUndo() { CeUndoChannel(textChannelEditor); }

void TextToggleViews() {
  if (CeGetCurrentCanvas(textChannelEditor) == CeGetSplineCanvas(textChannelEditor))
    CeSetTrackCanvas(textChannelEditor);
  else
    CeSetSplineCanvas(textChannelEditor);
}

void TextFrameAll() { CeFrameCanvas(textChannelEditor, 0); }
void TextFrameSelection() { CeFrameCanvas(textChannelEditor, 1); }
void TextResetSelected() { CeSelectedChannelReset(textChannelEditor); }

void TextResetAll() {
  MessageDisplay(TextMessageResetConfirm);
  if (!MenuCheckConfirm(nullptr)) return;
  TextResetChannels();
}

void TextInterpTypeSet() { ChSetInterpTypeSelected(root(), textInterpType); }
void TextExtrapTypeSet() { ChSetExtrapTypeSelected(root(), textExtrapType); }
void TextCopyChannel() { CeCopyChannel(textChannelEditor); }

void TextPasteChannel() {
  if (!CePasteChannel(textChannelEditor)) ringbell();
}

// ---- navigation ----

void TextFirst() {
  textFrame.Value = 1;
  goAndLoad();
}

void TextLast() {
  textFrame.Value = textFrames.Value;
  goAndLoad();
}

void TextStepBackward() {
  if (textFrame.Value <= 1) return;
  --textFrame.Value;
  goAndLoad();
}

void TextStepForward() {
  if (textFrame.Value >= textFrames.Value) return;
  ++textFrame.Value;
  goAndLoad();
}

namespace {
void toKey(bool next) {
  // A key outside the frame range takes the frame to the range's end; a key just after the
  // current frame is passed.
  int32_t frame = 0;
  if (!ChStepToKey(CeGetCurrentChannel(textChannelEditor), textFrame.Value, next ? 1 : 0, 1,
                   std::max(1, textFrames.Value), &frame))
    return;
  textFrame.Value = frame;
  goAndLoad();
}

void play(int32_t step) {
  PointerWaitOff();
  // Each buffer swap now waits for at least two vertical retraces, which limits the playback rate.
  // This and textQuickDraw are put back after the loop, so leave the loop with break, not return.
  swapinterval(2);
  textQuickDraw = 1;
  // Playing forward from the last frame starts again at 1, and backward from the first starts at
  // the last; elsewhere it goes on from the current frame.
  if (step > 0 && textFrame.Value >= textFrames.Value) textFrame.Value = 1;
  if (step < 0 && textFrame.Value <= 1) textFrame.Value = textFrames.Value;
  for (;;) {
    MenuUpdate(&textFrame, 0);
    MenuUpdate(editorRow(), 0);
    // With the play lock on, the layers move over the background already loaded.
    if (!textPlayLock) TextLoadBackground(textFrame.Value);
    TextGoFrame(float(textFrame.Value), textUpdateMode);
    ViewingDraw(1);
    if (PointerRead()) {
      // The press that stops playback is passed on at its position rather than dropped.
      PointerReProcess(PointerX, PointerY);
      break;
    }
    const int32_t next = textFrame.Value + step;
    // Playback stops at the end without looping: with 10 frames, going forward from 10 gives 11,
    // which is clamped back to 10.
    if (next > textFrames.Value || next < 1) {
      textFrame.Value = std::clamp(next, 1, textFrames.Value);
      break;
    }
    textFrame.Value = next;
  }
  swapinterval(1);
  textQuickDraw = 0;
}
}  // namespace

void TextPreviousKey() { toKey(false); }
void TextNextKey() { toKey(true); }
void TextBackward() { play(-1); }
void TextForward() { play(1); }

void TextFrameKeypad(int32_t code) {
  if (code == NUMERIC_OPENED) {
    // The count may have changed since the field was last used, so the limit is renewed on
    // opening.
    textFrame.Max = textFrames.Value;
    return;
  }
  // The background is loaded only at the end of a drag or entry; in between just the editor and
  // layers follow.
  if (code == NUMERIC_DRAG_END || code == NUMERIC_ENDED) goAndLoad();
  else TextGoFrame(float(textFrame.Value), textUpdateMode);
}

void TextFramesKeypad(int32_t code) {
  textFrame.Max = textFrames.Value;
  // The current frame is pulled back only once the count is final: at frame 50, a count ending at
  // 30 moves to 30, while values passed on the way move nothing.
  if ((code == NUMERIC_DRAG_END || code == NUMERIC_ENDED) && textFrames.Value < textFrame.Value) {
    textFrame.Value = textFrames.Value;
    goAndLoad();
  }
}

// ---- the time line ----

int32_t TextTimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t count) {
  if (x < left) return 1;
  if (x >= left + width) return count;
  // The 64-bit product cannot overflow for long time lines. With left 100, width 200 and 11
  // frames, x = 150 gives 10 * 50 / 200 + 1 = 3; x = 299 still gives 10, and 300 gives 11 by the
  // test above.
  return int32_t(int64_t(count - 1) * (x - left) / width) + 1;
}

void TextTimeLine() {
  KeyboardCheckStatus();
  textQuickDraw = 1;
  // The width is at least 1 because TextTimeLineFrame divides by it.
  const int32_t left = PickItem ? PickItem->ScreenX : 0, width = PickItem ? std::max<int32_t>(PickItem->Width, 1) : 1;
  int16_t seenX = PointerX;
  bool first = true;
  while (PointerRead()) {
    // A poll that sees the pen where it was yields instead of spinning.
    if (!first && PointerX == seenX) {
      PointerIdle();
      continue;
    }
    first = false;
    seenX = PointerX;
    const int32_t frame = TextTimeLineFrame(PointerX, left, width, std::max(textFrames.Value, 1));
    // Several pixels can fall on one frame; nothing is redrawn until the frame changes.
    if (frame == textFrame.Value) continue;
    textFrame.Value = frame;
    TextGoFrame(float(frame), textUpdateMode);
    if (!textPlayLock) TextLoadBackground(frame);
    MenuUpdate(&textFrame, 0);
    MenuUpdate(editorRow(), 0);
    ViewingDraw(1);
  }
  textQuickDraw = 0;
  // Loaded after the drag even under the play lock, so the background matches the frame where the
  // pen was lifted.
  TextLoadBackground(textFrame.Value);
}

void TextTimeLineDraw() {
  // The marker's offset from the left edge. A single frame gives 0 and avoids dividing by zero;
  // with 101 frames and a canvas 203 wide, frame 51 lies at 50 / 100 * 200 = 100.
  const int32_t p = textFrames.Value <= 1
                        ? 0
                        : int32_t(float(textFrame.Value - 1) / float(textFrames.Value - 1) *
                                  float(ButtonCanvasRight - ButtonCanvasLeft - 3));
  uint8_t colour = 0;
  if (MenuItem) colour = MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor;
  cpack(MenuColors[colour].Display);
  rectfs(Scoord(ButtonCanvasLeft + p), ButtonCanvasBottom, Scoord(ButtonCanvasLeft + p + 4), ButtonCanvasTop);
}
