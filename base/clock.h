// Elapsed time over the real-time interval timer, progress estimates for long operations,
// and the field and frame durations of the video standard.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <ctime>

// Progress of one operation, owned by the caller.
struct ProcessTimer {
  int32_t itemsLeft;
  int32_t itemsDone;   // counts calls of ProcessTime
  int32_t unused;
  int32_t minutesLeft;
  int32_t secondsLeft;  // 0 to 59
  float secondsPerItem;
  float totalSeconds;
};

extern int32_t ClockUsecPerField;
extern int32_t ClockUsecPerFrame;
extern thread_local struct itimerval ClockTimer;
extern thread_local struct itimerval ClockTimerStart;

void ClockInit();
// The durations of a video standard (0 PAL, 1 NTSC; any other leaves them); ClockInit
// applies the video module's VideoStandard.
void ClockSetStandard(int32_t standard);
void ClockUninit();
int32_t UsecRead(int restart);
// The clock restarted from 0 without reading it: UsecRead(1) without its read of the timer.
void UsecRestart();
void ProcessTimerStart(ProcessTimer* timer, int32_t items);
float ProcessTime(ProcessTimer* timer);

// The interval timer calls: the calling thread's own real-time timer (each process of a share
// group has one) unless a test sets them.
extern int (*ClockGetTimer)(struct itimerval* value);
extern int (*ClockSetTimer)(const struct itimerval* value);

// The calendar time in whole seconds that the automatic saves count their delay in: the
// system's, moved on by the seconds ClockSecondsAhead gives (null: none). The program lets a
// replay script move it on, so that a scripted run does not wait for a delay to pass.
time_t ClockSeconds();
extern int64_t (*ClockSecondsAhead)();
