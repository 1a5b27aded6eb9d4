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
#include "shell/base/error.h"
#include "shell/base/eval.h"
#include "zevezazave/frameGeometry.h"

char EthernetRshUser[EthernetUserSize] = "guest";
int32_t EthernetSessionWait = EthernetSessionTimeout;

namespace {

constexpr int32_t ErrorService = 251, ErrorHost = 252, ErrorUserTooLong = 259, ErrorFrameTooLarge = 260;

// A call cut short by a signal is taken again, after the point where a pending end of a
// device child takes effect.
bool interrupted() {
  if (errno != EINTR) return false;
  ProcessSafePoint();
  return true;
}

}  // namespace

void EthernetRshUserConfig() {
  const char* name = EvalChar[1] ? EvalChar[1] : "";
  if (std::strlen(name) >= size_t(EthernetUserSize)) ErrorFatal(ErrorUserTooLong, name, EthernetUserSize - 1);
  std::snprintf(EthernetRshUser, sizeof EthernetRshUser, "%s", name);
}

void EthernetCheckFrame(const char* host, int32_t bytes) {
  if (int64_t(FrameWidth) * int64_t(FrameHeight) * 4 < int64_t(bytes)) Error(ErrorFrameTooLarge, host, bytes);
}

bool EthernetInChild() { return ProcessSelf() != getpid(); }

int EthernetConnect(const char* service, int32_t port, const char* host, const char* socketText,
                    const char* connectText) {
  if (port <= 0) {
    struct servent entry = {}, *found = nullptr;
    char buffer[1024];
    if (getservbyname_r(service, "tcp", &entry, buffer, sizeof buffer, &found) != 0 || !found)
      Error(ErrorService, service);
    port = ntohs(uint16_t(found->s_port));
  }
  struct addrinfo hints = {}, *list = nullptr;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  if (!host || !*host || getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) Error(ErrorHost, host ? host : "");
  // The host's first address, at the service's port.
  struct sockaddr_storage address = {};
  socklen_t length = socklen_t(list->ai_addrlen);
  std::memcpy(&address, list->ai_addr, length);
  const int family = list->ai_family;
  freeaddrinfo(list);
  if (family == AF_INET6)
    reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(uint16_t(port));
  else
    reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(uint16_t(port));
  const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) ErrorUnix("%s", socketText);
  while (connect(fd, reinterpret_cast<sockaddr*>(&address), length) < 0) {
    if (interrupted()) continue;
    const int code = errno;
    close(fd);
    errno = code;
    ErrorUnix("%s", connectText);
  }
  return fd;
}

void EthernetSessionTimeouts(int fd) {
  struct timeval wait = {EthernetSessionWait, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
}

bool EthernetSend(int fd, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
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

long EthernetReceive(int fd, void* data, size_t bytes) {
  auto* p = static_cast<uint8_t*>(data);
  size_t got = 0;
  while (got < bytes) {
    const long n = EthernetReceiveSome(fd, p + got, bytes - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += size_t(n);
  }
  return long(got);
}
