#include "tests/support/test_tmp.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

const char* zelkoSourceDir() { return ZELKO_SOURCE_DIR_VALUE; }
const char* zelkoBinaryDir() { return ZELKO_BINARY_DIR_VALUE; }

const char* zelkoSourcePath(const char* relative) {
  static std::mutex lock;
  static std::set<std::string> paths;  // nodes never move: the pointers stay valid
  std::lock_guard<std::mutex> hold(lock);
  return paths.insert(std::string(ZELKO_SOURCE_DIR_VALUE) + relative).first->c_str();
}

namespace {
bool made = false;
}  // namespace

bool zelkoTestTmpMade() { return made; }

// The folder is made once per test process, below the build tree's test-tmp/<executable>,
// and handed to its children through the environment, so a death test's child (forked or
// started anew) writes where its parent reads.
const char* zelkoTestTmp() {
  static const std::string dir = [] {
    if (const char* inherited = std::getenv("ZELKO_TEST_TMP_DIR")) return std::string(inherited);
    std::error_code error;
    std::string exe = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    if (exe.empty()) exe = "test";
    std::string d = std::string(ZELKO_BINARY_DIR_VALUE) + "/test-tmp/" + exe + "/" + std::to_string(getpid());
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    made = true;
    setenv("ZELKO_TEST_TMP_DIR", d.c_str(), 1);
    return d;
  }();
  return dir.c_str();
}
