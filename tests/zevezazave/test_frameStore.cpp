/*
 * Checks the calls a program makes on an open volume and its current partition, mostly through
 * their results and the error code they leave. The first three tests cover failure: no volume,
 * blocks past the device, no partition open. The others follow frame references through
 * allocation, reopening and a changed partition entry. Volume, partition and handlers are state of
 * the process, so tests that install a handler remove it again.
 */
#include "zevezazave/frameStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "fixtures.h"
#include "zevezazave/frameRefMap.h"

namespace {

using FrameStoreTest = VolumeFixture;

// Handlers are plain functions, so these counts are file-level variables that a test sets to 0
// before it uses them.
int handlerCalls = 0;
void countingHandler(int, int, const char*) { ++handlerCalls; }
int noFrameCalls = 0;
void noFrame() { ++noFrameCalls; }

TEST_F(FrameStoreTest, EveryCallThatTestsForAVolumeFailsWithoutOne) {
  VKVolumeHeader h;
  VKPartitionTable t;
  char name[129];
  // Each call is wrapped to give a long. Functions that return a pointer are turned into 0 or -1,
  // so one comparison serves the whole table.
  const std::vector<std::pair<const char*, std::function<long()>>> calls = {
      {"ReadVolumeHeaderL", [] { return ReadVolumeHeaderL(); }},
      {"WriteVolumeHeaderL", [] { return WriteVolumeHeaderL(); }},
      {"SetVolumeName", [] { return SetVolumeName("x"); }},
      {"LockVolume", [] { return LockVolume(); }},
      {"UnlockVolume", [] { return UnlockVolume(); }},
      {"IsVolumeLock", [] { return IsVolumeLock(); }},
      {"IsMasterRunning", [] { return IsMasterRunning(); }},
      {"GetVolumeParameters", [&] { return GetVolumeParameters(&h); }},
      {"GetPartitionIndex", [] { return GetPartitionIndex("Main"); }},
      {"GetPartitionName", [&] { return GetPartitionName(0, name); }},
      {"GetPartitionNameList", [] { return GetPartitionNameList() ? 0L : -1L; }},
      {"CreatePartitionL", [] { return CreatePartitionL(0, 0, "a", "/a", 1000, 40, 8, 8, 3, 1, 1, 3, 0); }},
      {"ComputePartitionL", [&] { return ComputePartitionL(&t, 0, "a", "/a", 1000, 40, 8, 8, 3, 1, 1, 3, 0); }},
      {"OpenPartition", [] { return OpenPartition(0); }},
      {"getNbFreeFrames", [] { return getNbFreeFrames(); }},
      {"getNbAvailableFrames", [] { return getNbAvailableFrames(); }},
      {"getCurrentPartitionManager", [] { return getCurrentPartitionManager() ? 0L : -1L; }},
      {"ReadVideoFrame", [] { return ReadVideoFrame(nullptr, 10); }},
      {"BlockRead", [] { return BlockRead(nullptr, 0, 1, 0); }},
  };
  // Round 0 runs before this test opens a volume, round 1 after one was opened and closed, so
  // state left behind by CloseVolume would show.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [what, call] : calls) EXPECT_EQ(call(), -1) << what << (round ? " after CloseVolume" : "");
    if (round == 0) {
      openVolume();
      // The same call gave -1 without a volume, so this shows that its answer depends on one being
      // open.
      EXPECT_EQ(IsMasterRunning(), 1);
      EXPECT_EQ(ClosePartition(), 0);
      EXPECT_EQ(CloseVolume(), 0);
    }
  }
}

TEST_F(FrameStoreTest, ErrorHandlerRunsOnceForAFailedFrameTransferAndNeverForBlocks) {
  // The volume opened again as a device of 1 MB: frame 200's blocks do not exist.
  openVolume(400, 4);
  ASSERT_EQ(CloseVolume(), 0);
  // 1 << 20 bytes are 2048 blocks of 512, although the partition entry still describes 400 frames.
  ASSERT_EQ(OpenVolume(device.c_str(), 1 << 20, 1, 0), 0);
  ASSERT_EQ(OpenPartition(0), 0);
  handlerCalls = 0;
  IoSetErrorHandler(countingHandler);
  std::vector<uint8_t> frame(kFrameBlocks * 512);
  const int32_t frames[] = {20, 200};
  // Both frames get a reference, so the two reads differ only in where their blocks lie.
  updateFrameRefMap(frames, 2);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadVideoFrame(frame.data(), 200), -1);
  EXPECT_EQ(handlerCalls, 1);
  // The same blocks as the frame just refused, asked for as plain blocks: the call fails but the
  // handler count stays at 1.
  EXPECT_EQ(BlockRead(frame.data(), 200 * kFrameBlocks, kFrameBlocks, 0), -1);
  EXPECT_EQ(handlerCalls, 1) << "block transfers report only through their result";
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadVideoFrame(frame.data(), 20), 0) << "a frame inside the device reads";
  IoSetErrorHandler(nullptr);
}

// A transfer while no partition is open (closed for a reopen, the volume still open) fails
// with the failed read or write as its reason, so that the caller can report it.
TEST_F(FrameStoreTest, ATransferWithNoPartitionOpenLeavesItsReason) {
  openVolume();
  ASSERT_EQ(ClosePartition(), 0);
  // Static, so that the lambdas below can use it without a capture.
  static std::vector<uint8_t> frame(kFrameBlocks * 512);
  static FS_FrameList list[] = {{20, 1, frame.data()}};
  // The last member is the error code the call must leave: a failed read for the reading calls, a
  // failed write for the writing ones.
  const std::vector<std::tuple<const char*, std::function<int()>, int>> calls = {
      {"ReadVideoFrame", [] { return ReadVideoFrame(frame.data(), 20); }, IoFailedRead},
      {"WriteVideoFrame", [] { return WriteVideoFrame(frame.data(), 20, 0, nullptr); }, IoFailedWrite},
      {"ReadDataFrame", [] { return ReadDataFrame(frame.data(), 0); }, IoFailedRead},
      {"WriteDataFrame", [] { return WriteDataFrame(frame.data(), 0); }, IoFailedWrite},
      {"ReadProxyL", [] { return ReadProxyL(frame.data(), 20); }, IoFailedRead},
      {"WriteProxyL", [] { return WriteProxyL(frame.data(), 20, 0, nullptr); }, IoFailedWrite},
      {"ReadFrameListL", [] { return ReadFrameListL(list, 1); }, IoFailedRead},
      {"ReadProxyListL", [] { return ReadProxyListL(list, 1); }, IoFailedRead},
      {"BlockRead", [] { return BlockRead(frame.data(), 0, 1, 0); }, IoFailedRead},
      {"BlockWrite", [] { return BlockWrite(frame.data(), 0, 1, 0); }, IoFailedWrite},
  };
  testing::internal::CaptureStderr();
  for (const auto& [what, call, code] : calls) {
    // Without this the code left by the call before could pass for this one's.
    IoClearError();
    EXPECT_EQ(call(), -1) << what;
    EXPECT_EQ(IoGetError(), code) << what;
  }
  testing::internal::GetCapturedStderr();
}

TEST_F(FrameStoreTest, FrameReferenceFunctions) {
  openVolume(20);
  // 20 frames less the 10 reserved.
  EXPECT_EQ(getNbFreeFrames(), 10);
  instFrameRefMapNoFrameHandler(noFrame);
  noFrameCalls = 0;
  std::vector<int32_t> got;
  for (int i = 0; i < 10; ++i) got.push_back(allocFreeFrame());
  EXPECT_EQ(getNbFreeFrames(), 0);
  EXPECT_EQ(noFrameCalls, 0);
  // The ten frames are all taken, so this eleventh request is the first to reach the handler.
  EXPECT_EQ(allocFreeFrame(), -1);
  EXPECT_EQ(noFrameCalls, 1) << "a full store calls the handler once";
  // The steps run in order and build on one another: frame got[3] goes from one reference to two,
  // back down to none, and is then the one frame left to allocate.
  const struct {
    const char* what;
    std::function<int32_t()> call;
    int32_t expect;
  } steps[] = {
      {"incFrameRef gives the frame number", [&] { return incFrameRef(got[3]); }, got[3]},
      {"the count is now 2", [&] { return getFrameRef(got[3]); }, 2},
      {"decFrameRef gives the new count", [&] { return decFrameRef(got[3]); }, 1},
      {"down to 0", [&] { return decFrameRef(got[3]); }, 0},
      {"one frame free again", [] { return getNbFreeFrames(); }, 1},
      {"and allocated again", [] { return allocFreeFrame(); }, got[3]},
  };
  for (const auto& s : steps) EXPECT_EQ(s.call(), s.expect) << s.what;
  // The handler stays installed for the process, so it is taken out before other tests run.
  instFrameRefMapNoFrameHandler(nullptr);
}

TEST_F(FrameStoreTest, ReopeningGivesTheCurrentManagerAndAChangedEntryIsCountedAgain) {
  openVolume(40);
  int32_t f = allocFreeFrame();
  // Opens the partition again without closing it; the reference taken on f has to survive.
  ASSERT_EQ(OpenPartition(0), 0);
  EXPECT_EQ(getFrameRef(f), 1) << "the second opening shares the map";

  ASSERT_EQ(ClosePartition(), 0);
  // Partitions start after the volume header, so the new entry begins at the same block as a first
  // partition would.
  uint32_t firstBlock = uint32_t(GetVolumeHeaderDiskBlockSize());
  ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 60 * kFrameBlocks, firstBlock, 64, 48, 3, 1, 1, 3, 0), 0);
  ASSERT_EQ(OpenPartition(0), 0);
  // The entry now has 60 frames instead of 40, so the old map no longer fits it. The 50 free
  // frames show that the reference on f went with the old map.
  EXPECT_EQ(getCurrentPartitionManager()->getFrameRefMapSA()->getNbFrames(), 60);
  EXPECT_EQ(getNbFreeFrames(), 50) << "a map made for the old entry is not used for the new one";

  // Paths that do not fit the entry with a terminator are refused, never cut.
  std::string longPath = "/" + std::string(1023, 'p');
  VKPartitionTable t;
  // longPath is 1024 characters and would need 1025 bytes with its terminator. Cut to 1023
  // characters it needs 1024 and is accepted.
  EXPECT_EQ(ComputePartitionL(&t, 0, "Long", longPath.c_str(), 1000, firstBlock, 8, 8, 3, 1, 1, 3, 0), -1);
  EXPECT_EQ(ComputePartitionL(&t, 0, "Long", longPath.substr(0, 1023).c_str(), 1000, firstBlock, 8, 8, 3, 1, 1, 3, 0),
            0);
}

}  // namespace
