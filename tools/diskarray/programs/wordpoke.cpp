// wordpoke filename address [+ offset] value ...: writes 32-bit words, most significant byte
// first, into a file at a byte address, showing each word's old and new value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/bytes/bigendian.h"

namespace {

constexpr int kMaxWords = 32;

void usage(const char* program) {
  std::printf("\nUsage: %s [filename] [address] [+ offset] [value]\n", program);
  std::printf("\nformat: 32bit hex: 0x4f0ac\n");
  std::printf("              oct: 06351\n");
  std::printf("              dec: 8249365\n");
  std::printf("              asc: .test\n\n");
}

// A number in decimal, or octal after a leading "0", or hexadecimal after "0x"; it ends at the
// first character that does not fit the base.
uint32_t number(const char* arg) {
  if (arg[0] == '0' && arg[1] == 'x') return uint32_t(std::strtoul(arg + 2, nullptr, 16));
  if (arg[0] == '0') return uint32_t(std::strtoul(arg, nullptr, 8));
  return uint32_t(std::strtoul(arg, nullptr, 10));
}

// Adds the words of one argument to the list: false when they do not fit.
bool addWords(const char* arg, uint32_t* words, int* n) {
  if (arg[0] != '.') {
    if (*n >= kMaxWords) return false;
    words[(*n)++] = number(arg);
    return true;
  }
  // The characters after the dot, four to a word, the last word padded with zero bytes.
  size_t length = std::strlen(arg);
  size_t count = (length + 2) / 4;
  if (count > size_t(kMaxWords - *n)) return false;
  const char* text = arg + 1;
  size_t chars = length - 1;
  for (size_t w = 0; w < count; ++w) {
    uint8_t bytes[4] = {};
    for (size_t b = 0; b < 4 && w * 4 + b < chars; ++b) bytes[b] = uint8_t(text[w * 4 + b]);
    words[(*n)++] = be::get32(bytes);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc - 1 < 3 || argc - 1 > kMaxWords + 1) {
    usage(argv[0]);
    return 1;
  }
  // The offset goes after a "+" of its own: "+8" would take the first value as the offset
  // and patch another address.
  if (argv[3][0] == '+' && argv[3][1] != '\0') {
    usage(argv[0]);
    return 1;
  }
  int fd = open(argv[1], O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    std::printf("Sorry vole error!\n");
    return 1;
  }
  uint32_t words[kMaxWords];
  int n = 0;
  for (int i = 2; i < argc; ++i) {
    if (!addWords(argv[i], words, &n)) {
      usage(argv[0]);
      close(fd);
      return 1;
    }
  }
  uint64_t address = words[0];
  int first = 1;
  if (argv[3][0] == '+') {
    // The "+" stands as word 1; the offset, when given, is word 2.
    address += n > 2 ? words[2] : 0;
    first = 3;
  }
  for (int k = 0; first + k < n; ++k) {
    uint64_t at = address + 4 * uint64_t(k);
    uint8_t old[4] = {};  // bytes beyond the end of the file show as zeros
    if (pread(fd, old, sizeof old, off_t(at)) < 0) {
      std::perror(argv[1]);
      close(fd);
      return 1;
    }
    uint32_t value = words[first + k];
    std::printf("Patch at: 0x%8.8x   old_value: 0x%8.8x   new_value: 0x%8.8x\n", unsigned(uint32_t(at)),
                unsigned(be::get32(old)), unsigned(value));
    uint8_t word[4];
    be::put32(word, value);
    if (pwrite(fd, word, sizeof word, off_t(at)) != ssize_t(sizeof word)) {
      std::perror(argv[1]);
      close(fd);
      return 1;
    }
  }
  return close(fd) == 0 ? 0 : 1;
}
