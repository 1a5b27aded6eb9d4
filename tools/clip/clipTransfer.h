// What clipfetch and clipsend share: the SGI image file they move (512-byte header, planar
// red, green, blue channels, rows from the bottom up), their arguments (destination, frame
// number templates, frame numbers), and the remote copy they speak it over: one "scp -t" or
// "scp -f" run on the remote host through ssh for each file, with the copy protocol on two
// pipes. Frame numbers, the retry of busy clip calls and its pause serve every clip tool.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

namespace cliptools {

constexpr int SgiHeaderSize = 512;
constexpr int SgiMagic = 474;

// The header clipsend writes: verbatim, 1 byte a channel, dimension 3, width x height x 3,
// values 0 to 255, named "no name".
void EncodeSgiHeader(uint8_t* header, int width, int height);
// The message of the first check the header fails (magic, storage, width, height, channels),
// or null when it describes a width x height picture of three 8-bit channels.
const char* CheckSgiHeader(const uint8_t* header, int width, int height);

// File channel 0 (red), 1 (green), 2 (blue) of a frame row is byte 2, 1, 0 of each 3-byte
// pixel.
void ChannelFromRow(const uint8_t* row, int width, int channel, uint8_t* out);
void ChannelIntoRow(const uint8_t* in, int width, int channel, uint8_t* row);
// Whether frames of `bytes` hold width x height pixels of 3 bytes, the rows the channels are
// taken from and put into: a partition of fewer bytes a pixel does not, which is said on the
// standard error.
bool FrameHoldsRows(int32_t width, int32_t height, int32_t bytes);

// A frame template has exactly one integer conversion ("%d" or "%i", with flags and a field
// width), no other "%" than "%%", and no newline (the copy peer takes the name in a line).
bool ValidFrameTemplate(const char* format);
// The template applied to frame n in out; false when it is not valid or does not fit.
bool FormatFrame(const char* format, int32_t n, char* out, size_t size);
// A frame number: a whole decimal number from `lowest` to 2^31 - 2. Clip frames count from
// 1; clipfetch's numbers name files, which may start at 0.
bool ParseFrameNumber(const char* text, int32_t& out, int32_t lowest = 1);

// "<host>:<directory pathname>/<file template>": the host before the first ':', the path
// template after it, the file template after the path's last '/'.
struct Destination {
  std::string host, path, file;
};
enum class DestinationError { None, NoHost, NoPath };
DestinationError ParseDestination(const char* text, Destination& out);

// text as one word of a POSIX shell.
std::string ShellQuote(const std::string& text);

// One remote copy: "ssh -o BatchMode=yes -- host scp <mode> -- 'path'" with its standard
// input and output on pipes. ssh checks the host key and authenticates by key.
struct RemoteCopy {
  pid_t pid = -1;
  int toPeer = -1, fromPeer = -1;
};
// mode is "-t" (the peer receives) or "-f" (the peer sends).
bool StartRemoteCopy(const std::string& host, const char* mode, const std::string& path, RemoteCopy& copy);
// Closes the pipes and waits for ssh: true when it ended with status 0.
bool FinishRemoteCopy(RemoteCopy& copy);

// All of size bytes; false on an error or when the pipe broke.
bool WriteAll(int fd, const void* data, size_t size);
// A failed write's report: "lost connection!!\n" on `lost` when the peer is gone (the pipe
// broke), else `message` on standard error.
void ReportWriteFailure(const char* message, FILE* lost);
// Up to size bytes, fewer only at the end of data: the count, or -1 on an error.
ssize_t ReadAll(int fd, void* data, size_t size);

// The stop signals (interrupt, termination, hangup) made a request to stop, for the tools
// that write a clip: the frames they wrote go into the clip at its close, so the handler only
// notes the request, and the retries, the pauses and the frame loops end the tool through its
// normal close. The handler is taken once: a second signal ends the process as before. A
// signal the tool was started ignoring (nohup, a background job) stays ignored.
void StopOnSignals();
// Whether a stop signal came since StopOnSignals.
bool StopRequested();

// The pause between retries, in seconds; ZELKO_CLIP_NAP=0 in the environment lets it pass
// at once (the tools' tests with simulated peers and holders). A stop request ends it.
void Nap(unsigned seconds);

// A clip call made again, after a second's pause, for as long as it answers busy (1);
// `busy()` reports each busy answer before the pause. The first other answer, or -1 when a
// stop request ends the wait.
template <class Call, class Busy>
int RetryWhileBusy(Call call, Busy busy) {
  int answer;
  while ((answer = call()) == 1) {
    if (StopRequested()) return -1;
    busy();
    Nap(1);
  }
  return answer;
}

// The frame numbers [start [end]] that every clip tool takes after its required arguments,
// from the `count` words at `words`: start 1 unless given; hasEnd when end is given. False
// for more than two words or one that is not a frame number from `lowest` on.
struct FrameRange {
  int32_t start = 1, end = 0;
  bool hasEnd = false;
};
bool ParseFrameRange(char* const* words, int count, FrameRange& out, int32_t lowest = 1);

}  // namespace cliptools

namespace cliptools {

// The command line both tools take: [-v] clip destination [start [end]].
struct ToolArguments {
  bool verbose = false;
  const char* clip = nullptr;
  const char* destination = nullptr;
  int32_t start = 1, end = 0;
  bool hasEnd = false;
};
// False (the usage line is due) for an unknown option, fewer than 2 or more than 4
// arguments, or a frame number that is not one from `lowest` on.
bool ParseToolArguments(int argc, char** argv, ToolArguments& out, int32_t lowest = 1);

// The copy protocol's answer to a step, as clipsend reads it: 0 accepted; otherwise the code
// with the peer's message line in text (at most 80 bytes, NUL-terminated, without its
// newline); -1 when nothing could be read (the connection is lost).
int ReadAnswer(int fd, char* text, size_t size);

}  // namespace cliptools

namespace cliptools {
// The remote path of frame n and its file name (the path after its last '/'); false when the
// path does not fit `size` bytes.
bool FrameFile(const Destination& dest, int32_t n, char* path, char* file, size_t size);
}  // namespace cliptools
