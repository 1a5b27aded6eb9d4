// A file volume with partition 0 of small frames (64 x 48 x 3, 9,216 bytes, no proxies), its
// geometry published and the frame-id map made, work buffers FrameA and FrameB of the test's
// own, and frames whose pictures are numbered patterns, for the archiving devices that move
// pictures.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cliplib/archivingDevice.h"
#include "base/eval.h"
#include "base/neighbours.h"
#include "shell/graphics.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameStore.h"
#include "frames/frames.h"
#include "zevezazave/partitionManager.h"
#include "tests/support/frame_screen.h"

class DeviceFixture : public VolumeFixture {
 public:
  static constexpr int32_t Frames = 60;
  void SetUp() override {
    VolumeFixture::SetUp();
    openTestVolume();
    FrameStoreScreen();
    FramesSetGeometry(1);
    if (getFrameIdMapSize() == 0) {
      ASSERT_EQ(initFrameIdMap(FramesTotal), 0);
    }
    bufA.assign(ioSize(), 0);
    bufB.assign(ioSize(), 0);
    savedA = FrameA;
    savedB = FrameB;
    FrameA = bufA.data();
    FrameB = bufB.data();
    videoBytes = 720 * 486 * 3;
    BaseNeighbours.VideoFrmByteSize = &videoBytes;
    ArchivingDevice::messageHook = [](int, const char* text) { messages().push_back(text); };
    ArchivingDevice::interruptHook = [] { return interruptAfter > 0 && --interruptAfter == 0 ? int32_t(1) : int32_t(0); };
    messages().clear();
    interruptAfter = 0;
  }
  void TearDown() override {
    ArchivingDevice::messageHook = nullptr;
    ArchivingDevice::interruptHook = nullptr;
    BaseNeighbours.VideoFrmByteSize = nullptr;
    FrameA = savedA;
    FrameB = savedB;
    for (int32_t f = FramesDataFrames; f < FramesTotal; ++f) resetFrameId(f);
    VolumeFixture::TearDown();
  }

  // The volume and its partition 0; tests of other frame sizes open their own.
  virtual void openTestVolume() { openVolume(Frames, 8); }

  static std::vector<std::string>& messages() {
    static std::vector<std::string> m;
    return m;
  }
  static inline int interruptAfter = 0;  // the n-th interrupt check from now says yes

  // A frame buffer as the pool gives them: room for the frame's disk blocks.
  static size_t ioSize() { return FrameTransferSize(); }
  FrameRefMapSA* refMap() const { return getCurrentPartitionManager()->getFrameRefMapSA(); }
  // The picture of `seed` in a whole frame buffer; its first FrameByteSize bytes are the frame.
  static std::vector<uint8_t> buffer(int seed) {
    std::vector<uint8_t> p(ioSize(), 0);
    for (size_t i = 0; i < size_t(FrameByteSize); ++i) p[i] = uint8_t(seed * 31 + i * 7 + i / 253);
    return p;
  }
  // A new frame holding picture(seed) and a frame id of its own.
  static std::vector<uint8_t> picture(int seed) {
    std::vector<uint8_t> p = buffer(seed);
    p.resize(size_t(FrameByteSize));
    return p;
  }
  static int32_t newFrame(int seed) {
    const int32_t f = allocFreeFrame();
    EXPECT_GE(f, FramesDataFrames);
    std::vector<uint8_t> p = buffer(seed);
    WriteFrame(f, p.data());
    setFrameId(f, FrameId());
    return f;
  }
  static std::vector<uint8_t> read(int32_t frame) {
    std::vector<uint8_t> p(ioSize());
    ReadFrame(frame, p.data());
    p.resize(size_t(FrameByteSize));
    return p;
  }

  std::vector<uint8_t> bufA, bufB;
  uint8_t *savedA = nullptr, *savedB = nullptr;
  int32_t videoBytes = 0;
};
