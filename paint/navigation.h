// Paint frame navigation: every move stores the frame being left, loads the frame arrived at
// and takes an undo snapshot (or, on the graphics page, re-evaluates the geometry).
#pragma once

#include <cstdint>

// Menu actions.
void PaintFirst();
void PaintPreviousKey();
void PaintStepBackward();  // repeats while the pen is held, never below frame 1
void PaintBackward();      // plays back to frame 1; a pen press stops
void PaintForward();       // plays on to the frame count; a pen press stops
void PaintStepForward();   // repeats while held; past the last frame the clip grows by one and stops
void PaintNextKey();       // the frame count grows to reach a key past it
void PaintLast();
// Numeric-field callbacks of PaintFrameNumeric and PaintFramesNumeric, by keypad stage.
void PaintFrame(int32_t stage);
void PaintFrames(int32_t stage);
// Pick and display functions of the time-line bar.
void PaintTimeLine();
void PaintTimeLineDisplay();

// The frame change to `target`: stored, loaded and snapshotted.
void p_paintFrameChange(int32_t target);
// The scrub index (from 0) of pen x over a bar from `left`, `width` wide, of `count` frames.
int32_t p_timeLineIndex(int32_t x, int32_t left, int32_t width, int32_t count);
// The marker offset from the bar's left edge for `frame` of `count` over a bar from left to
// right; 0 for a clip of one frame.
int32_t p_timeLineMarker(int32_t frame, int32_t count, int16_t left, int16_t right);
