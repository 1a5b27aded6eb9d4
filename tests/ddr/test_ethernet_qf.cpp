// The QuickFrame driver against a loopback recorder on a port of its own that keeps every frame as
// its two fields: which buffer lines a load fills from which lines received, the order of
// a save's lines, and the network session with its control flag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ddr/ddr_recorder.h"
#include "ddr/ethernet.h"
#include "tests/ddr/ddr_fixture.h"
#include "tests/ddr/recorder_fixture.h"

namespace {

using recorder_test::ErrorOf;
using recorder_test::FrameBytes;
using recorder_test::Kind;
using recorder_test::Raises;
using recorder_test::RecorderPeer;
using Strings = std::vector<std::string>;

constexpr size_t Line = 1440;

class Qf : public recorder_test::RecorderFixture {
 protected:
  void TearDown() override {
    for (int32_t i = 0; i < DdrTotal; ++i) std::free(Ddr[i].port);
    DdrTotal = 0;
    RecorderFixture::TearDown();
  }
  // A QuickFrame disk recorder configured under the name.
  void configure(const char* name) {
    Ddr[0] = DdrStruct{};
    Ddr[0].valid = 1;
    Ddr[0].protocol = DDR_QF;
    Ddr[0].port = strdup(name);
    DdrTotal = 1;
  }
};

// Of a 525-line frame the first 243 lines received are lines 0, 2, ..., 484 and the next
// 243 lines 1, 3, ..., 485.
TEST_F(Qf, LoadFillsTheEvenLinesThenTheOdd) {
  RecorderPeer peer("127.63.1.1", Kind::Qf, 699840);
  ASSERT_TRUE(peer.ok());
  const std::vector<uint8_t> wire = FrameBytes(7, 699840);
  peer.store(7, wire);
  make(EthernetQfInit, "127.63.1.1", 1);
  EXPECT_STREQ(record->name, "Qf");
  EXPECT_EQ(state<EthernetQfState>().height, 486);
  qfEtherOpen(record, 7);
  std::vector<uint8_t> buffer(699840 + 16, 0xee);
  qfEthrRead(record, 0, buffer.data());
  for (size_t k = 0; k < 243; ++k) {
    ASSERT_EQ(0, std::memcmp(&buffer[2 * k * Line], &wire[k * Line], Line)) << "line " << 2 * k;
    ASSERT_EQ(0, std::memcmp(&buffer[(2 * k + 1) * Line], &wire[(243 + k) * Line], Line)) << "line " << 2 * k + 1;
  }
  EXPECT_EQ(buffer[699840], 0xee);
  qfEthrClose(record);
  ASSERT_TRUE(peer.settle(1));
  EXPECT_EQ(peer.linesOf(0), (Strings{"recv 7\n", "logout\n"}));
}

TEST_F(Qf, SaveSendsEveryEvenLineBeforeAnyOdd) {
  RecorderPeer peer("127.63.2.1", Kind::Qf);
  ASSERT_TRUE(peer.ok());
  make(EthernetQfInit, "127.63.2.1", 0);
  // Every line of the buffer says which it is.
  std::vector<uint8_t> buffer(829440);
  for (size_t y = 0; y < 576; ++y) std::memset(&buffer[y * Line], int(y % 251), Line);
  qfEtherOpen(record, 30);
  qfEthrWrite(record, 2, buffer.data());
  qfEthrClose(record);
  ASSERT_TRUE(peer.settle(1));
  EXPECT_EQ(peer.linesOf(0), (Strings{"send 32\n", "logout\n"}));
  const std::vector<uint8_t> wire = peer.frame(32);
  ASSERT_EQ(wire.size(), 829440u);
  for (size_t k = 0; k < 576; ++k) {
    const size_t y = k < 288 ? 2 * k : 2 * (k - 288) + 1;
    ASSERT_EQ(wire[k * Line], uint8_t(y % 251)) << k;
    ASSERT_EQ(wire[k * Line + Line - 1], uint8_t(y % 251)) << k;
  }
}

// A recorder that ends the connection in place of the answer has not confirmed the frame.
TEST_F(Qf, AnEndedStreamInPlaceOfTheAnswerFailsTheSave) {
  RecorderPeer peer("127.63.4.1", Kind::Qf);
  ASSERT_TRUE(peer.ok());
  peer.noAck = true;
  make(EthernetQfInit, "127.63.4.1", 0);
  qfEtherOpen(record, 0);
  std::vector<uint8_t> buffer(829440);
  EXPECT_TRUE(Raises([&] { qfEthrWrite(record, 0, buffer.data()); }));
}

// A transfer that failed without its close leaves its connection: the next opening lets it go.
TEST_F(Qf, AnOpeningEndsTheConnectionAFailedTransferLeft) {
  RecorderPeer peer("127.63.5.1", Kind::Qf);
  ASSERT_TRUE(peer.ok());
  make(EthernetQfInit, "127.63.5.1", 0);
  qfEtherOpen(record, 0);
  qfEtherOpen(record, 5);
  qfEthrClose(record);
  EXPECT_TRUE(peer.settle(2)) << "both connections ended";
}

TEST_F(Qf, ShortFieldFailsTheFrame) {
  RecorderPeer peer("127.63.3.1", Kind::Qf);
  ASSERT_TRUE(peer.ok());
  peer.closeAfter = 288 * long(Line) + 100;  // the first field and a little
  make(EthernetQfInit, "127.63.3.1", 0);
  qfEtherOpen(record, 0);
  std::vector<uint8_t> buffer(829440);
  EXPECT_TRUE(Raises([&] { qfEthrRead(record, 0, buffer.data()); }));
  EXPECT_EQ(state<EthernetQfState>().socket, -1);
  make(EthernetQfInit, "127.63.9.1", 0);  // nothing listens there
  EXPECT_TRUE(Raises([&] { qfEtherOpen(record, 0); }));
  EXPECT_TRUE(recorder_test::Said("qfEtherOpen: failed to connect to the Qf")) << ERROR_Buffer;
}

// Forced, the session connects even for a configured QuickFrame recorder; unforced for one,
// it only sets the control flag, and transfers then end without a word.
TEST_F(Qf, SessionForceAndTheControlFlag) {
  RecorderPeer login("127.63.4.1", Kind::Login);
  RecorderPeer recorder("127.63.4.1", Kind::Qf);
  ASSERT_TRUE(login.ok());
  ASSERT_TRUE(recorder.ok());
  configure("127.63.4.1");
  qfEthrSOpen("127.63.4.1", 1);
  EXPECT_EQ(qfEthrControl.load(), 0);
  EXPECT_GT(qfGetHandle(), 0);
  qfEthrSCommand("play\n");
  qfEthrSClose(0);
  EXPECT_EQ(qfGetHandle(), -1);
  ASSERT_TRUE(login.settle(1));
  EXPECT_EQ(login.headers(), Strings{std::string("\0guest\0guest\0vt100", 18)});
  EXPECT_EQ(login.linesOf(0), (Strings{"play\n", "logout\n"}));

  qfEthrSOpen("127.63.4.1", 0);
  EXPECT_EQ(qfEthrControl.load(), 1);
  EXPECT_EQ(qfGetHandle(), -1);
  EXPECT_EQ(login.count(), 1u);  // no connection
  qfEthrSClose(0);              // the flag keeps the session as it is
  EXPECT_TRUE(Raises([] { qfEthrSCommand("stop\n"); }));  // no session to send on

  recorder.store(5, FrameBytes(5, 829440));
  make(EthernetQfInit, "127.63.4.1", 0);
  qfEtherOpen(record, 5);
  std::vector<uint8_t> buffer(829440);
  qfEthrRead(record, 0, buffer.data());
  qfEthrClose(record);
  ASSERT_TRUE(recorder.waitLines(1));
  usleep(100000);
  EXPECT_EQ(recorder.linesOf(0), (Strings{"recv 5\n"}));
  EXPECT_EQ(recorder.endedCount(), 0u);  // the connection stays open
  const int fd = state<EthernetQfState>().socket;
  EXPECT_GT(fd, 0);
  qfEthrControl = 0;
  qfEthrClose(record);
  ASSERT_TRUE(recorder.settle(1));
  EXPECT_EQ(recorder.linesOf(0), (Strings{"recv 5\n", "logout\n"}));

  // Unforced for a host no QuickFrame recorder is configured under, it connects and clears
  // the flag.
  qfEthrControl = 1;
  RecorderPeer other("127.63.5.1", Kind::Login);
  ASSERT_TRUE(other.ok());
  qfEthrSOpen("127.63.5.1", 0);
  EXPECT_EQ(qfEthrControl.load(), 0);
  EXPECT_GT(qfGetHandle(), 0);
}

// An opening ends the session it finds, logged out, before it connects: a second session
// leaves one connection, and one that fails leaves none, so no command reaches the recorder
// the caller meant to leave.
TEST_F(Qf, AnOpeningEndsTheSessionItFinds) {
  struct Case {
    const char* what;
    const char* first;
    const char* second;
    bool opens;
  } cases[] = {
      {"again to the same recorder", "127.63.6.1", "127.63.6.1", true},
      {"to a recorder where nothing listens", "127.63.7.1", "127.63.8.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecorderPeer login(c.first, Kind::Login);
    ASSERT_TRUE(login.ok());
    qfEthrSOpen(c.first, 1);
    ASSERT_EQ(ddr_test::SocketsTo(c.first), 1);
    EXPECT_EQ(Raises([&] { qfEthrSOpen(c.second, 1); }), !c.opens);
    EXPECT_EQ(ddr_test::SocketsTo(c.first), c.opens ? 1 : 0);
    EXPECT_EQ(qfGetHandle() >= 0, c.opens);
    EXPECT_EQ(Raises([] { qfEthrSCommand("play\n"); }), !c.opens);
    qfEthrSClose(1);
    ASSERT_TRUE(login.settle(c.opens ? 2 : 1));
    EXPECT_EQ(login.linesOf(0), Strings{"logout\n"});
    if (c.opens) {
      EXPECT_EQ(login.linesOf(1), (Strings{"play\n", "logout\n"}));
    }
  }
}

}  // namespace
