#include "base/clock.h"

#include <cerrno>
#include <chrono>

#include "base/neighbours.h"

int32_t ClockUsecPerField = 20000;
int32_t ClockUsecPerFrame = 40000;
thread_local struct itimerval ClockTimer = {};
thread_local struct itimerval ClockTimerStart = {};

namespace {

// Every process of the share group has a real-time interval timer of its own; its children are
// threads here, so each thread keeps its own: a background child that restarts its clock for
// each frame leaves the player's and the recorder trigger's timing alone. The timer is only
// read, never waited on, and its expiry does nothing, so no signal is armed.
struct OwnTimer {
  std::chrono::steady_clock::time_point set{};
  int64_t value = 0, interval = 0;  // microseconds
};
thread_local OwnTimer Own;

int64_t usecOf(const timeval& t) { return int64_t(t.tv_sec) * 1000000 + t.tv_usec; }
timeval timevalOf(int64_t usec) { return timeval{time_t(usec / 1000000), suseconds_t(usec % 1000000)}; }
bool valid(const timeval& t) { return t.tv_sec >= 0 && t.tv_usec >= 0 && t.tv_usec < 1000000; }

}  // namespace

int (*ClockGetTimer)(struct itimerval* value) = [](struct itimerval* value) {
  if (!value) {
    errno = EFAULT;
    return -1;
  }
  int64_t remaining = 0;
  if (Own.value > 0) {
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Own.set).count();
    remaining = Own.value - elapsed;
    // A single shot stops at zero; a repeating one starts again from its interval.
    if (remaining <= 0) remaining = Own.interval > 0 ? Own.interval - (-remaining) % Own.interval : 0;
  }
  value->it_interval = timevalOf(Own.interval);
  value->it_value = timevalOf(remaining);
  return 0;
};
int (*ClockSetTimer)(const struct itimerval* value) = [](const struct itimerval* value) {
  if (!value) {
    errno = EFAULT;
    return -1;
  }
  if (!valid(value->it_value) || !valid(value->it_interval)) {
    errno = EINVAL;
    return -1;
  }
  Own.set = std::chrono::steady_clock::now();
  Own.value = usecOf(value->it_value);
  Own.interval = Own.value > 0 ? usecOf(value->it_interval) : 0;
  return 0;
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

int64_t (*ClockSecondsAhead)() = nullptr;

time_t ClockSeconds() { return time(nullptr) + time_t(ClockSecondsAhead ? ClockSecondsAhead() : 0); }
