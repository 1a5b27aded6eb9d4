// The WSD and QuickFrame control drivers through their records' slots: one table of the texts
// each slot sends, the WSD's over its command session to a remote-login recorder, the
// QuickFrame's as SCSI command blocks to a simulated QuickFrame; the WSD's location from its
// "Frame #" answer; the capacities; the records; the closes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ddr/ddr_menu.h"
#include "ddr/ethernet.h"
#include "ddr/qf_control.h"
#include "ddr/scsi_drivers.h"
#include "ddr/wsd_control.h"
#include "platform/dslib/dslib_sim.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "tests/ddr/ddr_fixture.h"
#include "tests/ddr/recorder_peer.h"

namespace {

using recorder_test::Kind;
using recorder_test::RecorderPeer;
using Strings = std::vector<std::string>;

constexpr char QfDevice[] = "/dev/scsi/qfcontrol";

std::vector<long> naps;
long CountNap(long ticks) {
  naps.push_back(ticks);
  return 0;
}

void FreeRecord(DdrFunctionStruct*& d) {
  if (!d) return;
  std::free(const_cast<char*>(d->name));
  std::free(d);
  d = nullptr;
}

class WsdQf : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    EthernetSessionWait = 5;
    EthernetWsdLink = 1;
    image_ = std::string(ZELKO_TEST_TMP) + "/qfcontrol.img";
    unlink(image_.c_str());
    target_ = std::make_shared<DsSimQuickFrame>(image_);
    DsSimRegister(QfDevice, target_);
    std::free(qfScsiDevice);
    qfScsiDevice = strdup(QfDevice);  // as the QuickFrame's SCSI line names it
    naps.clear();
    qfNap = CountNap;
  }
  void TearDown() override {
    EthernetWsdSClose();
    qfScsiCloseDdr();
    DsSimUnregister(QfDevice);
    std::free(qfScsiDevice);
    qfScsiDevice = nullptr;
    qfNap = sginap;
    FreeRecord(wsd_);
    FreeRecord(qf_);
  }
  std::string image_;
  std::shared_ptr<DsSimQuickFrame> target_;
  DdrFunctionStruct *wsd_ = nullptr, *qf_ = nullptr;
};

TEST_F(WsdQf, RecordsNameTheirRecorderAndConnectNowhere) {
  RecorderPeer peer("127.67.1.1", Kind::Login);
  ASSERT_TRUE(peer.ok());
  ASSERT_EQ(WsdInit("127.67.1.1", 1.0f, 1, &wsd_), 0);
  EXPECT_STREQ(wsd_->name, "127.67.1.1");
  EXPECT_EQ(wsd_->descriptor, -1);
  EXPECT_EQ(wsd_->standard, 1);
  EXPECT_STREQ(EthernetWsdSHost, "127.67.1.1");
  EXPECT_NE(EthernetWsdSHost, wsd_->name);
  EXPECT_EQ(wsd_->SetNormMode, WsdSetNormMode);
  EXPECT_EQ(wsd_->ResetInOut, nullptr);
  ASSERT_EQ(QfInit("/dev/scsi/anything", 1.0f, 0, &qf_), 0);
  EXPECT_STREQ(qf_->name, "Sierra QF");
  EXPECT_EQ(qf_->descriptor, -1);
  EXPECT_EQ(qf_->SetNormMode, nullptr);
  EXPECT_EQ(qf_->SetRecordLength, nullptr);
  int32_t wsdFrames = 0, qfFrames = 0;
  wsd_->Frames(wsd_, &wsdFrames);
  qf_->Frames(qf_, &qfFrames);
  EXPECT_EQ(wsdFrames, 960);
  EXPECT_EQ(qfFrames, 5700);
  EXPECT_EQ(peer.count(), 0u);
  EXPECT_EQ(qfScsiHandle, nullptr);
  EXPECT_TRUE(target_->texts().empty());
  // Opened again, an entry keeps its record.
  DdrFunctionStruct *w = wsd_, *q = qf_;
  WsdInit("127.67.1.1", 1.0f, 1, &wsd_);
  QfInit("", 1.0f, 1, &qf_);
  EXPECT_EQ(wsd_, w);
  EXPECT_EQ(qf_, q);
}

// Every slot: the WSD's lines on its session, the QuickFrame's command texts, and the
// QuickFrame's naps.
TEST_F(WsdQf, SlotTexts) {
  RecorderPeer peer("127.67.2.1", Kind::Login);
  ASSERT_TRUE(peer.ok());
  peer.armedWait = 100;  // the armed "play" is answered as a terminal echoes it
  ASSERT_EQ(WsdInit("127.67.2.1", 1.0f, 0, &wsd_), 0);
  ASSERT_EQ(QfInit("", 1.0f, 0, &qf_), 0);
  struct Case {
    const char* what;
    std::function<void(DdrFunctionStruct*)> slot;
    Strings wsd, qf;
    std::vector<long> qfNaps;
  } cases[] = {
      {"Stop", [](DdrFunctionStruct* d) { d->Stop(d); }, {"stop\n"}, {"stop"}, {}},
      {"Play (0.5)", [](DdrFunctionStruct* d) { d->Play(d, 0.5f); }, {"play 0.500\n"}, {"play 0.500"}, {}},
      {"Play (-2)", [](DdrFunctionStruct* d) { d->Play(d, -2.0f); }, {"play -2.000\n"}, {"play -2.000"}, {}},
      {"PrePlay, PostPlay", [](DdrFunctionStruct* d) { d->PrePlay(d), d->PostPlay(d); }, {"play", "\n"}, {"play"}, {}},
      {"Loop (10, 20, 1.0)", [](DdrFunctionStruct* d) { d->Loop(d, 10, 20, 1.0f); }, {"loop 10 21 1.000000\n"}, {}, {}},
      {"LoopOn, LoopOff", [](DdrFunctionStruct* d) { d->LoopOn(d), d->LoopOff(d); }, {"loop on\n", "loop off\n"}, {}, {}},
      {"DefineSegment (5, 50, 1.0)", [](DdrFunctionStruct* d) { d->DefineSegment(d, 5, 50, 1.0f); },
       {"defseg 5 50+ 1.000000\n"}, {}, {}},
      {"ClearSegment (2), GoSegment (3)", [](DdrFunctionStruct* d) { d->ClearSegment(d, 2), d->GoSegment(d, 3); },
       {"clearseg 2\n", "goseg 3\n"}, {}, {}},
      {"Record (10)", [](DdrFunctionStruct* d) { d->Record(d, 10); }, {"recrel 10\n"}, {"recrel 10", "jog 1"}, {100}},
      {"Jog (-3)", [](DdrFunctionStruct* d) { d->Jog(d, -3); }, {"jog -3\n"}, {"jog -3"}, {}},
      {"GoTo (123)", [](DdrFunctionStruct* d) { d->GoTo(d, 123); }, {"goto 123\n"}, {"goto 123"}, {}},
      {"PreRecordFrames, PostRecordFrames, VideoIn, VideoRef",
       [](DdrFunctionStruct* d) {
         d->PreRecordFrames(d, 5), d->PostRecordFrames(d), d->VideoIn(d, 1), d->VideoRef(d, 1);
       },
       {}, {}, {}},
      {"SetNormMode", [](DdrFunctionStruct* d) { if (d->SetNormMode) d->SetNormMode(d); }, {"playmode normal\n"}, {}, {}},
  };
  size_t lines = 0, texts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    naps.clear();
    c.slot(wsd_);
    c.slot(qf_);
    const Strings all = peer.linesOf(0), sent = target_->texts();
    EXPECT_EQ(Strings(all.begin() + long(std::min(lines, all.size())), all.end()), c.wsd);
    EXPECT_EQ(Strings(sent.begin() + long(std::min(texts, sent.size())), sent.end()), c.qf);
    EXPECT_EQ(naps, c.qfNaps);
    lines = all.size();
    texts = sent.size();
  }
  EXPECT_EQ(peer.count(), 1u) << "one session for all the commands";
  // The location is the number after "Frame #" (the recorder stands where it was sent).
  int32_t frame = -1;
  EXPECT_EQ(wsd_->LocationRequest(wsd_, &frame), 0);
  EXPECT_EQ(frame, 123);
  EXPECT_EQ(peer.linesOf(0).back(), "where\n");
  frame = -1;
  EXPECT_EQ(qf_->LocationRequest(qf_, &frame), 0);
  EXPECT_EQ(frame, -1);
  // The closes: the session logs out, the SCSI handle is let go.
  EXPECT_NE(qfScsiHandle, nullptr);
  wsd_->UnInit(wsd_);
  qf_->UnInit(qf_);
  EXPECT_EQ(qfScsiHandle, nullptr);
  ASSERT_TRUE(peer.settle(1));
  EXPECT_EQ(peer.linesOf(0).back(), "logout\n");
}

// An answer without "Frame #", or none at all, leaves the frame as the caller preset it.
TEST_F(WsdQf, LocationFromTheFrameAnswer) {
  RecorderPeer peer("127.67.3.1", Kind::Login);
  ASSERT_TRUE(peer.ok());
  ASSERT_EQ(WsdInit("127.67.3.1", 1.0f, 0, &wsd_), 0);
  struct Case {
    const char* answer;
    int32_t frame;
  } cases[] = {{"Frame #123", 123},   {"Frame #77\r\n", 77}, {"at Frame #-4 now", -4}, {"Frame 12", -9},
               {"Frame #", -9},       {"frame #5", -9},      {"Frame #99999999999", -9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    peer.answers["where"] = c.answer;
    int32_t frame = -9;
    EXPECT_EQ(wsd_->LocationRequest(wsd_, &frame), 0);
    EXPECT_EQ(frame, c.frame);
  }
  // No link: there is no answer and the frame stays.
  EthernetWsdSClose();
  EthernetWsdLink = 0;
  int32_t frame = 55;
  EXPECT_EQ(wsd_->LocationRequest(wsd_, &frame), 0);
  EXPECT_EQ(frame, 55);
  EthernetWsdLink = 1;
}

// ---- through the recorder table ------------------------------------------------------------

class WsdQfFront : public ddr_test::DdrTest {
 protected:
  void SetUp() override {
    DdrTest::SetUp();
    EthernetSessionWait = 5;
    EthernetWsdLink = 1;
    image_ = std::string(ZELKO_TEST_TMP) + "/qffront.img";
    unlink(image_.c_str());
    target_ = std::make_shared<DsSimQuickFrame>(image_);
    DsSimRegister(QfDevice, target_);
    std::free(qfScsiDevice);
    qfScsiDevice = strdup(QfDevice);
  }
  void TearDown() override {
    DdrTest::TearDown();
    EthernetWsdSClose();
    qfScsiCloseDdr();
    DsSimUnregister(QfDevice);
    std::free(qfScsiDevice);
    qfScsiDevice = nullptr;
  }
  std::string image_;
  std::shared_ptr<DsSimQuickFrame> target_;
};

// The WSD row: the session opens on the first command; the end row loops off, stops and
// returns the recorder to normal play, and leaves the session open (its record holds no
// descriptor); the capacity is the recorder's.
TEST_F(WsdQfFront, TheWsdRowAndTheEnd) {
  RecorderPeer peer("127.67.4.1", Kind::Login);
  ASSERT_TRUE(peer.ok());
  Configure({"Ddr WSD, 127.67.4.1, 0, 1, 0"});
  DdrInit();
  ASSERT_NE(Ddr[0].device, DdrEmptyRecord(0));
  EXPECT_STREQ(Ddr[0].device->name, "127.67.4.1");
  EXPECT_EQ(Ddr[0].frames, 960);
  EXPECT_EQ(peer.count(), 0u);
  DdrGoTo(40);
  DdrUpdateFrameNumber();
  EXPECT_EQ(DdrFrameNumeric.Value, 40);
  DdrEnd();
  EXPECT_EQ(peer.linesOf(0), (Strings{"goto 40\n", "where\n", "loop off\n", "stop\n", "playmode normal\n"}));
  EXPECT_GT(EthernetWsdSSocket.load(), 0);
  EXPECT_EQ(DdrMenu, 0);
}

// Two WSD recorders: after the first one's end, the second one's start logs out of the first
// one's session, and the second one's commands and location go to a session of its own.
TEST_F(WsdQfFront, ASecondRecorderGetsASessionOfItsOwn) {
  RecorderPeer a("127.67.5.1", Kind::Login), b("127.67.5.2", Kind::Login);
  ASSERT_TRUE(a.ok() && b.ok());
  Configure({"Ddr WSD, 127.67.5.1, 0, 1, 0", "Ddr WSD, 127.67.5.2, 0, 1, 0"});
  DdrInit();
  DdrGoTo(10);
  DdrEnd();
  ASSERT_EQ(DdrMenu, 0);
  DdrCurrent = 1;
  DdrStart();
  EXPECT_EQ(ddr_test::SocketsTo("127.67.5.1"), 0);
  DdrGoTo(77);
  DdrUpdateFrameNumber();
  const Strings bLines = b.linesOf(0);
  ASSERT_GE(bLines.size(), 2u);
  EXPECT_EQ(Strings(bLines.end() - 2, bLines.end()), (Strings{"goto 77\n", "where\n"}));
  EXPECT_EQ(DdrFrameNumeric.Value, 77);
  EXPECT_EQ(EthernetWsdIsSOpen("127.67.5.2"), 1);
  EXPECT_EQ(EthernetWsdIsSOpen("127.67.5.1"), 0);
  ASSERT_TRUE(a.settle(1));
  EXPECT_EQ(a.linesOf(0), (Strings{"goto 10\n", "loop off\n", "stop\n", "playmode normal\n", "logout\n"}));
}

// The QuickFrame row: the end row lets the SCSI handle go whatever the record holds.
TEST_F(WsdQfFront, TheQuickFrameRowAndTheEnd) {
  Configure({"Ddr QF, sierra, 0, 1, 0"});
  DdrInit();
  ASSERT_NE(Ddr[0].device, DdrEmptyRecord(0));
  EXPECT_STREQ(Ddr[0].device->name, "Sierra QF");
  EXPECT_EQ(Ddr[0].frames, 5700);
  DdrPlay();
  DdrStepBack();
  EXPECT_NE(qfScsiHandle, nullptr);
  DdrEnd();
  EXPECT_EQ(target_->texts(), (Strings{"play 1.000", "jog -1", "stop"}));
  EXPECT_EQ(qfScsiHandle, nullptr);
  EXPECT_EQ(DdrMenu, 0);
}

}  // namespace
