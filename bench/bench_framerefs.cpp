// bench-libs: zelko_zevezazave
// A reference taken and dropped through the frame reference functions (the shared map under
// its arena lock), against a counter guarded by a std::mutex.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"
#include "zevezazave/sharedArena.h"

namespace {

std::string scratch() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/zelko_bench_framerefs" + std::to_string(getpid());
}

void BM_IncDecFrameRef(benchmark::State& state) {
  std::string dir = scratch();
  mkdir(dir.c_str(), 0700);
  SharedArena::SetArenaDirectory(dir);
  std::string device = dir + "/volume";
  // The volume and partition exist only to give the reference functions a frame to count. The ||
  // chain stops at the first call that fails.
  if (OpenVolume(device.c_str(), 4 << 20, 1, 1) != 0 ||
      CreatePartitionL(0, 0, "Main", dir.c_str(), 100 * 19, uint32_t(GetVolumeHeaderDiskBlockSize()), 64, 48, 3, 1,
                       1, 3, 0) != 0 ||
      OpenPartition(0) != 0) {
    state.SkipWithError("no volume");
    return;
  }
  int32_t f = allocFreeFrame();
  for (auto _ : state) {
    // Each pass takes one reference and drops it again, so the count ends where it began however
    // many iterations are run.
    incFrameRef(f);
    benchmark::DoNotOptimize(decFrameRef(f));
  }
  CloseVolume();
  unlink(device.c_str());
  rmdir(dir.c_str());
}

void BM_MutexCounter(benchmark::State& state) {
  std::mutex m;
  // Starting at 1 stands for a frame already held: the count goes to 2 and back.
  int32_t count = 1;
  for (auto _ : state) {
    {
      // The inner block releases the mutex before the second lock. std::mutex is not recursive, so
      // one scope for both would lock it twice in the same thread.
      std::lock_guard<std::mutex> g(m);
      ++count;
    }
    std::lock_guard<std::mutex> g(m);
    benchmark::DoNotOptimize(--count);
  }
}

}  // namespace

BENCHMARK(BM_IncDecFrameRef);
BENCHMARK(BM_MutexCounter);
