// Shared pieces of the deck driver targets: the drivers' arenas in this process's scratch
// folder, the check that an operation has let go of the port lock, and the serial library's
// clock stepped by the target.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <string>

#include "platform/arena/arena.h"
#include "tests/fuzz/fuzz.h"

// Puts the arenas the drivers make in a folder of this process's scratch folder.
inline void FuzzDeckArenas() {
  static const bool set = [] {
    const std::string file = FuzzFile(nullptr, 0, "arenas");
    ArenaSetDirectory(file.substr(0, file.rfind('/')) + "/run");
    return true;
  }();
  (void)set;
}

// Stops the fuzzer when `lock` is still held after an operation returned: the next exchange
// would wait for it for ever.
inline void FuzzDeckLockFree(ulock_t lock) {
  if (!lock) return;
  if (uscsetlock(lock, 1) != 1) FuzzFail("an operation returned holding the port lock");
  usunsetlock(lock);
}

// The serial library's clock (TimeNowClock) as the targets step it: it starts at one second
// with FuzzDeckClockStart and moves on `Step` microseconds at every reading, so that a wait
// for a reply ends after a count of readings, never after time passing.
inline int64_t FuzzDeckClockUsec = 0;
inline void FuzzDeckClockStart() { FuzzDeckClockUsec = 1000000; }
template <int64_t Step>
int FuzzDeckClock(timeval* now) {
  FuzzDeckClockUsec += Step;
  now->tv_sec = time_t(FuzzDeckClockUsec / 1000000);
  now->tv_usec = suseconds_t(FuzzDeckClockUsec % 1000000);
  return 0;
}
