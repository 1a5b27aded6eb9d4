#include "tools/diskarray/sperror.h"

#include <cstdio>

extern "C" void sperror(const char* source, int number, const char* text) {
  char line[256];
  std::snprintf(line, sizeof line, "%s %d %s", source, number, text);
  std::perror(line);
}
