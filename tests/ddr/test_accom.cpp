// The Accom drivers: the serial keypad emulation against the simulated panel on a
// pseudo-terminal (the key messages of every slot, the pauses between keys, the input and
// reference menus and the state they leave, the line set-up and its failures), and the
// network driver's commands on a loopback recorder.
#include "ddr/accom.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ddr/ethernet.h"
#include "platform/process/process.h"
#include "platform/serial/serial.h"
#include "base/error.h"
#include "ddr/ddr_menu.h"
#include "tests/ddr/accom_sim.h"
#include "tests/ddr/ddr_fixture.h"
#include "tests/ddr/recorder_peer.h"

namespace {

namespace fs = std::filesystem;

bool Raises(const std::function<void()>& f) {
  try {
    f();
  } catch (const ErrorUnwind&) {
    return true;
  }
  return false;
}

void FreeRecord(DdrFunctionStruct*& d) {
  if (!d) return;
  std::free(const_cast<char*>(d->name));
  std::free(d);
  d = nullptr;
}

// The serial driver is chosen by a port naming a "/dev/tty" line: the tests reach the
// simulator's pseudo-terminal through such a name.
class AccomSerial : public ::testing::Test {
 protected:
  static inline std::vector<long> Naps;  // the driver's naps in turn, in ticks
  static void SetUpTestSuite() { ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res")); }
  void SetUp() override {
    ASSERT_FALSE(sim_.path().empty());
    dir_ = fs::path(ZELKO_TEST_TMP) / "accom";
    fs::create_directories(dir_ / "dev");
    port_ = (dir_ / "dev/ttyd2").string();
    fs::remove(port_);
    fs::create_symlink(sim_.path(), port_);
    AccomInput = 1;
    AccomReference = 2;
    // The panel's rests between keys are noted and pass at once: the simulated panel takes
    // the keys as they come. A tick's nap is a read's wait for the panel's answer, and waits.
    Naps.clear();
    AccomNap = [](long ticks) {
      Naps.push_back(ticks);
      return ticks == 1 ? sginap(1) : 0L;
    };
    ASSERT_EQ(AccomInit(port_.c_str(), 1.0f, 0, &d_), 0);
    ASSERT_NE(d_, nullptr);
  }
  void TearDown() override {
    if (d_) AccomUnInit(d_);
    FreeRecord(d_);
    AccomNap = sginap;
    fs::remove_all(dir_);
  }
  // The keys a call sends, and nothing from before it.
  std::string keysOf(const std::function<void()>& call) {
    EXPECT_TRUE(sim_.sync());
    sim_.clearLog();
    call();
    EXPECT_TRUE(sim_.sync());
    return sim_.keyText();
  }

  SimAccom sim_;
  fs::path dir_;
  std::string port_;
  DdrFunctionStruct* d_ = nullptr;
};

TEST_F(AccomSerial, InitMakesTheRecordAndSetsTheLine) {
  EXPECT_STREQ(d_->name, "Accom RTD");
  EXPECT_EQ(d_->Stop, AccomStop);
  EXPECT_EQ(d_->UnInit, AccomUnInit);
  EXPECT_GT(d_->descriptor, 0);
  EXPECT_EQ(AccomHandle, d_->descriptor);
  EXPECT_EQ(d_->standard, 0);
  EXPECT_EQ(d_->SetRecordLength, nullptr);
  EXPECT_EQ(d_->ResetInOut, nullptr);
  EXPECT_EQ(d_->SetNormMode, nullptr);
  termios t{};
  ASSERT_TRUE(SerialHandedSettings(d_->descriptor, &t));
  EXPECT_EQ(t.c_iflag, tcflag_t(IGNBRK | IGNPAR));
  EXPECT_EQ(t.c_oflag, tcflag_t(0));
  EXPECT_EQ(t.c_lflag, tcflag_t(0));
  EXPECT_EQ(t.c_cflag, tcflag_t(B19200 | CS8));  // receiver off, modem lines not ignored
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 10);
  std::string out;
  if (FILE* p = popen(("stty -a -F " + sim_.path()).c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, p)) out += line;
    pclose(p);
  }
  EXPECT_NE(out.find("speed 19200 baud"), std::string::npos) << out;
  EXPECT_NE(out.find("min = 0; time = 10;"), std::string::npos) << out;
  int32_t frames = -1;
  EXPECT_EQ(d_->Frames(d_, &frames), 0);
  EXPECT_EQ(frames, 960);
}

TEST_F(AccomSerial, KeyMessagesAreEscapeKOrUTwoUpperCaseDigitsAndCr) {
  sim_.clearLog();
  AccomKey(0x0B);
  AccomKey2(0x3C);
  ASSERT_TRUE(sim_.sync());
  EXPECT_EQ(sim_.bytes(), "\x1bK0B\r\x1bU0B\r\x1bK3C\r");
  EXPECT_EQ(sim_.stray(), 0);
}

TEST_F(AccomSerial, TheDigitTable) {
  const std::pair<char, int32_t> table[] = {
      {'0', 0x34}, {'1', 0x30}, {'2', 0x31}, {'3', 0x32}, {'4', 0x2C}, {'5', 0x2D}, {'6', 0x2E},
      {'7', 0x28}, {'8', 0x29}, {'9', 0x2A}, {'-', 0x33}, {'.', 0x35}, {'/', -1},   {'a', -1},
      {' ', -1},
  };
  for (const auto& [c, key] : table) EXPECT_EQ(AccomDigitKey(c), key) << c;
  EXPECT_EQ(keysOf([] { AccomWriteNumeric("-1.5"); }), "K33 K30 K35 K2D");
  EXPECT_EQ(keysOf([] { AccomWriteNumeric("1/x2"); }), "K30 K31");
}

TEST_F(AccomSerial, EachSlotPressesItsKeys) {
  DdrFunctionStruct* d = d_;
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* keys;
  } cases[] = {
      {"Stop", [d] { d->Stop(d); }, "K1F U1F"},
      {"Play 1.0", [d] { d->Play(d, 1.0f); }, "K20 U20"},
      {"Play 0.0", [d] { d->Play(d, 0.0f); }, "K1E U1E"},
      {"Play -1.0", [d] { d->Play(d, -1.0f); }, "K1E U1E"},
      {"PrePlay", [d] { d->PrePlay(d); }, ""},
      {"PostPlay", [d] { d->PostPlay(d); }, "K20 U20"},
      {"Jog 1", [d] { d->Jog(d, 1); }, "K16 U16"},
      {"Jog 5: one step", [d] { d->Jog(d, 5); }, "K16 U16"},
      {"Jog -1", [d] { d->Jog(d, -1); }, "K14 U14"},
      {"Jog 0", [d] { d->Jog(d, 0); }, "K14 U14"},
      {"Record 12", [d] { d->Record(d, 12); }, "K30 K31 K0B U0B K20 U20"},
      {"PreRecordFrames 7", [d] { d->PreRecordFrames(d, 7); }, "K28 K0B U0B"},
      {"PostRecordFrames", [d] { d->PostRecordFrames(d); }, "K20 U20"},
      {"VideoIn 0", [d] { d->VideoIn(d, 0); }, "K16 U16 K14 U14"},
      {"VideoIn 3", [d] { d->VideoIn(d, 3); }, ""},
      {"VideoRef 1 from 2", [d] { d->VideoRef(d, 1); }, ""},
      {"Loop", [d] { d->Loop(d, 1, 20, 0.0f); }, ""},
      {"LoopOn", [d] { d->LoopOn(d); }, ""},
      {"LoopOff", [d] { d->LoopOff(d); }, ""},
      {"DefineSegment", [d] { d->DefineSegment(d, 1, 20, 1.0f); }, ""},
      {"ClearSegment", [d] { d->ClearSegment(d, 1); }, ""},
      {"GoSegment", [d] { d->GoSegment(d, 1); }, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(keysOf(c.call), c.keys) << c.what;
  int32_t frame = -1;
  EXPECT_EQ(d->LocationRequest(d, &frame), 0);
  EXPECT_EQ(frame, -1);
  EXPECT_EQ(sim_.stray(), 0);
}

// The digits are pressed without release, each followed by five ticks, before the go-to key
// and its closing twenty.
TEST_F(AccomSerial, GoToTypesTheFrameWithPausesThenPressesGoTo) {
  sim_.clearLog();
  EXPECT_EQ(d_->GoTo(d_, 125), 0);
  ASSERT_TRUE(sim_.waitKeys(5));
  EXPECT_EQ(sim_.keyText(), "K30 K31 K2D K27 U27");
  EXPECT_EQ(Naps, (std::vector<long>{5, 5, 5, 20}));
}

// The input menu runs only when the input changes; every switch steps forward and back so
// that the recorder shows it.
TEST_F(AccomSerial, VideoInRunsTheInputMenuOnlyForAnotherInput) {
  EXPECT_EQ(keysOf([this] { d_->VideoIn(d_, 2); }),
            "K04 U04 K3B U3B K3A U3A K09 U09 K09 U09 K16 U16 K14 U14 K00 U00");
  EXPECT_EQ(Naps, (std::vector<long>{60, 30, 30, 20, 20, 20, 20}));
  EXPECT_EQ(AccomInput, 2);
  EXPECT_EQ(keysOf([this] { d_->VideoIn(d_, 2); }), "K16 U16 K14 U14 K00 U00");
  EXPECT_EQ(AccomInput, 2);
}

TEST_F(AccomSerial, VideoRefStepsTheReferenceAndTheInputItNeeds) {
  struct Case {
    const char* what;
    int32_t input, reference, asked;
    const char* keys;
    int32_t inputAfter, referenceAfter;
  } cases[] = {
      {"0 from 2: two reference steps", 1, 2, 0, "K04 U04 K3B U3B K3C U3C K3C U3C K09 U09 K09 U09", 1, 0},
      {"2 from 2 on input 1: the input", 1, 2, 2, "K04 U04 K3B U3B K3A U3A K09 U09 K09 U09", 2, 2},
      {"1 from 0 on input 2: both", 2, 0, 1,
       "K04 U04 K3B U3B K3A U3A K3C U3C K3C U3C K09 U09 K09 U09", 1, 2},
  };
  for (const Case& c : cases) {
    AccomInput = c.input;
    AccomReference = c.reference;
    EXPECT_EQ(keysOf([&] { d_->VideoRef(d_, c.asked); }), c.keys) << c.what;
    EXPECT_EQ(AccomInput, c.inputAfter) << c.what;
    EXPECT_EQ(AccomReference, c.referenceAfter) << c.what;
  }
}

// The panel's answers: acknowledgements (ESC, any byte but "H", CR) are counted, every byte
// is kept and echoed, and the receiver is switched on for the read and off after it.
TEST_F(AccomSerial, ReadAckCountsAcknowledgementsAndEchoesTheBytes) {
  AccomReadEn();
  termios t{};
  ASSERT_TRUE(SerialHandedSettings(d_->descriptor, &t));
  EXPECT_EQ(t.c_cflag, tcflag_t(B19200 | CS8 | CREAD));
  sim_.send("\x1bHx\x1b" "A\r\x1b" "B\r\x1b" "C\r");
  ASSERT_TRUE(sim_.waitDelivered(12));
  char buffer[51] = {};
  testing::internal::CaptureStdout();
  const int32_t stored = AccomReadAck(buffer, 2, 50);
  const std::string echo = testing::internal::GetCapturedStdout();
  EXPECT_EQ(stored, 9);
  EXPECT_EQ(std::string(buffer), "\x1bHx\x1b" "A\r\x1b" "B\r");
  EXPECT_EQ(echo, "ESC H x ESC A CR\nESC B CR\n");
  ASSERT_TRUE(SerialHandedSettings(d_->descriptor, &t));
  EXPECT_EQ(t.c_cflag, tcflag_t(B19200 | CS8));
  // One acknowledgement more to come, then nothing: the limit ends the read.
  const int32_t rest = AccomReadAck(buffer, 2, 20);
  EXPECT_EQ(rest, 3);
  EXPECT_EQ(std::string(buffer), "\x1b" "C\r");
  AccomReadEn();
  sim_.send("OK");
  ASSERT_TRUE(sim_.waitDelivered(2));
  char two[3] = {};
  AccomRead(two, 2);
  EXPECT_EQ(std::string(two), "OK");
}

TEST_F(AccomSerial, LineFailuresRaiseAndTheLineCanBeOpenedAgain) {
  const int fd = d_->descriptor;
  AccomUnInit(d_);
  EXPECT_EQ(d_->descriptor, -1);
  // A key on the closed line: a failed write raises, with an empty text.
  AccomHandle = fd;
  EXPECT_TRUE(Raises([] { AccomKey(0x1F); }));
  char b[4];
  EXPECT_TRUE(Raises([&] { AccomRead(b, 2); }));
  // The entry opened again keeps its record.
  DdrFunctionStruct* before = d_;
  ASSERT_EQ(AccomInit(port_.c_str(), 1.0f, 1, &d_), 0);
  EXPECT_EQ(d_, before);
  EXPECT_EQ(d_->standard, 1);
  EXPECT_EQ(keysOf([this] { d_->Stop(d_); }), "K1F U1F");
  DdrFunctionStruct* none = nullptr;
  EXPECT_TRUE(Raises([&] { AccomInitSerial("/nonexistent/dev/ttyd9", 1.0f, 0, &none); }));
  EXPECT_EQ(none, nullptr);
  EXPECT_NE(std::string(ERROR_Buffer).find("/nonexistent/dev/ttyd9"), std::string::npos) << ERROR_Buffer;
}

using recorder_test::Kind;
using recorder_test::RecorderPeer;
using Strings = std::vector<std::string>;

TEST(AccomNetwork, SlotsSendTheirTextsThroughTheCommandSession) {
  RecorderPeer peer("127.71.1.1", Kind::Accom);
  ASSERT_TRUE(peer.ok());
  EthernetSessionWait = EthernetSessionTimeout;
  DdrFunctionStruct* d = nullptr;
  ASSERT_EQ(AccomInit("127.71.1.1", 1.0f, 0, &d), 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "Accom RTD");
  EXPECT_EQ(d->descriptor, -1);
  EXPECT_EQ(d->Stop, AccomEtherStop);
  EXPECT_STREQ(EthernetAccomSHost, "127.71.1.1");
  EXPECT_EQ(EthernetAccomSSocket.load(), 0);  // no connection until the first command
  d->Stop(d);
  d->Play(d, 0.5f);
  d->Record(d, 25);
  d->Jog(d, 3);
  d->Jog(d, -1);
  d->GoTo(d, 125);
  // The slots without a command send nothing.
  d->Loop(d, 1, 20, 0.0f);
  d->LoopOn(d);
  d->LoopOff(d);
  d->DefineSegment(d, 1, 20, 1.0f);
  d->ClearSegment(d, 1);
  d->GoSegment(d, 1);
  d->PreRecordFrames(d, 10);
  d->PostRecordFrames(d);
  d->VideoIn(d, 1);
  d->VideoRef(d, 1);
  int32_t frame = -1, frames = 0;
  d->LocationRequest(d, &frame);
  EXPECT_EQ(frame, -1);
  d->Frames(d, &frames);
  EXPECT_EQ(frames, 960);
  d->UnInit(d);
  EXPECT_EQ(EthernetAccomSSocket.load(), 0);
  ASSERT_TRUE(peer.settle(1));
  EXPECT_EQ(peer.linesOf(0), (Strings{"goto 0\n", "stop\n", "play 0.500\n", "recrel 25\n", "jog 6\n",
                                      "jog -2\n", "goto 125\n", "logout\n"}));
  FreeRecord(d);
}

// ---- through the recorder table ------------------------------------------------------------

class AccomFront : public ddr_test::DdrTest {
 protected:
  void SetUp() override {
    DdrTest::SetUp();
    EthernetSessionWait = EthernetSessionTimeout;
  }
  void TearDown() override {
    DdrTest::TearDown();
    EthernetAccomSClose();
  }
};

// Every start after an end opens the network Accom again: the session the last opening left
// is logged out and closed, so one connection stays however often it is done.
TEST_F(AccomFront, EachStartAgainLogsOutTheSessionItFinds) {
  RecorderPeer peer("127.71.2.1", Kind::Accom);
  ASSERT_TRUE(peer.ok());
  Configure({"Ddr ACCOM, 127.71.2.1, 0, 1, 0"});
  DdrInit();
  DdrGoTo(10);
  for (int i = 0; i < 3; ++i) {
    DdrEnd();
    DdrStart();
    DdrGoTo(20 + i);
    ASSERT_EQ(ddr_test::SocketsTo("127.71.2.1"), 1) << "after start " << i + 1;
  }
  EthernetAccomSClose();
  ASSERT_TRUE(peer.settle(4));
  for (size_t c = 0; c < peer.count(); ++c) {
    const Strings lines = peer.linesOf(c);
    ASSERT_FALSE(lines.empty()) << c;
    EXPECT_EQ(lines.front(), "goto 0\n") << c;
    EXPECT_EQ(lines.back(), "logout\n") << c;
  }
  EXPECT_EQ(peer.count(), 4u);
}

}  // namespace
