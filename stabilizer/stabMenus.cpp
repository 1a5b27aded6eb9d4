// The stabilizer's module values, the numeric fields that mirror the current context's tracker
// channels at its current frame, the pages, the field, setting, reset and curve-editor row
// actions, the viewer's keyboard handlers and the menu table.
#include "stabilizer/stabMenus.h"

#include <cctype>
#include <cfloat>
#include <cstdio>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/message.h"
#include "desktop/desktop.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/library.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "stabilizer/stabAscii.h"
#include "stabilizer/stabCommands.h"
#include "stabilizer/stabInternal.h"
#include "stabilizer/stabSetup.h"
#include "stabilizer/stabilizer.h"

namespace {
// Fills the integer members and leaves the float ones zero, so such a field belongs under an Int
// row; floatField is its counterpart for Float rows. The step of 1 sits in the member both kinds
// share.
constexpr NumericRecord intField(int32_t value, int32_t min, int32_t max) {
  NumericRecord r{};
  r.Value = value, r.Min = min, r.Max = max, r.Step = 1.0f;
  return r;
}
constexpr NumericRecord floatField(float value, float min, float max, float step) {
  NumericRecord r{};
  r.FloatValue = value, r.FloatMin = min, r.FloatMax = max, r.Step = step;
  return r;
}
constexpr int MessageResetConfirm = 545;
}  // namespace

// The fields are defined before the menu table that binds them.
std::deque<StabTrackerFieldBlock> StabilizerTrackerFields(4);
// 0 is the front, 1 the back, 2 the matte and 3 the result. uiSetup starts on 1 when the context's
// mode is 1 and on 0 for modes 0 and 2; several actions redraw the picture just when this is 3.
int32_t StabilizerView = 1;

// Grows the blocks and never shrinks them. Appending to a deque leaves the existing elements where
// they are, which the menu table and the channel bindings depend on, since both hold the addresses
// of fields inside the blocks.
void stEnsureTrackerFields(int32_t nbTrackers) {
  while (int32_t(StabilizerTrackerFields.size()) < nbTrackers) StabilizerTrackerFields.emplace_back();
}

// Pages 1 to 4 edit trackers 0 to 3, and 5 is the Curves page. On page 6 a digit key picks the
// current tracker without leaving the page.
int32_t StabilizerPage = 1;
// Entries 0 to 3 tell whether that tracker exists, 4 whether the back and matte views are offered,
// 5 whether there is a result buffer and 6 whether the context has a writeFrame. uiSetup fills
// them; the menu rows and the keyboard handler read them.
int32_t uiShowMenu[7] = {};
int32_t uiShowPath = 0;
int32_t StabilizerEditMode = 0, StabilizerAutoKey = 1, StabilizerInterpType = 2, StabilizerExtrapType = 0;
int32_t StabilizerMatchLuminance = 0, StabilizerMatchEdges = 0, StabilizerOversampling = 0, StabilizerRoll = 0;
int32_t debugResultMode = 0, StabilizerResetChoice = 0, StabilizerColorValue = 0, StabilizerShowDebugFlag = 0;
// The upper limit of 10000 on the frame fields holds until uiSetup replaces it with the clip's
// length; framesChanged moves it again when the length is edited.
NumericRecord StabilizerReferenceLabelField = intField(1, 1, 10000), StabilizerFrameField = intField(1, 1, 10000),
              StabilizerFramesField = intField(1, 1, 10000),
              StabilizerToleranceField = floatField(50, 0, 100, 1),
              StabilizerEditorValueField = floatField(0, 0, 10000, 1), StabilizerOverField = intField(1, 1, StabAverageMost);
// The first six belong to the Auto rows and the last six to the Cross rows, each six in the order
// red, green, blue luminance, then red, green, blue edge. The loop at the end of rows() and
// uiResultMode both count on this order.
NumericRecord StabilizerDebugFields[12] = {
    floatField(0, -FLT_MAX, FLT_MAX, 0.01f), floatField(0, -FLT_MAX, FLT_MAX, 0.01f),
    floatField(0, -FLT_MAX, FLT_MAX, 0.01f), floatField(0, -FLT_MAX, FLT_MAX, 0.01f),
    floatField(0, -FLT_MAX, FLT_MAX, 0.01f), floatField(0, -FLT_MAX, FLT_MAX, 0.01f),
    floatField(0, -FLT_MAX, FLT_MAX, 0.01f), floatField(0, -FLT_MAX, FLT_MAX, 0.01f),
    floatField(0, -FLT_MAX, FLT_MAX, 0.01f), floatField(0, -FLT_MAX, FLT_MAX, 0.01f),
    floatField(0, -FLT_MAX, FLT_MAX, 0.01f), floatField(0, -FLT_MAX, FLT_MAX, 0.01f)};
int32_t StabilizerProcessing = 0;

namespace {
// The channel each numeric field is bound to (the field's client word).
std::unordered_map<const NumericRecord*, ChannelStruct*> boundChannels;

StabStruct* current() { return StabilizerCurrent; }
// Null for an index with no block, so callers can pass the context's current tracker unchecked and
// test the result.
StabTrackerFieldBlock* blockOf(int32_t tracker) {
  if (tracker < 0 || size_t(tracker) >= StabilizerTrackerFields.size()) return nullptr;
  return &StabilizerTrackerFields[size_t(tracker)];
}
// The blocks the menus show: one per tracker, at most four.
int32_t shownTrackers(const StabStruct* ctx) { return ctx->nbTrackers < 4 ? ctx->nbTrackers : 4; }
// Cursor 0 is shown during long work and 1 is the resting one, so each busy(true) needs its
// busy(false) on the way out.
void busy(bool on) { CursorChange(on ? 0 : 1); }
void refreshResult(StabStruct* ctx) { stRefreshResult(ctx, ctx->currentTrack, ctx->currentFrame, ctx->oversampling); }
}  // namespace

// ---- set-up and refresh ----

void uiBindField(NumericRecord* field, ChannelStruct* channel, ChUpdateCallback callback) {
  // The field goes along as the callback's client data, and the map keeps the same pair for the
  // opposite direction, from an edited field to its channel.
  ChSetUpdateCallback(channel, callback, field);
  boundChannels[field] = channel;
  field->FloatValue = ChGetDefaultValue(channel);
  // Starting from the whole float range means that a limit the call leaves untouched does not
  // restrict the field.
  float lo = -FLT_MAX, hi = FLT_MAX;
  ChGetValueClipping(channel, &lo, &hi);
  field->FloatMin = lo;
  field->FloatMax = hi;
  // Binding puts the step back to 1, which is why uiSetup calls stSetZoomStep after its binding
  // loop and not before.
  field->Step = 1.0f;
}

// Null for a field that is not bound. uiSetup clears the map first, so a field bound for an
// earlier context but not for the current one also gives null.
ChannelStruct* uiFieldChannel(const NumericRecord* field) {
  const auto it = boundChannels.find(field);
  return it == boundChannels.end() ? nullptr : it->second;
}

// Clamps before comparing, so the return tells whether the stored value changed, not whether the
// caller's value was new: a field at its maximum of 100 given 120 stays at 100 and returns 0.
// While the Curves page is up the value is still stored, but MenuUpdate is not called.
int32_t uiSetField(NumericRecord* field, float value, int32_t flag) {
  if (value < field->FloatMin) value = field->FloatMin;
  if (value > field->FloatMax) value = field->FloatMax;
  if (value == field->FloatValue) return 0;
  field->FloatValue = value;
  if (StabilizerPage != 5) MenuUpdate(field, flag);
  return 1;
}

// Brings the module values in line with a context that has just become current. The blocks are
// grown before anything is bound to them, and the page is settled before it is copied to
// StabilizerPage.
void uiSetup(StabStruct* ctx) {
  if (!ctx) return;
  stEnsureTrackerFields(ctx->nbTrackers);
  for (int i = 0; i < 4; ++i) uiShowMenu[i] = i < ctx->nbTrackers ? 1 : 0;
  // A mode outside 0 to 2 leaves the view and the last three flags as they were.
  if (ctx->mode >= 0 && ctx->mode <= 2) {
    uiShowMenu[4] = ctx->mode == 1 ? 1 : 0;
    StabilizerView = ctx->mode == 1 ? 1 : 0;
    uiShowMenu[5] = ctx->image[3].buffer ? 1 : 0;
    uiShowMenu[6] = ctx->writeFrame ? 1 : 0;
  }
  // Without this, fields of trackers the new context lacks would still lead to channels of the
  // previous context, and an edit could write to them.
  boundChannels.clear();
  for (int32_t i = 0; i < shownTrackers(ctx); ++i) {
    StabTrackerStruct& t = ctx->trackers[i];
    StabTrackerFieldBlock& b = StabilizerTrackerFields[size_t(i)];
    uiBindField(&b.RefX, t.refX, stBoxUpdate);
    uiBindField(&b.RefY, t.refY, stBoxUpdate);
    uiBindField(&b.RefWidth, t.refWidth, stBoxUpdate);
    uiBindField(&b.RefHeight, t.refHeight, stBoxUpdate);
    uiBindField(&b.TrackX, t.trackX, stBoxUpdate);
    uiBindField(&b.TrackY, t.trackY, stBoxUpdate);
    uiBindField(&b.TrackWidth, t.trackWidth, stBoxUpdate);
    uiBindField(&b.TrackHeight, t.trackHeight, stBoxUpdate);
    uiBindField(&b.ShiftX, t.shiftX, stShiftUpdate);
    uiBindField(&b.ShiftY, t.shiftY, stShiftUpdate);
    uiBindField(&b.OffsetX, t.offsetX, stOffsetUpdate);
    uiBindField(&b.OffsetY, t.offsetY, stOffsetUpdate);
  }
  // A context without a viewer, or a viewer without its own context, counts as zoom 1.
  stSetZoomStep(ctx->viewer && ctx->viewer->Context ? ctx->viewer->Context->Zoom : 1.0f);
  // A tracker page beyond the context's trackers falls back to the last tracker's.
  if (ctx->menuPage > ctx->nbTrackers && ctx->menuPage < 5) ctx->menuPage = ctx->nbTrackers;
  // A tracker page edits the current tracker, so the two must name the same tracker: a loaded
  // setup's tracker brings up its page when it has one, otherwise the tracker follows the page.
  if (ctx->menuPage >= 1 && ctx->menuPage <= 4) {
    // With 6 trackers, page 2 and current tracker 2, the page becomes 3. With current tracker 5,
    // which has no page, page 2 stays and the current tracker becomes 1.
    if (ctx->currentTrack >= 0 && ctx->currentTrack < shownTrackers(ctx)) ctx->menuPage = ctx->currentTrack + 1;
    else ctx->currentTrack = ctx->menuPage - 1;
  }
  StabilizerPage = ctx->menuPage;
  // The Curves page is kept as a swipe state of the menu as well as a page number; uiSwipeRestore
  // turns that state back into a page.
  MenuSwipeX = StabilizerPage == 5 ? 1 : 0;
  StabilizerOverField.Value = ctx->average;
  StabilizerEditMode = ctx->editMode;
  StabilizerAutoKey = ctx->autoKey;
  uiShowPath = ctx->showPath;
  // The field starts at 1 whatever the context's frame is; uiRefresh moves it to the frame it is
  // given and calls MenuUpdate if that differs.
  StabilizerFrameField.Value = 1;
  StabilizerFramesField.Value = ctx->nbFrames;
  StabilizerFrameField.Max = StabilizerFramesField.Max = ctx->nbFrames;
}

// Copies the context into the menu's fields for one frame, the opposite way to the field actions.
// Numeric fields go through uiSetField, so those that have not changed cost no menu update.
void uiRefresh(StabStruct* ctx, int32_t frame, int32_t flag) {
  if (!ctx) return;
  for (int32_t i = 0; i < shownTrackers(ctx); ++i) {
    StabTrackerStruct& t = ctx->trackers[i];
    StabTrackerFieldBlock& b = StabilizerTrackerFields[size_t(i)];
    b.Active = t.active, b.FixedRef = t.fixedRef, b.FixedX = t.fixedX, b.FixedY = t.fixedY;
    uiSetField(&b.RefX, stGetRefX(ctx, i, frame), flag);
    uiSetField(&b.RefY, stGetRefY(ctx, i, frame), flag);
    uiSetField(&b.RefWidth, stGetRefWidth(ctx, i, frame), flag);
    uiSetField(&b.RefHeight, stGetRefHeight(ctx, i, frame), flag);
    uiSetField(&b.TrackWidth, stGetTrackWidth(ctx, i, frame), flag);
    uiSetField(&b.TrackHeight, stGetTrackHeight(ctx, i, frame), flag);
    uiSetField(&b.ShiftX, stGetShiftX(ctx, i, frame), flag);
    uiSetField(&b.ShiftY, stGetShiftY(ctx, i, frame), flag);
    uiSetField(&b.OffsetX, stGetOffsetX(ctx, i, frame), flag);
    uiSetField(&b.OffsetY, stGetOffsetY(ctx, i, frame), flag);
    const float f = float(frame);
    // A track key without a shift key at this frame means the box was placed there but nothing was
    // found yet, so the field shows the placed position. In the other cases it shows the found
    // one. The axes are decided separately: with a shift key on X alone, X shows the found
    // position and Y may still show the placed one.
    const bool placedX = ChGetKeyFromFrame(t.trackX, f) && !ChGetKeyFromFrame(t.shiftX, f);
    const bool placedY = ChGetKeyFromFrame(t.trackY, f) && !ChGetKeyFromFrame(t.shiftY, f);
    uiSetField(&b.TrackX, placedX ? stGetTrackX(ctx, i, frame) : stGetFoundX(ctx, i, frame), flag);
    uiSetField(&b.TrackY, placedY ? stGetTrackY(ctx, i, frame) : stGetFoundY(ctx, i, frame), flag);
  }
  // The editor is told the frame on each refresh, even when its page is closed, but it is drawn
  // just when the Curves page is up.
  CeSetCurrentFrame(ctx->editor, float(frame));
  if (StabilizerPage == 5) stDrawEditor(ctx->editor);
  uiSetField(&StabilizerToleranceField, ctx->tolerance, flag);
  StabilizerMatchLuminance = ctx->matchLuminance;
  StabilizerMatchEdges = ctx->matchEdges;
  StabilizerOversampling = ctx->oversampling;
  StabilizerRoll = ctx->wrapAround;
  // Packs the three bytes with color[0] lowest, the layout cpack takes: 16, 32, 48 gives 48 *
  // 65536 + 32 * 256 + 16 = 3153936. colourChanged unpacks it the same way.
  StabilizerColorValue = ctx->color[2] * 65536 + ctx->color[1] * 256 + ctx->color[0];
  if (frame != StabilizerFrameField.Value) {
    StabilizerFrameField.Value = frame;
    MenuUpdate(&StabilizerFrameField, flag);
  }
}

void uiSetPage() {
  StabStruct* ctx = current();
  if (!ctx) return;
  // Keeps the current tracker equal to the tracker page's, as the field actions write to the
  // current tracker. Pages 5 and 6 leave the tracker alone.
  if (StabilizerPage >= 1 && StabilizerPage <= 4) ctx->currentTrack = StabilizerPage - 1;
  if (StabilizerPage == 5) {
    // menuPage is deliberately left unchanged here: it still names the page underneath, which
    // uiSwipeRestore returns to when the swipe ends.
    MenuSwipeX = 1;
  } else {
    MenuSwipeX = 0;
    ctx->menuPage = StabilizerPage;
  }
  refreshResult(ctx);
}

void uiSwipeRestore() {
  if (StabStruct* ctx = current()) StabilizerPage = MenuSwipeX ? 5 : ctx->menuPage;
}

void uiGhost() { CursorChange(1); }

void uiShowView() {
  StabStruct* ctx = current();
  if (!ctx) return;
  busy(true);
  refreshResult(ctx);
  busy(false);
}

namespace {
ViewingWindowNarrowing curvesPage;  // the Curves page keeps the picture to its item
}  // namespace

void uiViewerDisplay() {
  // Runs on each display, on the other pages with a false condition, so the narrowing follows the
  // page without a separate call on leaving it. The limit is the item's last column, inclusive: an
  // item at 0 that is 1280 wide gives 1279. It must come before ViewingDisplay, which draws with
  // the result.
  curvesPage.apply(ViewingGetCurrentViewer(), StabilizerPage == 5 && MenuItem,
                   MenuItem ? MenuItem->ScreenX + MenuItem->Width - 1 : 0);
  ViewingDisplay();
}

// Undoes what the module has set up in the shell. The window narrowing goes first and the
// context's exit callback runs while the overlay and the menu functions are still in place. With
// no current context the shell's state is cleared all the same.
void uiExit() {
  curvesPage.restore();
  StabStruct* ctx = current();
  if (ctx && ctx->exitCallback) ctx->exitCallback();
  vuClearOverlay();
  KeyboardClear();
  MenuGhostFunction = nullptr;
  ReelCenterClip(DestinationReel, DestinationClip, 0);
  ReelReDraw = 1;
  if (ctx) ctx->entered = 0;
  MenuSwipeXFunction = nullptr;
}

// ---- field actions ----

namespace {
// The undo-pending flag of one action: armed by a press, spent by the first change.
struct PendingUndo {
  // Nonzero from the press until spend hands it to stEditorBackup, whose return value becomes the
  // new state. A drag that reports many changes therefore passes an armed flag once, and one undo
  // covers the whole drag.
  int32_t armed = 0;
  void arm() { armed = 1; }
  void spend(StabStruct* ctx) { armed = stEditorBackup(ctx->editor, armed); }
};
// One flag for each kind of action, so a press on one kind of field does not arm the backup of
// another.
PendingUndo boxUndo, trackUndo, shiftUndo, offsetUndo, keypadUndo;
// The row picked at the last press, saved because the later calls carry just a reason. The box and
// offset actions share it and read the edited field from its Data.
const MenuFunctionRecord* boxRow = nullptr;

// Reason 0 is the press, and 1, 2, 3, 5 and 6 bring a new value; 4 and the rest are ignored. Among
// the changes, 1 is handled as a step of an action in progress and 3 as its final value, which
// gets the full-quality redraw.
bool changes(int32_t reason) { return reason == 1 || reason == 2 || reason == 3 || reason == 5 || reason == 6; }
StabTrackerFieldBlock* currentBlock(StabStruct* ctx) { return blockOf(ctx->currentTrack); }
// With auto key off, the value set just before stays in the channel without a key at this frame.
void keyAtCurrent(StabStruct* ctx, ChannelStruct* channel) {
  if (ctx->autoKey) ChKey(channel, float(ctx->currentFrame), 1);
}
void drawEditorWhenOpen(StabStruct* ctx, ChannelStruct* channel) {
  if (StabilizerPage == 5 && !ChGetCollapsed(channel)) stDrawEditor(ctx->editor);
}

// The track and shift actions on the current tracker's X or Y channel.
void axisChanged(int32_t reason, PendingUndo& undo, ChannelStruct* StabTrackerStruct::*channel,
                 NumericRecord StabTrackerFieldBlock::*field) {
  // Works on the current tracker, not on the row that was picked; this holds because uiSetPage
  // keeps the current tracker on the page being shown.
  StabStruct* ctx = current();
  StabTrackerStruct* t = ctx ? stTrackerOf(ctx, ctx->currentTrack) : nullptr;
  StabTrackerFieldBlock* b = ctx ? currentBlock(ctx) : nullptr;
  if (!t || !b) return;
  if (reason == 0) undo.arm();
  // The backup must precede ChSetValue, or the undo would hold the new value.
  if (reason == 1) undo.spend(ctx);
  if (changes(reason)) {
    ChSetValue(t->*channel, (b->*field).FloatValue);
    keyAtCurrent(ctx, t->*channel);
  }
}
}  // namespace

// Serves the reference box and the track size fields of all four blocks. The press saves the
// picked row, and later calls go from that row to its field and through the binding to the
// channel, so no tracker index is needed.
void uiBoxFieldChanged(int32_t reason) {
  StabStruct* ctx = current();
  if (!ctx) return;
  if (reason == 0) {
    boxUndo.arm();
    boxRow = PickFunction;
    return;
  }
  // A change without a press before it has no row to take the field from and is dropped.
  if (!changes(reason) || !boxRow) return;
  auto* field = static_cast<NumericRecord*>(boxRow->Data);
  ChannelStruct* channel = uiFieldChannel(field);
  if (!channel) return;
  // Taken after the channel is known, so an unbound field does not use up the flag, and before the
  // value is written, so the backup holds the old one.
  boxUndo.spend(ctx);
  ChSetValue(channel, field->FloatValue);
  keyAtCurrent(ctx, channel);
  vuDrawOverlay(ctx, 0);
  drawEditorWhenOpen(ctx, channel);
  // The box affects the picture just in the result view. Oversampling is used for reason 3 alone;
  // the other changes draw a quick version so that dragging keeps up.
  if (StabilizerView == 3) stRedraw(ctx, ctx->currentTrack, ctx->currentFrame, reason == 3 ? ctx->oversampling : 0);
}

void uiTrackXChanged(int32_t reason) {
  axisChanged(reason, trackUndo, &StabTrackerStruct::trackX, &StabTrackerFieldBlock::TrackX);
  if (current()) vuDrawOverlay(current(), 0);
}
void uiTrackYChanged(int32_t reason) {
  axisChanged(reason, trackUndo, &StabTrackerStruct::trackY, &StabTrackerFieldBlock::TrackY);
  if (current()) vuDrawOverlay(current(), 0);
}

// The shift moves the found position, so after a change the track field is read again from
// stGetFoundX. It has to follow axisChanged, which writes the channel that value comes from.
void uiShiftXChanged(int32_t reason) {
  axisChanged(reason, shiftUndo, &StabTrackerStruct::shiftX, &StabTrackerFieldBlock::ShiftX);
  StabStruct* ctx = current();
  if (!ctx) return;
  if (changes(reason))
    if (StabTrackerFieldBlock* b = currentBlock(ctx))
      uiSetField(&b->TrackX, stGetFoundX(ctx, ctx->currentTrack, ctx->currentFrame), 0);
  vuDrawOverlay(ctx, 1);
}
void uiShiftYChanged(int32_t reason) {
  axisChanged(reason, shiftUndo, &StabTrackerStruct::shiftY, &StabTrackerFieldBlock::ShiftY);
  StabStruct* ctx = current();
  if (!ctx) return;
  if (changes(reason))
    if (StabTrackerFieldBlock* b = currentBlock(ctx))
      uiSetField(&b->TrackY, stGetFoundY(ctx, ctx->currentTrack, ctx->currentFrame), 0);
  vuDrawOverlay(ctx, 1);
}

// During a drag (reason 1) just the picked offset is written; on the other changes both are taken
// from the fields.
void uiOffsetChanged(int32_t reason) {
  StabStruct* ctx = current();
  StabTrackerStruct* t = ctx ? stTrackerOf(ctx, ctx->currentTrack) : nullptr;
  StabTrackerFieldBlock* b = ctx ? currentBlock(ctx) : nullptr;
  if (!t || !b) return;
  const float frame = float(ctx->currentFrame);
  if (reason == 0) {
    offsetUndo.arm();
    boxRow = PickFunction;
    return;
  }
  if (reason == 1) {
    offsetUndo.spend(ctx);
    // Without a saved row the X offset is assumed. The row's field is compared with the current
    // tracker's Y field, and anything else goes to the X channel.
    auto* field = boxRow ? static_cast<NumericRecord*>(boxRow->Data) : &b->OffsetX;
    ChannelStruct* channel = field == &b->OffsetY ? t->offsetY : t->offsetX;
    ChSetValue(channel, field->FloatValue);
    // A key already at this frame takes the new value even when auto key is off. The later reasons
    // below key through keyAtCurrent, which asks for auto key.
    if (ctx->autoKey || ChGetKeyFromFrame(channel, frame)) ChKey(channel, frame, 1);
    vuDrawOverlay(ctx, 0);
    drawEditorWhenOpen(ctx, channel);
    // Drawn without oversampling while dragging; the branch below uses the context's setting once
    // the value is settled.
    stRedraw(ctx, ctx->currentTrack, ctx->currentFrame, 0);
  } else if (changes(reason)) {
    ChSetValue(t->offsetX, b->OffsetX.FloatValue);
    ChSetValue(t->offsetY, b->OffsetY.FloatValue);
    keyAtCurrent(ctx, t->offsetX);
    keyAtCurrent(ctx, t->offsetY);
    stRedraw(ctx, ctx->currentTrack, ctx->currentFrame, ctx->oversampling);
  }
}

// ---- setting and per-tracker toggle actions ----

namespace {
// These actions carry a module value the menu has just changed into the current context. uiSetup
// and uiRefresh copy the other way, so a setting that is not carried over here would be
// overwritten by the next of them.
void matchLuminanceChanged() { if (StabStruct* c = current()) c->matchLuminance = StabilizerMatchLuminance; }
void matchEdgesChanged() { if (StabStruct* c = current()) c->matchEdges = StabilizerMatchEdges; }
void autoKeyChanged() { if (StabStruct* c = current()) c->autoKey = StabilizerAutoKey; }
void overChanged() { if (StabStruct* c = current()) c->average = StabilizerOverField.Value; }
void showPathChanged() {
  if (StabStruct* c = current()) {
    c->showPath = uiShowPath;
    vuDrawOverlay(c, 0);
  }
}
void oversamplingChanged() {
  StabStruct* c = current();
  if (!c) return;
  c->oversampling = StabilizerOversampling;
  // In the other views the new setting has nothing to show, so it is stored without the cost of a
  // redraw.
  if (StabilizerView == 3) {
    busy(true);
    stRedraw(c, c->currentTrack, c->currentFrame, c->oversampling);
    busy(false);
  }
}
void rollChanged() {
  StabStruct* c = current();
  if (!c) return;
  c->wrapAround = StabilizerRoll;
  if (StabilizerView == 3) {
    busy(true);
    refreshResult(c);
    busy(false);
  }
}
void colourChanged(int32_t reason) {
  StabStruct* c = current();
  // Just reason 1 is taken; other calls leave the context's colour as it is.
  if (!c || reason != 1) return;
  // The reverse of the packing in uiRefresh: 3153936 comes apart into 16, 32 and 48.
  c->color[0] = uint8_t(StabilizerColorValue & 0xff);
  c->color[1] = uint8_t((StabilizerColorValue >> 8) & 0xff);
  c->color[2] = uint8_t((StabilizerColorValue >> 16) & 0xff);
  stRedraw(c, c->currentTrack, c->currentFrame, c->oversampling);
}
void editModeChanged() {
  StabStruct* c = current();
  if (!c) return;
  c->editMode = StabilizerEditMode;
  CeSetEditMode(c->editor, c->editMode);
}
void activeChanged() {
  StabStruct* c = current();
  // The state goes through stabSetState instead of being written to the tracker directly, as the
  // fixed flags below are.
  if (StabTrackerFieldBlock* b = c ? currentBlock(c) : nullptr) stabSetState(c, c->currentTrack, b->Active);
}
void fixedRefChanged() {
  StabStruct* c = current();
  StabTrackerStruct* t = c ? stTrackerOf(c, c->currentTrack) : nullptr;
  if (t) t->fixedRef = currentBlock(c)->FixedRef;
}
void fixedXChanged() {
  StabStruct* c = current();
  StabTrackerStruct* t = c ? stTrackerOf(c, c->currentTrack) : nullptr;
  if (!t) return;
  t->fixedX = currentBlock(c)->FixedX;
  // The fixed axes enter into the result, so it is brought up to date at once; the fixed reference
  // flag above is stored without a refresh.
  refreshResult(c);
}
void fixedYChanged() {
  StabStruct* c = current();
  StabTrackerStruct* t = c ? stTrackerOf(c, c->currentTrack) : nullptr;
  if (!t) return;
  t->fixedY = currentBlock(c)->FixedY;
  refreshResult(c);
}

// ---- curve-editor buttons ----

void refreshAll(StabStruct* c) {
  // Ends most of the curve edits: first the fields are read back from the changed channels, then
  // the result is brought up to date.
  uiRefresh(c, c->currentFrame, 0);
  refreshResult(c);
}
// Turns a function that takes the context into a plain action for the menu table. The function is
// a template argument, so nothing has to be stored with the row, and the action does nothing when
// there is no current context.
template <void (*F)(StabStruct*)>
void onCurrent() {
  if (StabStruct* c = current()) F(c);
}
void setKey(StabStruct* c) {
  // The constant 1 asks for a backup outright, since a button press is a complete action and needs
  // no pending flag.
  stEditorBackup(c->editor, 1);
  CeSelectedChannelAddKey(c->editor);
  refreshAll(c);
}
void removeKey(StabStruct* c) {
  stRemoveSelected(c->editor, c->currentFrame);
  refreshAll(c);
}
void interpType(StabStruct* c) {
  stSetInterpSelected(c->editor, StabilizerInterpType);
  stDrawEditor(c->editor);
  refreshAll(c);
}
void extrapType(StabStruct* c) {
  stSetExtrapSelected(c->editor, StabilizerExtrapType);
  stDrawEditor(c->editor);
  refreshAll(c);
}
void toggleViews(StabStruct* c) {
  if (CeGetCurrentCanvas(c->editor) == CeGetSplineCanvas(c->editor)) CeSetTrackCanvas(c->editor);
  else CeSetSplineCanvas(c->editor);
  // Drawn and swapped here so the other canvas shows at once; this action does not go through
  // refreshAll.
  stDrawEditor(c->editor);
  swapbuffers();
}
void undo(StabStruct* c) {
  stEditorUndo(c->editor);
  refreshAll(c);
}
// The second argument selects what is framed: 1 the selection, 0 everything.
void frameSelection(StabStruct* c) { CeFrameCanvas(c->editor, 1); }
void frameAll(StabStruct* c) { CeFrameCanvas(c->editor, 0); }
void resetSelected(StabStruct* c) {
  stResetSelected(c->editor);
  refreshAll(c);
}
void copyChannel(StabStruct* c) { CeCopyChannel(c->editor); }
void pasteChannel(StabStruct* c) {
  // A paste that did not take place rings the bell and leaves the fields and the result untouched.
  if (!CePasteChannel(c->editor)) ringbell();
  else refreshAll(c);
}
void negate(StabStruct* c) { stNegateSelected(c->editor); }
void reverse(StabStruct* c) { stReverseSelected(c->editor); }
// Averaging and jitter share the one count set by the Over field, which the field limits to
// between 1 and StabAverageMost.
void average(StabStruct* c) { stAverageSelected(c->editor, c->average); }
void jitter(StabStruct* c) { stJitterSelected(c->editor, c->average); }

// Hands the reset to MenuCheckConfirm instead of calling it here, so the resets below rely on
// their table rows coming through this function.
void confirm(void (*fn)()) {
  MessageDisplay(MessageResetConfirm);
  MenuCheckConfirm(fn);
}
}  // namespace

// The value typed for the curve editor has two meanings. In edit modes 6 to 8 it is an amount
// applied to the whole channel: an offset, a scale of the frames or a scale of the values. In the
// other modes it is the channel's new value at the current frame.
void uiEditorKeypad(int32_t reason) {
  StabStruct* c = current();
  if (!c) return;
  if (reason == 0) {
    keypadUndo.arm();
    return;
  }
  keypadUndo.spend(c);
  ChannelStruct* channel = CeGetCurrentChannel(c->editor);
  if (!channel) return;
  const float v = StabilizerEditorValueField.FloatValue;
  const float frame = float(c->currentFrame);
  if (StabilizerEditMode >= 6 && StabilizerEditMode <= 8) {
    // These operations build on the channel as it stands, so repeating them would add up: an
    // offset of 5 applied on three calls would move the curve by 15. They therefore wait for
    // reason 3, and a zero is ignored in all three modes.
    if (reason != 3 || v == 0.0f) return;
    if (StabilizerEditMode == 6) {
      ChOffset(channel, 0, v);
    } else if (StabilizerEditMode == 7) {
      // Frames are scaled about the first key, which stays in place, or about frame 0 when the
      // channel has no keys.
      const ChKeyStruct* first = ChGetKeyFromIndex(channel, 0);
      ChScaleFrames(channel, first ? ChKeyGetFrame(first) : 0.0f, v);
    } else {
      ChScaleValues(channel, 0, v);
    }
    // The operations above change the whole curve, so both of the channel's callbacks are called
    // by hand with the current frame.
    ChCallPrivateCallback(channel, 1, -1, frame);
    ChCallUpdateCallback(channel, frame);
  } else {
    ChSetValue(channel, v);
    // Reason 1 sets the value without a key, so the values passed through on the way to the final
    // one do not each set a key.
    if (StabilizerAutoKey && reason != 1) CeChannelSetKey(c->editor, channel);
  }
  // Quick redraw for reasons 5 and 6, the context's oversampling for 3, and none for the rest.
  if (reason == 5 || reason == 6) stRedraw(c, c->currentTrack, c->currentFrame, 0);
  else if (reason == 3) stRedraw(c, c->currentTrack, c->currentFrame, c->oversampling);
}

// ---- confirmed resets ----

void uiResetAll() {
  StabStruct* c = current();
  if (!c) return;
  busy(true);
  stabReset(c);
  refreshAll(c);
  busy(false);
}

void uiResetTracker() {
  StabStruct* c = current();
  if (!c) return;
  stEditorBackup(c->editor, 1);
  stabResetTracker(c, c->currentTrack);
  refreshAll(c);
}

void uiResetWhat() {
  StabStruct* c = current();
  if (!c) return;
  stEditorBackup(c->editor, 1);
  // In the order of StabilizerResetChoice: 0 the whole tracker, 1 the offset, 2 the shift, 3 the
  // track, 4 the reference. A new entry needs the bound in the test below raised too.
  void (*const resets[])(StabStruct*, int32_t) = {stabResetTracker, stabResetOffset, stabResetShift, stabResetTrack,
                                                  stabResetRef};
  if (StabilizerResetChoice >= 0 && StabilizerResetChoice < 5) resets[StabilizerResetChoice](c, c->currentTrack);
  refreshAll(c);
}

// ---- debug values ----

void uiResultMode() {
  StabStruct* c = current();
  StabTrackerStruct* t = c ? stTrackerOf(c, c->currentTrack) : nullptr;
  if (!t) return;
  // Red, green, blue luminance, then red, green, blue edge entries of the stored values.
  const int entries[6] = {4, 2, 0, 5, 3, 1};
  for (int i = 0; i < 6; ++i) {
    const float cross = t->crossValues[size_t(entries[i])], autoValue = t->autoValues[size_t(entries[i])];
    // Mode 0 shows the match value itself, 1 its ratio to the reference's own value, and any other
    // mode the relative difference. For a reference value of 4 and a match value of 3 these are 3,
    // 0.75 and 0.25.
    float v = cross;
    if (debugResultMode == 1) v = cross / autoValue;
    else if (debugResultMode != 0) v = (autoValue - cross) / autoValue;
    // Offset by 6 to reach the Cross rows; the first six fields are not written here.
    StabilizerDebugFields[6 + i].FloatValue = v;
  }
}

// ---- transport ----

void uiFirst() {
  if (StabStruct* c = current()) uiSetFrame(c, 1);
}
void uiLast() {
  if (StabStruct* c = current()) uiSetFrame(c, c->nbFrames);
}
void uiStepBackward() {
  if (StabStruct* c = current(); c && c->currentFrame > 1) uiSetFrame(c, c->currentFrame - 1);
}
void uiStepForward() {
  if (StabStruct* c = current(); c && c->currentFrame < c->nbFrames) uiSetFrame(c, c->currentFrame + 1);
}

namespace {
// The channel the key buttons step along: the editor's current one, otherwise the current
// tracker's X shift. Null when there is neither.
ChannelStruct* keyChannel(StabStruct* c) {
  if (ChannelStruct* ch = CeGetCurrentChannel(c->editor)) return ch;
  StabTrackerStruct* t = stTrackerOf(c, c->currentTrack);
  return t ? t->shiftX : nullptr;
}
// Plays inside the action itself, frame by frame, until the pointer reports something or the next
// frame would leave the clip. Stepping back from frame 1 gives 0 and ends the loop at once.
void transportRun(int32_t step) {
  StabStruct* c = current();
  if (!c) return;
  // Turned off before the loop so that PointerRead serves as a poll between frames and does not
  // hold up the playing.
  PointerWaitOff();
  while (!PointerRead()) {
    const int32_t next = c->currentFrame + step;
    if (next < 1 || next > c->nbFrames) break;
    uiSetFrame(c, next);
    ViewingDraw(1);
  }
}
}  // namespace

namespace {
// Keys moved between frames (frame scaling) or beyond the clip (or the int range) still step
// to frames of the clip.
void goToKey(int32_t next) {
  StabStruct* c = current();
  int32_t frame = 0;
  // The frame is set just when a key was found inside 1 to nbFrames; otherwise the current frame
  // stays.
  if (c && ChStepToKey(keyChannel(c), c->currentFrame, next, 1, c->nbFrames, &frame)) uiSetFrame(c, frame);
}
}  // namespace

void uiPreviousKey() { goToKey(0); }
void uiNextKey() { goToKey(1); }

namespace {
void frameChanged(int32_t reason) {
  StabStruct* c = current();
  if (!c) return;
  if (reason == 0) {
    // The press renews the limit from the length field, so the drag that follows cannot pass the
    // clip's end.
    StabilizerFrameField.Max = StabilizerFramesField.Value;
  } else if (reason >= 1 && reason <= 3) {
    c->currentFrame = StabilizerFrameField.Value;
    uiScrubDisplay();
    ViewingDraw(1);
  }
}
void framesChanged(int32_t reason) {
  StabStruct* c = current();
  if (!c || reason < 1 || reason > 3) return;
  StabilizerFrameField.Max = StabilizerFramesField.Value;
  c->nbFrames = StabilizerFramesField.Value;
  // Shortening the clip pulls the current frame inside it: at frame 80, a new length of 50 moves
  // to frame 50. This precedes the display calls, which show the current frame.
  if (c->currentFrame > c->nbFrames) c->currentFrame = c->nbFrames;
  uiScrubDisplay();
  ViewingDraw(1);
}
}  // namespace

// ---- keyboard ----

namespace {
void setEditModeKey(StabStruct* c, int32_t mode) {
  // Pressing the key of the mode already set does nothing, which spares the menu update.
  if (mode == StabilizerEditMode) return;
  StabilizerEditMode = mode;
  CeSetEditMode(c->editor, mode);
  stEditorGhost();
  MenuUpdate(&StabilizerEditMode, 0);
}
void showView(int32_t view, int32_t shown) {
  // The flag is the one that shows the view's row in the menu, so a key cannot bring up a view the
  // menu does not offer.
  if (StabilizerView != view && shown) {
    StabilizerView = view;
    uiShowView();
  }
}
}  // namespace

void uiKeyInput(int16_t character) {
  StabStruct* c = current();
  if (!c) return;
  // The mask keeps the value in the range toupper accepts, as a negative character would be
  // outside it.
  const int key = std::toupper(character & 0xff);
  if (key >= '1' && key <= '4') {
    const int32_t digit = key - '0';
    if (StabilizerPage == 5) {
      StabilizerPage = digit;
      uiSetPage();
    } else if (digit - 1 < c->nbTrackers) {
      if (StabilizerPage == 6) c->currentTrack = digit - 1;
      else {
        StabilizerPage = digit;
        uiSetPage();
      }
    }
    MenuDisplay();
    return;
  }
  // Two parallel lists: a letter's position gives its edit mode. X is at position 9 and so gives
  // mode 7, which the editor keypad takes as scaling frames. A letter added to one list needs its
  // mode at the same place in the other.
  static const char letters[] = "ABCDMPSTUXYZ";
  static const int32_t modes[] = {1, 4, 11, 2, 0, 9, 3, 6, 5, 7, 8, 10};
  for (int i = 0; letters[i]; ++i)
    if (key == letters[i]) {
      // Outside the Curves page these letters do nothing, but they are still used up here and do
      // not reach the tests below.
      if (StabilizerPage == 5) setEditModeKey(c, modes[i]);
      return;
    }
  if (key == 'N') {
    uiSnap();
    MenuDisplay();
  } else if (key == '\\') {
    uiShowPath = !uiShowPath;
    // The keys flip the module value and then call the same action as the menu row, so both ways
    // carry the value into the context alike.
    showPathChanged();
  } else if (key == '`') {
    if (StabTrackerFieldBlock* b = currentBlock(c)) {
      b->Active = !b->Active;
      activeChanged();
    }
    MenuDisplay();
  }
}

void uiKeyEvent(int16_t device) {
  StabStruct* c = current();
  if (!c) return;
  switch (device) {
    case 61:
      // The key is removed before the step, which changes the current frame.
      uiRemoveShiftKey();
      uiPreviousKey();
      break;
    case 62:
      uiRemoveShiftKey();
      break;
    case 73: uiStepBackward(); break;
    case 80: uiStepForward(); break;
    case 74: {
      // Goes to the next page that exists, passing over the pages of missing trackers: with 2
      // trackers, page 2 leads past 3 and 4 to 5. Pages 5 and 6 stay where they are.
      int32_t p = StabilizerPage;
      while (p < 5) {
        ++p;
        if (p == 5 || uiShowMenu[p - 1]) break;
      }
      StabilizerPage = p;
      uiSetPage();
      break;
    }
    case 81: {
      int32_t p = StabilizerPage;
      if (p == 6) {
        p = 5;
      } else {
        // The same search downwards: with 2 trackers, page 5 passes 4 and 3 and stops at 2. If no
        // tracker page is shown it ends at 1.
        while (p > 1) {
          --p;
          if (uiShowMenu[p - 1]) break;
        }
      }
      StabilizerPage = p;
      uiSetPage();
      break;
    }
    // The front view depends on the result's flag and the matte on the back's, because each pair
    // of views is offered together.
    case 146: showView(0, uiShowMenu[5]); break;
    case 149: showView(3, uiShowMenu[5]); break;
    case 147: showView(1, uiShowMenu[4]); break;
    case 148: showView(2, uiShowMenu[4]); break;
    case 161:
      uiStep();
      break;
    case 162: uiFirst(); break;
    case 164: uiLast(); break;
    case 163: uiNextKey(); break;
    case 165: uiPreviousKey(); break;
    // Other devices return before the menu is drawn again; the handled ones share the MenuDisplay
    // below.
    default: return;
  }
  MenuDisplay();
}

// ---- menu table ----

namespace {
constexpr uint32_t Button = MENU_BUTTON, Toggle = MENU_TOGGLE, Int = MENU_INT, Float = MENU_FLOAT,
                   Library = MENU_STRING, Colour = MENU_COLOR;

// Builds the common form of a row, with no display or release function of its own. For Int rows
// that share one variable, value is the setting the row stands for, as 0 to 3 are for the four
// views. Passing a null pick makes a row that just shows its value.
MenuFunctionRecord row(const char* name, uint32_t kind, uint32_t attributes, void* data, MenuAction action,
                       int32_t value = 0, void (*pick)() = MenuPickRect) {
  return {name, kind, attributes, data, action, nullptr, value, nullptr, pick, nullptr};
}
// A row that is just drawn: the display function stands in both the data and the display member,
// and there is no action or pick.
MenuFunctionRecord swatch(const char* name, void (*display)()) {
  return {name, Button, 0x9a, reinterpret_cast<void*>(display), nullptr, nullptr, 0, display, nullptr, nullptr};
}
// Fills the current menu item with a colour in cpack's order, red in the low byte, so 0x0000ff is
// red. rectfs takes inclusive corners, hence the - 1: an item at 10 that is 20 wide is filled from
// 10 to 29.
void fill(uint32_t packed) {
  cpack(packed);
  if (MenuItem)
    rectfs(MenuItem->ScreenX, MenuItem->ScreenY, int16_t(MenuItem->ScreenX + MenuItem->Width - 1),
           int16_t(MenuItem->ScreenY + MenuItem->Height - 1));
}
void drawNothing() {}


// The names of the rows, kept for the life of the table.
std::deque<std::string> names;
// The table keeps the returned pointer, so the string must stay where it is. A deque does not move
// its elements when it grows; a vector would, and short strings hold their characters inside the
// object.
const char* named(const std::string& s) { return names.emplace_back(s).c_str(); }

std::vector<MenuFunctionRecord> rows() {
  std::vector<MenuFunctionRecord> r = {
      row("StabilizerSelect", Button, 0x29a, nullptr, stSelect),
      {"StabilizerSame", Button, 0x21a, nullptr, stSame, ErrorAbort, 0, nullptr, MenuPickRect, nullptr},
      row("StabilizerMode", Int, 0x213, &StabilizerModuleMode, nullptr),
      {"StabilizerDisplay", Button, 0x0, nullptr, ViewingPC, nullptr, 0, uiViewerDisplay, ViewingMenuPickBuffer,
       nullptr},
      row("StabilizerExit", Button, 0x29a, nullptr, uiExit),
      row("StabilizerFront", Int, 0x213, &StabilizerView, uiShowView, 0),
      row("StabilizerShowBack", Toggle, 0x213, &uiShowMenu[4], nullptr, 1),
      row("StabilizerBack", Int, 0x213, &StabilizerView, uiShowView, 1),
      row("StabilizerMatte", Int, 0x213, &StabilizerView, uiShowView, 2),
      row("StabilizerShowResult", Toggle, 0x213, &uiShowMenu[5], nullptr, 1),
      row("StabilizerResult", Int, 0x213, &StabilizerView, uiShowView, 3),
      row("StabilizerSetMenu", Int, 0x213, &StabilizerPage, uiSetPage),
      row("StabilizerShowTracker1", Toggle, 0x213, &uiShowMenu[0], nullptr, 1),
      row("StabilizerShowTracker2", Toggle, 0x213, &uiShowMenu[1], nullptr, 1),
      row("StabilizerShowTracker3", Toggle, 0x213, &uiShowMenu[2], nullptr, 1),
      row("StabilizerShowTracker4", Toggle, 0x213, &uiShowMenu[3], nullptr, 1),
      row("StabilizerShowDebug", Toggle, 0x213, &StabilizerShowDebugFlag, nullptr, 1),
      row("StabilizerShowProcess", Toggle, 0x213, &uiShowMenu[6], nullptr, 1),
      row("StabilizerAuto", Button, 0x1a, nullptr, uiAuto),
      row("StabilizerAnalyze", Button, 0x1a, nullptr, uiAnalyze),
      row("StabilizerStep", Button, 0x21a, nullptr, uiStep),
      row("StabilizerSnap", Button, 0x21a, nullptr, uiSnap),
      row("StabilizerApply", Button, 0x1a, nullptr, uiApply),
      {"StabilizerTimeLine", Button, 0x212, &StabilizerFrameField, uiTimeLinePick, nullptr, 0, uiTimeLineDisplay,
       MenuPickRect, nullptr},
      row("StabilizerFrame", Int, 0x226, &StabilizerFrameField, frameChanged),
      row("StabilizerFrames", Int, 0x226, &StabilizerFramesField, framesChanged),
      row("StabilizerFirst", Button, 0x21a, nullptr, uiFirst),
      row("StabilizerPreviousKey", Button, 0x21a, nullptr, uiPreviousKey),
      row("StabilizerStepBackward", Button, 0x21a, nullptr, uiStepBackward),
      row("StabilizerBackward", Button, 0x1a, nullptr, +[] { transportRun(-1); }),
      row("StabilizerForward", Button, 0x1a, nullptr, +[] { transportRun(1); }),
      row("StabilizerStepForward", Button, 0x21a, nullptr, uiStepForward),
      row("StabilizerNextKey", Button, 0x21a, nullptr, uiNextKey),
      row("StabilizerLast", Button, 0x21a, nullptr, uiLast),
      row("StabilizerPlay", Button, 0x1a, nullptr, StabilizerPlay),
  };
  // The library requests; their file callbacks arrive with the setup and text files.
  const char* const setupRows[3] = {"StabilizerLoad", "StabilizerSave", "StabilizerRemove"};
  LibraryDescriptor* const setupFiles[3] = {&libraryLoad, &librarySave, &libraryRemove};
  // The names and the descriptors are paired by position, so both lists must keep the same order.
  for (int i = 0; i < 3; ++i) r.push_back(row(setupRows[i], Library, 0x28e, setupFiles[i], uiLibraryRequest));
  const std::vector<MenuFunctionRecord> settings = {
      row("StabilizerResetAll", Button, 0x21a, nullptr, +[] { confirm(uiResetAll); }),
      row("StabilizerTolerance", Float, 0x226, &StabilizerToleranceField, uiToleranceChanged),
      row("StabilizerMatchLuminance", Toggle, 0x20b, &StabilizerMatchLuminance, matchLuminanceChanged, 1),
      row("StabilizerMatchEdges", Toggle, 0x20b, &StabilizerMatchEdges, matchEdgesChanged, 1),
      row("StabilizerShowPath", Toggle, 0x20b, &uiShowPath, showPathChanged, 1),
      row("StabilizerAutoKeyMode", Toggle, 0x20b, &StabilizerAutoKey, autoKeyChanged, 1),
      row("StabilizerOversampling", Toggle, 0x20b, &StabilizerOversampling, oversamplingChanged, 1),
      row("StabilizerRoll", Int, 0x213, &StabilizerRoll, rollChanged, 1),
      {"StabilizerColor", Colour, 0x206, &StabilizerColorValue, colourChanged, nullptr, 0, MenuDrawColor,
       MenuPickRect, nullptr},
      row("StabilizerResetTracker", Button, 0x21a, nullptr, +[] { confirm(uiResetTracker); }),
      row("StabilizerCopy", Button, 0x21a, nullptr, uiCopyTrack),
      row("StabilizerRemKey", Button, 0x21a, nullptr, uiRemoveShiftKey),
  };
  r.insert(r.end(), settings.begin(), settings.end());
  const char* const textRows[4] = {"StabilizerImportTrack", "StabilizerExportTrack", "StabilizerImportShift",
                                   "StabilizerExportShift"};
  LibraryDescriptor* const textFiles[4] = {&libraryImportTrack, &libraryExportTrack, &libraryImportShift,
                                           &libraryExportShift};
  for (int i = 0; i < 4; ++i) r.push_back(row(textRows[i], Library, 0x28e, textFiles[i], uiLibraryRequest));
  // The table is built once for four trackers, whatever the context has; the blocks exist from the
  // deque's initial size of 4. Row names end in the tracker's index, 0 to 3, while the pages and
  // the ShowTracker rows count from 1.
  for (int n = 0; n < 4; ++n) {
    StabTrackerFieldBlock& b = StabilizerTrackerFields[size_t(n)];
    const std::string d = std::to_string(n);
    // Adds one Float row bound to a field of this tracker's block. It captures by reference and is
    // used just within this pass of the loop.
    auto field = [&](const char* stem, NumericRecord* f, MenuAction action) {
      r.push_back(row(named(stem + d), Float, 0x226, f, action));
    };
    r.push_back(row(named("StabilizerActive" + d), Toggle, 0x213, &b.Active, activeChanged, 1));
    field("StabilizerRefWidth", &b.RefWidth, uiBoxFieldChanged);
    field("StabilizerRefHeight", &b.RefHeight, uiBoxFieldChanged);
    field("StabilizerRefX", &b.RefX, uiBoxFieldChanged);
    field("StabilizerRefY", &b.RefY, uiBoxFieldChanged);
    r.push_back(row(named("StabilizerFixedRef" + d), Toggle, 0x20b, &b.FixedRef, fixedRefChanged, 1));
    field("StabilizerTrackWidth", &b.TrackWidth, uiBoxFieldChanged);
    field("StabilizerTrackHeight", &b.TrackHeight, uiBoxFieldChanged);
    field("StabilizerTrackX", &b.TrackX, uiTrackXChanged);
    field("StabilizerTrackY", &b.TrackY, uiTrackYChanged);
    field("StabilizerOffsetX", &b.OffsetX, uiOffsetChanged);
    field("StabilizerOffsetY", &b.OffsetY, uiOffsetChanged);
    field("StabilizerShiftX", &b.ShiftX, uiShiftXChanged);
    field("StabilizerShiftY", &b.ShiftY, uiShiftYChanged);
    r.push_back(row(named("StabilizerFixedX" + d), Toggle, 0x20b, &b.FixedX, fixedXChanged, 1));
    r.push_back(row(named("StabilizerFixedY" + d), Toggle, 0x20b, &b.FixedY, fixedYChanged, 1));
  }
  const std::vector<MenuFunctionRecord> editor = {
      {"StabilizerChEdit", Button, 0x29a, reinterpret_cast<void*>(stEditorPick), stEditorPick, nullptr, 0,
       stEditorDisplay, MenuPickRect, [](int32_t) { stEditorGhost(); }},
      row("StabilizerEditMode", Int, 0x21b, &StabilizerEditMode, editModeChanged),
      row("StabilizerSetKey", Button, 0x21a, nullptr, onCurrent<setKey>),
      row("StabilizerRemoveKey", Button, 0x21a, nullptr, onCurrent<removeKey>),
      row("StabilizerInterpType", Int, 0x21b, &StabilizerInterpType, onCurrent<interpType>),
      row("StabilizerExtrapType", Int, 0x21b, &StabilizerExtrapType, onCurrent<extrapType>),
      row("StabilizerToggleViews", Button, 0x21a, nullptr, onCurrent<toggleViews>),
      row("StabilizerUndo", Button, 0x21a, nullptr, onCurrent<undo>),
      row("StabilizerFrameSelection", Button, 0x21a, nullptr, onCurrent<frameSelection>),
      row("StabilizerFrameAll", Button, 0x21a, nullptr, onCurrent<frameAll>),
      row("StabilizerResetSelected", Button, 0x21a, nullptr, onCurrent<resetSelected>),
      row("StabilizerReset", Button, 0x21a, nullptr, +[] { confirm(uiResetWhat); }),
      row("StabilizerResetWhat", Int, 0x213, &StabilizerResetChoice, nullptr),
      row("StabilizerCopyChannel", Button, 0x21a, nullptr, onCurrent<copyChannel>),
      row("StabilizerPasteChannel", Button, 0x21a, nullptr, onCurrent<pasteChannel>),
      row("StabilizerNegate", Button, 0x21a, nullptr, onCurrent<negate>),
      row("StabilizerReverse", Button, 0x21a, nullptr, onCurrent<reverse>),
      row("StabilizerAverage", Button, 0x21a, nullptr, onCurrent<average>),
      row("StabilizerJitter", Button, 0x21a, nullptr, onCurrent<jitter>),
      row("StabilizerOver", Int, 0x226, &StabilizerOverField, overChanged),
      row("StabilizerResultMode", Int, 0x213, &debugResultMode, uiResultMode),
      row("StabilizerReferenceLabel", Int, 0x226, &StabilizerReferenceLabelField, nullptr, 0, nullptr),
      swatch("StabilizerRedBox", +[] { fill(0x0000ff); }),
      swatch("StabilizerGreenBox", +[] { fill(0x00ff00); }),
      swatch("StabilizerBlueBox", +[] { fill(0xff0000); }),
      swatch("StabilizerReferenceDisplay", drawNothing),
      swatch("StabilizerTrackerDisplay", drawNothing),
      swatch("StabilizerLuminanceDisplay", drawNothing),
      swatch("StabilizerEdgeDisplay", drawNothing),
  };
  r.insert(r.end(), editor.begin(), editor.end());
  int i = 0;
  // Walks the names in the order of StabilizerDebugFields: Auto takes fields 0 to 5 and Cross 6 to
  // 11, so CrossEdgeRed shows field 9. The rows have no action or pick and serve for display.
  for (const char* kind : {"Auto", "Cross"})
    for (const char* what : {"Luminance", "Edge"})
      for (const char* c : {"Red", "Green", "Blue"})
        r.push_back(row(named(std::string("Stabilizer") + kind + what + c), Float, 0x226,
                        &StabilizerDebugFields[i++], nullptr, 0, nullptr));
  // Marks the end of the table, so new rows must be added before it.
  r.push_back(MENU_TABLE_END);
  return r;
}
}  // namespace

// Exactly full: 35 general rows, 3 setup, 12 settings, 4 text, 4 * 16 tracker, 29 editor and 12
// debug rows make 159, and the end marker is the 160th. Raise this with each added row, because
// the copy below stops at this size and would leave the marker out.
constexpr int StabilizerMenuRows = 160;
MenuFunctionRecord StabilizerMenuFunctions[StabilizerMenuRows] = {};
namespace {
// The constant exists so that its initialiser fills the table at load time. Objects of one source
// file are initialised in the order they are defined, so the tracker fields, the names and the
// table itself must stay above this line.
const bool StabilizerRowsFilled = [] {
  const std::vector<MenuFunctionRecord> r = rows();
  for (size_t i = 0; i < r.size() && i < size_t(StabilizerMenuRows); ++i) StabilizerMenuFunctions[i] = r[i];
  return true;
}();
}  // namespace
