// A simulated network disk recorder on the remote-login port of a loopback address of its
// own (127.43.x.y from the process id). It
// keeps the greeting of each connection, logs every line, answers each with "ok", and can
// drop a connection after a number of lines without answering the last. A watcher (a
// simulated recorder behind the login) sees each line before it is answered.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback.h"

class SimWsdRecorder {
 public:
  // port 0: a port the system chooses, entered in the test process's service table as the
  // "login" port the driver looks up (tests/support/loopback.h); otherwise that port.
  explicit SimWsdRecorder(int port = 0) {
    pid_t pid = getpid();
    char host[32];
    std::snprintf(host, sizeof host, "127.43.%d.%d", (pid >> 8) & 0xFF, (pid & 0xFF) | 1);
    host_ = host;
    if (port == 0) {
      listen_ = LoopbackListenService("login", host_, 4);
    } else {
      listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      int on = 1;
      setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(uint16_t(port));
      inet_pton(AF_INET, host, &a.sin_addr);
      if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 4) != 0) {
        close(listen_);
        listen_ = -1;
      }
    }
    if (listen_ >= 0) {
      ok_ = true;
      thread_ = std::thread([this] { run(); });
    }
  }
  ~SimWsdRecorder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) close(listen_);
  }

  bool listening() const { return ok_; }
  const std::string& host() const { return host_; }
  std::vector<std::string> greetings() {
    std::lock_guard<std::mutex> g(m_);
    return greetings_;
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> g(m_);
    return lines_;
  }
  void clear() {
    std::lock_guard<std::mutex> g(m_);
    lines_.clear();
  }
  // The connection is closed, unanswered, when it has brought this many more lines.
  void dropAfter(int lines) { dropAfter_ = lines; }
  // Lines are taken and never answered.
  void silence(bool on) { silent_ = on; }
  void watch(std::function<void(const std::string&)> watcher) {
    std::lock_guard<std::mutex> g(m_);
    watcher_ = std::move(watcher);
  }
  // The next connection is closed as soon as its greeting has been answered.
  void dropAfterGreeting() {
    greetingDropped_ = false;
    dropGreeting_ = true;
  }
  // The next connection's login is refused (the remote-login error byte and a reason), or
  // closed unanswered, and the connection closed.
  void refuseGreeting(bool silently) { refuseGreeting_ = silently ? 2 : 1; }
  // Returns once that connection is closed.
  void waitGreetingDropped() {
    while (!greetingDropped_) std::this_thread::yield();
  }

 private:
  // Bytes that arrive until the peer pauses for `ms`.
  std::string readBurst(int fd, int ms, bool* closed) {
    std::string s;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return s;
      char buf[256];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) {
        *closed = true;
        return s;
      }
      s.append(buf, size_t(n));
    }
  }

  void serve(int fd) {
    bool closed = false;
    std::string greeting;
    while (greeting.empty() && !closed && !stop_) greeting = readBurst(fd, 50, &closed);
    {
      std::lock_guard<std::mutex> g(m_);
      greetings_.push_back(greeting);
    }
    if (const int refuse = refuseGreeting_.exchange(0)) {
      static const char Refusal[] = "\001Permission denied.\n";
      if (refuse == 1 && write(fd, Refusal, sizeof Refusal - 1) < 0) return;
      return;
    }
    if (write(fd, "", 1) != 1) return;
    if (dropGreeting_.exchange(false)) {
      droppingGreeting_ = true;
      return;
    }
    std::string pending;
    while (!closed && !stop_) {
      pending += readBurst(fd, 20, &closed);
      size_t end;
      while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        std::function<void(const std::string&)> watcher;
        {
          std::lock_guard<std::mutex> g(m_);
          lines_.push_back(line);
          watcher = watcher_;
        }
        if (watcher) watcher(line);
        if (dropAfter_ > 0 && --dropAfter_ == 0) return;
        if (silent_) continue;
        if (write(fd, "ok\r\n", 4) != 4) return;
        if (line == "logout") return;
      }
    }
  }

  void run() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      serve(fd);
      close(fd);
      if (droppingGreeting_) {
        droppingGreeting_ = false;
        greetingDropped_ = true;
      }
    }
  }

  int listen_ = -1;
  bool ok_ = false;
  std::string host_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> dropAfter_{0};
  std::atomic<bool> silent_{false};
  std::atomic<bool> dropGreeting_{false};
  std::atomic<int> refuseGreeting_{0};
  std::atomic<bool> greetingDropped_{false};
  bool droppingGreeting_ = false;  // the recorder thread's own
  std::mutex m_;
  std::vector<std::string> greetings_, lines_;
  std::function<void(const std::string&)> watcher_;
};
