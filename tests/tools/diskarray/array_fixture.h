// Shared set-up of the disk-array tool tests: a private array directory that the driver
// finds through ZELKO_VRX_DIR, its array.cfg written by the test.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// What a tool run left: its exit status (-1 when it did not exit) and its two outputs.
struct ToolRun {
  int status;
  std::string out, err;
};

// Runs the program at `exe` with `args` (no shell), its outputs into files of `dir`. The child
// first sets the variables of `env` and, when openFiles > 0, that limit on its descriptors.
inline ToolRun RunTool(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
                       const std::vector<std::pair<std::string, std::string>>& env = {}, rlim_t openFiles = 0) {
  std::vector<std::string> argv{exe.substr(exe.rfind('/') + 1)};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out = dir + "/tool.out", err = dir + "/tool.err";
  pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    close(o);
    close(e);
    if (openFiles > 0) {
      rlimit limit{openFiles, openFiles};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<char*> v;
    for (auto& a : argv) v.push_back(a.data());
    v.push_back(nullptr);
    execv(exe.c_str(), v.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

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
