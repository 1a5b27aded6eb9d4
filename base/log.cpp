#include "base/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

#include "base/error.h"
#include "base/home.h"
#include "base/library_path.h"

char LogFileName[LogBufferSize] = {};
FILE* LogFd = nullptr;
int32_t LogActive = 1;
int32_t LogInitalise = 1;
time_t (*LogClock)() = [] { return time(nullptr); };

namespace {

char Pending[LogBufferSize];
char LastLine[LogBufferSize];
int32_t RepeatCount = 0;
std::mutex LogLock;  // LogFd, the line being put together and the repeat count

const char* nowText() {
  time_t now = LogClock();
  return ctime(&now);
}

}  // namespace

FILE* LogOpenFile(const char* path, bool truncate) {
  int fd = LibraryCreateOwned(path, !truncate);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, truncate ? "w+" : "a+");
  if (!file) {
    int code = errno;
    close(fd);
    errno = code;
  }
  return file;
}

void LogInit() {
  if (!LogActive) return;
  std::string path = std::string(BaseDirectory) + "/.log";
  if (path.size() >= sizeof LogFileName) {
    errno = ENAMETOOLONG;
    ErrorUnixFatal("%s", path.c_str());
  }
  memcpy(LogFileName, path.c_str(), path.size() + 1);
  FILE* file = LogOpenFile(LogFileName, LogInitalise != 0);
  if (!file) ErrorUnixFatal("%s", LogFileName);
  {
    // Background children may be logging while the hot key turns the log on again.
    std::lock_guard<std::mutex> hold(LogLock);
    LogFd = file;
    LogInitalise = 0;
  }
  // Title, version and notice in one call: a child's line cannot end up inside the entry.
  char version[64];
  snprintf(version, sizeof version, ProgramVersion, ProgramVersionNumber);
  Log("%s%s\n%s\n\n", ProgramTitle, version, ProgramNotice);
  Log("LOG START at %s\n", nowText());
}

void LogUnInit() {
  if (!LogFd) return;
  Log("\nLOG END at %s\n\n", nowText());
  Log("\n");
  std::lock_guard<std::mutex> hold(LogLock);
  fclose(LogFd);
  LogFd = nullptr;
}

void Log(const char* format, ...) {
  // Background children log beside the main program: one line is put together at a time.
  std::lock_guard<std::mutex> hold(LogLock);
  if (!LogFd) return;
  size_t used = strlen(Pending);
  va_list ap;
  va_start(ap, format);
  int wanted = vsnprintf(Pending + used, sizeof Pending - used, format, ap);
  va_end(ap);
  // Text beyond the buffer is dropped; a line that overflowed is ended here, so that
  // the log does not stay stuck on a line that can never receive its newline.
  if (wanted > 0 && used + size_t(wanted) >= sizeof Pending && !strchr(Pending, '\n'))
    Pending[sizeof Pending - 2] = '\n';
  if (!strchr(Pending, '\n')) return;

  if (strcmp(Pending, LastLine) == 0) {
    ++RepeatCount;
  } else {
    if (RepeatCount != 0) fprintf(LogFd, "\tLast line repeated %d times\n", RepeatCount + 1);
    if (strcmp(Pending, "\n") == 0) {
      fputs("\n", LogFd);
    } else {
      time_t now = LogClock();
      struct tm local;
      localtime_r(&now, &local);
      char stamp[64];
      strftime(stamp, sizeof stamp, "%m %d %T", &local);
      fprintf(LogFd, "%s\t%s", stamp, Pending);
    }
    fflush(LogFd);
    memcpy(LastLine, Pending, sizeof LastLine);
    RepeatCount = 0;
  }
  Pending[0] = 0;
}
