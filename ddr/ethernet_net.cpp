// The network pieces the Ethernet transfer drivers share: connecting to a recorder, exact
// writes and reads, and the settings of the sessions.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ddr/ethernet.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/tools.h"
#include "zevezazave/frameGeometry.h"

// Opens TCP connections to recorders and moves bytes over them, retrying calls that a signal
// interrupts. A connection is made by finding the port, resolving the host, creating the socket
// and connecting; a session also gets time-outs. The send and receive helpers report failure
// through their result and errno, while the connecting functions raise errors themselves. Ending a
// session is split between processes: a device child shuts the socket down and leaves its number
// for the main process to close.
char EthernetRshUser[EthernetUserSize] = "guest";
char EthernetLoginUser[EthernetUserSize] = "guest";
int32_t EthernetSessionWait = EthernetSessionTimeout;

namespace {

constexpr int32_t ErrorService = 251, ErrorHost = 252, ErrorUserTooLong = 259, ErrorFrameTooLarge = 260;

// A call cut short by a signal is taken again, after the point where a pending end of a
// device child takes effect.
bool interrupted() {
  // Reads errno, so it must come straight after the failed call, before anything can overwrite it.
  if (errno != EINTR) return false;
  ProcessSafePoint();
  return true;
}

}  // namespace

namespace {

void userConfig(char* user) {
  const char* name = EvalChar[1] ? EvalChar[1] : "";
  // The limit leaves room for the terminating zero: a name of exactly EthernetUserSize characters
  // is refused, not cut short.
  if (std::strlen(name) >= size_t(EthernetUserSize)) ErrorFatal(ErrorUserTooLong, name, EthernetUserSize - 1);
  std::snprintf(user, size_t(EthernetUserSize), "%s", name);
}

}  // namespace

void EthernetRshUserConfig() { userConfig(EthernetRshUser); }
void EthernetLoginUserConfig() { userConfig(EthernetLoginUser); }

void EthernetSessionEnd(int fd, std::atomic<int32_t>& ended) {
  if (fd <= 0) return;
  // Shutdown ends the connection for every process sharing the socket, whereas close gives up just
  // a descriptor.
  shutdown(fd, SHUT_RDWR);
  if (EthernetInChild()) {
    const int older = ended.exchange(fd);
    if (older > 0) close(older);  // the main process is not in a command on that one
  } else {
    close(fd);
  }
  EthernetSessionReap(ended);
}

void EthernetSessionReap(std::atomic<int32_t>& ended) {
  if (EthernetInChild()) return;
  // Taking the number and clearing it in one atomic step keeps two callers from closing the same
  // descriptor.
  const int fd = ended.exchange(0);
  if (fd > 0) close(fd);
}

void EthernetCheckFrame(const char* host, int32_t bytes) {
  // Widened to 64 bits before multiplying, so large frame dimensions cannot overflow. For a 720 x
  // 576 geometry the limit is 1658880 bytes, and a transfer of 829440 passes.
  if (int64_t(FrameWidth) * int64_t(FrameHeight) * 4 < int64_t(bytes)) Error(ErrorFrameTooLarge, host, bytes);
}

bool EthernetInChild() { return ProcessSelf() != getpid(); }

int32_t EthernetServicePort(const char* service) {
  struct servent entry = {}, *found = nullptr;
  char buffer[1024];
  // An unknown service can return 0 with no entry found, so both results are tested.
  if (!service || getservbyname_r(service, "tcp", &entry, buffer, sizeof buffer, &found) != 0 || !found)
    Error(ErrorService, service ? service : "");
  return ntohs(uint16_t(found->s_port));
}

EthernetAddress EthernetResolve(const char* host, int32_t port) {
  struct addrinfo hints = {}, *list = nullptr;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  // No address family is requested, so IPv4 or IPv6 may come back; the port is filled in below
  // because no service is passed.
  if (!host || !*host || getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) Error(ErrorHost, host ? host : "");
  // The host's first address, at the port.
  EthernetAddress a;
  a.length = socklen_t(list->ai_addrlen);
  std::memcpy(&a.address, list->ai_addr, a.length);
  a.family = list->ai_family;
  freeaddrinfo(list);
  if (a.family == AF_INET6)
    reinterpret_cast<sockaddr_in6*>(&a.address)->sin6_port = htons(uint16_t(port));
  else
    reinterpret_cast<sockaddr_in*>(&a.address)->sin_port = htons(uint16_t(port));
  return a;
}

int EthernetSocket(const EthernetAddress& address, const char* socketText) {
  // Sessions take 0 for "not connected", and output to 1 or 2 would reach the recorder: a
  // socket that came back as one of those is moved above them.
  const int fd = FdAboveStandard(socket(address.family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd < 0) ErrorUnix("%s", socketText);
  return fd;
}

bool EthernetConnectSocket(int fd, const EthernetAddress& address) {
  while (connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) < 0) {
    if (interrupted()) continue;
    // On a socket with a send time-out, a connection that does not come in time ends so.
    if (errno == EINPROGRESS) errno = ETIMEDOUT;
    return false;
  }
  return true;
}

void EthernetCloseKeepingError(int fd) {
  const int code = errno;
  close(fd);
  errno = code;
}

namespace {

int connectTo(const char* service, int32_t port, const char* host, const char* socketText, const char* connectText,
              bool session) {
  // A positive port skips the lookup, which is why service may then be null.
  if (port <= 0) port = EthernetServicePort(service);
  const EthernetAddress address = EthernetResolve(host, port);
  const int fd = EthernetSocket(address, socketText);
  // Set before connecting, because the send time-out also limits how long connect waits.
  if (session) EthernetSessionTimeouts(fd);
  if (!EthernetConnectSocket(fd, address)) {
    // ErrorUnix reports errno, which a plain close could change.
    EthernetCloseKeepingError(fd);
    ErrorUnix("%s", connectText);
  }
  return fd;
}

}  // namespace

int EthernetConnect(const char* service, int32_t port, const char* host, const char* socketText,
                    const char* connectText) {
  return connectTo(service, port, host, socketText, connectText, false);
}

int EthernetConnectSession(const char* service, int32_t port, const char* host, const char* socketText,
                           const char* connectText) {
  return connectTo(service, port, host, socketText, connectText, true);
}

void EthernetSessionTimeouts(int fd) {
  // Whole seconds; a wait of 0 would turn the time-outs off.
  struct timeval wait = {EthernetSessionWait, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
}

bool EthernetSend(int fd, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
    // A send may take part of the data: if 1000 of 1440 bytes go, the next pass sends the other
    // 440. MSG_NOSIGNAL makes a closed connection an error return instead of a SIGPIPE.
    const ssize_t n = send(fd, p, bytes, MSG_NOSIGNAL);
    if (n < 0) {
      if (interrupted()) continue;
      return false;
    }
    p += n;
    bytes -= size_t(n);
  }
  return true;
}

long EthernetReceiveSome(int fd, void* data, size_t bytes) {
  for (;;) {
    const ssize_t n = recv(fd, data, bytes, 0);
    if (n >= 0) return long(n);
    if (!interrupted()) return -1;
  }
}

long EthernetReceiveAnswer(int fd, void* data, size_t bytes) {
  const long n = EthernetReceiveSome(fd, data, bytes);
  // The end of the stream sets no errno, so one is supplied for the caller's error report.
  if (n == 0) errno = ECONNRESET;
  return n > 0 ? n : -1;
}

long EthernetReceive(int fd, void* data, size_t bytes) {
  auto* p = static_cast<uint8_t*>(data);
  size_t got = 0;
  while (got < bytes) {
    const long n = EthernetReceiveSome(fd, p + got, bytes - got);
    if (n < 0) return -1;
    // An early end returns the short count, such as 1000 of 1440, so callers must compare it with
    // what they asked for.
    if (n == 0) break;
    got += size_t(n);
  }
  return long(got);
}
