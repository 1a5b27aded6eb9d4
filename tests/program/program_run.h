// Runs of the real zelko for end-to-end tests: headless (off-screen drawing, no DISPLAY),
// on a fresh copy of the default home in a folder of the test's own, driven by a replay
// script as a user would drive it.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/png.h"

namespace program_run {

namespace fs = std::filesystem;

// Leaves through the exit hot key: Shift held, Insert pressed.
inline const std::string ExitHotKey = "press LEFTSHIFTKEY\npress INSERTKEY\nidle\n";

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A click on screen pixel (x, y): each change is followed by "idle", so that the program
// sees the press before the release.
inline std::string Click(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) +
         "\npress LEFTMOUSE\nidle\nrelease LEFTMOUSE\nidle\n";
}

// A press held over a few polls at screen pixel (x, y), then released: a numeric field
// polls the pen until the release, and opens its keypad.
inline std::string Tap(int x, int y) {
  const std::string at = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  std::string s = at + "press LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) s += at;
  return s + "release LEFTMOUSE\nidle\n";
}

// The default partition changed on the frame-store set-up page to film frames of 2048 x 1556, larger than the screen; applying the change
// ends the program, whose next start finds the frames tiled.
inline std::string FilmPartition() {
  return Click(1160, 40) + Click(420, 40) + Click(140, 136) + Tap(140, 385) + "key 2048\\r\nidle\n" + Tap(350, 385) +
         "key 1556\\r\nidle\n" + Click(970, 453) + Click(640, 40);
}

// How many pixels of the screenshot differ by more than 16 in a component from the golden
// picture tests/shell/data/<golden> (ZELKO_UPDATE_GOLDEN=1 takes the new picture: look at it
// first); the largest count when the sizes differ or a picture cannot be read.
inline size_t GoldenDiffer(const fs::path& shot, const std::string& golden) {
  const fs::path want = fs::path(ZELKO_SOURCE_DIR) / "tests/shell/data" / golden;
  if (getenv("ZELKO_UPDATE_GOLDEN")) fs::copy_file(shot, want, fs::copy_options::overwrite_existing);
  int w = 0, h = 0, gw = 0, gh = 0;
  std::vector<uint8_t> got, ref;
  if (!ReadPngRgba(shot.string(), &got, &w, &h) || !ReadPngRgba(want.string(), &ref, &gw, &gh) || w != gw ||
      h != gh)
    return size_t(-1);
  size_t differ = 0;
  for (size_t i = 0; i < got.size(); i += 4)
    for (int c = 0; c < 3; c++)
      if (std::abs(int(got[i + c]) - int(ref[i + c])) > 16) {
        differ++;
        break;
      }
  return differ;
}

// Two screenshots of one size, RGBA rows from the top; `at` is the offset of screen pixel
// (x, y), y counted from the bottom as replay coordinates are.
struct ShotPair {
  std::vector<uint8_t> before, after;
  int w = 0, h = 0;
  size_t at(int x, int y) const { return (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4; }
};

// Reads both screenshots into `shots`; a failure names the one not read, or the sizes.
inline ::testing::AssertionResult ReadShotPair(const fs::path& before, const fs::path& after, ShotPair& shots) {
  int w = 0, h = 0;
  if (!ReadPngRgba(before.string(), &shots.before, &shots.w, &shots.h))
    return ::testing::AssertionFailure() << "cannot read " << before;
  if (!ReadPngRgba(after.string(), &shots.after, &w, &h)) return ::testing::AssertionFailure() << "cannot read " << after;
  if (w != shots.w || h != shots.h)
    return ::testing::AssertionFailure() << "sizes differ: " << shots.w << " x " << shots.h << ", " << w << " x " << h;
  return ::testing::AssertionSuccess();
}

// The pixels of a screenshot's message box where the shipped menus place it (x 40 to 840,
// 30 high, 20 above the bottom) brighter than its panel: the letters of a message; those
// from x0 up to x1 alone.
inline size_t MessageLetters(const fs::path& shot, int x0 = 40, int x1 = 840) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  EXPECT_TRUE(ReadPngRgba(shot.string(), &px, &w, &h));
  size_t n = 0;
  for (int y = h - 50; y >= 0 && y < h - 20; y++)
    for (int x = x0; x < x1 && x < w; x++) {
      const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      if (p[0] > 160 && p[1] > 160 && p[2] > 160) n++;
    }
  return n;
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(ZELKO_TEST_TMP) / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    home_ = dir_ / "home";
    fs::copy(fs::path(ZELKO_SOURCE_DIR) / "home", home_, fs::copy_options::recursive);
  }

  // The menus of the main program's own rows take the place of the shipped shell menus.
  void UseProgramMenus() {
    fs::copy_file(fs::path(ZELKO_SOURCE_DIR) / "tests/shell/data/program.shell",
                  home_ / "menu/default.shell", fs::copy_options::overwrite_existing);
  }

  // Runs zelko with `args`; `script` (empty: none) becomes ZELKO_EVENTS; ZELKO_HOME is set
  // unless `withHome` is false.
  Outcome Start(const std::vector<std::string>& args, const std::string& script,
            bool withHome = true) {
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
      std::string v = *e;
      for (const char* drop : {"DISPLAY=", "ZELKO_HOME=", "ZELKO_EVENTS=", "ZELKO_CONFIG=",
                               "ZELKO_MENU=", "LSAN_OPTIONS=", "ZELKO_ARENA_DIR="})
        if (v.rfind(drop, 0) == 0) v.clear();
      if (!v.empty()) env.push_back(v);
    }
    const char* lsan = getenv("LSAN_OPTIONS");
    env.push_back(std::string("LSAN_OPTIONS=") +
                  (lsan ? std::string(lsan)
                        : "suppressions=" + std::string(ZELKO_SOURCE_DIR) + "/.ci/lsan.supp:print_suppressions=0"));
    if (withHome) env.push_back("ZELKO_HOME=" + home_.string());
    // The frame store's arena files are the test's own: a run that ends without closing the
    // store leaves its file where the next start of the same volume finds it, and /run/zelko
    // would keep one for every such run of every test.
    env.push_back("ZELKO_ARENA_DIR=" + (dir_ / "run").string());
    // The home's frame-store volume is made on first use, as ./run does: a sparse file that
    // this start initialises (-v, answered Y twice).
    std::vector<std::string> first;
    std::string answers;
    if (withHome && !fs::exists(home_ / "volume/zelko0")) {
      fs::create_directories(home_ / "volume");
      std::ofstream(home_ / "volume/zelko0").close();
      fs::resize_file(home_ / "volume/zelko0", uintmax_t(4096) << 20);
      first = {"-v"};
      answers = "press YKEY\nrelease YKEY\npress YKEY\nrelease YKEY\n";
    }
    if (!script.empty()) {
      WriteFile(dir_ / "events", answers + script);
      env.push_back("ZELKO_EVENTS=" + (dir_ / "events").string());
    }
    std::vector<std::string> argv = {std::string(ZELKO_BINARY_DIR) + "/zelko"};
    argv.insert(argv.end(), first.begin(), first.end());
    argv.insert(argv.end(), args.begin(), args.end());

    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    // Everything the child needs is made before the fork: a thread of the test (a simulated
    // device's) may hold the allocator's lock at that moment, and the child, which has no such
    // thread, would wait for it for ever. The child only makes system calls.
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    for (auto& s : env) e.push_back(s.data());
    a.push_back(nullptr);
    e.push_back(nullptr);
    const std::string outPath = out.string(), errPath = err.string(), dirPath = dir_.string();
    pid_t pid = fork();
    if (pid == 0) {
      const int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      const int r = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (o < 0 || r < 0 || dup2(o, STDOUT_FILENO) < 0 || dup2(r, STDERR_FILENO) < 0) _exit(126);
      if (chdir(dirPath.c_str()) != 0) _exit(125);
      execve(a[0], a.data(), e.data());
      _exit(127);
    }
    Outcome run;
    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      pid_t done = waitpid(pid, &wstatus, WNOHANG);
      if (done == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        ADD_FAILURE() << "zelko did not end";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
  }

  std::string Log() { return ReadFile(home_ / ".log"); }

  fs::path dir_, home_;
};

}  // namespace program_run

using program_run::Click;
using program_run::ExitHotKey;
using program_run::MessageLetters;
using program_run::Outcome;
using program_run::ProgramRun;
using program_run::ReadFile;
using program_run::WriteFile;
