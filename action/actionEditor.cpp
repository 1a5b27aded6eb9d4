// The Action module's editor and channel-editor modes, the viewer's pointer, keys and cursors,
// the channel-editor item and the value editing of its channels, and the editor rows.
#include "action/actionEditor.h"

#include <cfloat>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/layerImage.h"
#include "action/library.h"
#include "action/nodeRows.h"
#include "action/panels.h"
#include "action/render.h"
#include "action/setup.h"
#include "action/text3d.h"
#include "base/message.h"
#include "channels/chCanvas.h"
#include "channels/chEdit.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "scene/coEditor.h"
#include "scene/coEditorDraw.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"

namespace {

// By channel mode: the 3D editor's mode, then the channel editor's.
constexpr int32_t ChannelModes[16][2] = {{1, 0}, {4, 6},  {5, 0},  {6, 0},  {8, 0},   {2, 1},   {3, 2},   {0, 3},
                                         {12, 4}, {13, 5}, {1, 7}, {1, 8}, {11, 0}, {9, 9}, {10, 10}, {10, 11}};

}  // namespace

// Both modes come from one table row, so channel mode 5 gives 2 for the 3D editor and 1 for the
// channel editor. Either output may be null when the caller needs just the other.
int32_t ActionChannelModeEditModes(int32_t channelMode, int32_t* editorMode, int32_t* channelEditorMode) {
  if (channelMode < 0 || channelMode > 15) return 0;
  if (editorMode != nullptr) *editorMode = ChannelModes[channelMode][0];
  if (channelEditorMode != nullptr) *channelEditorMode = ChannelModes[channelMode][1];
  return 1;
}

// The text bevel editor follows the main channel editor's mode when it exists. A channel mode
// outside 0 .. 15 leaves the editors as they were, but the result is still marked invalid and the
// menu redrawn.
void ActionChannelModeApply() {
  ActionResultInvalidate();
  int32_t editorMode = 0, channelEditorMode = 0;
  if (ActionChannelModeEditModes(ActionChannelMode, &editorMode, &channelEditorMode)) {
    CoEditorSetEditMode(ActionEditor, editorMode);
    if (ActionChannelEditor != nullptr) CeSetEditMode(ActionChannelEditor, channelEditorMode);
    if (ActionTextBevelEditor != nullptr) CeSetEditMode(ActionTextBevelEditor, channelEditorMode);
  }
  MenuDisplay();
}

// A type outside 0 .. 4 is not passed to the editor, yet the viewer and its buffer are still set
// again.
void ActionCameraTypeApply() {
  ActionResultInvalidate();
  const int32_t type = ActionCurrentSettings.CurrentCamera;
  if (type >= 0 && type <= 4) CoEditorSetCamera(ActionEditor, type);
  ViewingSetViewer(ActionCurrentViewer());
  VuSetBuffer(ActionViewBuffer);
}

void ActionGridApply() {
  ActionResultInvalidate();
  CoEditorSetGrid(ActionEditor, ActionCurrentSettings.GridMode, 2000, 50);
  CoEditorSetSnapMode(ActionEditor, ActionGridSnap, float(ActionGridSizeNumeric.Value));
}

void ActionAutoKeyApply() { CoEditorSetAutoKey(ActionEditor, ActionAutoKeyMode); }

void ActionCameraPlaneApply() { CoEditorSetCameraPlane(ActionEditor, ActionCameraPlane); }

void ActionCameraReset() {
  // The undo copy has to come before the reset, or it would hold the default camera instead of the
  // one being replaced.
  ActionBackupChannels();
  CoEditorCameraReset(ActionEditor, ActionCameraDistance(), 40.0f, 1.0f, 10000.0f);
}

// The camera reset comes first because it also takes the undo copy, which must hold the channels
// as they were before the reset below. Without a channel editor the camera is reset and nothing
// else.
void ActionResetAllChannels() {
  ActionResultInvalidate();
  ActionCameraReset();
  if (ActionChannelEditor == nullptr) return;
  CeResetChannel(ActionChannelEditor, CeGetTopLevelChannel(ActionChannelEditor));
  CeResetTrackCanvas(ActionChannelEditor);
}

// ---- pointer, keys and cursors of the viewer ----

namespace {

constexpr int32_t ShowFront = 0, ShowMatte = 2, ShowResult = 3;
constexpr int32_t SchematicCamera = 4;
constexpr int MessageResetConfirm = 295;

// Starts at 0, so leaving a schematic view that was not entered through the toggle goes to camera
// type 0.
int32_t CameraBeforeSchematic = 0;
// Set once a keypad edit has backed the channels up, so that it does so only once.
int32_t KeypadStarted = 0;
// The back buffer must take the screen before the next double-buffered channel-editor draw.
int32_t CopyNeeded = 1;

float CurrentFrame() { return float(ActionFrameNumeric.Value); }

// Channel modes whose keypad value is an offset or a scale of the whole curve.
bool CurveMode(int32_t mode) { return mode == 1 || mode == 10 || mode == 11; }

// One held-key combination and the channel mode it selects. The status is compared as a whole
// value, not as a bit mask, so 0x1000 and 0x1004 are two separate entries.
struct HotKey {
  int32_t status, channelMode;
  int16_t cursor;  // 0 leaves the cursor alone
};
constexpr HotKey HotKeys[] = {
    {8, 5, 0},        {16, 8, 0},       {32, 15, 0},      {64, 6, 0},        {1024, 0, 0},
    {2048, 12, 0},    {0x1000, 3, 0},   {0x1004, 13, 14}, {0x2000, 2, 0},    {0x4000, 7, 0},
    {0x8000, 1, 0},   {0x10000, 9, 0},  {0x100000, 14, 15},
};

// The held keys that hide or show the current node.
constexpr int32_t HideKeys = 256;

// Device key codes.
constexpr int16_t KeyTab = 9, KeyLeftArrow = 73, KeyRightArrow = 80, KeyF1 = 146, KeyF4 = 149;

}  // namespace

// Scales the movement by pressure and halves it, dropping the fraction both times. At pressure 25
// a move of 10 pixels gives 5 and then 2; at pressure 50 it gives 5, while a single pixel gives 0.
int32_t ActionValueDragStep(int32_t dx, int32_t pressure) {
  const int16_t d = int16_t(int32_t(double(dx) * (pressure / 50.0)));
  return d / 2;
}

void ActionLayerCropDrag(int32_t corner) {
  const int16_t current = ActionLayerGetCurrent();
  if (ActionLayerGetFromIndex(current) == nullptr || corner < 0 || corner > 3) return;
  // Taken once before the loop, so one undo goes back to the margins from before the whole drag.
  ActionBackupChannels();
  int16_t lastX = PointerX, lastY = PointerY;
  while (PointerRead()) {
    // A pen held still would otherwise set the same margins and redraw on each sample.
    if (PointerX == lastX && PointerY == lastY) continue;
    lastX = PointerX, lastY = PointerY;
    float x = 0.0f, y = 0.0f;
    ViewingWindowToImage(PointerX, PointerY, &x, &y);
    // Corners 0 and 2 move the left edge, 1 and 3 the right; 0 and 1 the bottom, 2 and 3 the top.
    const bool left = corner == 0 || corner == 2, bottom = corner < 2;
    // Margins are distances from the frame's own edges, so the right and top ones are measured
    // back from the width and height. In a 720 by 576 frame, dragging corner 3 to (700, 500) gives
    // a right margin of 20 and a top margin of 76.
    ActionLayerSetAttribute(current, left ? ActionLayerCropLeft : ActionLayerCropRight,
                            left ? x : float(FrameWidth) - x, ActionAutoKeyMode, CurrentFrame());
    ActionLayerSetAttribute(current, bottom ? ActionLayerCropBottom : ActionLayerCropTop,
                            bottom ? y : float(FrameHeight) - y, ActionAutoKeyMode, CurrentFrame());
    ActionEditUpdate();
    ViewingDraw(1);
  }
}

// Active surface-offset handles take the press before the show mode is looked at. In the back view
// (mode 1) a press changes nothing. The crop pick may find no corner, as ActionLayerCropDrag
// ignores values outside 0 .. 3.
void ActionViewerPointer() {
  if (ActionSurfaceOffsetsActive()) {
    ActionResultInvalidate();
    ActionSurfaceOffsetsPointer();
  } else if (ActionShowMode == ShowFront || ActionShowMode == ShowMatte) {
    ActionResultInvalidate();
    if (ActionLayerGetCurrentPointer() != nullptr) ActionLayerCropDrag(ActionLayerCropPick());
  } else if (ActionShowMode == ShowResult) {
    ActionResultInvalidate();
    CoEditorHandlePointerPress(ActionEditor);
    // The edit may have changed what the panels show, so they are loaded again once the press has
    // been handled.
    ActionPanelsLoad();
    ActionPanelsUpdate(1);
  }
  PointerWaitOff();
}

// Modes 9 and 10 give cursors 14 and 15, the same ones the hot keys set for channel modes 13 and
// 14, so the two tables must be changed together. Without a channel editor the answer is -1, as
// for an unlisted mode.
int16_t ActionViewerCursor() {
  switch (ActionChannelEditor != nullptr ? CeGetEditMode(ActionChannelEditor) : -1) {
    case 0: return 20;
    case 1: return 18;
    case 2: return 19;
    case 9: return 14;
    case 10: return 15;
    default: return -1;
  }
}

void ActionViewerGhost() { CursorChange(ActionViewerCursor()); }

void ActionHotKeys() {
  KeyboardCheckStatus();
  if (KeyboardStatus == HideKeys) {
    ActionToggleHideNode();
    MenuDisplay();
    return;
  }
  for (const HotKey& key : HotKeys) {
    if (key.status != KeyboardStatus) continue;
    // This runs again and again while the keys are held. Without this test each pass would
    // invalidate the result and redraw the menu for a mode that is already set.
    if (key.channelMode == ActionChannelMode) return;
    ActionChannelMode = key.channelMode;
    ActionChannelModeApply();
    if (key.cursor != 0) CursorChange(key.cursor);
    return;
  }
}

void ActionSchematicToggle() {
  // A reference to the setting itself, so the assignments below change what ActionCameraTypeApply
  // then reads. From camera 2 the first call stores 2 and selects 4, and the next one returns to
  // 2.
  int32_t& camera = ActionCurrentSettings.CurrentCamera;
  if (camera != SchematicCamera) {
    CameraBeforeSchematic = camera;
    camera = SchematicCamera;
  } else {
    camera = CameraBeforeSchematic;
  }
  ActionCameraTypeApply();
  MenuDisplay();
}

void ActionKeyboardCharacter(int16_t key) {
  if (key == 'I' || key == 'i') {
    ActionDrawIconsMode = !ActionDrawIconsMode;
    MenuDisplay();
  } else if (key == '\\' || key == '`') {
    ActionSchematicToggle();
  }
}

void ActionKeyboardDevice(int16_t key) {
  if (key >= KeyF1 && key <= KeyF4) {
    // Relies on the four function keys having consecutive codes: 146 gives 0 (front) and 149 gives
    // 3 (result).
    ActionShowMode = key - KeyF1;
    MenuDisplay();
  } else if (key == KeyTab || key == KeyRightArrow) {
    ActionNextNode();
    MenuDisplay();
  } else if (key == KeyLeftArrow) {
    ActionPrevNode();
    MenuDisplay();
  }
}

void ActionEditorViewerInstall() {
  ViewingSetPCFunction(ActionViewerPointer);
  ViewingSetGhostFunction(ActionViewerGhost);
}

void ActionEditorServicesInstall() {
  ActionServices.idle = ActionHotKeys;
  ActionServices.ghost = [](int32_t) { CursorChange(1); };
  ActionServices.keyboardInput = ActionKeyboardCharacter;
  ActionServices.keyboardEvent = ActionKeyboardDevice;
  ActionServices.channelEditorUpdate = ActionEditUpdate;
}

// ---- the channel-editor item ----

void ActionChannelEditorDraw() {
  ChannelEditorStruct* editor = ActionChannelEditor;
  // The font is handed over in ActionEditDisplay, so nothing is drawn here before the item has
  // been displayed once.
  if (ActionSubMenu != 6 || editor == nullptr || editor->font == nullptr) return;
  fmsetfont(editor->font);
  CeDraw(editor);
}

void ActionEditDisplay() {
  ChannelEditorStruct* editor = ActionChannelEditor;
  if (editor == nullptr) return;
  // Ranges, grid steps and font are set on an editor's first display and then left alone, which
  // keeps the user's later zooming and panning. With 100 frames the horizontal range runs from -10
  // to 110.
  if (CeGetFirstTimeFlag(editor, 1)) {
    CeSetOrtho(editor, -10.0f, float(ActionFramesNumeric.Value) + 10.0f, -1100.0f, 1100.0f);
    CeInitTrackDisplay(editor, 20, MenuCurrentFontHeight);
    CeInitHierarchyDisplay(editor, 200, 15);
    CcSetXGridStep(CeGetTrackCanvas(editor), 1.0f);
    CcSetYGridStep(CeGetTrackCanvas(editor), 0.0f);
    CeSetFontHandle(editor, MenuCurrentFont);
  }
  // Set on each display, unlike the block above, so that the editor follows the button canvas.
  CeSetViewport(editor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  ActionChannelEditorDraw();
  GraphicsScreen();
}

void ActionEditPress() {
  ActionResultInvalidate();
  if (ActionChannelEditor == nullptr) return;
  // Crop and blur are left out while the curves are dragged, for speed.
  ActionLayerUpdateLongEffects(0);
  CeHandlePointerPress(ActionChannelEditor);
  // The switch is a plain flag with no nesting. It must be set back to 1 after the drag, or crop
  // and blur would stay left out of later updates.
  ActionLayerUpdateLongEffects(1);
  // Brings the back buffer in line with the whole screen as the drag left it.
  ActionScreenCopy(1);
}

// The item is identified by the address of its press function, so the menu row and this call must
// name the same function.
void ActionEditUpdate() { MenuUpdate(reinterpret_cast<const void*>(&ActionEditPress), 1); }

void ActionScreenCopy(int32_t full) {
  GraphicsScreen();
  // From here drawing goes to the back buffer while copies read the front one. These settings are
  // still in force when the function returns, and ActionEditorExpose draws the channel editor
  // straight after the copy.
  frontbuffer(FALSE);
  backbuffer(TRUE);
  readsource(SRC_FRONT);
  // A write mask of all ones lets the copy change every colour bit.
  wmpack(0xffffffffu);
  if (full || FrameBufferY < ViewingFrameBufferY)
    rectcopy(0, 0, Screencoord(GraphicsMaxX), Screencoord(GraphicsMaxY), 0, 0);
  else
    rectcopy(ViewingFrameBufferX, ViewingFrameBufferY, ViewingFrameBufferXX, ViewingFrameBufferYY,
             ViewingFrameBufferX, ViewingFrameBufferY);
}

// ---- callbacks of the editors ----

void ActionEditorExpose(CoEditor* editor, int32_t drawEditor, int32_t swap) {
  // Sampled before any drawing. While the pen stays down, successive channel-editor draws share
  // one screen copy; once it is up, the next such draw takes a new one.
  const int16_t pressed = PointerRead();
  (void)editor;
  ActionPanelsLoad();
  ActionPanelsUpdate(swap == 0 ? 1 : 0);
  if (drawEditor) {
    ActionChannelEditorDraw();
    ViewingDraw(swap);
    // The viewer has just been redrawn, so the earlier copy no longer matches the screen.
    CopyNeeded = 1;
  } else {
    // In a drag the first draw copies and later ones skip this, as the flag is cleared below.
    if (CopyNeeded) ActionScreenCopy(0);
    ActionChannelEditorDraw();
    CopyNeeded = 0;
    if (swap) swapbuffers();
  }
  if (!pressed) CopyNeeded = 1;
}

void ActionValueEdit(ChannelEditorStruct* channelEditor) {
  // Waits 25 clock ticks before looking at the pen: if it is up by then the press was a click,
  // otherwise a drag.
  sginap(25);
  ChannelStruct* channel = channelEditor != nullptr ? CeGetCurrentChannel(channelEditor) : nullptr;
  if (channel == nullptr) return;
  NumericRecord& value = ActionValueNumeric;
  if (!PointerRead()) {
    // A click: the keypad on the value, or on the offset or scale of the curve.
    NumericEnd();
    if (CurveMode(ActionChannelMode)) {
      // The field holds an amount to apply to the curve, not the channel's value, so it starts at
      // 0 and the channel's own limits do not apply. The lowest float is -FLT_MAX; FLT_MIN is a
      // small positive number.
      value.FloatValue = 0.0f, value.FloatMin = -FLT_MAX, value.FloatMax = FLT_MAX;
    } else {
      float lo = -FLT_MAX, hi = FLT_MAX;
      ChGetValueClipping(channel, &lo, &hi);
      value.FloatValue = ChGetCurrentValue(channel), value.FloatMin = lo, value.FloatMax = hi;
    }
    // There may be no picked menu item, in which case the keypad gets no status and sub-menu 0.
    NumericInit(&value, MENU_FLOAT, PickItem != nullptr ? &PickItem->Status : nullptr, ActionValueKeypad,
                nullptr, PickItem != nullptr ? PickItem->SubMenu : 0);
    return;
  }
  ActionLayerUpdateLongEffects(0);
  int16_t x0 = PointerX, last = PointerX;
  int32_t p = PointerPressure;
  bool changed = false;
  while (PointerRead()) {
    if (PointerX == last) continue;
    last = PointerX;
    // A running average smooths the pressure, so one uneven sample cannot make the value jump.
    // Starting at 20, a sample of 40 gives 30 and a following 50 gives 40.
    p = (p + PointerPressure) / 2;
    const int32_t d = ActionValueDragStep(PointerX - x0, p);
    // The start point stays where it is when the step is 0, so slow movements add up. At pressure
    // 50 the first pixel gives 0, and the second makes the distance 2 and the step 1.
    if (d == 0) continue;
    // Waiting for the first real change keeps a drag that alters nothing from overwriting the
    // single undo level.
    if (!changed) ActionBackupChannels();
    changed = true;
    ChSetValue(channel, ChGetCurrentValue(channel) + float(d));
    if (ActionAutoKeyMode) CeChannelSetKey(channelEditor, channel);
    // The step has been applied, so the next one is measured from here; otherwise the same
    // distance would be added again.
    x0 = PointerX;
    ActionRedraw();
  }
  ActionLayerUpdateLongEffects(1);
}

// Reason 0 starts an edit and lets the next step take a new undo copy. A plain value is applied at
// each later step, so the channel follows the typing.
void ActionValueKeypad(int32_t reason) {
  if (reason == 0) {
    KeypadStarted = 0;
    return;
  }
  ChannelEditorStruct* editor = ActionChannelEditor;
  ChannelStruct* channel = editor != nullptr ? CeGetCurrentChannel(editor) : nullptr;
  if (channel == nullptr) return;
  const float v = ActionValueNumeric.FloatValue, t = CurrentFrame();
  // One copy per keypad edit, so an undo returns to the value from before the first step and not
  // to a half-typed number.
  if (!KeypadStarted) {
    ActionBackupChannels();
    KeypadStarted = 1;
  }
  if (CurveMode(ActionChannelMode)) {
    // Applied once, when the edit ends, with the value the keypad ends on: the value of its
    // first step may be a drag step or part of what was typed.
    if (reason == 3 && v != 0.0f) {
      // Values are scaled about 0. Frames are scaled about the first key's frame, which needs at
      // least one key to read it from.
      if (ActionChannelMode == 1) ChOffset(channel, 0.0f, v);
      else if (ActionChannelMode == 11) ChScaleValues(channel, 0.0f, v);
      else if (ChGetSize(channel) > 0) ChScaleFrames(channel, ChKeyGetFrame(ChGetKeyFromIndex(channel, 0)), v);
      // The curve calls above are followed by the channel's callbacks, which pass the change on at
      // the current frame.
      ChCallPrivateCallback(channel, 1, -1, t);
      ChCallUpdateCallback(channel, t);
    }
  } else {
    ChSetValue(channel, v);
    if (ActionAutoKeyMode) CeChannelSetKey(editor, channel);
  }
  if (reason == 5 || reason == 6) ActionRedraw();
}

// ---- the editor and channel rows ----

void ActionGridSizeChange(int32_t reason) {
  if (reason >= 1 && reason <= 3) ActionGridApply();
}

void ActionYSnapApply() {
  if (ActionChannelEditor != nullptr) CcSetPrefFlag(CeGetSplineCanvas(ActionChannelEditor), 1, ActionYSnapMode);
}

void ActionYGridSizeChange(int32_t reason) {
  if (reason >= 1 && reason <= 3 && ActionChannelEditor != nullptr)
    CcSetYGridStep(CeGetSplineCanvas(ActionChannelEditor), float(ActionYGridSizeNumeric.Value));
}

void ActionInterpTypeApply() {
  ActionResultInvalidate();
  if (ActionChannelEditor != nullptr) ChSetInterpTypeSelected(CeGetTopLevelChannel(ActionChannelEditor), ActionInterpType);
  // A new interpolation can change the values between keys, so the scene is evaluated again at the
  // current frame.
  ActionSetTime(CurrentFrame(), ActionUpdateMode);
}

void ActionExtrapTypeApply() {
  ActionResultInvalidate();
  if (ActionChannelEditor != nullptr) ChSetExtrapTypeSelected(CeGetTopLevelChannel(ActionChannelEditor), ActionExtrapType);
  ActionSetTime(CurrentFrame(), ActionUpdateMode);
}

void ActionSetKey() {
  if (ActionChannelEditor == nullptr) return;
  CeSelectedChannelAddKey(ActionChannelEditor);
  CeCallExposeCallback(ActionChannelEditor, 1, 1);
}

void ActionRemoveKey() {
  ActionResultInvalidate();
  if (ActionChannelEditor != nullptr) CeSelectedChannelRemoveKey(ActionChannelEditor);
}

void ActionUndo() {
  ActionResultInvalidate();
  if (ActionChannelEditor != nullptr) CeUndoChannel(ActionChannelEditor);
}

void ActionToggleViews() {
  ChannelEditorStruct* editor = ActionChannelEditor;
  if (editor == nullptr) return;
  // Leaves the spline canvas for the track canvas; from any other canvas it goes to the spline
  // canvas.
  if (CeGetCurrentCanvas(editor) == CeGetSplineCanvas(editor)) CeSetTrackCanvas(editor);
  else CeSetSplineCanvas(editor);
}

void ActionFrameAll() {
  if (ActionChannelEditor != nullptr) CeFrameCanvas(ActionChannelEditor, 0);
}

void ActionFrameSelection() {
  if (ActionChannelEditor != nullptr) CeFrameCanvas(ActionChannelEditor, 1);
}

void ActionResetSelected() {
  ActionResultInvalidate();
  if (ActionChannelEditor != nullptr) CeSelectedChannelReset(ActionChannelEditor);
}

void ActionResetAll() {
  MessageDisplay(MessageResetConfirm);
  MenuCheckConfirm(ActionResetAllChannels);
}

void ActionDeleteNodeConfirmed() {
  // The mode is read when the user confirms, not when the question is asked. In modes 0 and 1 it
  // also tells the editor whether to take the branches along.
  switch (ActionSelectionMode) {
    case 0:
    case 1:
      ActionResultInvalidate();
      CoEditorDoDeleteSelected(ActionEditor, ActionSelectionMode);
      break;
    case 2:
      ActionResultInvalidate();
      CoEditorDoDeleteAll(ActionEditor, 1);
      break;
    default: break;
  }
}

void ActionDeleteNode() { MenuCheckConfirm(ActionDeleteNodeConfirmed); }

void ActionCopyChannel() {
  if (ActionChannelEditor != nullptr) CeCopyChannel(ActionChannelEditor);
}

void ActionPasteChannel() {
  ActionResultInvalidate();
  // The bell tells the user that nothing was pasted, either for want of an editor or because the
  // paste was refused.
  if (ActionChannelEditor == nullptr || !CePasteChannel(ActionChannelEditor)) ringbell();
}
