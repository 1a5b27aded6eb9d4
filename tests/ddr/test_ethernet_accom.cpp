// The exact-count loops of the recorder connections: what readn and writen return for a
// stream that ends early, a count of nothing, and failed reads and writes. The Accom driver
// against a loopback recorder: the command streams of loads and saves, the recorder's
// failures, and the command session beside the transfers.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ddr/ethernet.h"
#include "platform/process/process.h"
#include "tests/ddr/recorder_fixture.h"

namespace {

TEST(Readn, ResultsAsATable) {
  struct Case {
    const char* what;
    int count;     // asked for
    int sent;      // bytes the peer sends before it ends the stream (-1: the descriptor is bad)
    int expected;
  } cases[] = {
      {"count 0", 0, 10, 0},
      {"negative count", -5, 10, 0},
      {"a whole line", 1440, 1440, 1440},
      {"the end after 100 of 1440", 1440, 100, 100},
      {"the end at once", 1440, 0, 0},
      {"a failed read", 1440, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::vector<uint8_t> in(2000, 0xee);
    int result;
    if (c.sent < 0) {
      close(fds[0]);
      close(fds[1]);
      result = readn(fds[0], in.data(), c.count);
    } else {
      // The peer writes in small pieces, so that readn has to loop.
      std::thread peer([&] {
        std::vector<uint8_t> out(size_t(c.sent), 0x5a);
        for (int at = 0; at < c.sent; at += 7) send(fds[1], out.data() + at, size_t(std::min(7, c.sent - at)), 0);
        close(fds[1]);
      });
      result = readn(fds[0], in.data(), c.count);
      peer.join();
      close(fds[0]);
      const int filled = result > 0 ? result : 0;
      for (int i = 0; i < filled; ++i) ASSERT_EQ(in[size_t(i)], 0x5a) << i;
      EXPECT_EQ(in[size_t(filled)], 0xee);
    }
    EXPECT_EQ(result, c.expected);
  }
}

TEST(Writen, ResultsAsATable) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::vector<uint8_t> line(1440, 1);
  std::thread reader([&] {
    std::vector<uint8_t> in(1440);
    EXPECT_EQ(readn(fds[1], in.data(), 1440), 1440);
  });
  EXPECT_EQ(writen(fds[0], line.data(), 1440), 1440);
  reader.join();
  EXPECT_EQ(writen(fds[0], line.data(), 0), 0);
  EXPECT_EQ(writen(fds[0], line.data(), -3), 0);
  // The peer gone: the failed write's result, and no SIGPIPE ends the test.
  close(fds[1]);
  EXPECT_EQ(writen(fds[0], line.data(), 1440), -1);
  EXPECT_EQ(errno, EPIPE);
  close(fds[0]);
}

using recorder_test::Kind;
using recorder_test::Raises;
using recorder_test::RecorderPeer;
using recorder_test::Said;
using recorder_test::ErrorOf;
using recorder_test::FrameBytes;
using Strings = std::vector<std::string>;

class Accom : public recorder_test::RecorderFixture {};

TEST_F(Accom, LoadOfThreeFramesGoesOnOneConnection) {
  RecorderPeer peer("127.61.1.1", Kind::Accom);
  ASSERT_TRUE(peer.ok());
  for (int32_t k = 10; k < 13; ++k) peer.store(k, FrameBytes(k, 829440));
  make(EthernetAccomInit, "127.61.1.1");
  EXPECT_STREQ(record->name, "Accom");
  EthernetAccomOpen(record, 10);
  std::vector<uint8_t> buffer(829440 + 16, 0xee);
  for (int32_t i = 0; i < 3; ++i) {
    EthernetAccomRead(record, i, buffer.data());
    ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + 829440, FrameBytes(10 + i, 829440).begin())) << i;
    EXPECT_EQ(buffer[829440], 0xee);
  }
  EthernetAccomClose(record);
  ASSERT_TRUE(peer.settle(1));
  EXPECT_EQ(peer.count(), 1u);
  EXPECT_EQ(peer.linesOf(0), (Strings{"recv 10\n", "recv 11\n", "recv 12\n", "logout\n"}));
}

TEST_F(Accom, SaveSendsEveryFrameAndItsCommand) {
  struct Case {
    const char* address;
    int32_t standard;
    size_t bytes;
  } cases[] = {{"127.61.2.1", 0, 829440}, {"127.61.2.2", 1, 699840}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standard);
    RecorderPeer peer(c.address, Kind::Accom, c.bytes);
    ASSERT_TRUE(peer.ok());
    make(EthernetAccomInit, c.address, c.standard);
    EthernetAccomOpen(record, 20);
    for (int32_t i = 0; i < 2; ++i) EthernetAccomWrite(record, i, FrameBytes(40 + i, c.bytes).data());
    EthernetAccomClose(record);
    ASSERT_TRUE(peer.settle(1));
    EXPECT_EQ(peer.linesOf(0), (Strings{"send 20\n", "send 21\n", "logout\n"}));
    EXPECT_EQ(peer.frame(20), FrameBytes(40, c.bytes));
    EXPECT_EQ(peer.frame(21), FrameBytes(41, c.bytes));
  }
}

// A frame the recorder does not complete, or does not acknowledge, fails; the failed
// transfer's connection is ended.
TEST_F(Accom, RecorderFailuresFailTheFrame) {
  struct Case {
    const char* address;
    bool save;
    long closeAfter;
    bool noAck;
    const char* text;
  } cases[] = {
      {"127.61.3.1", false, 829440 / 2, false, "EthernetAccomRead: failed to read from the Accom"},
      {"127.61.3.2", false, 100, false, "EthernetAccomRead: failed to read from the Accom"},
      {"127.61.3.3", false, -1, true, "EthernetAccomRead: failed to read the ack from the Accom"},
      {"127.61.3.4", true, -1, true, "EthernetAccomWrite: failed to read the acknowledge from the Accom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    RecorderPeer peer(c.address, Kind::Accom);
    ASSERT_TRUE(peer.ok());
    peer.closeAfter = c.closeAfter;
    peer.noAck = c.noAck;
    make(EthernetAccomInit, c.address);
    EthernetAccomOpen(record, 5);
    std::vector<uint8_t> buffer = FrameBytes(1, 829440);
    EXPECT_TRUE(Raises([&] {
      if (c.save) EthernetAccomWrite(record, 0, buffer.data());
      else EthernetAccomRead(record, 0, buffer.data());
    }));
    EXPECT_TRUE(Said(c.text)) << ERROR_Buffer;
    EXPECT_EQ(state<EthernetAccomState>().socket, -1);
    ASSERT_TRUE(peer.settle(1));
  }
}

TEST_F(Accom, ConnectionFailures) {
  make(EthernetAccomInit, "no-such-recorder.invalid");
  EXPECT_EQ(ErrorOf([&] { EthernetAccomOpen(record, 0); }), 252);
  make(EthernetAccomInit, "127.61.9.1");  // nothing listens there
  EXPECT_TRUE(Raises([&] { EthernetAccomOpen(record, 0); }));
  EXPECT_TRUE(Said("EthernetAccomOpen: failed to connect to the Accom")) << ERROR_Buffer;
}

TEST_F(Accom, CommandSessionLocatesToFrameZeroOnEveryOpening) {
  RecorderPeer peer("127.61.4.1", Kind::Accom);
  ASSERT_TRUE(peer.ok());
  EthernetAccomSClose();  // closed: nothing happens
  EthernetAccomSInit("127.61.4.1");
  EXPECT_EQ(EthernetAccomSSocket.load(), 0);
  EXPECT_EQ(peer.count(), 0u);
  EthernetAccomSCommand("play\n");
  EthernetAccomSCommand("stop\n");
  EXPECT_GT(EthernetAccomSSocket.load(), 0);
  EthernetAccomSClose();
  EXPECT_EQ(EthernetAccomSSocket.load(), 0);
  EthernetAccomSClose();
  ASSERT_TRUE(peer.settle(1));
  EXPECT_EQ(peer.linesOf(0), (Strings{"goto 0\n", "play\n", "stop\n", "logout\n"}));
}

// A recorder that ends the session in place of a command's answer has not taken the command.
TEST_F(Accom, AnEndedStreamInPlaceOfACommandsAnswerFailsIt) {
  RecorderPeer peer("127.61.4.2", Kind::Accom);
  ASSERT_TRUE(peer.ok());
  peer.noAnswer = true;
  EthernetAccomSInit("127.61.4.2");
  EXPECT_TRUE(Raises([] { EthernetAccomSCommand("play\n"); }));
  EthernetAccomSClose();
}

// A transfer opened in a device child ends the session with "logout\n"; the next command
// connects again and locates to frame 0 again.
TEST_F(Accom, TransferEndsTheSessionAndTheNextCommandReconnects) {
  RecorderPeer peer("127.61.5.1", Kind::Accom);
  ASSERT_TRUE(peer.ok());
  peer.store(3, FrameBytes(3, 829440));
  EthernetAccomSInit("127.61.5.1");
  EthernetAccomSCommand("play\n");
  make(EthernetAccomInit, "127.61.5.1");
  struct Job {
    EthernetFunctionStruct* record;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(829440);
    std::atomic<int32_t> done{0};
  } job{record};
  const pid_t child = sproc(
      [](void* arg) {
        Job& j = *static_cast<Job*>(arg);
        EthernetAccomOpen(j.record, 3);
        EthernetAccomRead(j.record, 0, j.buffer.data());
        EthernetAccomClose(j.record);
        j.done = 1;
      },
      PR_SALL, &job);
  ASSERT_GT(child, 0);
  while (ProcessKill(child, 0) == 0) sginap(1);
  ProcessWaitpid(child, nullptr, 0);
  ASSERT_EQ(job.done.load(), 1);
  EXPECT_EQ(job.buffer, FrameBytes(3, 829440));
  EXPECT_EQ(EthernetAccomSSocket.load(), 0);
  EthernetAccomSCommand("stop\n");
  EthernetAccomSClose();
  ASSERT_TRUE(peer.settle(3));
  EXPECT_EQ(peer.linesOf(0), (Strings{"goto 0\n", "play\n", "logout\n"}));
  EXPECT_EQ(peer.linesOf(1), (Strings{"recv 3\n", "logout\n"}));
  EXPECT_EQ(peer.linesOf(2), (Strings{"goto 0\n", "stop\n", "logout\n"}));
}

// A recorder that does not answer a command fails it after the session's time-out; the
// connection stays for the next command.
TEST_F(Accom, SilentRecorderFailsTheCommandAfterTheTimeOut) {
  RecorderPeer peer("127.61.6.1", Kind::Accom);
  ASSERT_TRUE(peer.ok());
  peer.answers["hold"] = "";
  EthernetSessionWait = 1;
  EthernetAccomSInit("127.61.6.1");
  EXPECT_TRUE(Raises([] { EthernetAccomSCommand("hold\n"); }));
  EXPECT_TRUE(Said("EthernetAccomSCommand: failed to read from 127.61.6.1")) << ERROR_Buffer;
  EXPECT_GT(EthernetAccomSSocket.load(), 0);
  EthernetAccomSCommand("play\n");
  EXPECT_EQ(peer.count(), 1u);
}

}  // namespace
