// The exact-count loops of the recorder connections: what readn and writen return for a
// stream that ends early, a count of nothing, and failed reads and writes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ddr/ethernet.h"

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

}  // namespace
