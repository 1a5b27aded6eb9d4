#include "tests/support/test_tmp.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The folder is made once per test process and handed to its children through the
// environment, so a death test's child (forked or started anew) writes where its parent reads.
const char* zelkoTestTmp() {
  static const std::string dir = [] {
    if (const char* inherited = std::getenv("ZELKO_TEST_TMP_DIR")) return std::string(inherited);
    std::string d = std::string(ZELKO_TEST_TMP_BASE) + "/" + std::to_string(getpid());
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    setenv("ZELKO_TEST_TMP_DIR", d.c_str(), 1);
    return d;
  }();
  return dir.c_str();
}
