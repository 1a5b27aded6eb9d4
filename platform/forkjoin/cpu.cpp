#include "platform/forkjoin/cpu.h"

#include <sched.h>
#include <sys/resource.h>

#include <cerrno>

namespace {

cpu_set_t& allowedSet() {
  // The processors the process was started with, kept so that run-anywhere can return to them.
  static cpu_set_t set = [] {
    cpu_set_t s;
    CPU_ZERO(&s);
    if (sched_getaffinity(0, sizeof s, &s) != 0) CPU_SET(0, &s);
    return s;
  }();
  return set;
}

// Processors are numbered 0..n-1 over the ones the process may use.
int systemProcessor(int processor) {
  if (processor < 0) return -1;
  int seen = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowedSet())) continue;
    if (seen++ == processor) return cpu;
  }
  return -1;
}

int checked(int processor) {
  if (systemProcessor(processor) < 0) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}

}  // namespace

int fj_processor_empower(int processor) { return checked(processor); }
int fj_processor_restrict(int processor) { return checked(processor); }
int fj_processor_clock(int processor) { return checked(processor); }

int fj_run_on(int processor) {
  int cpu = systemProcessor(processor);
  if (cpu < 0) {
    errno = EINVAL;
    return -1;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0 && errno != EPERM) return -1;
  return 0;
}

int fj_run_anywhere() {
  if (sched_setaffinity(0, sizeof(cpu_set_t), &allowedSet()) != 0 && errno != EPERM) return -1;
  return 0;
}

int fj_set_nondegrading_priority(int priority) {
  if (priority < 0 || priority > 127) {
    errno = EINVAL;
    return -1;
  }
  // 39 maps to nice -1 and 30 to nice -10; without the privilege the nice value stays.
  int nice = priority >= 40 ? 0 : priority - 40;
  if (nice < -20) nice = -20;
  if (setpriority(PRIO_PROCESS, 0, nice) != 0 && errno != EPERM && errno != EACCES) return -1;
  return 0;
}
