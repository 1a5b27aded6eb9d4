// Shared pieces of the deck driver targets: the drivers' arenas in this process's scratch
// folder, and the check that an operation has let go of the port lock.
#pragma once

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
