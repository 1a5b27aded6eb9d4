// A simulated SMPTE deck on a pseudo-terminal, written from the protocol tables: it answers
// the select sequence of its address with 0x04, the status and extended-status requests,
// the transport commands (whose modes change on the library's clock, TimeNow), the settings
// and their reads and the time-line events. Refusals (0x05), replies of a wrong length,
// bad checksums and silence can be asked for; every frame both ways is logged, and a frame
// that arrives before the reply to the one before it is counted as an overlap.
#pragma once

#include "tests/vtr/sim_pty.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vtr/smpte.h"

class SimSmpteDeck {
 public:
  struct Frame {
    bool fromLibrary;
    std::vector<uint8_t> bytes;
  };

  SimSmpteDeck(uint16_t address, int rate) : address_(address), rate_(rate) {
    if (OpenRawPty(&master_, &slave_, &path_)) thread_ = std::thread([this] { run(); });
  }
  ~SimSmpteDeck() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(slave_);
    close(master_);
  }

  const std::string& path() const { return path_; }
  int slave() const { return slave_; }

  std::vector<Frame> log() {
    std::lock_guard<std::mutex> g(m_);
    return log_;
  }
  // The messages the library sent (select sequences included), in order.
  std::vector<std::vector<uint8_t>> received() {
    std::lock_guard<std::mutex> g(m_);
    std::vector<std::vector<uint8_t>> out;
    for (const Frame& f : log_)
      if (f.fromLibrary) out.push_back(f.bytes);
    return out;
  }
  void clearLog() {
    std::lock_guard<std::mutex> g(m_);
    log_.clear();
  }
  int overlaps() const { return overlaps_; }
  int selects() const { return selects_; }

  // The next `n` replies: refused, one byte 0x04 whatever was asked, a wrong checksum, none.
  void refuse(int n) { refuse_ = n; }
  void shortReply(int n) { short_ = n; }
  void badChecksum(int n) { badSum_ = n; }
  void silence(int n) { silence_ = n; }

  // How long a go-to searches (mode 14) before it has arrived (mode 15), in milliseconds of
  // the library's clock; and whether the deck refuses the extended reads.
  void setSearchMsec(int ms) { searchMsec_ = ms; }
  // Transport commands are acknowledged but leave the mode as it is.
  void holdMode(bool hold) { hold_ = hold; }
  void setMode(int mode) {
    std::lock_guard<std::mutex> g(m_);
    mode_ = mode;
  }
  void setPosition(int32_t frame) {
    std::lock_guard<std::mutex> g(m_);
    position_ = frame;
  }
  void setSpeedBytes(uint8_t hi, uint8_t lo) {
    speedHi_ = hi;
    speedLo_ = lo;
  }
  void setXError(uint8_t e) { xError_ = e; }
  int setting(uint8_t command) {
    std::lock_guard<std::mutex> g(m_);
    return settings_[command];
  }
  std::vector<std::vector<uint8_t>> timeLine() {
    std::lock_guard<std::mutex> g(m_);
    return timeLine_;
  }

 private:
  static int64_t nowMsec() {
    timeval t;
    TimeNow(&t);
    return int64_t(t.tv_sec) * 1000 + t.tv_usec / 1000;
  }
  static uint8_t bcd(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }

  void advance() {
    if (mode_ == 14 && nowMsec() >= searchUntil_) {
      mode_ = 15;
      position_ = target_;
    }
    if (mode_ == 12) mode_ = 13;
  }

  std::vector<uint8_t> message(std::vector<uint8_t> body) {
    std::vector<uint8_t> m = {0x02, uint8_t(body.size())};
    m.insert(m.end(), body.begin(), body.end());
    uint32_t sum = 0;
    for (size_t i = 1; i < m.size(); ++i) sum += m[i];
    m.push_back(uint8_t(256 - (sum & 0xFF)));
    return m;
  }

  // What a set command reads back as: output modes 3 and 4 as 1, 5 and 6 as 2.
  static int readBack(uint8_t command, int value) {
    if (command == 0x5A && value >= 3 && value <= 6) return value <= 4 ? 1 : 2;
    return value;
  }

  std::vector<uint8_t> handle(const std::vector<uint8_t>& m) {
    std::lock_guard<std::mutex> g(m_);
    advance();
    int before = mode_;
    std::vector<uint8_t> reply = answer(m);
    if (hold_) mode_ = before;
    return reply;
  }

  std::vector<uint8_t> answer(const std::vector<uint8_t>& m) {
    const uint8_t* b = m.data() + 2;
    size_t n = m[1];
    if (n == 1 && b[0] == 0x01) {
      int p = position_, f = p % rate_, s = p / rate_ % 60, mi = p / rate_ / 60 % 60, h = p / rate_ / 3600 % 24;
      return message({0x00, bcd(h), bcd(mi), bcd(s), bcd(f), 0x00, uint8_t(mode_)});
    }
    if (n == 1 && b[0] == 0x02) return message({0x00, 0x11, 0x22, 0x33, xError_});
    if (n == 1 && (b[0] == 0x05 || b[0] == 0x06)) {
      if (b[0] == 0x06) timeLine_.clear();
      return {0x04};
    }
    if (n == 10 && b[0] == 0x03) {
      timeLine_.push_back(m);
      return {0x04};
    }
    if (n >= 3 && b[0] == 0x26) {
      uint8_t kind = b[1], cmd = b[2];
      if (kind == 0x01) {
        // Setting reads: the transport body with a read command.
        static const uint8_t reads[][2] = {{0x1A, 0x01}, {0x1B, 0x02}, {0x1F, 0x06}, {0x20, 0x07}, {0x2D, 0x2C},
                                           {0x3E, 0x34}, {0x60, 0x50}, {0x61, 0x51}, {0x62, 0x52}, {0x63, 0x53},
                                           {0x6A, 0x5A}, {0x6B, 0x5B}, {0x6D, 0x5D}, {0x6E, 0x5E}};
        for (const auto& r : reads)
          if (cmd == r[0]) return message({0x00, 0x00, 0x00, uint8_t(settings_[r[1]])});
        if (cmd == 0x22) return message({0x00, 0x00, 0x00, speedHi_, speedLo_});
        switch (cmd) {
          case 0x0C: mode_ = 0; break;
          case 0x0D: mode_ = 2; break;
          case 0x0E: mode_ = 9; break;
          case 0x15: mode_ = 12; break;
          case 0x25:
          case 0x26: mode_ = 0; break;
          default: break;
        }
        return {0x04};
      }
      if (kind == 0x02 && n == 4) {
        settings_[cmd] = readBack(cmd, b[3]);
        if (cmd == 0x17) mode_ = 10;
        if (cmd == 0x18) mode_ = 9;
        return {0x04};
      }
      if (kind == 0x03 && n == 5) {
        int value = int16_t(uint16_t(b[3] << 8 | b[4]));
        if (cmd == 0x10) mode_ = 19;
        if (cmd == 0x11) mode_ = 4;
        if (cmd == 0x5C) mode_ = 0;
        lastInt_ = value;
        return {0x04};
      }
      if (kind == 0x05 && n == 7) {
        if (cmd == 0x16) {
          auto fromBcd = [](uint8_t x) { return (x >> 4) * 10 + (x & 0x0F); };
          target_ = ((fromBcd(b[3]) * 60 + fromBcd(b[4])) * 60 + fromBcd(b[5])) * rate_ + fromBcd(b[6]);
          mode_ = 14;
          searchUntil_ = nowMsec() + searchMsec_;
        }
        return {0x04};
      }
    }
    return {0x05};
  }

  // Injected faults apply to the replies to messages, never to the answer to a select.
  void send(std::vector<uint8_t> reply, bool select) {
    if (!select) {
      if (silence_ > 0) {
        --silence_;
        return;
      }
      if (refuse_ > 0) {
        --refuse_;
        reply = {0x05};
      } else if (short_ > 0) {
        --short_;
        reply = {0x04};
      } else if (badSum_ > 0 && reply.size() > 1) {
        --badSum_;
        reply.back() ^= 0x5A;
      }
    }
    {
      std::lock_guard<std::mutex> g(m_);
      log_.push_back({false, reply});
    }
    if (write(master_, reply.data(), reply.size()) != ssize_t(reply.size())) return;
  }

  int readByte(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return -1;
    uint8_t c;
    return read(master_, &c, 1) == 1 ? c : -1;
  }

  void answered(const std::vector<uint8_t>& reply, bool select = false) {
    // A deck takes a moment to answer; a frame arriving meanwhile did not wait for it.
    pollfd p{master_, POLLIN, 0};
    if ((select || silence_ == 0) && poll(&p, 1, 1) > 0) ++overlaps_;
    send(reply, select);
  }

  void run() {
    std::vector<uint8_t> frame;
    while (!stop_) {
      int c = readByte(20);
      if (c < 0) {
        frame.clear();
        continue;
      }
      frame.push_back(uint8_t(c));
      if (frame[0] != 0x02) {
        // The select sequence: the two address bytes and 0x03, no framing.
        if (frame.size() < 3) continue;
        {
          std::lock_guard<std::mutex> g(m_);
          log_.push_back({true, frame});
        }
        bool ours = frame[0] == (address_ >> 8) && frame[1] == (address_ & 0xFF) && frame[2] == 0x03;
        frame.clear();
        if (ours) {
          ++selects_;
          answered({0x04}, true);
        }
        continue;
      }
      if (frame.size() < 2 || frame.size() < size_t(frame[1]) + 3) continue;
      {
        std::lock_guard<std::mutex> g(m_);
        log_.push_back({true, frame});
      }
      uint32_t sum = 0;
      for (size_t i = 1; i < frame.size(); ++i) sum += frame[i];
      std::vector<uint8_t> reply = (sum & 0xFF) == 0 ? handle(frame) : std::vector<uint8_t>{0x05};
      frame.clear();
      answered(reply);
    }
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  uint16_t address_;
  int rate_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<Frame> log_;
  std::atomic<int> overlaps_{0}, selects_{0};
  std::atomic<int> refuse_{0}, short_{0}, badSum_{0}, silence_{0};
  std::atomic<int> searchMsec_{100};
  std::atomic<bool> hold_{false};
  std::atomic<uint8_t> speedHi_{0}, speedLo_{0}, xError_{0};
  int mode_ = 0;
  int32_t position_ = 0, target_ = 0;
  int64_t searchUntil_ = 0;
  int lastInt_ = 0;
  int settings_[256] = {};
  std::vector<std::vector<uint8_t>> timeLine_;
};
