// A simulated Accom front panel on a pseudo-terminal, written from the key message format:
// it decodes every press (ESC "K" hh CR) and release (ESC "U" hh CR) into a key log with
// the time each message arrived, counts bytes that form no message, keeps every byte, and
// can send bytes of the test's own to the driver.
#pragma once

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fd_wait.h"
#include "tests/vtr/sim_pty.h"

class SimAccom {
 public:
  struct Key {
    bool press;
    int code;
    double ms;  // arrival, milliseconds after the simulator started
  };

  SimAccom() : start_(std::chrono::steady_clock::now()) {
    if (OpenRawPty(&master_, &slave_, &path_)) thread_ = std::thread([this] { run(); });
  }
  ~SimAccom() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  SimAccom(const SimAccom&) = delete;
  SimAccom& operator=(const SimAccom&) = delete;

  const std::string& path() const { return path_; }

  std::vector<Key> keys() {
    std::lock_guard<std::mutex> g(m_);
    return keys_;
  }
  // The key log as text: "K30 U30 ..." in arrival order.
  std::string keyText() {
    std::string s;
    for (const Key& k : keys()) {
      char b[8];
      std::snprintf(b, sizeof b, "%s%c%02X", s.empty() ? "" : " ", k.press ? 'K' : 'U', k.code);
      s += b;
    }
    return s;
  }
  std::string bytes() {
    std::lock_guard<std::mutex> g(m_);
    return bytes_;
  }
  int stray() const { return stray_; }
  void clearLog() {
    std::lock_guard<std::mutex> g(m_);
    keys_.clear();
    bytes_.clear();
    stray_ = 0;
  }
  // Bytes from the panel to the driver.
  void send(const std::string& text) { (void)!write(master_, text.data(), text.size()); }
  // Closes the simulator's own hold on the line, so that it sees the driver close it.
  void releaseLine() {
    std::lock_guard<std::mutex> g(m_);
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
  }
  bool hungUp() const { return hungUp_; }

  // Waits until `count` key messages have come in (false after five seconds).
  bool waitKeys(size_t count) {
    std::unique_lock<std::mutex> g(m_);
    return changed_.wait_for(g, std::chrono::seconds(5), [&] { return keys_.size() >= count; });
  }
  // Waits until every byte the driver has written has come in (false after five seconds).
  bool sync() { return sync_.sync(slave_); }
  // Waits until the line is found closed from now on, every byte before it read (false
  // after five seconds).
  bool waitHangUp() {
    std::unique_lock<std::mutex> g(m_);
    hungUp_ = false;
    return changed_.wait_for(g, std::chrono::seconds(5), [this] { return hungUp_.load(); });
  }
  // Waits until `count` bytes sent are waiting at the driver's end (false after five
  // seconds): a pseudo-terminal hands them over a little after they are written.
  bool waitDelivered(int count) { return WaitForBytes(slave_, count); }

 private:
  static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower case is no key code of the panel
  }

  // Takes the messages off the front of the pending bytes; a byte that cannot begin one is
  // stray.
  void decode(double ms) {
    while (!pending_.empty()) {
      if (pending_[0] != '\x1b') {
        ++stray_;
        pending_.erase(0, 1);
        continue;
      }
      if (pending_.size() < 5) return;
      const int hi = hexValue(pending_[2]), lo = hexValue(pending_[3]);
      if ((pending_[1] != 'K' && pending_[1] != 'U') || hi < 0 || lo < 0 || pending_[4] != '\r') {
        ++stray_;
        pending_.erase(0, 1);
        continue;
      }
      keys_.push_back({pending_[1] == 'K', hi * 16 + lo, ms});
      pending_.erase(0, 5);
    }
  }

  void run() {
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      char buf[256];
      const ssize_t n = read(master_, buf, sizeof buf);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
      if (n <= 0) {
        // No end of the line is open: not yet, or no more once keys have come.
        {
          std::lock_guard<std::mutex> g(m_);
          if (!bytes_.empty()) hungUp_ = true;
        }
        if (hungUp_) changed_.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      const std::string in = sync_.take(buf, size_t(n));
      {
        std::lock_guard<std::mutex> g(m_);
        bytes_ += in;
        pending_ += in;
        decode(ms);
      }
      changed_.notify_all();
      sync_.handed();
    }
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  std::chrono::steady_clock::time_point start_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> hungUp_{false};
  std::mutex m_;
  std::condition_variable changed_;  // keys came in, or the line was found closed
  std::vector<Key> keys_;
  std::string bytes_, pending_;
  std::atomic<int> stray_{0};
  PtySync sync_;
};
