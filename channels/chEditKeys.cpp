// The curve editor's edits: the press handlers of the modes that change channels, the
// one-level undo, copy and paste, and keying, unkeying and resetting the selected leaves.
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "channels/chDisplay.h"
#include "channels/chEdit.h"
#include "channels/chEdit_internal.h"
#include "channels/channel_internal.h"

namespace ceinternal {

namespace {

bool AltHeld() { return getbutton(LEFTALTKEY) || getbutton(RIGHTALTKEY); }
bool CtrlHeld() { return getbutton(LEFTCTRLKEY) || getbutton(RIGHTCTRLKEY); }

// The drags that go by key index work on leaves. With no current channel, or with a group as the
// current one, this gives null and the handler returns before it changes anything.
ChannelStruct* CurrentLeaf(ChannelEditorStruct* e) {
  ChannelStruct* ch = e->currentChannel;
  return ch && !ch->child ? ch : nullptr;
}

// With labels on, the expose is told not to show its result, because KeyLabel draws over it and
// swaps the buffers itself; showing first would flash a picture without the label. With label mode
// 0 nothing follows the expose, so it has to show.
void RedrawKeyLabel(ChannelEditorStruct* e) {
  if (e->prefFlags[CeFlagLabelMode] == 0) {
    Expose(e, 1, 1);
    return;
  }
  Expose(e, 0, 1);
  KeyLabel(e);
}

// The same division of work as for the key label. TangentLabel writes text only in label mode 1
// but swaps in every mode, so testing for nonzero is enough here.
void RedrawTangentLabel(ChannelEditorStruct* e) {
  if (e->prefFlags[CeFlagLabelMode] == 0) {
    Expose(e, 1, 1);
    return;
  }
  Expose(e, 0, 1);
  TangentLabel(e);
}

// The counter belongs to the calling drag loop and lives through all its passes, so AutoScroll can
// keep its state there from one pass to the next.
void ScrollXY(ChannelEditorStruct* e, float x, float y, int32_t* counter) {
  if (FlagIsOne(e, CeFlagAutoScroll)) AutoScroll(e->splineCanvas, x, y, counter, true);
}

void ScrollX(ChannelEditorStruct* e, CanvasStruct* c, float x, int32_t* counter) {
  if (FlagIsOne(e, CeFlagAutoScroll)) AutoScroll(c, x, 0, counter, false);
}

// The root is passed over even when it is selected, so an editor whose tree holds nothing but the
// root has no leaf to key, unkey or reset.
template <typename Fn>
void ForEachSelectedLeaf(ChannelEditorStruct* e, Fn&& fn) {
  chinternal::ForEachLeaf(e->root, [&](ChannelStruct* leaf) {
    if (leaf != e->root && leaf->selected) fn(leaf);
  });
}

// A leaf with a private callback is left to that callback: it is told that a key is due at this
// frame, and no key is added here. Other leaves are keyed directly. The update callback follows in
// both cases.
void KeyAtFrame(ChannelStruct* leaf, float frame) {
  if (leaf->privateCallback) {
    ChCallPrivateCallback(leaf, ChReasonAboutToKey, -1, frame);
  } else {
    ChKey(leaf, frame, 1);
  }
  ChCallUpdateCallback(leaf, frame);
}

// The body runs once before the pointer is tested, so even a press released at once moves the key
// to the pointer and notifies; ModeAddKey relies on this. The index is taken once for the whole
// drag, which therefore counts on the key keeping its place among the others.
void KeyDrag(ChannelEditorStruct* e) {
  ChannelStruct* ch = CurrentLeaf(e);
  if (!ch) return;
  const int32_t k = e->currentKey;
  ChSetLastModifiedKey(ch, k);
  int32_t counter = 4;
  do {
    float x = 0, y = 0;
    CeGetPointerWorld(e, &x, &y);
    CcSnapPoint(e->splineCanvas, &x, &y);
    ChMoveKey(ch, k, x, y);
    ScrollXY(e, x, y, &counter);
    Notify(e, ch, ChReasonKeysMoved, k);
    RedrawKeyLabel(e);
  } while (CeDragGoesOn(e));
  Expose(e, 1, 1);
}

void TangentDrag(ChannelEditorStruct* e, bool right) {
  ChannelStruct* ch = CurrentLeaf(e);
  if (!ch) return;
  const int32_t k = e->currentKey;
  ChSetLastModifiedKey(ch, k);
  // Unlike KeyDrag, this tests first and skips passes in which the pointer has not moved, so a
  // press without motion leaves the slope and its automatic flag as they were.
  while (CeDragGoesOn(e)) {
    float x = 0, y = 0;
    if (!CeGetPointerWorld(e, &x, &y)) continue;
    // Fetched again on each pass, since the callbacks run at the end of the last one may have
    // changed the channel's keys. A key that is gone ends the drag.
    ChKeyStruct* key = ChGetKeyFromIndex(ch, k);
    if (!key) break;
    if (right) {
      // The automatic flag goes off before the slope is set, so that the slope set by hand is not
      // replaced by a computed one. Holding Alt makes the tangent flat, wherever the pointer is.
      ChKeySetAutoRightVel(key, 0);
      if (AltHeld()) ChKeySetRightVel(key, 0);
      else ChKeySetRightVelFromPoint(key, x, y);
    } else {
      ChKeySetAutoLeftVel(key, 0);
      if (AltHeld()) ChKeySetLeftVel(key, 0);
      else ChKeySetLeftVelFromPoint(key, x, y);
    }
    // The setters are given only the key, so the channel has to be marked here for its curve to be
    // worked out again.
    ch->dirty = 1;
    Notify(e, ch, ChReasonSlopes, k);
    RedrawTangentLabel(e);
  }
  // Every pass that changed something has already reported changed values; this last expose only
  // shows the view again, without the label.
  Expose(e, 1, 0);
}

void ModeMove(ChannelEditorStruct* e) {
  if (!SplinePick(e)) {
    EmptySpacePress(e);
    return;
  }
  switch (e->pickedPart) {
    case CePartCurve:
      ChCallUpdateCallback(e->currentChannel, e->currentFrame);
      Expose(e, 1, 0);
      break;
    case CePartKey: KeyDrag(e); break;
    case CePartLeftTangent: TangentDrag(e, false); break;
    case CePartRightTangent: TangentDrag(e, true); break;
    default: break;
  }
}

// No pick is made: the current leaf gets a key at the pointer's frame, whatever lies under the
// pointer. ChKey is given the frame alone; the pointer's value reaches the new key in the first
// pass of KeyDrag.
void ModeAddKey(ChannelEditorStruct* e) {
  ChannelStruct* ch = CurrentLeaf(e);
  if (!ch) return;
  float x = 0, y = 0;
  CeGetPointerWorld(e, &x, &y);
  CcSnapPoint(e->splineCanvas, &x, &y);
  if (!ChKey(ch, x, 0)) return;
  e->currentKey = ChGetLastModifiedKey(ch);
  Notify(e, ch, ChReasonKeysAdded, e->currentKey);
  KeyDrag(e);
}

void ModeDelete(ChannelEditorStruct* e) {
  // With Ctrl held, the rectangle applies to all selected leaves and nothing is picked. The redraw
  // comes even when no rectangle was made.
  if (CtrlHeld()) {
    float x0, y0, x1, y1;
    if (RubberBand(e, &x0, &y0, &x1, &y1))
      ForEachSelectedLeaf(e, [&](ChannelStruct* leaf) {
        ChRemoveKeys(leaf, x0, y0, x1, y1, e->currentFrame);
      });
    Expose(e, 1, 1);
    return;
  }
  if (!SplinePick(e) || e->pickedPart != CePartKey) {
    EmptySpacePress(e);
    return;
  }
  ChannelStruct* ch = e->currentChannel;
  const int32_t k = e->currentKey;
  ChKeyStruct* key = ChGetKeyFromIndex(ch, k);
  // The picked key goes by its index: keys from a file may share a frame, and removing by
  // frame would take the first of them, whatever its lock.
  if (key && !ChKeyGetDeleteLock(key)) {
    chinternal::EraseKey(ch, k);
    ch->dirty = 1;
    // Removing a key shifts the later ones down: with key 2 gone, the old key 3 is number 2. A
    // kept index would then name another key, so both stored ones are reset. The notification
    // still carries k, the index the key had.
    ch->lastModifiedKey = -1;
    Notify(e, ch, ChReasonKeyRemoved, k);
    e->currentKey = -1;
  }
  Expose(e, 1, 1);
}

void ModeSelect(ChannelEditorStruct* e) {
  if (!SplinePick(e)) {
    EmptySpacePress(e);
    return;
  }
  const int32_t part = e->pickedPart;
  if (part < CePartCurve || part > CePartRightTangent) return;
  // The parts are numbered so that everything from CePartKey up to the right tangent comes with a
  // key index; a picked curve has none.
  if (part >= CePartKey) ChSetLastModifiedKey(e->currentChannel, e->currentKey);
  ChCallUpdateCallback(e->currentChannel, e->currentFrame);
  if (e->prefFlags[CeFlagLabelMode] == 0 || part == CePartCurve) {
    Expose(e, 1, 0);
    return;
  }
  Expose(e, 0, 0);
  if (part == CePartKey) KeyLabel(e);
  else TangentLabel(e);
  // Nothing is dragged in this mode. The empty loop holds the label on the screen and keeps the
  // handler from returning before the release.
  while (CeDragGoesOn(e)) {
  }
}

void ModeBreak(ChannelEditorStruct* e) {
  if (!SplinePick(e) || e->pickedPart != CePartKey) {
    EmptySpacePress(e);
    return;
  }
  ChannelStruct* ch = e->currentChannel;
  const int32_t k = e->currentKey;
  ChSetLastModifiedKey(ch, k);
  if (ChKeyStruct* key = ChGetKeyFromIndex(ch, k))
    ChKeySetBreakVel(key, ChKeyGetBreakVel(key) ? 0 : 1);
  ch->dirty = 1;
  Notify(e, ch, ChReasonSlopes, k);
  Expose(e, 1, 1);
}

// Turns the automatic slope on for the picked side only. Dragging that handle in move mode turns
// it off again.
void ModeAutoTangent(ChannelEditorStruct* e) {
  if (!SplinePick(e) ||
      (e->pickedPart != CePartRightTangent && e->pickedPart != CePartLeftTangent)) {
    EmptySpacePress(e);
    return;
  }
  ChannelStruct* ch = e->currentChannel;
  const int32_t k = e->currentKey;
  ChSetLastModifiedKey(ch, k);
  if (ChKeyStruct* key = ChGetKeyFromIndex(ch, k)) {
    if (e->pickedPart == CePartRightTangent) ChKeySetAutoRightVel(key, 1);
    else ChKeySetAutoLeftVel(key, 1);
  }
  ch->dirty = 1;
  Notify(e, ch, ChReasonSlopes, k);
  Expose(e, 1, 1);
}

void ModeMoveCurve(ChannelEditorStruct* e) {
  ChannelStruct* ch = e->currentChannel;
  if (!ch) return;
  // Each pass restores the channel from this copy and applies the whole distance from the press,
  // so offsets do not add up. Pressed at frame 10, with the pointer at 12 and then 15, the curve
  // is offset by 2 and then by 5, not by 7.
  ChannelStruct* snapshot = ChCopy(ch);
  if (!snapshot) return;
  float x0 = 0, y0 = 0;
  CeGetPointerWorld(e, &x0, &y0);
  CcSnapPoint(e->splineCanvas, &x0, &y0);
  int32_t counter = 4;
  while (CeDragGoesOn(e)) {
    float x = 0, y = 0;
    if (!CeGetPointerWorld(e, &x, &y)) continue;
    CcSnapPoint(e->splineCanvas, &x, &y);
    ChCopyInnars(snapshot, ch);
    ChOffset(ch, x - x0, y - y0);
    ScrollXY(e, x, y, &counter);
    Notify(e, ch, ChReasonKeysMoved, -1);
    Expose(e, 1, 1);
  }
  Expose(e, 1, 0);
  ChDispose(&snapshot);
}

// Scales the frames of the channel so that the dragged end lands on x and the other stays.
// A channel whose ends share a frame has no span to scale.
void ScaleEnd(ChannelStruct* ch, bool start, float x) {
  // The last pass may have moved the ends, so they are taken anew. The factor is worked out from
  // the present ends, which is why the callers need no snapshot.
  ChUpdateMinMax(ch);
  const float f0 = ch->min, f1 = ch->max, span = f1 - f0;
  if (span == 0) return;
  // With ends at 10 and 30 the span is 20. Dragging the start to 15 scales by (20 - 5) / 20 = 0.75
  // about frame 30, which takes 10 to 15. Dragging the end to 40 scales by (20 + 10) / 20 = 1.5
  // about frame 10, which takes 30 to 40.
  if (start) ChScaleFrames(ch, f1, (span - (x - f0)) / span);
  else ChScaleFrames(ch, f0, (span + (x - f1)) / span);
}

void ModeScaleFrames(ChannelEditorStruct* e) {
  if (!SplinePick(e) || e->pickedPart != CePartKey) {
    EmptySpacePress(e);
    return;
  }
  ChannelStruct* ch = CurrentLeaf(e);
  const int32_t k = e->currentKey;
  if (!ch || k < 0) return;
  // Only the first and last keys can be dragged here. A lone key counts as the start, and ScaleEnd
  // then finds no span and leaves it alone.
  bool start;
  if (k == 0) start = true;
  else if (k == ch->size - 1) start = false;
  else return;
  int32_t counter = 4;
  while (CeDragGoesOn(e)) {
    float x = 0, y = 0;
    if (!CeGetPointerWorld(e, &x, &y)) continue;
    CcSnapPoint(e->splineCanvas, &x, &y);
    ScaleEnd(ch, start, x);
    ScrollX(e, e->splineCanvas, x, &counter);
    Notify(e, ch, ChReasonKeysMoved, -1);
    RedrawKeyLabel(e);
  }
  Expose(e, 1, 0);
}

void ModeScaleValues(ChannelEditorStruct* e) {
  if (!SplinePick(e) || e->pickedPart != CePartKey) {
    EmptySpacePress(e);
    return;
  }
  ChannelStruct* ch = CurrentLeaf(e);
  const int32_t k = e->currentKey;
  if (!ch || k < 0 || ChGetSize(ch) < 2) return;
  ChannelStruct* snapshot = ChAllocate("temp");
  if (!snapshot) return;
  ChCopyInnars(ch, snapshot);
  // The picked key is the fixed point of the scaling, so its value must be read before the first
  // pass. With fewer than two keys there would be nothing else to scale.
  const float pivot = ch->keys[k].value;
  const float height = e->splineCanvas->worldTop - e->splineCanvas->worldBottom;
  // A tenth of the view's height changes the factor by 1. In a view 100 high the gain is 0.1, so
  // with the pivot at 20 a pointer at 30 gives a factor of 2, one at 20 gives 1, and one at 10
  // gives 0. The factor applies to the snapshot's values, so it does not compound from pass to
  // pass.
  const float gain = height != 0 ? 10 / height : 0;
  int32_t counter = 4;
  while (CeDragGoesOn(e)) {
    float x = 0, y = 0;
    if (!CeGetPointerWorld(e, &x, &y)) continue;
    CcSnapPoint(e->splineCanvas, &x, &y);
    ChCopyInnars(snapshot, ch);
    ChScaleValues(ch, pivot, (y - pivot) * gain + 1);
    ScrollXY(e, x, y, &counter);
    Notify(e, ch, ChReasonKeysMoved, -1);
    Expose(e, 1, 1);
  }
  Expose(e, 1, 0);
  ChDispose(&snapshot);
}

void ProportionalDrag(ChannelEditorStruct* e) {
  ChannelStruct* ch = CurrentLeaf(e);
  if (!ch) return;
  const float radius = e->propRadius;
  const int32_t k = e->currentKey;
  ChSetLastModifiedKey(ch, k);
  // These live outside the loop because the closing call after it needs the last y. If the pointer
  // never moves, that call is both the first and the last, and it uses the position read here.
  float x = 0, y = 0;
  CeGetPointerWorld(e, &x, &y);
  int32_t first = 1;
  int32_t counter = 4;
  while (CeDragGoesOn(e)) {
    if (!CeGetPointerWorld(e, &x, &y)) continue;
    CcSnapPoint(e->splineCanvas, &x, &y);
    // Only y is handed on, so the drag changes values, not frames. The flag marks the first call
    // of the drag, and the last argument marks the closing one after the loop.
    ChPropMoveKey(ch, k, y, radius, first, 0);
    first = 0;
    ScrollXY(e, x, y, &counter);
    Notify(e, ch, ChReasonKeysMoved, k);
    RedrawKeyLabel(e);
  }
  ChPropMoveKey(ch, k, y, radius, first, 1);
  Expose(e, 1, 1);
}

void ModeProportional(ChannelEditorStruct* e) {
  if (!SplinePick(e)) {
    EmptySpacePress(e);
    return;
  }
  if (e->pickedPart == CePartCurve) {
    ChCallUpdateCallback(e->currentChannel, e->currentFrame);
    Expose(e, 1, 0);
  } else if (e->pickedPart == CePartKey) {
    ProportionalDrag(e);
  }
}

// Moves the keys strictly between keys a and b onto the straight line joining them.
void Straighten(ChannelEditorStruct* e, ChannelStruct* ch, int32_t a, int32_t b) {
  // A sketch starts with no previous key, passed as -1, so its first pass ends here.
  if (a < 0 || b < 0) return;
  if (b < a) std::swap(a, b);
  // The callbacks run between passes may have removed keys, so the older index is not taken on
  // trust.
  if (b >= ch->size) return;
  const float fa = ch->keys[a].frame, va = ch->keys[a].value;
  const float fb = ch->keys[b].frame, vb = ch->keys[b].value;
  if (fb == fa) return;
  for (int32_t i = a + 1; i < b; ++i) {
    float f = ch->keys[i].frame;
    // Between a key at frame 0 with value 0 and one at frame 10 with value 5, a key at frame 4
    // gets the value 2. Equal end frames were turned away above, as they would divide by zero.
    float v = va + (vb - va) * (f - fa) / (fb - fa);
    CcSnapPoint(e->splineCanvas, &f, &v);
    ChMoveKey(ch, i, f, v);
  }
}

void ModeSketch(ChannelEditorStruct* e) {
  ChannelStruct* ch = e->currentChannel;
  if (!ch) return;
  int32_t previous = -1;
  int32_t counter = 4;
  while (CeDragGoesOn(e)) {
    float x = 0, y = 0;
    if (!CeGetPointerWorld(e, &x, &y)) continue;
    // Sketching adds no keys; it sets the values of those the pointer passes. The search uses the
    // frame before snapping, and a pass that finds no key is skipped without forgetting the
    // previous one.
    const int32_t k = ChFindKey(ch, x, 0.5f);
    ChKeyStruct* key = ChGetKeyFromIndex(ch, k);
    if (!key) continue;
    ChSetLastModifiedKey(ch, k);
    CcSnapPoint(e->splineCanvas, &x, &y);
    if (!std::isfinite(y)) continue;  // a pointer beyond the float range sets no value
    ChKeySetValue(key, y);
    ch->dirty = 1;  // the new value needs new slopes and coefficients
    // A fast pointer jumps over keys. If the last pass set key 3 and this one key 7, keys 4 to 6
    // are put on the line between them.
    Straighten(e, ch, previous, k);
    e->currentKey = ChGetLastModifiedKey(ch);
    ScrollXY(e, x, y, &counter);
    Notify(e, ch, ChReasonKeysMoved, k);
    Expose(e, 1, 1);
    previous = k;
  }
  Expose(e, 1, 0);
}

// Entered only after TrackPick has found a bar, so the current channel is used without a test.
void TrackMove(ChannelEditorStruct* e) {
  ChannelStruct* ch = e->currentChannel;
  CanvasStruct* t = e->trackCanvas;
  int32_t counter = 4;
  while (CeDragGoesOn(e)) {
    float x = 0, y = 0;
    if (!CeGetPointerWorld(e, &x, &y)) continue;
    CcSnapPoint(t, &x, &y);
    ChUpdateMinMax(ch);
    // The bar's middle is brought to the pointer: with keys from 10 to 20 and the pointer at 18,
    // the offset is 18 - 15 = 3. The middle is snapped like the pointer, so the offset is the
    // difference of two snapped frames. It is measured from the present position on each pass, so
    // no snapshot is needed.
    float middle = ch->min + (ch->max - ch->min) * 0.5f, zero = 0;
    CcSnapPoint(t, &middle, &zero);
    ChOffset(ch, x - middle, 0);
    ScrollX(e, t, x, &counter);
    Notify(e, ch, ChReasonKeysMoved, -1);
    Expose(e, 1, 1);
  }
  Expose(e, 1, 0);
}

void TrackScale(ChannelEditorStruct* e, bool start) {
  ChannelStruct* ch = e->currentChannel;
  CanvasStruct* t = e->trackCanvas;
  int32_t counter = 4;
  while (CeDragGoesOn(e)) {
    float x = 0, y = 0;
    if (!CeGetPointerWorld(e, &x, &y)) continue;
    CcSnapPoint(t, &x, &y);
    ScaleEnd(ch, start, x);
    ScrollX(e, t, x, &counter);
    Notify(e, ch, ChReasonKeysMoved, -1);
    Expose(e, 1, 1);
  }
  Expose(e, 1, 0);
}

// The current channel, or null when it is no longer a node of the editor's tree: modules free
// channels under the editor and may leave it on one. Only addresses are compared, so a freed
// channel is never read.
ChannelStruct* LiveCurrentChannel(ChannelEditorStruct* e) {
  ChannelStruct* current = e->currentChannel;
  if (!current) return nullptr;
  for (ChannelStruct* c = e->root; c; c = ChGetNext(e->root, c, nullptr))
    if (c == current) return current;
  return nullptr;
}

}  // namespace

void SplinePress(ChannelEditorStruct* e, int32_t mode) {
  switch (mode) {
    case CeModeMove: ModeMove(e); break;
    case CeModeAddKey: ModeAddKey(e); break;
    case CeModeDelete: ModeDelete(e); break;
    case CeModeSelect: ModeSelect(e); break;
    case CeModeBreak: ModeBreak(e); break;
    case CeModeAutoTangent: ModeAutoTangent(e); break;
    case CeModeMoveCurve: ModeMoveCurve(e); break;
    case CeModeScaleFrames: ModeScaleFrames(e); break;
    case CeModeScaleValues: ModeScaleValues(e); break;
    case CeModePan: Pan(e); break;
    case CeModeZoom: Zoom(e); break;
    case CeModeZoomRect: ZoomRectangle(e); break;
    case CeModeProportional: ModeProportional(e); break;
    case CeModeSketch: ModeSketch(e); break;
    default: break;
  }
}

// Modes that work on single keys or tangents do nothing in this view.
void TrackPress(ChannelEditorStruct* e, int32_t mode) {
  switch (mode) {
    case CeModeMove:
      if (!TrackPick(e)) {
        EmptySpacePress(e);
        return;
      }
      switch (e->pickedPart) {
        case CePartCurve:
          ChCallUpdateCallback(e->currentChannel, e->currentFrame);
          Expose(e, 1, 0);
          break;
        // The undo copy is made only once a part of the bar is picked and before its first change,
        // so a press that merely selects a row does not replace the earlier copy.
        case CePartTrackStart: CeBackupChannel(e); TrackScale(e, true); break;
        case CePartTrackBar: CeBackupChannel(e); TrackMove(e); break;
        case CePartTrackEnd: CeBackupChannel(e); TrackScale(e, false); break;
        default: break;
      }
      break;
    case CeModeSelect:
      if (TrackPick(e)) {
        ChCallUpdateCallback(e->currentChannel, e->currentFrame);
        Expose(e, 1, 0);
      } else {
        EmptySpacePress(e);
      }
      break;
    case CeModePan: Pan(e); break;
    case CeModeZoom: Zoom(e); break;
    case CeModeZoomRect: ZoomRectangle(e); break;
    default: break;
  }
}

}  // namespace ceinternal

using namespace ceinternal;

void CeBackupChannel(ChannelEditorStruct* e) {
  if (!e) return;
  ChDispose(&e->undo);
  // The records point into the copy just disposed of, so they have to go with it.
  e->undoSources.clear();
  e->undo = ChCopy(e->root);
  // The copy has the tree's shape (as far as it got): pair the two trees node by node.
  std::vector<std::pair<ChannelStruct*, ChannelStruct*>> pairs;
  if (e->undo) pairs.emplace_back(e->undo, e->root);
  while (!pairs.empty()) {
    auto [copy, live] = pairs.back();
    pairs.pop_back();
    // The serial is kept beside the address because a channel allocated later may get the address
    // of a freed one.
    e->undoSources.push_back({copy, live, live->serial});
    // Stops at the shorter list of children, so a copy that is incomplete pairs only the nodes it
    // has.
    for (ChannelStruct *c = copy->child, *l = live->child; c && l; c = c->brother, l = l->brother)
      pairs.emplace_back(c, l);
  }
  ChCallPrivateCallback(e->root, ChReasonBackedUp, -1, e->currentFrame);
}

void CeChannelUndo(ChannelEditorStruct* e) {
  if (!e) return;
  if (e->undo) {
    // Modules hang other trees under the root, rebuild groups and free channels between a
    // backup and its undo, so a copy is traded only with the node it came from, when that
    // node is still in the tree. Callbacks stay with the live nodes.
    std::unordered_set<ChannelStruct*> inTree;
    // Being in this set is tested before the serial is read, so a node freed since the backup is
    // never touched. Nodes added since then have no record and keep their contents.
    for (ChannelStruct* c = e->root; c; c = ChGetNext(e->root, c, nullptr)) inTree.insert(c);
    // Contents are exchanged, not copied, so a second undo brings the edit back: a value of 5
    // changed to 8 returns to 5 while the copy takes the 8, and the next undo trades them again.
    for (const CeUndoSource& source : e->undoSources)
      if (inTree.count(source.live) && source.live->serial == source.serial)
        ChExchangeContents(source.copy, source.live);
  }
  // Both callbacks run even when there is no undo copy to restore.
  ChCallPrivateCallback(e->root, ChReasonRestored, -1, e->currentFrame);
  ChCallUpdateCallback(e->root, e->currentFrame);
}

void CeUndoChannel(ChannelEditorStruct* e) {
  if (!e) return;
  CeChannelUndo(e);
  Expose(e, 1, 1);
}

void CeCopyChannel(ChannelEditorStruct* e) {
  if (!e) return;
  ChannelStruct* current = LiveCurrentChannel(e);
  if (!current) return;
  CeBackupChannel(e);
  ChDispose(&PasteBuffer);
  PasteBuffer = ChCopy(current);
}

int32_t CePasteChannel(ChannelEditorStruct* e) {
  if (!e || !PasteBuffer) return 0;
  ChannelStruct* current = LiveCurrentChannel(e);
  if (!current) return 0;
  // Must come before the clearing, or undo could not bring back the keys that the paste replaces.
  CeBackupChannel(e);
  ChClear(current);
  // Steps from a node to the first leaf at or after it in traversal order, or to null when none is
  // left.
  auto toLeaf = [](ChannelStruct* root, ChannelStruct* n) {
    while (n && n->child) n = ChGetNext(root, n, nullptr);
    return n;
  };
  ChannelStruct* s = toLeaf(PasteBuffer, PasteBuffer);
  ChannelStruct* d = toLeaf(current, current);
  // Leaves are matched by their order, not by name, until either side runs out. Of three copied
  // leaves pasted onto two, the third is dropped; of two pasted onto three, the third stays
  // cleared.
  while (s && d) {
    ChCopyKeys(s, d, 0);
    d->interpType = s->interpType;
    d->extrapType = s->extrapType;
    d->value = s->value;
    d->changed = ~0;
    d->dirty = 1;
    s = toLeaf(PasteBuffer, ChGetNext(PasteBuffer, s, nullptr));
    d = toLeaf(current, ChGetNext(current, d, nullptr));
  }
  ChCallPrivateCallback(current, ChReasonKeysAdded, -1, e->currentFrame);
  ChCallUpdateCallback(current, e->currentFrame);
  Expose(e, 1, 1);
  return 1;
}

// Makes no undo copy and does not redraw; a caller that wants either does it itself. Groups are
// ignored.
void CeChannelSetKey(ChannelEditorStruct* e, ChannelStruct* channel) {
  if (!e || !channel || channel->child) return;
  KeyAtFrame(channel, e->currentFrame);
}

void CeSelectedChannelAddKey(ChannelEditorStruct* e) {
  if (!e) return;
  CeBackupChannel(e);
  ForEachSelectedLeaf(e, [&](ChannelStruct* leaf) { KeyAtFrame(leaf, e->currentFrame); });
  Expose(e, 1, 1);
}

void CeSelectedChannelRemoveKey(ChannelEditorStruct* e) {
  if (!e) return;
  bool any = false;
  // A first pass only looks: when no selected leaf has a key at the current frame, the function
  // returns and the earlier undo copy is kept.
  ForEachSelectedLeaf(e, [&](ChannelStruct* leaf) {
    any = any || ChGetKeyFromFrame(leaf, e->currentFrame) != nullptr;
  });
  if (!any) return;
  CeBackupChannel(e);
  ForEachSelectedLeaf(e, [&](ChannelStruct* leaf) {
    // Only leaves that did lose a key are notified. The index is -1 because the key was found by
    // its frame.
    if (ChRemoveKey(leaf, e->currentFrame)) Notify(e, leaf, ChReasonKeyRemoved, -1);
  });
  Expose(e, 1, 1);
}

void CeSelectedChannelReset(ChannelEditorStruct* e) {
  if (!e) return;
  bool any = false;
  ForEachSelectedLeaf(e, [&](ChannelStruct*) { any = true; });
  if (!any) return;
  CeBackupChannel(e);
  ForEachSelectedLeaf(e, [&](ChannelStruct* leaf) {
    ChReset(leaf);
    Notify(e, leaf, ChReasonReset, -1);
  });
  Expose(e, 1, 1);
}

// Takes the given channel whether or not it is selected, and leaves the redraw to the caller;
// CeResetChannel is the same with a redraw.
void CeChannelReset(ChannelEditorStruct* e, ChannelStruct* channel) {
  if (!e || !channel) return;
  CeBackupChannel(e);
  ChReset(channel);
  Notify(e, channel, ChReasonReset, -1);
}

void CeResetChannel(ChannelEditorStruct* e, ChannelStruct* channel) {
  if (!e || !channel) return;
  CeChannelReset(e, channel);
  Expose(e, 1, 1);
}
