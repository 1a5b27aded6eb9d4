// Shared arenas between processes: a memory-mapped file that several processes attach,
// holding memory blocks, locks and one shared info value. Nothing inside the file is a
// pointer: positions are offsets from the arena's start, checked against the mapping
// whenever they are turned into addresses, so each process may map the arena anywhere.
//
// The file must live in a directory that only its owner (root or this user) can write; it
// is created exclusively without following links, and a file that already exists is joined
// only when it is a regular file of the right owner that others cannot write.
#pragma once

#include <pthread.h>

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/process/process.h"

struct usptr_t;                 // one process's attachment of an arena
struct ArenaLock {              // a lock inside an arena: a robust process-shared mutex
  pthread_mutex_t m;
};
typedef ArenaLock* ulock_t;     // its address in this process's mapping

// usconfig (platform/process) keeps the defaults of the next usinit of this process: its
// CONF_INITSIZE (rounded up to whole pages, at least 64 KiB) and CONF_INITUSERS. An attach
// address is not needed: each process maps the arena wherever the system puts it.
constexpr size_t US_MIN_SIZE = 0x10000;

// Maps the arena kept in `filename`: creates and initialises it (with the usconfig defaults)
// when the file does not exist, giving it `mode` (never more than 0660), else joins it. The
// creator holds an exclusive flock on the file until the arena is ready; a file found not
// ready whose flock is free was left by a creator that died, and is made afresh. Null on
// failure with errno set (EACCES/EPERM for an unsafe directory or file, EINVAL for a file
// that is not an arena of this version, named on standard error, ELOOP for a symbolic link).
usptr_t* usinit(const char* filename, mode_t mode = 0660);
// Whether the usinit of `u` made the arena file rather than joining one that existed.
bool uscreated(usptr_t* u);
// Whether `filename` still names the file `u` is mapped from (not a newer arena made under
// the same name since), so that removing the name removes this arena's file.
bool usnamed(usptr_t* u, const char* filename);

// The root-owned runtime directory of the arena files: ZELKO_ARENA_DIR when set, else
// "/run/zelko"; ArenaSetDirectory overrides both.
std::string ArenaDirectory();
void ArenaSetDirectory(const std::string& dir);
// The arena file `name` in that directory, which is made (owner only, 0700) when missing.
// The original platform kept such files in /tmp; only their names stay.
std::string ArenaPath(const char* name);
void usdetach(usptr_t* u);

// The arena's shared info value (an address inside the arena, null in a new arena), and its
// compare-and-swap: 1 when the value was `oldval` and is now `newval`, else 0.
void* usgetinfo(usptr_t* u);
int uscasinfo(usptr_t* u, void* oldval, void* newval);

// Memory inside the arena, 16-byte aligned; null when it is exhausted.
void* usmalloc(size_t size, usptr_t* u);
void usfree(void* p, usptr_t* u);

// Locks between processes. ussetlock waits and gives 1; usunsetlock gives 0; uscsetlock
// tries `spins` times and gives 1 when it took the lock, 0 when not. -1 on failure. A
// holder that died leaves the lock free for the next taker.
ulock_t usnewlock(usptr_t* u);
void usfreelock(ulock_t l, usptr_t* u);
int ussetlock(ulock_t l);
int usunsetlock(ulock_t l);
int uscsetlock(ulock_t l, unsigned spins);

// Offsets: the arena whose mapping holds `p` (null when none), the offset of `p` in `u`
// (0 when `p` is not inside), and the address of `len` bytes at `off` (null when the
// range is not inside the arena's memory).
usptr_t* usfindarena(const void* p);
uint64_t usoffset(usptr_t* u, const void* p);
void* usaddr(usptr_t* u, uint64_t off, size_t len);
// The mapping's size and base in this process (for diagnostics and tests).
size_t ussize(usptr_t* u);
void* usbase(usptr_t* u);

// A position inside an arena, kept inside the same arena: an offset from the arena's start,
// resolved through the mapping that holds the pointer object itself and bounds-checked for
// `n` elements. A range outside the arena stops the process (the arena is corrupt).
[[noreturn]] void usfatal(const char* what);

template <class T>
class ArenaPtr {
 public:
  ArenaPtr() = default;
  ArenaPtr(const ArenaPtr&) = delete;
  ArenaPtr& operator=(const ArenaPtr&) = delete;

  void set(const T* p) {
    if (!p) { off_ = 0; return; }
    usptr_t* u = usfindarena(this);
    uint64_t o = u ? usoffset(u, p) : 0;
    if (!o) usfatal("ArenaPtr target is not in the arena of the pointer");
    off_ = o;
  }
  T* get(size_t n = 1) const {
    if (!off_) return nullptr;
    usptr_t* u = usfindarena(this);
    void* p = u ? usaddr(u, off_, n * sizeof(T)) : nullptr;
    if (!p || reinterpret_cast<uintptr_t>(p) % alignof(T) != 0) usfatal("arena offset out of bounds");
    return static_cast<T*>(p);
  }
  explicit operator bool() const { return off_ != 0; }

 private:
  uint64_t off_ = 0;
};
