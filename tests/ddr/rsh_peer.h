// A disk recorder on the remote shell, at a loopback address of its own, on the "shell" port
// of the test's own service table (tests/support/loopback.h): it takes the remote-shell header
// and the zero-ended command, answers the status byte (after the command, or for an A60 right
// after the header) and hands an "rcp" command's stream to a real scp of openssh-client in
// remote mode (argument vector, no shell) in a scratch folder of frame files named by number:
// "rcp -f N" runs "scp -f N", "rcp -t N" "scp -t N", "rcp -t -d N" "scp -t -d .". Other
// commands are logged and answered with their scripted output. What goes to the driver can be
// cut into pieces of a few bytes, ended after a count of bytes, or replaced by an error reply.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback.h"

namespace rsh_test {

constexpr char Scp[] = "/usr/bin/scp";

struct Connection {
  std::string header;    // the bytes before the command
  std::string command;   // without its zero byte
  std::string received;  // what the driver sent after the command
  bool ended = false;    // the driver ended the connection (a held command)
};

class RshPeer {
 public:
  // a60: the status byte follows the header, before the command.
  RshPeer(const std::string& address, const std::string& folder, bool a60 = false)
      : folder_(folder), a60_(a60) {
    listen_ = LoopbackListenService("shell", address, 16);
    ok_ = listen_ >= 0;
    if (ok_) acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~RshPeer() {
    stop_ = true;
    shutdown(listen_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    if (listen_ >= 0) close(listen_);
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      threads.swap(threads_);
    }
    for (std::thread& t : threads) t.join();
  }
  bool ok() const { return ok_; }

  // Bytes a write to the driver carries at most (0: as scp wrote them).
  std::atomic<size_t> pieces{0};
  // Bytes to the driver after which the connection is ended (negative: never), on the
  // connection of number closeOn only when that is not negative.
  std::atomic<long> closeAfter{-1};
  std::atomic<long> closeOn{-1};
  // Sent in place of the status byte 0, after which the connection ends.
  std::string errorReply;
  // Output of commands other than rcp; a command listed in held answers its status byte and
  // then waits for the driver to end the connection; one listed in silent answers nothing.
  std::map<std::string, std::string> output;
  std::vector<std::string> held, silent;

  std::vector<Connection> connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.size();
  }
  // Waits (up to 20 s) until n connections have come and every one has ended.
  bool settle(size_t n) {
    for (int i = 0; i < 2000; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        bool all = log_.size() >= n;
        for (const Connection& c : log_) all = all && c.ended;
        if (all) return true;
      }
      usleep(10000);
    }
    return false;
  }

 private:
  void acceptLoop() {
    while (!stop_) {
      const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (stop_ || errno == EINVAL) return;
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      const size_t index = log_.size();
      log_.emplace_back();
      threads_.emplace_back([this, fd, index] {
        serve(fd, index);
        close(fd);
      });
    }
  }

  void note(size_t index, void (*f)(Connection&, const std::string&), const std::string& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    f(log_[index], s);
  }

  static bool readTo(int fd, std::string& into, char end) {
    for (;;) {
      char c;
      if (recv(fd, &c, 1, 0) != 1) return false;
      if (c == end) return true;
      into += c;
    }
  }

  // Sends data to the driver in pieces, counting against closeAfter; false once the
  // connection is to end.
  bool toDriver(int fd, const char* data, size_t n, long& sent, size_t index) {
    while (n > 0) {
      size_t piece = pieces.load() ? std::min(n, pieces.load()) : n;
      const long on = closeOn.load();
      const long limit = on < 0 || size_t(on) == index ? closeAfter.load() : -1;
      if (limit >= 0 && sent + long(piece) > limit) piece = size_t(limit - sent);
      if (piece == 0) return false;
      if (send(fd, data, piece, MSG_NOSIGNAL) != ssize_t(piece)) return false;
      sent += long(piece);
      data += piece;
      n -= piece;
    }
    return true;
  }

  void serve(int fd, size_t index) {
    serveConnection(fd, index);
    note(index, [](Connection& c, const std::string&) { c.ended = true; }, "");
  }

  void serveConnection(int fd, size_t index) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string header(1, '\0');
    char first;
    if (recv(fd, &first, 1, 0) != 1) return;
    header[0] = first;
    std::string local, remote;
    if (!readTo(fd, local, '\0') || !readTo(fd, remote, '\0')) return;
    header += local + '\0' + remote + '\0';
    note(index, [](Connection& c, const std::string& s) { c.header = s; }, header);
    long sent = 0;
    auto status = [&] {
      if (!errorReply.empty()) {
        toDriver(fd, errorReply.data(), errorReply.size(), sent, index);
        return false;
      }
      return toDriver(fd, "", 1, sent, index);
    };
    if (a60_ && !status()) return;
    std::string command;
    if (!readTo(fd, command, '\0')) return;
    note(index, [](Connection& c, const std::string& s) { c.command = s; }, command);
    for (const std::string& s : silent)
      if (s == command) {
        drain(fd, index);
        return;
      }
    if (!a60_ && !status()) return;
    if (command.rfind("rcp ", 0) == 0) {
      copy(fd, index, command, sent);
      return;
    }
    for (const std::string& h : held)
      if (h == command) {
        drain(fd, index);
        return;
      }
    const auto it = output.find(command);
    if (it != output.end()) toDriver(fd, it->second.data(), it->second.size(), sent, index);
    shutdown(fd, SHUT_WR);
    drain(fd, index);
  }

  // Takes what the driver sends until it ends the connection.
  void drain(int fd, size_t index) {
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
      note(index, [](Connection& c, const std::string& s) { c.received += s; }, std::string(buffer, size_t(n)));
    note(index, [](Connection& c, const std::string&) { c.ended = true; }, "");
  }

  void copy(int fd, size_t index, const std::string& command, long& sent) {
    std::vector<std::string> args{"scp"};
    if (command.rfind("rcp -f ", 0) == 0) {
      args.insert(args.end(), {"-f", command.substr(7)});
    } else if (command.rfind("rcp -t -d ", 0) == 0) {
      args.insert(args.end(), {"-t", "-d", "."});
    } else if (command.rfind("rcp -t ", 0) == 0) {
      args.insert(args.end(), {"-t", command.substr(7)});
    } else {
      return;
    }
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (chdir(folder_.c_str()) != 0) _exit(127);
      execv(Scp, argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    int toScp = in[1];
    const int fromScp = out[0];
    char buffer[65536];
    for (bool open = true; open;) {
      pollfd p[2] = {{fromScp, POLLIN, 0}, {toScp >= 0 ? fd : -1, POLLIN, 0}};
      if (poll(p, 2, 30000) <= 0) break;
      if (p[0].revents) {
        const ssize_t n = read(fromScp, buffer, sizeof buffer);
        if (n <= 0 || !toDriver(fd, buffer, size_t(n), sent, index)) open = false;
      }
      if (open && p[1].revents) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          close(toScp);
          toScp = -1;
        } else {
          note(index, [](Connection& c, const std::string& s) { c.received += s; }, std::string(buffer, size_t(n)));
          if (write(toScp, buffer, size_t(n)) != n) {
            close(toScp);
            toScp = -1;
          }
        }
      }
    }
    if (toScp >= 0) close(toScp);
    close(fromScp);
    shutdown(fd, SHUT_RDWR);
    int wstatus = 0;
    if (waitpid(pid, &wstatus, WNOHANG) == 0) {
      for (int i = 0; i < 200 && waitpid(pid, &wstatus, WNOHANG) == 0; ++i) usleep(10000);
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
    }
    note(index, [](Connection& c, const std::string&) { c.ended = true; }, "");
  }

  std::string folder_;
  bool a60_;
  int listen_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::vector<Connection> log_;
};

}  // namespace rsh_test
