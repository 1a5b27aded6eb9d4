// framestat: prints a clip's name, frame bytes, width, height, depth and frame count.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cliplib/clipCalls.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage : %s clip\n", argv[0]);
    return 1;
  }
  ClipDescriptor clip;
  if (ClipOpen(&clip, argv[1], "r") != 0) return 1;
  std::printf("Name        : %s\nBytes       : %d\nWidth       : %d\nHeight      : %d\nDepth       : %d\n"
              "Frames      : %d\n",
              argv[1], clip.bytes, clip.width, clip.height, clip.depth, clip.frames);
  // The report is the tool's whole answer: one that standard output did not take fails. The
  // clip is closed either way, as an open clip holds its frames.
  bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!written) std::fprintf(stderr, "%s: Cannot write the report: %s\n", argv[0], std::strerror(errno));
  const bool closed = ClipClose(&clip) == 0;
  return written && closed ? 0 : 1;
}
