// Serial lines as the deck and recorder drivers drive them: the termio requests of the
// original platform, given their meaning on termios. The drivers fill a termios the way
// they filled a termio (speed in c_cflag, VMIN and VTIME in c_cc) and hand it over with
// SerialIoctl; the request numbers are the system's own.
//
// The settings handed to the last TCSETA-type request of each descriptor are kept, because
// a line may not hold all of them (a pseudo-terminal keeps no parity): tests read them back.
#pragma once

#include <sys/ioctl.h>  // TCGETA, TCSETA, TCSETAW, TCSETAF, TCFLSH, TCSBRK
#include <sys/types.h>
#include <termios.h>

// TCGETA reads the line's settings into *t. TCSETA applies *t at once, TCSETAW once the
// output has drained, TCSETAF after that and discarding unread input. 0, or -1 with errno.
int SerialIoctl(int fd, unsigned long request, termios* t);

// TCFLSH discards input (arg 0, TCIFLUSH), output (1, TCOFLUSH) or both (2, TCIOFLUSH).
// TCSBRK with arg 0 waits for the output to drain and sends a break; any other arg only
// waits for the output to drain. 0, or -1 with errno (EINVAL for another request).
int SerialIoctl(int fd, unsigned long request, int arg);

// The settings last handed to a TCSETA-type request on fd: true and *t filled, or false
// when none was (or the descriptor was closed through SerialClose since).
bool SerialHandedSettings(int fd, termios* t);
// A read as a line opened with O_NDELAY answers it: 0 when no byte is waiting (the
// system's EAGAIN), else the count read or -1 with errno.
ssize_t SerialRead(int fd, void* buffer, size_t count);

// Closes a line and forgets the settings handed for it.
int SerialClose(int fd);
