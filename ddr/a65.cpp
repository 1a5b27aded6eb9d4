#include "ddr/a65.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/ethernet.h"
#include "platform/process/process.h"
#include "platform/serial/serial.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/tools.h"

DdrFunctionStruct A65Functions = {
    nullptr, 0, 0, -1, 0, nullptr, 0,
    A65A66UnInit, A65Stop, A65Play, A65Record, A65Jog, A65GoTo, A65VideoIn, A65VideoRef, A65Loop,
    A65LoopOn, A65LoopOff, A65DefineSegment, A65ClearSegment, A65GoSegment, A65LocationRequest,
    A65Frames, A65PreRecordFrames, A65PostRecordFrames, A65PrePlay, A65PostPlay,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
DdrFunctionStruct A66Functions = {
    nullptr, 0, 0, -1, 0, nullptr, 0,
    A65A66UnInit, A65Stop, A65Play, A65Record, A65Jog, A65GoTo, A65VideoIn, A65VideoRef, A65Loop,
    A65LoopOn, A65LoopOff, A65DefineSegment, A65ClearSegment, A65GoSegment, A65LocationRequest,
    A66Frames, A65PreRecordFrames, A65PostRecordFrames, A65PrePlay, A65PostPlay,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
DdrFunctionStruct A66EtherFunctions = {
    nullptr, 0, 0, 0, 0, nullptr, 0,
    A66EtherUnInit, A66EtherStop, A66EtherPlay, A66EtherRecord, A66EtherJog, A66EtherGoTo,
    A66EtherVideoIn, A66EtherVideoRef, A66EtherLoop, A66EtherLoopOn, A66EtherLoopOff,
    A66EtherDefineSegment, A66EtherClearSegment, A66EtherGoSegment, A66EtherLocationRequest,
    A66EtherFrames, A66EtherPreRecordFrames, A66EtherPostRecordFrames, A66EtherPrePlay,
    A66EtherPostPlay, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
int A65Handle = -1;
long (*A65Nap)(long ticks) = sginap;

namespace {

constexpr int TextSize = 64;  // any command: a word and two numbers of 32 bits

void use(const DdrFunctionStruct* d) { A65Handle = d ? d->descriptor : -1; }

// Frame numbers of a recorder of version 1.3 are field numbers.
int32_t frames(const DdrFunctionStruct* d, int32_t n) { return d && d->version == 130 ? 2 * n : n; }

void writeText(const char* text, size_t n) {
  ssize_t w;
  do w = write(A65Handle, text, n);
  while (w < 0 && errno == EINTR);
  if (w != ssize_t(n)) ErrorUnix("%s", "");
}

template <typename... A>
void command(const char* format, A... args) {
  char text[TextSize];
  std::snprintf(text, sizeof text, format, args...);
  A65Command(text);
}

// A number as "%d" reads it: blanks, a sign, digits. False when there is none, or when it
// does not fit 32 bits.
bool number(const char* text, int32_t* value) {
  if (!text) return false;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  const char* digits = text + (*text == '-' || *text == '+');
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
  errno = 0;
  const long long v = std::strtoll(text, nullptr, 10);
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *value = int32_t(v);
  return true;
}

int ascii(int c) { return c >= 0 && c < 128; }
int digit(int c) { return std::isdigit(c); }

// An entry opened again (after the menu's end) keeps the record of its first opening.
DdrFunctionStruct* record(DdrFunctionStruct** device, DdrOp uninit) {
  DdrFunctionStruct* d = device && *device && (*device)->UnInit == uninit ? *device : nullptr;
  if (!d) d = static_cast<DdrFunctionStruct*>(std::calloc(1, sizeof(DdrFunctionStruct)));
  return d;
}

void fill(DdrFunctionStruct* d, const DdrFunctionStruct& templ, const char* name, int32_t standard) {
  const char* oldName = d->name;
  *d = templ;
  std::free(const_cast<char*>(oldName));
  d->name = strdup(name);
  d->standard = standard;
}

int32_t serialInit(const char* port, float version, int32_t standard, DdrFunctionStruct** device,
                   int32_t baudRate, const DdrFunctionStruct& templ, const char* name) {
  const char* path = port ? port : "";
  const int fd = FdAboveStandard(open(path, O_RDWR | O_NDELAY | O_NOCTTY | O_CLOEXEC));
  if (fd < 0) ErrorUnix("%s", path);
  A65Handle = fd;
  termios t{};
  if (SerialIoctl(fd, TCGETA, &t) != 0) {
    SerialClose(fd);
    ErrorUnix("%s", path);
  }
  t.c_iflag = IGNBRK;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  t.c_cflag = CS8 | CSTOPB | CREAD | PARENB | CLOCAL | A65BaudSpeed(baudRate);
  if (SerialIoctl(fd, TCSETA, &t) != 0) {
    SerialClose(fd);
    ErrorUnix("%s", path);
  }
  static const char* const opening[] = {"\r\r\r",       "disp frame", "goto 0",  "mode frame",
                                        "input disk", "interp 0",   "unfreeze"};
  try {
    for (const char* c : opening) A65Command(c);
  } catch (const ErrorUnwind&) {
    SerialClose(fd);
    throw;
  }
  DdrFunctionStruct* d = record(device, A65A66UnInit);
  if (!d) {
    SerialClose(fd);
    ErrorUnix("%s", name);
  }
  // A line the record still holds (its last opening was refused for its version) is let go.
  if (d->descriptor > 0 && d->descriptor != fd) SerialClose(d->descriptor);
  fill(d, templ, name, standard);
  d->descriptor = fd;
  if (device) *device = d;
  // A version no word holds (NaN or far past any recorder's) is held to the word, and so unknown.
  const int32_t word = EvalToInt32(version * 100.0f);
  if (word != 130 && word != 140 && word != 160) Error(173, d->name, double(version));
  d->version = word;
  return 0;
}

int32_t etherInit(const char* port, int32_t standard, DdrFunctionStruct** device) {
  EthernetA66SInit(port);
  DdrFunctionStruct* d = record(device, A66EtherUnInit);
  if (!d) ErrorUnix("%s", "Failed to allocate memory");
  fill(d, A66EtherFunctions, "A66", standard);
  d->descriptor = -1;
  if (device) *device = d;
  return 0;
}

template <typename... A>
void ether(const char* format, A... args) {
  char text[TextSize];
  std::snprintf(text, sizeof text, format, args...);
  EthernetA66SCommand(text);
}

// "seg off" while the recorder reports a segment.
void segmentsOff() {
  const char* answer = EthernetA66SCommandReply("segment");
  if (!answer || answer[0] != '-') EthernetA66SCommand("seg off");
}

}  // namespace

speed_t A65BaudSpeed(int32_t baudRate) {
  static const struct {
    int32_t rate;
    speed_t speed;
  } speeds[] = {{50, B50},     {75, B75},     {110, B110},   {134, B134},   {150, B150},     {300, B300},
                {600, B600},   {1200, B1200}, {2400, B2400}, {4800, B4800}, {19200, B19200}, {38400, B38400}};
  for (const auto& s : speeds)
    if (s.rate == baudRate) return s.speed;
  return B9600;
}

int32_t A65Init(const char* port, float version, int32_t standard, DdrFunctionStruct** device, int32_t baudRate) {
  return serialInit(port, version, standard, device, baudRate, A65Functions, "Abekas A65");
}

int32_t A66Init(const char* port, float version, int32_t standard, DdrFunctionStruct** device, int32_t baudRate) {
  if (port && std::strstr(port, "/dev/tty"))
    return serialInit(port, version, standard, device, baudRate, A66Functions, "Abekas A66");
  return etherInit(port ? port : "", standard, device);
}

int32_t A65A66UnInit(DdrFunctionStruct* d) {
  use(d);
  if (d && d->descriptor >= 0) {
    SerialClose(d->descriptor);
    d->descriptor = -1;
  }
  return 0;
}

void A65Command(const char* text) {
  // An answer nobody read must not be taken for this command's.
  SerialIoctl(A65Handle, TCFLSH, 0);
  writeText(text, std::strlen(text));
  writeText("\r", 1);
}

void A65ArmedCommand(const char* text) { writeText(text, std::strlen(text)); }

void A65Trigger() { writeText("\r", 1); }

int32_t A65ReadField(char* text, int (*filter)(int), int32_t max) {
  int32_t stored = 0;
  for (int reads = 0; reads < 100 && stored < max; ++reads) {
    char c = 0;
    const ssize_t r = SerialRead(A65Handle, &c, 1);
    // The line ran dry before the field's end: an answer still arriving gives nothing rather
    // than the digits read so far.
    if (r == 0) {
      stored = 0;
      break;
    }
    if (r < 0) continue;
    if (c == '\r') break;
    if (!filter || filter(static_cast<unsigned char>(c))) text[stored++] = c;
  }
  text[stored] = 0;
  return stored;
}

int32_t A65Stop(DdrFunctionStruct* d) {
  use(d);
  A65Command("stop");
  return 0;
}

int32_t A65Play(DdrFunctionStruct* d, float speed) {
  use(d);
  command("play %g", double(speed));
  return 0;
}

int32_t A65PrePlay(DdrFunctionStruct* d) {
  use(d);
  A65ArmedCommand("play 1");
  return 0;
}

int32_t A65PostPlay(DdrFunctionStruct* d) {
  use(d);
  A65Trigger();
  return 0;
}

int32_t A65Record(DdrFunctionStruct* d, int32_t n) {
  use(d);
  command("record %d", frames(d, n));
  return 0;
}

int32_t A65PreRecordFrames(DdrFunctionStruct* d, int32_t n) {
  use(d);
  char text[TextSize];
  std::snprintf(text, sizeof text, "record %d", frames(d, n));
  A65ArmedCommand(text);
  return 0;
}

int32_t A65PostRecordFrames(DdrFunctionStruct* d) {
  use(d);
  A65Trigger();
  return 0;
}

int32_t A65Jog(DdrFunctionStruct* d, int32_t n) {
  use(d);
  command("jog %d", frames(d, n));
  return 0;
}

int32_t A65GoTo(DdrFunctionStruct* d, int32_t frame) {
  use(d);
  command("goto %d", frames(d, frame));
  return 0;
}

int32_t A65Loop(DdrFunctionStruct* d, int32_t in, int32_t out, float) {
  use(d);
  command("mkloop %d %d", frames(d, in), frames(d, out));
  return 0;
}

int32_t A65LoopOn(DdrFunctionStruct* d) {
  use(d);
  return 0;
}
int32_t A65LoopOff(DdrFunctionStruct* d) {
  use(d);
  return 0;
}
int32_t A65DefineSegment(DdrFunctionStruct* d, int32_t, int32_t, float) {
  use(d);
  return 0;
}
int32_t A65ClearSegment(DdrFunctionStruct* d, int32_t) {
  use(d);
  return 0;
}
int32_t A65GoSegment(DdrFunctionStruct* d, int32_t) {
  use(d);
  return 0;
}

int32_t A65LocationRequest(DdrFunctionStruct* d, int32_t* frame) {
  use(d);
  A65Command("where");
  // The field and its ending zero byte.
  char text[A65LocationSize + 1] = {};
  A65Nap(3);
  if (A65ReadField(text, ascii, A65LocationSize) == 0) return 1;
  if (A65ReadField(text, digit, A65LocationSize) == 0) return 0;
  int32_t value = 0;
  if (frame && number(text, &value)) *frame = value;
  return 0;
}

int32_t A65Frames(DdrFunctionStruct* d, int32_t* count) {
  use(d);
  if (d && count) *count = d->standard == 0 || d->standard == 1 ? 815 : 0;
  return 0;
}

int32_t A66Frames(DdrFunctionStruct* d, int32_t* count) {
  use(d);
  if (d && count) *count = d->standard == 0 || d->standard == 1 ? 1615 : 0;
  return 0;
}

int32_t A65VideoIn(DdrFunctionStruct* d, int32_t input) {
  use(d);
  if (input == 0) A65Command("input disk");
  else if (input == 1 || input == 2) command("input %d", input);
  return 0;
}

int32_t A65VideoRef(DdrFunctionStruct* d, int32_t reference) {
  use(d);
  if (reference == 0) A65Command("ref free");
  else if (reference == 1 || reference == 2) command("ref %d", reference);
  return 0;
}

// ---- the network A66 ----------------------------------------------------------------------

int32_t A66EtherUnInit(DdrFunctionStruct*) {
  EthernetA66SClose();
  return 0;
}

int32_t A66EtherStop(DdrFunctionStruct*) {
  EthernetA66SCommand("stop");
  return 0;
}

int32_t A66EtherPlay(DdrFunctionStruct*, float speed) {
  ether("play %g", double(speed));
  return 0;
}

int32_t A66EtherPrePlay(DdrFunctionStruct*) {
  EthernetA66SCommand("play 1");
  return 0;
}

int32_t A66EtherPostPlay(DdrFunctionStruct*) { return 0; }

int32_t A66EtherLoop(DdrFunctionStruct*, int32_t in, int32_t out, float) {
  EthernetA66SCommand("seg off");
  EthernetA66SCommand("loop off");
  ether("mkloop %d %d", in, out);
  EthernetA66SCommand("loop on");
  return 0;
}

int32_t A66EtherLoopOn(DdrFunctionStruct*) {
  EthernetA66SCommand("loop on");
  return 0;
}

int32_t A66EtherLoopOff(DdrFunctionStruct*) {
  EthernetA66SCommand("loop off");
  return 0;
}

int32_t A66EtherDefineSegment(DdrFunctionStruct*, int32_t in, int32_t out, float speed) {
  segmentsOff();
  ether("mkseg 1 1 %d %d %f normal", in, out, double(speed));
  EthernetA66SCommand("segment 1");
  EthernetA66SCommand("seg on");
  return 0;
}

int32_t A66EtherClearSegment(DdrFunctionStruct*, int32_t segment) {
  segmentsOff();
  ether("rmseg 1 %d", segment);
  return 0;
}

int32_t A66EtherGoSegment(DdrFunctionStruct*, int32_t segment) {
  ether("setseg 1 %d", segment);
  return 0;
}

int32_t A66EtherPreRecordFrames(DdrFunctionStruct*, int32_t n) {
  ether("record %d", n);
  return 0;
}

int32_t A66EtherPostRecordFrames(DdrFunctionStruct*) {
  EthernetA66SCommand("");
  return 0;
}

int32_t A66EtherRecord(DdrFunctionStruct*, int32_t) {
  EthernetA66SCommand("recrel 1");
  return 0;
}

int32_t A66EtherJog(DdrFunctionStruct*, int32_t n) {
  ether("jog %d", n);
  return 0;
}

int32_t A66EtherGoTo(DdrFunctionStruct*, int32_t frame) {
  ether("goto %d", frame);
  return 0;
}

int32_t A66EtherLocationRequest(DdrFunctionStruct*, int32_t* frame) {
  int32_t value = 0;
  if (number(EthernetA66SCommandReply("where"), &value) && frame) *frame = value;
  return 0;
}

// A capacity beyond any recorder is not taken (as on a "Ddr" line): the caller's value stays.
int32_t A66EtherFrames(DdrFunctionStruct*, int32_t* count) {
  int32_t value = 0;
  if (number(EthernetA66SCommandReply("duration"), &value) && value >= 0 && value <= DdrMostFrames && count)
    *count = value;
  return 0;
}

int32_t A66EtherVideoIn(DdrFunctionStruct*, int32_t) { return 0; }
int32_t A66EtherVideoRef(DdrFunctionStruct*, int32_t) { return 0; }
