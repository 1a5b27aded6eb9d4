// Waits for input at a descriptor without sleeping: poll() wakes when bytes arrive.
#pragma once

#include <poll.h>
#include <sys/ioctl.h>

#include <chrono>

// True once at least `count` bytes wait to be read at `fd`; false if they have not come within
// five seconds (a bound for a failing test, never a wait a passing one makes).
inline bool WaitForBytes(int fd, int count) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) == 0 && waiting >= count) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Readable already when some bytes wait: the rest of a write follows at once.
    pollfd p{fd, POLLIN, 0};
    if (waiting == 0 && poll(&p, 1, int(left.count())) < 0) return false;
  }
}
