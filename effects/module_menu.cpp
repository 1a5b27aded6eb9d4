// The framework's interaction: navigation and play, the frame and parameter keypads, the
// embedded channel editor's keys, undo, reset, clipboard and the viewer's keyboard.
#include <cstdio>

#include "channels/chCanvas.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "desktop/desktop.h"
#include "effects/module.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "frames/frames.h"

// The limits and value here are only placeholders: ModuleValueUpdateCallback replaces them with
// those of the current channel before it opens the keypad.
ModuleEntryRecord ModuleEntryNumeric = {{{.FloatValue = 0}, {.FloatMin = 0}, {.FloatMax = 10000}, 1}, nullptr};

constexpr int MessageModuleReset = 785;

namespace {

// 1 once the open parameter keypad has saved its undo state. Module_NC_Param clears it when a
// keypad opens and again when the entry ends, so each entry is one undo step.
int32_t paramBackedUp = 0;
// The same flag for the keypad of ModuleEntryNumeric; Module_NC_Entry clears it on code 0 only.
int32_t entryBackedUp = 0;
MenuFunctionRecord* paramRow = nullptr;  // the parameter row whose keypad is open

// The channel editor's item redraws through the function bound to it.
const void* const EditorItem = reinterpret_cast<const void*>(ModuleChannelEditor);

// The input index (0 to 3) that `display` shows; -1 for the result or anything else.
int shownInput(int32_t display) {
  switch (display) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
  }
}

// Returned by reference, so assigning to current() writes the value that the frame keypad, the
// time line and the framework all share.
int32_t& current() { return ModuleFrameNumeric.Value; }
int32_t frames() { return ModuleFrameNumeric.Max; }

// To be called after current() has been written, as neither call is given the frame.
void showCurrent() {
  ModuleFrameChanged();
  ModuleCurrentFrame();
}

// The swap comes last because it is what makes the freshly drawn editor visible. It also happens
// when the module has no editor, where the draw itself does nothing.
void refreshEditor() {
  ModuleUpdateChannelEditor(ModuleInfo->channelEditor);
  GraphicsScreen();
  swapbuffers();
}

// A keypad reports many intermediate values; saving on each would leave undo only the last small
// change. The first call saves and raises the flag, later ones return at once.
void backupOnce(int32_t& flag) {
  if (flag) return;
  ModuleBackup(ModuleInfo, 1);
  flag = 1;
}

// The current channel's previous (next 0) or next key frame, truncated and clamped into 1..n;
// a key between the current frame and the next is passed, so Next Key always moves on.
void gotoKeyFrame(int32_t next) {
  // Without an editor the channel is null and is still handed on; the current frame stays as it is
  // unless ChStepToKey reports a key.
  ChannelStruct* c = ModuleInfo->channelEditor ? CeGetCurrentChannel(ModuleInfo->channelEditor) : nullptr;
  int32_t f = 0;
  if (!ChStepToKey(c, current(), next, 1, frames(), &f)) return;
  current() = f;
  showCurrent();
}

// Shows one frame after another from the current one until the end in the direction of `step` (1
// or -1) or until the pen is pressed.
void play(int32_t step) {
  PointerWaitOff();
  if (frames() < 1) return;  // no frame to play: the loop would never reach its end
  // With 10 frames, forward runs from 1 to 10 and backward from 10 to 1. Started on its own end, a
  // play restarts at `first`: forward from frame 10 begins again at 1.
  const int32_t first = step > 0 ? 1 : frames(), last = step > 0 ? frames() : 1;
  // A frame outside 1 .. the count (0 after an entry with no frames, the count typed in
  // since) would never reach the end: play starts from the first.
  if (current() == last || current() < 1 || current() > frames()) current() = first;
  // Drawing goes to the back buffer alone, so no half-drawn frame is seen during the play.
  frontbuffer(0);
  backbuffer(1);
  for (;;) {
    MenuUpdate(&ModuleFrameNumeric, 0);
    ModuleFrameChanged();
    ModuleCurrentFrameUpdate();
    // The press that stops the play is passed on with its position instead of being swallowed.
    // This way out skips the final ModuleCurrentFrame.
    if (PointerRead()) {
      PointerReProcess(PointerX, PointerY);
      return;
    }
    // Tested after the frame is drawn and before the step, so the end frame is shown and current()
    // never leaves the range.
    if (current() == last) break;
    current() += step;
  }
  ModuleCurrentFrame();
}

}  // namespace

void ModuleFirst() {
  current() = 1;
  showCurrent();
}

void ModuleLast() {
  // With no frames this makes the current frame 0, which play() accepts and corrects to its first
  // frame.
  current() = frames();
  showCurrent();
}

void ModuleStepBackward() {
  // At the end of the range nothing changes, so nothing is redrawn either.
  if (current() <= 1) return;
  --current();
  showCurrent();
}

void ModuleStepForward() {
  if (current() >= frames()) return;
  ++current();
  showCurrent();
}

void ModulePreviousKey() { gotoKeyFrame(0); }
void ModuleNextKey() { gotoKeyFrame(1); }

void ModuleBackward() { play(-1); }
void ModuleForward() { play(1); }

// Keypad callback of the frame field. Code 1 takes a lighter path: parameters move along their
// channels and the editor and viewer are redrawn, but ModuleFrameChanged is not called. Codes 2,
// 3, 5 and 6 do the full frame change.
void Module_NC_Frame(int32_t code) {
  switch (code) {
    case 1:
      ModuleMotion(float(current()), ModuleUpdateMode);
      MenuUpdate(EditorItem, 0);
      ViewingDraw(1);
      break;
    case 2: case 3: case 5: case 6:
      showCurrent();
      MenuUpdate(EditorItem, 1);
      break;
    default: break;
  }
}

// Keypad callback of the frame count. A count lowered below the current frame pulls that frame
// back: at frame 75, a new count of 40 moves to frame 40 and redraws the editor.
void Module_NC_Frames(int32_t code) {
  if (code != 2 && code != 3 && code != 5 && code != 6) return;
  const int32_t n = ModuleFramesNumeric.Value;
  if (current() > n) {
    current() = n;
    showCurrent();
    MenuUpdate(EditorItem, 1);
  }
  // Navigation, play and the time line read their upper end from this maximum, so it must follow
  // the count even when the current frame did not move.
  ModuleFrameNumeric.Max = n;
}

// One callback serves every parameter field of every module. It finds the field through the menu
// row, whose Data must therefore point to a ModuleParamRecord: with a plain NumericRecord the
// channel would be read past its end.
void Module_NC_Param(int32_t code) {
  ModuleInfoStruct* info = ModuleInfo;
  const int32_t f = current();
  // The row is remembered when the keypad opens, so later codes keep working on the same field
  // even if PickFunction has changed by then.
  if (code == 0) paramRow = PickFunction;
  MenuFunctionRecord* row = paramRow ? paramRow : PickFunction;
  auto* field = row ? static_cast<ModuleParamRecord*>(row->Data) : nullptr;
  ChannelStruct* c = field ? field->channel : nullptr;
  const float value = field ? field->numeric.FloatValue : 0;
  switch (code) {
    case 0: paramBackedUp = 0; break;
    case 1: {
      backupOnce(paramBackedUp);
      // A key whose value is locked keeps it: neither the channel nor the key is touched.
      if (c && !ChKeyGetValueLock(ChGetKeyFromFrame(c, float(f)))) {
        ChSetValue(c, value);
        // With autoKey off, a key already on this frame is still updated, but no new one is made;
        // the value then stays in the channel only.
        if (info->autoKey || ChGetKeyFromFrame(c, float(f))) ChKey(c, float(f), 1);
      }
      // The editor is redrawn only while its page is open. Its frame is set first so that it draws
      // the channels at the frame being edited.
      if (info->setMenu == 1 && info->channelEditor) {
        CeSetCurrentFrame(info->channelEditor, float(f));
        refreshEditor();
      }
      break;
    }
    // These codes end the entry and set the key at this frame without asking autoKey.
    case 3: case 5: case 6:
      backupOnce(paramBackedUp);
      if (c) {
        ChSetValue(c, value);
        ChKey(c, float(f), 1);
      }
      // A changed parameter alters the result, not the inputs, so the picture is rendered again
      // only when the result is on show.
      if (info->display == 15) {
        ModuleCurrentFrame();
        ModuleDisplay();
      }
      if (info->setMenu == 1 && info->channelEditor) {
        CeSetCurrentFrame(info->channelEditor, float(f));
        refreshEditor();
      }
      paramBackedUp = 0;
      break;
    // No value is written to the channel here; the frame is shown again and the next entry saves
    // its own undo state.
    case 2:
      ModuleCurrentFrame();
      paramBackedUp = 0;
      break;
    default: break;
  }
}

// Keypad callback for the value of the editor's current channel. Code 1 only sets the value, codes
// 2 and 3 also key it when autoKey is on, and codes 5 and 6 then update the picture as well. Code
// 4 and codes above 6 are ignored.
void Module_NC_Entry(int32_t code) {
  ModuleInfoStruct* info = ModuleInfo;
  ChannelStruct* c = info->channelEditor ? CeGetCurrentChannel(info->channelEditor) : nullptr;
  if (code == 0) {
    entryBackedUp = 0;
    return;
  }
  if (code == 4 || code > 6) return;
  backupOnce(entryBackedUp);
  if (c) ChSetValue(c, ModuleEntryNumeric.numeric.FloatValue);
  // Intermediate values stop here, so keys are set only by the codes that follow.
  if (code == 1) return;
  if (info->autoKey && c) CeChannelSetKey(info->channelEditor, c);
  if (code == 5 || code == 6) ModuleCurrentFrameUpdate();
}

// Handles a press on a channel's value in the editor: a short press opens the keypad, a held one
// drags the value sideways.
void ModuleValueUpdateCallback(ChannelEditorStruct* editor) {
  // The pause of 25 clock ticks decides between the two: if the pen is up afterwards it was a
  // click, otherwise a drag.
  sginap(25);
  ChannelStruct* c = CeGetCurrentChannel(editor);
  const float f = float(current());
  if (!c) return;
  if (!PointerRead()) {
    // Any open keypad is ended before the record is refilled, since it may be working on this same
    // record.
    NumericEnd();
    ModuleEntryNumeric.numeric.FloatValue = ChGetCurrentValue(c);
    // These wide limits stand wherever the channel's clipping does not replace them.
    float lo = -1e30f, hi = 1e30f;
    ChGetValueClipping(c, &lo, &hi);
    ModuleEntryNumeric.numeric.FloatMin = lo;
    ModuleEntryNumeric.numeric.FloatMax = hi;
    ModuleEntryNumeric.channel = c;
    NumericInit(&ModuleEntryNumeric, MENU_FLOAT, PickItem ? &PickItem->Status : nullptr, Module_NC_Entry, nullptr,
                PickItem ? PickItem->SubMenu : 0);
    ModuleCurrentFrame();
    return;
  }
  // `x0` is where the last applied change was made; `last` only detects movement.
  int16_t x0 = PointerX, last = PointerX;
  int32_t p = PointerPressure;
  int32_t backedUp = 0;
  while (PointerRead()) {
    if (PointerX == last) {
      PointerIdle();
      continue;
    }
    last = PointerX;
    // Averaging with the previous value smooths jumps in pen pressure: from 60, a reading of 100
    // gives 80, and the next 100 gives 90.
    p = (PointerPressure + p) / 2;
    // Harder pressure moves the value faster. At pressure 80, 10 pixels give 10 * 1.6 = 16, halved
    // to 8.
    const int16_t d = int16_t(int16_t((PointerX - x0) * (p / 50.0)) / 2);
    // `x0` is left alone here, so movements too small to count add up until they make a whole
    // step.
    if (d == 0) continue;
    // The state is saved only once the value is about to change, so a press without movement costs
    // no undo step.
    if (!backedUp) {
      ModuleBackup(ModuleInfo, 1);
      backedUp = 1;
    }
    ChSetValue(c, ChGetCurrentValue(c) + d);
    // Without a key to set, the channel's update callback is called directly, so that whatever is
    // bound to the channel still follows the drag.
    if (ModuleInfo->autoKey) CeChannelSetKey(editor, c);
    else ChCallUpdateCallback(c, f);
    x0 = PointerX;
    refreshEditor();
  }
  ModuleCurrentFrame();
}

// The editor passed in is ignored in favour of the current module's. The caller says through
// `swap` whether the drawing is to be shown at once.
void ModuleChannelExposeCallback(ChannelEditorStruct*, int32_t swap, int32_t) {
  ModuleUpdateChannelEditor(ModuleInfo->channelEditor);
  GraphicsScreen();
  if (swap) swapbuffers();
}

// Draws without swapping, so the callers decide when the editor appears. An editor with no font
// yet takes the current menu font, which is then made current before drawing.
void ModuleUpdateChannelEditor(ChannelEditorStruct* editor) {
  if (!editor) return;
  if (!editor->font) CeSetFontHandle(editor, MenuCurrentFont);
  if (editor->font) fmsetfont(editor->font);
  CeDraw(editor);
}

void ModuleChannelEditor() {
  if (ModuleInfo->channelEditor) CeHandlePointerPress(ModuleInfo->channelEditor);
  ModuleCopyFrontToBack();
  ModuleCurrentFrame();
}

int16_t ModuleEditModeCursor(int32_t editMode) {
  switch (editMode) {
    case 0: return 20;
    case 1: return 18;
    case 2: return 19;
    // Modes without a glyph of their own, such as 3 or 4, fall through to the default cursor.
    case 9: return 14;
    case 10: return 15;
    default: return -1;
  }
}

void ModuleEditCursor(ChannelEditorStruct* editor) {
  CursorChange(ModuleEditModeCursor(editor ? CeGetEditMode(editor) : -1));
}

void ModuleChannelGhost(int32_t) { ModuleEditCursor(ModuleInfo->channelEditor); }

// The mode lives in three places: the menu's variable, the module record and the editor. They have
// to agree, since ModuleKeyPress compares against the record.
void ModuleSetEditMode() {
  ModuleInfo->editMode = ModuleEditMode;
  if (ModuleInfo->channelEditor) CeSetEditMode(ModuleInfo->channelEditor, ModuleEditMode);
}

void ModuleChannelCollapsed() {
  ChannelStruct* top = ModuleInfo->channelEditor ? CeGetTopLevelChannel(ModuleInfo->channelEditor) : nullptr;
  if (!top) return;
  // Everything is collapsed first and the top level opened afterwards; the other order would hide
  // the whole list.
  ChSetCollapsedRec(top, 1);
  ChSetCollapsed(top, 0);
}

void ModuleSetKey() {
  // The state is saved before the change, as ModuleUndo can only return to what was saved.
  ModuleBackup(ModuleInfo, 1);
  if (ModuleInfo->channelEditor) CeSelectedChannelAddKey(ModuleInfo->channelEditor);
  ModuleCurrentFrame();
}

void ModuleRemoveKey() {
  ChannelEditorStruct* e = ModuleInfo->channelEditor;
  ChannelStruct* c = e ? CeGetCurrentChannel(e) : nullptr;
  // The lock is checked before the backup, so a refused removal leaves the undo state untouched.
  // Only the current channel's key is checked.
  if (c && ChKeyGetDeleteLock(ChGetKeyFromFrame(c, float(current())))) return;
  ModuleBackup(ModuleInfo, 1);
  if (e) CeSelectedChannelRemoveKey(e);
  ModuleCurrentFrame();
}

void ModuleSetAutoKeyMode() { ModuleInfo->autoKey = ModuleAutoKeyMode; }

void ModuleUndo() {
  // 0 restores what a call with 1 has saved.
  ModuleBackup(ModuleInfo, 0);
  ModuleCurrentFrame();
}

// Only asks; ModuleResetAll is handed over to run once the question is confirmed.
void ModuleResetConfirm() {
  MessageDisplay(MessageModuleReset, ModuleInfo->name ? ModuleInfo->name : "");
  MenuCheckConfirm(ModuleResetAll);
}

// The module's own reset hook runs after the channels have been reset, and so has the last word on
// its values. ModuleUpdateSetup comes at the end to take up the new state.
void ModuleResetAll() {
  ModuleInfoStruct* info = ModuleInfo;
  ModuleBackup(info, 1);
  if (info->channelEditor) {
    CeChannelReset(info->channelEditor, CeGetTopLevelChannel(info->channelEditor));
    CeResetTrackCanvas(info->channelEditor);
  }
  ModuleChannelCollapsed();
  info->fieldMode = 0;
  if (info->reset) info->reset(info);
  ModuleUpdateSetup(info);
}

void ModuleResetSelected() {
  ModuleInfoStruct* info = ModuleInfo;
  ModuleBackup(info, 1);
  if (info->channelEditor) CeSelectedChannelReset(info->channelEditor);
  // Passes 0 for `all`, so the module can tell this from a request for every default key.
  if (info->defaultKeys) info->defaultKeys(0);
  ModuleUpdateSetup(info);
}

void ModuleCopyChannel() {
  if (ModuleInfo->channelEditor) CeCopyChannel(ModuleInfo->channelEditor);
}

void ModulePasteChannel() {
  // The bell is the only sign that there was no editor or that the paste was refused.
  if (!ModuleInfo->channelEditor || !CePasteChannel(ModuleInfo->channelEditor)) ringbell();
}

void ModuleKeyPress(int16_t key) {
  ModuleInfoStruct* info = ModuleInfo;
  if (!info || info->setMenu != 1) return;
  int32_t mode = -1;
  // Setting bit 0x20 turns capitals into small letters ('M', 0x4d, becomes 'm', 0x6d), so both
  // cases choose the same mode.
  switch (key | 0x20) {
    case 'a': mode = 1; break;
    case 'b': mode = 4; break;
    case 'c': mode = 11; break;
    case 'd': mode = 2; break;
    case 'm': mode = 0; break;
    case 'p': mode = 9; break;
    case 's': mode = 3; break;
    case 'u': mode = 5; break;
    case 'x': mode = 7; break;
    case 'y': mode = 8; break;
    case 'z': mode = 10; break;
    default: return;
  }
  if (mode == info->editMode) return;
  // Record and menu variable change together, then the editor, the cursor and the menu item
  // follow.
  info->editMode = ModuleEditMode = mode;
  if (info->channelEditor) CeSetEditMode(info->channelEditor, mode);
  ModuleChannelGhost(0);
  MenuUpdate(&ModuleEditMode, 1);
}

void ModuleKeyEvent(int16_t device) {
  ModuleInfoStruct* info = ModuleInfo;
  if (!info) return;
  // The fourth key goes to the result, not to the fourth input, whose display value 8 has no key.
  static constexpr int32_t shows[4] = {1, 2, 4, 15};
  const int i = device - 146;  // F1 to F4
  if (i < 0 || i > 3) return;
  const void* buffer = i < 3 ? info->buffer[i] : info->result;
  // A display without a buffer cannot be chosen, so the current one stays.
  if (!buffer) return;
  info->display = shows[i];
  MenuDisplay();
}

void ModuleGhost(int32_t) { CursorChange(1); }

// The time line: scrubbing the current frame with the pen, and its marker.
void ModuleTimeLineDisplay() {
  ModuleInfoStruct* info = ModuleInfo;
  const int i = shownInput(info->display);
  // The light display used while scrubbing: it writes the input's buffer straight to the viewer.
  // ModuleTimeLine installs it and puts ModuleDisplay back afterwards.
  if (i >= 0 && info->buffer[i]) ViewingRectWriteBuffer(info->buffer[i], 0, 24);
}

namespace {

// The frame under pointer x on a time line from `left`, `width` pixels wide.
int32_t timeLineFrame(int16_t x, int16_t left, int16_t width) {
  if (x < left) return ModuleFrameNumeric.Min;
  if (x >= left + width) return frames();
  // With 101 frames, left 100 and width 200, x = 200 gives 100 * 100 / 200 + 1 = 51. Truncation
  // keeps x = 299 at frame 100; the last frame needs the right edge. A width of 0 never reaches
  // this division, as the two tests above catch every x.
  return int32_t((double(ModuleFrameNumeric.Max) - 1.0) * double(x - left) / double(width) + 1.0);
}

// The marker's offset from the left of the canvas; at the left edge when there is one frame.
int16_t timeLineOffset(int32_t frame, int32_t maximum, int16_t left, int16_t right) {
  // Also keeps the division below from dividing by zero. Otherwise frame 1 gives 0 and the last
  // frame gives right - left - 3.
  if (maximum <= 1) return 0;
  return int16_t((double(frame) - 1.0) / (double(maximum) - 1.0) * double(right - left - 3));
}

}  // namespace

void ModuleTimeLine() {
  ModuleInfoStruct* info = ModuleInfo;
  // While an input is shown, its frames are loaded during the scrub. While the result is shown,
  // the drag moves only the parameters and the display; the full update waits for the release.
  const bool live = shownInput(info->display) >= 0;
  if (live) ViewingSetDisplayFunction(ModuleTimeLineDisplay);
  const int16_t left = PickItem ? PickItem->ScreenX : 0, width = PickItem ? PickItem->Width : 1;
  int16_t x = PointerX;
  while (PointerRead()) {
    if (PointerX == x) {
      PointerIdle();
      continue;
    }
    x = PointerX;
    const int32_t f = timeLineFrame(x, left, width);
    // Several pixels can fall on one frame; nothing is loaded or drawn until the frame really
    // changes.
    if (f == current()) continue;
    current() = f;
    if (live) ModuleLoadFrames(f);
    ModuleMotion(float(f), ModuleUpdateMode);
    MenuUpdate(EditorItem, 0);
    MenuUpdate(&ModuleFrameNumeric, 0);
    ViewingDraw(1);
  }
  if (live) ViewingSetDisplayFunction(ModuleDisplay);
  showCurrent();
}

void ModuleDisplayTimeLine() {
  const int16_t x = int16_t(ButtonCanvasLeft +
                            timeLineOffset(current(), ModuleFrameNumeric.Max, ButtonCanvasLeft, ButtonCanvasRight));
  uint8_t colour = 0;
  // An item with Status 1 takes its active colour; without an item, entry 0 of the palette is
  // used.
  if (MenuItem) colour = MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor;
  cpack(MenuColors[colour].Display);
  rectfi(x, ButtonCanvasBottom, Icoord(x + 4), ButtonCanvasTop);
}

void ModuleViewFrameTitle(char* title) {
  ModuleInfoStruct* info = ModuleInfo;
  const int i = shownInput(info->display);
  ClipRecord* clip = nullptr;
  int32_t index = current();
  if (i >= 0) {
    clip = ModuleInput(info, i);
    // Converts the 1-based frame to the input's 0-based entry: slip 3 at frame 5 gives entry 7. A
    // negative slip could lead before the clip, hence the limit at 0.
    index = info->slip[i] + current() - 1;
    if (index < 0) index = 0;
  }
  if (clip) GetClipTimeStamp(clip, index, ClipDisplayMode, title, 1);
  else std::snprintf(title, ClipTimeStampSize, "       %d", int(index));
}

void ModuleViewFrame() {
  char title[ClipTimeStampSize];
  ModuleViewFrameTitle(title);
  MenuDrawItemTitle(title);
}

void ModuleChEditorDisplay() {
  ChannelEditorStruct* editor = ModuleInfo ? ModuleInfo->channelEditor : nullptr;
  if (!editor) return;
  // The viewport is set on each draw, because the item's canvas is known only while it is being
  // drawn.
  CeSetViewport(editor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  ModuleUpdateChannelEditor(editor);
  GraphicsScreen();
}

void ModuleToggleViews() {
  ChannelEditorStruct* editor = ModuleInfo->channelEditor;
  if (!editor) return;
  if (CeGetCurrentCanvas(editor) == CeGetSplineCanvas(editor)) CeSetTrackCanvas(editor);
  else CeSetSplineCanvas(editor);
  refreshEditor();
}

void ModuleFrameAll() {
  if (ModuleInfo->channelEditor) CeFrameCanvas(ModuleInfo->channelEditor, 0);
}

void ModuleFrameSelection() {
  if (ModuleInfo->channelEditor) CeFrameCanvas(ModuleInfo->channelEditor, 1);
}

namespace {

// Gives every selected channel below the editor's top level that is not a group the type.
void setSelectedTypes(void (*set)(ChannelStruct*, int32_t), int32_t type) {
  ChannelEditorStruct* editor = ModuleInfo->channelEditor;
  if (!editor) return;
  ChannelStruct* top = CeGetTopLevelChannel(editor);
  // ChGetNext keeps its level in the tree here between calls, so it must start at 0 for the top
  // channel.
  int32_t depth = 0;
  for (ChannelStruct* c = top; c; c = ChGetNext(top, c, &depth))
    if (ChGetSelected(c) && !ChIsGroup(c)) set(c, type);
  ModuleUpdateChannelEditor(editor);
  // A new type changes the values between keys, so the current frame is brought up to date as well
  // as the curves.
  ModuleCurrentFrame();
  GraphicsScreen();
  swapbuffers();
}

}  // namespace

void ModuleSetInterp() {
  // The choice is kept in the module record even when no editor exists to apply it to.
  ModuleInfo->interpType = ModuleInterpType;
  setSelectedTypes(ChSetInterpType, ModuleInterpType);
}

void ModuleSetExtrap() {
  ModuleInfo->extrapType = ModuleExtrapType;
  setSelectedTypes(ChSetExtrapType, ModuleExtrapType);
}

// Uses the editor's own undo, not the state kept by ModuleBackup.
void ModuleUndoNumeric() {
  if (ModuleInfo->channelEditor) CeChannelUndo(ModuleInfo->channelEditor);
  ModuleCurrentFrame();
}

// Rows are found again through their data pointer: the frame field and the time line share
// ModuleFrameNumeric, so one MenuUpdate with that address serves both. The reset row leads to
// ModuleResetConfirm, not straight to ModuleResetAll. MENU_TABLE_END must stay last.
MenuFunctionRecord ModuleMenuFunctions[] = {
    {"ModuleAutoKeyMode", MENU_TOGGLE, 0x20b, &ModuleAutoKeyMode, ModuleSetAutoKeyMode, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ModuleFrame", MENU_INT, 0x206, &ModuleFrameNumeric, Module_NC_Frame, nullptr, 0, ModuleViewFrame, MenuPickRect,
     nullptr},
    {"ModuleFrames", MENU_INT, 0x226, &ModuleFramesNumeric, Module_NC_Frames, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ModuleTimeLine", MENU_BUTTON, 0x212, &ModuleFrameNumeric, ModuleTimeLine, nullptr, 0, ModuleDisplayTimeLine,
     MenuPickRect, nullptr},
    {"ModuleFirst", MENU_BUTTON, 0x21a, nullptr, ModuleFirst, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModulePreviousKey", MENU_BUTTON, 0x21a, nullptr, ModulePreviousKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModuleStepBackward", MENU_BUTTON, 0x21a, nullptr, ModuleStepBackward, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ModuleBackward", MENU_BUTTON, 0x21a, nullptr, ModuleBackward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModuleForward", MENU_BUTTON, 0x21a, nullptr, ModuleForward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModuleStepForward", MENU_BUTTON, 0x21a, nullptr, ModuleStepForward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModuleNextKey", MENU_BUTTON, 0x21a, nullptr, ModuleNextKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModuleLast", MENU_BUTTON, 0x21a, nullptr, ModuleLast, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModuleChEdit", MENU_BUTTON, 0x29a, const_cast<void*>(EditorItem), ModuleChannelEditor, nullptr, 0,
     ModuleChEditorDisplay, MenuPickRect, ModuleChannelGhost},
    {"ModuleEditMode", MENU_INT, 0x21b, &ModuleEditMode, ModuleSetEditMode, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ModuleSetKey", MENU_BUTTON, 0x21a, nullptr, ModuleSetKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModuleRemoveKey", MENU_BUTTON, 0x21a, nullptr, ModuleRemoveKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModuleUndo", MENU_BUTTON, 0x21a, nullptr, ModuleUndo, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModuleToggleViews", MENU_BUTTON, 0x21a, nullptr, ModuleToggleViews, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModuleFrameAll", MENU_BUTTON, 0x21a, nullptr, ModuleFrameAll, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModuleFrameSelection", MENU_BUTTON, 0x21a, nullptr, ModuleFrameSelection, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ModuleResetSelected", MENU_BUTTON, 0x21a, nullptr, ModuleResetSelected, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ModuleResetAll", MENU_BUTTON, 0x21a, nullptr, ModuleResetConfirm, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModuleInterpType", MENU_INT, 0x21b, &ModuleInterpType, ModuleSetInterp, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ModuleExtrapType", MENU_INT, 0x21b, &ModuleExtrapType, ModuleSetExtrap, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ModuleCopyChannel", MENU_BUTTON, 0x21a, nullptr, ModuleCopyChannel, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ModulePasteChannel", MENU_BUTTON, 0x21a, nullptr, ModulePasteChannel, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ModuleUndoNumeric", MENU_BUTTON, 0x21a, nullptr, ModuleUndoNumeric, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};
