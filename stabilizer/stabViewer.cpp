// The stabilizer viewer's pop-up overlay: the trackers' reference and search boxes with their
// handles and paths, what a press in the viewer picks and drags, and the time line and the
// scrub display that move through the clip.
#include <array>
#include <cstdlib>
#include <vector>

#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "stabilizer/stabInternal.h"
#include "stabilizer/stabMenus.h"

namespace {
// Window pixels, shared by vuPickBox and vuDrawBox, so a change of a limit alters which handles
// are drawn and which can be picked together.
constexpr int16_t PickTolerance = 3, HandleLimit = 10, MiddleLimit = 16;
// The key that keeps a dragged box's proportions while held.
constexpr Device ProportionalKey = Device(48);

// A box in window pixels: x0, y0 is the lower left corner, x1, y1 the upper right, and cx, cy the
// centre that the middle handles and the cross sit on.
struct WindowBox {
  int16_t x0, y0, x1, y1, cx, cy;
};
// w and h reach out from the centre pixel to each side, so the box covers 2w + 1 by 2h + 1 image
// pixels. With x = 100 and w = 10 it runs from 90 to 111, and its centre is at 100.5, the middle
// of pixel 100.
WindowBox windowBox(float x, float y, float w, float h) {
  WindowBox b{};
  ViewingImageToWindow(x - w, y - h, &b.x0, &b.y0);
  ViewingImageToWindow(x + w + 1, y + h + 1, &b.x1, &b.y1);
  ViewingImageToWindow(x + 0.5f, y + 0.5f, &b.cx, &b.cy);
  return b;
}
}  // namespace

// Up to four trackers take colours 1, 2, 3 and 1 again; with five or more, or without a context,
// every box has colour 1.
int32_t vuBoxColour(StabStruct* ctx, int32_t tracker) {
  return ctx && ctx->nbTrackers < 5 ? tracker % 3 + 1 : 1;
}

// Returns 0 for a miss, 3 for the box as a whole, and 4 to 11 for the handles clockwise from the
// lower left corner: 4, 6, 8 and 10 are corners, 5, 7, 9 and 11 the middles of the left, top,
// right and bottom sides. vuDragBox acts on the same codes.
int32_t vuPickBox(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t px, int16_t py) {
  const int32_t t = PickTolerance;
  if (px < x0 - t || px > x1 + t || py < y0 - t || py > y1 + t) return 0;
  const int32_t width = x1 - x0, height = y1 - y0;
  // The handles of so small a box would crowd each other, so a press anywhere on it moves it.
  if (width < HandleLimit || height < HandleLimit) return 3;
  const bool left = px <= x0 + t, right = px >= x1 - t, bottom = py <= y0 + t, top = py >= y1 - t;
  const int32_t mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  // A middle handle needs a side of 16 to stay apart from the corners: there the corners take 0 to
  // 3 and 13 to 16, the middle 5 to 11.
  const bool midY = height >= MiddleLimit && std::abs(py - my) <= t;
  const bool midX = width >= MiddleLimit && std::abs(px - mx) <= t;
  // A press on an edge but between its handles moves the box, as one inside it does.
  if (left) return bottom ? 4 : top ? 6 : midY ? 5 : 3;
  if (right) return bottom ? 10 : top ? 8 : midY ? 9 : 3;
  if (bottom && midX) return 11;
  if (top && midX) return 7;
  return 3;
}

// Follows the pointer until PointerRead returns 0, changing only the four fields; storing them in
// channels and keying them is left to the caller. Codes 1 and 2, which vuPickBox does not return,
// move along x or y alone.
void vuDragBox(NumericRecord* fx, NumericRecord* fy, NumericRecord* fw, NumericRecord* fh, int32_t code) {
  StabStruct* ctx = StabilizerCurrent;
  // The side handles work along one axis, so a movement purely along the other counts as resting
  // in the loop below.
  const bool usesX = code != 2 && code != 7 && code != 11, usesY = code != 1 && code != 5 && code != 9;
  if (code >= 1 && code <= 11) {
    while (PointerRead()) {
      // A resting pointer waits for the next input (a replay script's next line).
      if (!((usesX && PointerDeltaX) || (usesY && PointerDeltaY))) {
        PointerIdle();
        continue;
      }
      const float dX = ViewingPointerDeltaX(), dY = ViewingPointerDeltaY();
      // The fields are read afresh on each pass, so every step starts from what uiSetField left in
      // them.
      float x = fx->FloatValue, y = fy->FloatValue, w = fw->FloatValue, h = fh->FloatValue;
      // Only the middle handles keep proportions. The key is read on each pass, so it can be
      // pressed or let go during the drag.
      const bool keep = (code == 5 || code == 7 || code == 9 || code == 11) && getbutton(ProportionalKey);
      switch (code) {
        case 1: x += dX; break;
        case 2: y += dY; break;
        case 3: x += dX, y += dY; break;
        case 4: w -= dX, h -= dY; break;
        // Dragging a left or bottom handle outwards gives a negative delta, hence the minus. As x
        // and y stay put and w and h count from the centre, the opposite side moves as well.
        case 5:
          // h must be worked out before w changes, since it needs the old ratio: w = 20, h = 10
          // and dX = -10 give h = 30 * 10 / 20 = 15, then w = 30. A zero w has no ratio and would
          // divide by 0.
          if (keep && w != 0) h = (w - dX) * h / w;
          w -= dX;
          break;
        case 6: w -= dX, h += dY; break;
        case 7:
          if (keep && h != 0) w = (h + dY) * w / h;
          h += dY;
          break;
        case 8: w += dX, h += dY; break;
        case 9:
          if (keep && w != 0) h = (w + dX) * h / w;
          w += dX;
          break;
        case 10: w += dX, h -= dY; break;
        case 11:
          if (keep && h != 0) w = (h - dY) * w / h;
          h -= dY;
          break;
      }
      int32_t changed = 0;
      // Or-ing the results, rather than stopping at the first change, makes sure that all four
      // fields are set before the single redraw.
      changed |= uiSetField(fx, x, 1);
      changed |= uiSetField(fy, y, 1);
      changed |= uiSetField(fw, w, 1);
      changed |= uiSetField(fh, h, 1);
      if (changed) vuDrawOverlay(ctx, 0);
    }
  }
  vuDrawOverlay(ctx, 0);
}

namespace {
// The reference or the search box of a tracker: its four fields and channels, the group whose
// opening in the curve editor shows it, and the channel pairs that a move or a resize keys.
struct BoxKind {
  NumericRecord StabTrackerFieldBlock::*x, StabTrackerFieldBlock::*y, StabTrackerFieldBlock::*w,
      StabTrackerFieldBlock::*h;
  ChannelStruct *StabTrackerStruct::*cx, *StabTrackerStruct::*cy, *StabTrackerStruct::*cw, *StabTrackerStruct::*ch;
  ChannelStruct* StabTrackerStruct::*group;
  // Set for the reference box, whose drag also makes the current frame the tracker's default
  // reference frame.
  bool reference;
};
constexpr BoxKind ReferenceBox{&StabTrackerFieldBlock::RefX,      &StabTrackerFieldBlock::RefY,
                               &StabTrackerFieldBlock::RefWidth,  &StabTrackerFieldBlock::RefHeight,
                               &StabTrackerStruct::refX,          &StabTrackerStruct::refY,
                               &StabTrackerStruct::refWidth,      &StabTrackerStruct::refHeight,
                               &StabTrackerStruct::refChannel,    true};
constexpr BoxKind SearchBox{&StabTrackerFieldBlock::TrackX,     &StabTrackerFieldBlock::TrackY,
                            &StabTrackerFieldBlock::TrackWidth, &StabTrackerFieldBlock::TrackHeight,
                            &StabTrackerStruct::trackX,         &StabTrackerStruct::trackY,
                            &StabTrackerStruct::trackWidth,     &StabTrackerStruct::trackHeight,
                            &StabTrackerStruct::trackChannel,   false};

// The first active tracker, going round from the current one, whose box of the kind the
// pointer picks: its index and pick code, or -1.
int32_t pickTracker(StabStruct* ctx, const BoxKind& kind, int32_t* code) {
  // At most four trackers are looked at, as in vuDrawOverlay. The caller has made sure that there
  // is at least one, so the modulo below does not divide by 0.
  const int32_t n = ctx->nbTrackers < 4 ? ctx->nbTrackers : 4;
  for (int32_t k = 0; k < n; ++k) {
    // With four trackers and the current one 2, the order is 2, 3, 0, 1, so where boxes overlap
    // the current tracker wins.
    const int32_t i = (ctx->currentTrack + k) % n;
    if (!ctx->trackers[i].active) continue;
    const StabTrackerFieldBlock& b = StabilizerTrackerFields[size_t(i)];
    const WindowBox r = windowBox((b.*kind.x).FloatValue, (b.*kind.y).FloatValue, (b.*kind.w).FloatValue,
                                  (b.*kind.h).FloatValue);
    // The lower left corner is taken one pixel out to match the outline that vuDrawBox draws.
    if (const int32_t c = vuPickBox(int16_t(r.x0 - 1), int16_t(r.y0 - 1), r.x1, r.y1, PointerX, PointerY)) {
      *code = c;
      return i;
    }
  }
  return -1;
}

// Drags tracker i's box, then stores the fields in its channels and keys them.
void dragBox(StabStruct* ctx, int32_t i, const BoxKind& kind, int32_t code) {
  StabTrackerFieldBlock& b = StabilizerTrackerFields[size_t(i)];
  StabTrackerStruct& t = ctx->trackers[i];
  vuDragBox(&(b.*kind.x), &(b.*kind.y), &(b.*kind.w), &(b.*kind.h), code);
  ChSetValue(t.*kind.cx, (b.*kind.x).FloatValue);
  ChSetValue(t.*kind.cy, (b.*kind.y).FloatValue);
  ChSetValue(t.*kind.cw, (b.*kind.w).FloatValue);
  ChSetValue(t.*kind.ch, (b.*kind.h).FloatValue);
  const float frame = float(ctx->currentFrame);
  if (ctx->autoKey) {
    // Codes below 4 are moves and key the position; the others key both width and height, even
    // when a side handle changed only one of them.
    if (code < 4) {
      ChKey(t.*kind.cx, frame, 1);
      ChKey(t.*kind.cy, frame, 1);
    } else {
      ChKey(t.*kind.cw, frame, 1);
      ChKey(t.*kind.ch, frame, 1);
    }
  }
  if (kind.reference) t.defaultRefFrame = ctx->currentFrame;
  if (StabilizerPage == 5 && !ChGetCollapsed(t.*kind.group)) {
    stDrawEditor(ctx->editor);
    swapbuffers();
  }
}

// Picks a box of the kind and drags it; 1 when one was picked.
bool pickAndDrag(StabStruct* ctx, const BoxKind& kind) {
  int32_t code = 0;
  const int32_t i = pickTracker(ctx, kind, &code);
  if (i < 0) return false;
  dragBox(ctx, i, kind, code);
  return true;
}

// Moves the current tracker's box of the kind when it is active.
void moveCurrent(StabStruct* ctx, const BoxKind& kind) {
  StabTrackerStruct* t = stTrackerOf(ctx, ctx->currentTrack);
  // With code 3 the box follows the pointer from wherever the press was, without having to be hit.
  if (t && t->active && ctx->currentTrack < 4) dragBox(ctx, ctx->currentTrack, kind, 3);
}

// Drags the current tracker's offset in the result view. Unlike dragBox, it stores and keys the
// channels at every step, because each step redraws the result.
void dragOffset(StabStruct* ctx) {
  StabTrackerStruct* t = stTrackerOf(ctx, ctx->currentTrack);
  if (!t || ctx->currentTrack >= 4) return;
  StabTrackerFieldBlock& b = StabilizerTrackerFields[size_t(ctx->currentTrack)];
  float x = b.OffsetX.FloatValue, y = b.OffsetY.FloatValue;
  while (PointerRead()) {
    if (!PointerDeltaX && !PointerDeltaY) {
      PointerIdle();
      continue;
    }
    x += ViewingPointerDeltaX();
    y += ViewingPointerDeltaY();
    gsync();
    // The single | calls uiSetField for both fields; || would skip y whenever x had changed.
    const int32_t changed = uiSetField(&b.OffsetX, x, 0) | uiSetField(&b.OffsetY, y, 0);
    if (!changed) continue;
    ChSetValue(t->offsetX, x);
    ChSetValue(t->offsetY, y);
    if (ctx->autoKey) {
      ChKey(t->offsetX, float(ctx->currentFrame), 1);
      ChKey(t->offsetY, float(ctx->currentFrame), 1);
      if (StabilizerPage == 5 && !ChGetCollapsed(t->offsetChannel)) stDrawEditor(ctx->editor);
    }
    stRedraw(ctx, ctx->currentTrack, ctx->currentFrame, 0);
  }
  // The steps above redraw with 0 in the last place; this closing redraw passes the context's
  // oversampling, and runs even if nothing moved.
  stRedraw(ctx, ctx->currentTrack, ctx->currentFrame, ctx->oversampling);
}
}  // namespace

void vuPointerControl() {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx || ctx->nbTrackers < 1) return;
  // The press itself was read by the dispatcher; its position is the pointer's.
  const int32_t status = KeyboardCheckStatus();
  if (!ViewingInside(PointerX, PointerY)) return;
  // View 3 shows the result, where only the offset can be dragged; the boxes can be dragged only
  // in the other views.
  const bool result = StabilizerView == 3;
  if (status == 1) {
    if (!result && !pickAndDrag(ctx, ReferenceBox)) moveCurrent(ctx, ReferenceBox);
  } else if (status == 4) {
    if (result) dragOffset(ctx);
  } else if (!result) {
    // Any active tracker's search box comes before any reference box, so where the two overlap the
    // search box is taken. Status 1 is the way to reach a reference box lying under it.
    if (!pickAndDrag(ctx, SearchBox) && !pickAndDrag(ctx, ReferenceBox)) moveCurrent(ctx, SearchBox);
  }
}

void vuDrawBox(float x, float y, float w, float h, int32_t colour, int32_t lineStyle) {
  const WindowBox b = windowBox(x, y, w, h);
  color(Colorindex(colour));
  setlinestyle(short(lineStyle));
  rects(Scoord(b.x0 - 1), Scoord(b.y0 - 1), b.x1, b.y1);
  // The line style is GL state that outlasts this call, so it is put back to solid before the
  // handles are drawn.
  setlinestyle(0);
  const int32_t width = b.x1 - b.x0, height = b.y1 - b.y0;
  if (width < HandleLimit || height < HandleLimit) return;
  const int16_t l = int16_t(b.x0 - 1), d = int16_t(b.y0 - 1);
  vuDrawHandle(l, d);
  vuDrawHandle(l, b.y1);
  vuDrawHandle(b.x1, d);
  vuDrawHandle(b.x1, b.y1);
  if (width >= MiddleLimit) {
    vuDrawHandle(b.cx, d);
    vuDrawHandle(b.cx, b.y1);
  }
  if (height >= MiddleLimit) {
    vuDrawHandle(l, b.cy);
    vuDrawHandle(b.x1, b.cy);
  }
  // Two lines of three pixels cross at the centre; boxes too small for handles have returned
  // before this.
  rect(Coord(b.cx - 1), Coord(b.cy), Coord(b.cx + 1), Coord(b.cy));
  rect(Coord(b.cx), Coord(b.cy - 1), Coord(b.cx), Coord(b.cy + 1));
}

void vuDrawHandle(int16_t x, int16_t y) { rects(Scoord(x - 1), Scoord(y - 1), Scoord(x + 1), Scoord(y + 1)); }

// Wipes the pop-up planes and draws every box and path anew, leaving the image in the normal
// planes untouched. A nonzero atFound puts the search boxes where the tracker found its match on
// the current frame instead of at their fields.
void vuDrawOverlay(StabStruct* ctx, int32_t atFound) {
  drawmode(PUPDRAW);
  color(0);
  gsync();
  clear();
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  const int32_t n = ctx ? (ctx->nbTrackers < 4 ? ctx->nbTrackers : 4) : 0;
  for (int32_t i = 0; i < n; ++i) {
    StabTrackerStruct& t = ctx->trackers[i];
    const StabTrackerFieldBlock& b = StabilizerTrackerFields[size_t(i)];
    const int32_t colour = vuBoxColour(ctx, i);
    // An inactive tracker's box is still drawn while its channel group is open.
    if (t.active || !ChGetCollapsed(t.refChannel))
      vuDrawBox(b.RefX.FloatValue, b.RefY.FloatValue, b.RefWidth.FloatValue, b.RefHeight.FloatValue, colour, 0);
    if (!t.active && ChGetCollapsed(t.shiftChannel)) continue;
    float x = b.TrackX.FloatValue, y = b.TrackY.FloatValue;
    if (atFound) {
      x = stGetFoundX(ctx, i, ctx->currentFrame);
      y = stGetFoundY(ctx, i, ctx->currentFrame);
    }
    vuDrawBox(x, y, b.TrackWidth.FloatValue, b.TrackHeight.FloatValue, colour, 2);
    if (!ctx->showPath || ChGetSize(t.shiftX) < 1) continue;
    // The points are gathered first because they are used twice, for the line and then for the
    // square marking each key.
    std::vector<std::array<short, 2>> points;
    float k = 0;
    while (ChNextKey(t.shiftX, k, &k)) {
      // Only keys on the clip's frames are drawn (frame scaling may put some far outside).
      if (k < 1.0f) continue;
      if (k > float(ctx->nbFrames)) break;
      int16_t wx = 0, wy = 0;
      // A key between frames is placed by the frame before it, as the cast truncates; the 0.5 aims
      // at the middle of the pixel.
      ViewingImageToWindow(stGetTrackedX(ctx, i, int32_t(k)) + 0.5f, stGetTrackedY(ctx, i, int32_t(k)) + 0.5f, &wx, &wy);
      points.push_back({wx, wy});
    }
    color(Colorindex(colour));
    bgnline();
    for (const auto& p : points) v2s(p.data());
    endline();
    for (const auto& p : points) rects(Scoord(p[0] - 2), Scoord(p[1] - 2), Scoord(p[0] + 2), Scoord(p[1] + 2));
  }
  // Without this, later drawing would still go to the pop-up planes.
  drawmode(NORMALDRAW);
  GraphicsScreen();
}

void vuClearOverlay() {
  drawmode(PUPDRAW);
  ViewingGraphicsFrameMask();
  color(0);
  clear();
  drawmode(NORMALDRAW);
}

// ---- time line ----

int16_t uiTimeLineMarker(int16_t left, int16_t width, int32_t frame, int32_t frames) {
  // A clip of one frame has no length to divide: its marker stands at the left.
  if (frames <= 1) return left;
  // The division is done in float, as whole numbers would give 0 for all but the last frame. With
  // left 10, width 103 and 11 frames, frame 6 stands at 10 + 0.5 * 100 = 60 and frame 11 at 110.
  return int16_t(left + float(frame - 1) / float(frames - 1) * float(width - 3));
}

void uiTimeLineDisplay() {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx || !MenuItem) return;
  const int16_t x = uiTimeLineMarker(MenuItem->ScreenX, MenuItem->Width, ctx->currentFrame, ctx->nbFrames);
  // The item's colour for its state, as the menu draws its buttons.
  cpack(MenuColors[MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor].Display);
  rectfs(x, MenuItem->ScreenY, int16_t(x + 4), int16_t(MenuItem->ScreenY + MenuItem->Height - 1));
}

void uiTimeLinePick() {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx || !PickItem) return;
  // While the pointer is held, the viewer draws through uiScrubDisplay; the usual display function
  // must be put back after the loop.
  ViewingSetDisplayFunction(uiScrubDisplay);
  while (PointerRead()) {
    const int32_t width = PickItem->Width > 0 ? PickItem->Width : 1;
    // With 101 frames and a width of 200, a pointer 50 pixels in gives 100 * 50 / 200 + 1 = frame
    // 26. A pointer dragged past either end is held to the first or last frame below.
    int32_t frame = int32_t(float(ctx->nbFrames - 1) * float(PointerX - PickItem->ScreenX) / float(width)) + 1;
    if (frame < 1) frame = 1;
    if (frame > ctx->nbFrames) frame = ctx->nbFrames;
    // Several pixels can fall on one frame, so nothing is loaded or drawn until the frame changes.
    if (frame == ctx->currentFrame) {
      PointerIdle();
      continue;
    }
    // The frame is set before ViewingDraw because uiScrubDisplay takes it from the context.
    ctx->currentFrame = frame;
    StabilizerFrameField.Value = frame;
    MenuUpdate(&StabilizerFrameField, 0);
    ViewingDraw(1);
  }
  ViewingSetDisplayFunction(stViewerDisplay);
  // Called even when the frame did not change, to end the scrub with the full frame change in
  // place of the scrub display.
  uiSetFrame(ctx, ctx->currentFrame);
}

void uiScrubDisplay() {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx) return;
  // The frame goes into the second image's buffer, which is then written to the viewer; the
  // overlay has to follow, as its boxes belong to the new frame.
  stLoadTrackedFrame(ctx, ctx->currentFrame, ctx->image[1].buffer);
  if (ctx->image[1].buffer) ViewingRectWriteBuffer(ctx->image[1].buffer, 0, 24);
  uiRefresh(ctx, ctx->currentFrame, 1);
  vuDrawOverlay(ctx, 0);
  CeSetCurrentFrame(ctx->editor, float(ctx->currentFrame));
  if (StabilizerPage == 5) stDrawEditor(ctx->editor);
}
