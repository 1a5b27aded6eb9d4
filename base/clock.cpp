#include "base/clock.h"

#include <csignal>

#include "base/neighbours.h"

int32_t ClockUsecPerField = 20000;
int32_t ClockUsecPerFrame = 40000;
struct itimerval ClockTimer = {};
struct itimerval ClockTimerStart = {};

int (*ClockGetTimer)(struct itimerval* value) = [](struct itimerval* value) {
  return getitimer(ITIMER_REAL, value);
};
// The timer is only read, never waited on: its expiry after 500 s without a restart must not
// end the process, so a SIGALRM left at its default action is ignored before it is armed.
int (*ClockSetTimer)(const struct itimerval* value) = [](const struct itimerval* value) {
  struct sigaction old = {};
  if (sigaction(SIGALRM, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
    signal(SIGALRM, SIG_IGN);
  return setitimer(ITIMER_REAL, value, nullptr);
};


void ClockSetStandard(int32_t standard) {
  if (standard == 0) {
    ClockUsecPerField = 20000;
    ClockUsecPerFrame = 40000;
  } else if (standard == 1) {
    ClockUsecPerField = 16683;
    ClockUsecPerFrame = 33366;
  }
}

void ClockInit() {
  ClockSetStandard(NeighbourVideoStandard());
}

void ClockUninit() {}

int32_t UsecRead(int restart) {
  ClockGetTimer(&ClockTimer);
  int64_t elapsed =
      int64_t(ClockTimerStart.it_value.tv_sec - ClockTimer.it_value.tv_sec) * 1000000 +
      (ClockTimerStart.it_value.tv_usec - ClockTimer.it_value.tv_usec);
  if (restart) UsecRestart();
  return int32_t(elapsed);
}

void UsecRestart() {
  ClockTimerStart = {};
  ClockTimerStart.it_value.tv_sec = 500;
  ClockSetTimer(&ClockTimerStart);
}

void ProcessTimerStart(ProcessTimer* timer, int32_t items) {
  *timer = {};
  timer->itemsLeft = items;
}

float ProcessTime(ProcessTimer* timer) {
  if (timer->itemsDone == 0) {
    UsecRead(1);
    timer->itemsDone = 1;
    return timer->secondsPerItem;
  }
  timer->totalSeconds += float(UsecRead(1)) / 1000000.0f;
  timer->secondsPerItem = timer->totalSeconds / float(timer->itemsDone);
  float estimate = timer->secondsPerItem * float(timer->itemsLeft);
  timer->minutesLeft = int32_t(estimate / 60.0f);
  timer->secondsLeft = int32_t(estimate - 60.0f * float(timer->minutesLeft));
  timer->itemsLeft -= 1;
  timer->itemsDone += 1;
  return timer->secondsPerItem;
}

