/*
 * Carries termio-style requests out through termios calls and keeps, per descriptor, the settings
 * last handed over. The setting requests meet in one helper, which records before it touches the
 * line, so SerialHandedSettings reports even settings the line refused. An entry lasts until
 * SerialClose erases it.
 */
#include "platform/serial/serial.h"

#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace {

std::mutex handedLock;
// Callers hold handedLock while they use the returned map.
std::map<int, termios>& handed() {
  static std::map<int, termios> settings;
  return settings;
}

int apply(int fd, int when, termios* t) {
  if (!t) {
    errno = EFAULT;
    return -1;
  }
  {
    // The lock ends before tcsetattr, which can block until output drains under TCSADRAIN or
    // TCSAFLUSH; other descriptors are not held up meanwhile.
    std::lock_guard<std::mutex> g(handedLock);
    handed()[fd] = *t;
  }
  if (tcsetattr(fd, when, t) == 0) return 0;
  // The C library refuses settings whose parity bit the line did not keep, although the
  // line took all the others: a pseudo-terminal has no parity, and its receiver is always
  // on. Such a line is set up.
  int e = errno;
  termios now{};
  // PARENB and CREAD are left out of the comparison: 8 bits with parity on a pseudo-terminal that
  // drops PARENB still returns 0, while a changed character size keeps EINVAL.
  if (e == EINVAL && tcgetattr(fd, &now) == 0 && (now.c_cflag & CSIZE) == (t->c_cflag & CSIZE) && now.c_iflag == t->c_iflag &&
      now.c_cc[VMIN] == t->c_cc[VMIN] && now.c_cc[VTIME] == t->c_cc[VTIME])
    return 0;
  // tcgetattr may have overwritten errno.
  errno = e;
  return -1;
}

}  // namespace

int SerialIoctl(int fd, unsigned long request, termios* t) {
  switch (request) {
    case TCGETA:
      if (!t) {
        errno = EFAULT;
        return -1;
      }
      return tcgetattr(fd, t);
    case TCSETA:
      return apply(fd, TCSANOW, t);
    case TCSETAW:
      return apply(fd, TCSADRAIN, t);
    case TCSETAF:
      return apply(fd, TCSAFLUSH, t);
    default:
      errno = EINVAL;
      return -1;
  }
}

int SerialIoctl(int fd, unsigned long request, int arg) {
  switch (request) {
    case TCFLSH:
      if (arg == 0) return tcflush(fd, TCIFLUSH);
      if (arg == 1) return tcflush(fd, TCOFLUSH);
      if (arg == 2) return tcflush(fd, TCIOFLUSH);
      errno = EINVAL;
      return -1;
    case TCSBRK:
      if (tcdrain(fd) != 0) return -1;
      // Draining first keeps the break from cutting into queued output.
      return arg == 0 ? tcsendbreak(fd, 0) : 0;
    default:
      errno = EINVAL;
      return -1;
  }
}

bool SerialHandedSettings(int fd, termios* t) {
  std::lock_guard<std::mutex> g(handedLock);
  auto it = handed().find(fd);
  if (it == handed().end()) return false;
  if (t) *t = it->second;
  return true;
}

ssize_t SerialRead(int fd, void* buffer, size_t count) {
  for (;;) {
    const ssize_t r = read(fd, buffer, count);
    if (r >= 0) return r;
    // A signal before any byte arrived restarts the read, so callers never see EINTR.
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

int SerialClose(int fd) {
  {
    // Erased before close: once closed, the number can be reused by another thread, whose new
    // entry would be lost.
    std::lock_guard<std::mutex> g(handedLock);
    handed().erase(fd);
  }
  return close(fd);
}
