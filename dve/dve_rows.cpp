// The actions of the DVE's menu rows: moving to a frame, the frame and grid fields, the input
// and shading modes (each acting only on a real change), the crop operations and the rows of
// the channel editor.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/message.h"
#include "channels/chCanvas.h"
#include "dve/dve.h"
#include "dve/editor_entry.h"
#include "dve/input_frames.h"
#include "effects/module.h"
#include "frames/frames.h"
#include "imgproc/ip_colour.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"

// Carries out what the menu rows ask for once their globals hold the new value. Mode handlers
// compare or update the DveLast copies, mark the result invalid, then reload and re-prepare the
// inputs. While DveApplyingModes is set they stop before that reload, so modes applied in a batch
// do not load the frame once per mode. Frame and grid fields work by entry phase, and the channel
// rows act on DveEditor and its selection. The copies start at -1 to stand for no mode applied
// yet.
int32_t DveLastFrontMode = -1, DveLastBackMode = -1, DveLastMatteMode = -1, DveLastEdgeMode = -1,
        DveLastLightingMode = -1, DveEditFirstShow = 1;
// Called without a null test by DvePasteChannel, so it must point at a function whenever the rows
// are live.
void (*DveBell)() = ringbell;

namespace {
constexpr int MessageDveResetConfirm = 365;

// Phases 2 and 3 finish an entry. The frame handlers wait for them before loading input frames,
// while earlier phases only move the channels.
bool endsEntry(int32_t phase) { return phase == 2 || phase == 3; }

void loadCurrent() { DveLoadFrame(DveFrameNumeric.Value); }
}  // namespace

// Without update only the editor's frame moves. With it, the table is walked up to the row whose
// name is null or empty, then the motion paths are driven at the same frame.
void DveSetFrame(float frame, int32_t update) {
  CeSetCurrentFrame(DveEditor, frame);
  if (!update) return;
  for (const DveChannelDesc* row = DveChannelTable; row->name && row->name[0]; ++row) {
    ChannelStruct* c = *row->channel;
    // A channel without keys is passed over, so a value set by hand survives a change of frame.
    if (c && !ChIsGroup(c) && ChGetSize(c) > 0) ChSetValue(c, ChGetInterpolatedValue(c, frame));
  }
  for (int i = 0; i < DvePathCount; ++i) DvePathDrive(i, frame);
}

// ---- frame and grid fields ----

void DveFrameChange(int32_t phase) {
  // Phase 0 only brings the limit up to the present frame count; the frame itself has not changed
  // yet.
  if (phase == 0) {
    DveFrameNumeric.Max = DveFramesNumeric.Value;
    return;
  }
  DveSetFrame(float(DveFrameNumeric.Value), DveUpdateMode);
  if (endsEntry(phase)) {
    loadCurrent();
    DveUpdateInputs();
  }
}

void DveFramesChange(int32_t phase) {
  DveFrameNumeric.Max = DveFramesNumeric.Value;
  // The frame is pulled back only when the entry ends, so a small count passed through on the way
  // does not move it. With frame 80 and a final count of 50, the frame becomes 50 and is loaded;
  // with a count of 100 it stays.
  if (!endsEntry(phase) || DveFramesNumeric.Value >= DveFrameNumeric.Value) return;
  DveFrameNumeric.Value = DveFramesNumeric.Value;
  DveSetFrame(float(DveFrameNumeric.Value), DveUpdateMode);
  loadCurrent();
  DveUpdateInputs();
}

void DveYGridSizeChange(int32_t phase) {
  if (phase >= 1 && phase <= 3) CcSetYGridStep(CeGetSplineCanvas(DveEditor), float(DveYGridSizeNumeric.Value));
}

void DveYSnapModeChange() { CcSetPrefFlag(CeGetSplineCanvas(DveEditor), 1, DveYSnapMode); }

void DveDispOffsetChange() {
  if (DveDisplacementMode) DveInvalidate();
  DveDisplacementStamp = -1;
}

// ---- input and shading modes ----

namespace {
// Shared by the front and back modes: the lock frame follows the mode (a lock frame loaded
// with a setup stays while the modes are applied; a setup without one locks at its own frame),
// and a change reloads and re-prepares.
void inputModeChange(int32_t mode, int32_t& lockFrame, int32_t& last, bool withShadow) {
  // Modes 0 and 1 drop the lock. Choosing mode 2 at frame 40 locks at 40, and choosing it again at
  // frame 55 moves the lock to 55, which is why mode 2 gets past the test for an unchanged mode
  // below.
  if (mode == 0 || mode == 1) lockFrame = -1;
  else if (mode == 2 && (!DveApplyingModes || lockFrame == -1)) lockFrame = DveFrameNumeric.Value;
  if (mode == last && mode != 2) return;
  // Recorded before the early return, so that a mode applied with a setup counts as unchanged when
  // the row reports it again.
  last = mode;
  DveInvalidate();
  if (DveApplyingModes) return;
  loadCurrent();
  DvePrepareFront();
  if (withShadow) DvePrepareShadow();
}
}  // namespace

void DveFrontModeChange() {
  // Needs the previous mode, so it must run before inputModeChange overwrites DveLastFrontMode.
  InputRereadLeavingOff(DveFrontMode, DveLastFrontMode, CurrentFrontFrame);
  inputModeChange(DveFrontMode, DveFrontLockFrame, DveLastFrontMode, true);
}

void DveBackModeChange() { inputModeChange(DveBackMode, DveBackLockFrame, DveLastBackMode, false); }

void DveMatteModeChange() {
  // Mode 3 goes on even when it was already chosen; any other repeated mode ends here.
  if (DveMatteMode == DveLastMatteMode && DveMatteMode != 3) return;
  InputRereadLeavingOff(DveMatteMode, DveLastMatteMode, CurrentMatteFrame);
  DveLastMatteMode = DveMatteMode;
  DveInvalidate();
  if (DveApplyingModes) return;
  loadCurrent();
  DvePrepareFront();
  DvePrepareShadow();
}

void DveShadowModeChange() {
  DveInvalidate();
  if (!DveApplyingModes) DvePrepareShadow();
}

void DveEdgeModeChange() {
  if (DveEdgeMode == DveLastEdgeMode) return;
  DveLastEdgeMode = DveEdgeMode;
  // Choosing crop mode 1 starts the box at the full frame; a setup being loaded brings its
  // own box, which stays.
  if (DveEdgeMode == 1 && !DveApplyingModes) {
    ChSetValue(DveChannel.cropLeft, 0);
    // Crop values are inclusive pixel positions: a frame 720 wide runs from 0 to 719.
    ChSetValue(DveChannel.cropRight, float(FrameWidth - 1));
    ChSetValue(DveChannel.cropBottom, 0);
    ChSetValue(DveChannel.cropTop, float(FrameHeight - 1));
  }
  DveInvalidate();
  if (DveApplyingModes) return;
  DvePrepareFront();
  DvePrepareShadow();
}

void DveDisplacementModeChange() {
  DveInvalidate();
  if (!DveApplyingModes) loadCurrent();
  DveDisplacementStamp = -1;
}

void DveSmoothShadeChange() {
  // With displacement off, neither the result nor the stamp is touched.
  if (!DveDisplacementMode) return;
  DveInvalidate();
  DveDisplacementStamp = -1;
  if (!DveApplyingModes) loadCurrent();
}

void DveLightingModeChange() {
  if (DveLightingMode == DveLastLightingMode) return;
  DveLastLightingMode = DveLightingMode;
  DveInvalidate();
}

void DveDisplacementSelectChange() {
  // The two masks differ only in bit 0x08, present when DveDisplacementClip is on. A mask of -1
  // means none was set before, so the first call raises no reset.
  const int16_t mask = DveDisplacementClip ? 0x2f : 0x27;
  if (mask != DveSelectMask && DveSelectMask != -1) ClipSelectResetFlag = 1;
  DveSelectMask = mask;
}

// ---- crop operations ----

void DveMatteEdge() {
  int16_t left = 0, right = 0, bottom = 0, top = 0;
  // Without a matte or a detected edge, the crop channels keep their values.
  if (!DveMatteWork || !MatteEdgeDetect(DveMatteWork, &left, &right, &bottom, &top)) return;
  int32_t margin = 0;
  // The margin leaves room for what spreads past the matte. The shadow softness is cut to a whole
  // number and the blur is rounded, then doubled: softness 6.7 and blur 2.5 give 6 + 2 * 3 = 12,
  // so a box from 100 to 500 widens to 88 to 512, held within the frame.
  if (DveShadowMode) margin += int32_t(ChGetCurrentValue(DveChannel.shadowSoftness));
  const float blur = ChGetCurrentValue(DveChannel.materialBlur);
  if (blur > 0) margin += 2 * int32_t(blur + 0.5f);
  int32_t l = left, r = right, b = bottom, t = top;
  if (margin > 0) {
    l = std::max(l - margin, 0);
    b = std::max(b - margin, 0);
    r = std::min(r + margin, FrameWidth - 1);
    t = std::min(t + margin, FrameHeight - 1);
  }
  // The values go straight into the channels: no key, no callback.
  DveChannel.cropLeft->value = float(l);
  DveChannel.cropRight->value = float(r);
  DveChannel.cropBottom->value = float(b);
  DveChannel.cropTop->value = float(t);
}

// Softens the working matte in place, inside the crop box when an edge mode is on and over the
// whole frame otherwise.
void DveCropSoften() {
  const float softness = ChGetCurrentValue(DveChannel.cropSoftness);
  if (softness == 0 || !DveMatteWork) return;
  int16_t x0 = 0, x1 = int16_t(FrameWidth - 1), y0 = 0, y1 = int16_t(FrameHeight - 1);
  if (DveEdgeMode) {
    x0 = int16_t(ChGetCurrentValue(DveChannel.cropLeft));
    x1 = int16_t(ChGetCurrentValue(DveChannel.cropRight));
    y0 = int16_t(ChGetCurrentValue(DveChannel.cropBottom));
    y1 = int16_t(ChGetCurrentValue(DveChannel.cropTop));
  }
  // Any softness beyond the box softens the whole box: clamped, it always fits the 16 bits.
  const int16_t s = softness > 0 ? int16_t(std::min(softness, 32767.0f)) : int16_t(0);
  RenderSoftenMatte(DveMatteWork, s, x0, x1, y0, y1, 0);
}

// ---- channel-editor rows ----

void DveEditAction() {
  CeHandlePointerPress(DveEditor);
  // Read after the press, which may have changed it. The reader of old channel files selects this
  // channel again once it has cleared the tree's selection.
  DveCurrentChannel = CeGetCurrentChannel(DveEditor);
  // Both buffers show the same screen afterwards.
  ModuleCopyFrontToBack();
}

void DveEditDisplay() {
  // The first layout waits for the first display, when the frame count is taken; later displays
  // keep the view the user has arranged.
  if (DveEditFirstShow) {
    EditorFirstLayout(DveEditor, DveFramesNumeric.Value);
    DveEditFirstShow = 0;
  }
  CeSetViewport(DveEditor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  DveDrawEditor(DveEditor);
}

void DveViewGhost(int32_t) { ModuleEditCursor(DveEditor); }

// Keys the selected leaf channels at the editor's frame. The one backup before the walk lets a
// single undo take back the keys of the whole selection.
void DveSetKey() {
  const float frame = CeGetCurrentFrame(DveEditor);
  CeBackupChannel(DveEditor);
  ChannelStruct* root = CeGetChannel(DveEditor);
  int32_t depth = 0;
  for (ChannelStruct* c = ChGetNext(root, root, &depth); c; c = ChGetNext(root, c, &depth)) {
    if (ChIsGroup(c) || !ChGetSelected(c)) continue;
    const char* name = ChGetName(c);
    if (name && !std::strcmp(name, "speed")) continue;
    const DveChannelDesc* row = DveChannelRow(c);
    // A channel that has no row in the table is keyed with path -1.
    DveKeyChannel(c, row ? row->path : -1, frame);
    ChCallPrivateCallback(c, 3, -1, frame);
    ChCallUpdateCallback(c, frame);
  }
  CeCallExposeCallback(DveEditor, 1, 1);
}

void DveRemoveKey() { CeSelectedChannelRemoveKey(DveEditor); }
void DveUndo() { CeChannelUndo(DveEditor); }
void DveFrameAll() { CeFrameCanvas(DveEditor, 0); }
void DveFrameSelection() { CeFrameCanvas(DveEditor, 1); }
void DveCopyChannel() { CeCopyChannel(DveEditor); }

void DvePasteChannel() {
  if (!CePasteChannel(DveEditor)) DveBell();
}

void DveToggleViews() {
  // Any canvas other than the spline one leads to the spline canvas.
  if (CeGetCurrentCanvas(DveEditor) == CeGetSplineCanvas(DveEditor)) CeSetTrackCanvas(DveEditor);
  else CeSetSplineCanvas(DveEditor);
}

void DveResetSelected() {
  CeSelectedChannelReset(DveEditor);
  // Edge mode 2 takes its box from the matte, so the box is detected again after a reset that may
  // have touched the crop channels.
  if (DveEdgeMode == 2) DveMatteEdge();
}

void DveResetAll() {
  MessageDisplay(MessageDveResetConfirm);
  // The reset is handed over as the action to confirm; the frame is reloaded only when the call
  // reports success.
  if (MenuCheckConfirm(DveResetAllChannels)) loadCurrent();
}

void DveResetAllChannels() {
  DveDisposeCorrections();
  CeChannelReset(DveEditor, CeGetChannel(DveEditor));
  DveCollapseChannels();
  CeResetTrackCanvas(DveEditor);
  if (DveEdgeMode == 2) DveMatteEdge();
}

void DveInterpTypeChange() { ChSetInterpTypeSelected(CeGetChannel(DveEditor), DveInterpType); }
void DveExtrapTypeChange() { ChSetExtrapTypeSelected(CeGetChannel(DveEditor), DveExtrapType); }
