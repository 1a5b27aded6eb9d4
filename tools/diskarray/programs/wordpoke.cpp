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

// The value of a digit in bases up to 16, or 16 for a character that is none.
unsigned digitValue(char c) {
  if (c >= '0' && c <= '9') return unsigned(c - '0');
  if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
  return 16;
}

// A number in decimal, or octal after a leading "0", or hexadecimal after "0x"; it ends at the
// first character that is not a digit of the base, so a sign or a blank gives 0. False when
// the value does not fit 32 bits.
bool number(const char* arg, uint32_t* out) {
  unsigned base = 10;
  const char* p = arg;
  if (p[0] == '0' && p[1] == 'x') {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  uint64_t value = 0;
  for (unsigned d; (d = digitValue(*p)) < base; ++p) {
    value = value * base + d;
    if (value > UINT32_MAX) return false;
  }
  *out = uint32_t(value);
  return true;
}

enum class Added { ok, full, tooLarge, empty };

// Adds the words of one argument to the list.
Added addWords(const char* arg, uint32_t* words, int* n) {
  if (arg[0] != '.') {
    if (*n >= kMaxWords) return Added::full;
    if (!number(arg, &words[*n])) return Added::tooLarge;
    ++*n;
    return Added::ok;
  }
  // The characters after the dot, four to a word, the last word padded with zero bytes. A
  // dot alone would add no word and move every later word one place: it is refused.
  size_t length = std::strlen(arg);
  if (length == 1) return Added::empty;
  size_t count = (length + 2) / 4;
  if (count > size_t(kMaxWords - *n)) return Added::full;
  const char* text = arg + 1;
  size_t chars = length - 1;
  for (size_t w = 0; w < count; ++w) {
    uint8_t bytes[4] = {};
    for (size_t b = 0; b < 4 && w * 4 + b < chars; ++b) bytes[b] = uint8_t(text[w * 4 + b]);
    words[(*n)++] = be::get32(bytes);
  }
  return Added::ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc - 1 < 3 || argc - 1 > kMaxWords + 1) {
    usage(argv[0]);
    return 1;
  }
  // The offset goes after a "+" of its own: "+8" would take the first value as the offset
  // and patch another address.
  const bool plus = argv[3][0] == '+';
  if (plus && argv[3][1] != '\0') {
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
    const int before = n;
    const Added added = addWords(argv[i], words, &n);
    if (added == Added::tooLarge) {
      std::fprintf(stderr, "%s: %s does not fit in 32 bits\n", argv[0], argv[i]);
      close(fd);
      return 1;
    }
    // With a "+" the address is word 0 and the offset word 2: a text of more words there
    // would move the offset and write the rest as values.
    const bool oneWordOnly = plus && (i == 2 || i == 4);
    if (added != Added::ok || (oneWordOnly && n - before != 1)) {
      usage(argv[0]);
      close(fd);
      return 1;
    }
  }
  uint64_t address = words[0];
  int first = 1;
  if (plus) {
    // The "+" stands as word 1; the offset, when given, is word 2.
    address += n > 2 ? words[2] : 0;
    first = 3;
  }
  // Addresses are 32-bit words like the values: a patch that would reach past the last one
  // is refused before any word is written, so every word goes where its line says.
  for (int k = 0; first + k < n; ++k) {
    const uint64_t at = address + 4 * uint64_t(k);
    if (at > UINT32_MAX) {
      std::fprintf(stderr, "%s: address 0x%jx does not fit in 32 bits\n", argv[0], uintmax_t(at));
      close(fd);
      return 1;
    }
  }
  for (int k = 0; first + k < n; ++k) {
    const uint64_t at = address + 4 * uint64_t(k);
    uint8_t old[4] = {};  // bytes beyond the end of the file show as zeros
    if (pread(fd, old, sizeof old, off_t(at)) < 0) {
      std::perror(argv[1]);
      close(fd);
      return 1;
    }
    uint32_t value = words[first + k];
    std::printf("Patch at: 0x%8.8x   old_value: 0x%8.8x   new_value: 0x%8.8x\n", unsigned(at),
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
