// Shared set-up of the frame-store tests: a private arena directory and configuration file
// under the test's scratch folder, and small devices held in memory.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/arena_scratch.h"
#include "zevezazave/fsDevice.h"
#include "zevezazave/ioError.h"
#include "zevezazave/sharedArena.h"

// A fresh private directory per use, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    static int n = 0;
    path = std::string(ZELKO_TEST_TMP) + "/s" + std::to_string(getpid()) + "_" + std::to_string(n++);
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str()) != 0) abort();
    if (mkdir(path.c_str(), 0700) != 0) abort();
  }
  ~ScratchDir() {
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str()) != 0) abort();
  }
  std::string path;
};

// Points the arena layer at a scratch directory and a configuration file that is missing.
class ArenaFixture : public ::testing::Test {
 protected:
  void SetUp() override { PointArenaAt(dir.path); }
  std::string arenaName(const char* device = "/dev/test") const { return SharedArena::ArenaFileName(device); }
  ScratchDir dir;
};

// Runs body(i) in n forked children; the number that exited with status 0.
inline int InChildren(int n, const std::function<int(int)>& body) {
  std::vector<pid_t> pids;
  for (int i = 0; i < n; ++i) {
    pid_t p = fork();
    if (p == 0) {
      int r = body(i);
      fflush(nullptr);
      _exit(r);
    }
    pids.push_back(p);
  }
  int ok = 0;
  for (pid_t p : pids) {
    int st = 0;
    waitpid(p, &st, 0);
    ok += WIFEXITED(st) && WEXITSTATUS(st) == 0;
  }
  return ok;
}

// A device held in memory with a chosen number of disks (stripe rounding as the disk array),
// which records every transfer and can be told to fail the n-th one.
class MemDevice : public FSDevice {
 public:
  struct Op {
    bool write;
    uint64_t first, blocks, step;
  };
  MemDevice(uint64_t capacityBlocks, uint32_t disks = 1)
      : FSDevice("/dev/mem"), data(capacityBlocks * FS_BLOCK_SIZE), disks(disks) {}
  int BlockRead(void* b, uint64_t first, uint64_t n, uint64_t step) override { return io(false, b, first, n, step); }
  int BlockWrite(const void* b, uint64_t first, uint64_t n, uint64_t step) override {
    return io(true, const_cast<void*>(b), first, n, step);
  }
  uint64_t GetCapacity() override { return data.size() / FS_BLOCK_SIZE; }
  uint64_t GetMinIOSize() override { return disks; }
  uint64_t RoundUpToStripe(uint64_t bytes) override { return RoundUp(bytes, uint64_t(disks) * FS_BLOCK_SIZE); }
  uint64_t RoundUpToDisks(uint64_t blocks) override { return RoundUp(blocks, disks); }
  uint64_t ComputeStepSize(uint64_t blocks) override { return disks > 1 ? blocks / disks : 0; }
  int GetNbDisk() override { return int(disks); }

  std::vector<uint8_t> data;
  std::vector<Op> ops;
  int failAt = -1;  // index in ops of the transfer that fails

 private:
  int io(bool write, void* b, uint64_t first, uint64_t n, uint64_t step) {
    ops.push_back({write, first, n, step});
    if (int(ops.size()) - 1 == failAt || (first + n) * FS_BLOCK_SIZE > data.size()) {
      IO_SET_ERROR(write ? 12 : 11, EIO);
      return -1;
    }
    uint8_t* at = data.data() + first * FS_BLOCK_SIZE;
    if (write) std::memcpy(at, b, n * FS_BLOCK_SIZE);
    else std::memcpy(b, at, n * FS_BLOCK_SIZE);
    return 0;
  }
  uint32_t disks;
};

// A file-backed volume opened through the function interface as master, with partition 0 of
// small frames (64 x 48 x 3, no proxies) in `clips`. `volumeMB` sizes the device file;
// `frames` the partition, which must fit in the volume.
#include "zevezazave/frameStore.h"
#include "zevezazave/volumeManager.h"

class VolumeFixture : public ArenaFixture {
 protected:
  static constexpr uint32_t kFrameBlocks = 19;  // 64 x 48 x 3 + 16 bytes in 512-byte blocks
  void openVolume(int32_t frames = 100, uint64_t volumeMB = 4) {
    device = dir.path + "/volume";
    clips = dir.path + "/clips";
    mkdir(clips.c_str(), 0700);
    ASSERT_EQ(OpenVolume(device.c_str(), volumeMB << 20, 1, 1), 0);
    uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), uint32_t(frames) * kFrameBlocks, first, 64, 48, 3, 1.0f,
                               1.0f, 3, 0),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_EQ(OpenPartition(0), 0);
  }
  // Partition 0 of `frames` frames of width x height x 3 (no proxies) on a volume with room
  // for them.
  void openVolumeOf(int32_t frames, int16_t width, int16_t height) {
    device = dir.path + "/volume";
    clips = dir.path + "/clips";
    mkdir(clips.c_str(), 0700);
    const uint64_t blocks = (uint64_t(width) * uint64_t(height) * 3 + 16 + FS_BLOCK_SIZE - 1) / FS_BLOCK_SIZE;
    ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(frames) * blocks * FS_BLOCK_SIZE + (uint64_t(4) << 20), 1, 1), 0);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), uint32_t(uint64_t(frames) * blocks), first, width,
                               height, 3, 1.0f, 1.0f, 3, 0),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_EQ(OpenPartition(0), 0);
  }
  void TearDown() override { CloseVolume(); }
  std::string device, clips;
};
