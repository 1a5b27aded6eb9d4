// clipfetch: pulls numbered SGI image files from a remote host and appends them as frames to
// a clip, one remote copy for each file.
#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

#include "cliplib/clipCalls.h"
#include "tools/clip/clipTransfer.h"

using namespace cliptools;

namespace {

constexpr size_t PathSize = 1024;
constexpr size_t LineSize = 512;

int usage(const char* program) {
  std::fprintf(stderr,
               "Usage: %s [-v] \"<clip library pathname>@<clip name>\" <hostname>:<directory pathname>/<file "
               "template> [<starting frame number> [<ending frame number>]]\n",
               program);
  return 1;
}

// What became of one try at a file.
enum class Fetch { Done, Retry, Fail };

bool sendZero(RemoteCopy& copy, const char* message) {
  const uint8_t zero = 0;
  if (WriteAll(copy.toPeer, &zero, 1)) return true;
  ReportWriteFailure(message, stderr);
  return false;
}

// The largest file size a copy line may state: far past any picture file, and small enough
// that the size and the counts taken from it stay well inside 64 bits.
constexpr uint64_t MaxFileSize = uint64_t(1) << 40;

// The size of a copy line "C<mode> <size> <name>": decimal digits only, up to a space, the
// newline or the line's end, and no more than MaxFileSize. False for any other size.
bool parseFileSize(const char* text, uint64_t& size) {
  size = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    size = size * 10 + uint64_t(*p - '0');
    if (size > MaxFileSize) return false;
  }
  return p != text && (*p == ' ' || *p == '\n' || *p == 0);
}

// The peer's answer line to the first zero: up to a newline or 512 bytes, NUL-terminated;
// for a copy line, the file size it states in `size`.
Fetch readHeaderLine(RemoteCopy& copy, char* line, uint64_t& size) {
  size_t n = 0;
  for (;;) {
    char ch = 0;
    const ssize_t r = ReadAll(copy.fromPeer, &ch, 1);
    if (r < 0) {
      std::fprintf(stderr, "bad read 1\n");
      return Fetch::Fail;
    }
    if (r == 0) {
      if (n > 0) break;
      std::fprintf(stderr, "lost connection!!\n");
      return Fetch::Fail;
    }
    line[n++] = ch;
    if (ch == '\n' || n == LineSize) break;
  }
  line[n] = 0;
  if (line[0] == '\n') {
    std::fprintf(stderr, "unexpected newline\n");
    return Fetch::Fail;
  }
  if (line[0] == 1 || line[0] == 2) {
    line[std::strcspn(line, "\n")] = 0;
    std::fprintf(stderr, "Error -- %s\n", line + 1);
    return Fetch::Retry;
  }
  const char* c = std::strchr(line, 'C');
  const char* space = c ? std::strchr(c, ' ') : nullptr;
  if (!space || space[1] == 0 || space[1] == '\n' || !parseFileSize(space + 1, size)) {
    line[std::strcspn(line, "\n")] = 0;
    std::fprintf(stderr, "Unknown response -- %s\n", line);
    return Fetch::Fail;
  }
  return Fetch::Done;
}

// One file from the peer into the frame: its copy line, its header, its channels. The peer
// sends exactly the size its copy line states and then waits for the answer, so nothing past
// that size is read: a size too small for the picture is refused as soon as it is known, and
// bytes past the picture are read and dropped before the peer's own zero.
Fetch fetchFile(RemoteCopy& copy, uint8_t* frame, int width, int height, uint8_t* row) {
  if (!sendZero(copy, "bad write 1\n")) return Fetch::Fail;
  char line[LineSize + 1];
  uint64_t size = 0;
  if (const Fetch f = readHeaderLine(copy, line, size); f != Fetch::Done) return f;
  if (size < uint64_t(SgiHeaderSize)) {
    std::fprintf(stderr, "bad read 3\n");
    return Fetch::Fail;
  }
  if (!sendZero(copy, "bad write 1\n")) return Fetch::Fail;
  uint8_t header[SgiHeaderSize];
  const ssize_t got = ReadAll(copy.fromPeer, header, sizeof header);
  if (got != ssize_t(sizeof header)) {
    std::fprintf(stderr, got < 0 ? "bad read 2\n" : "bad read 3\n");
    return Fetch::Fail;
  }
  if (const char* wrong = CheckSgiHeader(header, width, height)) {
    std::fprintf(stderr, "%s", wrong);
    return Fetch::Fail;
  }
  const uint64_t pixels = uint64_t(width) * uint64_t(height) * 3;
  if (size - uint64_t(SgiHeaderSize) < pixels) {
    std::fprintf(stderr, "bad read 4\n");
    return Fetch::Fail;
  }
  for (int channel = 0; channel < 3; ++channel)
    for (int y = 0; y < height; ++y) {
      if (ReadAll(copy.fromPeer, row, size_t(width)) != ssize_t(width)) {
        std::fprintf(stderr, "bad read 4\n");
        return Fetch::Fail;
      }
      ChannelIntoRow(row, width, channel, frame + size_t(y) * size_t(width) * 3);
    }
  for (uint64_t rest = size - uint64_t(SgiHeaderSize) - pixels; rest > 0;) {
    uint8_t skipped[4096];
    const size_t want = rest < sizeof skipped ? size_t(rest) : sizeof skipped;
    if (ReadAll(copy.fromPeer, skipped, want) != ssize_t(want)) {
      std::fprintf(stderr, "bad read 4\n");
      return Fetch::Fail;
    }
    rest -= want;
  }
  // The peer's own zero after the data, then the last answer.
  uint8_t ok = 0;
  if (ReadAll(copy.fromPeer, &ok, 1) != 1 || ok != 0) {
    std::fprintf(stderr, "bad read 4\n");
    return Fetch::Fail;
  }
  if (!sendZero(copy, "bad write 2\n")) return Fetch::Fail;
  return Fetch::Done;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  StopOnSignals();
  ToolArguments args;
  // The numbers name the remote files (the frames are appended after the clip's last), so a
  // sequence may start at file 0.
  if (!ParseToolArguments(argc, argv, args, 0)) return usage(argv[0]);
  const int32_t end = args.hasEnd ? args.end : args.start;
  Destination dest;
  switch (ParseDestination(args.destination, dest)) {
    case DestinationError::NoHost: std::fprintf(stderr, "No host specified\n"); return 1;
    case DestinationError::NoPath:
      std::fprintf(stderr, "Full pathname of file format string not specified\n");
      return 1;
    case DestinationError::None: break;
  }
  if (!ValidFrameTemplate(dest.path.c_str())) return usage(argv[0]);
  if (end < args.start) {
    std::fprintf(stderr, "Start(%d) greater than Stop(%d)\n", args.start, end);
    return 1;
  }
  const passwd* user = getpwuid(getuid());
  if (!user) {
    std::fprintf(stderr, "Unknown user %d\n", int(getuid()));
    return 1;
  }
  const std::string userName = user->pw_name;

  ClipDescriptor clip;
  if (ClipOpen(&clip, args.clip, "w") != 0) return 1;
  uint8_t* frame = new (std::nothrow) uint8_t[size_t(clip.bytes)];
  uint8_t* row = frame ? new (std::nothrow) uint8_t[size_t(clip.width > 0 ? clip.width : 1)] : nullptr;
  auto finish = [&](int status) {
    delete[] frame;
    delete[] row;
    const int closed = ClipClose(&clip);
    return status != 0 ? status : (closed != 0 ? 1 : 0);
  };
  if (!frame || !row) {
    std::fprintf(stderr, frame ? "Unable to allocate memory 2.\n" : "Unable to allocate memory 1.\n");
    return finish(1);
  }
  if (!FrameHoldsRows(clip.width, clip.height, clip.bytes)) return finish(1);
  std::memset(frame, 0, size_t(clip.bytes));
  if (args.verbose)
    std::printf("destination = %s\nhost = %s\npathspec = %s\nfilespec = %s\nhere before loop\nbytes %d \n"
                "width %d \nheight %d \nframes %d \n",
                args.destination, dest.host.c_str(), dest.path.c_str(), dest.file.c_str(), clip.bytes, clip.width,
                clip.height, clip.frames);

  int32_t next = clip.frames + 1;
  for (int32_t n = args.start; n <= end; ++n) {
    char path[PathSize], file[PathSize];
    if (!FrameFile(dest, n, path, file, PathSize)) {
      usage(argv[0]);
      return finish(1);
    }
    if (args.verbose)
      std::printf("here in loop\nloading %s\npathname = %s\nfilename = %s\ncommand = scp -f -- %s\n", file, path,
                  file, ShellQuote(path).c_str());
    // A stop ends the retries and the fetch before the next file; a file being fetched is
    // taken first.
    for (;;) {
      if (StopRequested()) return finish(1);
      RemoteCopy copy;
      if (!StartRemoteCopy(dest.host, "-f", path, copy)) {
        std::fprintf(stderr, "Remote command rejected.  Host = %s\n", dest.host.c_str());
        Nap(1);
        continue;
      }
      const Fetch f = fetchFile(copy, frame, clip.width, clip.height, row);
      const bool closed = FinishRemoteCopy(copy);
      if (args.verbose) std::printf("host = %s\nuser_name = %s\n", dest.host.c_str(), userName.c_str());
      std::fflush(stdout);
      if (f == Fetch::Fail) return finish(1);
      if (f == Fetch::Retry) {
        Nap(1);
        continue;
      }
      if (!closed) return finish(1);
      break;
    }
    const int written = RetryWhileBusy([&] { return ClipWriteFrame(&clip, next, frame); },
                                       [&] {
                                         if (args.verbose) std::printf("Zelko/Vobek busy, retrying Frame(%d)\n", n);
                                         std::fflush(stdout);
                                       });
    if (written != 0) return finish(1);
    ++next;
  }
  return finish(0);
}
