/*
 * Drives a recorder over a TCP remote-login connection, sending it short text lines and reading a
 * reply to each without interpreting it. vtrWsdInit makes the deck record whose slots lead here;
 * transport commands pass through sendCommand and clip edits through sendEdit, both ending in
 * sendLine, which logs in by vtrWsdOpen when no connection is up. A failed send or read closes the
 * connection before the error is raised, so the next line starts with a fresh login. The user
 * name, reply wait and last EE mode are shared by all records. vtrWsdClose must run before
 * vtrWsdUnInit, which frees the record.
 */
#include "vtr/vtrWsd.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/timecode.h"
#include "platform/arena/arena.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/tools.h"
#include "base/eval.h"

const char vtrWsdArenaName[] = ".vtrWsd";
// Read at each login, so a name set by vtrWsdDefineUser takes effect at the next opening of a
// connection.
char vtrWsdUser[vtrWsdUserSize] = "zelko";
// Milliseconds, set on the socket for both sending and receiving when a connection opens; a later
// change leaves an open connection as it is.
int32_t vtrWsdReplyWait = 30000;

namespace {

struct Command {
  int32_t index;
  char text[64];
};
// sendCommand and sendEdit pick a text by its position, so the order must stay. Entries 8 and 9
// share one word; only the arguments that sendEdit adds tell them apart.
const Command commands[10] = {
    {0, "edit play"},   {1, "edit stop"},   {2, "edit jog"},    {3, "edit bypass"},
    {4, "edit record"}, {5, "edit rewind"}, {6, "edit fstfwd"}, {7, "edit shuttle"},
    {8, "edit"},        {9, "edit"},
};

constexpr int32_t LoginWait = 5000;  // ms
int32_t lastTapeEE = 0;
std::atomic<int32_t> killLocation{0};
// Filled by sendLine and vtrWsdClose, with no terminating zero added, so it must not be used as a
// C string.
char reply[128];

int32_t word(int32_t& w) { return std::atomic_ref<int32_t>(w).load(); }
void setWord(int32_t& w, int32_t v) { std::atomic_ref<int32_t>(w).store(v); }

// May be called with no connection up. The shutdown ends the connection even if another process
// holds a copy of the descriptor, and the -1 makes sendLine log in again.
void disconnect(VtrFunctionStruct* d) {
  if (d->fd >= 0) {
    shutdown(d->fd, SHUT_RDWR);
    close(d->fd);
  }
  d->fd = -1;
}

// Writes all of `n` bytes; a peer that has closed the connection gives EPIPE here rather
// than a signal that would end the program.
bool sendAll(int fd, const char* data, size_t n) {
  // A send may take only part of the data: if 5 of 12 bytes go out, the next pass starts 5 bytes
  // further on with 7 left. On false, errno still tells the caller why.
  while (n > 0) {
    ssize_t w = send(fd, data, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= size_t(w);
  }
  return true;
}

// Failures leave through Error or ErrorUnix, so the only value given back is 0. An earlier
// connection of this record is dropped first.
int32_t vtrWsdOpen(VtrFunctionStruct* d) {
  const char* host = d->port ? d->port : "";
  if (VtrNeighbours.EthernetWsdIsSOpen && VtrNeighbours.EthernetWsdIsSOpen(host)) {
    if (VtrNeighbours.EthernetWsdSClose) VtrNeighbours.EthernetWsdSClose(host);
  }
  disconnect(d);
  servent* service = getservbyname("login", "tcp");
  if (!service) Error(251, "login");
  int port = service->s_port;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) Error(252, host);
  sockaddr_storage address{};
  socklen_t length = socklen_t(found->ai_addrlen);
  // Only the first address found is used; it is copied so that the list can be freed before
  // connecting.
  std::memcpy(&address, found->ai_addr, found->ai_addrlen);
  int family = found->ai_family;
  freeaddrinfo(found);
  // The service entry holds the port in network byte order already, so it is stored without
  // another conversion.
  if (family == AF_INET) reinterpret_cast<sockaddr_in*>(&address)->sin_port = uint16_t(port);
  else if (family == AF_INET6) reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = uint16_t(port);
  int fd = FdAboveStandard(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd < 0) ErrorUnix("%s", "");
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    // close may change errno, so the cause of the failed connect is kept across it.
    int e = errno;
    close(fd);
    errno = e;
    ErrorUnix("%s", "");
  }
  // A zero wait would be no limit at all to the socket, so the wait is at least 1 ms.
  const int32_t ms = std::max<int32_t>(vtrWsdReplyWait, 1);
  // Splits the milliseconds into seconds and microseconds: 1500 gives 1 and 500000.
  const timeval wait{ms / 1000, suseconds_t(ms % 1000) * 1000};
  if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0 ||
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    ErrorUnix("%s", "");
  }
  // From here on the record owns the descriptor, and later failures close it through disconnect.
  d->fd = fd;
  // The remote-login greeting: the same name as local and remote user, then the terminal.
  char greeting[2 * vtrWsdUserSize + 16];
  size_t n = 0;
  size_t userLength = std::strlen(vtrWsdUser);
  greeting[n++] = 0;
  std::memcpy(greeting + n, vtrWsdUser, userLength);
  n += userLength;
  greeting[n++] = 0;
  std::memcpy(greeting + n, vtrWsdUser, userLength);
  n += userLength;
  greeting[n++] = 0;
  std::memcpy(greeting + n, "vt100", 5);
  n += 5;
  if (!sendAll(fd, greeting, n)) {
    int e = errno;
    disconnect(d);
    errno = e;
    ErrorUnix("%s", "");
  }
  // The login is taken when the recorder answers with the zero byte; a refusal (any other
  // first byte, with its reason), a hang-up or no answer within the wait fails the opening.
  // A login may take the recorder longer than a reply: it has at least LoginWait.
  pollfd ready{fd, POLLIN, 0};
  int polled;
  // With a reply wait of 1000 ms the login still gets 5000; with 30000 it gets the full 30000. An
  // interrupted poll starts its wait anew.
  do polled = poll(&ready, 1, std::max(ms, LoginWait));
  while (polled < 0 && errno == EINTR);
  char answer[80];
  ssize_t r = -1;
  if (polled == 0) errno = ETIMEDOUT;
  if (polled > 0) {
    do r = read(fd, answer, sizeof answer);
    while (r < 0 && errno == EINTR);
  }
  if (r < 1 || answer[0] != 0) {
    // A timeout or failed read keeps its own errno, a hang-up becomes ECONNRESET, and a nonzero
    // first byte becomes EACCES.
    const int e = r < 0 ? errno : r == 0 ? ECONNRESET : EACCES;
    disconnect(d);
    errno = e;
    ErrorUnix("%s", "");
  }
  return 0;
}

// Sends one line and reads the reply, which is not interpreted. A connection the recorder
// has closed is an error: the line was not taken.
void sendLine(VtrFunctionStruct* d, const char* line) {
  if (d->fd < 0) vtrWsdOpen(d);
  if (!sendAll(d->fd, line, std::strlen(line))) {
    int e = errno;
    disconnect(d);
    errno = e;
    ErrorUnix("%s", "");
  }
  ssize_t r;
  // One read takes whatever has arrived, up to the buffer size. Running into the receive timeout
  // gives -1 and is treated as a failure like a hang-up.
  do r = read(d->fd, reply, sizeof reply);
  while (r < 0 && errno == EINTR);
  if (r <= 0) {
    int e = r < 0 ? errno : ECONNRESET;
    disconnect(d);
    errno = e;
    ErrorUnix("%s", "");
  }
}

// Commands 0 to 7: the text, and for the jog and shuttle words the direction.
int32_t sendCommand(VtrFunctionStruct* d, int32_t index, int32_t direction = 0) {
  // Indexes 8 and 9 need a timecode and counts, so they are refused here and belong to sendEdit.
  if (index < 0 || index >= 8) return 1;
  char line[80];
  // A jog with direction -1 sends "edit jog -"; a direction of 0 also counts as backward.
  if (index == 2 || index == 7) std::snprintf(line, sizeof line, "%s %s\n", commands[index].text, direction > 0 ? "+" : "-");
  else std::snprintf(line, sizeof line, "%s\n", commands[index].text);
  sendLine(d, line);
  return 0;
}

// Moves a timecode on by a number of frames in the default frame-code mode: 01:00:00:05 and 10
// frames give 01:00:00:15. An all-zero timecode is left as it is.
void advance(int32_t* h, int32_t* m, int32_t* s, int32_t* f, int32_t frames) {
  if (*h == 0 && *m == 0 && *s == 0 && *f == 0) return;
  int hh = *h, mm = *m, ss = *s, ff = *f;
  TCIntsAddDuration(&hh, &mm, &ss, &ff, GetDefaultFCM(), frames);
  *h = hh;
  *m = mm;
  *s = ss;
  *f = ff;
}

// Index 8 sends timecode, v[0], v[1]; index 9 sends v[0], timecode, v[1]. v[2] is an offset in
// frames that is worked into the other values and not sent itself. Index 9 changes the caller's
// array, so the same array must not be passed twice expecting the same line.
int32_t sendEdit(VtrFunctionStruct* d, int32_t index, int32_t h, int32_t m, int32_t s, int32_t f, int32_t* v) {
  char line[128];
  if (index == 8) {
    advance(&h, &m, &s, &f, v[2]);
    std::snprintf(line, sizeof line, "%s %02d:%02d:%02d:%02d %d %d 780\n", commands[8].text, h, m, s, f, v[0], v[1]);
  } else if (index == 9) {
    // With v = {0, 100, 10} and 01:00:00:00 the line carries 0, 01:00:00:10 and 90. With {50, 20,
    // 5} the timecode stays and v[0] becomes 45. With a nonzero v[0] and v[1] equal to 1, nothing
    // is shifted.
    if (v[0] == 0) {
      advance(&h, &m, &s, &f, v[2]);
      v[1] -= v[2];
    } else if (v[1] != 1) {
      v[0] -= v[2];
    }
    std::snprintf(line, sizeof line, "%s %d %02d:%02d:%02d:%02d %d 780\n", commands[9].text, v[0], h, m, s, f, v[1]);
  } else {
    return 1;
  }
  sendLine(d, line);
  return 0;
}

int32_t vtrWsdLocationProcess(VtrFunctionStruct* d, int32_t action);

int32_t vtrWsdClose(VtrFunctionStruct* d) {
  // The location process must be ended before the lock and the arena it could use are released.
  vtrWsdLocationProcess(d, 2);
  setWord(d->locationPid, -1);
  setWord(d->locationRunning, 0);
  if (d->lock) usfreelock(d->lock, d->arena);
  d->lock = nullptr;
  if (d->arena) usdetach(d->arena);
  d->arena = nullptr;
  if (d->fd >= 0) {
    // The recorder may already have gone: logging out is then nothing more to do.
    if (sendAll(d->fd, "logout\n", 7)) {
      ssize_t r;
      do r = read(d->fd, reply, sizeof reply);
      while (r < 0 && errno == EINTR);
    }
    disconnect(d);
  }
  return 0;
}

int32_t vtrWsdUnInit(VtrFunctionStruct* d) {
  // The record owns its port text, so both go. The connection, lock and arena must already have
  // been released by vtrWsdClose, as their handles vanish with the record.
  std::free(d->port);
  std::free(d);
  return 0;
}

int32_t vtrWsdStop(VtrFunctionStruct* d) {
  sendCommand(d, 1);
  return 0;
}
int32_t vtrWsdPlay(VtrFunctionStruct* d, float) {
  sendCommand(d, 0);
  return 0;
}
int32_t vtrWsdFastForward(VtrFunctionStruct* d) { return sendCommand(d, 6); }
int32_t vtrWsdRewind(VtrFunctionStruct* d) {
  sendCommand(d, 5);
  return 0;
}

// Sends one line per frame and waits for each reply: -3 sends "edit jog -" three times, 0 sends
// nothing.
int32_t vtrWsdJog(VtrFunctionStruct* d, int32_t frames) {
  int32_t times = frames > 0 ? frames : -frames;
  for (int32_t i = 0; i < times; ++i) sendCommand(d, 2, frames > 0 ? 1 : -1);
  return 0;
}

int32_t vtrWsdSetTimeCodeType(VtrFunctionStruct* d, int32_t type) {
  setWord(d->timeCodeType, type);
  return 0;
}

int32_t vtrWsdTapeEE(VtrFunctionStruct* d, int32_t mode) {
  // Starting from mode 0, requests for 1, 1 and 0 send two lines, as the repeated 1 is dropped.
  if (mode == lastTapeEE) return 0;
  // The bypass line toggles the recorder: the mode is taken as changed only once the recorder
  // has taken the line (a failed one raises), so that the next asking sends it again.
  sendCommand(d, 3);
  lastTapeEE = mode;
  return 0;
}

int32_t vtrWsdNothing(VtrFunctionStruct*) { return 0; }
int32_t vtrWsdNothingSpeed(VtrFunctionStruct*, float) { return 0; }
int32_t vtrWsdNothingInt(VtrFunctionStruct*, int32_t) { return 0; }
int32_t vtrWsdNothingTime(VtrFunctionStruct*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
// Leaves the output values untouched while reporting success, so a caller sees whatever it had
// stored there before.
int32_t vtrWsdLocationRequest(VtrFunctionStruct*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t) {
  return 0;
}
int32_t vtrWsdQuickLocationRequest(VtrFunctionStruct*, int32_t*, int32_t*) { return 0; }
int32_t vtrWsdStatusRequest(VtrFunctionStruct*, int32_t*) { return 0; }

// The location process polls nothing: it ends as soon as it starts.
void vtrWsdLocationChild(void*) {}

// Action 0 starts or resumes, 1 suspends, 2 ends. The child returns at once, but its pid stays
// recorded until action 2 reaps it, so a second action 0 does not start another.
int32_t vtrWsdLocationProcess(VtrFunctionStruct* d, int32_t action) {
  int32_t pid = word(d->locationPid);
  switch (action) {
    case 0:
      if (pid == -1) {
        // Arena and lock are made once and kept through later restarts until vtrWsdClose frees
        // them; failing to get either gives -1 rather than raising an error.
        if (!d->arena) {
          d->arena = usinit(ArenaPath(vtrWsdArenaName).c_str(), 0600);
          if (!d->arena) return -1;
        }
        if (!d->lock) {
          d->lock = usnewlock(d->arena);
          if (!d->lock) return -1;
        }
        disconnect(d);
        killLocation = 0;
        setWord(d->locationRunning, 0);
        vtrWsdOpen(d);
        sginap(10);
        pid = sproc(vtrWsdLocationChild, PR_SALL, d);
        if (pid < 0) ErrorUnix("Process vtrWsdLocation");
        setWord(d->locationPid, pid);
        sginap(50);
        setWord(d->locationRunning, 1);
        return 0;
      }
      if (!word(d->locationRunning)) {
        setWord(d->locationRunning, 1);
        ProcessKill(pid, SIGCONT);
      }
      return 0;
    case 1:
      if (pid != -1 && word(d->locationRunning)) {
        // Holding the lock while the stop signal goes out keeps the process from being frozen with
        // the lock in its hands.
        if (d->lock) ussetlock(d->lock);
        ProcessKill(pid, SIGSTOP);
        sginap(5);
        if (d->lock) usunsetlock(d->lock);
      }
      setWord(d->locationRunning, 0);
      return 0;
    case 2:
      killLocation = 1;
      sginap(5);
      if (pid != -1) {
        setWord(d->locationRunning, 0);
        ProcessKill(pid, SIGKILL);
        // Waiting for the killed process removes its entry, after which the pid can be reset to -1
        // for a new start.
        ProcessWaitpid(pid, nullptr, 0);
        setWord(d->locationPid, -1);
        sginap(5);
      }
      // The lock is held only around the stop signal, so nothing is left to release.
      setWord(d->locationRunning, 0);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

void vtrWsdDefineUser() {
  const char* name = EvalChar[1] ? EvalChar[1] : "";
  size_t n = std::strlen(name);
  bool printable = n > 0 && n < size_t(vtrWsdUserSize);
  // The login greeting separates its fields with zero bytes, and a name must be free of blanks and
  // control characters. The cast matters because isgraph is undefined for negative char values.
  for (size_t i = 0; printable && i < n; ++i) printable = std::isgraph(static_cast<unsigned char>(name[i])) != 0;
  if (!printable) ErrorFatal(215, name);
  std::memcpy(vtrWsdUser, name, n + 1);
}

// Template that vtrWsdInit copies: no connection, timecode type AUTO, no location process. Pause
// and OutOnFly share the stop command and Roll shares play; SrcNodeSelect stays null, the mark of
// an operation the deck cannot do.
static VtrFunctionStruct vtrWsdFunctions = {
    nullptr, -1, 0, 2, 0, -1, 0, nullptr, nullptr, -1, nullptr,
    vtrWsdUnInit, vtrWsdOpen, vtrWsdClose, vtrWsdStop, vtrWsdPlay, vtrWsdStop,
    vtrWsdNothingSpeed, vtrWsdFastForward, vtrWsdRewind, vtrWsdJog, vtrWsdSetTimeCodeType,
    vtrWsdTapeEE, vtrWsdNothingInt, vtrWsdNothingTime, vtrWsdNothing, vtrWsdNothingTime,
    vtrWsdNothingTime, vtrWsdNothingInt, vtrWsdNothing, vtrWsdNothingInt, vtrWsdNothing,
    vtrWsdNothing, vtrWsdNothing, vtrWsdStop, vtrWsdLocationProcess, vtrWsdLocationRequest,
    vtrWsdQuickLocationRequest, vtrWsdStatusRequest, vtrWsdNothingInt, vtrWsdNothing,
    vtrWsdPlay, nullptr,
};

// Makes no connection; that waits for Open or the first line sent. Gives null when memory runs
// out. The record comes from malloc because vtrWsdUnInit releases it with free.
VtrFunctionStruct* vtrWsdInit(const char* host, int32_t standard) {
  auto* d = static_cast<VtrFunctionStruct*>(std::malloc(sizeof(VtrFunctionStruct)));
  if (!d) return nullptr;
  *d = vtrWsdFunctions;
  d->port = strdup(host ? host : "");
  if (!d->port) {
    std::free(d);
    return nullptr;
  }
  d->standard = standard;
  return d;
}

// Sends the edit line and then closes the whole session, location process included; a later
// command logs in again by itself.
int32_t vtrWsdInputClip(VtrFunctionStruct* d, int32_t h, int32_t m, int32_t s, int32_t f, int32_t* values) {
  int32_t failed = sendEdit(d, 8, h, m, s, f, values);
  failed |= vtrWsdClose(d);
  return failed ? 1 : 0;
}

// Works like vtrWsdInputClip, but sendEdit may alter values[0] or values[1] in the caller's array.
int32_t vtrWsdOutputClip(VtrFunctionStruct* d, int32_t h, int32_t m, int32_t s, int32_t f, int32_t* values) {
  int32_t failed = sendEdit(d, 9, h, m, s, f, values);
  failed |= vtrWsdClose(d);
  return failed ? 1 : 0;
}

// Tries SCSI, then Ethernet, then GIO, and takes the first that knows the port's name. The frame
// functions given back are null where their hooks are unset; when no path matches, the result is 1
// and both outputs stay untouched.
int32_t vtrWsdSelectPath(VtrFunctionStruct* d, VtrNeighbourHooks::Frames* read, VtrNeighbourHooks::Frames* write) {
  const char* name = d->port ? d->port : "";
  const VtrNeighbourHooks& n = VtrNeighbours;
  struct Path {
    int32_t (*getId)(const char*);
    void (*select)(int32_t);
    VtrNeighbourHooks::Frames read, write;
  };
  const Path paths[] = {
      {n.ScsiGetId, n.ScsiSelectDevice, n.ScsiReadFrames, n.ScsiWriteFrames},
      {n.EthernetGetId, n.EthernetSelectDevice, n.EthernetReadFrames, n.EthernetWriteFrames},
      {n.GioGetId, n.GioSelectDevice, n.GioReadFrames, n.GioWriteFrames},
  };
  for (const Path& p : paths) {
    int32_t id = p.getId ? p.getId(name) : -1;
    // An id of 0 is a valid match; only negative ones, including the -1 of an unset lookup hook,
    // pass on to the next path.
    if (id < 0) continue;
    *read = p.read;
    *write = p.write;
    if (p.select) p.select(id);
    return 0;
  }
  return 1;
}
