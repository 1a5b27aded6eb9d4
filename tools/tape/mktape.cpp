// zelko-mktape: makes an empty simulated tape for the archive and tape-transfer code, or shows
// the state of one.
//   zelko-mktape IMAGE [MAXBLOCK [CAPACITY_MB]]   an empty tape; the drive's largest block
//                                                 (0: none) and the medium's size (0: none)
//   zelko-mktape -s IMAGE                         its block size, end of data and file marks
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/tape/tape.h"

namespace {

// Digits only: strtoull alone takes leading blanks and a sign, and wraps a minus round.
bool number(const char* text, unsigned long long& out) {
  if (!*text || std::strspn(text, "0123456789") != std::strlen(text)) return false;
  errno = 0;
  out = strtoull(text, nullptr, 10);
  return errno == 0;
}

int usage() {
  std::fprintf(stderr, "usage: zelko-mktape IMAGE [MAXBLOCK [CAPACITY_MB]]\n       zelko-mktape -s IMAGE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "-s") == 0) {
    TapeSimState s;
    if (!TapeSimRead(argv[2], s)) {
      std::fprintf(stderr, "zelko-mktape: %s is not a simulated tape\n", argv[2]);
      return 1;
    }
    std::printf("maxblock %u\nblocksize %u\nend %u\ncapacity %llu\nmarks", s.maxBlock, s.blockSize, s.end,
                static_cast<unsigned long long>(s.capacity));
    for (uint32_t m : s.marks) std::printf(" %u", m);
    std::printf("\n");
    // A state that did not all get out (a full disk, a closed pipe) is a failure, not a show.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "zelko-mktape: standard output: %s\n", std::strerror(errno));
      return 1;
    }
    return 0;
  }
  if (argc < 2 || argc > 4 || argv[1][0] == '-') return usage();
  unsigned long long maxBlock = 0, capacityMB = 0;
  if ((argc >= 3 && (!number(argv[2], maxBlock) || maxBlock > 0x7FFFFFFF)) ||
      (argc == 4 && (!number(argv[3], capacityMB) || capacityMB > (1ull << 40))))
    return usage();
  std::string failed;
  if (TapeSimCreate(argv[1], uint32_t(maxBlock), capacityMB << 20, &failed) != 0) {
    if (errno == EINVAL && failed == argv[1])
      std::fprintf(stderr, "%s: not a regular file: a tape image is a file\n", argv[1]);
    else
      std::perror(failed.empty() ? argv[1] : failed.c_str());
    return 1;
  }
  return 0;
}
