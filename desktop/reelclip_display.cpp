// Reel layout and drawing: each shown reel is a strip of frame cells along its long axis,
// drawn off screen in the z-buffer planes and copied into view. Frame f of clip c lies at
// P(c, f) = Scroll - (spans of the clips before c) - T * f, so the reel's first frame has
// the highest position; the strip wraps round at both ends.
#include <algorithm>

#include "desktop/desktop.h"
#include "model/clip.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "zevezazave/frameGeometry.h"

// Starts at 1, so the first ReelRedrawChanged takes the ReelDisplayAll path, which draws the
// drawable reels and sets it back to 0. ResetReelPositions raises it again after a layout change.
int32_t ReelReDraw = 1;
// Clip at each reel's centre before a layout change, with -1 for nothing to put back.
// ChangeReelMenu fills these three arrays together and ResetReelPositions reads them, so a frame
// or position counts only where the clip is not -1.
int16_t ChangeReelClip[ReelCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                     -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int32_t ChangeReelFrame[ReelCount];
int32_t ChangeReelPosition[ReelCount];

namespace {

constexpr uint32_t ColourPlanes = 0xFFFFFF;
constexpr int32_t HorizontalOverhang = 30;  // a cell partly past the right edge is still drawn

bool validReel(int16_t reel) { return reel >= 0 && reel < ReelCount; }

// Along-axis sums run in 64 bits: a reel's clips may hold up to 2^31 frames each.
int64_t spansBefore(int16_t reel, int16_t clip) {
  // Passing ClipCount as the clip gives the length of the whole strip, which applyStartWrap and
  // the two centring steps depend on.
  int64_t sum = 0;
  for (int16_t c = 0; c < clip; ++c) sum += ReelClipSpan(reel, c);
  return sum;
}

// With Scroll 709, step 205 and a first clip spanning 715, frame 2 of clip 0 lies at 709 - 410 =
// 299 and frame 0 of clip 1 at -6.
int64_t position(int16_t reel, int16_t clip, int32_t frame) {
  return Reel[reel].Scroll - spansBefore(reel, clip) - int64_t(ReelFrameStep(reel)) * frame;
}

// The reel's far (low) and near (high) edges along its axis.
int32_t farEdge(const ReelRecord& r) { return r.Vertical ? r.Y1 : r.X1; }
int32_t nearEdge(const ReelRecord& r) { return r.Vertical ? r.Y2 : r.X2; }

// Once the first frame has wholly passed the far edge, the end of the strip is brought in at the
// near edge. Taking the last frame's own offset from the new Scroll leaves it at nearEdge - 1, the
// highest position that drawStrip still draws on a vertical reel.
void applyStartWrap(int16_t reel) {
  ReelRecord& r = Reel[reel];
  const int32_t s = ReelFrameSize(reel);
  if (r.Scroll > farEdge(r) - s) return;
  r.Scroll = ReelClampPosition(nearEdge(r) - r.ClipGap - s - r.FrameGap - 1 + spansBefore(reel, r.ClipCount));
}

void drawCell(int16_t reel, int16_t clip, int32_t place, int32_t p) {
  const ReelRecord& r = Reel[reel];
  ClipStruct* rec = Clip[reel][clip];
  // `place` counts cells along the strip and `index` counts frames in the clip. They differ while
  // the soft-edit menu is on: in a clip of 10 frames, place 0 then shows frame 9.
  const int32_t index = SoftEditMenuEnabled ? rec->Frames - place - 1 : place;
  auto draw = ShellNeighbours.FramesKelmariDisplay;
  if (!draw) return;
  if (r.Vertical) draw(rec, index, reel, 1, r.Scale, r.X1, int16_t(p), 0, 0);
  else draw(rec, index, reel, 0, r.Scale, int16_t(p), r.Y1, 0, 0);
}

// Draws the cells that meet [lo, hi] along the axis and returns how many cells lie on the
// reel at all; a source clip's edit marks are cleared the first time a horizontal reel
// reaches it.
int32_t drawStrip(int16_t reel, int32_t lo, int32_t hi) {
  ReelRecord& r = Reel[reel];
  const int32_t s = ReelFrameSize(reel);
  const int32_t limit = r.Vertical ? r.Y2 : r.X2 + HorizontalOverhang;
  int32_t shown = 0;
  for (int16_t c = 0; c < r.ClipCount; ++c) {
    ClipStruct* rec = Clip[reel][c];
    bool reached = false;
    for (int32_t f = 0; f < rec->Frames; ++f) {
      const int64_t p = position(reel, c, f);
      // Positions only fall as the walk goes on, so the first cell wholly past the far edge ends
      // it for the later clips too.
      if (p < farEdge(r) - s) return shown;
      if (p >= limit) continue;
      // ClipClearEditMarks returns 0 for clips that are not sources, so their flag stays unset and
      // they are asked again on the next draw. `reached` limits the question to once per clip in
      // one call.
      if (!r.Vertical && !reached && !(rec->Display & ClipDisplayMarksCleared) && ClipClearEditMarks(rec))
        rec->Display |= ClipDisplayMarksCleared;
      reached = true;
      // Counted before the test against lo and hi: ReelMove draws a narrow band but must learn
      // whether the reel as a whole has run empty.
      ++shown;
      if (p + s > lo && p <= hi) drawCell(reel, c, f, int32_t(p));
    }
  }
  return shown;
}

void reelMask(const ReelRecord& r) { scrmask(r.X1, r.X2, r.Y1, r.Y2); }

// The menu background, as around the frames of a reel drawn with the whole screen.
void clearRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  cpack(MenuColors[0].Display);
  rectfi(x1, y1, x2, y2);
}

// ReelDisplayInit sets FrameWidth to 0 when the proxy has no size, so such a reel is laid out but
// not drawn.
bool drawable(int16_t reel) {
  return validReel(reel) && Reel[reel].Visible && Reel[reel].FrameWidth != 0;
}

// Pair each call with onScreen, or later drawing still goes to the z-buffer planes. The mask is
// opened to the whole screen so that a clip rectangle left by earlier drawing cannot cut the
// clear. onScreen leaves the write mask at the colour planes; copyIntoView opens it fully again.
void offScreen() {
  zdraw(TRUE);
  frontbuffer(FALSE);
  backbuffer(FALSE);
  wmpack(ColourPlanes);
  GraphicsScreenMask();
}

void onScreen() {
  zdraw(FALSE);
  backbuffer(TRUE);
}

// Where each reel's picture lies in the off-screen image. A menu that shows fewer reels, or
// shows them elsewhere, leaves the old pictures there; they are cleared before the image is
// next copied into view, so that they do not show through the new menu.
struct Held {
  bool held = false;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
Held InImage[ReelCount];

// The rectangle is copied because the next ReelDisplayInit overwrites the reel's own, and the old
// place is still needed for clearing.
void hold(int16_t reel) {
  const ReelRecord& r = Reel[reel];
  InImage[reel] = {true, r.X1, r.Y1, r.X2, r.Y2};
}

bool heldAsLaidOut(const Held& h, const ReelRecord& r) {
  return h.held && h.x1 == r.X1 && h.y1 == r.Y1 && h.x2 == r.X2 && h.y2 == r.Y2;
}

// Edges are inclusive: rectangles spanning 0 to 99 and 99 to 199 meet, while 0 to 99 and 100 to
// 199 do not.
bool meets(const Held& h, const ReelRecord& r) {
  return h.x1 <= r.X2 && r.X1 <= h.x2 && h.y1 <= r.Y2 && r.Y1 <= h.y2;
}

void copyIntoView(const ReelRecord& r, bool swap) {
  // The copy is weighted by the alpha already in the destination, so pixels with full alpha there
  // keep their picture. The colour-only write mask keeps the copy from changing that alpha.
  if (GraphicsAlpha) blendfunction(BF_MDA, BF_DA);
  readsource(SRC_ZBUFFER);
  wmpack(ColourPlanes);
  rectcopy(r.X1, r.Y1, r.X2, r.Y2, r.X1, r.Y1);
  wmpack(0xFFFFFFFF);
  if (GraphicsAlpha) blendfunction(BF_ONE, BF_ZERO);
  // Without a swap the picture waits in the back buffer. The loops that call ReelMove swap for
  // themselves, once per step.
  if (!swap) {
    readsource(SRC_AUTO);
    return;
  }
  swapbuffers();
  readsource(SRC_FRONT);
  // After the swap the back buffer holds an older picture. Copying the front into it makes both
  // agree, so the next swap does not bring the old reel back.
  rectcopy(r.X1, r.Y1, r.X2, r.Y2, r.X1, r.Y1);
}

}  // namespace

int32_t ReelFrameSize(int16_t reel) { return Reel[reel].Vertical ? Reel[reel].FrameHeight : Reel[reel].FrameWidth; }
int32_t ReelFrameStep(int16_t reel) { return ReelFrameSize(reel) + Reel[reel].FrameGap; }
// The gap belongs to the clip even when it has no frames. Three frames at step 205 with a gap of
// 100 span 715.
int64_t ReelClipSpan(int16_t reel, int16_t clip) {
  return int64_t(ReelFrameStep(reel)) * Clip[reel][clip]->Frames + Reel[reel].ClipGap;
}
// Saturates at the 32-bit limits; a plain cast could turn a far position into one on the other
// side of the reel.
int32_t ReelClampPosition(int64_t position) { return int32_t(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX)); }

// Lays out the reel that the current MenuItem names by its choice value. An item without a
// function or with a value out of range changes nothing.
void ReelDisplayInit() {
  if (!MenuItem || !MenuItem->Function) return;
  const int32_t n = MenuChoiceValue(MenuItem);
  if (n < 0 || n >= ReelCount) return;
  ReelRecord& r = Reel[n];
  const int32_t* aspectOn = ShellNeighbours.ProxyAspectEnable;
  const float a = aspectOn && *aspectOn ? GraphicsPixelAspectRatio : 1.0f;
  r.Visible = r.DefaultVisible;
  r.X1 = MenuItem->ScreenX;
  r.Y1 = MenuItem->ScreenY;
  r.X2 = int16_t(MenuItem->ScreenX + MenuItem->Width - 1);
  r.Y2 = int16_t(MenuItem->ScreenY + MenuItem->Height - 1);
  // Leaves before the scale divides by the proxy size. Visible and the rectangle are already set,
  // but the zero frame size stops drawing.
  if (ProxyWidth <= 0 || ProxyHeight <= 0) {
    r.FrameWidth = r.FrameHeight = 0;
    return;
  }
  // A wide item makes a horizontal reel; a square one counts as vertical.
  if (MenuItem->Height < MenuItem->Width) {
    // Done before the scale is taken, so the frames are fitted to the height that remains.
    if (!GraphicsAlpha) r.Y1 = int16_t(r.Y1 + 13);
    r.Vertical = 0;
    r.Scale = float(r.Y2 - r.Y1 + 1) / float(ProxyHeight);
    // For a reel from 0 to 799 across and 100 high, with a 200 by 100 proxy and aspect 1, the
    // scale is 1 and w is 200. The centre is 399, so Home is 299, ClipGap 100 and FrameGap 5,
    // giving a step of 205.
    const float w = r.Scale * float(ProxyWidth) * a;
    const int32_t c = (r.X1 + r.X2) / 2;
    r.Home = int16_t(float(c) - w / 2);
    r.ClipGap = int16_t(w * 0.5f);
    r.FrameGap = int16_t(w / 40);
  } else {
    r.Vertical = 1;
    // Dividing by the aspect here cancels the factor applied to the width below, so a frame fills
    // the reel's breadth.
    r.Scale = float(r.X2 - r.X1 + 1) / (float(ProxyWidth) * a);
    const float h = r.Scale * float(ProxyHeight);
    const int32_t c = (r.Y1 + r.Y2) / 2;
    r.Home = int16_t(float(c) - h / 2);
    r.ClipGap = int16_t(h * 0.25f);
    r.FrameGap = int16_t(h / 40);
  }
  const int16_t w = int16_t(r.Scale * float(ProxyWidth) * a), h = int16_t(r.Scale * float(ProxyHeight));
  // The kept cell image is of the old size: the frame it holds must be read again.
  if (w != r.FrameWidth || h != r.FrameHeight)
    if (auto* proxy = ShellNeighbours.CurrentKelmariProxy) *proxy = -1;
  // Stored only after the comparison above, which needs the sizes of the previous layout.
  r.FrameWidth = w;
  r.FrameHeight = h;
}

void ReelReset() {
  for (ReelRecord& r : Reel) r.Visible = 0;
}

// There is one saved level: a second push before the pop would save the cleared flags, and the pop
// would then show no reels.
void ReelPushReset() {
  for (ReelRecord& r : Reel) r.SavedVisible = r.Visible;
  ReelReset();
}

void ReelPopReset() {
  for (ReelRecord& r : Reel) r.Visible = r.SavedVisible;
}

int32_t ReelsVisible() {
  for (const ReelRecord& r : Reel)
    if (r.Visible) return 1;
  return 0;
}

// Takes effect at the next ReelDisplayInit, which copies the default into Visible.
void ReelSetDefaultVisibility(int16_t reel, int32_t value) {
  if (validReel(reel)) Reel[reel].DefaultVisible = value;
}

void ReelDisplayDirty(int16_t reel) {
  if (validReel(reel)) Reel[reel].Dirty = 1;
}

// Into an image cleared beforehand (the reel-redraw pass of the screen).
void ReelDisplayAll() {
  for (int16_t r = 0; r < ReelCount; ++r) {
    // The image was cleared as a whole, so old rectangles are forgotten first and only the reels
    // drawn now are recorded.
    InImage[r].held = false;
    if (!drawable(r)) continue;
    ReelDisplay(r);
    hold(r);
  }
  ReelReDraw = 0;
}

void ReelRedrawChanged() {
  if (ReelReDraw) {
    ReelDisplayAll();
    return;
  }
  // Two passes are needed. Clearing a stale rectangle may wipe part of a reel that has not
  // changed, so the clears all come first and the reels they touched are redrawn afterwards; in
  // one pass a later clear could damage a reel just drawn.
  Held cleared[ReelCount];
  int n = 0;
  for (int16_t r = 0; r < ReelCount; ++r) {
    Held& h = InImage[r];
    if (!h.held || (drawable(r) && heldAsLaidOut(h, Reel[r]))) continue;
    offScreen();
    clearRect(h.x1, h.y1, h.x2, h.y2);
    onScreen();
    h.held = false;
    cleared[n++] = h;
  }
  for (int16_t r = 0; r < ReelCount; ++r) {
    if (!drawable(r)) continue;
    bool under = false;
    for (int i = 0; i < n && !under; ++i) under = meets(cleared[i], Reel[r]);
    if (Reel[r].Dirty || !InImage[r].held || under) ReelUpdate(r);
  }
}

// Draws into whatever buffer is current and neither clears nor copies. ReelUpdate adds the
// clearing, and ReelUpdateDisplay also the copy into view.
void ReelDisplay(int16_t reel) {
  if (!drawable(reel)) return;
  ReelRecord& r = Reel[reel];
  r.Dirty = 0;
  for (int16_t c = 0; c < r.ClipCount; ++c)
    if (Clip[reel][c]->Frames == 0) {
      // The walk stops after this call because the clip table it was reading may have changed.
      ReelRemoveEmptyClips();
      break;
    }
  if (r.ClipCount == 0) return;
  applyStartWrap(reel);
  reelMask(r);
  const int32_t everything = 1 << 30;
  // No cell on the reel means the strip has run off the near end, so it starts again with only the
  // last pixel of its first frame showing. With a far edge of 0 and frames of 200, Scroll becomes
  // -199, one above the value at which applyStartWrap would send it back.
  if (drawStrip(reel, -everything, everything) == 0) {
    r.Scroll = farEdge(r) - ReelFrameSize(reel) + 1;
    drawStrip(reel, -everything, everything);
  }
  GraphicsScreenMask();
}

// Renews the off-screen picture only; nothing changes in view until it is copied.
void ReelUpdate(int16_t reel) {
  if (!drawable(reel)) return;
  const ReelRecord& r = Reel[reel];
  offScreen();
  clearRect(r.X1, r.Y1, r.X2, r.Y2);
  ReelDisplay(reel);
  hold(reel);
  onScreen();
}

void ReelBlank(int16_t reel) {
  if (!drawable(reel)) return;
  const ReelRecord& r = Reel[reel];
  offScreen();
  clearRect(r.X1, r.Y1, r.X2, r.Y2);
  // Forgetting the picture makes ReelRedrawChanged draw this reel again. If the held picture lies
  // elsewhere it stays recorded, so that its old place still gets cleared.
  if (heldAsLaidOut(InImage[reel], r)) InImage[reel].held = false;
  onScreen();
}

void ReelUpdateDisplay(int16_t reel) {
  if (!drawable(reel)) return;
  ReelUpdate(reel);
  copyIntoView(Reel[reel], true);
}

// Moves by at most one frame step and returns the distance really moved, so a caller with a longer
// way to go must call again. At step 205, a delta of 500 takes calls of 205, 205 and 90.
int32_t ReelMove(int16_t reel, int32_t delta) {
  if (!validReel(reel) || Reel[reel].ClipCount == 0 || delta == 0) return 0;
  ReelRecord& r = Reel[reel];
  const int32_t t = ReelFrameStep(reel);
  // At a saturated Scroll the strip moves only as far as Scroll can go.
  delta = ReelClampPosition(int64_t(r.Scroll) + std::clamp(delta, -t, t)) - r.Scroll;
  r.Scroll += delta;
  // Wrapping comes before any drawing, so that the end of the strip already appears in the band
  // uncovered at the near edge.
  applyStartWrap(reel);
  if (!drawable(reel)) return delta;
  offScreen();
  // The picture moves with the strip; only the uncovered strip is drawn again.
  const int32_t length = nearEdge(r) - farEdge(r) + 1;
  const int32_t moved = std::min(std::abs(delta), length);
  int32_t lo, hi;
  readsource(SRC_ZBUFFER);
  if (r.Vertical) {
    if (delta > 0) rectcopy(r.X1, r.Y1, r.X2, Screencoord(r.Y2 - moved), r.X1, Screencoord(r.Y1 + moved));
    else rectcopy(r.X1, Screencoord(r.Y1 + moved), r.X2, r.Y2, r.X1, r.Y1);
  } else {
    if (delta > 0) rectcopy(r.X1, r.Y1, Screencoord(r.X2 - moved), r.Y2, Screencoord(r.X1 + moved), r.Y1);
    else rectcopy(Screencoord(r.X1 + moved), r.Y1, r.X2, r.Y2, r.X1, r.Y1);
  }
  readsource(SRC_AUTO);
  // On a reel from 0 to 799, a delta of 205 copies 0 to 594 up to 205 to 799 and leaves 0 to 204
  // to be drawn.
  if (delta > 0) {
    lo = farEdge(r);
    hi = farEdge(r) + moved - 1;
  } else {
    lo = nearEdge(r) - moved + 1;
    hi = nearEdge(r);
  }
  // The mask is narrowed to the band because a cell that straddles its border would otherwise be
  // painted over the picture just moved.
  if (r.Vertical) {
    clearRect(r.X1, lo, r.X2, hi);
    scrmask(r.X1, r.X2, Screencoord(lo), Screencoord(hi));
  } else {
    clearRect(lo, r.Y1, hi, r.Y2);
    scrmask(Screencoord(lo), Screencoord(hi), r.Y1, r.Y2);
  }
  const int32_t shown = drawStrip(reel, lo, hi);
  GraphicsScreenMask();
  // The mask is already wide again here, so the whole reel can be cleared before it starts over
  // from its first frame.
  if (shown == 0) {
    r.Scroll = farEdge(r) - ReelFrameSize(reel) + 1;
    clearRect(r.X1, r.Y1, r.X2, r.Y2);
    ReelDisplay(reel);
  }
  onScreen();
  copyIntoView(r, false);
  return delta;
}

// ---- Positions and centres ---------------------------------------------------------------

namespace {
// Clip index clamped to the last clip and frame clamped to `last` frames of that clip.
void clampPlace(int16_t reel, int16_t* clip, int32_t* frame, int32_t lastOffset) {
  // The reel must hold at least one clip. A negative clip index also goes to the last clip.
  const ReelRecord& r = Reel[reel];
  if (*clip >= r.ClipCount || *clip < 0) *clip = int16_t(r.ClipCount - 1);
  // An offset of 1 stops at the last frame, while 0 also allows the place just after it. For an
  // empty clip `last` may be -1, so the lower bound is applied second.
  const int32_t last = Clip[reel][*clip]->Frames - lastOffset;
  if (*frame > last) *frame = last;
  if (*frame < 0) *frame = 0;
}
}  // namespace

int32_t ClipFrameOnScreen(int16_t reel, int16_t clip, int32_t frame) {
  if (!validReel(reel) || Reel[reel].ClipCount == 0) return 0;
  clampPlace(reel, &clip, &frame, 0);
  const ReelRecord& r = Reel[reel];
  const int64_t p = position(reel, clip, frame);
  const int32_t s = ReelFrameSize(reel);
  // The cell must lie strictly inside. On a reel from 0 to 799 with frames of 200, positions 1 to
  // 598 count.
  return r.Vertical ? (p + s < r.Y2 && r.Y1 < p) : (p + s < r.X2 && r.X1 < p);
}

int32_t ClipGetFramePosition(int16_t reel, int16_t clip, int32_t frame) {
  if (!validReel(reel)) return 0;
  if (Reel[reel].ClipCount == 0) return Reel[reel].Home;
  clampPlace(reel, &clip, &frame, 1);
  return ReelClampPosition(position(reel, clip, frame));
}

void ClipSetFramePosition(int16_t reel, int16_t clip, int32_t frame, int32_t at) {
  if (!validReel(reel) || Reel[reel].ClipCount == 0 || clip < 0 || clip >= Reel[reel].ClipCount) return;
  clampPlace(reel, &clip, &frame, 1);
  // This inverts position(): to put frame 2 of the first clip at 299 with step 205, Scroll becomes
  // 299 + 410 = 709. The reel is marked dirty, not drawn.
  Reel[reel].Scroll = ReelClampPosition(at + spansBefore(reel, clip) + int64_t(ReelFrameStep(reel)) * frame);
  Reel[reel].Dirty = 1;
}

// Answers through DestinationClip and DestinationFrame, so a caller that needs their old values
// must save them.
void ReelFindCenterClip(int16_t reel) {
  if (!validReel(reel)) return;
  const ReelRecord& r = Reel[reel];
  if (r.ClipCount == 0) {
    DestinationClip = -1;
    return;
  }
  const int32_t s = ReelFrameSize(reel), t = ReelFrameStep(reel);
  if (r.Scroll < r.Home - s) {
    DestinationClip = 0;
    DestinationFrame = 0;
    return;
  }
  int64_t p = r.Scroll;
  for (int16_t c = 0; c < r.ClipCount; ++c) {
    const int32_t frames = Clip[reel][c]->Frames;
    p -= r.ClipGap;
    for (int32_t f = 0; f < frames; ++f) {
      p -= t;
      // With Home 299, frames of 200, step 205, a gap of 100 and Scroll 709, p runs 404, 199, -6.
      // The first value below 99 belongs to frame 2, which stands at 299.
      if (p < r.Home - s) {
        DestinationClip = c;
        DestinationFrame = SoftEditMenuEnabled ? frames - 1 - f : f;
        return;
      }
    }
  }
  DestinationClip = int16_t(r.ClipCount - 1);
  DestinationFrame = SoftEditMenuEnabled ? 0 : std::max(Clip[reel][DestinationClip]->Frames - 1, 0);
}

// Finds the last frame whose position is at or above Home. On 0 the outputs are left untouched,
// and ReelNavigateTransition relies on that. The frame is a place along the strip, not mirrored
// for soft edit.
int32_t GetCenterClipAndFrame(int16_t reel, int16_t* clip, int32_t* frame) {
  if (!validReel(reel)) return 0;
  const ReelRecord& r = Reel[reel];
  if (r.ClipCount == 0 || r.Scroll < r.Home) return 0;
  int64_t p = r.Scroll;
  int16_t c = 0;
  while (c < r.ClipCount && p - ReelClipSpan(reel, c) >= r.Home) p -= ReelClipSpan(reel, c++);
  if (c >= r.ClipCount) return 0;
  const int64_t t = ReelFrameStep(reel);
  const int32_t frames = Clip[reel][c]->Frames;
  // Stopping at frames - 1 makes the gap after a clip count as its last frame.
  int32_t f = 0;
  while (f < frames - 1 && p - t * (f + 1) >= r.Home) ++f;
  *clip = c;
  *frame = f;
  return 1;
}

void CenterNextClip(int16_t reel) {
  if (!validReel(reel) || Reel[reel].ClipCount == 0) return;
  ReelRecord& r = Reel[reel];
  int16_t target = 0;
  if (r.Scroll >= r.Home) {
    int64_t p = r.Scroll;
    int16_t c = 0;
    while (c < r.ClipCount && p - ReelClipSpan(reel, c) >= r.Home) p -= ReelClipSpan(reel, c++);
    // The end of the strip is a stop of its own: c + 1 may equal ClipCount, which puts the end at
    // Home. With two clips the stops run 0, 1, end, 0.
    target = c >= r.ClipCount ? 0 : int16_t(c + 1);
  }
  r.Scroll = ReelClampPosition(r.Home + spansBefore(reel, target));
  r.Dirty = 1;
  ReelUpdateDisplay(reel);
}

void CenterPreviousClip(int16_t reel) {
  if (!validReel(reel) || Reel[reel].ClipCount == 0) return;
  ReelRecord& r = Reel[reel];
  int16_t target = r.ClipCount;
  if (r.Scroll > r.Home) {
    int64_t p = r.Scroll;
    for (int16_t c = 0; c < r.ClipCount; ++c) {
      p -= ReelClipSpan(reel, c);
      // In the middle of a clip this returns to that clip's start. Exactly at its start p equals
      // Home one clip earlier, so the previous clip is chosen. At or before the first clip the
      // target stays at the end stop.
      if (p <= r.Home) {
        target = c;
        break;
      }
    }
  }
  r.Scroll = ReelClampPosition(r.Home + spansBefore(reel, target));
  r.Dirty = 1;
  ReelUpdateDisplay(reel);
}

// ---- Pick marks --------------------------------------------------------------------------

namespace {
// Redraws the label of one cell where it stands; true when it is on screen.
bool redrawLabel(int16_t reel, int16_t clip, int32_t frame) {
  const ReelRecord& r = Reel[reel];
  ClipStruct* rec = Clip[reel][clip];
  // The caller gives a frame index, which is turned into its place along the strip before the
  // position is taken.
  const int32_t place = SoftEditMenuEnabled ? rec->Frames - frame - 1 : frame;
  const int64_t p = position(reel, clip, place);
  const int32_t s = ReelFrameSize(reel);
  if (p + s <= farEdge(r) || p > nearEdge(r)) return false;
  if (auto label = ShellNeighbours.FramesKelmariNumberDisplay) {
    reelMask(r);
    if (r.Vertical) label(rec, frame, reel, 1, r.X1, int16_t(p), r.FrameWidth, r.FrameHeight, 0, 0);
    else label(rec, frame, reel, 0, int16_t(p), r.Y1, r.FrameWidth, r.FrameHeight, 0, 0);
    GraphicsScreenMask();
  }
  return true;
}
}  // namespace

void ReelDisplaySelectedFrames(int16_t reel) {
  if (!drawable(reel)) return;
  for (int16_t c = 0; c < Reel[reel].ClipCount; ++c) {
    ClipStruct* rec = Clip[reel][c];
    for (int32_t f = 0; f < rec->Frames; ++f)
      if (rec->Frame[f].State & FrameFlagPicked) redrawLabel(reel, c, f);
  }
}

int32_t ReelClearSelectedFrames(int16_t reel) {
  if (!validReel(reel)) return 0;
  int32_t redrawn = 0;
  for (int16_t c = 0; c < Reel[reel].ClipCount; ++c) {
    ClipStruct* rec = Clip[reel][c];
    for (int32_t f = 0; f < rec->Frames; ++f) {
      if (!(rec->Frame[f].State & FrameFlagPicked)) continue;
      // The mark goes before the redraw, so the label drawer is handed the frame without it. Marks
      // are cleared on hidden reels and off-screen frames too.
      rec->Frame[f].State &= ~FrameFlagPicked;
      if (drawable(reel) && redrawLabel(reel, c, f)) redrawn = 1;
    }
  }
  return redrawn;
}

// ---- Layout changes ----------------------------------------------------------------------

// Finding each reel's centre goes through the destination role's clip and frame; the
// destination the operator picked is kept across it.
void ChangeReelMenu() {
  const int16_t clip = DestinationClip;
  const int32_t frame = DestinationFrame;
  for (int16_t r = 0; r < ReelDesktopCount; ++r) {
    ReelFindCenterClip(r);
    ChangeReelClip[r] = Reel[r].ClipCount ? DestinationClip : -1;
    ChangeReelFrame[r] = DestinationFrame;
    if (ChangeReelClip[r] != -1) ChangeReelPosition[r] = ClipGetFramePosition(r, DestinationClip, DestinationFrame);
  }
  DestinationClip = clip;
  DestinationFrame = frame;
}

// Scroll is worked out afresh from the frame and its pixel position, because an old Scroll fits
// only the old step. To keep frame 2 at 299, step 205 needs Scroll 709 but step 105 needs 509.
void ResetReelPositions() {
  ReelReDraw = 1;
  if (auto* proxy = ShellNeighbours.CurrentKelmariProxy) *proxy = -1;
  for (int16_t r = 0; r < ReelDesktopCount; ++r)
    if (ChangeReelClip[r] != -1) ClipSetFramePosition(r, ChangeReelClip[r], ChangeReelFrame[r], ChangeReelPosition[r]);
  MenuDisplay();
}

int32_t ClipClearEditMarks(ClipStruct* clip) {
  if (!clip || !clip->SoftClip || !objIsA(clip->SoftClip, ClassIdMoVSource)) return 0;
  for (int32_t f = 0; f < clip->Frames; ++f) {
    // Clears bits 5 to 10, among them the 0x20, 0x40 and 0x80 bits at which transition navigation
    // stops.
    clip->Frame[f].State &= 0xF81F;
    clip->Frame[f].TransitionLength = 0;
  }
  return 1;
}
