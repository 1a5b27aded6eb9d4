// A simulated 9-pin deck on a pseudo-terminal, written from the protocol as the driver's
// tables give it. It checks every message's checksum, models a tape (timecode, play,
// shuttle by the speed law, jog, cue, preroll, standby, EE, in and out points, auto edit),
// offers the picture of the tape position (the position stamped into it) to the simulated
// video board, logs every message both ways, and on request answers with stray bytes, a
// negative acknowledgement, silence, local mode or no cassette, or cues late or one frame
// short, or stops reading with the line toward it full. The tape moves by the clock, or by a
// clock of frame periods the test gives (the board's retrace counter, or a count the test
// steps), so that the picture at a retrace is the tape at that retrace. A command that arrives
// before the reply to the one before it has been sent is counted as an overlap. A test waits
// for what the deck has received by a condition (awaitCommands, barrier), never by a sleep.
#pragma once

#include "tests/vtr/sim_pty.h"
#include "tests/vtr/tape_stamp.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <algorithm>
#include <vector>

#include "platform/process/process.h"
#include "platform/vl/vl.h"
#include "vtr/sony.h"

// The driver's naps in the test's own process pass at once (a yield): the simulated deck
// answers as soon as it is asked, and its tape moves by its clock. The poller's naps stay
// the driver's own, so that it reads the deck at the driver's pace.
inline void SonyNapAtOnce(int32_t ticks, bool holding) {
  if (ProcessSelf() == getpid()) {
    std::this_thread::yield();
  } else {
    SonyNapReal(ticks, holding);
  }
}

class SimSonyDeck {
 public:
  struct Message {
    bool fromDriver;
    std::vector<uint8_t> bytes;
  };

  explicit SimSonyDeck(int standard) : rate_(standard == 1 ? 30 : 25), start_(now()) {
    if (OpenRawPty(&master_, &slave_, &path_)) thread_ = std::thread([this] { run(); });
  }
  ~SimSonyDeck() {
    {
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
    }
    resumed_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (filler_ >= 0) close(filler_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  SimSonyDeck(const SimSonyDeck&) = delete;
  SimSonyDeck& operator=(const SimSonyDeck&) = delete;

  const std::string& path() const { return path_; }
  int slave() const { return slave_; }

  // Messages from the driver with a good checksum, in arrival order (checksum included).
  std::vector<std::vector<uint8_t>> commands() {
    std::lock_guard<std::mutex> g(m_);
    std::vector<std::vector<uint8_t>> out;
    for (const Message& msg : log_)
      if (msg.fromDriver) out.push_back(msg.bytes);
    return out;
  }
  std::vector<Message> log() {
    std::lock_guard<std::mutex> g(m_);
    return log_;
  }
  void clearLog() {
    std::lock_guard<std::mutex> g(m_);
    log_.clear();
  }
  // Waits until the log holds `count` good messages from the driver (only those whose first
  // two bytes make `command`, when given); false after a minute without them, so that a
  // driver that never sends them fails the test rather than hanging it.
  bool awaitCommands(size_t count, uint16_t command = 0) {
    std::unique_lock<std::mutex> g(m_);
    return logged_.wait_for(g, std::chrono::minutes(1), [&] {
      size_t n = 0;
      for (const Message& msg : log_)
        if (msg.fromDriver && (command == 0 || (msg.bytes.size() >= 2 && (msg.bytes[0] << 8 | msg.bytes[1]) == command)))
          ++n;
      return n >= count;
    });
  }
  // A barrier on the line: writes a status sense on the driver's side of the line (`from`)
  // and waits until the deck has taken it in and answered, the answer read off the line
  // again. The deck takes messages in the order they were written, so whatever was written
  // on the line before has reached the log by then.
  bool barrier(int from) {
    const uint8_t sense[] = {0x61, 0x20, 0x0D, 0x8E};
    const size_t before = commands().size();
    if (write(from, sense, sizeof sense) != ssize_t(sizeof sense)) return false;
    if (!awaitCommands(before + 1)) return false;
    uint8_t ack[16];
    for (size_t got = 0; got < sizeof ack;) {
      pollfd p{from, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) return false;
      const ssize_t n = read(from, ack + got, sizeof ack - got);
      if (n <= 0) return false;
      got += size_t(n);
    }
    return true;
  }
  int badChecksums() const { return badChecksums_; }
  int overlaps() const { return overlaps_; }

  // The next `count` replies are preceded by `stray` stray bytes, replaced by a negative
  // acknowledgement, or not sent at all.
  void strayBytes(int stray, int count = 1) {
    std::lock_guard<std::mutex> g(m_);
    strayBytes_ = stray;
    strayCount_ = count;
  }
  void negativeAcks(int count) { naks_ = count; }
  // After the next good message `command` the deck stops reading the line: before it answers
  // that message it fills the line toward it, so that the driver's next send finds no room.
  void stopReadingAfter(uint16_t command) { stopAfter_ = command; }
  // Bytes waiting on the line toward the deck.
  int waiting() {
    int n = 0;
    return ioctl(master_, FIONREAD, &n) == 0 ? n : -1;
  }
  // What waits on the line is thrown away, and the deck reads again.
  void resumeReading() {
    std::lock_guard<std::mutex> g(m_);
    tcflush(master_, TCIFLUSH);
    if (filler_ >= 0) close(filler_);
    filler_ = -1;
    reading_ = true;
    resumed_.notify_all();
  }
  void silence(int count) { silences_ = count; }
  void setLocal(bool on) { local_ = on; }
  void setCassette(bool in) { cassette_ = in; }
  // The tape position of a timecode, and the timecode reply flags.
  void setPosition(int h, int m, int s, int f) {
    std::lock_guard<std::mutex> g(m_);
    advance();
    position_ = double(((h * 60 + m) * 60 + s) * rate_ + f);
  }
  // The tape moves by `periods` (frame periods, with their fraction; empty: the clock): the
  // board's retrace counter, a counter the test steps, or the counter of a run of the program
  // (vl::sim::SteppedCounter).
  using PeriodClock = std::function<double()>;
  void setClock(PeriodClock periods) {
    std::lock_guard<std::mutex> g(m_);
    advance();
    clock_ = std::move(periods);
    if (clock_) periods_ = std::floor(clock_());
    stamp_ = now();
  }
  // The next `count` prerolls end five frames past the in point (and report the cue), or one
  // frame short of the preroll point (and never report it).
  void lateCues(int count) { lateCues_ = count; }
  void shortCues(int count) { shortCues_ = count; }
  // The in point of every preroll, in frames.
  std::vector<int64_t> cueIns() {
    std::lock_guard<std::mutex> g(m_);
    return cueIns_;
  }
  void setTimeFlags(bool field, bool dropFrame) {
    field_ = field;
    dropFrame_ = dropFrame;
  }
  int64_t position() {
    std::lock_guard<std::mutex> g(m_);
    advance();
    return int64_t(std::floor(position_));
  }
  double speed() {
    std::lock_guard<std::mutex> g(m_);
    return speed_;
  }
  bool standby() const { return standby_; }
  bool ee() const { return ee_; }
  int64_t inPoint() const { return in_; }
  int64_t outPoint() const { return out_; }
  int autoEdits() const { return autoEdits_; }

  // The tape position at a retrace of the board's counter (with the clock of frame periods;
  // else the position now).
  int64_t positionAt(int64_t retrace) {
    std::lock_guard<std::mutex> g(m_);
    advance();
    if (!clock_) return int64_t(std::floor(position_));
    const double p = position_ + speed_ * (double(retrace) - periods_);
    return p < 0 ? 0 : int64_t(std::floor(p));
  }
  // The board's input: the tape position stamped into the picture.
  vl::sim::InputFrame boardInput() {
    return [this](int64_t retrace, int width, int height, uint32_t* out) {
      const uint32_t pixel = TapeStamp(positionAt(retrace));
      for (int i = 0; i < width * height; ++i) out[i] = pixel;
      return true;
    };
  }

 private:
  using Clock = std::chrono::steady_clock;
  static Clock::time_point now() { return Clock::now(); }

  void advance() {
    if (clock_) {
      const double t = std::floor(clock_());
      position_ += speed_ * (t - periods_);
      periods_ = t;
    } else {
      Clock::time_point t = now();
      double periods = std::chrono::duration<double>(t - stamp_).count() * rate_;
      stamp_ = t;
      position_ += speed_ * periods;
    }
    if (position_ < 0) position_ = 0;
  }

  static double lawSpeed(uint8_t n) { return n == 0 ? 0.0 : std::pow(10.0, n / 32.0 - 2.0); }

  static uint8_t bcd(int64_t v) { return uint8_t(((v / 10) % 10) << 4 | (v % 10)); }
  static int64_t fromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }
  int64_t frames(const uint8_t* t) const {
    return ((fromBcd(t[3] & 0x3F) * 60 + fromBcd(t[2] & 0x7F)) * 60 + fromBcd(t[1] & 0x7F)) * rate_ +
           fromBcd(t[0] & 0x3F);
  }

  void setMode(double speed, int mode) {
    advance();
    speed_ = speed;
    mode_ = mode;
  }

  enum Mode { Stopped, Playing, Shuttling, Jogging, Winding, Still };

  std::vector<uint8_t> statusReply() {
    uint8_t D[13] = {};
    if (local_) D[0] |= 0x01;
    if (!cassette_) D[0] |= 0x20;
    if (mode_ == Playing) D[1] |= 0x01;
    if (mode_ == Winding) D[1] |= speed_ > 0 ? 0x04 : 0x08;
    if (mode_ == Stopped) D[1] |= 0x20;
    if (standby_) D[1] |= 0x80;
    if (cued_) D[2] |= 0x01;
    if (mode_ == Still) D[2] |= 0x02;
    if (speed_ < 0) D[2] |= 0x04;
    if (mode_ == Jogging) D[2] |= 0x10;
    if (mode_ == Shuttling) D[2] |= 0x20;
    if (auto_) D[3] |= 0x80;
    if (ee_) D[4] |= 0x40;
    std::vector<uint8_t> r(2 + 13);
    r[0] = 0x7D;
    r[1] = 0x20;
    std::copy(D, D + 13, r.begin() + 2);
    return r;
  }

  std::vector<uint8_t> timeReply() {
    advance();
    int64_t p = int64_t(std::floor(position_));
    int64_t f = p % rate_, s = p / rate_ % 60, m = p / rate_ / 60 % 60, h = p / rate_ / 3600 % 24;
    uint8_t ff = bcd(f), ss = bcd(s), mm = bcd(m), hh = bcd(h);
    if (dropFrame_) ff |= 0x40;
    if (field_) ss |= 0x80;
    return {0x74, 0x04, ff, ss, mm, hh};
  }

  // The reply to one good message, without its checksum; empty: the plain acknowledgement.
  std::vector<uint8_t> handle(const std::vector<uint8_t>& b) {
    std::lock_guard<std::mutex> g(m_);
    uint16_t cmd = uint16_t(b[0] << 8 | b[1]);
    const uint8_t* data = b.data() + 2;
    switch (cmd) {
      case 0x6120: return statusReply();
      case 0x610C: return timeReply();
      case 0x2000:
        setMode(0, Stopped);
        cued_ = false;
        break;
      case 0x2001:
        setMode(1, Playing);
        cued_ = false;
        break;
      case 0x2010: setMode(50, Winding); break;
      case 0x2020: setMode(-50, Winding); break;
      case 0x2004: standby_ = false; break;
      case 0x2005: standby_ = true; break;
      case 0x2060: ee_ = false; break;
      case 0x2061: ee_ = true; break;
      case 0x2030: {
        // The deck winds to the preroll point and waits there.
        setMode(0, Still);
        cueIns_.push_back(in_);
        const int64_t point = in_ - preroll_ < 0 ? 0 : in_ - preroll_;
        cued_ = true;
        if (shortCues_ > 0) {
          --shortCues_;
          position_ = double(point > 0 ? point - 1 : 0);
          cued_ = false;
        } else if (lateCues_ > 0) {
          --lateCues_;
          position_ = double(in_ + 5);
        } else {
          position_ = double(point);
        }
        break;
      }
      case 0x2042:
        ++autoEdits_;
        setMode(1, Playing);
        break;
      case 0x2113: setMode(lawSpeed(data[0]), data[0] ? Shuttling : Still); break;
      case 0x2123: setMode(-lawSpeed(data[0]), data[0] ? Shuttling : Still); break;
      case 0x2122: setMode(-lawSpeed(data[0]), Playing); break;
      case 0x2111: setMode(lawSpeed(data[0]), Jogging); break;
      case 0x2121: setMode(-lawSpeed(data[0]), Jogging); break;
      case 0x2431:
        setMode(0, Still);
        position_ = double(frames(data));
        cued_ = true;
        break;
      case 0x4414: in_ = frames(data); break;
      case 0x4415: out_ = frames(data); break;
      case 0x4431: preroll_ = frames(data); break;
      case 0x4020: in_ = -1; break;
      case 0x4021: out_ = -1; break;
      case 0x4040: auto_ = false; break;
      case 0x4041: auto_ = true; break;
      default: break;
    }
    return {};
  }

  void send(std::vector<uint8_t> reply, bool ack) {
    if (silences_ > 0) {
      --silences_;
      return;
    }
    if (naks_ > 0) {
      --naks_;
      reply = {0x11, 0x12, 0x00};
      ack = false;
    }
    if (ack) reply = {0x10, 0x01};
    uint8_t sum = 0;
    for (uint8_t x : reply) sum = uint8_t(sum + x);
    reply.push_back(sum);
    {
      std::lock_guard<std::mutex> g(m_);
      if (strayCount_ > 0) {
        --strayCount_;
        reply.insert(reply.begin(), size_t(strayBytes_), uint8_t(0xEE));
      }
      log_.push_back({false, reply});
    }
    size_t done = 0;
    while (done < reply.size()) {
      ssize_t w = write(master_, reply.data() + done, reply.size() - done);
      if (w <= 0) return;
      done += size_t(w);
    }
  }

  // Waits up to `ms` for a byte; -1 on stop or a closed line.
  int readByte(int ms) {
    pollfd p{master_, POLLIN, 0};
    int r = poll(&p, 1, ms);
    if (r <= 0) return -2;
    uint8_t c;
    ssize_t n = read(master_, &c, 1);
    if (n <= 0) return -2;
    return c;
  }

  // Writes to the driver's end of the line from a descriptor of its own until it takes no more
  // (under m_). Single bytes follow the large writes: the line keeps small buffers it has used
  // for a short message later, whatever it holds already. A poll of the deck's end hands on at
  // once what the line holds for the deck's reader; once that reader's buffer is full nothing
  // moves, and a write finds no room.
  void fillLine() {
    if (filler_ < 0) filler_ = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (filler_ < 0) return;
    const uint8_t bytes[1024] = {};
    for (bool took = true; took;) {
      took = false;
      while (write(filler_, bytes, sizeof bytes) > 0) took = true;
      while (write(filler_, bytes, 1) > 0) took = true;
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, 0);
    }
  }

  void run() {
    std::vector<uint8_t> msg;
    while (!stop_) {
      if (!reading_) {
        std::unique_lock<std::mutex> g(m_);
        resumed_.wait(g, [this] { return reading_ || stop_; });
        continue;
      }
      int c = readByte(20);
      if (c < 0) {
        // A pause in the middle of a message drops what arrived of it.
        msg.clear();
        continue;
      }
      msg.push_back(uint8_t(c));
      size_t length = 3 + (msg[0] & 0x0F);
      if (msg.size() < length) continue;
      uint8_t sum = 0;
      for (size_t i = 0; i + 1 < length; ++i) sum = uint8_t(sum + msg[i]);
      {
        std::lock_guard<std::mutex> g(m_);
        if (sum != msg.back()) ++badChecksums_;
        else log_.push_back({true, msg});
      }
      logged_.notify_all();
      std::vector<uint8_t> good = msg;
      msg.clear();
      if (sum != good.back()) {
        send({0x11, 0x12, 0x00}, false);
        continue;
      }
      std::vector<uint8_t> reply = handle(good);
      // A deck takes a moment to answer; a command arriving meanwhile did not wait.
      pollfd p{master_, POLLIN, 0};
      if (silences_ == 0 && poll(&p, 1, 2) > 0) ++overlaps_;
      uint16_t command = uint16_t(good[0] << 8 | good[1]);
      if (command != 0 && stopAfter_.compare_exchange_strong(command, 0)) {
        std::lock_guard<std::mutex> g(m_);
        reading_ = false;
        fillLine();
      }
      send(reply, reply.empty());
    }
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::condition_variable logged_, resumed_;
  std::atomic<uint16_t> stopAfter_{0};
  std::atomic<bool> reading_{true};
  int filler_ = -1;  // the driver's end of the line, opened by the deck to fill it
  std::vector<Message> log_;
  std::atomic<int> badChecksums_{0}, overlaps_{0};
  int strayBytes_ = 0, strayCount_ = 0;
  std::atomic<int> naks_{0}, silences_{0};
  std::atomic<bool> local_{false}, cassette_{true}, field_{false}, dropFrame_{false};
  std::atomic<bool> standby_{false}, ee_{false};
  bool auto_ = false, cued_ = false;
  std::atomic<int> autoEdits_{0};
  int rate_;
  double position_ = 0, speed_ = 0;
  int mode_ = Stopped;
  std::atomic<int64_t> in_{-1}, out_{-1};
  int64_t preroll_ = 0;
  std::atomic<int> lateCues_{0}, shortCues_{0};
  std::vector<int64_t> cueIns_;
  PeriodClock clock_;
  double periods_ = 0;
  Clock::time_point start_, stamp_ = now();
};
