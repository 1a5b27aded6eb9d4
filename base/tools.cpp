/*
 * Builds strings in fresh heap blocks, cleans lines in place, writes and checks the magic file
 * header, and probes the host, the clock and descriptors. The Str functions get their blocks
 * through copyOf or StrCat, so a null result can also mean that memory ran out. A header is read
 * in the order it was written: magic string, type, version. Both header readers work through one
 * static line buffer, so they must not run in two threads at once.
 */
#include "base/tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/bytes/bigendian.h"

const char MagicString[] = "MORVENIL TAVEX'S STUFF";

namespace {

// Copies exactly n bytes without looking for a terminator, so s must hold at least n; this is how
// callers cut a string short.
char* copyOf(const char* s, size_t n) {
  char* out = static_cast<char*>(malloc(n + 1));
  if (!out) return nullptr;
  memcpy(out, s, n);
  out[n] = 0;
  return out;
}

char* copyOf(const char* s) { return copyOf(s, strlen(s)); }

// Shared by both header readers; callers must not rely on it between calls.
char MagicLine[4096];

}  // namespace

char* StrCat(const char* first, ...) {
  if (!first) return nullptr;
  char* out = copyOf(first);
  size_t len = strlen(first);
  va_list ap;
  va_start(ap, first);
  // The running length lets each piece be copied straight to the end; without the closing null
  // argument the loop would read past the list.
  while (out) {
    const char* next = va_arg(ap, const char*);
    if (!next) break;
    size_t n = strlen(next);
    char* grown = static_cast<char*>(realloc(out, len + n + 1));
    // A failed realloc leaves the old block allocated, so it is freed here before null is
    // returned.
    if (!grown) {
      free(out);
      out = nullptr;
      break;
    }
    out = grown;
    memcpy(out + len, next, n + 1);
    len += n;
  }
  va_end(ap);
  return out;
}

char* StrStripSuffix(const char* name) {
  if (!name) return nullptr;
  const char* dot = strrchr(name, '.');
  const char* slash = strrchr(name, '/');
  if (!dot || dot == name) return copyOf(name);
  // A dot in a directory name or at the start of the last component is no suffix: "a.d/b" and
  // "a/.login" come back whole, while "a/b.c" gives "a/b".
  if (slash && (dot < slash || dot == slash + 1)) return copyOf(name);
  return copyOf(name, size_t(dot - name));
}

char* StrAddSuffix(const char* name, const char* suffix) {
  const char* dot = strrchr(name, '.');
  // The suffix is not doubled: "a.rgb" with "rgb" is only copied, with "tif" it becomes
  // "a.rgb.tif". The comparison is case-sensitive.
  if (dot && dot[1] && dot[1] != '/' && strcmp(dot + 1, suffix) == 0) return copyOf(name);
  return StrCat(name, ".", suffix, nullptr);
}

const char* StrFindSuffix(const char* name, int c) {
  const char* at = strrchr(name, c);
  // A mark that ends the name has no suffix behind it and counts as not found.
  if (!at || at[1] == 0) return nullptr;
  const char* slash = strrchr(name, '/');
  if (slash && at < slash) return nullptr;
  return at;
}

char* StrFindSuffix(char* name, int c) {
  return const_cast<char*>(StrFindSuffix(static_cast<const char*>(name), c));
}

char* StrGetSuffix(const char* name) {
  const char* dot = StrFindSuffix(name, '.');
  const char* at = StrFindSuffix(name, '@');
  // The later mark wins, so "clip.rgb@3" gives "3".
  const char* later = dot > at ? dot : at;
  if (!later) return copyOf("");
  return copyOf(later + 1);
}

char* StrGetDir(const char* path) {
  const char* slash = strrchr(path, '/');
  // Both "name" and "/name" give an empty directory.
  if (!slash) return copyOf("");
  return copyOf(path, size_t(slash - path));
}

char* StrStripDir(const char* path) {
  const char* slash = strrchr(path, '/');
  return copyOf(slash ? slash + 1 : path);
}

char* StrAddDir(const char* directory, const char* name) {
  size_t n = strlen(directory);
  if (n == 0 || directory[n - 1] == '/') return StrCat(directory, name, nullptr);
  return StrCat(directory, "/", name, nullptr);
}

char* StrBaseName(const char* path) {
  const char* slash = strrchr(path, '/');
  const char* component = slash ? slash + 1 : path;
  if (*component == 0) return copyOf("");
  const char* dot = strrchr(component, '.');
  const char* at = strrchr(component, '@');
  // Only the last mark cuts: "a/b.c@2" gives "b.c". Unlike in StrStripSuffix, a leading dot
  // counts, so ".login" gives an empty name.
  const char* later = dot > at ? dot : at;
  if (!later) return copyOf(component);
  return copyOf(component, size_t(later - component));
}

void StrDownShift(char* string, int n) {
  size_t len = strlen(string);
  // A shift past the end leaves the string alone; one of exactly its length empties it.
  if (n < 0 || size_t(n) > len) return;
  memmove(string, string + n, len - n + 1);
}

void StrUpShift(char* string, int n) {
  if (n <= 0) return;
  // The buffer must have room for n more bytes. The first n keep their old contents for the caller
  // to overwrite.
  memmove(string + n, string, strlen(string) + 1);
}

int StrIsInteger(const char* first, const char* last) {
  // Both ends are included, and the first character is tested even when last lies before it.
  do {
    if (!isdigit(static_cast<unsigned char>(*first))) return 0;
  } while (first++ < last);
  return 1;
}

void ToolsStripBlank(char* line) {
  if (*line == 0) return;
  // Tabs become spaces first, so the trims below need to test for spaces only.
  for (char* p = line; *p; ++p)
    if (*p == '\t') *p = ' ';
  size_t n = strlen(line);
  while (n > 0 && line[n - 1] == ' ') line[--n] = 0;
  size_t lead = 0;
  while (line[lead] == ' ') ++lead;
  // n is already the trimmed length: "  ab  " has n = 4 and lead = 2, so 3 bytes move, the
  // terminator among them.
  if (lead) memmove(line, line + lead, n - lead + 1);
}

void ToolsStripNewLine(char* line) {
  size_t n = strlen(line);
  if (n > 0 && line[n - 1] == '\n') line[n - 1] = 0;
}

// A backslash before any other character, or last on the line, stays as it is.
void ToolsStripEscaped(char* line) {
  char* out = line;
  for (const char* in = line; *in; ++in) {
    // The test of in[1] keeps strchr from matching the terminator of its own list.
    if (*in == '\\' && in[1]) {
      const char* letters = "bfnrtv";
      const char* hit = strchr(letters, in[1]);
      if (hit) {
        // Same order as the letters: 'n' is at index 2 and gives 10.
        static const char codes[] = {8, 12, 10, 13, 9, 11};
        *out++ = codes[hit - letters];
        ++in;
        continue;
      }
    }
    *out++ = *in;
  }
  *out = 0;
}

void ToolsStrupper(char* line) {
  // The cast matters because toupper is undefined for negative char values.
  for (; *line; ++line) *line = char(toupper(static_cast<unsigned char>(*line)));
}

void ToolsStrlower(char* line) {
  for (; *line; ++line) *line = char(tolower(static_cast<unsigned char>(*line)));
}

void ToolsSwapShort(void* address) {
  auto* b = static_cast<unsigned char*>(address);
  unsigned char t = b[0];
  b[0] = b[1];
  b[1] = t;
}

int MagicWriteBinaryHeader(FILE* file, const char* type, float version) {
  size_t magic = strlen(MagicString);
  if (fwrite(MagicString, 1, magic, file) != magic) return 0;
  size_t n = strlen(type);
  if (n && fwrite(type, 1, n, file) != n) return 0;
  uint8_t v[4];
  be::putf32(v, version);
  if (fwrite(v, 1, 4, file) != 4) return 0;
  return 1;
}

namespace {

// Reads exactly n characters through the shared buffer as a line read of n + 1 would,
// and compares them with expected.
bool readAndCompare(FILE* file, const char* expected) {
  size_t n = strlen(expected);
  if (n == 0) return true;
  if (n >= sizeof MagicLine) return false;
  // A size of n + 1 makes fgets take at most n characters, leaving the bytes that follow for the
  // next read.
  if (!fgets(MagicLine, int(n + 1), file)) return false;
  return strncmp(MagicLine, expected, n) == 0;
}

}  // namespace

float MagicReadBinaryHeader(FILE* file, const char* type) {
  if (!readAndCompare(file, MagicString)) return -1.0f;
  if (!readAndCompare(file, type)) return -1.0f;
  uint8_t v[4];
  if (fread(v, 1, 4, file) != 4) return -1.0f;
  return be::getf32(v);
}

void MagicWriteAsciiHeader(FILE* file, const char* type, float version) {
  if (type)
    fprintf(file, "%s\n%s\n%g\n", MagicString, type, double(version));
  else
    fprintf(file, "%s\n%g\n", MagicString, double(version));
}

float MagicReadAsciiHeader(FILE* file, const char* type) {
  if (!fgets(MagicLine, sizeof MagicLine, file)) return -1.0f;
  if (strncmp(MagicLine, MagicString, strlen(MagicString)) != 0) return -1.0f;
  if (type) {
    if (!fgets(MagicLine, sizeof MagicLine, file)) return -1.0f;
    // Only the prefix is compared, which lets the line's newline pass.
    if (strncmp(MagicLine, type, strlen(type)) != 0) return -1.0f;
  }
  if (!fgets(MagicLine, sizeof MagicLine, file)) return -1.0f;
  float version;
  if (sscanf(MagicLine, "%f", &version) != 1) return -1.0f;
  return version;
}

void CallFunction(void (*fn)()) {
  if (fn) fn();
}

int HostCpuType() {
  static int cached = -1;
  if (cached == -1) {
    struct utsname u;
    // Set before the call, so a failed or unrecognised answer stays 0 and is not asked for again.
    cached = 0;
    if (uname(&u) == 0) {
      if (strcmp(u.machine, "IP12") == 0) cached = 1;
      else if (strcmp(u.machine, "IP19") == 0) cached = 2;
      else if (strcmp(u.machine, "IP20") == 0) cached = 3;
    }
  }
  return cached;
}

int HostOsType() {
  static int cached = -1;
  if (cached == -1) {
    struct utsname u;
    cached = 0;
    if (uname(&u) == 0) {
      if (strcmp(u.release, "4.0.5F") == 0) cached = 1;
      else if (strcmp(u.release, "4.0.5H") == 0) cached = 2;
      else if (strncmp(u.release, "5.2", 3) == 0) cached = 3;
    }
  }
  return cached;
}

struct timeval* TimestampNow(struct timeval* tv) {
  if (gettimeofday(tv, nullptr) != 0) printf("TimestampNow: gettimeofday failed.\n");
  return tv;
}

int32_t TimestampDiffMsec(const struct timeval* a, const struct timeval* b) {
  long seconds = long(a->tv_sec - b->tv_sec);
  long micro = long(a->tv_usec - b->tv_usec);
  // Both parts are brought to the same sign, so the division below truncates toward zero for the
  // whole difference: 2 s and -500 us become 1 s and 999500 us, giving 1999 ms rather than 2000.
  if (seconds > 0 && micro < 0) {
    seconds -= 1;
    micro += 1000000;
  } else if (seconds < 0 && micro > 0) {
    seconds += 1;
    micro -= 1000000;
  }
  return int32_t(seconds * 1000 + micro / 1000);
}

int FdAboveStandard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  // Takes the lowest free descriptor from 3 up, closed on exec.
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  // Saved because close may overwrite the errno of a failed fcntl.
  const int code = errno;
  close(fd);
  errno = code;
  return moved;
}

int FdOpenRegular(const char* path, bool* notRegular) {
  // Cleared first, so a failed open is not mistaken for a name of the wrong kind.
  if (notRegular) *notRegular = false;
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  // Checked on the open descriptor, not the path, so the answer holds for the very file that is
  // returned.
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    if (notRegular) *notRegular = true;
    errno = EINVAL;
    return -1;
  }
  return fd;
}

FILE* FileOpenRegular(const char* path, bool* notRegular) {
  const int fd = FdOpenRegular(path, notRegular);
  if (fd < 0) return nullptr;
  // On success the stream owns the descriptor and fclose closes it; on failure it is still ours to
  // close.
  FILE* file = fdopen(fd, "r");
  if (!file) {
    const int e = errno;
    close(fd);
    errno = e;
  }
  return file;
}
