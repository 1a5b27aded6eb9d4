// Brushes, media, filters and brush sets: the paint module's current choices.
#pragma once

#include <cstdint>

#include "effects/filter.h"

constexpr int PaintNameSize = 1024;  // setup names: up to 1023 characters and a zero

extern int16_t PaintBrush;  // index of the selected brush
// 0 solid, 1 clone, 2 restore, 3 wash, 4 shade, 5 smear, 6 drag, 7 morph, 8 impression,
// 9 recursive clone, 10 stamp.
extern int32_t PaintMedium;
extern int32_t PaintFilter;  // 1 while the paint filter is on
// The filter setup the brush loop uses, and the name buffer of the filter library request.
extern char PaintFilterName[PaintNameSize];
extern char PaintLibraryFilterName[PaintNameSize];
// The filter group the filter setup is loaded into; its name starts as "Untitled".
extern struct FilterGroup PaintFilterGroup;
// The current brush set (1 to 5); non-zero PaintSetEditFlag stores the live settings back into
// a set when another is chosen.
extern int32_t PaintSet;
extern int32_t PaintSetEditFlag;

// Side in pixels of the selected brush's (square) image; the size control is a percentage
// of it.
extern int16_t BrushSize;
// Recomputes the pointer interpolation rate from BrushSize, the size control and the rate
// control; the argument is not used.
void PaintSetRate(int32_t size);

// Rebuilding of the canvas preparation: at once, or (colour-index graphics with
// PaintDelayPrepare set) marked pending for the next press on the canvas.
extern int32_t PaintDelayPrepare, PaintPreparePending;
void PaintPrepareOrDefer();
void PaintPrepareNow();
// On the paint page, a pending rebuild is done now.
void PaintPrepareIfPending();
