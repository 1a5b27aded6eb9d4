// Windows: rectangles of the one screen, each with its own drawing state and configuration
// (RGB or colour map, single or double buffer). They share the screen's planes; a window's
// drawing is clipped to its rectangle, and swapbuffers exchanges its rectangle of the front
// and back planes.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/irisgl/glapi.h"
#include "platform/irisgl/internal.h"

namespace irisgl::detail {

namespace {

// ownerId derives a window's stencil id from its position here, so any change of order, size or
// place has to be followed by ownershipChanged. The windows are held by pointer, so rotating or
// growing the vector leaves currentWindow valid.
std::vector<std::unique_ptr<Window>> windows;  // bottom to top
// Borrowed from the list, or null. The push and pop calls rotate at its position without checking
// the search result, so it must point at a listed window whenever it is set.
Window* currentWindow = nullptr;
// Starts at 1 because winget returns 0 for "no window" and swinopen takes a parent of 0 or less as
// none.
int32_t nextGid = 1;
// One-shot preferences for the next winopen. A position and a size exclude each other: setting
// either one clears the other.
bool havePref = false;
int prefX1 = 0, prefX2 = 0, prefY1 = 0, prefY2 = 0;
int prefW = 0, prefH = 0;
// Set between fullscrn and endfullscrn, while savedRect holds x, y, width and height to go back
// to.
bool fullSaved = false;
int savedRect[4];
short swapInterval = 1;
int64_t lastSwap = 0;  // the retrace of the last paced swap

// Only marks the stencil as stale. refreshOwnership redraws it later, so several moves in a row
// cost one redraw.
void ownershipChanged() {
  if (screenOpen()) screen().ownershipDirty = true;
}

// Strict comparisons make windows that merely touch count as separate: with a at x 0, width 100,
// and b at x 100, the test 100 < 100 fails.
bool intersects(const Window& a, const Window& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}

// Viewport and mask are left, right, bottom, top, relative to the window and inclusive: a window
// 640 wide gets 0 to 639. The window's size must be set before this is called.
void resetView(Window& w) {
  DrawState& d = w.ds;
  d.vp[0] = d.mask[0] = 0;
  d.vp[1] = d.mask[1] = short(w.width - 1);
  d.vp[2] = d.mask[2] = 0;
  d.vp[3] = d.mask[3] = short(w.height - 1);
}

// Exchanges a rectangle of the front and back planes (screen coordinates, inside the
// screen) through the layer's pixel transfers.
void exchangeRect(int x, int y, int w, int h) {
  // swapbuffers passes strips that may be empty when the window touches a screen edge. They end
  // here, before any buffer is allocated.
  if (w <= 0 || h <= 0) return;
  size_t n = size_t(w) * size_t(h);
  std::vector<uint32_t> front(n), back(n);
  readPacked(Plane::Front, x, y, w, h, front.data());
  readPacked(Plane::Back, x, y, w, h, back.data());
  writePacked(Plane::Front, x, y, w, h, back.data());
  writePacked(Plane::Back, x, y, w, h, front.data());
}

}  // namespace

// Shifts the pacing reference along with the retrace counter, so the distance to the next swap
// stays the same when the counter is renumbered.
void retraceCounterMoved(int64_t by) { lastSwap += by; }

Window* current() { return currentWindow; }

int windowCount() { return int(windows.size()); }

// The id is the 1-based place in the stack, and 0 means the window is not listed, which is also
// the stencil value of pixels without a window. The cap at 255 keeps it within the 8 bits that
// swapbuffers compares.
int ownerId(const Window& w) {
  for (size_t i = 0; i < windows.size(); ++i)
    if (windows[i].get() == &w) return int(std::min<size_t>(i + 1, 255));
  return 0;
}

// Only windows after w in the list lie above it, so the test starts once w itself has been passed.
// A window that covers others but is not covered itself gives false.
bool overlapped(const Window& w) {
  bool above = false;
  for (const auto& o : windows) {
    if (above && intersects(w, *o)) return true;
    if (o.get() == &w) above = true;
  }
  return false;
}

// Paints each window's id into the stencil from bottom to top, so the topmost window wins: where
// windows 1 and 2 overlap, the pixels end up as 2. Does nothing until ownershipChanged has marked
// a change.
void refreshOwnership() {
  if (!screenOpen() || !screen().ownershipDirty) return;
  Screen& s = screen();
  s.ownershipDirty = false;
  if (windows.size() < 2) return;  // one window owns everything: no stencil test
  const GlApi& g = gl();
  g.glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  neutralState();
  g.glEnable(GL_SCISSOR_TEST);
  // glClear obeys both the stencil mask and the scissor, so all eight bits are enabled and the box
  // is opened to the whole screen before everything is reset to 0.
  g.glStencilMask(0xff);
  g.glScissor(0, 0, s.width, s.height);
  g.glClearStencil(0);
  g.glClear(GL_STENCIL_BUFFER_BIT);
  for (const auto& w : windows) {
    int x0 = std::max(0, w->x), y0 = std::max(0, w->y);
    int x1 = std::min(s.width, w->x + w->width), y1 = std::min(s.height, w->y + w->height);
    // A window wholly off the screen gives an empty or inverted box, and glScissor rejects
    // negative sizes.
    if (x0 >= x1 || y0 >= y1) continue;
    g.glScissor(x0, y0, x1 - x0, y1 - y0);
    g.glClearStencil(ownerId(*w));
    g.glClear(GL_STENCIL_BUFFER_BIT);
  }
  g.glDisable(GL_SCISSOR_TEST);
}

Window* findWindow(int32_t gid) {
  for (auto& w : windows)
    if (w->gid == gid) return w.get();
  return nullptr;
}

int screenWidth() { return screenOpen() ? screen().width : 0; }
int screenHeight() { return screenOpen() ? screen().height : 0; }

// Yields inclusive corners in screen coordinates, left, bottom, right, top, and false when nothing
// remains to draw. Mask and viewport are window-relative, so the origin is added: a window at x
// 100, 200 wide, with mask 0 to 49 and a full viewport gives 100 to 149 on a screen wide enough.
// The screen must be open.
bool scissorBox(const Window& w, int box[4]) {
  // The screen mask, within the viewport, within the window, within the screen.
  const short* m = w.ds.mask;
  const short* v = w.ds.vp;
  box[0] = std::max({0, w.x, w.x + int(m[0]), w.x + int(v[0])});
  box[1] = std::max({0, w.y, w.y + int(m[2]), w.y + int(v[2])});
  box[2] = std::min({screen().width - 1, w.x + w.width - 1, w.x + int(m[1]), w.x + int(v[1])});
  box[3] = std::min({screen().height - 1, w.y + w.height - 1, w.y + int(m[3]), w.y + int(v[3])});
  return box[0] <= box[2] && box[1] <= box[3];
}

Plane readPlaneOf(const Window& w) {
  switch (w.ds.readsrc) {
    case SRC_FRONT: return Plane::Front;
    case SRC_BACK: return w.doubleBuffered ? Plane::Back : Plane::Front;
    case SRC_ZBUFFER: return Plane::ZColour;
    case SRC_PUP: return Plane::Pup;
    case SRC_OVER: return Plane::Overlay;
    case SRC_ILBUFFER_1: return Plane::ImageLayer;
    default:
      // With no explicit source the draw mode decides first, and only then does buffering choose
      // between back and front.
      if (w.ds.mode == PUPDRAW) return Plane::Pup;
      if (w.ds.mode == OVERDRAW) return Plane::Overlay;
      return w.doubleBuffered ? Plane::Back : Plane::Front;
  }
}

}  // namespace irisgl::detail

using namespace irisgl::detail;

// The corners may come in either order and are inclusive: x 300 and 101 are kept as 101 to 300,
// which winopen turns into a width of 200.
void prefposition(int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  havePref = true;
  prefX1 = int(std::min(x1, x2));
  prefX2 = int(std::max(x1, x2));
  prefY1 = int(std::min(y1, y2));
  prefY2 = int(std::max(y1, y2));
  prefW = prefH = 0;
}

// If either size is zero or negative, winopen ignores both and uses the whole screen.
void prefsize(int32_t width, int32_t height) {
  havePref = false;
  prefW = int(width);
  prefH = int(height);
}

void noborder() {}
void foreground() {}

// Opens the screen on demand, then sizes the window from the position preference, the size
// preference or the screen, in that order. The new window goes on top and becomes current. Returns
// -1 when there is no screen, leaving the preferences unused.
int32_t winopen(const char* title) {
  openScreenAsAsked();
  if (!screenOpen()) return -1;
  auto w = std::make_unique<Window>();
  w->gid = nextGid++;
  if (havePref) {
    w->x = prefX1;
    w->y = prefY1;
    w->width = prefX2 - prefX1 + 1;
    w->height = prefY2 - prefY1 + 1;
  } else if (prefW > 0 && prefH > 0) {
    w->width = prefW;
    w->height = prefH;
  } else {
    w->width = screen().width;
    w->height = screen().height;
  }
  havePref = false;
  prefW = prefH = 0;
  // A new window is a single-buffered colour-map window until RGBmode/doublebuffer/gconfig.
  w->rgb = w->wantRgb = false;
  w->doubleBuffered = w->wantDouble = false;
  resetView(*w);
  // Taken before the move below empties w; the Window object itself stays at the same address. It
  // also has to be current before ortho2 is called.
  currentWindow = w.get();
  windows.push_back(std::move(w));
  ownershipChanged();
  // The half-unit margins put whole coordinates at pixel centres: a width of 640 spans -0.5 to
  // 639.5, so x = 0 is the middle of the first column.
  ortho2(-0.5f, float(currentWindow->width) - 0.5f, -0.5f, float(currentWindow->height) - 0.5f);
  // The title goes to the backend only when this is the sole window; later windows leave it alone,
  // and a null title is skipped.
  if (windows.size() == 1 && title) screen().backend->setTitle(title);
  markChanged();
  return currentWindow->gid;
}

void winclose(int32_t gid) {
  auto it = std::find_if(windows.begin(), windows.end(),
                         [&](const auto& w) { return w->gid == gid; });
  if (it == windows.end()) return;
  // Cleared before the erase destroys the window, so the pointer never dangles. The topmost
  // remaining window then takes over; closing a window that is not current leaves the current one
  // as it was.
  if (currentWindow == it->get()) currentWindow = nullptr;
  windows.erase(it);
  ownershipChanged();
  if (!currentWindow && !windows.empty()) currentWindow = windows.back().get();
}

// An unknown id changes nothing, which swinopen uses to find out whether its parent exists.
void winset(int32_t gid) {
  if (Window* w = findWindow(gid)) currentWindow = w;
}

int32_t winget() { return currentWindow ? currentWindow->gid : 0; }

void winpush() {
  if (!currentWindow) return;
  auto it = std::find_if(windows.begin(), windows.end(),
                         [](const auto& w) { return w.get() == currentWindow; });
  // Moves the current window to the bottom and keeps the others in order: [A, B, C] with C current
  // becomes [C, A, B].
  std::rotate(windows.begin(), it, it + 1);
  ownershipChanged();
}

void winpop() {
  if (!currentWindow) return;
  auto it = std::find_if(windows.begin(), windows.end(),
                         [](const auto& w) { return w.get() == currentWindow; });
  // The reverse of winpush: [A, B, C] with A current becomes [B, C, A].
  std::rotate(it, it + 1, windows.end());
  ownershipChanged();
}

// The corners are inclusive, hence the + 1: 100 to 199 is 100 pixels wide. Viewport and mask keep
// their old extent until reshapeviewport or another viewport call.
void winposition(int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  if (!currentWindow) return;
  currentWindow->x = int(std::min(x1, x2));
  currentWindow->y = int(std::min(y1, y2));
  currentWindow->width = int(std::max(x1, x2) - std::min(x1, x2)) + 1;
  currentWindow->height = int(std::max(y1, y2) - std::min(y1, y2)) + 1;
  ownershipChanged();
}

void winmove(int32_t x, int32_t y) {
  if (!currentWindow) return;
  currentWindow->x = int(x);
  currentWindow->y = int(y);
  ownershipChanged();
}

void getorigin(int32_t* x, int32_t* y) {
  *x = currentWindow ? currentWindow->x : 0;
  *y = currentWindow ? currentWindow->y : 0;
}

void getsize(int32_t* width, int32_t* height) {
  *width = currentWindow ? currentWindow->width : 0;
  *height = currentWindow ? currentWindow->height : 0;
}

void reshapeviewport() {
  if (!currentWindow) return;
  viewport(0, Screencoord(currentWindow->width - 1), 0, Screencoord(currentWindow->height - 1));
}

void fullscrn() {
  // A second call before endfullscrn is ignored, since it would overwrite the saved rectangle with
  // the full-screen one.
  if (!currentWindow || fullSaved) return;
  Window& w = *currentWindow;
  savedRect[0] = w.x;
  savedRect[1] = w.y;
  savedRect[2] = w.width;
  savedRect[3] = w.height;
  fullSaved = true;
  w.x = w.y = 0;
  w.width = screen().width;
  w.height = screen().height;
  ownershipChanged();
  resetView(w);
  ortho2(-0.5f, float(w.width) - 0.5f, -0.5f, float(w.height) - 0.5f);
}

void endfullscrn() {
  if (!currentWindow || !fullSaved) return;
  Window& w = *currentWindow;
  fullSaved = false;
  w.x = savedRect[0];
  w.y = savedRect[1];
  w.width = savedRect[2];
  w.height = savedRect[3];
  ownershipChanged();
  resetView(w);
  ortho2(-0.5f, float(w.width) - 0.5f, -0.5f, float(w.height) - 0.5f);
}

// This and the next three calls only record a wish; drawing and queries go by the old
// configuration until gconfig copies it over.
void RGBmode() {
  if (currentWindow) currentWindow->wantRgb = true;
}
void cmode() {
  if (currentWindow) currentWindow->wantRgb = false;
}
void doublebuffer() {
  if (currentWindow) currentWindow->wantDouble = true;
}
void singlebuffer() {
  if (currentWindow) currentWindow->wantDouble = false;
}
void overlay(int32_t) {}
void acsize(int32_t planes) {
  if (currentWindow) currentWindow->wantAcBits = planes > 0 ? planes : 0;
}
void zbsize(int32_t) {}
void mssize(int32_t, int32_t, int32_t) {}
void stensize(int32_t) {}

void gconfig() {
  if (!currentWindow) return;
  currentWindow->rgb = currentWindow->wantRgb;
  currentWindow->doubleBuffered = currentWindow->wantDouble;
  currentWindow->acBits = currentWindow->wantAcBits;
}

// Answers from the configuration in force, not from what has been requested since the last
// gconfig.
int32_t getgconfig(int32_t what) {
  if (!currentWindow) return 0;
  switch (what) {
    case GC_BITS_RED: case GC_BITS_GREEN: case GC_BITS_BLUE: case GC_BITS_ALPHA:
      return currentWindow->rgb ? 8 : 0;
    case GC_BITS_ZBUFFER: return 24;
    case GC_ZMIN: return 0;
    case GC_ZMAX: return 0xffffff;
    case GC_BITS_ACBUF: return currentWindow->acBits;
    case GC_DOUBLE: return currentWindow->doubleBuffered ? 1 : 0;
    default: return 0;  // no stencil, no multisampling, no stereo
  }
}

int32_t getdisplaymode() {
  if (!currentWindow) return DMSINGLE;
  if (currentWindow->rgb) return currentWindow->doubleBuffered ? DMRGBDOUBLE : DMRGB;
  return currentWindow->doubleBuffered ? DMDOUBLE : DMSINGLE;
}

int32_t getplanes() {
  if (!currentWindow) return 0;
  switch (currentWindow->ds.mode) {
    case OVERDRAW: return kOverlayBits;
    case PUPDRAW: return kPupBits;
    case CURSORDRAW: return 2;
    default: return currentWindow->rgb ? 24 : 12;
  }
}

// An interval of 0 or less turns pacing off, and swapbuffers then does not wait.
void swapinterval(short interval) {
  IRISGL_LOG("swapinterval", double(interval));
  swapInterval = interval < 0 ? 0 : interval;
}

void swapbuffers() {
  if (!currentWindow || !currentWindow->doubleBuffered) return;
  IRISGL_LOG("swapbuffers");
  if (swapInterval > 0) {
    // Waits for the later of the scheduled retrace and the next one. With interval 2 and the last
    // swap at 100, a call at 101 waits for 102; a late call at 105 waits for 106 and the schedule
    // restarts from there, so lost time is not made up by faster swaps.
    int64_t target = std::max(lastSwap + swapInterval, retraceCount() + 1);
    sleepUntilRetrace(target);
    lastSwap = target;
  }
  Screen& s = screen();
  Window& w = *currentWindow;
  int x0 = std::max(0, w.x), y0 = std::max(0, w.y);
  int x1 = std::min(s.width, w.x + w.width), y1 = std::min(s.height, w.y + w.height);
  if (x0 < x1 && y0 < y1 && overlapped(w)) {
    // Only the pixels the window owns change buffers.
    refreshOwnership();
    int cw = x1 - x0, ch = y1 - y0;
    size_t n = size_t(cw) * size_t(ch);
    std::vector<uint32_t> front(n), back(n);
    std::vector<uint8_t> owner(n);
    readPacked(Plane::Front, x0, y0, cw, ch, front.data());
    readPacked(Plane::Back, x0, y0, cw, ch, back.data());
    const GlApi& g = gl();
    // The owner buffer holds cw bytes per row without padding; at an alignment of 4, a width such
    // as 101 would be written as 104 bytes per row and overrun it.
    g.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g.glReadPixels(x0, y0, cw, ch, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, owner.data());
    g.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    uint8_t id = uint8_t(ownerId(w));
    for (size_t i = 0; i < n; ++i)
      if (owner[i] == id) std::swap(front[i], back[i]);
    writePacked(Plane::Front, x0, y0, cw, ch, front.data());
    writePacked(Plane::Back, x0, y0, cw, ch, back.data());
  } else if (x0 < x1 && y0 < y1) {
    int cw = x1 - x0, ch = y1 - y0;
    int64_t inside = int64_t(cw) * ch, outside = int64_t(s.width) * s.height - inside;
    // Picks the path that copies fewer pixels. On a 1280 by 1024 screen, a 1200 by 1000 window has
    // 1,200,000 pixels inside and 110,720 outside, so the whole planes are exchanged and only the
    // border is put back.
    if (outside <= inside) {
      // The planes change places, then what lies outside the window changes back: the
      // program's window is about the screen's size, so that part is a thin strip at most.
      const GlApi& g = gl();
      // The texture names trade places first and are then attached again, so that each plane's
      // attachment matches its entry in tex.
      std::swap(s.tex[int(Plane::Front)], s.tex[int(Plane::Back)]);
      g.glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
      g.glFramebufferTexture2D(GL_FRAMEBUFFER, planeAttachment(Plane::Front), GL_TEXTURE_2D,
                               s.tex[int(Plane::Front)], 0);
      g.glFramebufferTexture2D(GL_FRAMEBUFFER, planeAttachment(Plane::Back), GL_TEXTURE_2D,
                               s.tex[int(Plane::Back)], 0);
      invalidateAppliedState();
      // The strips below, above, left and right of the window. They must not overlap, because a
      // pixel exchanged twice would end up in the wrong plane.
      const int around[4][4] = {{0, 0, s.width, y0},
                                {0, y1, s.width, s.height - y1},
                                {0, y0, x0, ch},
                                {x1, y0, s.width - x1, ch}};
      for (const auto& r : around) exchangeRect(r[0], r[1], r[2], r[3]);
    } else {
      // A window smaller than the screen swaps its own rectangle. Going through the layer's
      // own pixel transfers keeps OpenGL's state as the drawing code left it (a texture
      // copy here left the next frame's drawing incomplete).
      exchangeRect(x0, y0, cw, ch);
    }
  }
  present();
}

// A subwindow is a window of its own on the one screen, opened where its parent's origin
// is; winposition then places it in screen coordinates like any window.
int32_t swinopen(int32_t parent) {
  int32_t x = 0, y = 0;
  int32_t was = winget();
  if (parent > 0) {
    winset(parent);
    // The comparison fails when the parent id is unknown, and the origin then stays at 0, 0.
    if (winget() == parent) getorigin(&x, &y);
  }
  int32_t gid = winopen("");
  if (gid > 0 && (x != 0 || y != 0)) winmove(x, y);
  // winset above may have made the parent current, so a failed open restores the previous window.
  if (gid <= 0 && was > 0) winset(was);
  return gid;
}
