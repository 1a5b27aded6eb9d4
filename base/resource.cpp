#include "base/resource.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "base/tools.h"

namespace {

constexpr int ResourceLineSize = 200;  // 199 characters and the terminator

struct FileCloser {
  FILE* f;
  ~FileCloser() { fclose(f); }
};

[[noreturn]] void misplaced(const char* kind, const char* path, int line, const char* text) {
  fprintf(stderr, "ILLEGAL %s Number in file %s\n", kind, path);
  fprintf(stderr, "Line %d\n", line);
  fprintf(stderr, "%s\n%c", text, 7);
  exit(1);
}

}  // namespace

int ResourceReadLine(char* line, size_t size, FILE* file) {
  // The bytes are counted as they are read: a 0 byte in the line ends its text there, but
  // neither hides the line's length nor leaves the rest of it to be read as a line of its own.
  size_t n = 0;
  int c = EOF;
  while (n + 1 < size && (c = getc(file)) != EOF) {
    line[n++] = char(c);
    if (c == '\n') break;
  }
  line[n] = 0;
  if (n == 0) return 0;
  if (c == '\n' || c == EOF) return 1;
  int next = getc(file);
  if (next == EOF || next == '\n') return 1;  // exactly full: only the newline was left
  ungetc(next, file);
  return -1;
}

void ResourceRead(const char* path, ResourceEntry* entries, int last, const char* unknown,
                  const char* kind) {
  FILE* file = fopen(path, "r");
  if (!file) ErrorUnixFatal("%s", path);
  FileCloser closer{file};

  for (int i = 0; i <= last; ++i) {
    entries[i].text = unknown;
    entries[i].help = 0;
    entries[i].defined = true;
  }

  int index = 0;
  int lineNumber = 0;
  char line[ResourceLineSize];
  while (index <= last) {
    errno = 0;
    const int got = ResourceReadLine(line, sizeof line, file);
    if (got == 0) {
      // The end of the file is no system error of its own: name it plainly.
      if (errno == 0) errno = ENODATA;
      ErrorUnixFatal("%s", path);
    }
    ++lineNumber;
    if (got < 0) {
      fprintf(stderr, "Line too long in file %s\n", path);
      fprintf(stderr, "Line %d\n", lineNumber);
      fprintf(stderr, "%s\n%c", line, 7);
      exit(1);
    }
    ToolsStripBlank(line);
    ToolsStripNewLine(line);
    ToolsStripEscaped(line);
    if (line[0] == 0) continue;

    const char* comment = strstr(line, "/*");
    const char* equals = strchr(line, '=');
    if (equals && comment && equals < comment) {
      long number = strtol(equals + 1, nullptr, 10);
      if (number < index || number > last) misplaced(kind, path, lineNumber, line);
      index = int(number);
    }
    if (comment) {
      const char* colon = strstr(comment + 2, ": ");
      const char* end = colon ? strstr(colon + 2, "*/") : nullptr;
      if (end) {
        // Only blanks go: tabs written as \t belong to the text.
        const char* from = colon + 2;
        while (from < end && *from == ' ') ++from;
        while (end > from && end[-1] == ' ') --end;
        entries[index].text.assign(from, end);
        // A subject past 32 bits is held at the end it passed, not cut to its low bits (some
        // other subject).
        const long help = strtol(comment + 2, nullptr, 10);
        entries[index].help = int32_t(std::clamp<long>(help, INT32_MIN, INT32_MAX));
      }
    }
    ++index;
  }
}
