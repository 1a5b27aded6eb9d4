// The monitor-setting program: "setmon -n -g NAME" sets the display timing NAME without
// asking (-n) on the graphics screen (-g). The graphics layer takes the timing from the
// file named by ZELKO_SETMON_STATE; when ZELKO_SETMON_LOG is set the program also appends
// its arguments there, each ended by a NUL, the call ended by a newline.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Opens a file of the caller's without following a symbolic link.
int openOwn(const char* path, int flags) {
  return open(path, flags | O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* log = std::getenv("ZELKO_SETMON_LOG"); log && *log) {
    int fd = openOwn(log, O_APPEND);
    if (fd >= 0) {
      std::string rec;
      for (int i = 1; i < argc; ++i) rec.append(argv[i], std::strlen(argv[i]) + 1);
      rec += '\n';
      writeAll(fd, rec.data(), rec.size());
      close(fd);
    }
  }
  const char* name = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-n") == 0) continue;
    if (std::strcmp(argv[i], "-g") == 0 && i + 1 < argc) {
      name = argv[++i];
      continue;
    }
    std::fprintf(stderr, "setmon: unknown argument \"%s\"\n", argv[i]);
    return 2;
  }
  if (!name || !*name) {
    std::fprintf(stderr, "usage: setmon -n -g timing\n");
    return 2;
  }
  const char* state = std::getenv("ZELKO_SETMON_STATE");
  if (state && *state) {
    // Each setting is a file of its own, renamed over the state: the graphics layer tells a
    // new setting from the one it read even when the timing is the same.
    const std::string fresh = std::string(state) + ".new";
    int fd = openOwn(fresh.c_str(), O_TRUNC);
    if (fd < 0) {
      std::perror(fresh.c_str());
      return 1;
    }
    std::string line = std::string(name) + "\n";
    bool ok = writeAll(fd, line.data(), line.size());
    if (close(fd) != 0 || !ok || std::rename(fresh.c_str(), state) != 0) {
      unlink(fresh.c_str());
      return 1;
    }
  }
  return 0;
}
