// The reader of the numbered resource files (error.res and message.res): lines
// "NAME = n /* h: text */", numbers strictly rising, the file reaching the last entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct ResourceEntry {
  std::string text;  // a printf format
  int32_t help = 0;
  bool defined = false;  // false until the file has been read
};

// Fills entries 0 to last from the file at path. kind names the file in the fatal
// report of a misplaced number ("Error" or "Message"). A file that cannot be opened or
// ends before the last entry is ErrorUnixFatal with the path; a misplaced number or an
// over-long line prints the report on standard error and exits with status 1.
void ResourceRead(const char* path, ResourceEntry* entries, int last, const char* unknown,
                  const char* kind);

// Reads one line into line (size bytes, the newline kept when it fits) as fgets does:
// 1 for a whole line, 0 at the end of the file (or a read error) with nothing read, -1 when
// the line goes on beyond the buffer. A line that exactly filled it has its newline taken
// from the file. A 0 byte ends the line's text but still counts towards its length.
int ResourceReadLine(char* line, size_t size, FILE* file);
