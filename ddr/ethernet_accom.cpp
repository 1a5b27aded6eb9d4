// The Accom Ethernet transfer driver: frames over a plain TCP connection to port 2929 of
// the recorder, "recv %d\n" asking for one and "send %d\n" announcing one, each frame line
// by line and followed by the recorder's acknowledgement byte, "logout\n" at the end. One
// connection serves a whole transfer. Beside it, the command session through which the
// Accom control driver talks to the recorder from the main process, and the exact-count
// loops that the Accom, WSD and QuickFrame drivers share.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/ethernet.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "vtr/video.h"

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

int32_t EthernetAccomPort = 2929;
std::atomic<int32_t> EthernetAccomSSocket{0};
char* EthernetAccomSHost = nullptr;

const EthernetFunctionStruct EthernetAccomFunctions{
    nullptr, nullptr, 0, 0, nullptr,
    {EthernetAccomUnInit, EthernetAccomOpen, EthernetAccomRead, EthernetAccomClose, EthernetAccomOpen,
     EthernetAccomWrite, EthernetAccomClose}};

namespace {

constexpr int32_t FrameWidthPixels = 720;
constexpr char Logout[] = "logout\n";

EthernetAccomState& state(EthernetFunctionStruct* r) { return *static_cast<EthernetAccomState*>(r->state); }

// A session socket that a device child ended, for the main process to close.
std::atomic<int32_t> sessionEnded{0};

// A transfer that fails ends its connection: device children share the descriptors of the
// whole program, so one left open would stay for the rest of the run.
struct FailureCloses {
  EthernetAccomState& s;
  bool done = false;
  ~FailureCloses() {
    if (!done && s.socket >= 0) {
      close(s.socket);
      s.socket = -1;
    }
  }
};

int32_t sendText(int fd, const char* format, int32_t n) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, format, n);
  return writen(fd, text, length) == length;
}

// A result short of the count without a failed call: the recorder ended the stream.
void endedEarly(int result) {
  if (result >= 0) errno = ECONNRESET;
}

}  // namespace

int32_t EthernetAccomInit(char* name, float, int32_t videoStandard, EthernetFunctionStruct** record) {
  auto* r = static_cast<EthernetFunctionStruct*>(std::malloc(sizeof(EthernetFunctionStruct)));
  if (!r) {
    perror("malloc");
    ErrorUnix("%s: problems with malloc\n", "EthernetAccomInit");
  }
  *record = r;
  *r = EthernetAccomFunctions;
  r->name = strdup("Accom");
  r->videoStandard = videoStandard;
  r->host = name;  // the entry's own buffer: a name changed in the menu is the next host
  auto* s = static_cast<EthernetAccomState*>(std::malloc(sizeof(EthernetAccomState)));
  if (!s || !r->name) {
    perror("malloc");
    ErrorUnix("%s: problems with malloc\n", "EthernetAccomInit");
  }
  s->socket = -1;
  s->startFrame = 0;
  s->width = FrameWidthPixels;
  s->height = videoStandard == 0 ? 576 : 486;
  r->state = s;
  r->spare = 0;
  return 0;
}

void EthernetAccomStart(EthernetStruct& entry) {
  EthernetAccomInit(entry.name, entry.version, VideoStandard, &entry.record);
}

int32_t EthernetAccomUnInit(EthernetFunctionStruct*) { return 0; }

int32_t EthernetAccomOpen(EthernetFunctionStruct* record, int32_t start) {
  EthernetAccomState& s = state(record);
  if (EthernetAccomSSocket.load() != 0) EthernetAccomSClose();
  // A connection a failed transfer left is let go first.
  if (s.socket >= 0) EthernetAccomClose(record);
  s.socket = EthernetConnect(nullptr, EthernetAccomPort, record->host,
                             "EthernetAccomOpen: failed to create socket to Accom\n",
                             "EthernetAccomOpen: failed to connect to the Accom\n");
  s.startFrame = start;
  return 0;
}

int32_t EthernetAccomRead(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer) {
  static const char Who[] = "EthernetAccomRead";
  EthernetAccomState& s = state(record);
  const int line = s.width * 2;
  EthernetCheckFrame(record->host, line * s.height);
  FailureCloses guard{s};
  if (!sendText(s.socket, "recv %d\n", s.startFrame + index)) ErrorUnix("%s: failed to write to the Accom\n", Who);
  for (int32_t y = 0; y < s.height; ++y) {
    const int n = readn(s.socket, buffer + size_t(y) * size_t(line), line);
    if (n != line) {
      endedEarly(n);
      ErrorUnix("%s: failed to read from the Accom\n", Who);
    }
  }
  // The acknowledgement: the end of the stream in its place fails the frame too.
  uint8_t ack = 0;
  const int n = readn(s.socket, &ack, 1);
  if (n != 1) {
    endedEarly(n);
    ErrorUnix("%s: failed to read the ack from the Accom\n", Who);
  }
  guard.done = true;
  return 0;
}

int32_t EthernetAccomWrite(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer) {
  static const char Who[] = "EthernetAccomWrite";
  EthernetAccomState& s = state(record);
  const int line = s.width * 2;
  EthernetCheckFrame(record->host, line * s.height);
  FailureCloses guard{s};
  if (!sendText(s.socket, "send %d\n", s.startFrame + index)) ErrorUnix("%s: failed to write to the Accom\n", Who);
  for (int32_t y = 0; y < s.height; ++y)
    if (writen(s.socket, buffer + size_t(y) * size_t(line), line) != line)
      ErrorUnix("%s: failed to write to the Accom\n", Who);
  // Without the acknowledgement the recorder has not confirmed the frame.
  uint8_t ack = 0;
  const int n = readn(s.socket, &ack, 1);
  if (n != 1) {
    endedEarly(n);
    ErrorUnix("%s: failed to read the acknowledge from the Accom\n", Who);
  }
  guard.done = true;
  return 0;
}

int32_t EthernetAccomClose(EthernetFunctionStruct* record) {
  EthernetAccomState& s = state(record);
  if (s.socket >= 0) {
    writen(s.socket, Logout, int(sizeof Logout - 1));
    close(s.socket);
  }
  s.socket = -1;
  return 0;
}

// ---- The command session ---------------------------------------------------------------

void EthernetAccomSInit(const char* host) {
  // An opening again finds the session of the last one still open: it is logged out and
  // closed, not dropped.
  if (EthernetAccomSSocket.load() != 0) EthernetAccomSClose();
  EthernetAccomSSocket = 0;
  const size_t length = std::strlen(host ? host : "") + 1;
  char* buffer = static_cast<char*>(std::realloc(EthernetAccomSHost, length));
  if (!buffer) {
    perror("malloc");
    ErrorUnix("%s: problems with malloc or realloc\n", "EthernetAccomSInit");
  }
  std::memcpy(buffer, host ? host : "", length);
  EthernetAccomSHost = buffer;
}

void EthernetAccomSOpen() {
  static const char Who[] = "EthernetAccomSOpen";
  EthernetSessionReap(sessionEnded);
  EthernetServicePort("login");  // asked for, though the session too uses the Accom's port
  const char* host = EthernetAccomSHost ? EthernetAccomSHost : "";
  char socketText[TransferTextSize], connectText[TransferTextSize];
  std::snprintf(socketText, sizeof socketText, "%s: failed to open socket to %s\n", Who, host);
  std::snprintf(connectText, sizeof connectText, "%s: failed to connect to %s\n", Who, host);
  const int fd = EthernetConnectSession(nullptr, EthernetAccomPort, host, socketText, connectText);
  // Every opening locates the recorder to frame 0; its answer is dropped. An answer that
  // never comes within the session's time-out fails the opening.
  static const char Goto[] = "goto 0\n";
  writen(fd, Goto, int(sizeof Goto - 1));
  char answer[80];
  if (EthernetReceiveSome(fd, answer, sizeof answer) < 0) {
    EthernetCloseKeepingError(fd);
    ErrorUnix("%s: failed to read from %s\n", Who, host);
  }
  EthernetAccomSSocket = fd;
}

void EthernetAccomSClose() {
  const int fd = EthernetAccomSSocket.exchange(0);
  if (fd != 0) writen(fd, Logout, int(sizeof Logout - 1));
  EthernetSessionEnd(fd, sessionEnded);
}

void EthernetAccomSCommand(const char* text) {
  static const char Who[] = "EthernetAccomSCommand";
  EthernetSessionReap(sessionEnded);
  if (EthernetAccomSSocket.load() == 0) EthernetAccomSOpen();
  const int fd = EthernetAccomSSocket.load();
  const int length = int(std::strlen(text ? text : ""));
  if (writen(fd, text ? text : "", length) != length) ErrorUnix("%s: Failed to write to DDR\n", Who);
  char answer[32];
  if (EthernetReceiveAnswer(fd, answer, sizeof answer) < 0)
    ErrorUnix("%s: failed to read from %s\n", Who, EthernetAccomSHost ? EthernetAccomSHost : "");
}
