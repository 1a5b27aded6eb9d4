// Pointer flows: where the brush loop takes each dab's sample from. The pen itself, a line of
// synthetic samples, and automatic painting (column sweep, random dabs, recorded pen strokes
// and their replay). Each flow leaves the sample in the shell's pointer globals and gives 1
// while the stroke goes on, 0 when it ends.
#pragma once

#include <cstdint>

struct PaintStroke;

// Line and sweep state: position and step (quarter pixels for lines, pixels for the sweep;
// for random dabs the image area's width and height), samples left in the line or column,
// columns left, and the pressure of synthetic samples.
extern float CumulativeX, CumulativeY, IncX, IncY, FloatLinePressure;
extern int32_t Samples, SampleLines;

// Automatic painting settings: type (0 column sweep, 1 random dabs, 2 user strokes, 3 image),
// direction of the sweep (0 gives 90 degrees, 1 gives 0, 2 gives 45), user mode (0 record,
// 1 play), replay from the pen, replay limit by distance, image sub-mode, and 1 while a pen
// press stops the flow.
extern int32_t PaintAutoType, PaintAutoDirection, PaintAutoUser, PaintAutoPlayOffset,
    PaintAutoPlayByDistance, PaintAutoImage, autoPaintInteractive;
#include "base/numeric_record.h"
extern NumericRecord PaintAutoRandom;  // the number of random dabs
// 1 from p_autoPaintStart until the automatic flow ends.
extern int32_t autoPaintRunning;
// The recorded strokes (4 16-bit values a point: x, y in quarter pixels, pressure x 50,
// direction), as the auto-paint file keeps them.
extern PaintStroke* autoPaintStrokes;
// The stroke being recorded, a member of autoPaintStrokes; null between strokes.
extern PaintStroke* autoPaintCurrentStroke;
constexpr int32_t AutoPaintMaxPoints = 1000000;
constexpr int PaintMessageAutoRecorded = 140, PaintMessageAutoRecording = 141;

int32_t PointerFlowPaint();
int32_t PointerFlowLine();
int32_t PointerAutoFlow();
int32_t p_autoPaintUserFlow();
int32_t p_autoPaintStop();
void p_autoPaintStart(int32_t waitRelease, float fraction, int32_t fromStart);
