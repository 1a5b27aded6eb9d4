// The hand-over between the side that works the clip and the device child through two
// buffers and their full flags: run in the thread-sanitizer tree as well.
#include <gtest/gtest.h>

#include "tests/ddr/transfer_fixture.h"

namespace {

using namespace transfer_test;

class TransferHandOver : public TransferFixture {};

TEST_F(TransferHandOver, ForegroundLoadAndSaveMoveEachFrameOnceAndInOrder) {
  struct Case {
    const char* front;
    FakeDevice* device;
    int32_t (*read)(ClipRecord*, int32_t, int32_t, int32_t, int32_t, int32_t);
    int32_t (*write)(ClipRecord*, int32_t, int32_t, int32_t, int32_t, int32_t);
    void (*select)(int32_t);
  } cases[] = {
      {"Ethernet", &DeviceA, EthernetReadFrames, EthernetWriteFrames, EthernetSelectDevice},
      {"SCSI", &ScsiDevice, ScsiReadFrames, ScsiWriteFrames, ScsiSelectDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.front);
    c.select(0);
    // A load into an empty clip grows it one frame at a time.
    ClipRecord* clip = ReelAllocateClip(0, 0, 0);
    const int32_t free = getNbFreeFrames();
    ASSERT_EQ(c.read(clip, 20, 50, 50, 0, 381), 0);
    EXPECT_EQ(c.device->start, 20);
    ASSERT_EQ(clip->Frames, 50);
    EXPECT_EQ(getNbFreeFrames(), free - 50);
    ASSERT_EQ(c.device->order.size(), 50u);
    for (int32_t i = 0; i < 50; ++i) {
      EXPECT_EQ(c.device->order[size_t(i)], i);
      ASSERT_EQ(Stored(clip->Frame[i].No), Loaded(20 + i)) << "frame " << i;
    }
    EXPECT_EQ(c.device->closes, 1);

    ClipRecord* source = sourceClip(50);
    c.device->order.clear();
    ASSERT_EQ(c.write(source, 7, 50, 50, 0, 380), 0);
    EXPECT_EQ(c.device->start, 7);
    ASSERT_EQ(c.device->order.size(), 50u);
    for (int32_t i = 0; i < 50; ++i) {
      EXPECT_EQ(c.device->order[size_t(i)], i);
      ASSERT_EQ(c.device->written[size_t(i)], Sent(i)) << "frame " << i;
    }
    EXPECT_EQ(c.device->closes, 2);
    EXPECT_EQ(ProcessChildren(), 0);
  }
}

}  // namespace
