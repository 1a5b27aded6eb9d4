/*
 * Defines the one hook table the clip model shares and the assertion failure that reports and
 * aborts.
 */
#include "model/clip_desktop.h"

#include <cstdio>
#include <cstdlib>

ModelNeighbourHooks ModelNeighbours;

void ClipAssertFail(const char* condition, const char* source, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, source, line);
  std::fflush(stderr);
  std::abort();
}
