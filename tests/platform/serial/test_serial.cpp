/*
 * Drives the serial layer against a pseudo-terminal: the slave end stands for the line under test,
 * and the master end plays the device that sends bytes. Each test opens its own pair, builds the
 * deck settings from it and hands them over before it reads. Both the line's own state and the
 * copy of the handed settings are checked.
 */
#include "platform/serial/serial.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/fd_wait.h"

namespace {

struct Pty {
  int master = -1, slave = -1;
  Pty() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~Pty() {
    // The slave goes through SerialClose, so its handed settings are dropped with it; descriptor
    // numbers are reused by later tests.
    if (slave >= 0) SerialClose(slave);
    if (master >= 0) close(master);
  }
};

// The settings of the 9-pin deck line: 38400 baud, 8 bits, odd parity, raw, 1 s reads.
termios deckSettings(int fd) {
  termios t{};
  EXPECT_EQ(SerialIoctl(fd, TCGETA, &t), 0);
  t.c_iflag = IGNBRK | IGNPAR;
  t.c_oflag = 0;
  t.c_cflag = B38400 | CS8 | PARENB | PARODD | CREAD | CLOCAL;
  t.c_lflag = 0;
  // VMIN 0 makes VTIME a plain read timeout in tenths of a second: 10 gives 1 s, after which a
  // read returns 0.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 10;
  return t;
}

TEST(Serial, SettingsReachTheLineAndAreKeptAsHanded) {
  for (unsigned long request : {TCSETA, TCSETAW, TCSETAF}) {
    SCOPED_TRACE(request);
    Pty p;
    termios t = deckSettings(p.slave);
    ASSERT_EQ(SerialIoctl(p.slave, request, &t), 0);
    termios line{};
    ASSERT_EQ(SerialIoctl(p.slave, TCGETA, &line), 0);
    EXPECT_EQ(cfgetospeed(&line), speed_t(B38400));
    EXPECT_EQ(line.c_cc[VTIME], 10);
    EXPECT_EQ(line.c_cc[VMIN], 0);
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
    // A Linux pseudo-terminal clears PARENB from what it is given, so parity can be checked only
    // in the handed copy.
    termios kept{};
    ASSERT_TRUE(SerialHandedSettings(p.slave, &kept));
    EXPECT_EQ(kept.c_cflag & (PARENB | PARODD), tcflag_t(PARENB | PARODD));
    EXPECT_EQ(kept.c_iflag, tcflag_t(IGNBRK | IGNPAR));
  }
}

TEST(Serial, FlushDiscardsUnreadInput) {
  Pty p;
  termios t = deckSettings(p.slave);
  t.c_cc[VTIME] = 1;
  ASSERT_EQ(SerialIoctl(p.slave, TCSETA, &t), 0);
  ASSERT_EQ(write(p.master, "abc", 3), 3);
  // Without this wait the flush could run before the bytes arrive, and the read would then find
  // them.
  ASSERT_TRUE(WaitForBytes(p.slave, 3));
  ASSERT_EQ(SerialIoctl(p.slave, TCFLSH, 0), 0);
  char c;
  EXPECT_EQ(read(p.slave, &c, 1), 0);  // the 0.1 s timeout: nothing left
  EXPECT_EQ(SerialIoctl(p.slave, TCFLSH, 2), 0);
  EXPECT_EQ(SerialIoctl(p.slave, TCSBRK, 1), 0);
}

// A no-delay line answers 0 when nothing is waiting, then the bytes, and -1 once closed.
TEST(Serial, ANoDelayReadAnswersZeroWhenNoByteIsThere) {
  Pty p;
  termios t = deckSettings(p.slave);
  ASSERT_EQ(SerialIoctl(p.slave, TCSETA, &t), 0);
  ASSERT_EQ(fcntl(p.slave, F_SETFL, O_NONBLOCK), 0);
  char b[8] = {};
  EXPECT_EQ(SerialRead(p.slave, b, sizeof b), 0);
  ASSERT_EQ(write(p.master, "xy", 2), 2);
  ASSERT_TRUE(WaitForBytes(p.slave, 2));
  EXPECT_EQ(SerialRead(p.slave, b, sizeof b), 2);
  EXPECT_EQ(b[0], 'x');
  EXPECT_EQ(b[1], 'y');
  EXPECT_EQ(SerialRead(p.slave, b, sizeof b), 0);
  EXPECT_EQ(SerialRead(-1, b, sizeof b), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(Serial, BadRequestsAndClosedLinesFail) {
  Pty p;
  // Queue selectors run from 0 to 2, so 3 is the first bad one.
  EXPECT_EQ(SerialIoctl(p.slave, TCFLSH, 3), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(SerialIoctl(p.slave, TCGETA, static_cast<termios*>(nullptr)), -1);
  EXPECT_EQ(SerialIoctl(p.slave, TCFLSH + 100, 0), -1);
  termios t{};
  EXPECT_FALSE(SerialHandedSettings(p.slave, &t));
  t = deckSettings(p.slave);
  ASSERT_EQ(SerialIoctl(p.slave, TCSETA, &t), 0);
  int fd = p.slave;
  SerialClose(fd);
  // Keeps the destructor from closing the same number twice.
  p.slave = -1;
  EXPECT_FALSE(SerialHandedSettings(fd, &t));
  EXPECT_EQ(SerialIoctl(fd, TCGETA, &t), -1);
}

}  // namespace
