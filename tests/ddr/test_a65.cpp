// The A65 and A66 drivers: on the serial line against the simulated text recorder (the
// opening, the version word, the line's speed, the texts of every slot, armed commands and
// the answer to "where"), and the network A66 against a remote-shell recorder (its command
// sequences and answers).
#include "ddr/a65.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ddr/ethernet.h"
#include "platform/process/process.h"
#include "platform/serial/serial.h"
#include "base/error.h"
#include "ddr/ddr_menu.h"
#include "tests/ddr/a65_sim.h"
#include "tests/ddr/ddr_fixture.h"
#include "tests/ddr/rsh_peer.h"

namespace {

using Strings = std::vector<std::string>;

using ddr_test::ErrorOf;

void FreeRecord(DdrFunctionStruct*& d) {
  if (!d) return;
  A65A66UnInit(d);
  std::free(const_cast<char*>(d->name));
  std::free(d);
  d = nullptr;
}

const std::string Opening = "\r\r\r\rdisp frame\rgoto 0\rmode frame\rinput disk\rinterp 0\runfreeze\r";

// The driver's nap before it reads an answer waits until the recorder has taken "where"
// (it answers as it takes it), so that no case depends on how fast the simulator runs; the
// log is then cleared for the next.
SimA65* napSim = nullptr;
long NapUntilTaken(long) {
  if (!napSim) return 0;
  for (int i = 0; i < 200; ++i) {
    const Strings c = napSim->commands();
    if (std::find(c.begin(), c.end(), "where") != c.end()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  napSim->clearLog();
  return 0;
}

class A65Serial : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res")); }
  void SetUp() override {
    ASSERT_FALSE(sim_.path().empty());
    napSim = &sim_;
    A65Nap = NapUntilTaken;
  }
  void TearDown() override {
    FreeRecord(d_);
    A65Nap = sginap;
    napSim = nullptr;
  }
  void open(float version = 1.4f, int32_t standard = 0, int32_t baud = 0) {
    sim_.clearLog();
    ASSERT_EQ(A65Init(sim_.path().c_str(), version, standard, &d_, baud), 0);
    ASSERT_TRUE(sim_.waitBytes(Opening.size()));
    sim_.clearLog();
  }
  // What the recorder has received once the driver has written `count` bytes more.
  std::string received(size_t count) {
    EXPECT_TRUE(sim_.waitBytes(count));
    return sim_.bytes();
  }
  SimA65 sim_;
  DdrFunctionStruct* d_ = nullptr;
};

TEST_F(A65Serial, OpeningSendsTheSevenCommandsAndMakesTheRecord) {
  ASSERT_EQ(A65Init(sim_.path().c_str(), 1.4f, 1, &d_, 0), 0);
  EXPECT_EQ(received(Opening.size()), Opening);
  EXPECT_STREQ(d_->name, "Abekas A65");
  EXPECT_EQ(d_->descriptor, A65Handle);
  EXPECT_GT(d_->descriptor, 0);
  EXPECT_EQ(d_->version, 140);
  EXPECT_EQ(d_->standard, 1);
  EXPECT_EQ(d_->Frames, A65Frames);
  EXPECT_EQ(d_->PostPlay, A65PostPlay);
  EXPECT_EQ(d_->SetRecordLength, nullptr);
  EXPECT_EQ(d_->SetNormMode, nullptr);
  termios t{};
  ASSERT_TRUE(SerialHandedSettings(d_->descriptor, &t));
  EXPECT_EQ(t.c_iflag, tcflag_t(IGNBRK));
  EXPECT_EQ(t.c_cflag, tcflag_t(CS8 | CSTOPB | CREAD | PARENB | CLOCAL | B9600));
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  // Opened again after the menu's end, the entry keeps its record.
  DdrFunctionStruct* first = d_;
  A65A66UnInit(d_);
  EXPECT_EQ(d_->descriptor, -1);
  ASSERT_EQ(A65Init(sim_.path().c_str(), 1.4f, 1, &d_, 0), 0);
  EXPECT_EQ(d_, first);
}

// An A66 on a "/dev/tty" line is the serial A66; its capacity is its own.
TEST_F(A65Serial, A66OnATtyLineIsSerial) {
  const std::string tty = sim_.ttyPath(ZELKO_TEST_TMP);
  ASSERT_EQ(A66Init(tty.c_str(), 1.6f, 0, &d_, 0), 0);
  EXPECT_EQ(received(Opening.size()), Opening);
  EXPECT_STREQ(d_->name, "Abekas A66");
  EXPECT_EQ(d_->version, 160);
  EXPECT_EQ(d_->Frames, A66Frames);
  struct Case {
    int32_t standard;
    int32_t a65, a66;
  } cases[] = {{0, 815, 1615}, {1, 815, 1615}, {-1, 0, 0}, {2, 0, 0}};
  for (const Case& c : cases) {
    d_->standard = c.standard;
    int32_t n = 7;
    A65Frames(d_, &n);
    EXPECT_EQ(n, c.a65) << c.standard;
    A66Frames(d_, &n);
    EXPECT_EQ(n, c.a66) << c.standard;
  }
}

// Version 1.3 counts in fields; 1.4 and 1.6 in frames; any other raises 173 once the record
// is made, the line left open: so does one no word holds (NaN, or far past 1.6 either way).
TEST_F(A65Serial, VersionWordAndDoubledFrames) {
  struct Case {
    float version;
    int32_t error;
    const char* expected;  // GoTo 10, Jog -3, Loop 4 9, PreRecordFrames 5, Record 6
  } cases[] = {
      {1.3f, 0, "goto 20\rjog -6\rmkloop 8 18\rrecord 10record 12\r"},
      {1.4f, 0, "goto 10\rjog -3\rmkloop 4 9\rrecord 5record 6\r"},
      {1.6f, 0, "goto 10\rjog -3\rmkloop 4 9\rrecord 5record 6\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    open(c.version);
    A65GoTo(d_, 10);
    A65Jog(d_, -3);
    A65Loop(d_, 4, 9, 2.0f);
    A65PreRecordFrames(d_, 5);
    A65Record(d_, 6);
    EXPECT_EQ(received(std::string(c.expected).size()), c.expected);
    FreeRecord(d_);
  }
  sim_.clearLog();
  EXPECT_EQ(ErrorOf([&] { A65Init(sim_.path().c_str(), 1.5f, 0, &d_, 0); }), 173);
  EXPECT_STREQ(ERROR_Buffer, "DDR : Abekas A65 version 1.5 is not known (1.3, 1.4 or 1.6)");
  ASSERT_NE(d_, nullptr);
  EXPECT_STREQ(d_->name, "Abekas A65");
  EXPECT_GT(d_->descriptor, 0);
  EXPECT_EQ(received(Opening.size()), Opening);
  const float unknown[] = {3e7f, std::numeric_limits<float>::quiet_NaN(), 1e30f,
                           std::numeric_limits<float>::infinity(), -1e30f};
  for (float v : unknown) {
    SCOPED_TRACE(v);
    EXPECT_EQ(ErrorOf([&] { A65Init(sim_.path().c_str(), v, 0, &d_, 0); }), 173);
  }
}

std::string Speed(const std::string& path) {
  std::string out;
  if (FILE* p = popen(("stty -F " + path + " speed 2>&1").c_str(), "r")) {
    char b[128];
    while (std::fgets(b, sizeof b, p)) out += b;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The line runs at the configured rate; 0, as the front end passes it, and every rate not in
// the table give 9600.
TEST_F(A65Serial, BaudRateMapGivesTheLineItsSpeed) {
  struct Case {
    int32_t baud;
    const char* speed;
  } cases[] = {{0, "9600"}, {19200, "19200"}, {38400, "38400"}, {300, "300"}, {9600, "9600"}, {14400, "9600"}, {-1, "9600"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    open(1.4f, 0, c.baud);
    EXPECT_EQ(Speed(sim_.path()), c.speed);
    FreeRecord(d_);
  }
}

// Every serial slot's text; the armed commands wait for the trigger's lone "\r".
TEST_F(A65Serial, SlotTextsAndArmedCommands) {
  open();
  struct Case {
    std::function<void(DdrFunctionStruct*)> slot;
    const char* bytes;
  } cases[] = {
      {[](DdrFunctionStruct* d) { A65Stop(d); }, "stop\r"},
      {[](DdrFunctionStruct* d) { A65Play(d, 0.5f); }, "play 0.5\r"},
      {[](DdrFunctionStruct* d) { A65Play(d, -1.0f); }, "play -1\r"},
      {[](DdrFunctionStruct* d) { A65Record(d, 25); }, "record 25\r"},
      {[](DdrFunctionStruct* d) { A65VideoIn(d, 0); }, "input disk\r"},
      {[](DdrFunctionStruct* d) { A65VideoIn(d, 2); }, "input 2\r"},
      {[](DdrFunctionStruct* d) { A65VideoIn(d, 3); }, ""},
      {[](DdrFunctionStruct* d) { A65VideoRef(d, 0); }, "ref free\r"},
      {[](DdrFunctionStruct* d) { A65VideoRef(d, 1); }, "ref 1\r"},
      {[](DdrFunctionStruct* d) { A65VideoRef(d, 3); }, ""},
      {[](DdrFunctionStruct* d) {
         A65LoopOn(d);
         A65LoopOff(d);
         A65DefineSegment(d, 1, 2, 1.0f);
         A65ClearSegment(d, 1);
         A65GoSegment(d, 1);
       },
       ""},
      {[](DdrFunctionStruct* d) { A65PrePlay(d); }, "play 1"},
      {[](DdrFunctionStruct* d) { A65PostPlay(d); }, "\r"},
      {[](DdrFunctionStruct* d) { A65PreRecordFrames(d, 40); }, "record 40"},
      {[](DdrFunctionStruct* d) { A65PostRecordFrames(d); }, "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    sim_.clearLog();
    c.slot(d_);
    A65ArmedCommand("|");  // a marker after the slot's bytes
    EXPECT_EQ(received(std::string(c.bytes).size() + 1), std::string(c.bytes) + "|");
  }
  // The armed play is carried out by the trigger alone (the marker's line ended first).
  const size_t had = sim_.bytes().size();
  A65Trigger();
  ASSERT_TRUE(sim_.waitBytes(had + 1));
  sim_.clearLog();
  A65PrePlay(d_);
  ASSERT_TRUE(sim_.waitBytes(6));
  EXPECT_TRUE(sim_.commands().empty());
  A65PostPlay(d_);
  ASSERT_TRUE(sim_.waitBytes(7));
  EXPECT_EQ(sim_.commands(), Strings{"play 1"});
}

// "where": the text field, then the number field, each up to "\r"; the recorder's own
// number, not halved; no answer gives 1 and leaves the frame.
TEST_F(A65Serial, LocationFromTheAnswerToWhere) {
  open(1.3f);
  struct Case {
    const char* reply;  // null: the simulator's own answer
    int32_t result, frame;
  } cases[] = {
      {nullptr, 0, 57},                                // "Frame\r57\r"
      {"Frame\r1234567890\r", 0, 1234567890},          // ten digits
      {"Pos\r12345678901\r", 0, 1234567890},           // ten of them kept
      {"Frame\r9999999999\r", 0, -5},                  // beyond 32 bits: left
      {"Frame\rno number\r", 0, -5},                   // no digits: left
      {"ABCDEFGHIJ\r42\r", 0, -5},                     // ten characters fill the text field
      {"", 1, -5},                                     // no answer
      {"\r42\r", 1, -5},                               // an empty text field
      {"Frame\r12", 0, -5},                             // the number still arriving: left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply ? c.reply : "own");
    sim_.setFrame(57);
    if (c.reply) sim_.whereReply(c.reply);
    int32_t frame = -5;
    EXPECT_EQ(A65LocationRequest(d_, &frame), c.result);
    EXPECT_EQ(frame, c.frame);
  }
  // A recorder that stays silent.
  sim_.silence(true);
  int32_t frame = -5;
  EXPECT_EQ(A65LocationRequest(d_, &frame), 1);
  EXPECT_EQ(frame, -5);
}

// The field reader stops at its count (the buffer holds the count and the zero byte), at
// "\r", after 100 reads, and when nothing is waiting.
TEST_F(A65Serial, ReplyFieldReader) {
  const auto digit = [](int c) { return c >= '0' && c <= '9' ? 1 : 0; };
  struct Case {
    std::string input;
    int (*filter)(int);
    const char* text;
    int32_t stored;
  } cases[] = {
      {"0123456789\r", nullptr, "0123456789", 10},
      {"0123456789ABC\r", nullptr, "0123456789", 10},
      {"ab1c2\r", digit, "12", 2},
      {std::string(99, 'x') + "7\r", digit, "7", 1},
      {std::string(100, 'x') + "7\r", digit, "", 0},
      {"", nullptr, "", 0},
      {"12", digit, "", 0},  // still arriving: no "\r" yet
      {"Frame", nullptr, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // A line of its own, the input waiting in it.
    int master = -1, slave = -1;
    std::string path;
    ASSERT_TRUE(OpenRawPty(&master, &slave, &path));
    const int fd = ::open(path.c_str(), O_RDWR | O_NDELAY | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(master, c.input.data(), c.input.size()), ssize_t(c.input.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    A65Handle = fd;
    std::vector<char> text(A65LocationSize + 1, '#');
    EXPECT_EQ(A65ReadField(text.data(), c.filter, A65LocationSize), c.stored);
    EXPECT_STREQ(text.data(), c.text);
    close(fd);
    close(slave);
    close(master);
  }
}

TEST_F(A65Serial, LineThatCannotBeOpenedMakesNoRecord) {
  EXPECT_EQ(ErrorOf([&] { A65Init("/nonexistent/ttyd3", 1.4f, 0, &d_, 0); }), ERROR_Number);
  EXPECT_STREQ(ERROR_Buffer, "UNIX : No such file or directory. /nonexistent/ttyd3");
  EXPECT_EQ(d_, nullptr);
  // A write that does not go out whole raises the system's error alone.
  open();
  A65A66UnInit(d_);
  EXPECT_NE(ErrorOf([&] { A65Stop(d_); }), 0);
  EXPECT_STREQ(ERROR_Buffer, "UNIX : Bad file descriptor. ");
  EXPECT_NE(ErrorOf([&] { A65PrePlay(d_); }), 0);
}

// ---- the network A66 ----------------------------------------------------------------------

class A66Ether : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(EthernetRshUser, sizeof EthernetRshUser, "guest");
    EthernetSessionWait = EthernetSessionTimeout;
  }
  void TearDown() override {
    EthernetA66SClose();
    if (d_) {
      std::free(const_cast<char*>(d_->name));
      std::free(d_);
    }
  }
  void open(const char* host) {
    ASSERT_EQ(A66Init(host, 1.0f, 1, &d_, 0), 0);
    ASSERT_NE(d_, nullptr);
  }
  static Strings commands(rsh_test::RshPeer& peer, size_t n) {
    EXPECT_TRUE(peer.settle(n));
    Strings out;
    for (const rsh_test::Connection& c : peer.connections()) out.push_back(c.command);
    return out;
  }
  DdrFunctionStruct* d_ = nullptr;
};

TEST_F(A66Ether, InitKeepsTheHostAndConnectsNowhere) {
  rsh_test::RshPeer peer("127.66.1.1", ZELKO_TEST_TMP);
  ASSERT_TRUE(peer.ok());
  open("127.66.1.1");
  EXPECT_STREQ(d_->name, "A66");
  EXPECT_EQ(d_->descriptor, -1);
  EXPECT_EQ(d_->version, 0);
  EXPECT_EQ(d_->standard, 1);
  EXPECT_EQ(d_->UnInit, A66EtherUnInit);
  EXPECT_EQ(d_->SetTcTrigger, nullptr);
  EXPECT_STREQ(EthernetA66SHost, "127.66.1.1");
  EXPECT_EQ(peer.count(), 0u);
}

// Each slot's commands, one connection each, in order.
TEST_F(A66Ether, SlotCommandSequences) {
  struct Case {
    std::function<void(DdrFunctionStruct*)> slot;
    Strings commands;
    const char* segment;  // the answer to "segment"
  } cases[] = {
      {[](DdrFunctionStruct* d) { A66EtherDefineSegment(d, 5, 50, 1.0f); },
       {"segment", "seg off", "mkseg 1 1 5 50 1.000000 normal", "segment 1", "seg on"}, "1 5 50\n"},
      {[](DdrFunctionStruct* d) { A66EtherDefineSegment(d, 5, 50, 1.0f); },
       {"segment", "mkseg 1 1 5 50 1.000000 normal", "segment 1", "seg on"}, "-\n"},
      {[](DdrFunctionStruct* d) { A66EtherClearSegment(d, 2); }, {"segment", "seg off", "rmseg 1 2"}, ""},
      {[](DdrFunctionStruct* d) { A66EtherClearSegment(d, 2); }, {"segment", "rmseg 1 2"}, "-1\n"},
      {[](DdrFunctionStruct* d) { A66EtherRecord(d, 25); }, {"recrel 1"}, ""},
      {[](DdrFunctionStruct* d) { A66EtherLoop(d, 3, 9, 1.0f); }, {"seg off", "loop off", "mkloop 3 9", "loop on"}, ""},
      {[](DdrFunctionStruct* d) {
         A66EtherStop(d);
         A66EtherPlay(d, 0.5f);
         A66EtherPrePlay(d);
         A66EtherPostPlay(d);
         A66EtherLoopOn(d);
         A66EtherLoopOff(d);
         A66EtherGoSegment(d, 3);
         A66EtherPreRecordFrames(d, 4);
         A66EtherPostRecordFrames(d);
         A66EtherJog(d, -2);
         A66EtherGoTo(d, 7);
         A66EtherVideoIn(d, 1);
         A66EtherVideoRef(d, 1);
       },
       {"stop", "play 0.5", "play 1", "loop on", "loop off", "setseg 1 3", "record 4", "", "jog -2", "goto 7"}, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string host = "127.66.2." + std::to_string(++n);
    SCOPED_TRACE(host);
    rsh_test::RshPeer peer(host, ZELKO_TEST_TMP);
    ASSERT_TRUE(peer.ok());
    peer.output["segment"] = c.segment;
    open(host.c_str());
    c.slot(d_);
    EXPECT_EQ(commands(peer, c.commands.size()), c.commands);
  }
}

// "where" and "duration" answer numbers; an answer without one leaves the caller's value.
TEST_F(A66Ether, LocationAndCapacityFromTheAnswers) {
  rsh_test::RshPeer peer("127.66.3.1", ZELKO_TEST_TMP);
  ASSERT_TRUE(peer.ok());
  open("127.66.3.1");
  peer.output["where"] = " 123\n";
  peer.output["duration"] = "1615\n";
  int32_t frame = -1, count = -1;
  EXPECT_EQ(A66EtherLocationRequest(d_, &frame), 0);
  EXPECT_EQ(frame, 123);
  EXPECT_EQ(A66EtherFrames(d_, &count), 0);
  EXPECT_EQ(count, 1615);
  peer.output["where"] = "stopped\n";
  peer.output["duration"] = "";
  A66EtherLocationRequest(d_, &frame);
  A66EtherFrames(d_, &count);
  EXPECT_EQ(frame, 123);
  EXPECT_EQ(count, 1615);
  EXPECT_EQ(commands(peer, 4), (Strings{"where", "duration", "where", "duration"}));
}

// A command that failed leaves its connection open; opening the recorder again closes it,
// and the next command connects anew.
TEST_F(A66Ether, OpeningAgainClosesTheConnectionAFailedCommandLeft) {
  rsh_test::RshPeer peer("127.66.5.1", ZELKO_TEST_TMP);
  ASSERT_TRUE(peer.ok());
  peer.closeAfter = 0;  // the recorder ends the connection in place of the status byte
  open("127.66.5.1");
  EXPECT_THROW(A66EtherGoTo(d_, 5), ErrorUnwind);
  EXPECT_NE(EthernetA66SSocket.load(), 0);
  EXPECT_EQ(ddr_test::SocketsTo("127.66.5.1"), 1);
  open("127.66.5.1");
  EXPECT_EQ(EthernetA66SSocket.load(), 0);
  EXPECT_EQ(ddr_test::SocketsTo("127.66.5.1"), 0);
  peer.closeAfter = -1;
  A66EtherGoTo(d_, 6);
  EXPECT_EQ(commands(peer, 2), (Strings{"goto 5", "goto 6"}));
}

// ---- through the recorder table ------------------------------------------------------------

class A65Front : public ddr_test::DdrTest {
 protected:
  void SetUp() override {
    DdrTest::SetUp();
    napSim = &sim_;
    A65Nap = NapUntilTaken;
  }
  void TearDown() override {
    DdrTest::TearDown();
    A65Nap = sginap;
    napSim = nullptr;
  }
  SimA65 sim_;
};

// The A65 row opens the recorder with the front end's baud word (0: 9600); the capacity is
// asked when the line gives none; the end row stops it and closes the line; the next start
// opens it again in the same record.
TEST_F(A65Front, TheTableOpensTheRecorderAndTheEndClosesIt) {
  ASSERT_FALSE(sim_.path().empty());
  sim_.releaseLine();
  Configure({"Ddr A65, " + sim_.path() + ", 0, 1.3, 0"});
  DdrInit();
  DdrFunctionStruct* d = Ddr[0].device;
  ASSERT_NE(d, DdrEmptyRecord(0));
  EXPECT_STREQ(d->name, "Abekas A65");
  EXPECT_EQ(d->version, 130);
  EXPECT_EQ(DdrMenu, 1);
  EXPECT_EQ(Ddr[0].frames, 815);
  EXPECT_EQ(DdrFrameNumeric.Max, 815);
  termios t{};
  ASSERT_TRUE(SerialHandedSettings(d->descriptor, &t));
  EXPECT_EQ(t.c_cflag & CBAUD, tcflag_t(B9600));
  ASSERT_TRUE(sim_.waitBytes(Opening.size()));
  sim_.clearLog();
  DdrGoTo(10);
  ASSERT_TRUE(sim_.waitBytes(8));
  EXPECT_EQ(sim_.bytes(), "goto 20\r");
  sim_.setFrame(33);
  DdrUpdateFrameNumber();
  EXPECT_EQ(DdrFrameNumeric.Value, 33);  // as the recorder gives it
  sim_.clearLog();
  DdrEnd();
  ASSERT_TRUE(sim_.waitBytes(5));
  EXPECT_EQ(sim_.bytes(), "stop\r");
  EXPECT_EQ(d->descriptor, -1);
  EXPECT_EQ(DdrMenu, 0);
  for (int i = 0; i < 100 && !sim_.hungUp(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(sim_.hungUp());
  DdrStart();
  EXPECT_EQ(Ddr[0].device, d);
  EXPECT_GT(d->descriptor, 0);
  EXPECT_EQ(DdrMenu, 1);
}

// A version the recorder does not have: reported at start-up, the record made.
TEST_F(A65Front, AnUnknownVersionIsReportedAtStartUp) {
  Configure({"Ddr A66, " + sim_.ttyPath(ZELKO_TEST_TMP, "bad") + ", 0, 2.0, 0, 300"});
  testing::internal::CaptureStdout();
  DdrInit();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ERROR_Number, 173);
  EXPECT_STREQ(ERROR_Buffer, "DDR : Abekas A66 version 2 is not known (1.3, 1.4 or 1.6)");
  ASSERT_NE(Ddr[0].device, DdrEmptyRecord(0));
  EXPECT_STREQ(Ddr[0].device->name, "Abekas A66");
  // Started again, the recorder is refused again in the same record, on a new line; the
  // line of the refused opening is let go.
  const int first = Ddr[0].device->descriptor;
  ASSERT_GT(first, 0);
  DdrFunctionStruct* d = Ddr[0].device;
  EXPECT_EQ(ErrorOf([] { DdrStart(); }), 173);
  EXPECT_EQ(Ddr[0].device, d);
  EXPECT_NE(d->descriptor, first);
  EXPECT_EQ(fcntl(first, F_GETFD), -1);
}

class A66EtherFront : public ddr_test::DdrTest {
 protected:
  void TearDown() override {
    DdrTest::TearDown();
    EthernetA66SClose();
  }
  // The table as a new run finds it.
  void Fresh() {
    TearDown();
    DdrTest::SetUp();
  }
};

// The network A66's capacity is its answer to "duration" when the line gives none. One beyond
// any recorder, like none, is not taken: the start refuses it, as it refuses such a count on
// a "Ddr" line, and leaves the window and the frame field's limit alone.
TEST_F(A66EtherFront, TheStartTakesOnlyACapacityWithinAnyRecorder) {
  struct Case {
    const char* answer;
    int32_t frames;  // the entry's capacity after the start
    int32_t error;
  } cases[] = {
      {"1615\n", 1615, 0},     {"268435456\n", DdrMostFrames, 0}, {"268435457\n", -1, 179},
      {"1073741824\n", -1, 179}, {"-5\n", -1, 179},                {"x\n", -1, 179},
      {"2147483647\n", -1, 179},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Fresh();
    const std::string host = "127.66.4." + std::to_string(++k);
    rsh_test::RshPeer peer(host, ZELKO_TEST_TMP);
    ASSERT_TRUE(peer.ok());
    peer.output["duration"] = c.answer;
    Configure({"Ddr A66, " + host + ", 0, 1.6, 0"});
    const int32_t max = DdrFrameNumeric.Max;
    testing::internal::CaptureStdout();
    DdrInit();
    testing::internal::GetCapturedStdout();
    const int32_t length = Ddr[0].windowLength;
    EXPECT_EQ(ErrorOf([] { DdrStart(); }), c.error);
    EXPECT_EQ(Ddr[0].frames, c.frames);
    if (c.error == 0) {
      EXPECT_EQ(Ddr[0].windowLength, c.frames);
      EXPECT_EQ(Ddr[0].loopOut, Ddr[0].loopIn + c.frames - 1);
      EXPECT_EQ(DdrFrameNumeric.Max, c.frames);
    } else {
      EXPECT_EQ(Ddr[0].windowLength, length);
      EXPECT_EQ(DdrFrameNumeric.Max, max);
    }
  }
}

}  // namespace
