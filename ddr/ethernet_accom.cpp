// The exact-count loops on a recorder connection that the Accom, WSD and QuickFrame
// drivers share. The Accom transfer driver and its command session are to follow here.
#include <sys/socket.h>

#include <cerrno>

#include "ddr/ethernet.h"
#include "platform/process/process.h"

int readn(int fd, void* buffer, int count) {
  auto* p = static_cast<uint8_t*>(buffer);
  int got = 0;
  while (got < count) {
    const ssize_t n = recv(fd, p + got, size_t(count - got), 0);
    if (n < 0 && errno == EINTR) {
      ProcessSafePoint();
      continue;
    }
    if (n < 0) return int(n);
    if (n == 0) break;
    got += int(n);
  }
  return got;
}

int writen(int fd, const void* buffer, int count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  for (int sent = 0; sent < count;) {
    // A closed connection fails the write rather than raising SIGPIPE.
    const ssize_t n = send(fd, p + sent, size_t(count - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) {
      ProcessSafePoint();
      continue;
    }
    if (n <= 0) return int(n);
    sent += int(n);
  }
  return count < 0 ? 0 : count;
}
