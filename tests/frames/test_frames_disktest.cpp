// The disk speed test: where its passes start, how a pen press ends it, and its rates.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/support/frame_screen.h"
#include "tests/zevezazave/fixtures.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "frames/frames.h"
#include "base/message.h"
#include "shell/menu.h"
#include "shell/neighbours.h"

namespace {

TEST(FramesDiskTest, PassStartsStayInsideThePartition) {
  struct Case {
    const char* name;
    int32_t mode, pass, total, frames, passes, start;
  } cases[] = {
      {"sequential", 0, 8, 100, 10, 20, 80},
      {"sequential, reaching the end", 0, 9, 100, 10, 20, 89},
      {"sequential, past the end", 0, 15, 100, 10, 20, 89},
      {"butterfly, odd from the start", 2, 3, 1500, 10, 200, 10},
      {"butterfly, first odd", 2, 1, 1500, 10, 200, 0},
      {"butterfly, early end region clamped", 2, 0, 1500, 10, 200, 0},
      {"butterfly, end region", 2, 102, 1500, 10, 200, 10},
      {"butterfly, late end region", 2, 198, 1500, 10, 200, 490},
      {"random on a partition smaller than a pass", 1, 0, 5, 10, 20, 0},
      {"sequential on a partition smaller than a pass", 0, 0, 5, 10, 20, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TestDisksStart(c.mode, c.pass, c.total, c.frames, c.passes), c.start) << c.name;

  // Random starts follow the seed, the pass count: two tests visit the same frames.
  std::vector<int32_t> first, second;
  for (std::vector<int32_t>* run : {&first, &second}) {
    srandom(200);
    for (int32_t i = 0; i < 200; ++i) run->push_back(TestDisksStart(1, i, 1000, 10, 200));
  }
  EXPECT_EQ(first, second);
  for (int32_t s : first) {
    EXPECT_GE(s, 0);
    EXPECT_LE(s, 1000 - 10 - 1);
  }
}

TEST(FramesDiskTest, RatesAreQuotientsEvenWithinOneSecond) {
  float fps = 0, spf = 0, mbps = 0;
  TestDisksRates(5, 10, 19, 512, 2, &fps, &spf, &mbps);
  EXPECT_FLOAT_EQ(spf, 2.0f / 50);
  EXPECT_FLOAT_EQ(fps, 25.0f);
  EXPECT_FLOAT_EQ(mbps, 50.0f * 19 * 512 / 2 / 1048576);
  TestDisksRates(5, 10, 19, 512, 0, &fps, &spf, &mbps);
  EXPECT_EQ(spf, 0.0f);
  EXPECT_TRUE(std::isinf(fps));
  EXPECT_TRUE(std::isinf(mbps));
}

class FramesDiskRun : public VolumeFixture {
 protected:
  // A volume of 100 frames, open, with the frame geometry of a 1280 x 1024 screen.
  void openStore() {
    openVolume(100);
    FrameStoreScreen();
    FramesSetGeometry(1);
  }
};

int Presses = 0;

TEST_F(FramesDiskRun, APenPressInTheSixthPassCountsFivePasses) {
  openStore();
  const TestDisksLayout layout{FrameStepSize, FrameBlockSizeIO, FrameByteSizeIO, FrameStartBlock};
  std::vector<uint8_t> buffer(size_t(FrameByteSizeIO) * 10, 0x5A);
  Presses = 0;
  auto pressedInSixth = [] { return int(++Presses == 6); };
  EXPECT_EQ(TestDisksRunPasses(layout, 1, 0, 20, 10, buffer.data(), pressedInSixth), 5);
  EXPECT_EQ(Presses, 6);
  // The write reached the blocks of the passes: frames 0 to 59.
  std::vector<uint8_t> back(size_t(FrameByteSizeIO), 0);
  ASSERT_EQ(FramesBlockRead(0, FrameStepSize, back.data(), FrameStartBlock + 59 * FrameBlockSizeIO, FrameBlockSizeIO),
            0);
  EXPECT_EQ(back[0], 0x5A);
  Presses = 0;
  EXPECT_EQ(TestDisksRunPasses(layout, 0, 2, 20, 10, buffer.data(), [] { return 0; }), 20);
}

// Passes longer than the partition are cut to it: in every mode and over frames or proxies,
// a write test of a 20-frame partition counts its passes and leaves the blocks after the
// partition as they were. A pass that left it would stop the process (the store's range
// check), which the child's exit status shows.
TEST_F(FramesDiskRun, PassesLongerThanASmallPartitionStayInsideIt) {
  device = dir.path + "/volume";
  clips = dir.path + "/clips";
  ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(4) << 20, 1, 1), 0);
  const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
  // 20 frames of 19 blocks and their proxies of 5 blocks.
  ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 20 * (19 + 5), first, 64, 48, 3, 1.0f, 0.5f, 3, 0), 0);
  ASSERT_EQ(OpenPartition(0), 0);
  FrameStoreScreen();
  FramesSetGeometry(1);
  ASSERT_EQ(FramesTotal, 20);
  ASSERT_EQ(Proxys, 1);
  const uint64_t end = uint64_t(first) + 20 * (19 + 5);
  // What follows the partition on the volume.
  const int fd = open(device.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const std::vector<uint8_t> after(512 * 64, 0xC3);
  ASSERT_EQ(pwrite(fd, after.data(), after.size(), off_t(end * 512)), ssize_t(after.size()));

  const TestDisksLayout layouts[] = {{FrameStepSize, FrameBlockSizeIO, FrameByteSizeIO, FrameStartBlock},
                                     {ProxyStepSize, ProxyBlockSizeIO, ProxyByteSizeIO, ProxyStartBlock}};
  std::vector<uint8_t> buffer(size_t(FrameByteSizeIO) * 50, 0x5A);
  for (int kind = 0; kind < 2; ++kind)
    for (int32_t mode = 0; mode < 3; ++mode)
      for (int32_t frames : {10, 20, 50}) {
        const std::string name = std::string(kind ? "proxies" : "frames") + ", mode " + std::to_string(mode) +
                                 ", " + std::to_string(frames) + " a pass";
        EXPECT_EXIT(_exit(TestDisksRunPasses(layouts[kind], 1, mode, 3, frames, buffer.data(), nullptr)),
                    testing::ExitedWithCode(3), "")
            << name;
        std::vector<uint8_t> back(after.size(), 0);
        ASSERT_EQ(pread(fd, back.data(), back.size(), off_t(end * 512)), ssize_t(back.size()));
        EXPECT_EQ(back, after) << name << ": the blocks after the partition were written";
      }
  // A pass cut to the partition still reaches its last slot.
  std::vector<uint8_t> last(size_t(FrameByteSizeIO), 0);
  const int32_t lastBlock = FrameStartBlock + 19 * FrameBlockSizeIO;
  ASSERT_EQ(FramesBlockWrite(0, FrameStepSize, last.data(), lastBlock, FrameBlockSizeIO), 0);
  EXPECT_EXIT(_exit(TestDisksRunPasses(layouts[0], 1, 0, 1, 50, buffer.data(), nullptr)), testing::ExitedWithCode(1),
              "");
  ASSERT_EQ(FramesBlockRead(0, FrameStepSize, last.data(), lastBlock, FrameBlockSizeIO), 0);
  EXPECT_EQ(last[0], 0x5A);
  close(fd);
}

// The test's button goes out before the redraw that comes with the result: it is the picked
// item, not the one a draw walk last left in MenuItem, whose flag stays as it was.
TEST_F(FramesDiskRun, TheFinishedTestPutsOutItsButtonOnly) {
  openStore();
  const ShellNeighbourHooks keptHooks = ShellNeighbours;
  MenuItemRecord* const keptPick = PickItem;
  MenuItemRecord* const keptItem = MenuItem;
  uint8_t* const keptFrameA = FrameA;
  const int16_t keptTotal = MemoryTotalBuffers;
  const int32_t keptPage = FramePageSize;
  const NumericRecord keptPasses = TestDisksPasses, keptFrames = TestDisksFrames;
  const int32_t keptProxy = TestDisksFrameProxy, keptWrite = TestDisksReadWrite, keptMode = TestDisksMode;

  // A pool of four frames; a read test of three passes of four frames.
  std::vector<uint8_t> pool(size_t(FrameByteSizeIO) * 4, 0);
  FrameA = pool.data();
  MemoryTotalBuffers = 4;
  FramePageSize = FrameByteSizeIO;
  TestDisksPasses.Value = 3, TestDisksFrames.Value = 4;
  TestDisksFrameProxy = 0, TestDisksReadWrite = 0, TestDisksMode = 0;
  ShellNeighbours.ClipSelect = [](int32_t, int32_t) { return int32_t(1); };
  MenuItemRecord button{}, drawn{};
  button.Status = 1, drawn.Status = 1;
  PickItem = &button, MenuItem = &drawn;
  MessageClear();
  TestDisks();
  EXPECT_EQ(button.Status, 0) << "the test's button stays lit";
  EXPECT_EQ(drawn.Status, 1);

  ShellNeighbours = keptHooks;
  PickItem = keptPick, MenuItem = keptItem;
  FrameA = keptFrameA, MemoryTotalBuffers = keptTotal, FramePageSize = keptPage;
  TestDisksPasses = keptPasses, TestDisksFrames = keptFrames;
  TestDisksFrameProxy = keptProxy, TestDisksReadWrite = keptWrite, TestDisksMode = keptMode;
}

}  // namespace
