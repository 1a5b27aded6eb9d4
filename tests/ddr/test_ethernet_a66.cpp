// The A66 Ethernet driver against a loopback recorder whose rcp is a real scp: the bytes a
// load and a save send, the frames that arrive, the recorder's failures, and the command
// session. Each case has a loopback address of its own, since cases run in parallel.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "ddr/ddr.h"
#include "platform/process/process.h"
#include "tests/ddr/ethernet_fixture.h"
#include "tests/ddr/rsh_peer.h"
#include "tests/support/loopback.h"

namespace {

using namespace ethernet_test;
using rsh_test::Connection;
using rsh_test::RshPeer;

const std::string Header("\0guest\0guest\0", 13);

class A66 : public EthernetFixture {};

TEST_F(A66, LoadMakesAConnectionPerFrameAndFillsTheBuffers) {
  struct Case {
    const char* address;
    size_t pieces;
  } cases[] = {{"127.60.1.1", 0}, {"127.60.2.1", 5}};
  frameFiles(100, 3, 829440);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pieces);
    RshPeer peer(c.address, dir.path);
    ASSERT_TRUE(peer.ok());
    peer.pieces = c.pieces;
    make(false, c.address);
    EthernetA66OpenRead(record, 100);
    std::vector<uint8_t> buffer(829440 * 2, 0xee);
    for (int32_t i = 0; i < 3; ++i) {
      EthernetA66Read(record, i, buffer.data());
      ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + 829440, FrameBytes(100 + i, 829440).begin())) << i;
      EXPECT_EQ(buffer[829440], 0xee);  // nothing past the frame
    }
    EthernetA66CloseRead(record);
    ASSERT_TRUE(peer.settle(3));
    const auto log = peer.connections();
    ASSERT_EQ(log.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(log[size_t(i)].header, Header);
      EXPECT_EQ(log[size_t(i)].command, "rcp -f " + std::to_string(100 + i));
      // The zero before the copy, the acknowledgement of the file line and of the data.
      EXPECT_EQ(log[size_t(i)].received, std::string(3, '\0'));
    }
  }
}

TEST_F(A66, SaveSendsEveryFrameOnOneConnection) {
  struct Case {
    const char* address;
    int32_t standard, frames;
    size_t bytes;
  } cases[] = {{"127.60.3.1", 0, 3, 829440}, {"127.60.4.1", 1, 1, 699840}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standard);
    std::vector<std::vector<uint8_t>> frames;
    std::vector<Connection> log;
    {
      RshPeer peer(c.address, dir.path);
      ASSERT_TRUE(peer.ok());
      make(false, c.address, c.standard);
      NapTicks = 0;
      EthernetA66OpenWrite(record, 100);
      for (int32_t i = 0; i < c.frames; ++i) {
        frames.push_back(FrameBytes(500 + i + c.standard, c.bytes));
        EthernetA66Write(record, i, frames.back().data());
      }
      // A tick's rest before every fourth line, three of ten around the closing zero.
      const long lines = long(c.bytes / (720 * 2));
      EXPECT_EQ(NapTicks, c.frames * ((lines + 3) / 4 + 30));
      EthernetA66CloseWrite(record);
      ASSERT_TRUE(peer.settle(1));
      log = peer.connections();
    }  // the recorder's copies have ended
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].header, Header);
    EXPECT_EQ(log[0].command, "rcp -t -d 100");
    std::string sent;
    for (int32_t i = 0; i < c.frames; ++i) {
      sent += "C0666 " + std::to_string(c.bytes) + " " + std::to_string(100 + i) + "\n";
      sent.append(frames[size_t(i)].begin(), frames[size_t(i)].end());
      sent += '\0';
      EXPECT_EQ(ReadFile(dir.path + "/" + std::to_string(100 + i)), frames[size_t(i)]) << i;
    }
    EXPECT_TRUE(log[0].received == sent) << "the stream differs from the file lines, lines and zero bytes";
  }
}

// A recorder that ends after half a frame, refuses the frame, or announces another size.
TEST_F(A66, RecorderFailuresEndTheFrame) {
  frameFiles(100, 1, 829440);
  WriteFile(dir.path + "/7", FrameBytes(7, 1000));
  struct Case {
    const char* what;
    const char* address;
    long closeAfter;
    std::string errorReply;
    int32_t frame;
    int32_t error;
    const char* text;
  } cases[] = {
      {"half a frame", "127.60.5.1", 1 + 18 + 414720, "", 100, 258, "ended the connection"},
      {"status refused", "127.60.6.1", -1, "\x01no such frame\n", 100, 256, "no such frame"},
      {"missing file", "127.60.7.1", -1, "", 55, 256, "55"},
      {"wrong size", "127.60.8.1", -1, "", 7, 257, "C0"},
  };
  std::vector<uint8_t> buffer(829440);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RshPeer peer(c.address, dir.path);
    ASSERT_TRUE(peer.ok());
    peer.closeAfter = c.closeAfter;
    peer.errorReply = c.errorReply;
    make(false, c.address);
    EthernetA66OpenRead(record, c.frame);
    EXPECT_EQ(ErrorOf([&] { EthernetA66Read(record, 0, buffer.data()); }), c.error);
    EXPECT_NE(std::string(ERROR_Buffer).find(c.text), std::string::npos) << ERROR_Buffer;
    EXPECT_EQ(static_cast<EthernetA66State*>(record->state)->socket, -1);
  }
  // Frames larger than the frame store's transfer buffers are refused before any connection.
  RshPeer peer("127.60.13.1", dir.path);
  make(false, "127.60.13.1");
  FrameWidth = 64;
  FrameHeight = 48;
  EthernetA66OpenRead(record, 100);
  EXPECT_EQ(ErrorOf([&] { EthernetA66Read(record, 0, buffer.data()); }), 260);
  EXPECT_EQ(ErrorOf([&] { EthernetA66Write(record, 0, buffer.data()); }), 260);
  EXPECT_EQ(peer.count(), 0u);
}

TEST_F(A66, SaveToAClosedRecorderFailsWithoutSigpipe) {
  RshPeer peer("127.60.9.1", dir.path);
  ASSERT_TRUE(peer.ok());
  make(false, "127.60.9.1");
  peer.closeAfter = 3;  // the status, the readiness and the file line taken, then the end
  EthernetA66OpenWrite(record, 100);
  std::vector<uint8_t> frame(829440, 1);
  const int32_t e = ErrorOf([&] { EthernetA66Write(record, 0, frame.data()); });
  EXPECT_TRUE(e == 258 || e == EPIPE || e == ECONNRESET) << e;
}

TEST_F(A66, CommandSessionAnswers) {
  RshPeer peer("127.60.10.1", dir.path);
  ASSERT_TRUE(peer.ok());
  peer.output["list"] = "";
  peer.output["long"] = std::string(300, 'x');
  peer.output["where"] = "frame 12\n";
  EthernetA66SInit("127.60.10.1");
  EXPECT_STREQ(EthernetA66SCommandReply("list"), "");
  EXPECT_STREQ(EthernetA66SCommandReply("where"), "frame 12\n");
  EXPECT_EQ(std::string(EthernetA66SCommandReply("long")), std::string(EthernetReplySize - 1, 'x'));
  EthernetA66SCommand("where");
  EXPECT_EQ(EthernetA66SSocket.load(), 0);
  ASSERT_TRUE(peer.settle(4));
  const auto log = peer.connections();
  ASSERT_EQ(log.size(), 4u);
  for (const auto& c : log) {
    EXPECT_EQ(c.header, Header);
    EXPECT_EQ(c.received, std::string(1, '\0'));  // the zero after the answer
  }
  EXPECT_EQ(log[3].command, "where");
  // Closing a closed session changes nothing and connects nowhere.
  EthernetA66SClose();
  EXPECT_EQ(EthernetA66SSocket.load(), 0);
  EXPECT_EQ(peer.count(), 4u);
}

// A status other than 0 before a command's output is the recorder's refusal: the command
// fails with the recorder's text, which is never taken for a reply, and the session ends.
TEST_F(A66, CommandTheRecorderRefusesFails) {
  const struct Case {
    const char* what;
    const char* address;
    bool reply;
    std::string errorReply;
    int32_t error;
    const char* text;
  } cases[] = {
      {"command refused", "127.60.15.1", false, "\x01no such frame\n", 256, "no such frame"},
      {"command with a reply refused", "127.60.16.1", true, "\x01not ready\n", 256, "not ready"},
      {"command accepted", "127.60.17.1", false, "", 0, ""},
      {"command with a reply accepted", "127.60.18.1", true, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RshPeer peer(c.address, dir.path);
    ASSERT_TRUE(peer.ok());
    peer.errorReply = c.errorReply;
    peer.output["goto 12"] = "frame 12\n";
    EthernetA66SInit(c.address);
    std::strcpy(EthernetA66SReply, "old");
    EXPECT_EQ(ErrorOf([&] {
                if (c.reply) EthernetA66SCommandReply("goto 12");
                else EthernetA66SCommand("goto 12");
              }),
              c.error);
    if (c.error) {
      EXPECT_NE(std::string(ERROR_Buffer).find(c.text), std::string::npos) << ERROR_Buffer;
      if (c.reply) {
        EXPECT_STREQ(EthernetA66SReply, "") << "the refusal is not a reply";
      }
    } else if (c.reply) {
      EXPECT_STREQ(EthernetA66SReply, "frame 12\n");
    }
    EXPECT_EQ(EthernetA66SSocket.load(), 0) << "the session ends";
    ASSERT_TRUE(peer.settle(1));
    EXPECT_EQ(peer.connections()[0].command, "goto 12");
  }
}

// The remote-shell user comes from the configuration; a name too long for the header ends
// start-up and leaves the name as it was.
TEST_F(A66, UserNameFromTheConfiguration) {
  RshPeer peer("127.60.14.1", dir.path);
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(EthernetConfig("EthernetRshUser operator"), 1);
  EXPECT_STREQ(EthernetRshUser, "operator");
  const std::string tooLong = "EthernetRshUser " + std::string(EthernetUserSize, 'u');
  bool fatal = false;
  try {
    EthernetConfig(tooLong.c_str());
  } catch (const ErrorUnwind& e) {
    fatal = e.fatal && e.number == 259;
  }
  EXPECT_TRUE(fatal);
  EXPECT_STREQ(EthernetRshUser, "operator");
  EthernetA66SInit("127.60.14.1");
  EthernetA66SCommand("where");
  ASSERT_TRUE(peer.settle(1));
  EXPECT_EQ(peer.connections()[0].header, std::string("\0operator\0operator\0", 19));
}

TEST_F(A66, LookUpFailures) {
  EthernetA66SInit("no-such-recorder.invalid");
  EXPECT_EQ(ErrorOf([] { EthernetA66SCommand("where"); }), 252);
  EXPECT_EQ(ErrorOf([] { EthernetA66OpenSession("no-such-service", "127.0.0.1"); }), 251);
  EXPECT_EQ(EthernetA66SSocket.load(), 0);
}

TEST_F(A66, SilentRecorderFailsTheCommandAfterTheTimeOut) {
  RshPeer peer("127.60.11.1", dir.path);
  ASSERT_TRUE(peer.ok());
  peer.silent = {"where"};
  EthernetSessionWait = 1;
  EthernetA66SInit("127.60.11.1");
  ErrorOf([] { EthernetA66SCommand("where"); });
  EXPECT_NE(std::string(ERROR_Buffer).find("EthernetA66SCommand: failed to read from 127.60.11.1"), std::string::npos)
      << ERROR_Buffer;
  // The failed command left its connection for the next command, or a close.
  EXPECT_NE(EthernetA66SSocket.load(), 0);
  EthernetA66SClose();
  EXPECT_EQ(EthernetA66SSocket.load(), 0);
}

// A recorder that never takes the connection (its queue full, each opening dropped) fails the
// session's opening after the session's time-out, where the connection alone would wait for
// minutes.
TEST_F(A66, RecorderThatNeverTakesTheConnectionFailsTheOpeningAfterTheTimeOut) {
  const int listener = LoopbackListenService("shell", "127.60.13.1", 0);
  ASSERT_GE(listener, 0);
  sockaddr_in at{};
  socklen_t length = sizeof at;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length), 0);
  // The one connection a queue of none holds: the next is dropped.
  const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(filler, reinterpret_cast<const sockaddr*>(&at), length), 0);
  EthernetSessionWait = 1;
  EthernetA66SInit("127.60.13.1");
  EXPECT_NE(ErrorOf([] { EthernetA66SCommand("where"); }), 0);
  EXPECT_NE(std::string(ERROR_Buffer).find(std::strerror(ETIMEDOUT)), std::string::npos) << ERROR_Buffer;
  EXPECT_EQ(EthernetA66SSocket.load(), 0);
  close(filler);
  close(listener);
}

// A load in a device child while a command of the main process waits for its answer: the
// load's connection ends the command's.
TEST_F(A66, TransferEndsTheRunningCommand) {
  RshPeer peer("127.60.12.1", dir.path);
  ASSERT_TRUE(peer.ok());
  frameFiles(100, 1, 829440);
  peer.held = {"play"};
  make(false, "127.60.12.1");
  EthernetA66OpenRead(record, 100);
  struct Job {
    RshPeer* peer;
    EthernetFunctionStruct* record;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(829440);
    std::atomic<int32_t> done{0};
  } job{&peer, record};
  const pid_t child = sproc(
      [](void* arg) {
        Job& j = *static_cast<Job*>(arg);
        while (j.peer->count() == 0 || j.peer->connections()[0].command != "play") sginap(1);
        sginap(5);
        EthernetA66Read(j.record, 0, j.buffer.data());
        j.done = 1;
      },
      PR_SALL, &job);
  ASSERT_GT(child, 0);
  EthernetA66SInit("127.60.12.1");
  ErrorOf([] { EthernetA66SCommand("play"); });  // the ended connection fails the command
  while (ProcessKill(child, 0) == 0) sginap(1);
  ProcessWaitpid(child, nullptr, 0);
  EXPECT_EQ(job.done.load(), 1);
  EXPECT_EQ(job.buffer, FrameBytes(100, 829440));
  EXPECT_EQ(EthernetA66SSocket.load(), 0);
  ASSERT_TRUE(peer.settle(2));
  const auto log = peer.connections();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].ended);
  EXPECT_EQ(log[1].command, "rcp -f 100");
}

}  // namespace
