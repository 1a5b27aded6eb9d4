// The canvas grid and guides: evenly spaced lines over the frame that can also catch the
// pointer, and inset frame rectangles with a centre cross, both drawn in the pop-up planes.
#pragma once

#include <cstdint>
#include <vector>

struct PaintGridPoint {
  int16_t x, y;  // frame pixels: x of a vertical line, y of a horizontal one
};

// The grid: shown and snapping while on; inner vertical and horizontal line counts; the line
// positions (the larger count + 2 entries: 0, the inner lines, the frame size, the frame size
// repeated for the axis with fewer lines); the snap rule of p_getGridPoint.
struct PaintGridRecord {
  int32_t on = 0;
  int32_t xCount = 0, yCount = 0;
  std::vector<PaintGridPoint> positions;
  int32_t lockType = 0;
};
// The paint module's grid; none until one of the set functions makes it.
extern PaintGridRecord* PaintGrid;
// The lock type chosen in the menu: the pointer flows snap to the grid while it is non-zero.
extern int32_t paintGridLockType;
// 0 none, 1 the 10 % inset rectangle, 2 the 5 % one, 3 both, 4 a small centre cross, 5 both
// rectangles and the small cross, 6 a centre cross over the whole frame, 7 both rectangles
// and the full cross.
extern int32_t PaintGuideType;

// Sets the line counts and computes the positions for the frame size; counts below 1 leave no
// grid. The on flag and the lock type carry over.
void p_setGridXYRes(int32_t nx, int32_t ny);
// Both make a 20 x 10 grid first when there is none.
void p_setGridOn(int32_t on);
void p_setGridLockType(int32_t type);
int32_t p_getGridOn();
// Snaps the screen position (x, y), in 1/units pixels, to the grid lines by the lock type:
// 1 the nearest line on each axis, 2 each axis to a line within reach, 3 only onto a crossing
// within reach of both, any other nothing.
void p_getGridPoint(int16_t* x, int16_t* y, int32_t units);
// The grid lines over the visible frame in the current drawing mode and colour.
void p_displayGrid();
// The grid in the pop-up planes in colour 3, or in colour 0 to erase it.
void p_drawGrid();
void p_undrawGrid();
void p_setGuideType(int32_t type);
// The guides of PaintGuideType over the visible frame in the current drawing mode and colour.
void p_displayGuide();
