// segment-list: prints the clips of every clip library of a partition's clip directory.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cliplib/clipSeg.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s <clip directory pathname>/<framestore name>/<partition name>\n", argv[0]);
    return 1;
  }
  const int result = listPartitionVideoSeg(argv[1]);
  if (result != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", argv[0], getClipLibMgtError(result));
    return 1;
  }
  std::printf("\n");
  // The listing is the tool's whole answer: one that standard output did not take fails.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: Cannot write the listing: %s\n", argv[0], std::strerror(errno));
    return 1;
  }
  return 0;
}
