// clipsend: pushes frames of a clip to a remote host as numbered SGI image files, one remote
// copy for each file.
#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <new>
#include <vector>

#include "cliplib/clipCalls.h"
#include "tools/clip/clipTransfer.h"

using namespace cliptools;

namespace {

// Opens the clip, then takes the requested frames in order: each is read with busy retries, given
// its remote name and pushed by sendFile through a receiving scp started for it. sendFile and
// accepted keep the two ends in step, since each stage waits for the peer's answer. One frame
// buffer, one row buffer and one header serve the whole range. Once the buffers are requested,
// every exit goes through finish, and the first failure ends the run without withdrawing files
// already sent.
constexpr size_t PathSize = 1024;

int usage(const char* program) {
  std::fprintf(stderr,
               "Usage: %s [-v] \"<clip library pathname>@<clip name>[@<creation date and time>]\" "
               "<hostname>:<directory pathname>/<file template> [<starting frame number> [<ending frame "
               "number>]]\n",
               program);
  return 1;
}

// Reads the receiver's answer to a step; false, with the reason printed, unless accepted.
bool accepted(RemoteCopy& copy, int step) {
  // Room for the 80 message bytes ReadAnswer may store, plus the NUL.
  char text[81];
  const int code = ReadAnswer(copy.fromPeer, text, sizeof text);
  if (code == 0) return true;
  if (code < 0) {
    std::printf("lost connection!!\n");
    return false;
  }
  std::printf("%s\n", text);
  // Pushes the peer's message out before the step and code go to standard error.
  std::fflush(stdout);
  std::fprintf(stderr, "Bad response %d.  Code = %d\n", step, code);
  return false;
}

// One frame's file to the peer: the copy line, the header, the channels row by row, a zero.
bool sendFile(RemoteCopy& copy, const char* file, const uint8_t* header, const uint8_t* frame, int width,
              int height, uint8_t* row) {
  // The receiving scp speaks first, with a zero once it is ready, so this answer is read before
  // anything is written.
  if (!accepted(copy, 1)) return false;
  char line[PathSize + 64];
  // The peer reads exactly this many data bytes, so it must equal what the header and channel
  // loops send: 720 x 486 gives 1049760 + 512 = 1050272. Widening width first keeps the product
  // out of int.
  const long size = long(width) * height * 3 + SgiHeaderSize;
  const int length = std::snprintf(line, sizeof line, "C0664 %ld %s\n", size, file);
  if (length < 0 || size_t(length) >= sizeof line || !WriteAll(copy.toPeer, line, size_t(length))) {
    ReportWriteFailure("bad write 1\n", stdout);
    return false;
  }
  if (!accepted(copy, 2)) return false;
  if (!WriteAll(copy.toPeer, header, SgiHeaderSize)) {
    ReportWriteFailure("bad write 2\n", stdout);
    return false;
  }
  // Channel is the outer loop because the file is planar: all red rows, then green, then blue.
  // Rows keep the frame's order; with width 720, row 2 starts at byte 4320.
  for (int channel = 0; channel < 3; ++channel)
    for (int y = 0; y < height; ++y) {
      ChannelFromRow(frame + size_t(y) * size_t(width) * 3, width, channel, row);
      if (!WriteAll(copy.toPeer, row, size_t(width))) {
        ReportWriteFailure("bad write 4\n", stdout);
        return false;
      }
    }
  // Follows the counted data as the sender's own status: zero says the file was read without
  // error.
  const uint8_t zero = 0;
  if (!WriteAll(copy.toPeer, &zero, 1)) {
    ReportWriteFailure("bad write 5\n", stdout);
    return false;
  }
  return accepted(copy, 3);
}

}  // namespace

int main(int argc, char** argv) {
  // With the signal ignored, writing to a dead ssh fails in WriteAll instead of killing the tool
  // before it closes the clip.
  std::signal(SIGPIPE, SIG_IGN);
  StopOnSignals();
  ToolArguments args;
  if (!ParseToolArguments(argc, argv, args)) return usage(argv[0]);
  Destination dest;
  switch (ParseDestination(args.destination, dest)) {
    case DestinationError::NoHost: std::fprintf(stderr, "No host specified\n"); return 1;
    case DestinationError::NoPath: std::fprintf(stderr, "Full pathname of file not specified\n"); return 1;
    case DestinationError::None: break;
  }
  if (!ValidFrameTemplate(dest.path.c_str())) return usage(argv[0]);
  const passwd* user = getpwuid(getuid());
  if (!user) {
    std::fprintf(stderr, "Unknown user number %d\n", int(getuid()));
    return 1;
  }
  // Copied because getpwuid's result may be overwritten by a later call.
  const std::string userName = user->pw_name;

  ClipDescriptor clip;
  if (ClipOpen(&clip, args.clip, "r") != 0) {
    std::fprintf(stderr, "Cannot access clip\n");
    return 1;
  }
  // Without an end the send runs to the clip's last frame: start 5 of 20 frames sends 5 to 20. An
  // empty clip gives end 0, below the default start 1, and is refused next.
  const int32_t end = args.hasEnd ? args.end : clip.frames;
  if (end < args.start) {
    std::fprintf(stderr, "Start-frame(%d) greater than stop-frame(%d).\n", args.start, end);
    ClipClose(&clip);
    return 1;
  }
  uint8_t* frame = new (std::nothrow) uint8_t[size_t(clip.bytes)];
  uint8_t* row = new (std::nothrow) uint8_t[size_t(clip.width > 0 ? clip.width : 1)];
  // Accepts null buffers, and turns a failed close into status 1 even when every frame was sent.
  auto finish = [&](int status) {
    delete[] frame;
    delete[] row;
    const int closed = ClipClose(&clip);
    return status != 0 ? status : (closed != 0 ? 1 : 0);
  };
  if (!frame || !row) {
    std::fprintf(stderr, "Unable to allocate memory.\n");
    return finish(1);
  }
  // Must pass before sendFile, which indexes the frame as rows of width x 3 bytes.
  if (!FrameHoldsRows(clip.width, clip.height, clip.bytes)) return finish(1);
  if (args.verbose)
    std::printf("destination = %s\nhost = %s\npathspec = %s\nfilespec = %s\nhere before loop\nbytes %d \n"
                "width %d \nheight %d \nframes %d \n",
                args.destination, dest.host.c_str(), dest.path.c_str(), dest.file.c_str(), clip.bytes, clip.width,
                clip.height, clip.frames);
  uint8_t header[SgiHeaderSize];
  EncodeSgiHeader(header, clip.width, clip.height);

  // An end given as an argument is at most 2^31 - 2, so the last ++n cannot overflow.
  for (int32_t n = args.start; n <= end; ++n) {
    // A stop ends the send through the clip's close, which gives its frames back; a file
    // being sent is finished first.
    if (StopRequested()) return finish(1);
    const int read = RetryWhileBusy([&] { return ClipReadFrame(&clip, n, frame); },
                                    [&] {
                                      if (args.verbose) std::printf("Zelko/Vobek busy.  Retrying frame(%d)\n", n);
                                      std::fflush(stdout);
                                    });
    if (read != 0) {
      // A stop during the busy wait also yields a nonzero answer, but is not reported as a read
      // failure.
      if (!StopRequested()) std::fprintf(stderr, "Failed to Read Frame %d\n", n);
      return finish(1);
    }
    char path[PathSize], file[PathSize];
    if (!FrameFile(dest, n, path, file, PathSize)) {
      usage(argv[0]);
      return finish(1);
    }
    if (args.verbose) std::printf("dumping %s\n", file);
    RemoteCopy copy;
    if (!StartRemoteCopy(dest.host, "-t", path, copy)) {
      std::fprintf(stderr, "Remote command rejected.  Host = %s\n", dest.host.c_str());
      return finish(1);
    }
    const bool sent = sendFile(copy, file, header, frame, clip.width, clip.height, row);
    // Runs even after a failed send, so the pipes are closed and ssh is waited for before either
    // result is tested.
    const bool closed = FinishRemoteCopy(copy);
    if (args.verbose) std::printf("host = %s\nuser_name = %s\n", dest.host.c_str(), userName.c_str());
    if (!sent) return finish(1);
    if (!closed) {
      std::fprintf(stderr, "Bad close");
      return finish(1);
    }
  }
  return finish(0);
}
