// The time line widget: menu rows that any module borrows to show and move a current frame
// within a frame count (first, previous key, step and play both ways, next key, last, a
// bar scrubbed with the pen, and the frame and frame-count fields). The widget owns no
// frames: the one installed owner hands over its two fields and the functions to run, and
// clears them when its module is left. With no owner the rows show two default fields and
// move and run nothing.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"
#include "shell/menu.h"

// The owner's slots, all null while no owner is installed.
struct TimeLineCallbackSlots {
  void (*first)() = nullptr;        // after "TimeLineFirst" moved the frame
  void (*previousKey)() = nullptr;  // run by "TimeLinePreviousKey"
  void (*stepBackward)() = nullptr;  // after "TimeLineStepBackward" moved the frame
  void (*backward)() = nullptr;     // run by "TimeLineBackward"
  void (*forward)() = nullptr;      // run by "TimeLineForward"
  void (*stepForward)() = nullptr;  // after "TimeLineStepForward" moved the frame
  void (*nextKey)() = nullptr;      // run by "TimeLineNextKey"
  void (*last)() = nullptr;         // after "TimeLineLast" moved the frame
  NumericRecord* frame = nullptr;   // the current frame
  NumericRecord* frames = nullptr;  // the frame count; its value is the last frame
  void (*changed)() = nullptr;      // the bar or the frame field set the frame
};
extern TimeLineCallbackSlots TimeLineCallbacks;

// The fields the rows show while no owner is installed.
extern NumericRecord TimeLineFrameNumeric, TimeLineFramesNumeric;
extern MenuFunctionRecord TimeLineMenuFunctions[];

// Installs an owner: all eleven slots, in this order; any may be null.
void TimeLineSetCallback(void (*first)(), void (*previousKey)(), void (*stepBackward)(), void (*backward)(),
                         void (*forward)(), void (*stepForward)(), void (*nextKey)(), void (*last)(),
                         NumericRecord* frame, NumericRecord* frames, void (*changed)());
void TimeLineClearCallback();
// After the owner changed its frame count: the frame field's maximum becomes the count and
// the frame is lowered to it.
void TimeLineUpdate();

void TimeLineFirst();
void TimeLinePreviousKey();
void TimeLineStepBackward();
void TimeLineBackward();
void TimeLineForward();
void TimeLineStepForward();
void TimeLineNextKey();
void TimeLineLast();
void TimeLine();
void TimeLineDisplay();
void TimeLineDisplayFrame();
void TimeLineDisplayFrames();
void TimeLineFrameNC(int32_t code);
void TimeLineFramesNC(int32_t code);

// The frame under pointer x on a bar from `left`, `width` pixels wide, for frames from
// `minimum` to `count`: the nearest one, the ends beyond the bar.
int32_t TimeLineFrameAt(int32_t x, int32_t left, int32_t width, int32_t minimum, int32_t count);
// The marker's offset from the canvas's left edge for `value` on a canvas from `left` to
// `right`; 0 when the count is not above the minimum.
int16_t TimeLineMarkerOffset(int32_t value, int32_t minimum, int32_t count, int32_t left, int32_t right);
