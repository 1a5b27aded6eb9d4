/*
 * Maps processor and priority requests onto process calls; empower, restrict and clock change
 * nothing and just refuse a negative processor with EINVAL.
 */
#include "platform/forkjoin/cpu.h"

#include <sys/resource.h>

#include <cerrno>

#include "platform/process/process.h"

namespace {

int checked(int processor) {
  if (processor < 0) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}

}  // namespace

int fj_processor_empower(int processor) { return checked(processor); }
int fj_processor_restrict(int processor) { return checked(processor); }
int fj_processor_clock(int processor) { return checked(processor); }

int fj_run_on(int processor) { return ProcessRunOn(0, processor); }

int fj_run_anywhere() { return ProcessRunAnywhere(0); }

int fj_set_nondegrading_priority(int priority) {
  if (priority < 0 || priority > 127) {
    errno = EINVAL;
    return -1;
  }
  // 39 maps to nice -1 and 30 to nice -10; without the privilege the nice value stays.
  int nice = priority >= 40 ? 0 : priority - 40;
  // Priorities below 20 would pass the lowest nice value: 10 gives -30 and is held at -20, while
  // 40 to 127 all give 0.
  if (nice < -20) nice = -20;
  if (setpriority(PRIO_PROCESS, 0, nice) != 0 && errno != EPERM && errno != EACCES) return -1;
  return 0;
}
