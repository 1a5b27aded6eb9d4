// The curve editor's record, layout, modes, pointer and callbacks.
#include "channels/chEdit.h"

#include <new>

#include "channels/chDisplay.h"
#include "channels/chEdit_internal.h"
#include "channels/channel_internal.h"

namespace ceinternal {

ChannelStruct* PasteBuffer = nullptr;
// Shared by all editors. The start lies far from usual window positions, so the first reading
// normally counts as a move.
int16_t LastPointerX = -1000, LastPointerY = -1000;
int32_t CursorDragging = 0;
int32_t SplineFirstFraming = 1, TrackFirstFraming = 1;

void Expose(ChannelEditorStruct* e, int32_t show, int32_t valuesChanged) {
  CeCallExposeCallback(e, show, valuesChanged);
}

void Notify(ChannelEditorStruct* e, ChannelStruct* ch, int32_t reason, int32_t key) {
  ChCallPrivateCallback(ch, reason, key, e->currentFrame);
  ChCallUpdateCallback(ch, e->currentFrame);
}

// Numbers follow the walk through the tree, so they must be given again after the tree changes and
// before a pick relies on them. The 1000th channel gets 999; those after it get -1, which the
// drawing code leaves out in pick mode.
void NumberChannels(ChannelStruct* root) {
  int32_t n = 0;
  chinternal::ForEachNode(root, [&](ChannelStruct* ch) {
    ch->pickId = n < ChPickMaxChannels ? int16_t(n) : int16_t(-1);
    ++n;
  });
}

ChannelStruct* ChannelByPickNumber(ChannelStruct* root, int32_t number) {
  ChannelStruct* found = nullptr;
  chinternal::ForEachNode(root, [&](ChannelStruct* ch) {
    // The walk has no early end, so the test on found keeps the first match. -1 is no use as a
    // number to look up, since all channels past the limit share it.
    if (!found && ch->pickId == number) found = ch;
  });
  return found;
}

int32_t ListedRows(ChannelEditorStruct* e) {
  int32_t rows = 0;
  chinternal::ForEachNode(e->topLevel, [&](ChannelStruct* ch) {
    // The same test the hierarchy list applies to its rows, so this count times the row height is
    // the height of the list below the top-level channel.
    if (!ChIsHidden(ch) && !ChIsCollapsed(ch)) ++rows;
  });
  return rows;
}

}  // namespace ceinternal

using namespace ceinternal;

ChannelEditorStruct* CeAllocate() {
  ChannelEditorStruct* e = new (std::nothrow) ChannelEditorStruct;
  if (!e) return nullptr;
  e->root = ChAllocate("scene");
  e->splineCanvas = CcAllocate();
  e->trackCanvas = CcAllocate();
  e->hierarchyCanvas = CcAllocate();
  if (!e->root || !e->splineCanvas || !e->trackCanvas || !e->hierarchyCanvas) {
    // Goes through CeDispose so that the parts already made are released together with the record.
    CeDispose(&e);
    return nullptr;
  }
  e->topLevel = e->root;
  return e;
}

// The editor owns its root, its undo tree and its three canvases. The current and top-level
// channels are only pointers to channels, and the client data belongs to the caller, so none of
// them is released here; nor is the paste buffer, which editors share. The caller's pointer ends
// up null.
void CeDispose(ChannelEditorStruct** editor) {
  if (!editor) return;
  ChannelEditorStruct* e = *editor;
  if (e) {
    ChDispose(&e->root);
    ChDispose(&e->undo);
    CcDispose(&e->splineCanvas);
    CcDispose(&e->trackCanvas);
    CcDispose(&e->hierarchyCanvas);
    delete e;
  }
  *editor = nullptr;
}

ChannelStruct* CeGetChannel(ChannelEditorStruct* e) { return e ? e->root : nullptr; }

void CeAddChannel(ChannelEditorStruct* e, ChannelStruct* channel) {
  if (e && channel) ChSetFather(channel, e->root);
}

void CeSetCurrentChannel(ChannelEditorStruct* e, ChannelStruct* channel) {
  if (e) e->currentChannel = channel;
}

ChannelStruct* CeGetCurrentChannel(ChannelEditorStruct* e) {
  return e ? e->currentChannel : nullptr;
}

void CeSetTopLevelChannel(ChannelEditorStruct* e, ChannelStruct* channel) {
  // Null is ignored, unlike in CeSetCurrentChannel, where it clears the choice: the list rows are
  // counted from this channel, so it has to stay valid.
  if (e && channel) e->topLevel = channel;
}

ChannelStruct* CeGetTopLevelChannel(ChannelEditorStruct* e) { return e ? e->topLevel : nullptr; }

void CeSelectChannel(ChannelEditorStruct* e, ChannelStruct* channel) {
  if (!e) return;
  // Deselecting comes first, since done afterwards it could undo the new selection. A null channel
  // only deselects and leaves currentChannel as it was; the view is redrawn in both cases.
  ChSetSelected(e->root, 0);
  if (channel) {
    ChSetSelected(channel, 1);
    e->currentChannel = channel;
  }
  Expose(e, 1, 0);
}

namespace {

bool Qualifies(ChannelStruct* ch) {
  return !ch->child && ch->size > 0 && !ChIsHidden(ch) && !ChIsCollapsed(ch);
}

}  // namespace

// Goes round in a circle: first from the channel to the end of the tree, then from the root up to
// the channel. With leaves A, B and C that qualify, C leads to A. The channel itself is never
// returned, so a sole qualifying leaf gives null.
ChannelStruct* CeGetNextChannel(ChannelEditorStruct* e, ChannelStruct* channel) {
  if (!e || !channel || !e->root) return nullptr;
  for (ChannelStruct* n = ChGetNext(e->root, channel, nullptr); n; n = ChGetNext(e->root, n, nullptr))
    if (n != channel && Qualifies(n)) return n;
  for (ChannelStruct* n = e->root; n && n != channel; n = ChGetNext(e->root, n, nullptr))
    if (Qualifies(n)) return n;
  return nullptr;
}

ChannelStruct* CeGetPreviousChannel(ChannelEditorStruct* e, ChannelStruct* channel) {
  if (!e || !channel || !e->root) return nullptr;
  for (ChannelStruct* n = e->root; n; n = ChGetNext(e->root, n, nullptr))
    if (CeGetNextChannel(e, n) == channel) return n;
  return nullptr;
}

void CeSetEditMode(ChannelEditorStruct* e, int32_t mode) {
  if (e) e->editMode = mode;
}

int32_t CeGetEditMode(ChannelEditorStruct* e) { return e ? e->editMode : CeModeNone; }

void CeResetEditMode(ChannelEditorStruct* e) {
  // The saved modes are kept, so a later pop still brings back the last one pushed.
  if (e) e->editMode = CeModeNone;
}

void CePushEditMode(ChannelEditorStruct* e, int32_t mode) {
  if (!e) return;
  // Shifts from the far end, because going upwards would copy slot 0 into every slot. Four modes
  // are kept, and a fifth push drops the oldest.
  for (int i = 3; i > 0; --i) e->modeStack[i] = e->modeStack[i - 1];
  e->modeStack[0] = e->editMode;
  e->editMode = mode;
}

void CePopEditMode(ChannelEditorStruct* e) {
  if (!e) return;
  e->editMode = e->modeStack[0];
  for (int i = 0; i < 3; ++i) e->modeStack[i] = e->modeStack[i + 1];
  // The freed slot is filled with CeModeNone, so popping more often than pushing ends in that mode
  // instead of repeating an old one.
  e->modeStack[3] = CeModeNone;
}

void CeSetPrefFlag(ChannelEditorStruct* e, int32_t index, int32_t value) {
  if (e && index >= 0 && index < CeFlagCount) e->prefFlags[index] = value;
}

int32_t CeGetPrefFlag(ChannelEditorStruct* e, int32_t index) {
  return e && index >= 0 && index < CeFlagCount ? e->prefFlags[index] : 0;
}

void CeInitTrackDisplay(ChannelEditorStruct* e, int16_t headerHeight, int16_t rowHeight) {
  if (!e) return;
  e->trackHeaderHeight = headerHeight;
  e->trackRowHeight = rowHeight;
}

void CeInitHierarchyDisplay(ChannelEditorStruct* e, int16_t width, int16_t indent) {
  if (!e) return;
  e->hierarchyWidth = width;
  e->hierarchyIndent = indent;
}

uint32_t CeGetFirstTimeFlag(ChannelEditorStruct* e, uint32_t mask) {
  if (!e) return 0;
  // Each bit is reported once: flags 101 with mask 001 return 001 and leave 100, so the next call
  // with that mask returns 0.
  uint32_t bits = e->firstTimeFlags & mask;
  e->firstTimeFlags &= ~mask;
  return bits;
}

void CeSetPropBrushRadius(ChannelEditorStruct* e, float radius) {
  if (e) e->propRadius = radius < 1.0f ? 1.0f : radius;
}

float CeGetPropBrushRadius(ChannelEditorStruct* e) { return e ? e->propRadius : 0.0f; }

void CeSetViewport(ChannelEditorStruct* e, int16_t l, int16_t r, int16_t b, int16_t t) {
  if (!e) return;
  // An unchanged rectangle returns early, so repeating the call does not reset the vertical ranges
  // of the list and track canvases and any scrolling in them survives.
  if (e->viewportSet && l == e->viewportLeft && r == e->viewportRight && b == e->viewportBottom &&
      t == e->viewportTop)
    return;
  CcSetViewport(e->hierarchyCanvas, l, r, b, t);
  // One world unit per pixel. The track canvas gets the same vertical range, which keeps its rows
  // level with those of the list.
  CcSetOrtho(e->hierarchyCanvas, l, r, b, t);
  CcSetOrthoBottomTop(e->trackCanvas, b, t);
  // The spline and track views share the space right of the list: with l = 0 and a list 200 pixels
  // wide they start at 200, or at 0 when the list is off.
  int16_t viewLeft = e->prefFlags[CeFlagHierarchy] ? int16_t(l + e->hierarchyWidth) : l;
  CcSetViewport(e->splineCanvas, viewLeft, r, b, t);
  CcSetViewport(e->trackCanvas, viewLeft, r, b, t);
  e->viewportLeft = l;
  e->viewportRight = r;
  e->viewportBottom = b;
  e->viewportTop = t;
  e->viewportSet = 1;
}

void CeGetViewport(ChannelEditorStruct* e, int16_t* l, int16_t* r, int16_t* b, int16_t* t) {
  if (!e) return;
  if (l) *l = e->viewportLeft;
  if (r) *r = e->viewportRight;
  if (b) *b = e->viewportBottom;
  if (t) *t = e->viewportTop;
}

// bottom and top apply to the spline canvas only. The track canvas takes the frames but keeps
// pixels vertically, read from the list's viewport, so CeSetViewport must have run before.
// Scrolling of the list and the tracks is reset.
void CeSetOrtho(ChannelEditorStruct* e, float firstFrame, float lastFrame, float bottom, float top) {
  if (!e) return;
  CanvasStruct* h = e->hierarchyCanvas;
  CcSetOrtho(e->splineCanvas, firstFrame, lastFrame, bottom, top);
  CcSetOrtho(e->trackCanvas, firstFrame, lastFrame, h->viewportBottom, h->viewportTop);
  CcSetOrtho(h, h->viewportLeft, h->viewportRight, h->viewportBottom, h->viewportTop);
}

// Puts the vertical ranges of tracks and list back to their viewport, leaving the visible frames
// alone.
void CeResetTrackCanvas(ChannelEditorStruct* e) {
  if (!e) return;
  CanvasStruct* h = e->hierarchyCanvas;
  CcSetOrthoBottomTop(e->trackCanvas, h->viewportBottom, h->viewportTop);
  CcSetOrtho(h, h->viewportLeft, h->viewportRight, h->viewportBottom, h->viewportTop);
}

void CeSetSplineCanvas(ChannelEditorStruct* e) {
  if (e) e->currentView = 1;
}

void CeSetTrackCanvas(ChannelEditorStruct* e) {
  if (e) e->currentView = 0;
}

CanvasStruct* CeGetCurrentCanvas(ChannelEditorStruct* e) {
  if (!e) return nullptr;
  return e->currentView ? e->splineCanvas : e->trackCanvas;
}

CanvasStruct* CeGetSplineCanvas(ChannelEditorStruct* e) { return e ? e->splineCanvas : nullptr; }
CanvasStruct* CeGetTrackCanvas(ChannelEditorStruct* e) { return e ? e->trackCanvas : nullptr; }
CanvasStruct* CeGetHierarchyCanvas(ChannelEditorStruct* e) {
  return e ? e->hierarchyCanvas : nullptr;
}

void CeSetFrameRange(ChannelEditorStruct* e, float first, float last) {
  if (!e) return;
  e->frameFirst = first;
  e->frameLast = last;
}

void CeSetCurrentFrame(ChannelEditorStruct* e, float frame) {
  if (e) e->currentFrame = frame;
}

float CeGetCurrentFrame(ChannelEditorStruct* e) { return e ? e->currentFrame : 0.0f; }

void CeSetPointerFunction(ChannelEditorStruct* e, CePointerFunction function) {
  if (e) e->pointerFunction = function;
}

int32_t CeGetPointer(ChannelEditorStruct* e, int16_t* x, int16_t* y) {
  if (!e) return 0;
  int16_t px = 0, py = 0;
  if (e->pointerFunction) {
    int16_t pressure = 0;
    e->pointerFunction(&px, &py, &pressure);
  } else {
    px = int16_t(getvaluator(MOUSEX));
    py = int16_t(getvaluator(MOUSEY));
  }
  if (x) *x = px;
  if (y) *y = py;
  // Compared with the last reading made for any editor, and that reading is replaced at once, so a
  // second call without movement in between returns 0.
  int32_t moved = px != LastPointerX || py != LastPointerY;
  LastPointerX = px;
  LastPointerY = py;
  return moved;
}

bool CeDragGoesOn(ChannelEditorStruct* editor) {
  // A pen already up ends the loop without taking in any of the script's later lines.
  if (!CeGetPointerDown(editor)) return false;
  irisgl::replayWaitForInput();
  // Read again, since the wait may have brought in the release of the pen.
  return CeGetPointerDown(editor) != 0;
}

int32_t CeGetPointerDown(ChannelEditorStruct* e) { return CeGetPointerPressure(e) != 0; }

// Gives the pointer function's pressure unchanged, or 0 or 1 from the mouse button. The last
// position is not updated, so testing the pen does not use up a movement that CeGetPointer has yet
// to report.
int32_t CeGetPointerPressure(ChannelEditorStruct* e) {
  if (!e) return 0;
  if (e->pointerFunction) {
    int16_t x = 0, y = 0, pressure = 0;
    e->pointerFunction(&x, &y, &pressure);
    return pressure;
  }
  return getbutton(LEFTMOUSE) ? 1 : 0;
}

int32_t CeGetPointerWorld(ChannelEditorStruct* e, float* x, float* y) {
  if (!e) return 0;
  int16_t px = 0, py = 0;
  int32_t moved = CeGetPointer(e, &px, &py);
  // The result depends on the view chosen last with CeSetSplineCanvas or CeSetTrackCanvas. The
  // return value compares pixels, so it can be 0 although the world position changed because the
  // view moved.
  CcScreenToWorld(CeGetCurrentCanvas(e), px, py, x, y);
  return moved;
}

void CeSetExposeCallback(ChannelEditorStruct* e, CeExposeCallback callback, void* clientData) {
  if (!e) return;
  // Both are replaced together, so client data set earlier through CeSetClientData is lost unless
  // it is passed again.
  e->exposeCallback = callback;
  e->clientData = clientData;
}

void CeSetClientData(ChannelEditorStruct* e, void* clientData) {
  if (e) e->clientData = clientData;
}

void* CeGetClientData(ChannelEditorStruct* e) { return e ? e->clientData : nullptr; }

void CeCallExposeCallback(ChannelEditorStruct* e, int32_t show, int32_t valuesChanged) {
  if (!e) return;
  // An installed callback takes over completely: nothing is drawn or swapped here, and show only
  // tells it what was asked for. Without one, show 0 draws but does not swap, so the caller can
  // add to the picture before showing it.
  if (e->exposeCallback) {
    e->exposeCallback(e, show, valuesChanged);
    return;
  }
  CeDraw(e);
  if (show) swapbuffers();
}

void CeSetValueUpdateCallback(ChannelEditorStruct* e, CeValueUpdateCallback callback) {
  if (e) e->valueUpdateCallback = callback;
}

void CeCallValueUpdateCallback(ChannelEditorStruct* e) {
  if (e && e->valueUpdateCallback) e->valueUpdateCallback(e);
}

void CeSetFontHandle(ChannelEditorStruct* e, fmfonthandle font) {
  if (e) e->font = font;
}
