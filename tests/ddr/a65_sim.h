// A simulated A65 or A66 text recorder on a pseudo-terminal: it takes commands ended by
// "\r" (an armed command's text waits in the line until its "\r" comes), keeps its position
// ("goto N" sets it, "jog N" moves it), and answers "where" with a text field and a number
// field, each ended by "\r"; or with the test's own bytes, or not at all. Every byte it
// receives is logged. ttyPath gives the line a name containing "/dev/tty", as the driver
// needs to take an A66 port for a serial line.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/vtr/sim_pty.h"

class SimA65 {
 public:
  SimA65() {
    if (OpenRawPty(&master_, &slave_, &path_)) thread_ = std::thread([this] { run(); });
  }
  ~SimA65() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  SimA65(const SimA65&) = delete;
  SimA65& operator=(const SimA65&) = delete;

  const std::string& path() const { return path_; }
  // A link to the line at folder/dev/tty<name>.
  std::string ttyPath(const std::string& folder, const std::string& name = "A66") const {
    const std::filesystem::path dev = std::filesystem::path(folder) / "dev";
    std::filesystem::create_directories(dev);
    const std::filesystem::path link = dev / ("tty" + name);
    std::filesystem::remove(link);
    std::filesystem::create_symlink(path_, link);
    return link.string();
  }

  std::string bytes() {
    std::lock_guard<std::mutex> g(m_);
    return bytes_;
  }
  // The commands received whole, without their "\r".
  std::vector<std::string> commands() {
    std::lock_guard<std::mutex> g(m_);
    return commands_;
  }
  void clearLog() {
    std::lock_guard<std::mutex> g(m_);
    bytes_.clear();
    commands_.clear();
  }
  int32_t frame() {
    std::lock_guard<std::mutex> g(m_);
    return frame_;
  }
  void setFrame(int32_t f) {
    std::lock_guard<std::mutex> g(m_);
    frame_ = f;
  }
  // The text field of the answer to "where" (the number field is the position).
  void whereText(const std::string& t) {
    std::lock_guard<std::mutex> g(m_);
    text_ = t;
  }
  // The next answer to "where", byte for byte.
  void whereReply(const std::string& raw) {
    std::lock_guard<std::mutex> g(m_);
    reply_ = raw;
    scripted_ = true;
  }
  // "where" gets no answer.
  void silence(bool s) { silent_ = s; }
  // Answers to "where" written so far.
  int answered() const { return answered_; }
  // Closes the simulator's own hold on the line, so that it sees the driver close it.
  void releaseLine() {
    std::lock_guard<std::mutex> g(m_);
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
  }
  bool hungUp() const { return hungUp_; }

  // Waits until the log holds `count` bytes (false after two seconds).
  bool waitBytes(size_t count) {
    for (int i = 0; i < 200; ++i) {
      {
        std::lock_guard<std::mutex> g(m_);
        if (bytes_.size() >= count) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Waits until `count` answers have been written (false after two seconds).
  bool waitAnswered(int count) {
    for (int i = 0; i < 200 && answered_ < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return answered_ >= count;
  }

 private:
  // The answer to one command ("" for none).
  std::string answer(const std::string& c) {
    const auto number = [&](size_t at) { return int32_t(std::strtol(c.c_str() + at, nullptr, 10)); };
    if (c.rfind("goto ", 0) == 0) frame_ = number(5);
    else if (c.rfind("jog ", 0) == 0) frame_ += number(4);
    if (c != "where" || silent_) return "";
    if (scripted_) {
      scripted_ = false;
      return reply_;
    }
    return text_ + "\r" + std::to_string(frame_) + "\r";
  }

  void run() {
    std::string pending;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      char buf[256];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) {
        if (!bytes_.empty()) hungUp_ = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      std::lock_guard<std::mutex> g(m_);
      bytes_.append(buf, size_t(n));
      pending.append(buf, size_t(n));
      for (size_t end; (end = pending.find('\r')) != std::string::npos;) {
        const std::string c = pending.substr(0, end);
        pending.erase(0, end + 1);
        commands_.push_back(c);
        const std::string r = answer(c);
        if (!r.empty() && write(master_, r.data(), r.size()) == ssize_t(r.size())) ++answered_;
      }
    }
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  std::thread thread_;
  std::atomic<bool> stop_{false}, silent_{false}, hungUp_{false};
  std::atomic<int> answered_{0};
  std::mutex m_;
  std::string bytes_;
  std::vector<std::string> commands_;
  std::string text_ = "Frame", reply_;
  bool scripted_ = false;
  int32_t frame_ = 0;
};
