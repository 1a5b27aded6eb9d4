// The kernels' workers of a benchmark: started on `workers` processors (0: the machine's),
// with their start-up lines kept off the benchmark's table on standard output; the span
// workers too where the kernels under test use them.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "imgproc/mp.h"
#include "platform/forkjoin/forkjoin.h"

inline void BenchWorkersStart(int32_t workers, bool spans = false) {
  MpProcessors = workers > 0 ? workers : fj_machine_processors();
  std::fflush(stdout);
  const int saved = dup(1), null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  MpForkInit();
  if (spans) MpSpanInit();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(null);
}

inline void BenchWorkersStop() {
  MpForkUnInit();
  MpProcessors = 0;
}
