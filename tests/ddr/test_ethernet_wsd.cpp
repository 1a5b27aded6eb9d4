// The WSD driver against a loopback recorder on the remote-login port: the header and the
// command streams of loads and saves, any frame number, and the command session with its
// link flag, host check and single-read answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ddr/ddr.h"
#include "ddr/ddr_recorder.h"
#include "ddr/ethernet.h"
#include "tests/ddr/recorder_fixture.h"

namespace {

using recorder_test::ErrorOf;
using recorder_test::FrameBytes;
using recorder_test::Kind;
using recorder_test::Raises;
using recorder_test::RecorderPeer;
using recorder_test::Said;
using Strings = std::vector<std::string>;

const std::string Header("\0guest\0guest\0vt100", 18);

class Wsd : public recorder_test::RecorderFixture {};

TEST_F(Wsd, LoadOfTwoFramesAfterTheHeader) {
  RecorderPeer peer("127.62.1.1", Kind::Wsd);
  ASSERT_TRUE(peer.ok());
  peer.store(500, FrameBytes(500, 829440));
  peer.store(501, FrameBytes(501, 829440));
  make(EthernetWsdInit, "127.62.1.1");
  EXPECT_STREQ(record->name, "WSD");
  EthernetWsdOpen(record, 500);
  std::vector<uint8_t> buffer(829440 + 16, 0xee);
  for (int32_t i = 0; i < 2; ++i) {
    EthernetWsdRead(record, i, buffer.data());
    // The byte before the data is dropped, the answer after it too.
    ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + 829440, FrameBytes(500 + i, 829440).begin())) << i;
    EXPECT_EQ(buffer[829440], 0xee);
  }
  EthernetWsdClose(record);
  EXPECT_EQ(state<EthernetWsdState>().socket, 0);
  ASSERT_TRUE(peer.settle(1));
  EXPECT_EQ(peer.headers(), Strings{Header});
  EXPECT_EQ(peer.linesOf(0), (Strings{"recv 500\n", "recv 501\n", "logout\n"}));
}

// Frame numbers of any width go whole, the 525-line frame as its 699,840 bytes.
TEST_F(Wsd, SaveSendsAnyFrameNumberWhole) {
  struct Case {
    const char* address;
    int32_t standard, start;
    size_t bytes;
  } cases[] = {{"127.62.2.1", 0, 123456789, 829440}, {"127.62.2.2", 1, 7, 699840}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    RecorderPeer peer(c.address, Kind::Wsd, c.bytes);
    ASSERT_TRUE(peer.ok());
    make(EthernetWsdInit, c.address, c.standard);
    EthernetWsdOpen(record, c.start);
    EthernetWsdWrite(record, 0, FrameBytes(1, c.bytes).data());
    EthernetWsdWrite(record, 1, FrameBytes(2, c.bytes).data());
    EthernetWsdClose(record);
    ASSERT_TRUE(peer.settle(1));
    EXPECT_EQ(peer.linesOf(0), (Strings{"send " + std::to_string(c.start) + "\n",
                                        "send " + std::to_string(c.start + 1) + "\n", "logout\n"}));
    EXPECT_EQ(peer.frame(c.start), FrameBytes(1, c.bytes));
    EXPECT_EQ(peer.frame(c.start + 1), FrameBytes(2, c.bytes));
  }
}

TEST_F(Wsd, ShortFrameFailsAndEndsTheConnection) {
  RecorderPeer peer("127.62.3.1", Kind::Wsd);
  ASSERT_TRUE(peer.ok());
  peer.closeAfter = 829440 / 2;
  make(EthernetWsdInit, "127.62.3.1");
  EthernetWsdOpen(record, 0);
  std::vector<uint8_t> buffer(829440);
  EXPECT_TRUE(Raises([&] { EthernetWsdRead(record, 0, buffer.data()); }));
  EXPECT_EQ(state<EthernetWsdState>().socket, 0);
  make(EthernetWsdInit, "no-such-recorder.invalid");
  EXPECT_EQ(ErrorOf([&] { EthernetWsdOpen(record, 0); }), 252);
}

TEST_F(Wsd, LoginUserFromTheConfiguration) {
  RecorderPeer peer("127.62.4.1", Kind::Wsd);
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(EthernetConfig("EthernetLoginUser operator"), 1);
  EXPECT_STREQ(EthernetLoginUser, "operator");
  const std::string tooLong = "EthernetLoginUser " + std::string(EthernetUserSize, 'u');
  bool fatal = false;
  try {
    EthernetConfig(tooLong.c_str());
  } catch (const ErrorUnwind& e) {
    fatal = e.fatal && e.number == 259;
  }
  EXPECT_TRUE(fatal);
  make(EthernetWsdInit, "127.62.4.1");
  EthernetWsdOpen(record, 0);
  EthernetWsdClose(record);
  ASSERT_TRUE(peer.settle(1));
  EXPECT_EQ(peer.headers(), Strings{std::string("\0operator\0operator\0vt100", 24)});
}

// A transfer's open ends an open session with "logout\n" and, first, an earlier
// connection of its own record.
TEST_F(Wsd, TransferEndsTheSessionAndItsOwnEarlierConnection) {
  RecorderPeer peer("127.62.5.1", Kind::Wsd);
  ASSERT_TRUE(peer.ok());
  EthernetWsdSHostName("127.62.5.1");
  EthernetWsdSCommand("play\n");
  EXPECT_GT(EthernetWsdSSocket.load(), 0);
  make(EthernetWsdInit, "127.62.5.1");
  EthernetWsdOpen(record, 0);
  EXPECT_EQ(EthernetWsdSSocket.load(), 0);
  EthernetWsdOpen(record, 10);
  EthernetWsdClose(record);
  ASSERT_TRUE(peer.settle(3));
  EXPECT_EQ(peer.linesOf(0), (Strings{"play\n", "logout\n"}));
  EXPECT_EQ(peer.linesOf(1), (Strings{"logout\n"}));
  EXPECT_EQ(peer.linesOf(2), (Strings{"logout\n"}));
}

// A recorder that cannot be reached: the first command is silent, later ones send nothing
// even once the recorder answers, and the reply is none.
TEST_F(Wsd, UnreachableRecorderSilencesTheSessionForTheRun) {
  EthernetWsdSHostName("127.62.6.1");
  EXPECT_FALSE(Raises([] { EthernetWsdSCommand("play\n"); }));
  EXPECT_EQ(EthernetWsdLink.load(), 0);
  EXPECT_EQ(EthernetWsdSSocket.load(), -1);
  RecorderPeer peer("127.62.6.1", Kind::Wsd);
  ASSERT_TRUE(peer.ok());
  EthernetWsdSCommand("stop\n");
  EXPECT_GT(EthernetWsdSSocket.load(), 0);  // connected, yet silent
  EXPECT_EQ(EthernetWsdSCommandReply("where\n"), nullptr);
  EthernetWsdSClose();
  ASSERT_TRUE(peer.settle(1));
  EXPECT_EQ(peer.linesOf(0), (Strings{"logout\n"}));
}

TEST_F(Wsd, SecondOpenRaisesItsMessage) {
  RecorderPeer peer("127.62.7.1", Kind::Wsd);
  ASSERT_TRUE(peer.ok());
  EthernetWsdSOpen("127.62.7.1");
  EXPECT_TRUE(Raises([] { EthernetWsdSOpen("127.62.7.1"); }));
  EXPECT_TRUE(Said("Multiple Calls to EthernetWsdSOpen")) << ERROR_Buffer;
  EXPECT_EQ(peer.count(), 1u);
}

TEST_F(Wsd, IsSOpenComparesTheNamedHostWithCase) {
  RecorderPeer peer("127.62.8.1", Kind::Wsd);
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(EthernetWsdIsSOpen("Recorder-A"), 0);  // no host named yet
  EthernetWsdSOpen("127.62.8.1");
  EXPECT_EQ(EthernetWsdIsSOpen("Recorder-A"), 0);
  static const char Name[] = "Recorder-A";
  EthernetWsdSHostName(Name);
  struct Case {
    const char* host;
    int32_t open;
  } cases[] = {{"Recorder-A", 1}, {"recorder-a", 0}, {"Recorder-B", 0}, {nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(EthernetWsdIsSOpen(c.host), c.open) << (c.host ? c.host : "null");
  EthernetWsdSClose();
  EXPECT_EQ(EthernetWsdIsSOpen("Recorder-A"), 0);
}

// A recorder that ends the connection in place of the answer has not confirmed the frame or
// the command: the save and the command fail.
TEST_F(Wsd, AnEndedStreamInPlaceOfTheAnswerFails) {
  RecorderPeer peer("127.62.10.1", Kind::Wsd);
  ASSERT_TRUE(peer.ok());
  peer.noAck = true;
  make(EthernetWsdInit, "127.62.10.1");
  EthernetWsdOpen(record, 0);
  EXPECT_TRUE(Raises([&] { EthernetWsdWrite(record, 0, FrameBytes(1, 829440).data()); }));
  peer.noAnswer = true;
  EthernetWsdSHostName("127.62.10.1");
  EXPECT_TRUE(Raises([] { EthernetWsdSCommand("play\n"); }));
  EthernetWsdSClose();
  EXPECT_TRUE(Raises([] { EthernetWsdSCommandReply("status\n"); }));
  EthernetWsdSClose();
}

// Each answer is one read, ended after the bytes it brought.
TEST_F(Wsd, RepliesAreOneReadEach) {
  RecorderPeer peer("127.62.9.1", Kind::Wsd);
  ASSERT_TRUE(peer.ok());
  peer.answers["long"] = std::string(60, 'L');
  peer.answers["short"] = std::string(20, 'S');
  EthernetWsdSHostName("127.62.9.1");
  EXPECT_STREQ(EthernetWsdSCommandReply("long\n"), std::string(60, 'L').c_str());
  EXPECT_STREQ(EthernetWsdSCommandReply("short\n"), std::string(20, 'S').c_str());
  EthernetWsdSCommand("goto 42\n");
  EXPECT_STREQ(EthernetWsdSCommandReply("where\n"), "Frame #42");
  ASSERT_TRUE(peer.waitLines(4));
  EXPECT_EQ(peer.headers(), Strings{Header});
  EXPECT_EQ(peer.linesOf(0), (Strings{"long\n", "short\n", "goto 42\n", "where\n"}));
}

// Connections made in a program started without standard input and output: a socket that came
// back as 0 (which the sessions take for "not connected") or 1 (where what the program prints
// goes) is moved above them, so the WSD and QuickFrame transfers and the Accom and WSD command
// sessions log out and close, and a line printed while connected never reaches the recorder.
// Each case runs in a child with those descriptors closed, or standard output alone; its exit
// status: 0 when neither holds a socket, 1 when one does, 3 when the work raised.
TEST_F(Wsd, ConnectionsWithoutStandardDescriptorsAreLoggedOutAndClosed) {
  const auto print = [] {
    std::printf("printed\n");
    std::fflush(stdout);
  };
  struct Case {
    const char* name;
    const char* address;
    Kind kind;
    std::function<void()> run;
    Strings lines;
  } cases[] = {
      {"wsd transfer", "127.62.40.1", Kind::Wsd,
       [this, print] {
         make(EthernetWsdInit, "127.62.40.1");
         std::vector<uint8_t> buffer(829440);
         EthernetWsdOpen(record, 500);
         EthernetWsdRead(record, 0, buffer.data());
         print();
         EthernetWsdClose(record);
       },
       {"recv 500\n", "logout\n"}},
      {"quickframe transfer", "127.63.40.1", Kind::Qf,
       [this, print] {
         make(EthernetQfInit, "127.63.40.1", 0);
         qfEtherOpen(record, 5);
         print();
         qfEthrClose(record);
       },
       {"logout\n"}},
      {"accom session", "127.61.40.1", Kind::Accom,
       [print] {
         EthernetAccomSInit("127.61.40.1");
         EthernetAccomSCommand("play\n");
         print();
         EthernetAccomSClose();
       },
       {"goto 0\n", "play\n", "logout\n"}},
      {"wsd session", "127.62.40.2", Kind::Wsd,
       [print] {
         EthernetWsdSHostName("127.62.40.2");
         EthernetWsdSCommand("play\n");
         print();
         EthernetWsdSClose();
       },
       {"play\n", "logout\n"}},
  };
  for (const bool inputToo : {true, false})
    for (Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (inputToo ? ", no standard input or output" : ", no standard output"));
      RecorderPeer peer(c.address, c.kind);
      ASSERT_TRUE(peer.ok());
      peer.store(500, FrameBytes(500, 829440));
      std::fflush(stdout);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        int result = 3;
        try {
          if (inputToo) close(0);
          else dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
          close(1);
          c.run();
          result = 0;
          for (int fd = 0; fd <= 1; ++fd) {
            int type = 0;
            socklen_t length = sizeof type;
            if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0) result = 1;
          }
        } catch (...) {
        }
        _exit(result);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
      ASSERT_TRUE(peer.settle(1));
      EXPECT_EQ(peer.linesOf(0), c.lines);
    }
}

}  // namespace
