// Waiting for share-group children in tests: until the registry no longer knows a child, for
// its status, and for the test's go-ahead.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

#include "platform/process/process.h"

namespace children {

inline std::atomic<bool> Go{false};

// Polls as a parent's idle check does.
inline bool goneWithin(pid_t pid, int ticks) {
  for (int i = 0; i < ticks; ++i) {
    if (ProcessKill(pid, 0) == -1 && errno == ESRCH) return true;
    sginap(1);
  }
  return false;
}

inline int statusOf(pid_t pid) {
  int status = -1;
  EXPECT_EQ(ProcessWaitpid(pid, &status, 0), pid);
  return status;
}

inline void waitForGo() {
  while (!Go) sginap(1);
}

}  // namespace children
