// The A66 Ethernet transfer driver: frames as files of the rcp protocol over the remote
// shell. A load runs "rcp -f" on a connection of its own for every frame; a save runs one
// "rcp -t -d" for the whole transfer and sends every frame as a file named by its number.
// Beside it, the command session through which the A66 control driver talks to the
// recorder from the main process.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/ethernet.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/log.h"
#include "vtr/video.h"

std::atomic<int32_t> EthernetA66SSocket{0};
char* EthernetA66SHost = nullptr;
char EthernetA66SReply[EthernetReplySize];

const EthernetFunctionStruct EthernetA66Functions{
    nullptr, nullptr, 0, 0, nullptr,
    {EthernetA66UnInit, EthernetA66OpenRead, EthernetA66Read, EthernetA66CloseRead, EthernetA66OpenWrite,
     EthernetA66Write, EthernetA66CloseWrite}};

namespace {

constexpr int32_t ErrorRefused = 256, ErrorFileLine = 257, ErrorEnded = 258;
constexpr int32_t FrameWidthPixels = 720;
constexpr size_t LineMax = 256;  // the longest answer line kept for a report

EthernetA66State& state(EthernetFunctionStruct* r) { return *static_cast<EthernetA66State*>(r->state); }

// Reads one byte; the end of the stream and a failed read end the transfer.
uint8_t answerByte(int fd, const char* host) {
  uint8_t c = 0;
  const long n = EthernetReceiveSome(fd, &c, 1);
  if (n < 0) ErrorUnix("%s", "");
  if (n == 0) Error(ErrorEnded, host);
  return c;
}

// The rest of an answer line, up to its line end; what does not fit is read and dropped.
void answerLine(int fd, const char* host, char* line, size_t size) {
  size_t used = 0;
  for (;;) {
    const uint8_t c = answerByte(fd, host);
    if (c == '\n') break;
    if (used + 1 < size) line[used++] = char(c);
  }
  line[used] = '\0';
}

[[noreturn]] void refused(int fd, const char* host) {
  char text[LineMax];
  answerLine(fd, host, text, sizeof text);
  Log("%s refused the transfer: %s\n", host, text);
  Error(ErrorRefused, host, text);
}

// The socket of the transfer is closed however the frame ends.
struct Connection {
  EthernetA66State& s;
  ~Connection() {
    if (s.socket >= 0) {
      shutdown(s.socket, SHUT_RDWR);
      close(s.socket);
    }
    s.socket = -1;
  }
};

void send(int fd, const void* data, size_t bytes) {
  if (!EthernetSend(fd, data, bytes)) ErrorUnix("%s", "");
}
void sendZero(int fd) { send(fd, "", 1); }
// A command's text with its terminating zero byte.
void sendCommand(int fd, const char* format, int32_t n) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, format, n);
  send(fd, text, size_t(length) + 1);
}

// The session socket that a device child shut is closed by the main process, so that its
// number is never reused under a command still running.
std::atomic<int32_t> sessionEnded{0};
void closeEnded() {
  if (EthernetInChild()) return;
  const int fd = sessionEnded.exchange(0);
  if (fd > 0) close(fd);
}

int32_t heightOf(int32_t videoStandard) { return videoStandard == 1 ? 486 : 576; }

}  // namespace

// ---- rcp framing shared with the A60 --------------------------------------------------

bool EthernetRshHeader(int fd) {
  char header[2 * EthernetUserSize + 1];
  const size_t user = std::strlen(EthernetRshUser);
  header[0] = '\0';
  std::memcpy(header + 1, EthernetRshUser, user + 1);
  std::memcpy(header + 2 + user, EthernetRshUser, user + 1);
  return EthernetSend(fd, header, 2 * user + 3);
}

void EthernetRcpAnswer(int fd, const char* host) {
  if (answerByte(fd, host) != 0) refused(fd, host);
}

void EthernetRcpFileLine(int fd, const char* host, int32_t frameBytes) {
  const uint8_t kind = answerByte(fd, host);
  if (kind == 1 || kind == 2) refused(fd, host);
  char line[LineMax];
  line[0] = char(kind);
  answerLine(fd, host, line + 1, sizeof line - 1);
  unsigned mode = 0;
  long long size = -1;
  char name[LineMax];
  if (kind != 'C' || std::sscanf(line, "C%4o %lld %255s", &mode, &size, name) != 3 || size != frameBytes)
    Error(ErrorFileLine, host, line);
}

void EthernetRcpData(int fd, const char* host, uint8_t* data, int32_t bytes, int32_t piece) {
  for (int32_t received = 0; received < bytes;) {
    const int32_t ask = bytes - received < piece ? bytes - received : piece;
    const long n = EthernetReceiveSome(fd, data + received, size_t(ask));
    if (n < 0) ErrorUnix("%s", "");
    if (n == 0) Error(ErrorEnded, host);
    received += int32_t(n);
  }
}

// ---- The driver -------------------------------------------------------------------------

int32_t EthernetA66Init(char* name, float, int32_t videoStandard, EthernetFunctionStruct** record) {
  auto* r = static_cast<EthernetFunctionStruct*>(std::malloc(sizeof(EthernetFunctionStruct)));
  if (!r) ErrorUnix("%s", "");
  *record = r;
  *r = EthernetA66Functions;
  r->name = strdup("Abekas");
  if (!r->name) ErrorUnix("%s", "");
  r->videoStandard = videoStandard;
  r->host = name;  // the entry's own buffer: a name changed in the menu is the next host
  auto* s = static_cast<EthernetA66State*>(std::malloc(sizeof(EthernetA66State)));
  if (!s) ErrorUnix("%s", "");
  s->socket = -1;
  s->startFrame = 0;
  s->width = FrameWidthPixels;
  s->height = heightOf(videoStandard);
  s->frameBytes = s->width * s->height * 2;
  r->state = s;
  r->spare = 0;
  return 0;
}

void EthernetA66Start(EthernetStruct& entry) { EthernetA66Init(entry.name, entry.version, VideoStandard, &entry.record); }

int32_t EthernetA66UnInit(EthernetFunctionStruct*) { return 0; }
int32_t EthernetA66CloseRead(EthernetFunctionStruct*) { return 0; }

int32_t EthernetA66OpenRead(EthernetFunctionStruct* record, int32_t start) {
  state(record).startFrame = start;
  return 0;
}

int EthernetA66OpenSession(const char* service, const char* host) {
  if (EthernetA66SSocket.load() != 0) EthernetA66SClose();
  const int fd = EthernetConnect(service, 0, host, "socket", "connect");
  if (!EthernetRshHeader(fd)) {
    close(fd);
    ErrorUnix("%s", "write");
  }
  return fd;
}

void EthernetA66RcpFrom(EthernetFunctionStruct* record, uint8_t* buffer, int fd, int32_t frame) {
  const EthernetA66State& s = state(record);
  sendCommand(fd, "rcp -f %d", frame);
  sendZero(fd);  // the copy may begin
  EthernetRcpAnswer(fd, record->host);  // the remote shell's status
  EthernetRcpFileLine(fd, record->host, s.frameBytes);
  sendZero(fd);
  EthernetRcpData(fd, record->host, buffer, s.frameBytes, s.width * 2);
  EthernetRcpAnswer(fd, record->host);  // the byte after the data
  sendZero(fd);
}

int32_t EthernetA66Read(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer) {
  EthernetA66State& s = state(record);
  EthernetCheckFrame(record->host, s.frameBytes);
  s.socket = EthernetA66OpenSession("shell", record->host);
  Connection connection{s};
  EthernetA66RcpFrom(record, buffer, s.socket, s.startFrame + index);
  return 0;
}

// The rests of a save between the lines of a frame; tests count them instead of sleeping.
long (*EthernetA66Nap)(long ticks) = sginap;

void EthernetA66RcpTo(int fd, int32_t start, const char* host) {
  sendCommand(fd, "rcp -t -d %d", start);
  EthernetRcpAnswer(fd, host);  // the remote shell's status
  EthernetRcpAnswer(fd, host);  // the copy's readiness
}

int32_t EthernetA66OpenWrite(EthernetFunctionStruct* record, int32_t start) {
  EthernetA66State& s = state(record);
  s.startFrame = start;
  // A connection a failed save left is let go first.
  if (s.socket >= 0) EthernetA66CloseWrite(record);
  s.socket = EthernetA66OpenSession("shell", record->host);
  try {
    EthernetA66RcpTo(s.socket, start, record->host);
  } catch (...) {
    Connection connection{s};
    throw;
  }
  return 0;
}

void EthernetA66RcpFile(EthernetFunctionStruct* record, uint8_t* buffer, int fd, int32_t frame) {
  const EthernetA66State& s = state(record);
  char line[64];
  const int length = std::snprintf(line, sizeof line, "C0666 %d %d\n", s.frameBytes, frame);
  send(fd, line, size_t(length));
  EthernetRcpAnswer(fd, record->host);
  // The recorder takes the lines at its own pace: a tick's rest before every fourth.
  const size_t lineBytes = size_t(s.width) * 2;
  for (int32_t r = 0; r < s.height; ++r) {
    if (r % 4 == 0) EthernetA66Nap(1);
    send(fd, buffer + size_t(r) * lineBytes, lineBytes);
  }
  EthernetA66Nap(10);
  sendZero(fd);
  EthernetA66Nap(10);
  EthernetRcpAnswer(fd, record->host);
  EthernetA66Nap(10);
}

int32_t EthernetA66Write(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer) {
  EthernetA66State& s = state(record);
  EthernetCheckFrame(record->host, s.frameBytes);
  if (s.socket < 0) Error(ErrorEnded, record->host);
  try {
    EthernetA66RcpFile(record, buffer, s.socket, s.startFrame + index);
  } catch (...) {
    Connection connection{s};
    throw;
  }
  return 0;
}

int32_t EthernetA66CloseWrite(EthernetFunctionStruct* record) {
  EthernetA66State& s = state(record);
  if (s.socket >= 0) close(s.socket);
  s.socket = -1;
  return 0;
}

// ---- The command session ---------------------------------------------------------------

void EthernetA66SInit(const char* host) {
  // A connection a failed command left is closed, not dropped.
  if (EthernetA66SSocket.load() != 0) EthernetA66SClose();
  EthernetA66SSocket = 0;
  const size_t length = std::strlen(host ? host : "") + 1;
  char* buffer = static_cast<char*>(std::realloc(EthernetA66SHost, length));
  if (!buffer) {
    perror("malloc");
    ErrorUnix("%s: problems with malloc or realloc\n", "EthernetA66SInit");
  }
  std::memcpy(buffer, host ? host : "", length);
  EthernetA66SHost = buffer;
}

void EthernetA66SOpen() {
  closeEnded();
  const char* host = EthernetA66SHost ? EthernetA66SHost : "";
  const int fd = EthernetConnectSession("shell", 0, host, "socket", "connect");
  if (!EthernetRshHeader(fd)) {
    close(fd);
    ErrorUnix("%s", "write");
  }
  EthernetA66SSocket = fd;
}

void EthernetA66SClose() {
  const int fd = EthernetA66SSocket.exchange(0);
  if (fd > 0) {
    shutdown(fd, SHUT_RDWR);
    if (EthernetInChild()) {
      const int older = sessionEnded.exchange(fd);
      if (older > 0) close(older);  // the main process is not in a command on that one
    } else {
      close(fd);
    }
  }
  closeEnded();
}

namespace {

// One command: its text and zero byte, the status byte, then the output until the recorder
// ends the connection, kept in reply (at most size - 1 bytes and a zero byte; the rest read
// and dropped) when reply is given. A refusing status ends the command with the recorder's
// text, as it ends a transfer.
void command(const char* text, char* reply, size_t size) {
  static const char Who[] = "EthernetA66SCommand";
  closeEnded();
  if (EthernetA66SSocket.load() == 0) EthernetA66SOpen();
  const int fd = EthernetA66SSocket.load();
  const char* host = EthernetA66SHost ? EthernetA66SHost : "";
  if (!EthernetSend(fd, text, std::strlen(text)) || !EthernetSend(fd, "", 1))
    ErrorUnix("%s: Failed to write to DDR\n", Who);
  char status = 0;
  if (const long got = EthernetReceiveSome(fd, &status, 1); got <= 0) {
    if (got == 0) errno = ECONNRESET;  // the recorder ended the connection before its status
    ErrorUnix("%s: failed to read from %s\n", Who, host);
  }
  // A status other than 0 is followed by the line of the recorder's refusal: the command was
  // not carried out, and the session ends.
  if (status != 0) {
    if (reply) reply[0] = '\0';
    try {
      refused(fd, host);
    } catch (...) {
      EthernetA66SClose();
      throw;
    }
  }
  size_t kept = 0;
  for (;;) {
    char piece[EthernetReplySize];
    const long n = EthernetReceiveSome(fd, piece, sizeof piece);
    if (n < 0) {
      if (reply) reply[kept] = '\0';
      ErrorUnix("%s: failed to read from %s\n", Who, host);
    }
    if (n == 0) break;
    for (long i = 0; reply && i < n && kept + 1 < size; ++i) reply[kept++] = piece[i];
  }
  if (reply) reply[kept] = '\0';
  if (!EthernetSend(fd, "", 1)) ErrorUnix("%s: Failed to write to DDR\n", Who);
  EthernetA66SClose();
}

}  // namespace

void EthernetA66SCommand(const char* text) { command(text ? text : "", nullptr, 0); }

char* EthernetA66SCommandReply(const char* text) {
  command(text ? text : "", EthernetA66SReply, sizeof EthernetA66SReply);
  return EthernetA66SReply;
}
