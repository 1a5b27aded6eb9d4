// bench-libs: zelko_zevezazave
// 1 MB frames through a file-backed frame-store device, against a plain pread/pwrite loop
// on the same file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "zevezazave/fsDevice.h"

namespace {

constexpr uint64_t kFrameBlocks = 2048;  // 1 MB
// 64 frames of 1 MB make a 64 MB volume.
constexpr uint64_t kFrames = 64;

std::string volumePath() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/zelko_bench_framestore.vol";
}

struct Volume {
  Volume() {
    // The name is the same in every run, so a file left by an earlier one is removed before the
    // device creates its own.
    unlink(volumePath().c_str());
    device = new FSDeviceEFS(volumePath().c_str(), kFrames * kFrameBlocks * FS_BLOCK_SIZE, nullptr);
    std::vector<uint8_t> frame(kFrameBlocks * FS_BLOCK_SIZE, 0x3C);
    // The fill gives the read benchmarks written blocks to find, whichever benchmark runs first.
    for (uint64_t f = 0; f < kFrames; ++f) device->BlockWrite(frame.data(), f * kFrameBlocks, kFrameBlocks, 0);
    // A second descriptor on the device's file, opened after the device so that the file is there.
    fd = open(volumePath().c_str(), O_RDWR);
  }
  // Volume owns both the device and the descriptor. A copy would release them twice, which is why
  // volume() hands out a reference.
  ~Volume() {
    close(fd);
    delete device;
    unlink(volumePath().c_str());
  }
  FSDeviceEFS* device;
  int fd;
};

Volume& volume() {
  static Volume v;
  return v;
}

void BM_DeviceRead(benchmark::State& state) {
  Volume& v = volume();
  std::vector<uint8_t> frame(kFrameBlocks * FS_BLOCK_SIZE);
  uint64_t f = 0;
  for (auto _ : state) {
    // The device counts in blocks: the frames are taken in order and wrap after 64, so f = 65
    // reads frame 1 at block 2048.
    if (v.device->BlockRead(frame.data(), (f++ % kFrames) * kFrameBlocks, kFrameBlocks, 0) != 0) state.SkipWithError("read");
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

void BM_PlainPread(benchmark::State& state) {
  Volume& v = volume();
  std::vector<uint8_t> frame(kFrameBlocks * FS_BLOCK_SIZE);
  uint64_t f = 0;
  for (auto _ : state) {
    // The same sequence in bytes, so frame 1 starts at 2048 * FS_BLOCK_SIZE.
    off_t at = off_t((f++ % kFrames) * kFrameBlocks * FS_BLOCK_SIZE);
    if (pread(v.fd, frame.data(), frame.size(), at) != ssize_t(frame.size())) state.SkipWithError("pread");
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

void BM_DeviceWrite(benchmark::State& state) {
  Volume& v = volume();
  // The writes change the volume the reads share, which does no harm as the reads check only for
  // success or length, not content.
  std::vector<uint8_t> frame(kFrameBlocks * FS_BLOCK_SIZE, 0x5A);
  uint64_t f = 0;
  for (auto _ : state) {
    if (v.device->BlockWrite(frame.data(), (f++ % kFrames) * kFrameBlocks, kFrameBlocks, 0) != 0) state.SkipWithError("write");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

void BM_PlainPwrite(benchmark::State& state) {
  Volume& v = volume();
  std::vector<uint8_t> frame(kFrameBlocks * FS_BLOCK_SIZE, 0x5A);
  uint64_t f = 0;
  for (auto _ : state) {
    off_t at = off_t((f++ % kFrames) * kFrameBlocks * FS_BLOCK_SIZE);
    // fd was opened without O_SYNC, so the time is that of handing the data to the kernel, not of
    // its reaching the disk.
    if (pwrite(v.fd, frame.data(), frame.size(), at) != ssize_t(frame.size())) state.SkipWithError("pwrite");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

BENCHMARK(BM_DeviceRead);
BENCHMARK(BM_PlainPread);
BENCHMARK(BM_DeviceWrite);
BENCHMARK(BM_PlainPwrite);

}  // namespace
