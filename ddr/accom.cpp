/*
 * Drives one disk recorder either by pressing its panel keys over a serial line or by sending text
 * commands over the network. AccomInit chooses the way from the port text, and the chosen opening
 * fills a record from the matching template, through whose slots the callers then work. A serial
 * slot first points AccomHandle at its record's line with use(), then sends key messages through
 * AccomWrite, with naps where the panel needs time. The network slots ignore the record and share
 * one command session. AccomInput and AccomReference carry the assumed panel state from one call
 * to the next.
 */
#include "ddr/accom.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/ethernet.h"
#include "platform/process/process.h"
#include "platform/serial/serial.h"
#include "base/error.h"
#include "base/tools.h"

namespace {

// These fill the network template's slots that have no command, so a caller gets 0 instead of
// meeting a null pointer. noLocation leaves the frame unwritten: DdrUpdateFrameNumber presets -1
// and then keeps the number it shows.
int32_t noLoop(DdrFunctionStruct*, int32_t, int32_t, float) { return 0; }
int32_t noOp(DdrFunctionStruct*) { return 0; }
int32_t noCount(DdrFunctionStruct*, int32_t) { return 0; }
int32_t noLocation(DdrFunctionStruct*, int32_t*) { return 0; }

}  // namespace

// The initializer is positional, so its order must follow the fields of DdrFunctionStruct. The
// UnInit entry also serves as the record's kind: recordFor compares it to decide whether a record
// can be used again.
DdrFunctionStruct AccomFunctions = {
    nullptr, 0, 0, 0, 0, nullptr, 0,
    AccomUnInit, AccomStop, AccomPlay, AccomRecord, AccomJog, AccomGoTo, AccomVideoIn,
    AccomVideoRef, AccomLoop, AccomLoopOn, AccomLoopOff, AccomDefineSegment, AccomClearSegment,
    AccomGoSegment, AccomLocationRequest, AccomFrames, AccomPreRecordFrames,
    AccomPostRecordFrames, AccomPrePlay, AccomPostPlay, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr,
};
// AccomFrames stands in both templates because it touches neither the line nor the session.
DdrFunctionStruct AccomEtherFunctions = {
    nullptr, 0, 0, 0, 0, nullptr, 0,
    AccomEtherUnInit, AccomEtherStop, AccomEtherPlay, AccomEtherRecord, AccomEtherJog,
    AccomEtherGoTo, noCount, noCount, noLoop, noOp, noOp, noLoop, noCount, noCount, noLocation,
    AccomFrames, noCount, noOp, AccomEtherPrePlay, AccomEtherPostPlay, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
};
int AccomHandle = -1;
termios AccomTermio = {};
// The key sequences of AccomVideoIn and AccomVideoRef are worked out from this value and the next,
// so the starting values are the state the panel is taken to be in.
int32_t AccomInput = 1;
int32_t AccomReference = 2;
long (*AccomNap)(long ticks) = sginap;

namespace {

constexpr char Esc = 0x1B, Cr = 0x0D;

// Each serial slot that sends keys calls this first, since the key functions take no record. A
// null record gives -1, on which the next write fails and ends in lineFailed.
void use(DdrFunctionStruct* d) { AccomHandle = d ? d->descriptor : -1; }
void nap(long ticks) { AccomNap(ticks); }

// The flush can overwrite errno, so the cause of the failure is kept and put back before ErrorUnix
// reports it.
[[noreturn]] void lineFailed() {
  const int saved = errno;
  SerialIoctl(AccomHandle, TCFLSH, 2);
  errno = saved;
  ErrorUnix("%s", "");
}

// The message fills the six bytes exactly: ESC, the kind, two hex digits, CR and the ending zero.
// The mask keeps the code to two digits; key 0x0B pressed goes out as ESC K 0B CR.
void keyMessage(char kind, int32_t code) {
  char text[6];
  std::snprintf(text, sizeof text, "%c%c%02X%c", Esc, kind, unsigned(code) & 0xFF, Cr);
  AccomWrite(text);
}

// The receiver on or off: the line's settings with CREAD set or cleared.
void receiver(bool on) {
  // The change is made on a copy, so AccomTermio keeps the receiver-off settings. The speed and
  // size repeat those of AccomInitSerial and must stay equal to them.
  termios t = AccomTermio;
  t.c_cflag = B19200 | CS8 | (on ? CREAD : 0);
  if (SerialIoctl(AccomHandle, TCSETA, &t) != 0) lineFailed();
}

// Sixteen bytes hold any 32-bit number with its sign. 120 is typed as the keys 0x30, 0x31 and
// 0x34.
void typeNumber(int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", n);
  AccomWriteNumeric(text);
}

void ether(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text is sent as formatted, and the caller supplies the line end, which lets
// AccomEtherPrePlay leave a command open. Anything beyond 63 characters would be cut.
void ether(const char* format, ...) {
  char text[64];
  va_list a;
  va_start(a, format);
  std::vsnprintf(text, sizeof text, format, a);
  va_end(a);
  EthernetAccomSCommand(text);
}

// A record made by an earlier opening of the entry is used again.
DdrFunctionStruct* recordFor(DdrFunctionStruct** device, const DdrFunctionStruct& functions) {
  // The matching UnInit proves that the old record belongs to the same driver; a serial record is
  // not reused for a network opening, nor the other way round.
  DdrFunctionStruct* d =
      device && *device && (*device)->UnInit == functions.UnInit ? *device : nullptr;
  if (!d) d = static_cast<DdrFunctionStruct*>(std::calloc(1, sizeof(DdrFunctionStruct)));
  if (!d) return nullptr;
  // The struct copy overwrites the name pointer, so the old one is saved first and freed
  // afterwards; for a new, zeroed record it is null, which free accepts. The copy also resets the
  // data fields, hence the callers set descriptor and standard after it. They also test the name,
  // since strdup can fail.
  const char* oldName = d->name;
  *d = functions;
  std::free(const_cast<char*>(oldName));
  d->name = strdup("Accom RTD");
  return d;
}

}  // namespace

// A null port goes to the network driver, which gets an empty host name.
int32_t AccomInit(const char* port, float version, int32_t standard, DdrFunctionStruct** device) {
  if (port && std::strstr(port, "/dev/tty")) return AccomInitSerial(port, version, standard, device);
  return AccomEtherInit(port, version, standard, device);
}

int32_t AccomInitSerial(const char* port, float, int32_t standard, DdrFunctionStruct** device) {
  const char* path = port ? port : "";
  // O_NDELAY keeps the open from waiting for a carrier, and O_NOCTTY keeps the line from becoming
  // the program's controlling terminal.
  const int fd = FdAboveStandard(open(path, O_RDWR | O_NDELAY | O_NOCTTY | O_CLOEXEC));
  if (fd < 0) ErrorUnix("%s", path);
  AccomHandle = fd;
  if (SerialIoctl(fd, TCGETA, &AccomTermio) != 0) {
    SerialClose(fd);
    ErrorUnix("%s", path);
  }
  // Input and output processing are off, so the CR that ends each key message leaves unchanged.
  // With c_lflag 0 the line is not read by lines, which is what gives VMIN and VTIME their
  // meaning.
  AccomTermio.c_iflag = IGNBRK | IGNPAR;
  AccomTermio.c_oflag = 0;
  AccomTermio.c_lflag = 0;
  // CREAD is left out: the receiver stays off until AccomReadEn.
  AccomTermio.c_cflag = B19200 | CS8;
  AccomTermio.c_cc[VMIN] = 0;
  AccomTermio.c_cc[VTIME] = 10;
  if (SerialIoctl(fd, TCSETA, &AccomTermio) != 0) {
    SerialClose(fd);
    ErrorUnix("%s", path);
  }
  // The record is made after the line is set up, so a failed opening leaves the caller's device
  // pointer as it was.
  DdrFunctionStruct* d = recordFor(device, AccomFunctions);
  if (!d || !d->name) {
    SerialClose(fd);
    ErrorUnix("Accom: out of memory");
  }
  d->descriptor = fd;
  d->standard = standard;
  if (device) *device = d;
  return 0;
}

int32_t AccomEtherInit(const char* port, float, int32_t standard, DdrFunctionStruct** device) {
  EthernetAccomSInit(port ? port : "");
  DdrFunctionStruct* d = recordFor(device, AccomEtherFunctions);
  if (!d || !d->name) ErrorUnix("Accom: out of memory");
  // The network slots do not read the descriptor; -1 says that the record holds no serial line.
  d->descriptor = -1;
  d->standard = standard;
  if (device) *device = d;
  return 0;
}

// Setting the descriptor to -1 makes a second call do nothing. AccomHandle is cleared when it
// points at this line, so another record's selected line stays in use.
int32_t AccomUnInit(DdrFunctionStruct* d) {
  if (d && d->descriptor >= 0) {
    SerialClose(d->descriptor);
    if (AccomHandle == d->descriptor) AccomHandle = -1;
    d->descriptor = -1;
  }
  return 0;
}

// ---- the keypad ----------------------------------------------------------------------------

void AccomKey(int32_t code) {
  keyMessage('K', code);
  keyMessage('U', code);
}

void AccomKey2(int32_t code) { keyMessage('K', code); }

// The table is indexed by the digit's value: '7' gives 0x28.
int32_t AccomDigitKey(char c) {
  static const int32_t digits[10] = {0x34, 0x30, 0x31, 0x32, 0x2C, 0x2D, 0x2E, 0x28, 0x29, 0x2A};
  if (c >= '0' && c <= '9') return digits[c - '0'];
  if (c == '-') return 0x33;
  if (c == '.') return 0x35;
  return -1;
}

// "-12" presses 0x33, 0x30 and 0x31. A null text types nothing.
void AccomWriteNumeric(const char* text) {
  for (const char* c = text ? text : ""; *c; ++c) {
    const int32_t key = AccomDigitKey(*c);
    if (key >= 0) AccomKey2(key);
    nap(5);
  }
}

void AccomWrite(const char* text) {
  const size_t n = std::strlen(text ? text : "");
  ssize_t w;
  // The write is repeated when a signal interrupted it before a byte went out. A partial write is
  // not continued but counts as a failure.
  do w = write(AccomHandle, text, n);
  while (w < 0 && errno == EINTR);
  if (w != ssize_t(n)) lineFailed();
}

void AccomRead(char* buffer, int32_t count) {
  // The line answers within a second of each byte (VTIME 10) or not at all.
  int32_t got = 0;
  // Each pass waits up to a second and takes what has arrived, so the time limit starts again with
  // every piece. A count of 0 returns without touching the line.
  while (got < count) {
    pollfd p{AccomHandle, POLLIN, 0};
    const int ready = poll(&p, 1, 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // A poll that times out leaves errno unchanged, as does a read of 0 bytes below, so each
      // gets a code of its own; otherwise ErrorUnix would report an older error.
      if (ready == 0) errno = ETIMEDOUT;
      lineFailed();
    }
    const ssize_t r = SerialRead(AccomHandle, buffer + got, size_t(count - got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;
      lineFailed();
    }
    got += int32_t(r);
  }
}

// Call this before the command whose answer AccomReadAck will collect, because that function
// leaves the receiver off.
void AccomReadEn() {
  receiver(true);
  if (SerialIoctl(AccomHandle, TCFLSH, 0) != 0) lineFailed();
}

// ESC, 'A', CR counts as one acknowledgement; ESC, 'H' drops back to the outside state, and so
// does ESC, 'A' followed by anything but CR or a new ESC. Empty and interrupted reads count
// against the limit too, so a silent line cannot hold the loop, and the stored bytes never exceed
// the limit.
int32_t AccomReadAck(char* buffer, int32_t acks, int32_t limit) {
  int32_t stored = 0, seen = 0, reads = 0;
  int phase = 0;  // 0: outside, 1: after ESC, 2: after ESC and one byte
  while (reads < limit && seen < acks) {
    char c;
    const ssize_t r = SerialRead(AccomHandle, &c, 1);
    ++reads;
    if (r < 0 && errno != EINTR) lineFailed();
    if (r <= 0) {
      nap(1);
      continue;
    }
    buffer[stored++] = c;
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u <= 0x7E) std::printf("%c ", c);
    else if (c == Esc) std::printf("ESC ");
    else if (c == Cr) std::printf("CR\n");
    else std::printf("%02x ", u);
    // ESC is tested before the state, so it starts a new sequence even in the middle of another.
    if (c == Esc) phase = 1;
    else if (phase == 1) phase = c == 'H' ? 0 : 2;
    else if (phase == 2) {
      if (c == Cr) ++seen;
      phase = 0;
    }
  }
  std::fflush(stdout);
  buffer[stored] = 0;
  receiver(false);
  return stored;
}

// ---- the serial slots ----------------------------------------------------------------------

int32_t AccomStop(DdrFunctionStruct* d) {
  use(d);
  AccomKey(0x1F);
  return 0;
}

// Only the sign of the speed matters here: 2.5 and 1 press the same key. 0 takes the key of the
// negative speeds, and DdrVariablePlay sends a stop after it.
int32_t AccomPlay(DdrFunctionStruct* d, float speed) {
  use(d);
  AccomKey(speed > 0.0f ? 0x20 : 0x1E);
  return 0;
}

// Nothing is sent until AccomPostPlay, whose single key starts the play.
int32_t AccomPrePlay(DdrFunctionStruct* d) {
  use(d);
  return 0;
}

int32_t AccomPostPlay(DdrFunctionStruct* d) {
  use(d);
  AccomKey(0x20);
  return 0;
}

// The count must be typed before the 0x0B key, and 0x20 comes last. AccomPreRecordFrames and
// AccomPostRecordFrames send the same keys in two parts, so that the caller can choose the moment
// of the last one.
int32_t AccomRecord(DdrFunctionStruct* d, int32_t frames) {
  use(d);
  nap(10);
  typeNumber(frames);
  nap(10);
  AccomKey(0x0B);
  nap(10);
  AccomKey(0x20);
  nap(10);
  return 0;
}

int32_t AccomPreRecordFrames(DdrFunctionStruct* d, int32_t frames) {
  use(d);
  nap(10);
  typeNumber(frames);
  nap(10);
  AccomKey(0x0B);
  return 0;
}

int32_t AccomPostRecordFrames(DdrFunctionStruct* d) {
  use(d);
  AccomKey(0x20);
  return 0;
}

// One step whatever the count.
int32_t AccomJog(DdrFunctionStruct* d, int32_t frames) {
  use(d);
  // A count of 0 takes the backward key.
  AccomKey(frames > 0 ? 0x16 : 0x14);
  return 0;
}

// The number goes first and key 0x27 acts on it: frame 12 is 0x30, 0x31, 0x27. The closing nap
// holds back the next command's keys.
int32_t AccomGoTo(DdrFunctionStruct* d, int32_t frame) {
  use(d);
  typeNumber(frame);
  AccomKey(0x27);
  nap(20);
  return 0;
}

int32_t AccomVideoIn(DdrFunctionStruct* d, int32_t input) {
  use(d);
  if (input == 0) {
    AccomKey(0x16);
    nap(20);
    AccomKey(0x14);
    return 0;
  }
  if (input != 1 && input != 2) return 0;
  // Key 0x3A moves to the other input, so it is pressed only when the remembered input differs;
  // otherwise it would leave the wanted one.
  if (input != AccomInput) {
    // The input menu: in, to the input page, the next input, and out again.
    AccomKey(0x04);
    nap(60);
    AccomKey(0x3B);
    nap(30);
    AccomKey(0x3A);
    nap(30);
    AccomInput = input;
    AccomKey(0x09);
    nap(20);
    AccomKey(0x09);
    nap(20);
  }
  // A step forward and back shows the input.
  AccomKey(0x16);
  nap(20);
  AccomKey(0x14);
  nap(20);
  AccomKey(0x00);
  return 0;
}

int32_t AccomVideoRef(DdrFunctionStruct* d, int32_t reference) {
  use(d);
  // AccomInput is 1 or 2, so the sum is 3 just when the reference asks for the other number:
  // reference 2 while input 1 is set, or 1 while 2 is set. The input then moves along with the
  // reference.
  const bool changeInput = reference + AccomInput == 3;
  // Only a change between zero and non-zero steps the reference; going from 1 to 2 does not.
  const bool stepReference =
      (AccomReference > 0 && reference == 0) || (AccomReference == 0 && reference > 0);
  if (!changeInput && !stepReference) return 0;
  AccomKey(0x04);
  nap(60);
  AccomKey(0x3B);
  nap(30);
  if (changeInput) {
    AccomKey(0x3A);
    nap(30);
    AccomInput = reference;
  }
  // Two presses cross between the two states: 2 goes through 3 to 0, and 0 goes through 1 to 2.
  for (int i = 0; stepReference && i < 2; ++i) {
    AccomKey(0x3C);
    nap(30);
    AccomReference = (AccomReference + 1) % 4;
  }
  AccomKey(0x09);
  nap(20);
  AccomKey(0x09);
  nap(20);
  return 0;
}

int32_t AccomFrames(DdrFunctionStruct*, int32_t* count) {
  if (count) *count = AccomFrameCount;
  return 0;
}

// This slot and the five after it send no key. They select the line and report 0, so callers can
// run the same loop and segment sequence on every recorder.
int32_t AccomLoop(DdrFunctionStruct* d, int32_t, int32_t, float) {
  use(d);
  return 0;
}
int32_t AccomLoopOn(DdrFunctionStruct* d) {
  use(d);
  return 0;
}
int32_t AccomLoopOff(DdrFunctionStruct* d) {
  use(d);
  return 0;
}
int32_t AccomDefineSegment(DdrFunctionStruct* d, int32_t, int32_t, float) {
  use(d);
  return 0;
}
int32_t AccomClearSegment(DdrFunctionStruct* d, int32_t) {
  use(d);
  return 0;
}
int32_t AccomGoSegment(DdrFunctionStruct* d, int32_t) {
  use(d);
  return 0;
}
// The panel cannot tell where it is: the caller's frame stays.
int32_t AccomLocationRequest(DdrFunctionStruct* d, int32_t*) {
  use(d);
  return 0;
}

// ---- the network slots ---------------------------------------------------------------------

int32_t AccomEtherUnInit(DdrFunctionStruct*) {
  // The session is shared, so this closes it whichever record is passed.
  EthernetAccomSClose();
  return 0;
}
int32_t AccomEtherStop(DdrFunctionStruct*) {
  ether("stop\n");
  return 0;
}
int32_t AccomEtherPlay(DdrFunctionStruct*, float speed) {
  // Unlike the serial keys, the text carries size and sign: 0.5 becomes "play 0.500".
  ether("play %.3f\n", double(speed));
  return 0;
}
// The command is armed: its line end comes with PostPlay.
int32_t AccomEtherPrePlay(DdrFunctionStruct*) {
  ether("play");
  return 0;
}
int32_t AccomEtherPostPlay(DdrFunctionStruct*) {
  ether("\n");
  return 0;
}
int32_t AccomEtherRecord(DdrFunctionStruct*, int32_t frames) {
  ether("recrel %d\n", frames);
  return 0;
}
// The recorder steps in fields.
int32_t AccomEtherJog(DdrFunctionStruct*, int32_t frames) {
  // One frame back is sent as "jog -2".
  ether("jog %d\n", 2 * frames);
  return 0;
}
int32_t AccomEtherGoTo(DdrFunctionStruct*, int32_t frame) {
  // The frame number is sent as given, not doubled as in the jog.
  ether("goto %d\n", frame);
  return 0;
}
