/*
 * Filters, indents and prints messages to standard error; with both settings initially -1, only
 * negative levels appear, and unindented.
 */
#include "render/geDebug.h"

#include <cstdarg>
#include <cstdio>

int32_t debug_print_level = -1;
int32_t debugIndent = -1;

void geDebugPrint(int32_t level, const char* format, ...) {
  if (level >= 0 && level > debug_print_level) return;
  if (level != -1)
    for (int32_t i = 0; i < debugIndent; ++i) fputc(' ', stderr);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
}
