// The A60 Ethernet driver against a loopback recorder that answers the remote shell's
// status right after the header: a connection for every frame both ways, "rcp -f" and
// "rcp -t", and the recorder's failures.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "tests/ddr/ethernet_fixture.h"
#include "tests/ddr/rsh_peer.h"

namespace {

using namespace ethernet_test;
using rsh_test::Connection;
using rsh_test::RshPeer;

// Loads and saves frames through the A60 calls and compares both ends: the pixels that reach the
// buffer or the recorder's directory, and the bytes the recorder logged for each connection. A
// transfer opens with a first frame number, moves frames by index from there and then closes; the
// log is read after the peer has settled. The failure cases check the error number and that the
// state's socket is back at -1. The last test runs a frame in a forked child and reports through
// its exit status.
const std::string Header("\0guest\0guest\0", 13);

class A60 : public EthernetFixture {};

TEST_F(A60, LoadMakesAConnectionPerFrame) {
  struct Case {
    const char* address;
    int32_t start;
    size_t pieces;
  } cases[] = {{"127.60.21.1", 100, 0}, {"127.60.22.1", 0, 5}};
  frameFiles(0, 1, 829440);
  frameFiles(100, 3, 829440);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    RshPeer peer(c.address, dir.path, true);
    ASSERT_TRUE(peer.ok());
    peer.pieces = c.pieces;
    make(true, c.address);
    // Frame 0 is stored alone and 100 to 102 are stored as three, so the start number decides how
    // many frames can be asked for.
    const int32_t frames = c.start == 0 ? 1 : 3;
    EthernetA60OpenRead(record, c.start);
    std::vector<uint8_t> buffer(829440);
    for (int32_t i = 0; i < frames; ++i) {
      // The index counts from the opened start: start 100 with i = 2 must bring frame 102.
      EthernetA60Read(record, i, buffer.data());
      EXPECT_EQ(buffer, FrameBytes(c.start + i, 829440)) << i;
    }
    EthernetA60CloseRead(record);
    ASSERT_TRUE(peer.settle(size_t(frames)));
    const auto log = peer.connections();
    ASSERT_EQ(log.size(), size_t(frames));
    for (int32_t i = 0; i < frames; ++i) {
      EXPECT_EQ(log[size_t(i)].header, Header);
      EXPECT_EQ(log[size_t(i)].command, "rcp -f " + std::to_string(c.start + i));
      EXPECT_EQ(log[size_t(i)].received, std::string(3, '\0'));
    }
  }
}

TEST_F(A60, SaveMakesAConnectionPerFrame) {
  struct Case {
    const char* address;
    int32_t standard;
    // Both sizes are 720 pixels of 2 bytes per line: 576 lines make 829440 bytes, 486 lines make
    // 699840.
    size_t bytes;
  } cases[] = {{"127.60.23.1", 0, 829440}, {"127.60.24.1", 1, 699840}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standard);
    std::vector<std::vector<uint8_t>> frames;
    std::vector<Connection> log;
    {
      // The peer lives in an inner block so that it is destroyed before the saved files are read;
      // the log is copied out because it is needed after that.
      RshPeer peer(c.address, dir.path, true);
      ASSERT_TRUE(peer.ok());
      make(true, c.address, c.standard);
      EthernetA60OpenWrite(record, 100);
      for (int32_t i = 0; i < 3; ++i) {
        // Both cases write files 100 to 102 in the same directory, so the seeds differ (700 to
        // 702, then 710 to 712) and a file left by the first case cannot satisfy the second.
        frames.push_back(FrameBytes(700 + i + 10 * c.standard, c.bytes));
        EthernetA60Write(record, i, frames.back().data());
      }
      EthernetA60CloseWrite(record);
      ASSERT_TRUE(peer.settle(3));
      log = peer.connections();
    }
    ASSERT_EQ(log.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
      const std::string n = std::to_string(100 + i);
      EXPECT_EQ(log[size_t(i)].header, Header);
      EXPECT_EQ(log[size_t(i)].command, "rcp -t " + n);
      // The file line for frame 100 reads "C0666 829440 100" and a newline, 17 bytes; the pixels
      // and one closing zero follow.
      std::string sent = "C0666 " + std::to_string(c.bytes) + " " + n + "\n";
      sent.append(frames[size_t(i)].begin(), frames[size_t(i)].end());
      sent += '\0';
      // Compared inside EXPECT_TRUE so that a mismatch prints the frame index and not hundreds of
      // kilobytes of pixels.
      EXPECT_TRUE(log[size_t(i)].received == sent) << i;
      EXPECT_EQ(ReadFile(dir.path + "/" + n), frames[size_t(i)]) << i;
    }
  }
}

TEST_F(A60, RecorderFailuresEndTheFrame) {
  frameFiles(100, 1, 829440);
  struct Case {
    const char* what;
    const char* address;
    // The half-frame row counts 1 status byte, the 17 bytes of the file line and 414720 of the
    // frame's 829440 bytes.
    long closeAfter;
    std::string errorReply;
    int32_t error;
  } cases[] = {
      {"half a frame", "127.60.25.1", 1 + 17 + 414720, "", 258},
      {"status refused after the header", "127.60.26.1", -1, "\x01no such frame\n", 256},
      {"ended before the status", "127.60.27.1", 0, "", 258},
  };
  std::vector<uint8_t> buffer(829440);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RshPeer peer(c.address, dir.path, true);
    ASSERT_TRUE(peer.ok());
    peer.closeAfter = c.closeAfter;
    peer.errorReply = c.errorReply;
    make(true, c.address);
    EthernetA60OpenRead(record, 100);
    EXPECT_EQ(ErrorOf([&] { EthernetA60Read(record, 0, buffer.data()); }), c.error);
    EXPECT_EQ(static_cast<EthernetA60State*>(record->state)->socket, -1);
  }
  // The .invalid domain is reserved and never resolves, so the opening fails at the name look-up.
  EXPECT_EQ(ErrorOf([] { EthernetA60OpenSession("shell", "no-such-recorder.invalid"); }), 252);
}

// A frame's connection made on descriptor 0 (the program started without a standard input)
// is closed with the frame, on the A60 and the A66 alike. The frame runs in a child whose
// descriptor 0 is closed, so the test binary's own standard input stays as it is.
TEST_F(A60, AFrameOnDescriptorZeroIsClosed) {
  struct Case {
    bool a60;
    const char* address;
  } cases[] = {{true, "127.60.28.1"}, {false, "127.60.29.1"}};
  frameFiles(100, 1, 829440);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a60 ? "A60" : "A66");
    RshPeer peer(c.address, dir.path, c.a60);
    ASSERT_TRUE(peer.ok());
    make(c.a60, c.address);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // 0: closed with the frame; 1: still open; 2: the frame is wrong; 3: the frame failed.
      int result = 3;
      try {
        // A new descriptor takes the lowest free number, so with 0 closed the frame's socket can
        // land on 0, which a test for "greater than zero" would take as not open.
        close(0);
        std::vector<uint8_t> buffer(829440 * 2);
        if (c.a60) {
          EthernetA60OpenRead(record, 100);
          EthernetA60Read(record, 0, buffer.data());
        } else {
          EthernetA66OpenRead(record, 100);
          EthernetA66Read(record, 0, buffer.data());
        }
        // Asking descriptor 0 for its socket type succeeds only if a socket is still open there; a
        // closed descriptor makes the call fail, giving result 0.
        int type = 0;
        socklen_t length = sizeof type;
        const std::vector<uint8_t> frame = FrameBytes(100, 829440);
        if (!std::equal(frame.begin(), frame.end(), buffer.begin())) result = 2;
        else result = getsockopt(0, SOL_SOCKET, SO_TYPE, &type, &length) == 0 ? 1 : 0;
      } catch (...) {
      }
      // Leaves without running the test binary's exit handlers or flushing output buffers copied
      // by the fork; the parent alone reports the outcome.
      _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(peer.settle(1));
  }
}

}  // namespace
