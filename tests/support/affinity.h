// A machine of two processors for a test: narrows the calling thread's affinity mask to the
// first two processors of it for the scope, and afterwards frees what the test pinned and puts
// the mask back. `narrowed` is false where the mask has fewer than two.
#pragma once

#include <sched.h>

#include <vector>

#include "platform/process/process.h"

struct TwoProcessors {
  cpu_set_t saved;
  int first = -1, second = -1;
  bool narrowed = false;

  TwoProcessors() {
    CPU_ZERO(&saved);
    if (sched_getaffinity(0, sizeof saved, &saved) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE && second < 0; ++cpu) {
      if (!CPU_ISSET(cpu, &saved)) continue;
      if (first < 0) first = cpu;
      else second = cpu;
    }
    if (second < 0) return;
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(first, &two);
    CPU_SET(second, &two);
    narrowed = sched_setaffinity(0, sizeof two, &two) == 0;
  }
  ~TwoProcessors() {
    if (!narrowed) return;
    ProcessRunAnywhere(0);
    sched_setaffinity(0, sizeof saved, &saved);
  }
  TwoProcessors(const TwoProcessors&) = delete;
  TwoProcessors& operator=(const TwoProcessors&) = delete;
};

// The processors the calling thread's mask holds, in the system's numbering.
inline std::vector<int> cpusOfThisThread() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}
