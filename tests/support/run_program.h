// Running an outside program from a test: an argument vector, no shell.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Runs args[0] (a full path) with its standard error written to `log`, which is read back into
// `errors` when given. Returns the exit status, or -1 when the program did not exit.
inline int RunProgram(const std::vector<std::string>& args, const std::string& log,
                      std::string* errors = nullptr) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) dup2(fd, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (errors) {
    std::ifstream in(log);
    *errors = std::string((std::istreambuf_iterator<char>(in)), {});
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
