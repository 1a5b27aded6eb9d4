// bench-libs: zelko_array-tools
// The rebuild of a replaced disk over a 10,000-stripe partition of four data disks and one
// parity disk: vrx_heal itself (one read in flight, the disk marked sick and well), its reads
// with 1 and 8 in flight while the disk stays sick, against pread of the same disk files.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/vrx_pattern.h"
#include "tools/diskarray/vrx_heal.h"
#include "tools/diskarray/vrx_lib.h"

namespace {

constexpr int kDataDisks = 4;
constexpr int kDisks = kDataDisks + 1;
constexpr int kStripes = 10000;
constexpr int kStepBytes = VRX_HEAL_STEP * kDataDisks * 512;

std::string arrayText(bool sick) {
  std::string text = "disks 5\n";
  for (int d = 0; d < kDisks; ++d) text += "disk " + std::to_string(d) + " 1 " + std::to_string(d) + " 0\n";
  text += "partition 1 length " + std::to_string(kStripes * kDataDisks) + " offset 0 data 0 1 2 3 parity 4\n";
  return sick ? text + "sick 2\n" : text;
}

// Standard error to /dev/null while it lives: the tools' messages are not amid the figures.
struct Quiet {
  Quiet() : saved(dup(2)) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
  }
  ~Quiet() {
    dup2(saved, 2);
    close(saved);
  }
  int saved;
};

struct Array {
  Array() {
    const char* tmp = std::getenv("TMPDIR");
    dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelko_bench_heal_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    setenv("ZELKO_VRX_DIR", dir.c_str(), 1);
    std::ofstream(dir + "/array.cfg") << arrayText(false);
    ok = VrxWritePattern("/dev/vrx01", kStripes, kDataDisks, VRX_HEAL_STEP);
  }
  ~Array() {
    unsetenv("ZELKO_VRX_DIR");
    std::filesystem::remove_all(dir);
  }
  void setSick(bool sick) const { std::ofstream(dir + "/array.cfg") << arrayText(sick); }
  std::string dir;
  bool ok = true;
};

Array& array() {
  static Array a;
  return a;
}

bool attach() {
  Quiet quiet;
  vrx_lib_set_buffers(VRX_HEAL_BUFFERS);
  vrx_lib_set_bytes_per_buffer(kStepBytes);
  return vrx_lib_attach_raid("/dev/vrx01", nullptr) == 0 && vrx_lib_create_buffer() == 0;
}

void detach() {
  vrx_lib_free_buffer();
  vrx_lib_detach_raid();
}

void BM_VrxHeal(benchmark::State& state) {
  if (!array().ok) return state.SkipWithError("array not written");
  array().setSick(false);
  if (!attach()) return state.SkipWithError("attach");
  vrx_disk disk{1, 2, 0, {}};
  for (auto _ : state) {
    Quiet quiet;
    if (vrx_heal("/dev/vrx01", &disk) != 0) return state.SkipWithError("heal");
  }
  detach();
  state.SetBytesProcessed(int64_t(state.iterations()) * kStripes * kDataDisks * 512);
}
BENCHMARK(BM_VrxHeal)->Unit(benchmark::kMillisecond);

void BM_VrxHealReads(benchmark::State& state) {
  if (!array().ok) return state.SkipWithError("array not written");
  array().setSick(true);
  if (!attach()) return state.SkipWithError("attach");
  int inFlight = int(state.range(0));
  for (auto _ : state) {
    Quiet quiet;
    if (VrxHealReads(kStripes, 1, inFlight) != 0) return state.SkipWithError("read");
  }
  detach();
  array().setSick(false);
  state.SetBytesProcessed(int64_t(state.iterations()) * kStripes * kDataDisks * 512);
}
BENCHMARK(BM_VrxHealReads)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// Every disk file of the partition read in the same 100-stripe runs.
void BM_PreadDiskFiles(benchmark::State& state) {
  if (!array().ok) return state.SkipWithError("array not written");
  int fds[kDisks];
  for (int k = 0; k < kDisks; ++k) fds[k] = open((array().dir + "/disk" + std::to_string(k)).c_str(), O_RDONLY);
  std::vector<unsigned char> run(VRX_HEAL_STEP * 512);
  for (auto _ : state) {
    for (int s = 0; s < kStripes; s += VRX_HEAL_STEP)
      for (int k = 0; k < kDisks; ++k)
        if (pread(fds[k], run.data(), run.size(), off_t(s) * 512) != ssize_t(run.size()))
          return state.SkipWithError("pread");
    benchmark::DoNotOptimize(run[0]);
  }
  for (int fd : fds) close(fd);
  state.SetBytesProcessed(int64_t(state.iterations()) * kStripes * kDataDisks * 512);
}
BENCHMARK(BM_PreadDiskFiles)->Unit(benchmark::kMillisecond);

}  // namespace
