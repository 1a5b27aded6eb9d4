// The kernels' workers of a benchmark: started on `workers` processors (0: the machine's),
// with their start-up lines kept off the benchmark's table on standard output; the span
// workers too where the kernels under test use them.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "imgproc/mp.h"
#include "platform/forkjoin/forkjoin.h"
#include "zevezazave/frameGeometry.h"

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

// The frame geometry of 24-bit frames of w x h pixels in buffers of 4 bytes a pixel.
inline void BenchFrameGeometry24(int w, int h) {
  FrameWidth = int16_t(w);
  FrameHeight = int16_t(h);
  FrameDepth = 3;
  FramePixelSize = w * h;
  FrameByteSize = FramePixelSize * 3;
  FrameBufferSize = FramePixelSize * 4;
}

// A worker copying its share of the pixels of a 24-bit picture: the baseline of a kernel
// split over the same workers.
inline void BenchCopyFork24(const uint8_t* from, uint8_t* to) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  std::memcpy(to + size_t(offset) * 3, from + size_t(offset) * 3, size_t(count) * 3);
}

// The arguments of a kernel benchmark on the two frame sizes (0 video, 1 film), with one
// worker (all 0) and with one a processor (all 1).
inline void BenchSizeAndWorkers(benchmark::internal::Benchmark* b) {
  b->ArgNames({"size", "all"});
  for (int size : {0, 1})
    for (int all : {0, 1}) b->Args({size, all});
}
