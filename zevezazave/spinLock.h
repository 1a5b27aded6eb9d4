// A lock between the processes attached to a shared arena. Shared objects embed it; the
// lock itself is allocated from the arena.
#pragma once

#include "platform/arena/arena.h"

class SharedArena;

class SpinLock {
 public:
  explicit SpinLock(SharedArena* arena);
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

  void FreeArena(SharedArena* arena);
  void Lock();
  void Unlock();
  // One attempt without waiting: 1 when the lock was taken, 0 when not.
  int PollLock();

 private:
  ulock_t get() const;

  // Inside an arena the lock is kept as an offset; a SpinLock in process memory (a device
  // object of one process) keeps the address of its lock.
  ArenaPtr<ArenaLock> shared_;
  ulock_t local_ = nullptr;
};
