// The composite's channel-editor rows: the editor item and its drawing, the channel mode that
// chooses the edit mode of the editor and the viewer, keys, undo, views, framing, resets, copy
// and paste, interpolation and extrapolation, the spline canvas's snapping, and the value
// entry on the current channel.
#include "base/message.h"
#include "channels/chCanvas.h"
#include "dve/composite.h"
#include "dve/editor_entry.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"

// Turns menu rows into calls on the one channel editor and draws it beside the viewer. Edits that
// need redrawing come back through CompEditorExpose, which draws either the editor alone or the
// viewer as well. Keys go through CompKeyChannel, so a motion path can take them in place of a
// channel, and value entry is handed to shared code through the Entry table. The editor must have
// been built before the rows are used.
int32_t CompValueEditing = 0;
float CompValueStart = 0;
int32_t CompEditorFirstDraw = 1;
int32_t CompExposePending = 1;
void (*CompBell)() = ringbell;

namespace {
constexpr int MessageCompResetConfirm = 315;

// The editor edit mode of each composite channel mode.
constexpr int32_t EditModes[12] = {0, 1, 2, 3, 4, 5, 7, 8, 6, 9, 10, 11};

ChannelStruct* root() { return CeGetChannel(CompEditor); }

float dragFactor(ChannelStruct* channel) {
  // The client data is the table row set by CompBuildChannels; a channel without one gets a factor
  // of 0.
  const auto* row = static_cast<const CompChannelDesc*>(ChGetClientData(channel));
  return row ? row->dragFactor : 0.0f;
}

// Entry holds addresses, so it sees the editor created later although CompEditor is still null
// when this is initialised.
const EditorEntryModule Entry = {&CompEditor,        &CompValueNumeric, &CompChannelMode, &CompAutoKeyMode,
                                 &CompValueEditing,  &CompValueStart,   CompKeyChannel,   dragFactor,
                                 CompRedisplay,      CompValueEntered};
}  // namespace

int32_t CompEditMode(int32_t channelMode) {
  // Modes 6, 7 and 8 become 7, 8 and 6; the others in range map to themselves.
  return channelMode >= 0 && channelMode < 12 ? EditModes[channelMode] : -1;
}

void CompApplyChannelMode() {
  const int32_t mode = CompEditMode(CompChannelMode);
  if (mode >= 0) CeSetEditMode(CompEditor, mode);
  MenuDisplay();
}

// ---- simple rows ----

void CompEdit() {
  CeHandlePointerPress(CompEditor);
  CompCopyFrontToBack(1);
}

void CompRemoveKey() { CeSelectedChannelRemoveKey(CompEditor); }
void CompUndo() { CeUndoChannel(CompEditor); }

void CompToggleViews() {
  // Any canvas other than the spline canvas leads to the spline canvas.
  if (CeGetCurrentCanvas(CompEditor) == CeGetSplineCanvas(CompEditor)) CeSetTrackCanvas(CompEditor);
  else CeSetSplineCanvas(CompEditor);
}

void CompFrameAll() { CeFrameCanvas(CompEditor, 0); }
void CompFrameSelection() { CeFrameCanvas(CompEditor, 1); }
void CompResetSelected() { CeSelectedChannelReset(CompEditor); }
void CompCopyChannel() { CeCopyChannel(CompEditor); }

void CompPasteChannel() {
  if (!CePasteChannel(CompEditor)) CompBell();
}

void CompApplyInterpType() { ChSetInterpTypeSelected(root(), CompInterpType); }
void CompApplyExtrapType() { ChSetExtrapTypeSelected(root(), CompExtrapType); }
void CompApplyYSnap() { CcSetPrefFlag(CeGetSplineCanvas(CompEditor), 1, CompYSnapMode); }

void CompApplyYGridSize(int32_t reason) {
  // Any other reason leaves the grid step as it was.
  if (reason >= 1 && reason <= 3) CcSetYGridStep(CeGetSplineCanvas(CompEditor), float(CompYGridSizeNumeric.Value));
}

void CompSetKey() {
  const float frame = CeGetCurrentFrame(CompEditor);
  // One backup precedes all the keys, so it holds the tree from before the first of them.
  CeBackupChannel(CompEditor);
  ChannelStruct* r = root();
  int32_t depth = 0;
  // The walk starts below the root, and depth carries its place from call to call, so it must not
  // be reset inside the loop.
  for (ChannelStruct* c = ChGetNext(r, r, &depth); c; c = ChGetNext(r, c, &depth)) {
    if (ChIsGroup(c) || !ChGetSelected(c)) continue;
    CompKeyChannel(c, frame);
    ChCallPrivateCallback(c, 3, -1, frame);
    // CompChannelUpdate answers this by recomputing the value at the frame, which shows the new
    // key's effect.
    ChCallUpdateCallback(c, frame);
  }
  CeCallExposeCallback(CompEditor, 1, 1);
}

void CompResetAll() {
  MessageDisplay(MessageCompResetConfirm);
  // The inputs are reloaded only if the confirm call returns nonzero.
  if (MenuCheckConfirm(CompResetChannels)) CompLoadInputs();
}

void CompResetChannels() {
  CompDisposeCorrections();
  CeResetChannel(CompEditor, root());
  // Folding follows the reset and restores the layout the tree had when built.
  CompCollapseChannels();
  CeResetTrackCanvas(CompEditor);
}

// ---- the editor item ----

void CompDisplayEditor() {
  // The layout is done once, so later displays keep the framing the user has chosen.
  if (CompEditorFirstDraw) {
    EditorFirstLayout(CompEditor, CompFramesNumeric.Value);
    CompEditorFirstDraw = 0;
  }
  CeSetViewport(CompEditor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  CompDrawEditor();
}

void CompDrawEditor() {
  if (CompSetMenu == 0 && CompEditor && CompEditor->font) {
    fmsetfont(CompEditor->font);
    CeDraw(CompEditor);
  }
  GraphicsScreen();
}

void CompEditorExpose(ChannelEditorStruct*, int32_t swap, int32_t whole) {
  // The button is read before drawing, so a release during the redraw counts from the next call.
  const int16_t held = PointerRead();
  if (!whole) {
    // A partial redraw paints just the editor before swapping, so the rest of the back buffer must
    // first match the front. During a drag this copy is made once: the first call clears the flag
    // and later ones skip it until a whole redraw or a release sets it again.
    if (CompExposePending) CompCopyFrontToBack(0);
    CompExposePending = 0;
    CompDrawEditor();
    if (swap) swapbuffers();
  } else {
    CompDrawEditor();
    ViewingDraw(swap);
    CompExposePending = 1;
  }
  if (!held) CompExposePending = 1;
}

// ---- value entry ----

void CompValueUpdate(ChannelEditorStruct*) { EditorValueUpdate(Entry); }

void CompValueEntered(int32_t reason) { EditorValueEntered(Entry, reason); }
