// Disk recorders of the plain-TCP and remote-login Ethernet protocols, each at a port of a
// loopback address, serving every connection in a thread:
// - Accom (the driver's Accom port): "recv N" sends frame N and an acknowledgement byte, "send N" takes a
//   frame and acknowledges it, "goto N" and other commands are answered with a short text;
// - Wsd (the "login" port): the remote-login header first, a banner, then "recv N" and
//   "send N" with the byte before the data, the whole frame and a short answer;
// - Qf (the driver's QuickFrame port): as the Accom, but each frame goes as its even field, then its odd field,
//   with a short answer in place of the acknowledgement;
// - Login (the "login" port): the header, a banner, and commands answered with a text.
// "where" is answered "Frame #N" with the frame of the last "goto N" (unless answers holds
// an answer of its own). Every command line is
// logged with its connection; the frames sent or received are kept in wire order (for the
// QuickFrame: the even field, then the odd field). A connection can be ended after a count
// of frame bytes, or in place of a save's acknowledgement.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ddr/ethernet.h"
#include "tests/support/loopback.h"

namespace recorder_test {

enum class Kind { Accom, Wsd, Qf, Login };

struct Line {
  size_t connection;
  std::string text;  // with its line feed
};

class RecorderPeer {
 public:
  // The Accom and QuickFrame listen at a port the system chooses, which the driver is given
  // (EthernetAccomPort, EthernetQfPort); the login recorders at the "login" port of the
  // test's own service table (tests/support/loopback.h). A port other than 0 is taken as it
  // is, for a program started by the test, which speaks the recorder's fixed port.
  RecorderPeer(const std::string& address, Kind kind, size_t frameBytes = 829440, int fixedPort = 0)
      : kind_(kind), frameBytes_(frameBytes) {
    int port = fixedPort;
    if (fixedPort != 0) {
      listen_ = LoopbackListen(address, 16, &port);
    } else if (kind == Kind::Accom || kind == Kind::Qf) {
      listen_ = LoopbackListen(address, 16, &port);
      (kind == Kind::Accom ? EthernetAccomPort : EthernetQfPort) = port;
    } else {
      listen_ = LoopbackListenService("login", address, 16);
    }
    ok_ = listen_ >= 0;
    if (ok_) acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~RecorderPeer() {
    stop_ = true;
    shutdown(listen_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    if (listen_ >= 0) close(listen_);
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      threads.swap(threads_);
      for (int fd : open_)
        if (fd >= 0) shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : threads) t.join();
  }
  bool ok() const { return ok_; }

  // Frame bytes a "recv" sends before the connection ends (negative: all).
  std::atomic<long> closeAfter{-1};
  // A "recv" or "send" ends the connection in place of its acknowledgement or answer.
  std::atomic<bool> noAck{false};
  // Any other command ends the connection in place of its answer.
  std::atomic<bool> noAnswer{false};
  // Answers: after the header, to "goto", and to a command not listed in answers.
  std::string banner = "WSD login ok\r\n", gotoAnswer = "at 0\n", answer = "ok\n";
  std::map<std::string, std::string> answers;  // by the command line without its line feed
  // Milliseconds after which a line still without its line feed is taken as an armed
  // command: logged as it stands and answered (negative: lines wait for their line feed).
  std::atomic<int> armedWait{-1};

  void store(int32_t frame, const std::vector<uint8_t>& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_[frame] = data;
  }
  std::vector<uint8_t> frame(int32_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_[n];
  }
  std::vector<Line> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // The texts of one connection's command lines, in order.
  std::vector<std::string> linesOf(size_t connection) {
    std::vector<std::string> out;
    for (const Line& l : lines())
      if (l.connection == connection) out.push_back(l.text);
    return out;
  }
  std::vector<std::string> headers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return headers_;
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_.size();
  }
  size_t endedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (bool e : ended_) n += e;
    return n;
  }
  // Waits (up to 20 s) until n connections have come and every one has ended.
  bool settle(size_t n) {
    for (int i = 0; i < 2000; ++i) {
      if (count() >= n && endedCount() == count()) return true;
      usleep(10000);
    }
    return false;
  }
  // Waits (up to 20 s) until the log holds n lines.
  bool waitLines(size_t n) {
    for (int i = 0; i < 2000 && lines().size() < n; ++i) usleep(10000);
    return lines().size() >= n;
  }

 private:
  static bool readExact(int fd, void* data, size_t n) {
    auto* p = static_cast<uint8_t*>(data);
    while (n > 0) {
      const ssize_t got = recv(fd, p, n, 0);
      if (got <= 0) return false;
      p += got;
      n -= size_t(got);
    }
    return true;
  }
  static bool sendAll(int fd, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
      const ssize_t sent = send(fd, p, n, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      p += sent;
      n -= size_t(sent);
    }
    return true;
  }
  static bool sendText(int fd, const std::string& s) { return sendAll(fd, s.data(), s.size()); }
  static bool readTo(int fd, std::string& into, char end) {
    for (char c;;) {
      if (recv(fd, &c, 1, 0) != 1) return false;
      into += c;
      if (c == end) return true;
    }
  }

  // A line to its line feed; with armedWait, what came before a pause of that length.
  bool readLine(int fd, std::string& line, bool& armed) {
    for (char c;;) {
      const int wait = armedWait.load();
      if (wait >= 0 && !line.empty()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, wait) == 0) {
          armed = true;
          return true;
        }
      }
      if (recv(fd, &c, 1, 0) != 1) return false;
      line += c;
      if (c == '\n') return true;
    }
  }

  void acceptLoop() {
    while (!stop_) {
      const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (stop_ || errno == EINVAL) return;
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      const size_t index = ended_.size();
      ended_.push_back(false);
      headers_.emplace_back();
      open_.push_back(fd);
      threads_.emplace_back([this, fd, index] {
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        serve(fd, index);
        std::lock_guard<std::mutex> lock(mutex_);
        ended_[index] = true;
        close(fd);
        for (int& o : open_)
          if (o == fd) o = -1;
      });
    }
  }

  // The remote-login header: zero, two zero-ended names, then the five bytes "vt100".
  bool header(int fd, size_t index) {
    std::string h;
    if (!readTo(fd, h, '\0') || !readTo(fd, h, '\0') || !readTo(fd, h, '\0')) return false;
    char terminal[5];
    if (!readExact(fd, terminal, sizeof terminal)) return false;
    h.append(terminal, sizeof terminal);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      headers_[index] = h;
    }
    return sendText(fd, banner);
  }

  // The frame to the driver (for the QuickFrame already in field order), within closeAfter.
  bool frameOut(int fd, int32_t n) {
    std::vector<uint8_t> data = frame(n);
    data.resize(frameBytes_);
    const long limit = closeAfter.load();
    const size_t bytes = limit >= 0 && size_t(limit) < data.size() ? size_t(limit) : data.size();
    return sendAll(fd, data.data(), bytes) && bytes == data.size();
  }

  void serve(int fd, size_t index) {
    if ((kind_ == Kind::Wsd || kind_ == Kind::Login) && !header(fd, index)) return;
    int32_t position = 0;
    for (;;) {
      std::string line;
      bool armed = false;
      if (!readLine(fd, line, armed)) return;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back({index, line});
      }
      if (armed) {
        if (!sendText(fd, answer)) return;
        continue;
      }
      const std::string command = line.substr(0, line.size() - 1);
      int32_t n = 0;
      const bool numbered = std::sscanf(command.c_str(), "%*s %d", &n) == 1;
      const bool transfers = kind_ != Kind::Login;
      if (command == "logout") return;
      if (transfers && numbered && command.rfind("recv ", 0) == 0) {
        if (kind_ == Kind::Wsd && !sendText(fd, "R")) return;
        if (!frameOut(fd, n) || noAck) return;
        if (!sendText(fd, kind_ == Kind::Accom ? std::string("A") : kind_ == Kind::Qf ? "sent\n" : "frame sent\r\n"))
          return;
      } else if (transfers && numbered && command.rfind("send ", 0) == 0) {
        if (kind_ == Kind::Wsd && !sendText(fd, "S")) return;
        std::vector<uint8_t> data(frameBytes_);
        if (!readExact(fd, data.data(), data.size())) return;
        store(n, data);
        if (noAck) return;
        if (!sendText(fd, kind_ == Kind::Accom ? std::string("A") : "stored\n")) return;
      } else if (numbered && command.rfind("goto ", 0) == 0) {
        position = n;
        if (!sendText(fd, gotoAnswer)) return;
      } else if (command == "where" && !answers.count("where")) {
        if (!sendText(fd, "Frame #" + std::to_string(position))) return;
      } else {
        if (noAnswer) return;
        const auto it = answers.find(command);
        if (!sendText(fd, it != answers.end() ? it->second : answer)) return;
      }
    }
  }

  Kind kind_;
  size_t frameBytes_;
  int listen_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::vector<int> open_;
  std::vector<bool> ended_;
  std::vector<std::string> headers_;
  std::vector<Line> lines_;
  std::map<int32_t, std::vector<uint8_t>> frames_;
};

}  // namespace recorder_test
