// A simulated A60 recorder on a pseudo-terminal, written from the message format: it reads
// messages (length byte, then 4-byte commands), keeps its position in fields (locate, step,
// play and stop move or hold it), answers each message with one reply (length byte, items,
// 0x0D), logs every byte it receives, and on request answers with a reply of the test's
// own bytes or not at all.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/vtr/sim_pty.h"

class SimA60 {
 public:
  using Bytes = std::vector<uint8_t>;

  SimA60() {
    if (OpenRawPty(&master_, &slave_, &path_)) thread_ = std::thread([this] { run(); });
  }
  ~SimA60() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  SimA60(const SimA60&) = delete;
  SimA60& operator=(const SimA60&) = delete;

  const std::string& path() const { return path_; }

  // The messages received, each as it came over the line.
  std::vector<Bytes> messages() {
    std::lock_guard<std::mutex> g(m_);
    return messages_;
  }
  // Every byte received, in order.
  Bytes bytes() {
    std::lock_guard<std::mutex> g(m_);
    return bytes_;
  }
  void clearLog() {
    std::lock_guard<std::mutex> g(m_);
    messages_.clear();
    bytes_.clear();
  }
  int32_t fields() {
    std::lock_guard<std::mutex> g(m_);
    return fields_;
  }
  void setFields(int32_t f) {
    std::lock_guard<std::mutex> g(m_);
    fields_ = f;
  }
  // The next replies, byte for byte, in place of the recorder's own.
  void reply(Bytes raw) {
    std::lock_guard<std::mutex> g(m_);
    replies_.push_back(std::move(raw));
  }
  // Items placed before the position item of every location reply.
  void extraItems(Bytes items) {
    std::lock_guard<std::mutex> g(m_);
    extra_ = std::move(items);
  }
  // The next `count` messages get no reply.
  void silence(int count) { silent_ = count; }
  // Closes the simulator's own hold on the line, so that it sees the driver close it.
  void releaseLine() {
    std::lock_guard<std::mutex> g(m_);
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
  }
  // The driver closed the line after it had sent a message.
  bool hungUp() const { return hungUp_; }

  // Waits until every byte the driver has written has come in (false after five seconds).
  bool sync() { return sync_.sync(slave_); }

  // Waits until `count` messages have come in (false after two seconds).
  bool waitMessages(size_t count) {
    for (int i = 0; i < 200; ++i) {
      {
        std::lock_guard<std::mutex> g(m_);
        if (messages_.size() >= count) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  static void put24(Bytes& b, int32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v >> 16));
  }
  static int32_t get24(const uint8_t* p) {
    int32_t v = int32_t(p[0]) | int32_t(p[1]) << 8 | int32_t(p[2]) << 16;
    return v & 0x800000 ? v - 0x1000000 : v;
  }

  Bytes answer(const Bytes& message) {
    bool location = false;
    for (size_t i = 1; i + 4 <= message.size(); i += 4) {
      const uint8_t op = message[i];
      const int32_t v = get24(&message[i + 1]);
      if (op == 0x00) location = true;
      else if (op == 0x12) fields_ = v;
      else if (op == 0x92) fields_ += v;
    }
    if (!replies_.empty()) {
      Bytes r = replies_.front();
      replies_.pop_front();
      return r;
    }
    Bytes r = {0};
    if (location) {
      r.insert(r.end(), extra_.begin(), extra_.end());
      r.push_back(0x08);
      put24(r, fields_);
    }
    r.push_back(0x0D);
    r[0] = uint8_t(r.size());
    return r;
  }

  void run() {
    Bytes pending;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      uint8_t buf[256];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) {
        // No end of the line is open: not yet, or no more once messages have come.
        if (!messages_.empty()) hungUp_ = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      const std::string in = sync_.take(buf, size_t(n));
      // A sync waiting for its mark returns once the bytes around it are logged and answered.
      struct Handed {
        PtySync& sync;
        ~Handed() { sync.handed(); }
      } handed{sync_};
      std::lock_guard<std::mutex> g(m_);
      bytes_.insert(bytes_.end(), in.begin(), in.end());
      pending.insert(pending.end(), in.begin(), in.end());
      while (!pending.empty() && pending.size() >= pending[0] && pending[0] > 0) {
        Bytes message(pending.begin(), pending.begin() + pending[0]);
        pending.erase(pending.begin(), pending.begin() + pending[0]);
        messages_.push_back(message);
        Bytes r = answer(message);
        if (silent_ > 0) {
          --silent_;
          continue;
        }
        if (!r.empty() && write(master_, r.data(), r.size()) < 0) continue;
      }
    }
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> silent_{0};
  std::atomic<bool> hungUp_{false};
  std::mutex m_;
  std::vector<Bytes> messages_;
  Bytes bytes_;
  std::deque<Bytes> replies_;
  Bytes extra_;
  int32_t fields_ = 0;
  PtySync sync_;
};
