// The SCSI drivers behind the SCSI front end, over a file-backed frame store: a DST tape
// whose read fails ends the load as incomplete, an Oscon device moves frame-store pixels
// through its board unconverted, and one whose board cannot be opened takes no transfers.
#include <unistd.h>

#include <memory>

#include "ddr/scsi_drivers.h"
#include "platform/dslib/dslib_sim.h"
#include "platform/oscon/oscon_client.h"
#include "tests/ddr/transfer_fixture.h"

namespace {

using namespace transfer_test;

// A test that makes a DST driver leaves it in dst_, and teardown releases it. The Oscon test
// leaves dst_ null and frees its own driver at its end.
class ScsiFront : public TransferFixture {
 protected:
  void TearDown() override {
    if (dst_) {
      // The device is reached through the driver's state, so it is freed while the record can
      // still be read; ScsiDriverFree comes after.
      std::free(static_cast<ScsiDSTState*>(dst_->state)->device);
      ScsiDriverFree(dst_);
    }
    // This and the Oscon reset run after each test, whether or not it set up a tape or a board.
    DsSimUnregister("/dev/scsi/sc0d1l0");
    OsconSimNone();
    TransferFixture::TearDown();
  }
  ScsiFunctionStruct* dst_ = nullptr;
};

// Each entry gets a frame of its own and FrameStateNoCopy, the mark of an entry still waiting for
// its pixels.
ClipRecord* Destination(int32_t n) {
  ClipRecord* clip = ReelAllocateClip(0, n, 0);
  for (int32_t i = 0; i < n; ++i) {
    clip->Frame[i].No = allocFreeFrame();
    clip->Frame[i].State |= FrameStateNoCopy;
  }
  return clip;
}

TEST_F(ScsiFront, ATapeReadThatFailsEndsTheLoadIncomplete) {
  const std::string image = std::string(ZELKO_TEST_TMP) + "/front.dst";
  // The image name is the same on each run, so a tape and marks left by an earlier run are removed
  // first.
  unlink(image.c_str());
  unlink((image + ".marks").c_str());
  auto tape = std::make_shared<DsSimTape>(image);
  tape->setLoaded(true);
  DsSimRegister("/dev/scsi/sc0d1l0", tape);
  // One 8192-byte block a frame holds the 64 x 48 frames' video.
  ScsiDSTInit(Scsi[0].name, 1.0f, 0, 8192, &dst_);
  Scsi[0].record = dst_;
  ScsiSelectDevice(0);

  ClipRecord* source = sourceClip(3);
  ASSERT_EQ(ScsiWriteFrames(source, 10, 3, 3, 0, 392), 0);
  ClipRecord* clip = Destination(3);
  ASSERT_EQ(ScsiReadFrames(clip, 10, 3, 3, 0, 393), 0);
  for (int32_t i = 0; i < 3; ++i) {
    // The tape holds video, so the expected pixels are not the source pattern but what was sent,
    // converted back to RGB.
    std::vector<uint8_t> video = Sent(i), frame(size_t(FrameWidth) * FrameHeight * 4);
    IP_UYVY_to_RGB_Buffer(FrameWidth, FrameHeight, video.data(), frame.data());
    // The buffer has four bytes a pixel and the stored frame three: at 64 x 48 it is cut from
    // 12288 to 9216 bytes.
    frame.resize(size_t(FrameWidth) * FrameHeight * 3);
    EXPECT_EQ(Stored(clip->Frame[i].No), frame) << "frame " << i << " saved and loaded back";
  }

  // The fault is set only now, so that the save and the first load run clean and the same load
  // request, repeated, gives 274 instead of 0.
  tape->inject({DsSimTape::FaultKind::ShortRead, 0x08, 1, 0, 0, 0, 0, 100});
  ClipRecord* again = Destination(3);
  EXPECT_EQ(ScsiReadFrames(again, 10, 3, 3, 0, 393), 274);
  EXPECT_EQ(ProcessChildren(), 0);
}

TEST_F(ScsiFront, AnOsconDeviceSavesAndLoadsFramesBitForBit) {
  const std::string image = std::string(ZELKO_TEST_TMP) + "/front.oscon";
  unlink(image.c_str());
  OsconSimBoard(image, 2);
  // With the table emptied, the line configured next becomes entry 0.
  ResetTable(Scsi, ScsiTotal, ScsiCurrent, ScsiNone, ScsiPrevious);
  testing::internal::CaptureStdout();
  ScsiConfig("Scsi OSCON,box,1,100,0");
  ScsiInit();
  testing::internal::GetCapturedStdout();
  // The end of the test casts this record and frees its state, so the test must stop here if
  // start-up left the empty record.
  ASSERT_NE(Scsi[0].record, &ScsiEmptyRecord);
  ScsiSelectDevice(0);

  ClipRecord* source = sourceClip(3);
  ASSERT_EQ(ScsiWriteFrames(source, 10, 3, 3, 0, 392), 0);
  ClipRecord* clip = Destination(3);
  ASSERT_EQ(ScsiReadFrames(clip, 10, 3, 3, 0, 393), 0);
  for (int32_t i = 0; i < 3; ++i) {
    // No conversion is applied here, unlike the tape test: the pattern itself must come back, less
    // the fourth byte a pixel of its buffer.
    std::vector<uint8_t> frame = FramePattern(i);
    frame.resize(size_t(FrameWidth) * FrameHeight * 3);
    EXPECT_EQ(Stored(clip->Frame[i].No), frame) << "frame " << i << " through the board";
  }
  EXPECT_EQ(ProcessChildren(), 0);
  auto* record = static_cast<ScsiFunctionStruct*>(Scsi[0].record);
  // The driver is closed while its state is whole, then the device and the record are freed. The
  // entry goes back to the empty record so that the table keeps no pointer to freed memory.
  ScsiOsconUnInit(record);
  std::free(static_cast<ScsiOsconState*>(record->state)->device);
  ScsiDriverFree(record);
  Scsi[0].record = &ScsiEmptyRecord;
}

TEST_F(ScsiFront, AnOsconDeviceWithoutItsBoardIsRefused) {
  OsconSimNone();
  ResetTable(Scsi, ScsiTotal, ScsiCurrent, ScsiNone, ScsiPrevious);
  testing::internal::CaptureStdout();
  ScsiConfig("Scsi OSCON,box,1,100,0");
  ScsiInit();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Oscon board box cannot be opened"), std::string::npos) << out;
  EXPECT_EQ(Scsi[0].record, &ScsiEmptyRecord);
  ScsiSelectDevice(0);
  ClipRecord* clip = Destination(2);
  // The same 265 comes both ways: returned by the direct read and raised by the menu's load
  // request.
  EXPECT_EQ(ScsiReadFrames(clip, 0, 2, 2, 0, 393), 265);
  EXPECT_EQ(ErrorOf([] { ScsiLoadFrames(2); }), 265);
  EXPECT_EQ(ProcessChildren(), 0);
}

}  // namespace
