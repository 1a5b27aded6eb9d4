/*
 * Spaces lines evenly over the frame, snaps pointer positions to them and draws them, along with
 * guides that need no grid. The set functions build or change one shared record in frame pixels.
 * Snapping and drawing convert its positions to the screen at each call, so zoom and pan need no
 * recomputation, but a new frame size does. Both do nothing while the record is missing or off.
 */
#include "paint/grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "paint/canvas.h"
#include "paint/paint.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

// Owned here: p_setGridXYRes deletes and replaces the record when the counts change, so a pointer
// kept across that call dangles.
PaintGridRecord* PaintGrid = nullptr;
// Separate from the record's lockType, which is the one p_getGridPoint obeys.
int32_t paintGridLockType = 0;
int32_t PaintGuideType = 0;

namespace {

bool usable() { return PaintGrid && PaintGrid->on && PaintGrid->xCount >= 1 && PaintGrid->yCount >= 1; }

void toScreen(float ix, float iy, float* sx, float* sy) {
  p_worldToScreen(PaintZoomNumeric.Value, TilePanX, TilePanY, sx, sy, ix, iy);
}

// Each sum stops growing after its own count of additions, so the shorter axis repeats the frame
// size. With 20 x 10 lines on a 2100 x 1100 frame both steps are 100: entries 1 to 10 hold y 100
// to 1000, entries 11 to 21 hold y 1100, while x runs on to 2100.
void computePositions(PaintGridRecord& g) {
  const float stepX = float(double(FrameWidth) / double(g.xCount + 1));
  const float stepY = float(double(FrameHeight) / double(g.yCount + 1));
  const size_t n = size_t(std::max(g.xCount, g.yCount)) + 2;
  g.positions.assign(n, {0, 0});
  float sumX = stepX, sumY = stepY;
  int32_t addedX = 0, addedY = 0;
  for (size_t i = 1; i + 1 < n; ++i) {
    g.positions[i] = {int16_t(sumX), int16_t(sumY)};
    if (addedX < g.xCount) sumX += stepX, ++addedX;
    if (addedY < g.yCount) sumY += stepY, ++addedY;
  }
  g.positions[n - 1] = {int16_t(sumX), int16_t(sumY)};
}

void ensureGrid() {
  if (!PaintGrid) p_setGridXYRes(20, 10);
}

// The reach of the snap on one axis: 15 % of the screen spacing of the lines, at least 10
// pixels' worth of units.
int32_t threshold(int32_t visible, int32_t count, int32_t units) {
  const int32_t t = int32_t(float(std::abs(visible / (count + 1))) * 0.15f * float(units));
  return t < 10 ? 10 * units : t;
}

void line(float x1, float y1, float x2, float y2) {
  move2(x1, y1);
  draw2(x2, y2);
}

float clampX(float x) { return std::clamp(x, float(PaintFrameBufferX), float(PaintFrameBufferXX)); }
float clampY(float y) { return std::clamp(y, float(PaintFrameBufferY), float(PaintFrameBufferYY)); }

// The rectangle from fraction a to fraction b of the frame, side by side where it shows.
void insetRectangle(float a, float b) {
  float x0, y0, x1, y1;
  toScreen(a * float(FrameWidth), a * float(FrameHeight), &x0, &y0);
  toScreen(b * float(FrameWidth), b * float(FrameHeight), &x1, &y1);
  // An edge outside the window is dropped, since clamping it would draw a false edge along the
  // border; a visible edge only has its ends cut.
  for (float y : {y0, y1})
    if (y >= PaintFrameBufferY && y < PaintFrameBufferYY) line(clampX(x0), y, clampX(x1), y);
  for (float x : {x0, x1})
    if (x >= PaintFrameBufferX && x < PaintFrameBufferXX) line(x, clampY(y0), x, clampY(y1));
}

void centreCross(float arm) {
  float cx, cy;
  toScreen(0.5f * float(FrameWidth), 0.5f * float(FrameHeight), &cx, &cy);
  // The arm grows with the zoom; a huge one is cut at the window's edges, which gives the full
  // cross.
  const float a = p_getZfactor(PaintZoomNumeric.Value) * arm;
  if (cy >= PaintFrameBufferY && cy <= PaintFrameBufferYY) line(clampX(cx - a), cy, clampX(cx + a), cy);
  if (cx >= PaintFrameBufferX && cx <= PaintFrameBufferXX) line(cx, clampY(cy - a), cx, clampY(cy + a));
}

void drawInPopUp(Colorindex colour) {
  PaintGraphicsFrameMask();
  // The drawing mode comes before the colour because GL keeps a current colour for each mode.
  drawmode(PUPDRAW);
  color(colour);
  if (PaintGrid) p_displayGrid();
  drawmode(NORMALDRAW);
}

}  // namespace

void p_setGridXYRes(int32_t nx, int32_t ny) {
  // Read before the delete below, so that the new record can take them over.
  const int32_t on = PaintGrid ? PaintGrid->on : 0, lock = PaintGrid ? PaintGrid->lockType : 0;
  if (!PaintGrid || PaintGrid->xCount != nx || PaintGrid->yCount != ny) {
    delete PaintGrid;
    PaintGrid = nullptr;
    // The old record is already gone here, so its flags are lost too: the next grid starts off,
    // with lock type 0.
    if (nx < 1 || ny < 1) return;
    PaintGrid = new PaintGridRecord;
    PaintGrid->xCount = nx;
    PaintGrid->yCount = ny;
  }
  // Runs for unchanged counts as well, so repeating the call with the same counts refits the lines
  // to a new frame size.
  computePositions(*PaintGrid);
  PaintGrid->on = on;
  PaintGrid->lockType = lock;
}

void p_setGridOn(int32_t on) {
  ensureGrid();
  if (PaintGrid) PaintGrid->on = on;
}

int32_t p_getGridOn() { return PaintGrid ? PaintGrid->on : 0; }

void p_setGridLockType(int32_t type) {
  ensureGrid();
  if (PaintGrid) PaintGrid->lockType = type;
}

void p_getGridPoint(int16_t* x, int16_t* y, int32_t units) {
  if (!usable() || PaintGrid->positions.empty()) return;
  const PaintGridRecord& g = *PaintGrid;
  const int32_t tx = threshold(PaintFrameBufferXX - PaintFrameBufferX + 1, g.xCount, units);
  const int32_t ty = threshold(PaintFrameBufferYY - PaintFrameBufferY + 1, g.yCount, units);
  const float u = float(units);
  struct Entry {
    int32_t x, y;  // the snapped values in units
    float sx, sy;  // the line positions on the screen, in units
  };
  std::vector<Entry> entries;
  entries.reserve(g.positions.size());
  for (const PaintGridPoint& p : g.positions) {
    float sx, sy;
    toScreen(p.x, p.y, &sx, &sy);
    // With units 8, a line at screen position 12.5 is stored as 100.
    entries.push_back({int32_t(sx * u), int32_t(sy * u), sx * u, sy * u});
  }
  auto dist = [](int32_t v, float s) { return int32_t(std::fabs(float(v) - s)); };
  switch (g.lockType) {
    case 1: {
      size_t bx = 0, by = 0;
      // A tie keeps the earlier entry, so repeated positions do not matter. The axes are tracked
      // apart because the nearest x and y may come from different entries.
      for (size_t i = 1; i < entries.size(); ++i) {
        if (dist(*x, entries[i].sx) < dist(*x, entries[bx].sx)) bx = i;
        if (dist(*y, entries[i].sy) < dist(*y, entries[by].sy)) by = i;
      }
      *x = int16_t(entries[bx].x);
      *y = int16_t(entries[by].y);
      break;
    }
    case 2:
      for (const Entry& e : entries) {
        if (dist(*x, e.sx) < tx) *x = int16_t(e.x);
        if (dist(*y, e.sy) < ty) *y = int16_t(e.y);
      }
      break;
    case 3:
      for (const Entry& e : entries) {
        // x is written only once a horizontal line is in reach too. That test does not depend on
        // the vertical line, so the search ends after the first one in reach, whether or not y
        // matched.
        if (dist(*x, e.sx) >= tx) continue;
        for (const Entry& f : entries) {
          if (dist(*y, f.sy) >= ty) continue;
          *x = int16_t(e.x);
          *y = int16_t(f.y);
          break;
        }
        break;
      }
      break;
    default:
      break;
  }
}

void p_displayGrid() {
  if (!usable() || PaintGrid->positions.empty()) return;
  for (const PaintGridPoint& p : PaintGrid->positions) {
    float sx, sy;
    toScreen(p.x, p.y, &sx, &sy);
    if (sx >= PaintFrameBufferX && sx <= PaintFrameBufferXX) line(sx, PaintImageBufferY, sx, PaintImageBufferYY);
    if (sy >= PaintFrameBufferY && sy <= PaintFrameBufferYY) line(PaintImageBufferX, sy, PaintImageBufferXX, sy);
  }
}

void p_drawGrid() { drawInPopUp(3); }
// Erases only while the grid is still on, and at the zoom, pan and counts it was drawn with; call
// it before changing any of these.
void p_undrawGrid() { drawInPopUp(0); }

void p_setGuideType(int32_t type) { PaintGuideType = type; }

void p_displayGuide() {
  const int32_t t = PaintGuideType;
  if (t < 1 || t > 7) return;
  const bool both = t == 3 || t == 5 || t == 7;
  if (t == 1 || both) insetRectangle(0.1f, 0.9f);
  if (t == 2 || both) insetRectangle(0.05f, 0.95f);
  if (t == 4 || t == 5) centreCross(20);
  if (t == 6 || t == 7) centreCross(100000);
}
