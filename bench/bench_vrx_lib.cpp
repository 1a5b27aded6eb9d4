// bench-libs: zelko_array-tools
// vrx_lib_read over a 1,000-stripe partition of four data disks and one parity disk, in
// 100-stripe steps with 1 and 8 transfers in flight (one transfer buffer each), against
// reading the same blocks from the disk files with pread.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/vrx_pattern.h"
#include "tools/diskarray/vrx_lib.h"

namespace {

constexpr int kDataDisks = 4;
constexpr int kStripes = 1000;
constexpr int kStep = 100;
constexpr int kStepBytes = kStep * kDataDisks * 512;

struct Array {
  Array() {
    const char* tmp = std::getenv("TMPDIR");
    dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelko_bench_vrx_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    setenv("ZELKO_VRX_DIR", dir.c_str(), 1);
    std::ofstream(dir + "/array.cfg") << "disks 5\npartition 1 length " << kStripes * kDataDisks
                                      << " offset 0 data 0 1 2 3 parity 4\n";
    // The disks hold data: the partition is written once through the driver.
    ok = VrxWritePattern("/dev/vrx01", kStripes, kDataDisks, kStep);
  }
  ~Array() {
    unsetenv("ZELKO_VRX_DIR");
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  bool ok = true;
};

Array& array() {
  static Array a;
  return a;
}

void BM_VrxLibRead(benchmark::State& state) {
  if (!array().ok) return state.SkipWithError("array not written");
  int inFlight = int(state.range(0));
  vrx_lib_set_buffers(inFlight);
  vrx_lib_set_bytes_per_buffer(kStepBytes);
  // The attach prints the partition: not amid the figures.
  int saved = dup(2), null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  int attached = vrx_lib_attach_raid("/dev/vrx01", nullptr);
  dup2(saved, 2);
  close(saved);
  close(null);
  if (attached != 0 || vrx_lib_create_buffer() != 0) return state.SkipWithError("attach");
  int serial = 0;
  for (auto _ : state) {
    for (int s = 0; s < kStripes / kStep; ++s, ++serial) {
      if (vrx_lib_wait_for_buffer(serial) != 0 || vrx_lib_read(serial, 0, s * kStep, kStep, 1) != 0)
        return state.SkipWithError("read");
    }
    benchmark::DoNotOptimize(vrx_lib_get_buffer_addr(serial - 1)[0]);
  }
  for (int k = 0; k < inFlight; ++k) vrx_lib_wait_for_buffer(serial + k);
  vrx_lib_free_buffer();
  vrx_lib_detach_raid();
  state.SetBytesProcessed(int64_t(state.iterations()) * kStripes * kDataDisks * 512);
}
BENCHMARK(BM_VrxLibRead)->Arg(1)->Arg(8);

// The same blocks straight from the data disks' files, a step's run of each disk at a time.
void BM_PreadDiskFiles(benchmark::State& state) {
  if (!array().ok) return state.SkipWithError("array not written");
  int fds[kDataDisks];
  for (int k = 0; k < kDataDisks; ++k) fds[k] = open((array().dir + "/disk" + std::to_string(k)).c_str(), O_RDONLY);
  std::vector<unsigned char> run(kStep * 512);
  for (auto _ : state) {
    for (int s = 0; s < kStripes / kStep; ++s)
      for (int k = 0; k < kDataDisks; ++k)
        if (pread(fds[k], run.data(), run.size(), off_t(s) * kStep * 512) != ssize_t(run.size()))
          return state.SkipWithError("pread");
    benchmark::DoNotOptimize(run[0]);
  }
  for (int fd : fds) close(fd);
  state.SetBytesProcessed(int64_t(state.iterations()) * kStripes * kDataDisks * 512);
}
BENCHMARK(BM_PreadDiskFiles);

}  // namespace
