#include "zevezazave/spinLock.h"

#include "zevezazave/sharedArena.h"
#include "zevezazave/zvAssert.h"

SpinLock::SpinLock(SharedArena* arena) {
  ulock_t l = arena->NewLock();
  if (usfindarena(this)) shared_.set(l);
  else local_ = l;
}

ulock_t SpinLock::get() const {
  // Where the lock lives is decided by where this object lives, never by a value read
  // from shared memory.
  return usfindarena(this) ? shared_.get() : local_;
}

void SpinLock::FreeArena(SharedArena* arena) {
  ulock_t l = get();
  if (l) arena->FreeLock(l);
  shared_.set(nullptr);
  local_ = nullptr;
}

void SpinLock::Lock() {
  if (ussetlock(get()) != 1) ZvAssertFail("ussetlock(lock) == 1", __FILE__, __LINE__);
}

void SpinLock::Unlock() {
  if (usunsetlock(get()) != 0) ZvAssertFail("usunsetlock(lock) == 0", __FILE__, __LINE__);
}

int SpinLock::PollLock() { return uscsetlock(get(), 1) == 1 ? 1 : 0; }
