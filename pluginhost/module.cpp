// The plug-in's interactive module: its menu rows, the control items by kind and when their
// callbacks run, module entry and exit, the page switch, the viewer and the time line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "base/error.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "effects/timeline.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "pluginhost/pluginhost.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "shell/graphics.h"

// Ties the rows of BrivoMenuFunctions to the plug-in's controls, viewer, time line and channel
// editor. Choosing a control row copies its control into the edit value shared by that kind; the
// row's action then writes the edit value back and runs the plug-in's callback. A buffer the
// callback returns becomes BrivoShownBuffer, which BrivoCanvasDraw paints in the result view.
// Frame moves all end in BrivoRenderFrame. BrivoModuleEnter installs the viewer and time line
// functions, and BrivoExit takes the time line's and the idle function away again.
int32_t BrivoEnable = 1;
int32_t BrivoView = 4;
int32_t BrivoAuxEnable = 0;
NumericRecord BrivoAuxNumeric = {{0}, {0}, {0}, 1};
int32_t BrivoCallbackDone = 0;
// The number of frames play() moves on after each render; values below 1 count as 1.
int32_t BrivoStartCalls = 1;
int32_t BrivoOverlayRunning = 0;

namespace {

// The slot of a control item: its item number.
int32_t itemSlot(const MenuItemRecord* item) {
  const int32_t slot = item ? MenuChoiceValue(item) : -1;
  return slot >= 0 && slot < BRIVO_CONTROL_SLOTS ? slot : -1;
}

// Decides whether the row being drawn belongs to a control of this kind. Outside a single-row
// update every matching row draws; while BrivoDrawOne is set only the current control's row does.
bool drawable(int32_t kind) {
  const int32_t slot = itemSlot(MenuItem);
  if (slot < 0 || BrivoControls[slot].Kind != kind) return false;
  return !BrivoDrawOne || slot == BrivoCurrentControl;
}

// The slot picked when its kind matches the row's and it is not draw-only; -1 otherwise.
int32_t pickable(int32_t kind) {
  const int32_t slot = itemSlot(PickItem);
  if (slot < 0 || BrivoControls[slot].Kind != kind || (BrivoControls[slot].Flags & BRIVO_DISPLAY_ONLY)) return -1;
  return slot;
}

// A null buffer leaves the shown picture and BrivoAnimationChanged as they were; a real one
// replaces the picture and clears the flag.
void showBuffer(void* buffer) {
  if (!buffer) return;
  BrivoShownBuffer = buffer;
  BrivoAnimationChanged = 0;
}

// BrivoCallbackDone is raised only when a buffer came back. BrivoNumericPhase relies on this to
// tell a step that rendered from one that gave nothing.
void callback(int32_t slot, int32_t reason) {
  void* buffer = BrivoCallCallback(slot, reason);
  if (buffer) BrivoCallbackDone = 1;
  showBuffer(buffer);
}

bool controlPage() { return BrivoPage == 1 || BrivoPage == 3; }

void intDisplay() {
  if (!drawable(BrivoKindInt)) return;
  const int32_t slot = itemSlot(MenuItem);
  char text[MenuTitleSize];
  BrivoFormatTitle(slot, text, sizeof text);
  MenuDrawItemTitle(text);
}

void floatDisplay() {
  if (!drawable(BrivoKindFloat)) return;
  char text[MenuTitleSize];
  BrivoFormatTitle(itemSlot(MenuItem), text, sizeof text);
  MenuDrawItemTitle(text);
}

void stringDisplay() {
  if (!drawable(BrivoKindString)) return;
  char text[MenuTitleSize];
  BrivoFormatTitle(itemSlot(MenuItem), text, sizeof text);
  MenuDrawItemTitle(text);
}

void booleanDisplay() {
  if (!drawable(BrivoKindBoolean)) return;
  const int32_t slot = itemSlot(MenuItem);
  char title[BrivoTextMax + 1];
  // The -1 asks for the title of the control itself; the pop-up code passes an item's index in its
  // place.
  BrivoControlTitle(slot, -1, title);
  MenuDrawItemTitleStatus(title, static_cast<BrivoBooleanControl*>(BrivoControls[slot].Control)->value ? 1 : 0);
}

void pupDisplay() {
  if (!drawable(BrivoKindPup)) return;
  const int32_t slot = itemSlot(MenuItem);
  char title[BrivoTextMax + 1];
  BrivoControlTitle(slot, static_cast<BrivoPupControl*>(BrivoControls[slot].Control)->value, title);
  MenuDrawItemTitle(title);
}

void colorDisplay() {
  if (!drawable(BrivoKindColor)) return;
  const int32_t slot = itemSlot(MenuItem);
  MenuDrawItemTitle("");
  // cpack takes the colour as 0xAABBGGRR. The OR sets full alpha, so a stored 0x000000FF is drawn
  // as 0xFF0000FF, solid red.
  cpack(static_cast<BrivoColorControl*>(BrivoControls[slot].Control)->value | 0xFF000000u);
  rectfs(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight, ButtonCanvasTop);
}

// The menu engine runs every item's pick function while it looks for the item under the pen,
// so a pick function only draws its pick rectangle. The item chosen is told through its ghost
// function (1 before its pop-up opens, 2 after it closed): then the control becomes the
// current control and its value goes into the edit value the row edits.
void intPick() {
  if (pickable(BrivoKindInt) >= 0) MenuPickRect();
}
void floatPick() {
  if (pickable(BrivoKindFloat) >= 0) MenuPickRect();
}
void pupPick() {
  if (pickable(BrivoKindPup) >= 0) MenuPickRect();
}
void colorPick() {
  if (pickable(BrivoKindColor) >= 0) MenuPickRect();
}
void booleanPick() {
  if (pickable(BrivoKindBoolean) >= 0) MenuPickRect();
}
void stringPick() {
  if (pickable(BrivoKindString) >= 0) MenuPickRect();
}

// The chosen item's slot, made the current control; -1 when it is not this kind's or the
// ghost call is not the choice.
int32_t chosen(int32_t kind, int32_t when) {
  // Only the call before the pop-up counts. With any other value the slot is -1 and
  // BrivoCurrentControl stays, so the action that follows still finds the control chosen.
  const int32_t slot = when == 1 ? pickable(kind) : -1;
  if (slot >= 0) BrivoCurrentControl = slot;
  return slot;
}

void intChosen(int32_t when) {
  const int32_t slot = chosen(BrivoKindInt, when);
  if (slot < 0) return;
  const auto* c = static_cast<BrivoIntControl*>(BrivoControls[slot].Control);
  BrivoIntEdit = {{c->value}, {c->minimum}, {c->maximum}, float(c->increment)};
}

void floatChosen(int32_t when) {
  const int32_t slot = chosen(BrivoKindFloat, when);
  if (slot < 0) return;
  const auto* c = static_cast<BrivoFloatControl*>(BrivoControls[slot].Control);
  BrivoFloatEdit.FloatValue = c->value;
  BrivoFloatEdit.FloatMin = c->minimum;
  BrivoFloatEdit.FloatMax = c->maximum;
  BrivoFloatEdit.Step = c->increment;
}

// The item's own titles while the control's are swapped in for its pop-up.
struct {
  // The menu item whose titles are swapped out; null means that no swap is pending.
  MenuItemRecord* item = nullptr;
  const char** titles = nullptr;
  int16_t count = 0, current = 0;
  int32_t value = 0;
} PupSwapped;

// Does nothing when no swap is pending, so the closing ghost call, the next choice and pupChanged
// can each call it without knowing whether another did already.
void pupRestore() {
  MenuItemRecord* item = PupSwapped.item;
  if (!item) return;
  item->Titles = PupSwapped.titles;
  item->TitleCount = PupSwapped.count;
  item->TitleCurrent = PupSwapped.current;
  if (item->Function) item->Function->Value = PupSwapped.value;
  PupSwapped.item = nullptr;
}

void pupChosen(int32_t when) {
  if (when == 2) {
    // The pop-up closed on the item the user chose.
    if (PupSwapped.item) BrivoPupEdit = PupSwapped.item->TitleCurrent;
    // The chosen index must be read before this call, which puts the item's old TitleCurrent back.
    pupRestore();
    return;
  }
  const int32_t slot = chosen(BrivoKindPup, when);
  if (slot < 0) return;
  // A swap still pending is undone before the item is saved again; otherwise the control's titles
  // would be saved as the item's own.
  pupRestore();
  auto* c = static_cast<BrivoPupControl*>(BrivoControls[slot].Control);
  BrivoPupEdit = c->value;
  MenuItemRecord* item = PickItem;
  PupSwapped = {item, item->Titles, item->TitleCount, item->TitleCurrent, item->Function ? item->Function->Value : 0};
  // The count comes from the plug-in's control, so it is held to 0 .. BRIVO_PUP_TITLES before it
  // sizes the title list and bounds the loop.
  const int32_t n = std::clamp(c->count, 0, BRIVO_PUP_TITLES);
  const char** own = MenuStoreTitles(n);
  for (int32_t i = 0; i < n; ++i) {
    char title[BrivoTextMax + 1];
    BrivoControlTitle(slot, i, title);
    // The item keeps pointers to its titles after this function returns, while the local array
    // ends with each round, so the list takes the pointer MenuStoreText gives.
    own[i] = MenuStoreText(title);
  }
  item->Titles = own;
  item->TitleCount = int16_t(n);
  // The starting title must lie inside the list: with 4 titles a value of 7 starts on 3, and with
  // none the index is 0. BrivoPupEdit itself is not clamped.
  item->TitleCurrent = int16_t(std::clamp(BrivoPupEdit, 0, std::max(0, n - 1)));
}

void colorChosen(int32_t when) {
  const int32_t slot = chosen(BrivoKindColor, when);
  if (slot >= 0) BrivoColorEdit = static_cast<BrivoColorControl*>(BrivoControls[slot].Control)->value;
}

// A pick of a boolean turns it over.
void booleanChosen(int32_t when) {
  const int32_t slot = chosen(BrivoKindBoolean, when);
  // Only the edit value changes here; the control keeps its old value until booleanChanged writes
  // it.
  if (slot >= 0) BrivoBooleanEdit = static_cast<BrivoBooleanControl*>(BrivoControls[slot].Control)->value ? 0 : 1;
}

void stringChosen(int32_t when) {
  const int32_t slot = chosen(BrivoKindString, when);
  if (slot >= 0)
    BrivoCopyText(BrivoStringEdit, static_cast<BrivoStringControl*>(BrivoControls[slot].Control)->value,
                  sizeof BrivoStringEdit);
}

// The action runs later than the choice, so the slot and its kind are tested again before Control
// is cast. This also covers the starting value of -1.
bool current(int32_t kind) {
  const int32_t slot = BrivoCurrentControl;
  return slot >= 0 && slot < BRIVO_CONTROL_SLOTS && BrivoControls[slot].Kind == kind;
}

// Redraws the rows that show this edit value, narrowed to the current control's row. The flag must
// go back to 0, or later full draws would leave out the other rows.
void redrawCurrent(const void* data) {
  BrivoDrawOne = 1;
  MenuUpdate(data, 1);
  BrivoDrawOne = 0;
}

void intChanged(int32_t phase) {
  if (!current(BrivoKindInt)) return;
  // Phase 0 opens an edit and phase 2 closes one, both without writing the control. Steps and
  // phase 3 store the edit value, and they do so before BrivoNumericPhase runs the callback, so
  // the plug-in finds the new value in its control.
  if (phase != 0 && phase != 2)
    static_cast<BrivoIntControl*>(BrivoControls[BrivoCurrentControl].Control)->value = BrivoIntEdit.Value;
  redrawCurrent(&BrivoIntEdit);
  BrivoNumericPhase(0, phase);
}

void floatChanged(int32_t phase) {
  if (!current(BrivoKindFloat)) return;
  // The same phases write here as for integers; the float edit keeps its last phase under index 1.
  if (phase != 0 && phase != 2)
    static_cast<BrivoFloatControl*>(BrivoControls[BrivoCurrentControl].Control)->value = BrivoFloatEdit.FloatValue;
  redrawCurrent(&BrivoFloatEdit);
  BrivoNumericPhase(1, phase);
}

void pupChanged() {
  pupRestore();  // a control of fewer than two items opens no pop-up
  if (!current(BrivoKindPup)) return;
  auto* c = static_cast<BrivoPupControl*>(BrivoControls[BrivoCurrentControl].Control);
  // An index outside the control's items leaves its value alone, though the callback still runs:
  // with 3 items an edit value of 3 changes nothing.
  if (BrivoPupEdit >= 0 && BrivoPupEdit < c->count) c->value = BrivoPupEdit;
  callback(BrivoCurrentControl, 1);
  BrivoViewerRedraw();
}

void colorChanged(int32_t) {
  if (!current(BrivoKindColor)) return;
  static_cast<BrivoColorControl*>(BrivoControls[BrivoCurrentControl].Control)->value = BrivoColorEdit;
  callback(BrivoCurrentControl, 1);
  BrivoViewerRedraw();
}

void booleanChanged() {
  if (!current(BrivoKindBoolean)) return;
  // The edit value is an int32_t and the control holds a byte, so the comparison brings it to 0 or
  // 1 before it is narrowed.
  static_cast<BrivoBooleanControl*>(BrivoControls[BrivoCurrentControl].Control)->value = uint8_t(BrivoBooleanEdit != 0);
  callback(BrivoCurrentControl, 1);
}

void stringChanged() {
  if (!current(BrivoKindString)) return;
  BrivoCopyText(static_cast<BrivoStringControl*>(BrivoControls[BrivoCurrentControl].Control)->value, BrivoStringEdit,
                BRIVO_STRING_SIZE);
  callback(BrivoCurrentControl, 1);
}

void viewChanged() {
  // Forgets the last phases, so that the first closing phase after a change of view is not taken
  // for a repeat of the one before.
  BrivoResetNumericEdit();
  BrivoViewerRedraw();
}

void auxNumberChanged(int32_t) {
  // The aux number selects a picture only in view 3; the other views do not depend on it.
  if (BrivoView == 3) BrivoViewerRedraw();
}

void canvasGhost(int32_t) { BrivoCanvasPress(); }

void moduleCursor(int32_t) { CursorChange(int16_t(BrivoCursor)); }

void idle() {
  // Keys that replace the edit mode while they are held. The first match in table order wins, so
  // bits 8 and 64 together give mode 1.
  static const struct {
    int32_t bit, mode;
  } held[] = {{8, 1},        {16, 3},       {64, 2},         {1024, 0},       {4096, 8},
              {8192, 10},    {32768, 4},    {0x100000, 9},   {0x200000, 8}};
  // Each pass starts from the mode picked in the menu, and BrivoEditMode is never changed here, so
  // letting go of the key brings the picked mode back.
  int32_t mode = BrivoEditMode;
  const int32_t keys = KeyboardCheckStatus();
  for (const auto& h : held)
    if (keys & h.bit) {
      mode = h.mode;
      if (h.bit == 4096 || h.bit == 0x200000) CursorChange(14);
      if (h.bit == 0x100000) CursorChange(15);
      break;
    }
  if (BrivoChannelEditor) CeSetEditMode(BrivoChannelEditor, mode);
  MenuUpdate(&BrivoEditMode, 1);
}

void pageChanged() {
  // Page 2 is the channel editor's. The controls are copied to the channels before the page is
  // displayed, and idle is installed for this page alone, since it polls the keyboard to set the
  // editor's mode.
  if (BrivoPage == 2) {
    BrivoControlsToChannels();
    IdleFunction = idle;
  } else {
    IdleFunction = nullptr;
  }
  // The plug-in reads the page from its master information, so this copy must follow each change
  // of BrivoPage.
  BrivoMasterInfo.Page = uint8_t(BrivoPage);
  MenuDisplay();
}

void preZoom() {
  // On page 2 the numeric phases are left alone. The same function serves the viewer's zoom and
  // the end of a pan.
  if (BrivoPage != 2) BrivoResetNumericEdit();
}

bool penDown() {
  int16_t x = 0, y = 0, pressure = 0;
  PointerGet(&x, &y, &pressure);
  return pressure > 0;
}

// The time line calls this when its frame number changes. With the pen up it renders fully under
// the busy cursor; with the pen down it renders in the current view, except that the result view
// is replaced for the moment.
void frameChanged() {
  if (!penDown()) {
    brivoCursorBusy();
    BrivoRenderFrame();
    CursorChange(1);
  } else if (BrivoView == 4) {
    // Scrubbing over the result shows the front input at each frame; the release renders.
    BrivoView = 0;
    // BrivoRenderFrame chooses its work by BrivoView. With 0 it loads the inputs and sets the
    // controls from the channels, and leaves out BrivoRenderCurrent.
    BrivoRenderFrame();
    // Put back at once, so that the release finds view 4 and renders the result.
    BrivoView = 4;
  } else {
    BrivoRenderFrame();
  }
}

void stepped() { BrivoRenderFrame(); }

// Renders from the current frame towards one end of the range, with direction 1 or -1, until the
// range is left or the user interrupts. It does not return to the main loop between frames, so it
// updates the time line itself.
void play(int32_t direction) {
  // The press that started the play is let go first: a mouse button still held is a stop.
  PointerWaitOff();
  brivoCursorBusy();
  const int32_t first = BrivoFrameNumeric.Min, last = BrivoFrameNumeric.Max;
  while (BrivoFrameNumeric.Value >= first && BrivoFrameNumeric.Value <= last) {
    // BrivoRenderFrame raises this itself only in the result view; here it is raised whatever the
    // view.
    BrivoStartPending = 1;
    BrivoRenderFrame();
    // Tested after the render and before the step, so a stop leaves the number on the frame just
    // rendered.
    if (PointerGetUserInterrupt()) break;
    TimeLineUpdate();
    // The max keeps the step at least 1, without which a count of 0 would repeat one frame without
    // end. In a range of 1 to 5 with a count of 2, forward play renders 1, 3 and 5, reaches 7 and
    // is then clamped to 5.
    BrivoFrameNumeric.Value += direction * std::max(1, BrivoStartCalls);
  }
  // Stopped by a press the frame stays where it was; run through, it rests at the end.
  BrivoFrameNumeric.Value = std::clamp(BrivoFrameNumeric.Value, first, last);
  TimeLineUpdate();
  CursorChange(1);
}

void playForward() { play(1); }
void playBackward() { play(-1); }

void keyJump(bool next) {
  ChannelStruct* channel = BrivoChannelSlot >= 6 ? BrivoChannels[BrivoChannelSlot] : nullptr;
  int32_t to = 0;
  // The search is given the time line's limits. When it returns zero, the frame stays and nothing
  // is rendered.
  if (!ChStepToKey(channel, BrivoFrameNumeric.Value, next ? 1 : 0, BrivoFrameNumeric.Min, BrivoFrameNumeric.Max, &to))
    return;
  BrivoFrameNumeric.Value = to;
  BrivoAnimationChanged = 1;
  // The frame number was set by code and not by the time line's own control, so its change
  // function is called by hand to render the new frame.
  frameChanged();
}

void previousKey() { keyJump(false); }
void nextKey() { keyJump(true); }

void interpChanged() {
  // Slots below 6 have no channel to edit here, and a slot without a channel is passed over; the
  // type picked in the menu stays in BrivoInterpType either way.
  if (BrivoChannelSlot >= 6 && BrivoChannels[BrivoChannelSlot]) ChSetInterpType(BrivoChannels[BrivoChannelSlot], BrivoInterpType);
  BrivoAnimationChanged = 1;
}

void extrapChanged() {
  if (BrivoChannelSlot >= 6 && BrivoChannels[BrivoChannelSlot]) ChSetExtrapType(BrivoChannels[BrivoChannelSlot], BrivoExtrapType);
  BrivoAnimationChanged = 1;
}

void editModeChanged() {
  if (BrivoChannelEditor) CeSetEditMode(BrivoChannelEditor, BrivoEditMode);
}

// Whether the editor's displays have been set up since the module was entered. BrivoModuleEnter
// clears it, so the first draw after each entry sets them up again.
int32_t editorEntered = 0;

void editorDisplay() {
  if (!BrivoChannelEditor) return;
  // The set-up waits for the first draw and is not done on entry, because it takes the font
  // current in the menu at that time.
  if (!editorEntered) {
    CeInitTrackDisplay(BrivoChannelEditor, 20, 20);
    CeInitHierarchyDisplay(BrivoChannelEditor, 200, 15);
    CeSetFontHandle(BrivoChannelEditor, MenuCurrentFont);
    CeFrameCanvas(BrivoChannelEditor, 1);
    editorEntered = 1;
  }
  // Set on every draw, since the button's canvas limits are those of the item being drawn now.
  CeSetViewport(BrivoChannelEditor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  CeDraw(BrivoChannelEditor);
  GraphicsScreen();
}

void editorPress() {
  if (BrivoChannelEditor) CeHandlePointerPress(BrivoChannelEditor);
}

void editorGhost(int32_t) {
  // Modes without a case of their own, such as 3, 4 and 8, pass -1 to CursorChange.
  int16_t cursor = -1;
  switch (BrivoEditMode) {
    case 0: cursor = 20; break;
    case 1: cursor = 18; break;
    case 2: cursor = 19; break;
    case 9: cursor = 14; break;
    case 10: cursor = 15; break;
    default: break;
  }
  CursorChange(cursor);
}

// Runs one editor function, named at compile time, if there is an editor, and redraws in either
// case. It fits functions that take only the editor; calls with more arguments or a result to test
// are written out.
template <void (*F)(ChannelEditorStruct*)>
void withEditor() {
  if (BrivoChannelEditor) F(BrivoChannelEditor);
  BrivoViewerRedraw();
}

void undo() {
  BrivoAnimationChanged = 1;
  withEditor<CeChannelUndo>();
}
void frameAll() {
  if (BrivoChannelEditor) CeFrameCanvas(BrivoChannelEditor, 0);
  BrivoViewerRedraw();
}
void frameSelected() {
  if (BrivoChannelEditor) CeFrameCanvas(BrivoChannelEditor, 1);
  BrivoViewerRedraw();
}
void toggleViews() {
  if (!BrivoChannelEditor) return;
  // The current canvas decides the direction: from the spline canvas to the track canvas, and from
  // anything else to the spline canvas.
  if (CeGetCurrentCanvas(BrivoChannelEditor) == CeGetSplineCanvas(BrivoChannelEditor)) CeSetTrackCanvas(BrivoChannelEditor);
  else CeSetSplineCanvas(BrivoChannelEditor);
  BrivoViewerRedraw();
}
void resetConfirmed() { BrivoResetChannels(1); BrivoViewerRedraw(); }
void reset() {
  brivoMessage("Brivo Confirm Reset ?");
  // Nothing is reset here. The reset is handed over as resetConfirmed, to run on the user's
  // confirmation; if the question cannot be put, error 10 is reported.
  if (!MenuCheckConfirm(resetConfirmed)) Error(10);
}
void resetSelected() {
  BrivoAnimationChanged = 1;
  withEditor<CeSelectedChannelReset>();
}
void setKey() { BrivoSetKey(); BrivoViewerRedraw(); }
void removeKey() {
  BrivoAnimationChanged = 1;
  withEditor<CeSelectedChannelRemoveKey>();
}
void copyKey() { withEditor<CeCopyChannel>(); }
void pasteKey() {
  // The test for the editor comes first, so CePasteChannel is not called without one. Both a
  // missing editor and a paste that returns zero ring the bell.
  if (!BrivoChannelEditor || !CePasteChannel(BrivoChannelEditor)) ringbell();
  BrivoAnimationChanged = 1;
  BrivoViewerRedraw();
}

// The setup items: each works in the plug-in's setup directory with its button as extension.
char BrivoSetupName[BrivoPathSize];
// Filled by openSetups with the plug-in's name. The three descriptors point to this array, so they
// follow its contents, and setupPath needs it filled before it builds a path.
char BrivoSetupExtension[LibraryExtensionSize];

void setupPath(const char* name, char* path) {
  LibraryMakePath(BrivoSetupDirectory, BrivoSetupExtension, name, path);
}
void saveSet(char* name) {
  // The message adds 21 characters to the path, 20 before it and the newline, so the 32 spare
  // bytes hold even a path of full length.
  char path[BrivoPathSize], text[BrivoPathSize + 32];
  setupPath(name, path);
  std::snprintf(text, sizeof text, "Brivo saving file:  %s\n", path);
  brivoMessage(text);
  BrivoWriteSetup(path, true);
}
void loadSet(char* name) {
  char path[BrivoPathSize], text[BrivoPathSize + 32];
  setupPath(name, path);
  std::snprintf(text, sizeof text, "Brivo loading file:  %s\n", path);
  brivoMessage(text);
  // The flag is true here as in saveSet, so a setup is written and read back in the same way.
  BrivoReadSetup(path, true);
}
void removeSet(char* name) {
  char path[BrivoPathSize];
  setupPath(name, path);
  LibraryRemoveAll(name);
  // A setup's channels lie beside it under the same path with ".channel" added, so they are
  // removed along with it. If there is no such companion, unlink fails and its result is not
  // needed.
  const std::string companion = std::string(path) + ".channel";
  unlink(companion.c_str());
}
// The action of all three setup rows. The directory and the extension must be ready before
// LibraryFileInit, as the descriptors refer to both.
void openSetups() {
  BrivoPrepareSetupDirectory();
  BrivoCopyText(BrivoSetupExtension, BrivoPluginName(), sizeof BrivoSetupExtension);
  LibraryFileInit();
}

LibraryDescriptor BrivoLibraryLoadSet = {{BrivoSetupName, BrivoPathSize, 0, loadSet}, BrivoSetupDirectory, BrivoSetupExtension};
LibraryDescriptor BrivoLibrarySaveSet = {{BrivoSetupName, BrivoPathSize, 0, saveSet}, BrivoSetupDirectory, BrivoSetupExtension};
LibraryDescriptor BrivoLibraryRemoveSet = {{BrivoSetupName, BrivoPathSize, 0, removeSet}, BrivoSetupDirectory,
                                           BrivoSetupExtension};

// The slot rows: "BrivoSelect", "BrivoLoad" and "BrivoSave" of slots 0 .. 19.
void selectDisplay() {
  const int32_t slot = MenuItem ? MenuChoiceValue(MenuItem) : -1;
  if (slot >= 0 && slot < BrivoSlots) MenuDrawItemTitle(BrivoSlotNames[slot]);
}
// A slot counts as occupied when its path is not empty. An item without a valid slot number counts
// as free.
bool slotOccupied(const MenuItemRecord* item) {
  const int32_t slot = item ? MenuChoiceValue(item) : -1;
  return slot >= 0 && slot < BrivoSlots && BrivoSlotPaths[slot][0];
}
void loadDisplay() {
  if (!slotOccupied(MenuItem)) MenuDrawItemTitle(MenuCurrentTitle(MenuItem));
}
void loadPick() {
  // A free slot can be picked at any time, an occupied one only while the key of status bit 4 is
  // held, so a plug-in is not replaced by a plain press.
  if (!slotOccupied(PickItem) || (KeyboardCheckStatus() & 4)) MenuPickRect();
}
void savePick() {
  // Saving needs an occupied slot and the key of status bit 1 held; without both the row gives no
  // pick rectangle.
  if (slotOccupied(PickItem) && (KeyboardCheckStatus() & 1)) MenuPickRect();
}
bool currentSlotItem(const MenuItemRecord* item) { return item && MenuChoiceValue(item) == BrivoCurrentSlot; }
// "BrivoSame" shows only in state 1 and "BrivoEdit" only in state 2, each on the current slot's
// row, so the two are never offered together. Their pick functions make the same tests as the
// displays, so a row that is not drawn cannot be picked.
void sameDisplay() {
  if (BrivoSelectState == 1 && currentSlotItem(MenuItem)) MenuDrawItemTitle(MenuCurrentTitle(MenuItem));
}
void samePick() {
  if (BrivoSelectState == 1 && currentSlotItem(PickItem)) MenuPickRect();
}
void editDisplay() {
  if (BrivoSelectState == 2 && currentSlotItem(MenuItem)) MenuDrawItemTitle(MenuCurrentTitle(MenuItem));
}
void editPick() {
  if (BrivoSelectState == 2 && currentSlotItem(PickItem)) MenuPickRect();
}

// View and page items offered by the plug-in's inputs and controls.
int32_t inputs() { return std::clamp(BrivoMasterInfo.ClipCount, 0, int32_t(BrivoMaxClips)); }
void viewDisplay() {
  const int32_t view = MenuChoiceValue(MenuItem);
  // Views 0 to 2 each need the input of their own number. With two inputs, views 0 and 1 are drawn
  // and view 2 is not.
  if (view < 3 && inputs() <= view) return;
  MenuDrawItemTitle(MenuCurrentTitle(MenuItem));
}
void viewPick() {
  const int32_t view = MenuChoiceValue(PickItem);
  if (view < 3 && inputs() <= view) return;
  MenuPickRect();
}
void pageDisplay() {
  const char* title = BrivoPageTitle(MenuChoiceValue(MenuItem), MenuCurrentTitle(MenuItem));
  if (title) MenuDrawItemTitleStatus(title, BrivoPage == MenuChoiceValue(MenuItem) ? 1 : 0);
}
void pagePick() {
  // Only whether a title comes back matters, so a page that pageDisplay leaves out cannot be
  // picked either.
  if (BrivoPageTitle(MenuChoiceValue(PickItem), "")) MenuPickRect();
}

constexpr uint32_t ValueAttributes = ATTR_EDIT | ATTR_FORMAT | ATTR_WAIT_RELEASE;

}  // namespace

// Gives the title a page's item shows, or null when the page is not offered. Slots from 35 up
// belong to the second control page: with a highest slot of 34, page 1 is called "Control" and
// page 3 is left out, while with 35 both appear under their own titles. Page 2 needs at least one
// animatable control.
const char* BrivoPageTitle(int32_t page, const char* own) {
  switch (page) {
    case 1: return BrivoHighestSlot < 35 ? "Control" : own;
    case 2: return BrivoAnimatableCount > 0 ? own : nullptr;
    case 3: return BrivoHighestSlot >= 35 ? own : nullptr;
    default: return own;
  }
}

void BrivoFormatTitle(int32_t slot, char* out, size_t size) {
  // A slot out of range gives an empty text. The byte is written before any test, so size must be
  // at least 1.
  out[0] = 0;
  if (slot < 0 || slot >= BRIVO_CONTROL_SLOTS) return;
  const BrivoControlEntry& e = BrivoControls[slot];
  char title[BrivoTextMax + 1];
  BrivoControlTitle(slot, -1, title);
  // The title comes from the plug-in and may hold a printf conversion. It is used as a format only
  // when the kind of that conversion fits the control's type, because a mismatch would make
  // snprintf read the wrong argument.
  const MenuFormatKind kind = MenuTitleFormatKind(title);
  switch (e.Kind) {
    case BrivoKindInt:
      if (kind == MenuFormatKind::Integer) {
        // An int control at 12 with the title "Size %d" gives "Size 12".
        std::snprintf(out, size, title, int(static_cast<BrivoIntControl*>(e.Control)->value));
        return;
      }
      break;
    case BrivoKindFloat:
      if (kind == MenuFormatKind::Double) {
        std::snprintf(out, size, title, double(static_cast<BrivoFloatControl*>(e.Control)->value));
        return;
      }
      break;
    case BrivoKindString:
      if (kind == MenuFormatKind::Text) {
        char text[BRIVO_STRING_SIZE];
        BrivoCopyText(text, static_cast<BrivoStringControl*>(e.Control)->value, sizeof text);
        std::snprintf(out, size, title, text);
        return;
      }
      break;
    default: break;
  }
  // Titles without a fitting conversion, and controls of the other kinds, come here and are copied
  // as plain text, so a percent sign in them is printed and not interpreted.
  std::snprintf(out, size, "%s", title);
}

// Turns the phases of a numeric edit into plug-in calls. Phase 0 opens the edit, 2 and 3 close it,
// and other phases are steps. In the run 0, 1, 3, the step calls with reason 0; if that returned a
// buffer, the close makes no further call, and otherwise it calls with reason 1. In the run 0, 3
// the close makes the only call.
void BrivoNumericPhase(int32_t which, int32_t phase) {
  const int32_t slot = BrivoCurrentControl;
  // A reference, so the assignment at the end stores the phase for the next call. The mask keeps
  // the index at 0 or 1.
  int32_t& last = BrivoEditPhase[which & 1];
  if (phase == 0) {
    // Each edit starts with no rendered step, so a render from the edit before cannot suppress
    // this one's closing call.
    BrivoCallbackDone = 0;
  } else if (phase == 2 || phase == 3) {
    // The end of an edit: one reason-1 call unless a step of it rendered already. Auto key
    // keys the edit either way; a drag whose steps rendered must not lose its key.
    if (phase != last) {
      if (!BrivoCallbackDone) callback(slot, 1);
      // Keyed after the callback, and only on the two control pages; BrivoAutoKeyControl makes its
      // own tests of slot, channel and switch.
      if (controlPage()) BrivoAutoKeyControl(slot);
    }
  } else {
    callback(slot, 0);
    BrivoViewerRedraw();
  }
  last = phase;
}

void BrivoCanvasDraw() {
  // A redraw asked for from inside the overlay would draw over what it is drawing and call it
  // again: the redraw in progress stands for it.
  if (BrivoOverlayRunning) return;
  // An input view shows an input's buffer; one past the inputs (the aux view is pickable with
  // fewer than four, and the pool may hold fewer than four) shows no picture.
  const auto input = [](int64_t index) -> uint8_t* {
    return FrameBuffers && index >= 0 && index < int64_t(inputs()) ? FrameBuffers[index] : nullptr;
  };
  uint8_t* buffer = nullptr;
  switch (BrivoView) {
    case 0: case 1: case 2: buffer = input(BrivoView); break;
    // The aux views begin at the fourth input, so aux number 0 is index 3. The sum is made in 64
    // bits, as 3 added to a very large number would overflow int32_t before the range test.
    case 3: buffer = input(3 + int64_t(BrivoAuxNumeric.Value)); break;
    default: buffer = static_cast<uint8_t*>(BrivoShownBuffer); break;
  }
  // With no result yet, the result view leaves the canvas untouched; the input views go on and
  // show the cleared background.
  if (BrivoView == 4 && !buffer) return;
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  // The screen's background around the picture, as the desktop's player has it (colour 7 is
  // red in the shipped colour table).
  cpack(MenuColors[0].Display);
  clear();
  // Only the three colour bytes are writable while the picture and the overlay are drawn, so alpha
  // is kept. The last call opens all four again for the menus.
  wmpack(0xFFFFFF);
  if (buffer) ViewingRectWriteBuffer(buffer, 0, 24);
  // The plug-in draws over the image with the graphics calls; what it does to the matrix or
  // the viewport must not reach the menus drawn after it.
  pushmatrix();
  pushviewport();
  {
    // The guard lives to the end of this inner block, so BrivoOverlayRunning is held for the
    // overlay call and no longer.
    const BrivoRaised overlay(BrivoOverlayRunning);
    BrivoCallOverlay(&BrivoMasterInfo);
  }
  popviewport();
  popmatrix();
  wmpack(0xFFFFFFFF);
}

void BrivoViewerRedraw() {
  // The editor is drawn as a menu item found by the address of its data, so on page 2 it is
  // updated apart from the viewer.
  if (BrivoPage == 2 && BrivoChannelEditor) MenuUpdate(&BrivoChannelEditor, 1);
  if (BrivoViewer) {
    // ViewingDraw takes no viewer argument, so the module's viewer is made current first.
    ViewingSetViewer(BrivoViewer);
    ViewingDraw(1);
  }
}

void BrivoCanvasPress() {
  CursorChange(int16_t(BrivoCursor));
  // Called for presses on the canvas, through the viewer and while the pen is over the row. A null
  // result means there is no new picture, so nothing is redrawn.
  void* buffer = BrivoCallInteract(&BrivoMasterInfo);
  if (!buffer) return;
  BrivoShownBuffer = buffer;
  BrivoViewerRedraw();
}

// Brings everything to the current frame. Only the result view runs the plug-in's render; the
// other views need just the inputs and the controls' values at that frame.
void BrivoRenderFrame() {
  if (BrivoView == 4) {
    BrivoStartPending = 1;
    BrivoRenderCurrent();
  } else {
    // Frames are numbered from 1 and the inputs from 0, so frame 1 loads index 0.
    BrivoLoadInputs(BrivoFrameNumeric.Value - 1);
    BrivoChannelsToControls(float(BrivoFrameNumeric.Value));
  }
  BrivoViewerRedraw();
  // On the channel page the controls are copied back to the channels after the frame's values have
  // been set.
  if (BrivoPage == 2) BrivoControlsToChannels();
}

void BrivoModuleEnter() {
  PushMenuByName("BrivoModule");
  MenuGhostFunction = moduleCursor;
  BrivoPage = 1;
  BrivoMasterInfo.Page = 1;
  if (BrivoViewer) {
    ViewingSetViewer(BrivoViewer);
    // Buffers 0 to BrivoMaxClips - 1 are the inputs', so the viewer is given the one after them.
    if (FrameBuffers) VuSetBuffer(FrameBuffers[BrivoMaxClips]);
    ViewingSetDisplayFunction(BrivoCanvasDraw);
    ViewingSetGhostFunction(BrivoCanvasPress);
    ViewingSetPreZoomFunction(preZoom);
    ViewingSetPostPanFunction(preZoom);
  }
  // The aux view begins at the fourth input, so it is enabled from four inputs up.
  BrivoAuxEnable = inputs() > 3;
  BrivoAuxNumeric.Value = 0;
  // With 6 inputs the maximum is 2, and aux numbers 0 to 2 stand for indexes 3 to 5. With fewer
  // than four inputs only 0 is left.
  BrivoAuxNumeric.Max = std::max(0, inputs() - 4);
  // First and Last render the frame they move to, as the step buttons do.
  TimeLineSetCallback(stepped, previousKey, stepped, playBackward, playForward, stepped, nextKey, stepped,
                      &BrivoFrameNumeric, &BrivoFramesNumeric, frameChanged);
  BrivoResetChannels(0);
  editorEntered = 0;
  BrivoView = 4;
}

// Takes down what would otherwise still call into the module: the time line's functions and the
// idle function, which is set if the user leaves from page 2.
void BrivoExit() {
  TimeLineClearCallback();
  CursorChange(1);
  IdleFunction = nullptr;
  BrivoSelectState = 0;
  BrivoMasterInfo.ModuleFlag = 0;
}

// Rows that share one variable are told apart by the number after the two action columns: the five
// view rows store 0 to 4 in BrivoView, and the page rows store 0 to 3 in BrivoPage, where
// "BrivoCtrl2" is 3 and "BrivoAnim" is 2. These numbers must agree with the tests in
// BrivoCanvasDraw and BrivoPageTitle. The last three columns are the display, pick and ghost
// functions, and MENU_TABLE_END must stay last.
MenuFunctionRecord BrivoMenuFunctions[] = {
    {"BrivoEnable", MENU_TOGGLE, 0x213, &BrivoEnable, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    // Exclusive: pressed while a button's pick waits, it is put off until that pick ends, as the
    // effect buttons are; run inside the pick it would close the plug-in that pick is for.
    {"BrivoSelect", MENU_BUTTON, 0x298, nullptr, BrivoSelect, nullptr, 0, selectDisplay, MenuPickRect, nullptr},
    {"BrivoSame", MENU_BUTTON, 0x218, nullptr, BrivoSameAction, nullptr, 0, sameDisplay, samePick, nullptr},
    // A toggle of the interactive flag: the item's own value is its slot.
    {"BrivoEdit", MENU_TOGGLE, 0x211, &BrivoInteractive, nullptr, nullptr, 1, editDisplay, editPick, nullptr},
    {"BrivoFront", MENU_INT, 0x211, &BrivoView, viewChanged, nullptr, 0, viewDisplay, viewPick, nullptr},
    {"BrivoBack", MENU_INT, 0x211, &BrivoView, viewChanged, nullptr, 1, viewDisplay, viewPick, nullptr},
    {"BrivoMatte", MENU_INT, 0x211, &BrivoView, viewChanged, nullptr, 2, viewDisplay, viewPick, nullptr},
    {"BrivoAux", MENU_INT, 0x213, &BrivoView, viewChanged, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"BrivoResult", MENU_INT, 0x213, &BrivoView, BrivoResult, nullptr, 4, nullptr, MenuPickRect, nullptr},
    // No wait for the release: while the pen is held every pass of the main loop gives the
    // plug-in the pointer, so its drags follow the pen.
    {"BrivoCanvas", MENU_BUTTON, 0, nullptr, BrivoCanvasPress, nullptr, 0, ViewingDisplay, ViewingMenuPickBuffer,
     canvasGhost},
    {"BrivoAuxEnable", MENU_TOGGLE, 0x202, &BrivoAuxEnable, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    {"BrivoAuxNumber", MENU_INT, 0x226, &BrivoAuxNumeric, auxNumberChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoPup", MENU_INT, 0x200, &BrivoPupEdit, pupChanged, nullptr, 0, pupDisplay, pupPick, pupChosen},
    {"BrivoInt", MENU_INT, ValueAttributes, &BrivoIntEdit, intChanged, nullptr, 0, intDisplay, intPick, intChosen},
    {"BrivoFloat", MENU_FLOAT, ValueAttributes, &BrivoFloatEdit, floatChanged, nullptr, 0, floatDisplay, floatPick,
     floatChosen},
    {"BrivoColor", MENU_COLOR, 0x200, &BrivoColorEdit, colorChanged, nullptr, 0, colorDisplay, colorPick, colorChosen},
    {"BrivoBoolean", MENU_TOGGLE, 0x200, &BrivoBooleanEdit, booleanChanged, nullptr, 1, booleanDisplay, booleanPick,
     booleanChosen},
    {"BrivoString", MENU_TEXT, 0x200, BrivoStringEdit, stringChanged, nullptr, 0, stringDisplay, stringPick, stringChosen},
    {"BrivoLoad", MENU_STRING, 0x28c, &BrivoLibraryLoad, BrivoLoadSlot, nullptr, 0, loadDisplay, loadPick, nullptr},
    {"BrivoSave", MENU_STRING, 0x28c, &BrivoLibrarySave, BrivoSaveSlot, nullptr, 0, nullptr, savePick, nullptr},
    {"BrivoLoadSet", MENU_STRING, 0x28e, &BrivoLibraryLoadSet, openSetups, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoSaveSet", MENU_STRING, 0x28e, &BrivoLibrarySaveSet, openSetups, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoRemoveSet", MENU_STRING, 0x28e, &BrivoLibraryRemoveSet, openSetups, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"BrivoAutoUpdate", MENU_TOGGLE, 0x213, &BrivoAutoUpdate, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"BrivoAutoKey", MENU_TOGGLE, 0x213, &BrivoAutoKey, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"BrivoChannelEdit", MENU_BUTTON, 0x298, &BrivoChannelEditor, editorPress, nullptr, 0, editorDisplay, MenuPickRect,
     editorGhost},
    {"BrivoChannelInterp", MENU_INT, 0x21b, &BrivoInterpType, interpChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoChannelExtrap", MENU_INT, 0x21b, &BrivoExtrapType, extrapChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoChannelMode", MENU_INT, 0x21b, &BrivoEditMode, editModeChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoChannelUndo", MENU_BUTTON, 0x21a, nullptr, undo, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoChannelFrameAll", MENU_BUTTON, 0x21a, nullptr, frameAll, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoChannelFrameSel", MENU_BUTTON, 0x21a, nullptr, frameSelected, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoChannelReset", MENU_BUTTON, 0x21a, nullptr, reset, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoChannelResetSel", MENU_BUTTON, 0x21a, nullptr, resetSelected, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoSetKey", MENU_BUTTON, 0x21a, nullptr, setKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoRemoveKey", MENU_BUTTON, 0x21a, nullptr, removeKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoToggleViews", MENU_BUTTON, 0x21a, nullptr, toggleViews, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoCopyKey", MENU_BUTTON, 0x21a, nullptr, copyKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoPasteKey", MENU_BUTTON, 0x21a, nullptr, pasteKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoExit", MENU_BUTTON, 0x21a, nullptr, BrivoExit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoSetup", MENU_INT, 0x211, &BrivoPage, pageChanged, nullptr, 0, pageDisplay, pagePick, nullptr},
    {"BrivoCtrl1", MENU_INT, 0x211, &BrivoPage, pageChanged, nullptr, 1, pageDisplay, pagePick, nullptr},
    {"BrivoCtrl2", MENU_INT, 0x211, &BrivoPage, pageChanged, nullptr, 3, pageDisplay, pagePick, nullptr},
    {"BrivoAnim", MENU_INT, 0x211, &BrivoPage, pageChanged, nullptr, 2, pageDisplay, pagePick, nullptr},
    {"BrivoProcess", MENU_BUTTON, 0x21a, nullptr, BrivoProcessRun, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"BrivoPreview", MENU_BUTTON, 0x21a, nullptr, BrivoPreview, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};
