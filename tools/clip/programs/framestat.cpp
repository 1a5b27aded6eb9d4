// framestat: prints a clip's name, frame bytes, width, height, depth and frame count.
#include <cstdio>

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
  return ClipClose(&clip) != 0 ? 1 : 0;
}
