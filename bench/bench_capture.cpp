// bench-libs: zelko_vtr
// The capture's frame loop and writer at 720 x 576 on a file volume: the main side fills each
// ring buffer (the copy of a frame from the screen) and hands it over, the writer process
// writes it into the clip's frame; against a pwrite loop of the same frames with O_DIRECT.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "platform/process/process.h"
#include "vtr/vtr.h"
#include "vtr/vtr_capture.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "zevezazave/sharedArena.h"

namespace {

constexpr int32_t kFrames = 50;
constexpr int32_t kRing = 8;
constexpr int32_t kWidth = 720, kHeight = 576;

// The process id keeps simultaneous runs apart; an empty TMPDIR counts as unset.
std::string scratch() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/zelko_bench_capture_" + std::to_string(getpid());
}

struct Volume {
  Volume() : dir(scratch()), path(dir + "/volume") {
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/run").c_str(), 0700);
    SharedArena::SetArenaDirectory(dir + "/run");
    SharedArena::ConfigFile = dir + "/libvexaSA.cfg";
    // Rounds up to whole 512-byte blocks: 720 x 576 x 3 is exactly 2430 blocks, and the 16 extra
    // bytes make it 2431.
    const uint32_t frameBlocks = (kWidth * kHeight * 3 + 16 + 511) / 512;
    // The steps depend on each other, so the chain stops at the first failure and leaves ok false.
    // The volume has room for 120 frames, the partition for 62.
    ok = OpenVolume(path.c_str(), uint64_t(2 * kFrames + 20) * frameBlocks * 512, 1, 1) == 0 &&
         CreatePartitionL(0, 0, "Bench", (dir + "/clips").c_str(), (kFrames + 12) * frameBlocks,
                          uint32_t(GetVolumeHeaderDiskBlockSize()), kWidth, kHeight, 3, 1.0f, 1.0f, 3, 0) == 0 &&
         WriteVolumeHeaderL() == 0 && OpenPartition(0) == 0 && GetPartitionParameters(0, &entry) == 0;
    if (!ok) return;
    mkdir((dir + "/clips").c_str(), 0700);
    FramesMainPid = getpid();
    ScreenMAX_X = 1280;
    ScreenMAX_Y = 1024;
    MenuFrameCenterX = 640;
    MenuFrameCenterY = 512;
    ZevezAzavePartition = 0;
    // Must come before the pool is laid out below, which takes its stride from FramePageSize.
    FramesSetGeometry(1);
    frameBytes = size_t(entry.frameblocksize) * 512;
    pool.assign(size_t(kRing) * size_t(FramePageSize), 0x5A);
    for (int i = 0; i < kRing; ++i) buffers[i] = pool.data() + size_t(i) * size_t(FramePageSize);
    FrameBuffers = buffers;
    MemoryTotalBuffers = kRing;
    clip.Frame = frames;
    clip.Frames = kFrames;
    // A frame number below FramesDataFrames counts as a failed allocation and ends the loop with
    // ok false.
    for (int32_t k = 0; k < kFrames && ok; ++k) ok = (frames[k].No = allocFreeFrame()) >= FramesDataFrames;
    screen.assign(size_t(kWidth) * kHeight * 3, 0x3C);
  }
  ~Volume() {
    // The volume is closed before its directory is deleted; deletion errors are dropped, since a
    // destructor has nobody to report them to.
    CloseVolume();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string dir, path;
  VKPartitionTable entry{};
  size_t frameBytes = 0;
  bool ok = false;
  std::vector<uint8_t> pool, screen;
  uint8_t* buffers[kRing] = {};
  ClipRecord clip{};
  ClipFrame frames[kFrames] = {};
};

Volume& volume() {
  // Both benchmarks share this one volume, set up on first use and removed at program exit.
  static Volume v;
  return v;
}

void BM_CaptureRingAndWriter(benchmark::State& state) {
  Volume& v = volume();
  if (!v.ok) return state.SkipWithError("volume");
  for (auto _ : state) {
    // Set before the writer starts, so that it is in place when the writer begins.
    InputDuration = kFrames;
    VtrCaptureStartWriter(&v.clip, "InputClipSproc");
    for (int32_t k = 0, i = 0; k < kFrames; ++k) {
      while (MemoryBufferReady[i].load(std::memory_order_acquire)) sginap(0);
      // The buffer is filled only after its ready flag reads 0; the acquire load keeps this copy
      // from starting ahead of that check.
      std::memcpy(FrameBuffers[i], v.screen.data(), v.screen.size());
      // The release store publishes the copied picture before the flag, so a reader that sees 1
      // with an acquire load also sees the whole frame.
      MemoryBufferReady[i].store(1, std::memory_order_release);
      // Buffers are used strictly in turn: with 50 frames and 8 buffers, the last frame lands in
      // buffer 1.
      i = (i + 1) % kRing;
    }
    // Raised only after the last frame is handed over. The join is inside the timed loop, so an
    // iteration includes waiting for the writer to finish, not just the copies.
    InputClipSprocExit.store(1);
    VtrCaptureJoinWriter();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.SetBytesProcessed(state.iterations() * kFrames * int64_t(v.frameBytes));
}
BENCHMARK(BM_CaptureRingAndWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PwriteDirect(benchmark::State& state) {
  Volume& v = volume();
  if (!v.ok) return state.SkipWithError("volume");
  const std::string file = v.dir + "/direct";
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_DIRECT, 0600);
  if (fd < 0) return state.SkipWithError("O_DIRECT refused by this file system");
  void* block = nullptr;
  // O_DIRECT needs aligned memory, lengths and offsets, so the frame is rounded up to 4096: 2431
  // blocks, or 1,244,672 bytes, become 1,245,184.
  if (posix_memalign(&block, 4096, (v.frameBytes + 4095) / 4096 * 4096) != 0) {
    close(fd);
    return state.SkipWithError("memory");
  }
  const size_t bytes = (v.frameBytes + 4095) / 4096 * 4096;
  std::memset(block, 0x3C, bytes);
  for (auto _ : state) {
    // Each iteration rewrites the same 50 offsets, so the file grows only during the first one.
    for (int32_t k = 0; k < kFrames; ++k)
      if (pwrite(fd, block, bytes, off_t(k) * off_t(bytes)) != ssize_t(bytes)) state.SkipWithError("pwrite");
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  // Counts the rounded size, slightly more per frame than the ring benchmark counts; frames a
  // second compare directly.
  state.SetBytesProcessed(state.iterations() * kFrames * int64_t(bytes));
  std::free(block);
  close(fd);
  unlink(file.c_str());
}
BENCHMARK(BM_PwriteDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
