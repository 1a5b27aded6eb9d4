// A simulated V-LAN controller on a pseudo-terminal: it echoes each command line, answers
// with the text, line ends and ">", keeps 31 nodes (timecode, transport, in and out points,
// code mode, variable speed, jogs), answers edit-status polls from a script, identifies with
// a chosen version and standard, and logs every line and byte it receives. On request the
// next answers are canned texts ("ERROR", "COM ERROR", ...), silence, or cut after a number
// of bytes. Given a clock of frame periods (the board's retrace counter), a node's tape moves
// while it plays, its preroll ("GP") cues to the in point less the preroll (late or one frame
// short on request), and its picture, the position stamped into it, is offered to the
// simulated video board.
//
// The driver's port reads and writes this line through VlanTestLine while a controller
// exists: a read returns as soon as the controller's answer is there, and gives 0 (the
// line's silence) at once when the controller has answered every line it was sent and
// nothing of its answer is left unread, so that no answer waits out the line's timeout.
#pragma once

#include "tests/vtr/sim_pty.h"
#include "tests/vtr/tape_stamp.h"
#include "platform/serial/serial.h"
#include "platform/vl/vl.h"
#include "vtr/vlan.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

class SimVlanController {
 public:
  struct Node {
    int h = 1, m = 0, s = 0, f = 0;
    std::string transport = "STOP";
    int inH = 0, inM = 0, inS = 0, inF = 0, outH = 0, outM = 0, outS = 0, outF = 0;
    int durH = 0, durM = 0, durS = 0, durF = 0;
    std::string codeMode = "1";
    float varSpeed = 0;
    bool dropFrame = false;  // the timecode answers take the "." form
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
    if (!OpenRawPty(&master_, &slave_, &path_)) return;
    if (pipe2(wake_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { run(); });
    Lines& l = registry();
    std::unique_lock<std::shared_mutex> g(l.m);
    l.list.push_back(this);
    VlanTestLine = &TheLine;
  }
  ~SimVlanController() {
    {
      // Waits for a read or write of the line in progress: none starts on it after this.
      Lines& l = registry();
      std::unique_lock<std::shared_mutex> g(l.m);
      l.list.erase(std::remove(l.list.begin(), l.list.end(), this), l.list.end());
    }
    stop_ = true;
    idle_.notify_all();
    if (wake_[1] >= 0) (void)!write(wake_[1], "", 1);
    if (thread_.joinable()) thread_.join();
    for (int fd : wake_)
      if (fd >= 0) close(fd);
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
    bytes_.clear();
  }
  // Every byte received since the last clearLines.
  std::string bytes() {
    std::lock_guard<std::mutex> g(m_);
    return bytes_;
  }
  // Waits until the controller has taken in and answered every byte the driver sent it.
  void settle() {
    std::unique_lock<std::mutex> g(m_);
    idle_.wait(g, [&] { return received_ >= sent_ && !busy_; });
  }
  // The silence the driver has waited out on this line, in milliseconds of the test's
  // clock: each read that found nothing more to come took the read port's VTIME.
  int silenceMs() {
    std::lock_guard<std::mutex> g(m_);
    return silenceMs_;
  }
  // Writes to the line while the exchange before them was still open (the controller had
  // not answered all it was sent, or its answer was not all read): another party's command
  // splitting an exchange.
  int overlaps() const { return overlaps_; }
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
    speed_[n - 1] = 0;
  }

  // Tape motion by a clock of frame periods, with their fraction.
  using PeriodClock = double (*)();
  void setClock(PeriodClock periods) {
    std::lock_guard<std::mutex> g(m_);
    clock_ = periods;
    if (periods) periods_ = std::floor(periods());
  }
  // The next `count` prerolls end five frames past the in point, or one frame short of the
  // preroll point, still searching.
  void lateCues(int count) { lateCues_ = count; }
  void shortCues(int count) { shortCues_ = count; }
  // The answers to the next edit-status polls ("ES"), in order; "DONE" once they are used.
  void editStatuses(std::vector<std::string> answers) {
    std::lock_guard<std::mutex> g(m_);
    editStatuses_.assign(answers.begin(), answers.end());
  }
  // The in point of every preroll, in frames.
  std::vector<int64_t> cueIns() {
    std::lock_guard<std::mutex> g(m_);
    return cueIns_;
  }
  // Node n's tape position at a retrace of the board's counter.
  int64_t positionAt(int n, int64_t retrace) {
    std::lock_guard<std::mutex> g(m_);
    advance();
    const Node& x = nodes_[n - 1];
    int64_t p = frames(x.h, x.m, x.s, x.f);
    if (clock_) p += int64_t(speed_[n - 1]) * (retrace - int64_t(periods_));
    return p < 0 ? 0 : p;
  }
  // The board's input: node n's tape position stamped into the picture.
  vl::sim::InputFrame boardInput(int n) {
    return [this, n](int64_t retrace, int width, int height, uint32_t* out) {
      const uint32_t pixel = TapeStamp(positionAt(n, retrace));
      for (int i = 0; i < width * height; ++i) out[i] = pixel;
      return true;
    };
  }

 private:
  // The controllers whose lines the port reads and writes through TheLine, by path.
  struct Lines {
    std::shared_mutex m;
    std::vector<SimVlanController*> list;
  };
  static Lines& registry() {
    static Lines l;
    return l;
  }
  // The controller on v's line, or null for a line of another peer or a process forked
  // from the controller's, which has no controller thread: its line is the real one.
  static SimVlanController* on(Lines& l, VlanStruct* v) {
    for (SimVlanController* c : l.list)
      if (c->path_ == v->device && c->pid_ == getpid()) return c;
    return nullptr;
  }
  static long lineWrite(VlanStruct* v, const char* bytes, size_t count) {
    Lines& l = registry();
    std::shared_lock<std::shared_mutex> g(l.m);
    if (SimVlanController* c = on(l, v)) return c->sent(v->wr, bytes, count);
    return long(write(v->wr, bytes, count));
  }
  static long lineRead(VlanStruct* v, char* buffer, size_t max) {
    Lines& l = registry();
    std::shared_lock<std::shared_mutex> g(l.m);
    if (SimVlanController* c = on(l, v)) return c->receive(v->rd, buffer, max);
    return long(read(v->rd, buffer, max));
  }
  static constexpr VlanLine TheLine = {lineWrite, lineRead};

  long sent(int fd, const char* bytes, size_t count) {
    {
      std::lock_guard<std::mutex> g(m_);
      if (busy_ || received_ < sent_ || delivered_ < written_) ++overlaps_;
    }
    const ssize_t n = write(fd, bytes, count);
    if (n > 0) {
      std::lock_guard<std::mutex> g(m_);
      sent_ += size_t(n);
    }
    return long(n);
  }
  // The driver's read: waits until the controller has taken in and answered all it was sent,
  // then reads what is left of the answers, or gives the silence when nothing is.
  long receive(int fd, char* buffer, size_t max) {
    std::unique_lock<std::mutex> g(m_);
    for (;;) {
      idle_.wait(g, [&] { return stop_ || (received_ >= sent_ && !busy_); });
      if (stop_) break;
      if (delivered_ >= written_) {
        termios t{};
        if (SerialHandedSettings(fd, &t)) silenceMs_ += 100 * t.c_cc[VTIME];
        return 0;
      }
      const size_t want = std::min(max, written_ - delivered_);
      g.unlock();
      // The bytes are on their way through the pseudo-terminal: they arrive long before the
      // line's timeout. Should it run out all the same (input discarded by a flush), the
      // silence is real and the rest is given up.
      const ssize_t n = read(fd, buffer, want);
      const int error = errno;
      g.lock();
      if (n > 0) {
        delivered_ += size_t(n);
        return long(n);
      }
      if (n == 0) {
        delivered_ = written_;
        return 0;
      }
      if (error != EINTR) {
        errno = error;
        return -1;
      }
    }
    g.unlock();
    return long(read(fd, buffer, max));
  }


  void run() {
    std::string line;
    while (!stop_) {
      pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(p, 2, -1) <= 0 || !(p[0].revents & POLLIN)) continue;
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      {
        std::lock_guard<std::mutex> g(m_);
        bytes_.append(buf, size_t(n));
        received_ += size_t(n);
        busy_ = true;
      }
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\r') {
          line += buf[i];
          continue;
        }
        answer(line);
        line.clear();
      }
      {
        std::lock_guard<std::mutex> g(m_);
        busy_ = false;
      }
      idle_.notify_all();
    }
  }

  static bool parseTime(const std::string& text, int* h, int* m, int* s, int* f) {
    return std::sscanf(text.c_str(), "%d:%d:%d:%d", h, m, s, f) == 4;
  }
  std::string timeText(int h, int m, int s, int f, bool dropFrame = false) const {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", h, m, s, dropFrame ? '.' : ':', f);
    return text;
  }
  int fps() const { return standard_ == 'N' ? 30 : 25; }
  int64_t frames(int h, int m, int s, int f) const { return ((int64_t(h) * 60 + m) * 60 + s) * fps() + f; }
  void place(Node& x, int64_t p) {
    x.h = x.m = x.s = x.f = 0;
    step(x, int(p));
  }
  // Moves every playing node's tape up to the clock's period.
  void advance() {
    if (!clock_) return;
    const double t = std::floor(clock_());
    const int moved = int(t - periods_);
    periods_ = t;
    if (moved == 0) return;
    for (int n = 0; n < 31; ++n)
      if (speed_[n]) step(nodes_[n], speed_[n] * moved);
  }
  void step(Node& x, int frames) {
    long t = ((long(x.h) * 60 + x.m) * 60 + x.s) * fps() + x.f + frames;
    if (t < 0) t = 0;
    x.f = int(t % fps());
    t /= fps();
    x.s = int(t % 60);
    t /= 60;
    x.m = int(t % 60);
    x.h = int(t / 60 % 24);
  }

  // The controller's own answer to a line, from its node model.
  std::string respond(const std::string& line) {
    auto arg = [&](size_t at) { return line.size() > at ? line.substr(at) : std::string(); };
    std::string cmd = line.substr(0, 2);
    // A node number after the mnemonic names another node than the current one.
    auto target = [&]() -> Node& {
      int n = line.size() > 3 ? std::atoi(arg(3).c_str()) : 0;
      return n >= 1 && n <= 31 ? nodes_[n - 1] : nodes_[current_];
    };
    advance();
    Node& nd = nodes_[current_];
    int& speed = speed_[current_];
    char text[96] = {};
    int h, m, s, f;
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
    if (cmd == "LR" || cmd == "SE") {
      Node& x = target();
      return timeText(x.h, x.m, x.s, x.f, x.dropFrame);
    }
    if (cmd == "LS") {
      Node& x = target();
      return timeText(x.h, x.m, x.s, x.f, x.dropFrame) + " " + x.transport;
    }
    if (cmd == "SR") return target().transport;
    if (cmd == "GC") return nd.codeMode;
    if (cmd == "VR") return std::to_string(int(nd.varSpeed));
    if (cmd == "RI") return timeText(nd.inH, nd.inM, nd.inS, nd.inF);
    if (cmd == "RO") return timeText(nd.outH, nd.outM, nd.outS, nd.outF);
    if (cmd == "RD") return timeText(nd.durH, nd.durM, nd.durS, nd.durF);
    if (cmd == "SI" && parseTime(arg(3), &h, &m, &s, &f)) nd.inH = h, nd.inM = m, nd.inS = s, nd.inF = f;
    if (cmd == "SO" && parseTime(arg(3), &h, &m, &s, &f)) nd.outH = h, nd.outM = m, nd.outS = s, nd.outF = f;
    if (cmd == "SD" && parseTime(arg(3), &h, &m, &s, &f)) nd.durH = h, nd.durM = m, nd.durS = s, nd.durF = f;
    if (cmd == "GT" && parseTime(arg(3), &h, &m, &s, &f)) {
      nd.h = h, nd.m = m, nd.s = s, nd.f = f;
      nd.transport = "PAUSE";
      speed = 0;
    }
    if (cmd == "PR" && parseTime(arg(3), &h, &m, &s, &f)) preroll_[current_] = frames(h, m, s, f);
    if (cmd == "GP") {
      const int64_t in = frames(nd.inH, nd.inM, nd.inS, nd.inF);
      const int64_t point = std::max<int64_t>(0, in - preroll_[current_]);
      cueIns_.push_back(in);
      speed = 0;
      nd.transport = "PAUSE";
      if (shortCues_ > 0) {
        --shortCues_;
        place(nd, point > 0 ? point - 1 : 0);
        nd.transport = "SEARCHING";
      } else if (lateCues_ > 0) {
        --lateCues_;
        place(nd, in + 5);
      } else {
        place(nd, point);
      }
    }
    if (cmd == "CL") nd.inH = nd.inM = nd.inS = nd.inF = nd.outH = nd.outM = nd.outS = nd.outF = 0;
    if (cmd == "SH") {
      nd.transport = std::atoi(arg(3).c_str()) == 0 ? "PAUSE" : "SHUTTLING";
      speed = 0;
    }
    if (cmd == "VP") {
      nd.transport = "VAR PLAY";
      nd.varSpeed = float(std::atoi(arg(3).c_str()));
    }
    if (cmd == "VS") {
      step(nd, std::atoi(arg(3).c_str()) < 0 ? -1 : 1);
      nd.transport = "STICK";
    }
    if (cmd == "PY") {
      nd.transport = "PLAY";
      speed = 1;
    }
    if (cmd == "ST") {
      nd.transport = "STOP";
      speed = 0;
    }
    if (cmd == "JF" || cmd == "JR") step(nd, cmd == "JF" ? 1 : -1);
    if (cmd == "ES") {
      if (editStatuses_.empty()) return "DONE";
      const std::string status = editStatuses_.front();
      editStatuses_.pop_front();
      return status;
    }
    if (cmd == "FF") nd.transport = "FAST FORWARD";
    if (cmd == "RW") nd.transport = "REWIND";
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
    size_t echo = haveCanned && reply.raw ? 0 : std::min(out.size(), line.size() + 1);
    send(out.data(), echo);
    send(out.data() + echo, out.size() - echo);
  }
  void send(const char* bytes, size_t count) {
    if (count == 0) return;
    const ssize_t n = write(master_, bytes, count);
    std::lock_guard<std::mutex> g(m_);
    if (n > 0) written_ += size_t(n);
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  const pid_t pid_ = getpid();
  int version_;
  char standard_;
  std::thread thread_;
  int wake_[2] = {-1, -1};  // ends the controller's wait for a line
  std::atomic<bool> stop_{false};
  std::atomic<int> overlaps_{0};
  std::mutex m_;
  // Bytes of the line: sent by the driver, taken in by the controller, written by it in
  // answer and read by the driver; busy while the controller answers what it took in.
  std::condition_variable idle_;
  size_t sent_ = 0, received_ = 0, written_ = 0, delivered_ = 0;
  bool busy_ = false;
  int silenceMs_ = 0;
  std::vector<std::string> lines_;
  std::string bytes_;
  std::deque<Canned> canned_;
  Node nodes_[31];
  int speed_[31] = {};
  int64_t preroll_[31] = {};
  int current_ = 0;
  PeriodClock clock_ = nullptr;
  double periods_ = 0;
  std::atomic<int> lateCues_{0}, shortCues_{0};
  std::vector<int64_t> cueIns_;
  std::deque<std::string> editStatuses_;
};
