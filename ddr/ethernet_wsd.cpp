// The WSD Ethernet transfer driver: frames over the recorder's remote login. After the
// remote-login header the connection carries "recv %d\n" and "send %d\n", each followed by
// one byte of the recorder, the whole frame and the recorder's short answer, and "logout\n"
// at the end. One connection serves a whole transfer. Beside it, the command session
// through which the WSD control driver sends its commands and reads answers.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/ethernet.h"
#include "base/error.h"
#include "vtr/video.h"

std::atomic<int32_t> EthernetWsdSSocket{-1};
std::atomic<int32_t> EthernetWsdLink{1};
const char* EthernetWsdSHost = nullptr;
char EthernetWsdSReply[EthernetWsdReplySize + 1];

const EthernetFunctionStruct EthernetWsdFunctions{
    nullptr, nullptr, 0, 0, nullptr,
    {EthernetWsdUnInit, EthernetWsdOpen, EthernetWsdRead, EthernetWsdClose, EthernetWsdOpen, EthernetWsdWrite,
     EthernetWsdClose}};

namespace {

constexpr char Logout[] = "logout\n";
constexpr char Terminal[] = "vt100";
constexpr size_t OpenAnswer = 80, FrameAnswer = 32;

EthernetWsdState& state(EthernetFunctionStruct* r) { return *static_cast<EthernetWsdState*>(r->state); }

std::atomic<int32_t> sessionEnded{0};

// A transfer that fails ends its connection at once (device children share the program's
// descriptors).
struct FailureCloses {
  EthernetWsdState& s;
  bool done = false;
  ~FailureCloses() {
    if (!done && s.socket > 0) {
      close(s.socket);
      s.socket = 0;
    }
  }
};

// A frame command with any 32-bit frame number.
bool command(int fd, const char* word, int32_t frame) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%s %d\n", word, frame);
  return writen(fd, text, length) == length;
}

[[noreturn]] void failed(long result) {
  if (result >= 0) errno = ECONNRESET;  // the recorder ended the stream
  ErrorUnix("%s", "");
}

}  // namespace

bool EthernetLoginHeader(int fd) {
  char header[2 * EthernetUserSize + sizeof Terminal + 1];
  const size_t user = std::strlen(EthernetLoginUser);
  header[0] = '\0';
  std::memcpy(header + 1, EthernetLoginUser, user + 1);
  std::memcpy(header + 2 + user, EthernetLoginUser, user + 1);
  std::memcpy(header + 3 + 2 * user, Terminal, sizeof Terminal - 1);
  const int length = int(2 * user + 8);
  return writen(fd, header, length) == length;
}

int32_t EthernetWsdInit(char* name, float, int32_t videoStandard, EthernetFunctionStruct** record) {
  auto* r = static_cast<EthernetFunctionStruct*>(std::malloc(sizeof(EthernetFunctionStruct)));
  auto* s = static_cast<EthernetWsdState*>(std::malloc(sizeof(EthernetWsdState)));
  if (!r || !s) ErrorUnix("%s", "malloc");
  *record = r;
  *r = EthernetWsdFunctions;
  r->name = strdup("WSD");
  if (!r->name) ErrorUnix("%s", "malloc");
  r->videoStandard = videoStandard;
  r->host = name;  // the entry's own buffer: a name changed in the menu is the next host
  s->socket = 0;
  s->startFrame = 0;
  s->frameBytes = videoStandard == 1 ? 720 * 486 * 2 : 720 * 576 * 2;
  r->state = s;
  r->spare = 0;
  return 0;
}

void EthernetWsdStart(EthernetStruct& entry) { EthernetWsdInit(entry.name, entry.version, VideoStandard, &entry.record); }

int32_t EthernetWsdUnInit(EthernetFunctionStruct*) { return 0; }

int32_t EthernetWsdOpen(EthernetFunctionStruct* record, int32_t start) {
  EthernetWsdState& s = state(record);
  if (EthernetWsdSSocket.load() > 0) EthernetWsdSClose();
  if (s.socket > 0) EthernetWsdClose(record);
  const int32_t port = EthernetServicePort("login");
  s.socket = EthernetConnect(nullptr, port, record->host, "", "");
  EthernetLoginHeader(s.socket);
  char answer[OpenAnswer];
  EthernetReceiveSome(s.socket, answer, sizeof answer);
  s.startFrame = start;
  return 0;
}

int32_t EthernetWsdRead(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer) {
  EthernetWsdState& s = state(record);
  EthernetCheckFrame(record->host, s.frameBytes);
  FailureCloses guard{s};
  if (!command(s.socket, "recv", s.startFrame + index)) ErrorUnix("%s", "");
  uint8_t first = 0;
  EthernetReceiveSome(s.socket, &first, 1);
  const int n = readn(s.socket, buffer, s.frameBytes);
  if (n != s.frameBytes) failed(n);
  char answer[FrameAnswer];
  if (EthernetReceiveSome(s.socket, answer, sizeof answer) < 0) ErrorUnix("%s", "");
  guard.done = true;
  return 0;
}

int32_t EthernetWsdWrite(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer) {
  EthernetWsdState& s = state(record);
  EthernetCheckFrame(record->host, s.frameBytes);
  FailureCloses guard{s};
  if (!command(s.socket, "send", s.startFrame + index)) ErrorUnix("%s", "");
  uint8_t first = 0;
  EthernetReceiveSome(s.socket, &first, 1);  // the recorder is ready for the data
  if (writen(s.socket, buffer, s.frameBytes) != s.frameBytes) ErrorUnix("%s", "");
  char answer[FrameAnswer];
  if (EthernetReceiveAnswer(s.socket, answer, sizeof answer) < 0) ErrorUnix("%s", "");
  guard.done = true;
  return 0;
}

int32_t EthernetWsdClose(EthernetFunctionStruct* record) {
  EthernetWsdState& s = state(record);
  if (s.socket > 0) {
    writen(s.socket, Logout, int(sizeof Logout - 1));
    close(s.socket);
    s.socket = 0;
  }
  return 0;
}

// ---- The command session ---------------------------------------------------------------

void EthernetWsdSHostName(const char* host) { EthernetWsdSHost = host; }

int32_t EthernetWsdIsSOpen(const char* host) {
  return EthernetWsdSHost && host && std::strcmp(EthernetWsdSHost, host) == 0 && EthernetWsdSSocket.load() > 0;
}

void EthernetWsdSOpen(const char* host) {
  EthernetSessionReap(sessionEnded);
  if (EthernetWsdSSocket.load() > 0) ErrorUnix("%s", "Multiple Calls to EthernetWsdSOpen\n");
  const int32_t port = EthernetServicePort("login");
  const EthernetAddress address = EthernetResolve(host, port);
  const int fd = EthernetSocket(address, "");
  EthernetSessionTimeouts(fd);
  if (!EthernetConnectSocket(fd, address)) {
    // A recorder that cannot be reached silences the session for the rest of the run.
    EthernetWsdLink = 0;
    close(fd);
    EthernetWsdSSocket = -1;
    return;
  }
  EthernetLoginHeader(fd);
  char answer[OpenAnswer];
  if (EthernetReceiveSome(fd, answer, sizeof answer) < 0) {
    // No answer within the session's time-out: the opening fails.
    EthernetCloseKeepingError(fd);
    ErrorUnix("%s", "");
  }
  EthernetWsdSSocket = fd;
}

void EthernetWsdSClose() {
  int fd = EthernetWsdSSocket.load();
  if (fd <= 0 || !EthernetWsdSSocket.compare_exchange_strong(fd, 0)) return;
  writen(fd, Logout, int(sizeof Logout - 1));
  EthernetSessionEnd(fd, sessionEnded);
}

namespace {

// Opens the session when it is closed and sends the text; false while the link is down.
bool sessionSend(const char* text) {
  EthernetSessionReap(sessionEnded);
  if (EthernetWsdSSocket.load() <= 0) EthernetWsdSOpen(EthernetWsdSHost);
  if (EthernetWsdLink.load() != 1) return false;
  const int length = int(std::strlen(text ? text : ""));
  if (writen(EthernetWsdSSocket.load(), text ? text : "", length) != length) ErrorUnix("%s", "");
  return true;
}

}  // namespace

void EthernetWsdSCommand(const char* text) {
  if (!sessionSend(text)) return;
  char answer[FrameAnswer];
  if (EthernetReceiveAnswer(EthernetWsdSSocket.load(), answer, sizeof answer) < 0) ErrorUnix("%s", "");
}

char* EthernetWsdSCommandReply(const char* text) {
  if (!sessionSend(text)) return nullptr;
  // One read: an answer that comes in pieces is cut after the first.
  const long n = EthernetReceiveAnswer(EthernetWsdSSocket.load(), EthernetWsdSReply, EthernetWsdReplySize);
  if (n < 0) ErrorUnix("%s", "");
  EthernetWsdSReply[n] = '\0';
  return EthernetWsdSReply;
}
