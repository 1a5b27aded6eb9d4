#include "tests/fuzz/fuzz.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELKO_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZELKO_FUZZ_ASAN 1
#endif
#ifdef ZELKO_FUZZ_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

constexpr int ChildSanitizerStatus = 97;

std::string scratch() {
  static const std::string dir = [] {
    const char* base = getenv("TMPDIR");
    std::string d = std::string(base && *base ? base : "/tmp") + "/zelko-fuzz-" +
                    std::to_string(getpid());
    // Process numbers come round again: what an earlier process of the same number left
    // there (a folder where this one writes a file) goes first.
    std::error_code ignored;
    std::filesystem::remove_all(d, ignored);
    if (mkdir(d.c_str(), 0700) != 0) FuzzFail("no scratch folder");
    return d;
  }();
  // Gone when the fuzzer ends. Registered once the path is made, so it runs before the path's
  // destructor; a child of FuzzInChild leaves by _exit and keeps the folder to its parent.
  static const bool removedAtExit = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(scratch(), ignored);
  }) == 0;
  (void)removedAtExit;
  return dir;
}

}  // namespace

std::string FuzzFile(const uint8_t* data, size_t size, const char* name) {
  std::string path = scratch() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  if (!out) FuzzFail("cannot write the scratch file");
  return path;
}

std::string FuzzText(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size).c_str();
}

void FuzzInChild(void (*body)(const uint8_t*, size_t), const uint8_t* data, size_t size) {
  // The children write into their parent's folder: one they made would outlive them.
  scratch();
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) FuzzFail("fork failed");
  if (pid == 0) {
#ifdef ZELKO_FUZZ_ASAN
    __sanitizer_set_death_callback([] { _exit(ChildSanitizerStatus); });
#endif
    // Registered after the fuzzer's own exit handler, so it runs first: the reader's exit is
    // the end it means, not a fault of the target.
    atexit([] { _exit(0); });
    body(data, size);
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) FuzzFail("waitpid failed");
  if (WIFSIGNALED(status)) FuzzFail("the reader died of a signal");
  if (WEXITSTATUS(status) == ChildSanitizerStatus) FuzzFail("a sanitizer report in the reader");
}

std::string FuzzWritten(const std::function<void(FILE*)>& write) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buffer, &size);
  if (!f) FuzzFail("no memory stream");
  write(f);
  std::fclose(f);
  std::string s(buffer, size);
  std::free(buffer);
  return s;
}

std::string FuzzReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FuzzWithoutDates(std::string text) {
  static const std::string Date = "CreationDate";
  for (size_t at = text.find(Date); at != std::string::npos; at = text.find(Date, at + Date.size())) {
    const size_t end = text.find('\n', at);
    text.erase(at + Date.size(), (end == std::string::npos ? text.size() : end) - at - Date.size());
  }
  return text;
}

void FuzzSame(const std::string& a, const std::string& b, const char* what) {
  if (a == b) return;
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t end = at == 0 ? std::string::npos : a.rfind('\n', at - 1);
  const size_t line = end == std::string::npos ? 0 : end + 1;
  std::fprintf(stderr, "first:  %s\nsecond: %s\n", a.substr(line, a.find('\n', at) - line).c_str(),
               b.substr(line, b.find('\n', at) - line).c_str());
  FuzzFail(what);
}

void FuzzFail(const char* what) {
  fprintf(stderr, "fuzz: %s\n", what);
  abort();
}
