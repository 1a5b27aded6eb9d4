// A simulated V-LAN controller on a pseudo-terminal: it echoes each command line, answers
// with the text, line ends and ">", keeps 31 nodes (timecode, transport, in and out points,
// code mode, variable speed), identifies with a chosen version and standard, and logs every
// line it receives. On request the next answers are canned texts ("ERROR", "COM ERROR", ...),
// silence, or cut after a number of bytes.
#pragma once

#include "tests/vtr/sim_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class SimVlanController {
 public:
  struct Node {
    int h = 1, m = 0, s = 0, f = 0;
    std::string transport = "STOP";
    int inH = 0, inM = 0, inS = 0, inF = 0, outH = 0, outM = 0, outS = 0, outF = 0;
    std::string codeMode = "1";
    float varSpeed = 0;
  };
  // A canned reply: the text sent after the echo, or silence, or the whole reply cut.
  struct Canned {
    std::string text;
    bool silent = false;
    int cutAt = -1;  // bytes of echo and answer sent, -1 for all
    bool raw = false;  // text sent as it stands, without echo, line ends and prompt
  };

  SimVlanController(int versionHundredths, char standard)
      : version_(versionHundredths), standard_(standard) {
    if (OpenRawPty(&master_, &slave_, &path_)) thread_ = std::thread([this] { run(); });
  }
  ~SimVlanController() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  SimVlanController(const SimVlanController&) = delete;
  SimVlanController& operator=(const SimVlanController&) = delete;

  const std::string& path() const { return path_; }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> g(m_);
    return lines_;
  }
  void clearLines() {
    std::lock_guard<std::mutex> g(m_);
    lines_.clear();
  }
  void queue(Canned c) {
    std::lock_guard<std::mutex> g(m_);
    canned_.push_back(std::move(c));
  }
  Node node(int n) {
    std::lock_guard<std::mutex> g(m_);
    return nodes_[n - 1];
  }
  void setNode(int n, const Node& node) {
    std::lock_guard<std::mutex> g(m_);
    nodes_[n - 1] = node;
  }
  // Lines that arrived while the answer of the line before was still being sent.
  int overlaps() const { return overlaps_; }

 private:
  void run() {
    std::string line;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\r') {
          line += buf[i];
          continue;
        }
        answer(line);
        line.clear();
      }
    }
  }

  std::string respond(const std::string& line) {
    int current = current_;
    auto arg = [&](size_t at) { return line.size() > at ? line.substr(at) : std::string(); };
    std::string cmd = line.substr(0, 2);
    Node& nd = nodes_[current];
    char text[96] = {};
    if (cmd == "ID") {
      std::snprintf(text, sizeof text, "VLAN%03d%c", version_, standard_);
      return text;
    }
    if (cmd == "ND") {
      std::string a = arg(3);
      if (!a.empty() && (a[0] == 'R' || a[0] == 'S')) a = a.substr(2);
      int n = std::atoi(a.c_str());
      if (n >= 1 && n <= 31) current_ = n - 1;
      return "";
    }
    if (cmd == "LR") {
      Node& x = line.size() > 3 ? nodes_[std::atoi(arg(3).c_str()) - 1] : nd;
      std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", x.h, x.m, x.s, x.f);
      return text;
    }
    if (cmd == "PY") nd.transport = "PLAY";
    if (cmd == "ST") nd.transport = "STOP";
    return "";
  }

  void answer(const std::string& line) {
    Canned reply;
    bool haveCanned = false;
    {
      std::lock_guard<std::mutex> g(m_);
      lines_.push_back(line);
      if (!canned_.empty()) {
        reply = canned_.front();
        canned_.pop_front();
        haveCanned = true;
      } else {
        reply.text = respond(line);
      }
    }
    if (reply.silent) return;
    std::string out = haveCanned && reply.raw ? reply.text : line + "\r" + reply.text + "\r\n>";
    if (reply.cutAt >= 0 && size_t(reply.cutAt) < out.size()) out.resize(size_t(reply.cutAt));
    sending_ = true;
    (void)!write(master_, out.data(), out.size());
    sending_ = false;
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  int version_;
  char standard_;
  std::thread thread_;
  std::atomic<bool> stop_{false}, sending_{false};
  std::atomic<int> overlaps_{0};
  std::mutex m_;
  std::vector<std::string> lines_;
  std::deque<Canned> canned_;
  Node nodes_[31];
  int current_ = 0;
};
