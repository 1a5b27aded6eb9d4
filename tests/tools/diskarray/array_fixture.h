// Shared set-up of the disk-array tool tests: a private array directory that the driver
// finds through ZELKO_VRX_DIR, its array.cfg written by the test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ArrayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    dir = std::string(ZELKO_TEST_TMP) + "/array" + std::to_string(getpid()) + "_" + std::to_string(n++);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("ZELKO_VRX_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZELKO_VRX_DIR");
    std::filesystem::remove_all(dir);
  }
  void writeArray(const std::string& text) const { std::ofstream(dir + "/array.cfg") << text; }
  std::string readFile(const std::string& name) const {
    std::ifstream in(dir + "/" + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string dir;
};
