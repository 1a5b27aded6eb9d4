#include "tests/support/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace {

constexpr char Table[] = "/etc/services";

// Moves the process into a mount namespace of its own with a private copy of the service
// table over the system's; false when that cannot be done (the table is then left alone).
bool ownTable() {
  std::ifstream in(Table, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  char copy[] = "/tmp/zelko-services-XXXXXX";
  const int fd = mkstemp(copy);
  if (fd < 0) return false;
  const std::string bytes = text.str();
  const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  // The mount keeps the copy; its name goes at once.
  const bool mounted = written && mount(copy, Table, nullptr, MS_BIND, nullptr) == 0;
  unlink(copy);
  return mounted;
}

// Entered at load, while the process has one thread, as a namespace of its own requires.
const bool TableIsOwn = ownTable();

std::mutex Mutex;
std::map<std::string, int> ServicePorts;

// Gives `service` over tcp the port `port` in the process's table, in place of its own lines.
bool enterPort(const std::string& service, int port) {
  std::ifstream in(Table, std::ios::binary);
  if (!in) return false;
  std::string kept, line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, where;
    words >> name >> where;
    if (name == service && where.size() > 4 && where.compare(where.size() - 4, 4, "/tcp") == 0) continue;
    kept += line + "\n";
  }
  in.close();
  kept += service + "\t" + std::to_string(port) + "/tcp\n";
  // Written in place: the mounted copy is the file the table is read from.
  std::ofstream out(Table, std::ios::binary | std::ios::trunc);
  out << kept;
  return bool(out.flush());
}

int listenAt(const std::string& address, int port, int backlog) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
      bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int boundPort(int fd) {
  sockaddr_in a = {};
  socklen_t length = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) return -1;
  return ntohs(a.sin_port);
}

}  // namespace

int LoopbackListen(const std::string& address, int backlog, int* port) {
  const int fd = listenAt(address, *port, backlog);
  if (fd < 0) return -1;
  *port = boundPort(fd);
  return fd;
}

int LoopbackListenService(const char* service, const std::string& address, int backlog) {
  if (!TableIsOwn || !service) return -1;
  std::lock_guard<std::mutex> lock(Mutex);
  const auto known = ServicePorts.find(service);
  if (known != ServicePorts.end()) return listenAt(address, known->second, backlog);
  int port = 0;
  const int fd = LoopbackListen(address, backlog, &port);
  if (fd < 0) return -1;
  if (port <= 0 || !enterPort(service, port)) {
    close(fd);
    return -1;
  }
  ServicePorts[service] = port;
  return fd;
}
