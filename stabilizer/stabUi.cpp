// The glue between the stabilizer's curve editor, its tracker channels and its viewer: the
// commands on the channels selected in the editor, the editor's callbacks, the update callbacks
// that keep the numeric fields in step with the channels, the frame setter and the viewer's
// display function.
#include <cmath>

#include "imgproc/ip.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "channels/chCanvas.h"
#include "stabilizer/stabInternal.h"
#include "stabilizer/stabMenus.h"
#include "zevezazave/frameGeometry.h"


// Reads the frame into the given buffer through reader 1. It does nothing without a context, a
// reader or a buffer, and the reader's result is dropped, so a caller cannot tell whether the
// frame was new.
void stLoadTrackedFrame(StabStruct* ctx, int32_t frame, uint8_t* buffer) {
  if (ctx && ctx->readFrame[1].callback && buffer) ctx->readFrame[1].callback(ctx, frame, buffer);
}

// Front and matte are loaded as a pair: if one of their two readers or three buffers is missing,
// neither is read. The tracked image does not depend on them and is still loaded.
void stLoadInputs(StabStruct* ctx, int32_t frame) {
  if (!ctx) return;
  uint8_t* front = ctx->image[0].buffer;
  uint8_t* matte = ctx->image[2].buffer;
  uint8_t* work = ctx->image[4].buffer;
  if (front && matte && work && ctx->readFrame[0].callback && ctx->readFrame[2].callback) {
    // The front is read as 24 bits into the work slot and widened to 32; the matte's blue
    // becomes its alpha. Widening clears the alpha, so a new front takes the matte again even
    // when the matte's frame is the one already held (a still or shorter matte clip).
    const bool newFront = ctx->readFrame[0].callback(ctx, frame, work) != 0;
    if (newFront) IP_PixSizeChange_Buffer(work, front, 24, 32);
    const bool newMatte = ctx->readFrame[2].callback(ctx, frame, matte) != 0;
    // This has to follow the widening, which would otherwise clear the alpha just copied.
    if (newFront || newMatte) IP_CopyChannel_Buffer(matte, front, 4, 8, 24, 32);
  }
  stLoadTrackedFrame(ctx, frame, ctx->image[1].buffer);
}

// Moves the context to a frame. The current frame is set first because the update callbacks
// further down redraw at ctx->currentFrame, not at the frame they are handed. The result is
// refreshed last, from the loaded images and the moved channels.
void uiSetFrame(StabStruct* ctx, int32_t frame) {
  if (!ctx) return;
  ctx->currentFrame = frame;
  stLoadInputs(ctx, frame);
  ChUpdateMotion(CeGetTopLevelChannel(ctx->editor), float(frame));
  uiRefresh(ctx, frame, 1);
  stRefreshResult(ctx, ctx->currentTrack, frame, ctx->oversampling);
}


// The result is always 0, so a loop that writes "undo = stEditorBackup(editor, undo)" with undo
// starting at 1 saves one copy for the whole gesture, not one per step.
int32_t stEditorBackup(ChannelEditorStruct* editor, int32_t flag) {
  if (flag && editor) CeBackupChannel(editor);
  return 0;
}

void stEditorUndo(ChannelEditorStruct* editor) {
  if (editor) CeChannelUndo(editor);
}

// ---- commands on the selected channels ----

namespace {
// The editor's client data must be its StabStruct, since the cast is unchecked. A null editor
// gives a null context.
StabStruct* contextOf(ChannelEditorStruct* editor) {
  return editor ? static_cast<StabStruct*>(CeGetClientData(editor)) : nullptr;
}
template <typename F>
void forSelectedLeaves(ChannelEditorStruct* editor, F f) {
  ChannelStruct* root = CeGetTopLevelChannel(editor);
  int32_t depth = 0;
  for (ChannelStruct* c = root; c; c = ChGetNext(root, c, &depth))
    if (ChGetSelected(c) && !ChIsGroup(c)) f(c);
}

// What a reset or a key removal does to a selected group or leaf of a tracker.
struct GroupAction {
  // A pointer to member, so one row serves any tracker through ctx->trackers[i].*a.group.
  ChannelStruct* StabTrackerStruct::*group;
  void (*reset)(StabStruct*, int32_t);
  void (*remove)(StabStruct*, int32_t, int32_t);
};
// Row order is priority: the whole tracker comes before its parts, so a selected tracker is
// handled by its own reset or removal rather than by that of a group inside it.
constexpr GroupAction GroupActions[] = {
    {&StabTrackerStruct::channel, stabResetTracker, stabRemTracker},
    {&StabTrackerStruct::refChannel, stabResetRef, stabRemRef},
    {&StabTrackerStruct::trackChannel, stabResetTrack, stabRemTrack},
    {&StabTrackerStruct::shiftChannel, stabResetShift, stabRemShift},
    {&StabTrackerStruct::offsetChannel, stabResetOffset, stabRemOffset},
};
struct LeafAction {
  ChannelStruct* StabTrackerStruct::*leaf;
  void (*reset)(StabStruct*, int32_t);
  void (*remove)(StabStruct*, int32_t, int32_t);
};
// Rows are matched by channel pointer, so their order does not matter. A selected leaf that
// matches no row is passed over without an undo copy.
constexpr LeafAction LeafActions[] = {
    {&StabTrackerStruct::refX, stResetRefX, stRemRefX},
    {&StabTrackerStruct::refY, stResetRefY, stRemRefY},
    {&StabTrackerStruct::refWidth, stResetRefWidth, stRemRefWidth},
    {&StabTrackerStruct::refHeight, stResetRefHeight, stRemRefHeight},
    {&StabTrackerStruct::trackX, stResetTrackX, stRemTrackX},
    {&StabTrackerStruct::trackY, stResetTrackY, stRemTrackY},
    {&StabTrackerStruct::trackWidth, stResetTrackWidth, stRemTrackWidth},
    {&StabTrackerStruct::trackHeight, stResetTrackHeight, stRemTrackHeight},
    {&StabTrackerStruct::shiftX, stResetShiftX, stRemShiftX},
    {&StabTrackerStruct::shiftY, stResetShiftY, stRemShiftY},
    {&StabTrackerStruct::offsetX, stResetOffsetX, stRemOffsetX},
    {&StabTrackerStruct::offsetY, stResetOffsetY, stRemOffsetY},
};

// The group tests in priority order over the whole tree, then every selected leaf: 1 when a
// group was acted on. The undo copy is saved before each action.
int32_t dispatchSelected(ChannelEditorStruct* editor, bool reset, int32_t frame) {
  StabStruct* ctx = contextOf(editor);
  if (!ctx) return 0;
  // The root stands for all trackers, so nothing selected below it needs to be looked at.
  if (ChGetSelected(ctx->channels)) {
    stEditorBackup(editor, 1);
    if (reset) stabResetTrackers(ctx);
    else stabRemTrackers(ctx, frame);
    return 1;
  }
  // The kind of group is the outer loop, so kind wins over tracker index: with tracker 0's
  // refChannel and tracker 2's channel both selected, tracker 2 is the one acted on. The first
  // match ends the search, and other selected groups and leaves stay as they are.
  for (const GroupAction& a : GroupActions)
    for (int32_t i = 0; i < ctx->nbTrackers; ++i)
      if (ChGetSelected(ctx->trackers[i].*a.group)) {
        stEditorBackup(editor, 1);
        if (reset) a.reset(ctx, i);
        else a.remove(ctx, i, frame);
        return 1;
      }
  forSelectedLeaves(editor, [&](ChannelStruct* c) {
    const int32_t i = stFindTracker(ctx, c);
    if (i < 0) return;
    for (const LeafAction& a : LeafActions)
      if (ctx->trackers[i].*a.leaf == c) {
        stEditorBackup(editor, 1);
        if (reset) a.reset(ctx, i);
        else a.remove(ctx, i, frame);
      }
  });
  // Also reached after leaves were changed, so 0 does not mean that nothing happened.
  return 0;
}
}  // namespace

// The frame is unused on the reset path, so 0 is only a filler.
int32_t stResetSelected(ChannelEditorStruct* editor) { return dispatchSelected(editor, true, 0); }
int32_t stRemoveSelected(ChannelEditorStruct* editor, int32_t frame) { return dispatchSelected(editor, false, frame); }

// One undo copy is taken before the walk and covers all the leaves changed by it. The jitter,
// negate and reverse commands work the same way.
void stAverageSelected(ChannelEditorStruct* editor, int32_t parameter) {
  stEditorBackup(editor, 1);
  forSelectedLeaves(editor, [&](ChannelStruct* c) { stSmoothChannel(c, parameter); });
}
void stJitterSelected(ChannelEditorStruct* editor, int32_t parameter) {
  stEditorBackup(editor, 1);
  forSelectedLeaves(editor, [&](ChannelStruct* c) { stSmoothResidualChannel(c, parameter); });
}
void stNegateSelected(ChannelEditorStruct* editor) {
  stEditorBackup(editor, 1);
  // Scaling with 0 and -1 mirrors the curve about zero: a key at 12 goes to -12.
  forSelectedLeaves(editor, [](ChannelStruct* c) { ChScaleValues(c, 0.0f, -1.0f); });
}
void stReverseSelected(ChannelEditorStruct* editor) {
  stEditorBackup(editor, 1);
  forSelectedLeaves(editor, [](ChannelStruct* c) { stReverseChannel(c); });
}
// This command and the extrapolation one below save no undo copy.
void stSetInterpSelected(ChannelEditorStruct* editor, int32_t type) {
  forSelectedLeaves(editor, [&](ChannelStruct* c) { ChSetInterpType(c, type); });
}
void stSetExtrapSelected(ChannelEditorStruct* editor, int32_t type) {
  forSelectedLeaves(editor, [&](ChannelStruct* c) { ChSetExtrapType(c, type); });
}

// ---- drawing ----

void stRedraw(StabStruct* ctx, int32_t tracker, int32_t frame, int32_t oversampling) {
  if (!ctx) return;
  GraphicsScreen();
  stDrawEditor(ctx->editor);
  stRefreshResult(ctx, tracker, frame, oversampling);
  ViewingDraw(1);
  GraphicsScreen();
}

void stDrawEditor(ChannelEditorStruct* editor) {
  // The editor is drawn on page 5 only, so stRedraw can be called whichever page is up; on the
  // others just the screen is selected.
  if (StabilizerPage == 5 && editor) {
    if (MenuCurrentFont) fmsetfont(MenuCurrentFont);
    CeDraw(editor);
  }
  GraphicsScreen();
}

namespace {
// Whether the back buffer must be refreshed before the editor draws during an edit.
int32_t restoreBack = 1;
// The record the editor's keypad opens with: its step follows the viewer zoom (stSetZoomStep).
NumericRecord keypadStep = {{0}, {0}, {0}, 1.0f};
}  // namespace

// Drawing is directed to the back buffer alone, and rectcopy puts the rectangle back at its own
// position, so the back buffer takes over what the read source shows. The buffer selection is left
// in force on return, and stEditorExpose goes on to draw with it.
void stRestoreFront(int32_t whole) {
  GraphicsScreen();
  frontbuffer(0);
  backbuffer(1);
  readsource(1);
  wmpack(0xffffffff);
  // The viewer's rectangle is enough only if it starts no higher in value than FrameBufferY;
  // otherwise, or when whole is set, the full screen is copied.
  if (!whole && ViewingFrameBufferY <= FrameBufferY)
    rectcopy(ViewingFrameBufferX, ViewingFrameBufferY, ViewingFrameBufferXX, ViewingFrameBufferYY,
             ViewingFrameBufferX, ViewingFrameBufferY);
  else
    rectcopy(0, 0, Screencoord(GraphicsMaxX), Screencoord(GraphicsMaxY), 0, 0);
}

// Draws the editor during an edit (final 0) and once at its end. Over a drag of three non-final
// calls the back buffer is refreshed on the first only, then drawn over and swapped if show is
// set. The final call draws the viewer too and arms the refresh for the next edit.
void stEditorExpose(ChannelEditorStruct* editor, int32_t show, int32_t final) {
  const int32_t down = PointerRead();
  if (!final) {
    if (restoreBack) stRestoreFront(0);
    restoreBack = 0;
    CeDraw(editor);
    if (show) swapbuffers();
  } else {
    CeDraw(editor);
    ViewingDraw(show);
    restoreBack = 1;
  }
  // The pointer state was read on entry, so a release seen by a non-final call also arms the
  // refresh.
  if (!down) restoreBack = 1;
}

void stEditorValueUpdate(ChannelEditorStruct* editor) {
  StabStruct* ctx = contextOf(editor);
  if (!ctx) return;
  // The wait separates the two gestures: a pointer already up afterwards was a click and opens the
  // keypad, one still down starts a drag.
  PointerNap(25);
  ChannelStruct* channel = CeGetCurrentChannel(editor);
  if (!channel) return;
  if (!PointerRead()) {
    // A click: the keypad opens on the channel's value within its clipping range.
    NumericEnd();
    // The keypad is given the address of this field's value, so the channel's value is copied in
    // before it opens.
    StabilizerEditorValueField.FloatValue = ChGetCurrentValue(channel);
    float lo = -1e30f, hi = 1e30f;
    ChGetValueClipping(channel, &lo, &hi);
    StabilizerEditorValueField.FloatMin = lo;
    StabilizerEditorValueField.FloatMax = hi;
    // The field gives the bounds; the step stays the zoom's.
    const float step = keypadStep.Step;
    keypadStep = StabilizerEditorValueField;
    keypadStep.Step = step;
    NumericInit(&StabilizerEditorValueField.FloatValue, MENU_FLOAT, nullptr, uiEditorKeypad, &keypadStep, 0);
    return;
  }
  int16_t startX = PointerX;
  int32_t pressure = PointerPressure;
  int32_t undo = 1;
  while (PointerRead()) {
    const int32_t motion = PointerX - startX;
    if (!motion) {
      PointerIdle();
      continue;
    }
    // A running mean that gives the newest reading half the weight, which evens out jumps in
    // pressure.
    pressure = (pressure + PointerPressure) / 2;
    // Both the cast and the halving cut toward zero: a motion of 10 at pressure 50 gives 10, then
    // a step of 5; a motion of 1 gives 0.
    const int32_t step = int16_t(double(motion) * pressure / 50.0) / 2;
    // startX is kept here, so slow movement adds up until it is worth a whole step.
    if (!step) {
      PointerIdle();
      continue;
    }
    undo = stEditorBackup(editor, undo);
    ChSetValue(channel, ChGetCurrentValue(channel) + float(step));
    // Without auto key only the current value changes, and followChannel replaces it with the
    // curve's value when it next runs for this channel.
    if (ctx->autoKey) CeChannelSetKey(editor, channel);
    startX = PointerX;
    stRedraw(ctx, ctx->currentTrack, ctx->currentFrame, 0);
  }
  // The drag drew without oversampling to keep up with the pointer; this last drawing uses the
  // context's setting.
  stRedraw(ctx, ctx->currentTrack, ctx->currentFrame, ctx->oversampling);
}

void stEditorDisplay() {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx || !ctx->editor) return;
  ChannelEditorStruct* editor = ctx->editor;
  if (CeGetFirstTimeFlag(editor, 1)) {
    // Values are shown around zero over the larger frame side: for 720 by 576 the range is -360 to
    // 360. With 100 frames the time axis runs from -10 to 110.
    const float half = 0.5f * float(ctx->frameWidth > ctx->frameHeight ? ctx->frameWidth : ctx->frameHeight);
    CeSetOrtho(editor, -10.0f, float(ctx->nbFrames) + 10.0f, -half, half);
    CeInitTrackDisplay(editor, 20, MenuCurrentFontHeight);
    CeInitHierarchyDisplay(editor, 200, 15);
    CcSetXGridStep(CeGetTrackCanvas(editor), 1.0f);
    CcSetYGridStep(CeGetTrackCanvas(editor), 0.0f);
    CeSetFontHandle(editor, MenuCurrentFont);
    ctx->editMode = StabilizerEditMode;
    CeSetEditMode(editor, ctx->editMode);
  }
  // The viewport is set on each display, so it follows the menu item. Its corners are inclusive:
  // ScreenX 100 and Width 50 end at 149.
  if (MenuItem)
    CeSetViewport(editor, MenuItem->ScreenX, int16_t(MenuItem->ScreenX + MenuItem->Width - 1), MenuItem->ScreenY,
                  int16_t(MenuItem->ScreenY + MenuItem->Height - 1));
  stDrawEditor(editor);
  GraphicsScreen();
}

void stEditorPick() {
  if (StabStruct* ctx = StabilizerCurrent) CeHandlePointerPress(ctx->editor);
  stRestoreFront(1);
}

void stEditorGhost() {
  StabStruct* ctx = StabilizerCurrent;
  // -1 stands for no context or no editor; like a mode not listed below, it leaves the glyph at
  // -1.
  const int32_t mode = ctx && ctx->editor ? CeGetEditMode(ctx->editor) : -1;
  int16_t glyph = -1;
  switch (mode) {
    case 0: glyph = 20; break;
    case 1: glyph = 18; break;
    case 2: glyph = 19; break;
    case 9: glyph = 14; break;
    case 10: glyph = 15; break;
    default: break;
  }
  CursorChange(glyph);
}

// ---- update callbacks ----

namespace {
// The channel's value at the frame becomes its current value and its field's: 1 when the
// field changed.
bool followChannel(ChannelStruct* channel, float frame) {
  const float v = ChGetInterpolatedValue(channel, frame);
  ChSetValue(channel, v);
  auto* field = static_cast<NumericRecord*>(ChGetClientData(channel));
  // An exact comparison is enough to skip needless redraws when the curve gives the same value
  // again. A channel without a field still gets its new current value but reports no change.
  if (!field || field->FloatValue == v) return false;
  field->FloatValue = v;
  return true;
}
}  // namespace

void stOffsetUpdate(ChannelStruct* channel, float frame) {
  StabStruct* ctx = StabilizerCurrent;
  // followChannel stands first in the test so that channel and field are updated even when there
  // is no current context.
  if (followChannel(channel, frame) && ctx) stRefreshResult(ctx, ctx->currentTrack, ctx->currentFrame, 0);
}

void stBoxUpdate(ChannelStruct* channel, float frame) {
  StabStruct* ctx = StabilizerCurrent;
  if (!followChannel(channel, frame) || !ctx) return;
  vuDrawOverlay(ctx, 0);
  stRedraw(ctx, ctx->currentTrack, ctx->currentFrame, 0);
}

void stShiftUpdate(ChannelStruct* channel, float frame) {
  StabStruct* ctx = StabilizerCurrent;
  if (!followChannel(channel, frame) || !ctx) return;
  const int32_t i = stFindTracker(ctx, channel);
  // A setup may hold more trackers than there are field blocks, so the index is checked against
  // both ends. The found position is read again here because the shift has changed.
  if (i >= 0 && size_t(i) < StabilizerTrackerFields.size()) {
    StabTrackerFieldBlock& b = StabilizerTrackerFields[size_t(i)];
    b.TrackX.FloatValue = stGetFoundX(ctx, i, int32_t(frame));
    b.TrackY.FloatValue = stGetFoundY(ctx, i, int32_t(frame));
  }
  vuDrawOverlay(ctx, 0);
  stRedraw(ctx, ctx->currentTrack, ctx->currentFrame, 0);
}

// ---- keypad step and viewer display ----

void stSetZoomStep(float zoom) {
  // Starts at 1, so the field steps keep their initial values until the zoom first differs from 1.
  static float last = 1.0f;
  if (zoom == last) return;
  last = zoom;
  // Zoomed in, the step shrinks: zoom 4 gives 0.25. From zero down it grows by one per level: 0
  // gives 2, -1 gives 3.
  const float step = zoom > 0 ? 1.0f / zoom : 2.0f - zoom;
  for (StabTrackerFieldBlock& b : StabilizerTrackerFields)
    for (NumericRecord* f : {&b.RefWidth, &b.RefHeight, &b.RefX, &b.RefY, &b.TrackWidth, &b.TrackHeight, &b.TrackX,
                             &b.TrackY, &b.ShiftX, &b.ShiftY, &b.OffsetX, &b.OffsetY})
      f->Step = step;
  keypadStep.Step = step;
}

void stViewerDisplay() {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx) return;
  // Masks out the top byte while images are written. The full mask must be back before the overlay
  // and later drawing, as it is global state.
  wmpack(0xffffff);
  const StabImageSlot* image = ctx->image;
  switch (StabilizerView) {
    case 0:
      // View 0 prefers the 32-bit front with its matte alpha and falls back to the 24-bit tracked
      // image.
      if (image[0].buffer) ViewingRectWriteBuffer(image[0].buffer, 0, 32);
      else if (image[1].buffer) ViewingRectWriteBuffer(image[1].buffer, 0, 24);
      break;
    case 1:
    case 2:
    case 3:
      // Views 1 to 3 index the image slots directly.
      if (image[StabilizerView].buffer) ViewingRectWriteBuffer(image[StabilizerView].buffer, 0, 24);
      break;
    default:
      break;
  }
  wmpack(0xffffffff);
  if (!StabilizerProcessing) vuDrawOverlay(ctx, 0);
  MenuGhostFunction = [](int32_t) { uiGhost(); };
  MenuSwipeXFunction = uiSwipeRestore;
  ViewingKeyboardSet(uiKeyInput, uiKeyEvent);
  // The zoom is picked up here, on display; when it has not changed the call returns at once.
  stSetZoomStep(VuGetZoom());
}
