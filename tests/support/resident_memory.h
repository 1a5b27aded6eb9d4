// The resident memory of the test process, for tests that show a read takes no memory for
// what a small damaged file claims.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace test_support {

// Bytes of the process resident now (0 when /proc cannot be read).
inline size_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

}  // namespace test_support
