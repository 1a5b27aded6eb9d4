// The line of a simulated serial peer: a pseudo-terminal whose slave end the driver opens by
// its path, set raw so that no line discipline echoes or edits the bytes.
#pragma once

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

inline bool OpenRawPty(int* master, int* slave, std::string* path) {
  char name[256] = {};
  if (openpty(master, slave, name, nullptr, nullptr) != 0) return false;
  *path = name;
  termios t{};
  tcgetattr(*slave, &t);
  cfmakeraw(&t);
  tcsetattr(*slave, TCSANOW, &t);
  return true;
}

// Waits until everything a driver wrote to the slave end has come out of the master: a
// mark written to the slave after it comes out after it, and the simulator's reader takes
// the mark out of what it hands on (the bytes read while a mark is due are held until it
// is whole). Used only while the driver is idle.
class PtySync {
 public:
  // Writes the mark to the slave end and waits until the reader has had it (false after
  // five seconds, or when the line takes no mark).
  bool sync(int slave) {
    {
      std::lock_guard<std::mutex> g(m_);
      due_ = true;
    }
    if (slave < 0 || write(slave, Mark, sizeof Mark - 1) != ssize_t(sizeof Mark - 1)) {
      std::lock_guard<std::mutex> g(m_);
      due_ = false;
      return false;
    }
    std::unique_lock<std::mutex> g(m_);
    return taken_.wait_for(g, std::chrono::seconds(5), [this] { return !due_; });
  }
  // The bytes of a read from the master to hand on: all of them when no mark is due, none
  // until the mark is whole, then those around it. The waiting sync returns only at the
  // reader's handed(), once those bytes are in its log.
  std::string take(const void* data, size_t n) {
    std::string bytes(static_cast<const char*>(data), n);
    std::lock_guard<std::mutex> g(m_);
    if (!due_ || found_) return bytes;
    held_ += bytes;
    const size_t at = held_.find(Mark, 0, sizeof Mark - 1);
    if (at == std::string::npos) return {};
    bytes = held_.erase(at, sizeof Mark - 1);
    held_.clear();
    found_ = true;
    return bytes;
  }
  // Called by the reader after it has logged what take() gave it.
  void handed() {
    std::lock_guard<std::mutex> g(m_);
    if (!found_) return;
    found_ = false;
    due_ = false;
    taken_.notify_all();
  }

 private:
  static constexpr char Mark[] = "\xFF\xFEzelko-sync\xFE\xFF";
  std::mutex m_;
  std::condition_variable taken_;
  bool due_ = false;
  bool found_ = false;  // the mark came in; the reader has not yet logged the bytes around it
  std::string held_;
};
