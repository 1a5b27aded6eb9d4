// The curve editor's presses: the hierarchy list and its scroll bar, the frame cursor, the
// picks of the views and the navigation modes.
#include <cfloat>
#include <cmath>

#include "channels/chDisplay.h"
#include "channels/chEdit.h"
#include "channels/chEdit_internal.h"

namespace ceinternal {

namespace {

// Counted in shorts, the unit of GL's pick buffer. DecodeHits gets the same number as its bound.
constexpr int32_t PickBufferSize = 100;

bool Inside(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Drags the list and the track rows with the pointer, factor pixels of rows a pixel.
void DragList(ChannelEditorStruct* e, int16_t y, int32_t factor) {
  // List and track rows stand side by side, so both canvases take the same offset. With factor 3,
  // a pointer going from y 200 to y 190 gives d = 30.
  CanvasStruct* h = e->hierarchyCanvas;
  CanvasStruct* t = e->trackCanvas;
  int16_t py = y;
  while (CeDragGoesOn(e)) {
    int16_t nx = 0, ny = 0;
    if (!CeGetPointer(e, &nx, &ny)) continue;
    int16_t d = int16_t((py - ny) * factor);
    CcOffsetOrtho(h, 0, d);
    CcOffsetOrtho(t, 0, d);
    // Once the range rises above the viewport's top, both canvases snap back to the range whose
    // world and viewport bounds agree, which is the list's topmost position.
    if (h->viewportTop < t->worldTop) {
      CcSetOrthoBottomTop(h, h->viewportBottom, h->viewportTop);
      CcSetOrthoBottomTop(t, h->viewportBottom, h->viewportTop);
    }
    Expose(e, 1, 0);
    py = ny;
  }
}

// True means the press is used up and CeHandlePointerPress goes no further. The scroll bar is
// tried first, then the rows, then the free space of the list, where a drag moves the rows one to
// one with the pointer.
bool HierarchyPress(ChannelEditorStruct* e) {
  if (!e->prefFlags[CeFlagHierarchy]) return false;
  CanvasStruct* h = e->hierarchyCanvas;
  int16_t x = 0, y = 0;
  CeGetPointer(e, &x, &y);
  const int32_t vl = h->viewportLeft, vb = h->viewportBottom, vt = h->viewportTop;
  const float bar = h->worldLeft + e->hierarchyWidth - 1;
  const int32_t content = int32_t(e->trackRowHeight) * ListedRows(e);
  // An empty viewport has no bar: the ratio would divide by zero.
  if (h->worldTop - h->worldBottom < content && vt > vb && x >= bar - 10 && x <= bar &&
      Inside(y, vb, vt)) {
    // With 900 pixels of rows in a viewport 300 high the factor is 3, so a drag over the full
    // height passes all 900. The integer division drops any remainder.
    DragList(e, y, content / (vt - vb));
    return true;
  }
  int32_t part = -1;
  ChannelStruct* ch = ChHierarchyPicking(
      e->topLevel, h, int16_t(int32_t(h->worldLeft) + 10),
      int16_t(vt - e->trackHeaderHeight - 8), e->trackRowHeight, e->hierarchyIndent, e->font,
      &part);
  if (ch) {
    // Part 1 of a channel with children folds or unfolds it and leaves the selection and the
    // current channel alone. Any other hit selects the channel.
    if (ch->child && part == 1) {
      ChToggleCollapsed(ch);
      Expose(e, 1, 1);
      return true;
    }
    // Deselecting starts at the root, not at topLevel where the list begins, and comes first so
    // that it cannot undo the selection of ch.
    ChSetSelected(e->root, 0);
    ChSetSelected(ch, 1);
    e->currentChannel = ch;
    Expose(e, 1, 1);
    if (!ch->child && part == 2) CeCallValueUpdateCallback(e);
    return true;
  }
  if (Inside(x, vl, vl + e->hierarchyWidth) && Inside(y, vb, vt)) {
    DragList(e, y, 1);
    return true;
  }
  return false;
}

// Draws the cursor in pick mode to learn whether the press is on it. On a hit the whole drag runs
// inside this call, which returns true after the button's drag has ended.
bool FrameCursorPress(ChannelEditorStruct* e) {
  if (!e->prefFlags[CeFlagFrameCursor]) return false;
  CanvasStruct* c = CeGetCurrentCanvas(e);
  short buffer[PickBufferSize] = {};
  pushviewport();
  pushmatrix();
  CcViewport(c);
  gflush();
  picksize(7, 7);
  initnames();
  pick(buffer, PickBufferSize);
  // The projection has to follow pick, because GL applies the pick region to the projection set
  // after it.
  CcOrtho(c);
  loadname(1);
  DrawFrameCursor(e, c, true);
  int32_t hits = endpick(buffer);
  gflush();
  popmatrix();
  popviewport();
  // GL reports an overflowed pick buffer as a negative count, which is treated as a miss here.
  if (hits <= 0) return false;
  float x = 0, y = 0;
  CeGetPointerWorld(e, &x, &y);
  // Starting at 4 lets AutoScroll move the view at the first pointer reading inside an edge zone,
  // without a wait.
  int32_t counter = 4;
  while (CeDragGoesOn(e)) {
    CursorDragging = 1;
    if (!CeGetPointerWorld(e, &x, &y)) continue;
    CcSnapPoint(c, &x, &y);
    float f = x;
    if (f < e->frameFirst) f = e->frameFirst;
    if (f > e->frameLast) f = e->frameLast;
    e->currentFrame = f;
    // AutoScroll gets the snapped x and not the clamped f, so the view can go on scrolling while
    // the frame is held at frameFirst or frameLast.
    if (FlagIsOne(e, CeFlagAutoScroll)) AutoScroll(c, x, y, &counter, false);
    ChCallUpdateCallback(e->root, e->currentFrame);
    Expose(e, 1, 1);
  }
  // Cleared before the last Expose, so that the final redraw no longer runs with the drag flag
  // set.
  CursorDragging = 0;
  Expose(e, 1, 1);
  return true;
}

// Picks in the canvas with the drawing step, and selects the channel hit.
int32_t Pick(ChannelEditorStruct* e, CanvasStruct* canvas, bool spline) {
  short buffer[PickBufferSize] = {};
  CcViewport(canvas);
  gflush();
  picksize(7, 7);
  initnames();
  pick(buffer, PickBufferSize);
  CcOrtho(canvas);
  // The numbers must be fresh before the drawing, since the hit's channel number is turned back
  // into a channel by ChannelByPickNumber below.
  NumberChannels(e->root);
  ChDisplaySetPickMode(1);
  if (spline) {
    DrawCurves(e, true);
  } else {
    // The track rows start at the hierarchy canvas's top less the header, so they are picked where
    // the list shows them.
    ChTrackDraw(e->topLevel, canvas, int16_t(e->hierarchyCanvas->viewportTop - e->trackHeaderHeight),
                e->trackRowHeight);
  }
  ChDisplaySetPickMode(0);
  int32_t hits = endpick(buffer);
  gflush();
  Hit hit = DecodeHits(buffer, PickBufferSize, hits, spline ? 1 : 0);
  // Written before the miss test: a miss resets pickedPart to 0 and, in the spline view,
  // currentKey to -1, but keeps the current channel and the selection. A track pick leaves
  // currentKey as it was.
  e->pickedPart = hit.part;
  if (spline) e->currentKey = hit.key;
  if (hit.channel < 0) return 0;
  ChannelStruct* ch = ChannelByPickNumber(e->root, hit.channel);
  if (!ch) return 0;
  e->currentChannel = ch;
  ChSetSelected(e->root, 0);
  ChSetSelected(ch, 1);
  return 1;
}

}  // namespace

// A record is a name count followed by that many names, the first being the channel and the last
// the element code. Later records replace earlier ones: {1, 3, 2, 3, ChPickKeyBase + 2} with two
// hits ends as channel 3, key 2 in the spline view.
Hit DecodeHits(const short* buffer, int32_t bufferSize, int32_t hits, int32_t splineView) {
  Hit hit;
  int32_t code = -1;
  bool any = false;
  int32_t at = 0;
  for (int32_t r = 0; r < hits && at < bufferSize; ++r) {
    int32_t count = buffer[at];
    // A record that would run past the buffer ends the reading; the records before it still count.
    if (count < 0 || at + 1 + count > bufferSize) break;
    if (count > 0) {
      hit.channel = buffer[at + 1];
      // With a single name this is the channel number again, which reads as the curve when it is
      // below 1000.
      code = buffer[at + count];
      any = true;
    }
    at += 1 + count;
  }
  if (!any) {
    hit.channel = -1;
    return hit;
  }
  if (splineView) {
    if (code >= 0 && code < 1000) {
      hit.part = CePartCurve;
    } else if (code >= ChPickKeyBase && code < ChPickRightHandleBase) {
      hit.part = CePartKey;
      hit.key = code - ChPickKeyBase;
    } else if (code >= ChPickRightHandleBase && code % 2 == 0) {
      // Handle codes go up by two a key, and parity tells the sides apart, even for right and odd
      // for left. The code ChPickRightHandleBase + 6 is the right handle of key 3.
      hit.part = CePartRightTangent;
      hit.key = (code - ChPickRightHandleBase) / 2;
    } else if (code >= ChPickRightHandleBase) {
      hit.part = CePartLeftTangent;
      hit.key = (code - ChPickLeftHandleBase) / 2;
    }
  } else {
    if (code >= 0 && code < 1000) hit.part = CePartCurve;
    else if (code == ChPickTrackStart) hit.part = CePartTrackStart;
    else if (code == ChPickTrackMiddle) hit.part = CePartTrackBar;
    else if (code == ChPickTrackEnd) hit.part = CePartTrackEnd;
  }
  return hit;
}

int32_t SplinePick(ChannelEditorStruct* e) { return Pick(e, e->splineCanvas, true); }

int32_t TrackPick(ChannelEditorStruct* e) { return Pick(e, e->trackCanvas, false); }

// The edge zones are 5 percent of the range, rounded to whole units, so a very small range has
// none. In a view from 0 to 200 the zone is 10 wide, and x = 195 shifts the view by 195 + 10 - 200
// = 5. After a scroll, four calls in a zone only count and the fifth scrolls again.
void AutoScroll(CanvasStruct* c, float x, float y, int32_t* counter, bool bothAxes) {
  float mx = std::rint((c->worldRight - c->worldLeft) * 0.05f);
  float my = bothAxes ? std::rint((c->worldTop - c->worldBottom) * 0.05f) : 0;
  if (mx == 0 && my == 0) return;
  bool count = false, scrolled = false;
  // The shift is worked out in double, so that a pointer near the float limit cannot make it
  // infinite; as in Pan, a shift that would leave the moved axis less than its least size (past
  // the float range) keeps the range it had and is no scroll.
  auto edge = [&](bool inZone, double dx, double dy) {
    if (!inZone) return;
    if (*counter < 4) {
      count = true;
      return;
    }
    // Written as a negated test so that NaN is refused too.
    if (!(std::fabs(dx) <= FLT_MAX && std::fabs(dy) <= FLT_MAX)) return;
    float was[4];
    CcGetOrtho(c, &was[0], &was[1], &was[2], &was[3]);
    CcOffsetOrtho(c, float(dx), float(dy));
    if ((dx != 0 && !ViewRangeUsable(c->worldLeft, c->worldRight)) ||
        (dy != 0 && !ViewRangeUsable(c->worldBottom, c->worldTop))) {
      CcSetOrtho(c, was[0], was[1], was[2], was[3]);
      return;
    }
    scrolled = true;
  };
  if (mx != 0) {
    float l = c->worldLeft, r = c->worldRight;
    edge(x < l + mx, -(double(l) + mx - x), 0);
    edge(x > r - mx, double(x) + mx - r, 0);
  }
  if (bothAxes && my != 0) {
    float b = c->worldBottom, t = c->worldTop;
    edge(y < b + my, 0, -(double(b) + my - y));
    edge(y > t - my, 0, double(y) + my - t);
  }
  // Counted once a call, even when a corner touches two zones.
  if (scrolled) *counter = 0;
  else if (count) ++*counter;
}

void EmptySpacePress(ChannelEditorStruct* e) {
  if (FlagIsOne(e, CeFlagEmptyPan)) Pan(e);
}

void Pan(ChannelEditorStruct* e) {
  CanvasStruct* c = CeGetCurrentCanvas(e);
  CanvasStruct* h = e->hierarchyCanvas;
  int16_t px = 0, py = 0;
  CeGetPointer(e, &px, &py);
  while (CeDragGoesOn(e)) {
    int16_t x = 0, y = 0;
    if (!CeGetPointer(e, &x, &y)) continue;
    float dx = 0, dy = 0;
    // The pointer's motion is negated because the range moves against it: the contents then follow
    // the pointer.
    CcScreenToWorldDistance(c, int16_t(-(x - px)), int16_t(-(y - py)), &dx, &dy);
    float was[4], hw[4];
    CcGetOrtho(c, &was[0], &was[1], &was[2], &was[3]);
    CcGetOrtho(h, &hw[0], &hw[1], &hw[2], &hw[3]);
    CcOffsetOrtho(c, dx, dy);
    // In the track view the list scrolls along vertically, or its names would no longer stand
    // beside their tracks.
    if (!e->currentView) {
      CcOffsetOrtho(h, 0, dy);
      if (c->viewportTop < c->worldTop) {
        CcSetOrthoBottomTop(h, c->viewportBottom, c->viewportTop);
        CcSetOrthoBottomTop(c, c->viewportBottom, c->viewportTop);
      }
    }
    // As in Zoom: a move that would leave a view less than its least size (past the float
    // range, or its width no longer finite) keeps the range it had.
    if (!ViewRangeUsable(c->worldLeft, c->worldRight) ||
        !ViewRangeUsable(c->worldBottom, c->worldTop)) {
      CcSetOrtho(c, was[0], was[1], was[2], was[3]);
      if (!e->currentView) CcSetOrtho(h, hw[0], hw[1], hw[2], hw[3]);
    }
    Expose(e, 1, 0);
    // Advanced even after a refused move, so the next step covers only the motion since this
    // reading.
    px = x;
    py = y;
  }
}

void Zoom(ChannelEditorStruct* e) {
  CanvasStruct* c = CeGetCurrentCanvas(e);
  const float l0 = c->worldLeft, r0 = c->worldRight, b0 = c->worldBottom, t0 = c->worldTop;
  float x0 = 0, y0 = 0;
  CeGetPointerWorld(e, &x0, &y0);
  float last[4] = {l0, r0, b0, t0};
  while (CeDragGoesOn(e)) {
    int16_t px = 0, py = 0;
    if (!CeGetPointer(e, &px, &py)) continue;
    // Each step starts again from the range at the press, so the scale depends on the total drag
    // and rounding does not pile up.
    CcSetOrtho(c, l0, r0, b0, t0);
    float x = 0, y = 0;
    CcScreenToWorld(c, px, py, &x, &y);
    // In a range 100 wide, a drag of 50 to the right gives 0.5 and halves the range; 50 to the
    // left gives 1.5 and widens it. The floor of 0.001 keeps a long drag from turning the range
    // over.
    float sx = r0 != l0 ? 1 - (x - x0) / (r0 - l0) : 1;
    float sy = t0 != b0 ? 1 - (y - y0) / (t0 - b0) : 1;
    if (sx < 0.001f) sx = 0.001f;
    if (sy < 0.001f) sy = 0.001f;
    // Moving the pressed point to the origin before scaling and back afterwards keeps it under the
    // same pixel.
    CcOffsetOrtho(c, -x0, -y0);
    // The track view scales frames only, so its rows keep the height of the list's rows.
    if (!e->currentView) CcScaleOrtho(c, sx, 1);
    else if (FlagIsOne(e, CeFlagZoomBoth)) CcScaleOrtho(c, sx, sx);
    else CcScaleOrtho(c, sx, sy);
    CcOffsetOrtho(c, x0, y0);
    // A scale that would leave the view less than its least size (its pixels all on one
    // world point, from which no zoom or pan leads back) keeps the last range.
    if (ViewRangeUsable(c->worldLeft, c->worldRight) &&
        ViewRangeUsable(c->worldBottom, c->worldTop)) {
      last[0] = c->worldLeft;
      last[1] = c->worldRight;
      last[2] = c->worldBottom;
      last[3] = c->worldTop;
    } else {
      CcSetOrtho(c, last[0], last[1], last[2], last[3]);
    }
    Expose(e, 1, 0);
  }
}

int32_t RubberBand(ChannelEditorStruct* e, float* rx0, float* ry0, float* rx1, float* ry1) {
  CanvasStruct* c = CeGetCurrentCanvas(e);
  float x0 = 0, y0 = 0;
  CeGetPointerWorld(e, &x0, &y0);
  float x1 = x0, y1 = y0;
  while (CeDragGoesOn(e)) {
    if (!CeGetPointerWorld(e, &x1, &y1)) continue;
    // Redrawn without showing, so that the band is added to the finished picture before the one
    // swap.
    Expose(e, 0, 0);
    pushviewport();
    pushmatrix();
    CcViewport(c);
    CcOrtho(c);
    const short white[3] = {255, 255, 255};
    c3s(white);
    sbox(x0, y0, x1, y1);
    popmatrix();
    popviewport();
    swapbuffers();
  }
  // Only the width counts, so a band without height can pass. On 0 the four outputs are not
  // written, and callers must not read them.
  if (!(std::fabs(x0 - x1) > 1.0f)) return 0;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  *rx0 = x0;
  *ry0 = y0;
  *rx1 = x1;
  *ry1 = y1;
  return 1;
}

void ZoomRectangle(ChannelEditorStruct* e) {
  float x0, y0, x1, y1;
  if (RubberBand(e, &x0, &y0, &x1, &y1)) {
    // A rectangle less than the view's least size (one without height, or a thin band of a
    // few float steps, from which no zoom or pan leads back) leaves the view as it is.
    if (!e->currentView) {
      if (ViewRangeUsable(x0, x1)) CcSetOrthoLeftRight(e->trackCanvas, x0, x1);
    } else if (ViewRangeUsable(x0, x1) && ViewRangeUsable(y0, y1)) {
      CcSetOrtho(e->splineCanvas, x0, x1, y0, y1);
    }
  }
  // Runs after a refused band as well, to take the last drawn rectangle off the screen.
  Expose(e, 1, 0);
}

}  // namespace ceinternal

using namespace ceinternal;

// The list and the frame cursor come before the edit mode, so they work in all modes. A mode
// handler runs only when neither took the press.
void CeHandlePointerPress(ChannelEditorStruct* e) {
  if (!e) return;
  if (HierarchyPress(e)) return;
  if (FrameCursorPress(e)) return;
  int32_t mode = e->editMode;
  if (mode < 0 || mode > CeModeNone) return;
  if (!e->currentView) {
    TrackPress(e, mode);
    return;
  }
  switch (mode) {
    case CeModeMove: case CeModeAddKey: case CeModeDelete: case CeModeMoveCurve:
    case CeModeScaleFrames: case CeModeScaleValues: case CeModeProportional: case CeModeSketch:
      // These modes edit the channel in the spline view, so the backup has to be made before
      // SplinePress runs.
      CeBackupChannel(e);
      break;
    default:
      break;
  }
  SplinePress(e, mode);
}
