// The A66 driver behind the Ethernet front end: a load and a save through device children
// over a 720 x 576 frame store, and a recorder failure ending the child, which the front
// end reports as an incomplete transfer. The same for the Accom, WSD and QuickFrame.
#include <gtest/gtest.h>

#include "imgproc/ip.h"
#include "tests/ddr/ethernet_fixture.h"
#include "tests/ddr/recorder_peer.h"
#include "tests/ddr/rsh_peer.h"
#include "tests/ddr/transfer_fixture.h"
#include "vtr/video.h"
#include "tests/support/frame_screen.h"

namespace {

using ethernet_test::FrameBytes;
using ethernet_test::ReadFile;
using ethernet_test::WriteFile;
using rsh_test::RshPeer;

// Runs whole clips through the Ethernet front end, with a real volume on one side and loopback
// recorders on the other. SetUp builds the volume, the frame store and the conversion tables, then
// configures five recorders whose table positions the tests select by number. A load is checked by
// reading the stored frames back and comparing them with the converted video; a save is checked by
// converting the stored frames and comparing the result with what the recorder received. The
// fixture changes many process-wide variables, so TearDown must first let the device children end
// and then undo the set-up.
constexpr uint32_t FrameBlocks = (720 * 576 * 3 + 16 + 511) / 512;
// One 720 x 576 frame as UYVY, 2 bytes per pixel: 720 * 576 * 2 = 829440. The store holds 3 bytes
// per pixel, so the two sizes must not be mixed.
constexpr size_t VideoBytes = 829440;

class EthernetFront : public VolumeFixture {
 protected:
  void SetUp() override {
    // Skipping here returns before the base fixture is set up, which is why TearDown returns early
    // for a skipped test.
    if (access("/usr/bin/scp", X_OK) != 0) GTEST_SKIP() << "openssh-client's scp is needed";
    VolumeFixture::SetUp();
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    device = dir.path + "/volume";
    clips = dir.path + "/clips";
    mkdir(clips.c_str(), 0700);
    ASSERT_EQ(OpenVolume(device.c_str(), 80u << 20, 1, 1), 0);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    // Room for 24 frames. FrameBlocks rounds 720 * 576 * 3 + 16 = 1244176 bytes up to 2431 blocks
    // of 512, so the partition takes 58344 blocks, under 30 million bytes of the 80 MiB volume. It
    // starts behind the volume header.
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 24 * FrameBlocks, first, 720, 576, 3, 1.0f, 1.0f, 3, 0), 0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    FrameStoreScreen();
    FramesSetGeometry(1);
    IP_Init();  // the conversion tables
    ip.assign(size_t(FramePageSize) * 2, 0);
    // IP_Buffer points into the vector's storage, so ip must not be resized while a test runs;
    // TearDown clears the pointer before the vector goes away.
    IP_Buffer = ip.data();
    ReelInit();
    ModelNeighbourHooks& m = ModelNeighbours;
    m = ModelNeighbourHooks{};
    m.incFrameRef = [](int32_t f) { incFrameRef(f); };
    m.decFrameRef = [](int32_t f) { decFrameRef(f); };
    m.allocFreeFrame = [] { return allocFreeFrame(); };
    m.FrameByteSize = &FrameByteSize;
    DesktopWireModelHooks(m);
    // Kept before the next statement replaces the confirm and select services; the others are
    // carried over from this copy.
    saved = TransferHooks;
    // The recorder's pace is real, so the time-outs run on the real clock.
    TransferHooks = {saved.now, saved.nap, saved.pause, transfer_test::TestConfirm, transfer_test::TestSelect,
                     saved.start};
    standard = VideoStandard;
    VideoStandard = 0;
    transfer_test::ResetTable(Ethernet, EthernetTotal, EthernetCurrent, EthernetNone, EthernetPrevious);
    testing::internal::CaptureStdout();
    // The order of these lines gives the device numbers used below: A66 is 0, A60 1, Accom 2, WSD
    // 3 and QuickFrame 4. Each address must match the one its peer listens on.
    EthernetConfig("Ethernet A66,127.60.31.1,300,0");
    EthernetConfig("Ethernet A60,127.60.32.1,300,0");
    EthernetConfig("Ethernet ACCOM,127.61.31.1,300,0");
    EthernetConfig("Ethernet WSD,127.62.31.1,300,0");
    EthernetConfig("Ethernet QF,127.63.31.1,300,0");
    testing::internal::GetCapturedStdout();
    EthernetInit();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    // Children still running may use the frames and records released below, so they get time to
    // end first. The wait is bounded at 2000 naps so that a stuck child cannot hang the run.
    for (int i = 0; i < 2000 && ProcessChildren() > 0; ++i) sginap(1);
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount > 0) ClipDelete(r, 0);
    // The records are reached through the table, so they are freed before it is reset. The bound
    // is the number of recorders configured in SetUp.
    for (int32_t i = 0; i < 5; ++i) ethernet_test::FreeRecord(Ethernet[i].record);
    transfer_test::ResetTable(Ethernet, EthernetTotal, EthernetCurrent, EthernetNone, EthernetPrevious);
    TransferHooks = saved;
    VideoStandard = standard;
    IP_Buffer = nullptr;
    ModelNeighbours = ModelNeighbourHooks{};
    VolumeFixture::TearDown();
  }
  // Makes the clip a load fills: n newly allocated frames, each marked FrameStateNoCopy. A load
  // must clear that mark on the frames it brings in, which the first test checks.
  ClipRecord* destination(int32_t n) {
    ClipRecord* clip = ReelAllocateClip(0, n, 0);
    for (int32_t i = 0; i < n; ++i) {
      clip->Frame[i].No = allocFreeFrame();
      clip->Frame[i].State |= FrameStateNoCopy;
    }
    return clip;
  }
  // Reads a whole page, as the buffer must hold FramePageSize bytes, then keeps the 720 * 576 * 3
  // = 1244160 bytes of pixels so that the rest of the page is not compared.
  static std::vector<uint8_t> Stored(int32_t frame) {
    std::vector<uint8_t> f(static_cast<size_t>(FramePageSize));
    ReadFrame(frame, f.data());
    f.resize(size_t(FrameWidth) * FrameHeight * 3);
    return f;
  }
  // Builds the expected picture with the program's own conversion, so a difference points at the
  // transfer and not at rounding. The buffer has 4 bytes per pixel during the conversion and is
  // cut to 3 afterwards.
  static std::vector<uint8_t> Converted(const std::vector<uint8_t>& video) {
    std::vector<uint8_t> frame(size_t(FrameWidth) * FrameHeight * 4);
    IP_UYVY_to_RGB_Buffer(FrameWidth, FrameHeight, video.data(), frame.data());
    frame.resize(size_t(FrameWidth) * FrameHeight * 3);
    return frame;
  }
  ScratchDir frames;
  std::vector<uint8_t> ip;
  TransferServices saved{};
  int32_t standard = 0;
};

TEST_F(EthernetFront, LoadAndSaveThroughDeviceChildren) {
  for (int32_t k = 100; k < 103; ++k) WriteFile(frames.path + "/" + std::to_string(k), FrameBytes(k, VideoBytes));
  RshPeer peer("127.60.31.1", frames.path);
  ASSERT_TRUE(peer.ok());
  EthernetSelectDevice(0);
  ClipRecord* clip = destination(3);
  ASSERT_EQ(EthernetReadFrames(clip, 100, 3, 3, 0, 381), 0);
  ASSERT_EQ(clip->Frames, 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Stored(clip->Frame[i].No), Converted(FrameBytes(100 + i, VideoBytes))) << i;
    EXPECT_EQ(clip->Frame[i].State & FrameStateNoCopy, 0);
  }
  // Back as frames 200 to 202: what the save sends is the frames' conversion to video.
  ASSERT_EQ(EthernetWriteFrames(clip, 200, 3, 3, 0, 380), 0);
  // Four connections: one for each of the three loaded frames and a single one for the whole save.
  // The files are read after this wait, when the save has arrived.
  ASSERT_TRUE(peer.settle(4));
  for (int32_t i = 0; i < 3; ++i) {
    std::vector<uint8_t> frame(static_cast<size_t>(FramePageSize));
    ReadFrame(clip->Frame[i].No, frame.data());
    std::vector<uint8_t> video(size_t(FrameWidth) * FrameHeight * 4);
    IP_RGB_to_UYVY_Buffer(FrameWidth, FrameHeight, frame.data(), video.data());
    video.resize(VideoBytes);
    EXPECT_EQ(ReadFile(frames.path + "/" + std::to_string(200 + i)), video) << i;
  }
  EXPECT_EQ(peer.connections().back().command, "rcp -t -d 200");
}

TEST_F(EthernetFront, RecorderFailuresEndTheChild) {
  for (int32_t k = 100; k < 103; ++k) WriteFile(frames.path + "/" + std::to_string(k), FrameBytes(k, VideoBytes));
  struct Case {
    const char* what;
    int32_t device;
    bool save;
    long closeAfter;
    const char* errorReply;
    // kept is the number of frames left in the clip after a failed load: 1 when frame 100 arrived
    // whole and 101 broke off, 0 when the first was refused. The save rows do not check it.
    int32_t result, kept;
  } cases[] = {
      {"A66 load, frame 101 ends after half", 0, false, 1 + 17 + VideoBytes / 2, "", 253, 1},
      {"A66 load refused", 0, false, -1, "\x01no such frame\n", 253, 0},
      {"A66 save, recorder ends in the first frame", 0, true, 3, "", 254, 0},
      {"A60 save refused", 1, true, -1, "\x01no room\n", 254, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RshPeer peer(c.device == 0 ? "127.60.31.1" : "127.60.32.1", frames.path, c.device == 1);
    ASSERT_TRUE(peer.ok());
    peer.errorReply = c.errorReply;
    EthernetSelectDevice(c.device);
    ClipRecord* clip = destination(3);
    if (c.save) {
      peer.closeAfter = c.closeAfter;
      EXPECT_EQ(EthernetWriteFrames(clip, 300, 3, 3, 0, 380), c.result);
    } else {
      // Connections count from 0, and the A66 load makes one per frame, so 1 selects frame 101.
      peer.closeOn = 1;  // the first frame whole, the second cut
      peer.closeAfter = c.closeAfter;
      EXPECT_EQ(EthernetReadFrames(clip, 100, 3, 3, 0, 381), c.result);
      EXPECT_EQ(clip->Frames, c.kept);
    }
    EXPECT_EQ(ProcessChildren(), 0);
    // Frees the three frames and empties the reel's first place, where the next case puts its
    // clip.
    ClipDelete(0, 0);
  }
}

// Through device children the plain-TCP and remote-login recorders load and save whole
// clips; a recorder that ends a frame early ends the child and the load is incomplete.
TEST_F(EthernetFront, AccomWsdAndQuickFrameThroughDeviceChildren) {
  using recorder_test::Kind;
  struct Case {
    const char* what;
    int32_t device;
    const char* address;
    Kind kind;
  } cases[] = {{"Accom", 2, "127.61.31.1", Kind::Accom},
               {"WSD", 3, "127.62.31.1", Kind::Wsd},
               {"QuickFrame", 4, "127.63.31.1", Kind::Qf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder_test::RecorderPeer peer(c.address, c.kind);
    ASSERT_TRUE(peer.ok());
    for (int32_t k = 100; k < 103; ++k) peer.store(k, FrameBytes(k, VideoBytes));
    EthernetSelectDevice(c.device);
    ClipRecord* clip = destination(3);
    ASSERT_EQ(EthernetReadFrames(clip, 100, 3, 3, 0, 381), 0);
    ASSERT_EQ(clip->Frames, 3);
    for (int32_t i = 0; i < 3; ++i) {
      // The QuickFrame's frames are kept as they go, even field first.
      const std::vector<uint8_t> sent = FrameBytes(100 + i, VideoBytes);
      std::vector<uint8_t> video = sent;
      if (c.kind == Kind::Qf)
        for (size_t k = 0; k < 576; ++k)
          std::copy_n(&sent[k * 1440], 1440, &video[(k < 288 ? 2 * k : 2 * (k - 288) + 1) * 1440]);
      EXPECT_EQ(Stored(clip->Frame[i].No), Converted(video)) << i;
    }
    ASSERT_EQ(EthernetWriteFrames(clip, 200, 3, 3, 0, 380), 0);
    // These recorders carry a whole clip on one connection, so the load and the save make two.
    ASSERT_TRUE(peer.settle(2));
    for (int32_t i = 0; i < 3; ++i) {
      std::vector<uint8_t> frame(static_cast<size_t>(FramePageSize));
      ReadFrame(clip->Frame[i].No, frame.data());
      std::vector<uint8_t> video(size_t(FrameWidth) * FrameHeight * 4);
      IP_RGB_to_UYVY_Buffer(FrameWidth, FrameHeight, frame.data(), video.data());
      video.resize(VideoBytes);
      std::vector<uint8_t> wire = video;
      if (c.kind == Kind::Qf)
        for (size_t k = 0; k < 576; ++k)
          std::copy_n(&video[(k < 288 ? 2 * k : 2 * (k - 288) + 1) * 1440], 1440, &wire[k * 1440]);
      EXPECT_EQ(peer.frame(200 + i), wire) << i;
    }
    ClipDelete(0, 0);
    // Set after both good transfers so that it cuts the next load alone, after 414720 bytes. That
    // is inside the first frame, so the clip keeps none.
    peer.closeAfter = long(VideoBytes / 2);
    clip = destination(3);
    EXPECT_EQ(EthernetReadFrames(clip, 100, 3, 3, 0, 381), 253);
    EXPECT_EQ(clip->Frames, 0);
    EXPECT_EQ(ProcessChildren(), 0);
    ASSERT_TRUE(peer.settle(3));  // the failed load's connection is ended
    ClipDelete(0, 0);
  }
}

}  // namespace
