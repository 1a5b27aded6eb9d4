#include "tools/clip/clipTransfer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/bytes/bigendian.h"

extern char** environ;

namespace cliptools {

void EncodeSgiHeader(uint8_t* h, int width, int height) {
  std::memset(h, 0, SgiHeaderSize);
  be::put16(h, SgiMagic);
  be::put16(h + 2, 1);  // verbatim storage, 1 byte a channel
  be::put16(h + 4, 3);
  be::put16(h + 6, uint16_t(width));
  be::put16(h + 8, uint16_t(height));
  be::put16(h + 10, 3);
  be::put32(h + 12, 0);
  be::put32(h + 16, 255);
  std::memcpy(h + 24, "no name", 7);
}

const char* CheckSgiHeader(const uint8_t* h, int width, int height) {
  if (be::get16(h) != SgiMagic) return "bad magic for SGI file\n";
  if (be::get16(h + 2) != 1) return "bad type for SGI file\n";
  if (be::get16(h + 6) != width) return "width mismatch\n";
  if (be::get16(h + 8) != height) return "height mismatch\n";
  if (be::get16(h + 10) != 3) return "image depth not 3\n";
  return nullptr;
}

void ChannelFromRow(const uint8_t* row, int width, int channel, uint8_t* out) {
  for (int x = 0; x < width; ++x) out[x] = row[3 * x + 2 - channel];
}
void ChannelIntoRow(const uint8_t* in, int width, int channel, uint8_t* row) {
  for (int x = 0; x < width; ++x) row[3 * x + 2 - channel] = in[x];
}

bool FrameHoldsRows(int32_t width, int32_t height, int32_t bytes) {
  if (width > 0 && height > 0 && bytes > 0 && uint64_t(width) * uint64_t(height) * 3 <= uint64_t(bytes)) return true;
  std::fprintf(stderr, "Frames of %d bytes hold no %d x %d picture of 3 bytes a pixel.\n", int(bytes), int(width),
               int(height));
  return false;
}

bool ValidFrameTemplate(const char* format) {
  if (!format) return false;
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    // The file name goes to the copy peer in a line of its own: a newline would end that line
    // early and start another of the name's making.
    if (*p == '\n') return false;
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    ++p;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p != 'd' && *p != 'i') return false;
    ++conversions;
  }
  return conversions == 1;
}

bool FormatFrame(const char* format, int32_t n, char* out, size_t size) {
  if (!ValidFrameTemplate(format) || size == 0) return false;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int length = std::snprintf(out, size, format, int(n));
#pragma GCC diagnostic pop
  return length >= 0 && size_t(length) < size;
}

bool ParseFrameNumber(const char* text, int32_t& out, int32_t lowest) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != 0 || v < long(lowest) || v > long(INT32_MAX) - 1) return false;
  out = int32_t(v);
  return true;
}

DestinationError ParseDestination(const char* text, Destination& out) {
  const char* colon = text ? std::strchr(text, ':') : nullptr;
  if (!colon) return DestinationError::NoHost;
  const char* slash = std::strrchr(colon + 1, '/');
  if (!slash) return DestinationError::NoPath;
  out.host.assign(text, size_t(colon - text));
  out.path = colon + 1;
  out.file = slash + 1;
  return DestinationError::None;
}

std::string ShellQuote(const std::string& text) {
  std::string q = "'";
  for (char c : text) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

bool StartRemoteCopy(const std::string& host, const char* mode, const std::string& path, RemoteCopy& copy) {
  int to[2], from[2];
  if (pipe(to) != 0) return false;
  if (pipe(from) != 0) {
    close(to[0]);
    close(to[1]);
    return false;
  }
  const std::string command = std::string("scp ") + mode + " -- " + ShellQuote(path);
  std::vector<std::string> args = {"ssh", "-o", "BatchMode=yes", "--", host, command};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from[1], 1);
  for (int fd : {to[0], to[1], from[0], from[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "ssh", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(to[0]);
  close(from[1]);
  if (spawned != 0) {
    close(to[1]);
    close(from[0]);
    return false;
  }
  copy.pid = pid;
  copy.toPeer = to[1];
  copy.fromPeer = from[0];
  return true;
}

bool FinishRemoteCopy(RemoteCopy& copy) {
  if (copy.toPeer >= 0) close(copy.toPeer);
  if (copy.fromPeer >= 0) close(copy.fromPeer);
  copy.toPeer = copy.fromPeer = -1;
  if (copy.pid < 0) return false;
  int status = 0;
  pid_t r;
  do r = waitpid(copy.pid, &status, 0);
  while (r < 0 && errno == EINTR);
  copy.pid = -1;
  return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

void ReportWriteFailure(const char* message, FILE* lost) {
  if (errno == EPIPE) std::fprintf(lost, "lost connection!!\n");
  else std::fprintf(stderr, "%s", message);
}

ssize_t ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<uint8_t*>(data);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += size_t(n);
  }
  return ssize_t(got);
}

namespace {
volatile std::sig_atomic_t stopSignal = 0;
void noteStop(int signal) { stopSignal = signal; }
}  // namespace

void StopOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old = {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction stop = {};
    stop.sa_handler = noteStop;
    sigemptyset(&stop.sa_mask);
    // Not restarted: a pause ends at the signal.
    stop.sa_flags = SA_RESETHAND;
    sigaction(signal, &stop, nullptr);
  }
}

bool StopRequested() { return stopSignal != 0; }

void Nap(unsigned seconds) {
  const char* env = std::getenv("ZELKO_CLIP_NAP");
  if ((env && std::strcmp(env, "0") == 0) || StopRequested()) return;
  sleep(seconds);
}

}  // namespace cliptools

#include <getopt.h>

namespace cliptools {

bool ParseToolArguments(int argc, char** argv, ToolArguments& out, int32_t lowest) {
  optind = 1;
  opterr = 1;
  int c;
  while ((c = getopt(argc, argv, "v")) != -1) {
    if (c != 'v') return false;
    out.verbose = true;
  }
  const int n = argc - optind;
  if (n < 2) return false;
  out.clip = argv[optind];
  out.destination = argv[optind + 1];
  FrameRange range;
  if (!ParseFrameRange(argv + optind + 2, n - 2, range, lowest)) return false;
  out.start = range.start;
  out.end = range.end;
  out.hasEnd = range.hasEnd;
  return true;
}

bool ParseFrameRange(char* const* words, int count, FrameRange& out, int32_t lowest) {
  if (count < 0 || count > 2) return false;
  if (count >= 1 && !ParseFrameNumber(words[0], out.start, lowest)) return false;
  out.hasEnd = count == 2;
  return !out.hasEnd || ParseFrameNumber(words[1], out.end, lowest);
}

int ReadAnswer(int fd, char* text, size_t size) {
  if (size == 0) return -1;
  text[0] = 0;
  uint8_t code = 0;
  if (ReadAll(fd, &code, 1) != 1) return -1;
  if (code == 0) return 0;
  size_t n = 0;
  char ch = 0;
  while (n + 1 < size && ReadAll(fd, &ch, 1) == 1 && ch != '\n') text[n++] = ch;
  text[n] = 0;
  return code;
}

}  // namespace cliptools

namespace cliptools {
bool FrameFile(const Destination& dest, int32_t n, char* path, char* file, size_t size) {
  if (!FormatFrame(dest.path.c_str(), n, path, size)) return false;
  const char* slash = std::strrchr(path, '/');
  std::snprintf(file, size, "%s", slash ? slash + 1 : path);
  return true;
}
}  // namespace cliptools
