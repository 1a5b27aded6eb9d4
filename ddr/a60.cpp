#include "ddr/a60.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/serial/serial.h"
#include "base/error.h"
#include "base/tools.h"

DdrFunctionStruct A60Functions = {
    nullptr, 0, 0, -1, 0, nullptr, 0,
    A60UnInit, A60Stop, A60Play, A60Record, A60Jog, A60GoTo, A60VideoIn, A60VideoRef, A60Loop,
    A60LoopOn, A60LoopOff, A60DefineSegment, A60ClearSegment, A60GoSegment, A60LocationRequest,
    A60Frames, A60PreRecordFrames, A60PostRecordFrames, A60PrePlay, A60PostPlay,
    A60SetRecordLength, A60SetTcTrigger, nullptr, nullptr, nullptr, nullptr,
};
int A60Handle = -1;
uint8_t A60Buffer[A60BufferSize] = {};
int16_t A60Pointer = 1;
int32_t state[2] = {0, 0};
int32_t A60ReplyTimeout = 2000;

namespace {

constexpr uint8_t EndByte = 0x0D;

void use(DdrFunctionStruct* d) { A60Handle = d ? d->descriptor : -1; }

void writeAll(const uint8_t* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = write(A60Handle, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    bytes += w;
    n -= size_t(w);
  }
}

// Reads the reply into A60Buffer: byte 0 is its length L, so reading goes on until L bytes
// are in, never past the buffer. False when the recorder stays silent for the time-out or
// the line fails.
bool readReply(int32_t* received) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(A60ReplyTimeout);
  *received = 0;
  while (*received < 1 || *received < A60Buffer[0]) {
    if (*received >= 1 && (A60Buffer[0] < 2 || A60Buffer[0] > A60BufferSize)) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{A60Handle, POLLIN, 0};
    const int ready = poll(&p, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    int32_t ask = A60BufferSize - *received;
    if (ask > 128) ask = 128;
    const ssize_t r = read(A60Handle, A60Buffer + *received, size_t(ask));
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (r <= 0) return false;
    *received += int32_t(r);
  }
  return true;
}

int32_t signed24(const uint8_t* b) {
  int32_t v = int32_t(b[0]) | int32_t(b[1]) << 8 | int32_t(b[2]) << 16;
  return v & 0x800000 ? v - 0x1000000 : v;
}

bool plainItem(uint8_t op) {
  static const uint8_t ranges[][2] = {
      {0x0F, 0x0F}, {0x14, 0x14}, {0x18, 0x18}, {0x1C, 0x1C}, {0x21, 0x21}, {0x25, 0x35},
      {0x37, 0x3C}, {0x3E, 0x43}, {0x47, 0x49}, {0x4B, 0x4D}, {0x4F, 0x51}, {0x56, 0x58},
      {0x5E, 0x61}, {0x63, 0x63}, {0x68, 0x6A}, {0x6C, 0x6C}, {0x6F, 0x6F}, {0x74, 0x74},
      {0x76, 0x76}, {0x78, 0x78}};
  for (const auto& r : ranges)
    if (op >= r[0] && op <= r[1]) return true;
  return false;
}

// Walks the items of a reply of `length` bytes; true when the walk ends on the closing
// 0x0D at index length - 1. The position items are taken into state[] only then: a reply
// refused as a framing error leaves the last position.
bool walkReply(int32_t length) {
  const int32_t last = length - 1;
  int32_t fields = state[0], second = state[1];
  int32_t pos = 1;
  while (pos < last) {
    if (pos + 4 > last) return false;  // an item cut short by the end of the reply
    const uint8_t op = A60Buffer[pos];
    const int32_t value = signed24(A60Buffer + pos + 1);
    pos += 4;
    bool stop = false;
    if (op == 0x08) fields = value;
    else if (op == 0x0C) second = value;
    else if (op == 0x5C || op == 0x65 || op == 0x6D) pos += 3;
    else if (op == 0x6E) pos += 10;
    else if (op == 0x70) pos += (value & 0xFF) == 3 ? 40 : 0;
    else if (op == 0x72) {
      if ((value & 0xFF) == 0x18) pos += 6;
      else if ((value & 0xFF) != 0x20) stop = true;
    } else if (!plainItem(op)) stop = true;
    if (stop) pos = last;
  }
  if (pos != last || A60Buffer[last] != EndByte) return false;
  state[0] = fields;
  state[1] = second;
  return true;
}

}  // namespace

void A60AssembleCommand(int32_t opcode, int32_t value) {
  // Room for the command and the closing byte; a message holds at most 57 commands.
  if (A60Pointer < 1 || A60Pointer + 5 > A60BufferSize) return;
  uint8_t* c = A60Buffer + A60Pointer;
  c[0] = uint8_t(opcode);
  c[1] = uint8_t(value);
  c[2] = uint8_t(value >> 8);
  c[3] = uint8_t(value >> 16);
  A60Pointer = int16_t(A60Pointer + 4);
  A60Buffer[0] = uint8_t(A60Buffer[0] + 4);
}

void A60SendCommand() {
  if (A60Handle < 0) {  // the line is closed: the queued commands are dropped
    A60Pointer = 1;
    A60Buffer[0] = 0;
    return;
  }
  A60Buffer[A60Pointer] = EndByte;
  A60Buffer[0] = uint8_t(A60Buffer[0] + 1);
  // A reply that came after its wait was given up must not be taken for this one's.
  SerialIoctl(A60Handle, TCFLSH, 0);
  writeAll(A60Buffer, A60Buffer[0]);
  A60Buffer[0] = 0;
  int32_t received = 0;
  if (!readReply(&received)) {
    std::printf("** no reply\n");
  } else {
    const int32_t length = A60Buffer[0];
    bool framed = length >= 2 && length <= A60BufferSize;
    if (!framed) SerialIoctl(A60Handle, TCFLSH, 0);
    else framed = walkReply(length);
    if (!framed) std::printf("** framing error\n");
  }
  std::fflush(stdout);
  A60Pointer = 1;
  A60Buffer[0] = 0;
}

int32_t A60Init(const char* port, float, int32_t standard, DdrFunctionStruct** device) {
  const char* path = port ? port : "";
  // Opened without waiting for the modem lines (the line's settings may lack CLOCAL until
  // they are set below); reads block from here on.
  const int fd = FdAboveStandard(open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd < 0) ErrorUnix("%s", path);
  fcntl(fd, F_SETFL, 0);
  A60Handle = fd;
  termios t{};
  if (SerialIoctl(fd, TCGETA, &t) != 0) {
    SerialClose(fd);
    ErrorUnix("%s", path);
  }
  t.c_iflag = IGNBRK;
  t.c_oflag = 0;
  t.c_cflag = B9600 | CS8 | CSTOPB | CREAD | PARENB | CLOCAL;
  t.c_lflag = 0;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (SerialIoctl(fd, TCSETA, &t) != 0) {
    SerialClose(fd);
    ErrorUnix("%s", path);
  }
  // An entry opened again (after the menu's end) keeps the record its first opening made.
  DdrFunctionStruct* d = device && *device && (*device)->UnInit == A60UnInit ? *device : nullptr;
  if (!d) d = static_cast<DdrFunctionStruct*>(std::calloc(1, sizeof(DdrFunctionStruct)));
  if (!d) {
    SerialClose(fd);
    ErrorUnix("A60: out of memory");
  }
  const char* oldName = d->name;
  *d = A60Functions;
  std::free(const_cast<char*>(oldName));
  d->descriptor = fd;
  d->name = strdup("Abekas A60");
  d->standard = standard;
  if (device) *device = d;
  A60Pointer = 1;
  A60Buffer[0] = 0;
  return 0;
}

int32_t A60UnInit(DdrFunctionStruct* d) {
  use(d);
  if (d && d->descriptor >= 0) {
    SerialClose(d->descriptor);
    d->descriptor = -1;
  }
  return 0;
}

int32_t A60Stop(DdrFunctionStruct* d) {
  use(d);
  A60AssembleCommand(0x10, 0);
  A60SendCommand();
  return 0;
}

int32_t A60Play(DdrFunctionStruct* d, float speed) {
  use(d);
  A60AssembleCommand(0x17, int32_t(speed * 1000.0f));
  A60SendCommand();
  return 0;
}

int32_t A60PrePlay(DdrFunctionStruct* d) {
  use(d);
  A60AssembleCommand(0x17, 1000);
  return 0;
}

int32_t A60PostPlay(DdrFunctionStruct* d) {
  use(d);
  A60SendCommand();
  return 0;
}

int32_t A60Record(DdrFunctionStruct* d, int32_t frames) {
  use(d);
  A60AssembleCommand(0x13, 0);
  A60AssembleCommand(0x14, 2 * frames);
  A60SendCommand();
  return 0;
}

int32_t A60PreRecordFrames(DdrFunctionStruct* d, int32_t frames) {
  use(d);
  A60AssembleCommand(0x13, 0);
  A60AssembleCommand(0x14, 2 * frames);
  return 0;
}

int32_t A60PostRecordFrames(DdrFunctionStruct* d) {
  use(d);
  A60SendCommand();
  return 0;
}

int32_t A60SetRecordLength(DdrFunctionStruct* d, int32_t frames) {
  use(d);
  A60AssembleCommand(0x52, 2 * frames);
  A60AssembleCommand(0x13, 0);
  A60SendCommand();
  return 0;
}

int32_t A60Jog(DdrFunctionStruct* d, int32_t frames) {
  use(d);
  A60AssembleCommand(0x10, 0);
  A60AssembleCommand(0x92, 2 * frames);
  A60SendCommand();
  return 0;
}

int32_t A60GoTo(DdrFunctionStruct* d, int32_t frame) {
  use(d);
  A60AssembleCommand(0x12, 2 * frame);
  A60SendCommand();
  return 0;
}

int32_t A60Loop(DdrFunctionStruct* d, int32_t in, int32_t out, float) {
  use(d);
  A60AssembleCommand(0x57, 2 * in);
  A60AssembleCommand(0x5B, 2 * out);
  return 0;
}

int32_t A60LoopOn(DdrFunctionStruct* d) {
  use(d);
  A60AssembleCommand(0x58, 0x8000);
  return 0;
}

int32_t A60LoopOff(DdrFunctionStruct* d) {
  use(d);
  A60AssembleCommand(0x58, 0);
  return 0;
}

int32_t A60VideoIn(DdrFunctionStruct* d, int32_t input) {
  use(d);
  if (input != 0 && input != 1 && input != 2) return 0;
  A60AssembleCommand(0x30, input == 0 ? 0 : 1);
  A60SendCommand();
  return 0;
}

int32_t A60VideoRef(DdrFunctionStruct* d, int32_t) {
  use(d);
  return 0;
}
int32_t A60DefineSegment(DdrFunctionStruct* d, int32_t, int32_t, float) {
  use(d);
  return 0;
}
int32_t A60ClearSegment(DdrFunctionStruct* d, int32_t) {
  use(d);
  return 0;
}
int32_t A60GoSegment(DdrFunctionStruct* d, int32_t) {
  use(d);
  return 0;
}

int32_t A60LocationRequest(DdrFunctionStruct* d, int32_t* frame) {
  use(d);
  A60AssembleCommand(0x00, 0);
  A60SendCommand();
  if (frame) *frame = state[0] / 2;
  return 0;
}

int32_t A60Frames(DdrFunctionStruct* d, int32_t* count) {
  use(d);
  if (!d || !count) return 0;
  if (d->standard == 0 || d->standard == 1) *count = 749;
  else if (d->standard == -1) *count = 0;
  return 0;
}

int32_t A60SetTcTrigger(DdrFunctionStruct* d, int32_t, int32_t t2, int32_t t3, int32_t t4) {
  use(d);
  auto bcd = [](int32_t v) { return (v / 10) * 16 + v % 10; };
  A60AssembleCommand(0x50, bcd(t2) * 65536 + bcd(t3) * 256 + bcd(t4));
  A60SendCommand();
  return 0;
}
