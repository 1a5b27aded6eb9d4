// The QuickFrame Ethernet transfer driver: frames over a plain TCP connection to port 5678
// of the recorder with the Accom's commands, but every frame as two fields: all even lines
// first, then all odd lines. Beside it, a network session over the recorder's remote login
// whose control flag, while set, keeps a transfer's close from ending its connection.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/ddr_recorder.h"
#include "ddr/ethernet.h"
#include "base/error.h"
#include "base/tools.h"
#include "vtr/video.h"

int32_t EthernetQfPort = 5678;
std::atomic<int32_t> qfEthrHandle{-1};
std::atomic<int32_t> qfEthrControl{0};

const EthernetFunctionStruct qfEthrFunctions{
    nullptr, nullptr, 0, 0, nullptr,
    {qfEthrUnInit, qfEtherOpen, qfEthrRead, qfEthrClose, qfEtherOpen, qfEthrWrite, qfEthrClose}};

namespace {

constexpr char Logout[] = "logout\n";

EthernetQfState& state(EthernetFunctionStruct* r) { return *static_cast<EthernetQfState*>(r->state); }

struct FailureCloses {
  EthernetQfState& s;
  bool done = false;
  ~FailureCloses() {
    if (!done && s.socket >= 0) {
      close(s.socket);
      s.socket = -1;
    }
  }
};

bool sendText(int fd, const char* format, int32_t n) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, format, n);
  return writen(fd, text, length) == length;
}

// Line 2k + field of the frame for k from 0, each line of width x 2 bytes.
void fieldIn(const EthernetQfState& s, uint8_t* buffer, int32_t field) {
  const int line = s.width * 2;
  for (int32_t k = 0; k < s.height / 2; ++k) {
    const int n = readn(s.socket, buffer + size_t(2 * k + field) * size_t(line), line);
    if (n != line) {
      if (n >= 0) errno = ECONNRESET;  // the recorder ended the stream
      ErrorUnix("%s", "read");
    }
  }
}

void fieldOut(const EthernetQfState& s, const uint8_t* buffer, int32_t field) {
  const int line = s.width * 2;
  for (int32_t k = 0; k < s.height / 2; ++k)
    if (writen(s.socket, buffer + size_t(2 * k + field) * size_t(line), line) != line) ErrorUnix("%s", "write");
}

}  // namespace

int32_t EthernetQfInit(char* name, float, int32_t videoStandard, EthernetFunctionStruct** record) {
  auto* r = static_cast<EthernetFunctionStruct*>(std::malloc(sizeof(EthernetFunctionStruct)));
  auto* s = static_cast<EthernetQfState*>(std::malloc(sizeof(EthernetQfState)));
  if (!r || !s) ErrorUnix("%s", "malloc");
  *record = r;
  *r = qfEthrFunctions;
  r->name = strdup("Qf");
  if (!r->name) ErrorUnix("%s", "malloc");
  r->videoStandard = VideoStandard;
  r->host = name;  // the entry's own buffer: a name changed in the menu is the next host
  s->socket = -1;
  s->startFrame = 0;
  s->width = 720;
  s->height = videoStandard == 0 ? 576 : 486;
  r->state = s;
  r->spare = 0;
  return 0;
}

void EthernetQfStart(EthernetStruct& entry) { EthernetQfInit(entry.name, entry.version, VideoStandard, &entry.record); }

int32_t qfEthrUnInit(EthernetFunctionStruct*) { return 0; }

int32_t qfEtherOpen(EthernetFunctionStruct* record, int32_t start) {
  EthernetQfState& s = state(record);
  // A connection a failed transfer left is let go first.
  if (s.socket >= 0) {
    close(s.socket);
    s.socket = -1;
  }
  const EthernetAddress address = EthernetResolve(record->host, EthernetQfPort);
  const int fd = FdAboveStandard(socket(address.family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd < 0) {
    perror("socket");
    ErrorUnix("%s: failed to create socket to Qf\n", "qfEtherOpen");
  }
  const int size = EthernetQfReceiveBuffer;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) {
    EthernetCloseKeepingError(fd);
    ErrorUnix("%s", "setsockopt");
  }
  if (!EthernetConnectSocket(fd, address)) {
    perror("connect");
    EthernetCloseKeepingError(fd);
    ErrorUnix("%s: failed to connect to the Qf\n", "qfEtherOpen");
  }
  s.socket = fd;
  s.startFrame = start;
  return 0;
}

int32_t qfEthrRead(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer) {
  EthernetQfState& s = state(record);
  EthernetCheckFrame(record->host, s.width * 2 * s.height);
  FailureCloses guard{s};
  if (!sendText(s.socket, "recv %d\n", s.startFrame + index)) ErrorUnix("%s", "write");
  fieldIn(s, buffer, 0);
  fieldIn(s, buffer, 1);
  char answer[8];
  if (EthernetReceiveSome(s.socket, answer, sizeof answer) < 0) ErrorUnix("%s", "read");
  guard.done = true;
  return 0;
}

int32_t qfEthrWrite(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer) {
  EthernetQfState& s = state(record);
  EthernetCheckFrame(record->host, s.width * 2 * s.height);
  FailureCloses guard{s};
  if (!sendText(s.socket, "send %d\n", s.startFrame + index)) ErrorUnix("%s", "write");
  fieldOut(s, buffer, 0);
  fieldOut(s, buffer, 1);
  char answer[32];
  if (EthernetReceiveAnswer(s.socket, answer, sizeof answer) < 0) ErrorUnix("%s", "read");
  guard.done = true;
  return 0;
}

int32_t qfEthrClose(EthernetFunctionStruct* record) {
  EthernetQfState& s = state(record);
  if (qfEthrControl.load() != 0) return 0;
  if (s.socket >= 0) {
    writen(s.socket, Logout, int(sizeof Logout - 1));
    close(s.socket);
  }
  s.socket = -1;
  return 0;
}

// ---- The network session ---------------------------------------------------------------

void qfEthrSOpen(const char* host, int32_t force) {
  if (force == 0) {
    if (DdrExist(host, DDR_QF) == 1) {
      qfEthrControl = 1;
      return;
    }
    qfEthrControl = 0;
  }
  // The session already open is logged out and closed first: a second opening does not leak
  // it, and one that fails leaves no session, so no command goes to the recorder left.
  if (const int older = qfEthrHandle.exchange(-1); older >= 0) {
    writen(older, Logout, int(sizeof Logout - 1));
    close(older);
  }
  const int fd = EthernetConnectSession("login", 0, host, "socket", "connect");
  EthernetLoginHeader(fd);
  char answer[80];
  if (EthernetReceiveSome(fd, answer, sizeof answer) < 0) {
    // No answer within the session's time-out: the opening fails.
    EthernetCloseKeepingError(fd);
    ErrorUnix("%s", "read");
  }
  qfEthrHandle = fd;
}

void qfEthrSClose(int32_t force) {
  if (force == 0 && qfEthrControl.load() != 0) return;
  // A closed handle is never closed again: its number may belong to another file by then.
  const int fd = qfEthrHandle.exchange(-1);
  if (fd < 0) return;
  writen(fd, Logout, int(sizeof Logout - 1));
  close(fd);
}

void qfEthrSCommand(const char* text) {
  const int fd = qfEthrHandle.load();
  const int length = int(std::strlen(text ? text : ""));
  if (fd < 0) errno = ENOTCONN;
  if (fd < 0 || writen(fd, text ? text : "", length) != length) ErrorUnix("%s", "write");
  char answer[32];
  if (EthernetReceiveAnswer(fd, answer, sizeof answer) < 0) ErrorUnix("%s", "read");
}

int qfGetHandle() { return qfEthrHandle.load(); }
