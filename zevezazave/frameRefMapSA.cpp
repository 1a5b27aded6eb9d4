/*
 * Keeps one word per frame in the shared arena, and with them two running counters: nbFree counts
 * the words equal to 0, nbAvailable the words below 2. Changes are made under the map's spin lock,
 * with plain loads and stores of the atomics, so a word and its counters move together. Single
 * getRef and isShielded queries read without the lock. A map is built by initMap or carried over
 * from an older one by initMapFrom, and freeArena must come before the destructor.
 */
#include "zevezazave/frameRefMapSA.h"

#include <cstdio>
#include <new>

#include "zevezazave/sharedArena.h"
#include "zevezazave/zvAssert.h"

namespace {

// Kept outside the arena because a function address holds only in its own process. The process
// whose call drops the last reference runs its own handler.
FrameFreedHandler frameFreedHandler = nullptr;

// One more reference to a frame of the lists that already has one, in line; false for the
// others, which take the one-frame form.
bool takeReferenced(std::atomic<int32_t>* map, int32_t f, int32_t size) {
  if (f < NB_RESERVED_FRAMES || f >= size) return false;
  const int32_t v = map[f].load(std::memory_order_relaxed);
  // Words 0 and 1 are refused because a first reference changes the counters, which only _incRef
  // does. From 2 up just the word moves: 5 (two references, shielded) becomes 7.
  if (v < 2) return false;
  map[f].store(v + 2, std::memory_order_relaxed);
  return true;
}

}  // namespace

FrameRefMapSA* FrameRefMapSA::initMap(int32_t nbFrames, SharedArena* arena) {
  ZV_ASSERT(nbFrames > NB_RESERVED_FRAMES);
  ZV_ASSERT(arena);
  void* entries = arena->Malloc(sizeof(std::atomic<int32_t>) * size_t(nbFrames));
  if (!entries) return nullptr;
  void* self = arena->Malloc(sizeof(FrameRefMapSA));
  if (!self) {
    // The entries are not yet owned by any map, so they must be given back here or the arena would
    // lose them.
    arena->Free(entries);
    return nullptr;
  }
  auto* e = static_cast<std::atomic<int32_t>*>(entries);
  for (int32_t i = 0; i < nbFrames; ++i) new (e + i) std::atomic<int32_t>(0);
  return new (self) FrameRefMapSA(e, nbFrames, arena);
}

template <class Word>
FrameRefMapSA* FrameRefMapSA::carry(int32_t oldSize, Word word, int32_t oldLastAlloc, int32_t nbFrames,
                                    SharedArena* arena, bool* noRoom) {
  if (noRoom) *noRoom = false;
  // Tested before anything is allocated, so a refusal returns null with *noRoom still false and
  // the caller can tell the two failures apart. A word of 1 beyond the new end is only a shield
  // and is dropped.
  for (int32_t i = nbFrames; i < oldSize; ++i)
    if (word(i) >= 2) return nullptr;
  FrameRefMapSA* map = initMap(nbFrames, arena);
  if (!map) {
    if (noRoom) *noRoom = true;
    return nullptr;
  }
  std::atomic<int32_t>* e = map->entries();
  const int32_t kept = nbFrames < oldSize ? nbFrames : oldSize;
  // The reserved frames are skipped: the constructor has already set their words and taken them
  // off both counters.
  for (int32_t i = NB_RESERVED_FRAMES; i < kept; ++i) {
    const int32_t v = word(i);
    e[i].store(v, std::memory_order_relaxed);
    // A word of 1 lowers nbFree alone, since a shielded frame without references still counts as
    // available. A word of 5 lowers both.
    if (v != 0) map->nbFree -= 1;
    if (v >= 2) map->nbAvailable -= 1;
  }
  // Allocation goes on after the frame it last handed out.
  map->lastAlloc = oldLastAlloc < nbFrames ? oldLastAlloc : -1;
  return map;
}

FrameRefMapSA* FrameRefMapSA::initMapFrom(FrameRefMapSA& from, int32_t nbFrames, SharedArena* arena,
                                          bool* noRoom) {
  // The old map stays locked during the whole carry, so no count can change between the check of
  // the cut-off frames and the copy.
  from.lock.Lock();
  const std::atomic<int32_t>* old = from.entries();
  FrameRefMapSA* map = carry(
      from.refMapSize, [old](int32_t i) { return old[i].load(std::memory_order_relaxed); }, from.lastAlloc, nbFrames,
      arena, noRoom);
  from.lock.Unlock();
  return map;
}

FrameRefMapSA::Counts FrameRefMapSA::copyCounts() {
  Counts c;
  // Sized before the lock is taken, so a failed allocation cannot leave the shared lock held.
  c.words.resize(size_t(refMapSize));
  lock.Lock();
  const std::atomic<int32_t>* map = entries();
  for (int32_t i = 0; i < refMapSize; ++i) c.words[size_t(i)] = map[i].load(std::memory_order_relaxed);
  c.lastAlloc = lastAlloc;
  lock.Unlock();
  return c;
}

FrameRefMapSA* FrameRefMapSA::initMapFrom(const Counts& from, int32_t nbFrames, SharedArena* arena, bool* noRoom) {
  const int32_t* old = from.words.data();
  return carry(
      int32_t(from.words.size()), [old](int32_t i) { return old[i]; }, from.lastAlloc, nbFrames, arena, noRoom);
}

// Reserved words become 3, one reference plus the shield mark, and leave both counters: a map of
// 100 frames starts with 90 free and 90 available.
FrameRefMapSA::FrameRefMapSA(std::atomic<int32_t>* e, int32_t nbFrames, SharedArena* arena)
    : lock(arena), refMapSize(nbFrames), nbFree(nbFrames), nbAvailable(nbFrames) {
  refMap.set(e);
  for (int32_t i = 0; i < nbFrames; ++i) e[i].store(0, std::memory_order_relaxed);
  for (int32_t i = 0; i < NB_RESERVED_FRAMES && i < nbFrames; ++i) e[i].store(3, std::memory_order_relaxed);
  nbFree -= NB_RESERVED_FRAMES;
  nbAvailable -= NB_RESERVED_FRAMES;
}

FrameRefMapSA::~FrameRefMapSA() {
  // The destructor has no arena to return the entries to, so it reports a map whose freeArena has
  // not run.
  if (refMap) ZvAssertFail("! refMap", __FILE__, __LINE__);
}

// Gives back the entries and what the lock holds, but not the block of the map object itself.
// Clearing the pointer is what the destructor checks.
void FrameRefMapSA::freeArena(SharedArena* arena) {
  lock.FreeArena(arena);
  if (std::atomic<int32_t>* e = refMap.get()) arena->Free(e);
  refMap.set(nullptr);
}

void FrameRefMapSA::installFrameFreedHandler(FrameFreedHandler handler) { frameFreedHandler = handler; }

bool FrameRefMapSA::outOfRange(int32_t frameNb) const {
  std::fprintf(stderr, "Frame number %d out of range 0-%d.\n", int(frameNb), int(refMapSize - 1));
  return false;
}

// Takes the next word that is exactly 0, so a frame with a shield and no references (word 1) is
// passed over. The caller receives the frame with one reference already counted, and has to drop
// it with decRef.
int32_t FrameRefMapSA::allocFreeFrame() {
  lock.Lock();
  std::atomic<int32_t>* map = entries();
  int32_t result = -1;
  if (nbFree.load() > 0) {
    // The scan goes once round the map from after the last frame handed out; a last frame
    // outside the map (a damaged map) starts it at the beginning.
    const int32_t size = refMapSize;
    // With lastAlloc at -1 the start is size - 1, and the step below wraps it to frame 0. In a map
    // of 12 frames with 11 handed out last, the scan passes the reserved 0 to 9 and tries 10 next.
    int32_t i = lastAlloc >= 0 && lastAlloc < size ? lastAlloc : size - 1;
    for (int32_t n = 0; n < size; ++n) {
      i = (i + 1) % size;
      if (map[i].load(std::memory_order_relaxed) == 0) {
        map[i].store(2, std::memory_order_relaxed);
        nbFree -= 1;
        nbAvailable -= 1;
        lastAlloc = i;
        result = i;
        break;
      }
    }
  }
  lock.Unlock();
  return result;
}

int32_t FrameRefMapSA::getRef(int32_t frameNb) const {
  if (!(0 <= frameNb && frameNb < refMapSize)) ZvAssertFail("0 <= frameNb && frameNb < refMapSize", __FILE__, __LINE__);
  if (frameNb < NB_RESERVED_FRAMES) return 1;
  // The shift drops the shield mark, so 6 and 7 both give 3. Without the lock the answer may be
  // out of date as soon as it is returned.
  return entries()[frameNb].load(std::memory_order_relaxed) >> 1;
}

bool FrameRefMapSA::isShielded(int32_t frameNb) const {
  if (!(0 <= frameNb && frameNb < refMapSize)) ZvAssertFail("0 <= frameNb && frameNb < refMapSize", __FILE__, __LINE__);
  if (frameNb < NB_RESERVED_FRAMES) return true;
  return (entries()[frameNb].load(std::memory_order_relaxed) & 1) != 0;
}

// The lock must be held. With needReferenced a frame at count 0 is reported and left alone;
// without it, a free frame goes from 0 to 2 and is thereby taken.
int32_t FrameRefMapSA::_incRef(std::atomic<int32_t>* map, int32_t frameNb, bool needReferenced) {
  if (!inRange(frameNb)) return -1;
  if (frameNb < NB_RESERVED_FRAMES) return 1;
  int32_t v = map[frameNb].load(std::memory_order_relaxed);
  if (needReferenced && (v >> 1) == 0) {
    std::fprintf(stderr, "Invalid reference count of 0 at refMap[%d].\n", int(frameNb));
    return -1;
  }
  if (v == 0) {
    nbFree -= 1;
    nbAvailable -= 1;
  } else if (v == 1) {
    nbAvailable -= 1;
  }
  v += 2;
  map[frameNb].store(v, std::memory_order_relaxed);
  return v >> 1;
}

// The lock must be held. Dropping the last reference takes 2 to 0, which makes the frame free and
// available, or 3 to 1, which makes it available only.
int32_t FrameRefMapSA::_decRef(std::atomic<int32_t>* map, int32_t frameNb) {
  if (!inRange(frameNb)) return -1;
  if (frameNb < NB_RESERVED_FRAMES) return 1;
  int32_t v = map[frameNb].load(std::memory_order_relaxed);
  if ((v >> 1) == 0) {
    std::fprintf(stderr, "Invalid reference count of 0 at refMap[%d].\n", int(frameNb));
    return -1;
  }
  v -= 2;
  map[frameNb].store(v, std::memory_order_relaxed);
  if (v == 0) {
    nbFree += 1;
    nbAvailable += 1;
  } else if (v == 1) {
    nbAvailable += 1;
  }
  // Tests the count and not the whole word, so a shielded frame going from 3 to 1 is reported too,
  // though allocation cannot take it yet. Word and counters are already up to date when the
  // handler runs.
  if ((v >> 1) == 0 && frameFreedHandler) frameFreedHandler(frameNb);
  return v >> 1;
}

void FrameRefMapSA::_shield(std::atomic<int32_t>* map, int32_t frameNb, bool needReferenced) {
  if (!inRange(frameNb) || frameNb < NB_RESERVED_FRAMES) return;
  int32_t v = map[frameNb].load(std::memory_order_relaxed);
  if (needReferenced && (v >> 1) == 0) {
    std::fprintf(stderr, "Invalid reference count of 0 at refMap[%d].\n", int(frameNb));
    return;
  }
  // Only nbFree changes: the count stays 0, so the frame remains available. Shields do not add up,
  // and setting the mark twice is the same as once.
  if (v == 0) nbFree -= 1;
  map[frameNb].store(v | 1, std::memory_order_relaxed);
}

int32_t FrameRefMapSA::incRef(int32_t frameNb) {
  lock.Lock();
  int32_t r = _incRef(entries(), frameNb, true);
  lock.Unlock();
  return r;
}

// The batches take a frame already referenced (or, for a shield, in use) in line: no count
// of free or available frames changes for it. The rest go through the one-frame forms.
void FrameRefMapSA::incRef(const int32_t* frames, int32_t n) {
  lock.Lock();
  std::atomic<int32_t>* map = entries();
  for (int32_t i = 0; i < n; ++i)
    if (!takeReferenced(map, frames[i], refMapSize)) _incRef(map, frames[i], false);
  lock.Unlock();
}

// A frame that is out of range or has no references is reported and skipped; the others in the
// list are still counted.
void FrameRefMapSA::incReferenced(const int32_t* frames, int32_t n) {
  lock.Lock();
  std::atomic<int32_t>* map = entries();
  for (int32_t i = 0; i < n; ++i)
    if (!takeReferenced(map, frames[i], refMapSize)) _incRef(map, frames[i], true);
  lock.Unlock();
}

int32_t FrameRefMapSA::decRef(int32_t frameNb) {
  lock.Lock();
  int32_t r = _decRef(entries(), frameNb);
  lock.Unlock();
  return r;
}

void FrameRefMapSA::decRef(const int32_t* frames, int32_t n) {
  lock.Lock();
  std::atomic<int32_t>* map = entries();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t f = frames[i];
    if (f >= NB_RESERVED_FRAMES && f < refMapSize) {
      // Two references or more: one is left, so the frame stays taken.
      const int32_t v = map[f].load(std::memory_order_relaxed);
      // Words 2 and 3 fall through to _decRef, which moves the counters and calls the handler. A
      // frame listed twice with word 4 goes to 2 here and then to 0 there.
      if (v >= 4) {
        map[f].store(v - 2, std::memory_order_relaxed);
        continue;
      }
    }
    _decRef(map, f);
  }
  lock.Unlock();
}

void FrameRefMapSA::shield(int32_t frameNb) {
  lock.Lock();
  _shield(entries(), frameNb, true);
  lock.Unlock();
}

void FrameRefMapSA::shield(const int32_t* frames, int32_t n) {
  lock.Lock();
  std::atomic<int32_t>* map = entries();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t f = frames[i];
    if (f >= NB_RESERVED_FRAMES && f < refMapSize) {
      const int32_t v = map[f].load(std::memory_order_relaxed);
      // Any word but 0 has already left nbFree, so setting the mark needs no counter. Unlike the
      // one-frame form, the batch also shields free frames.
      if (v != 0) {
        map[f].store(v | 1, std::memory_order_relaxed);
        continue;
      }
    }
    _shield(map, f, false);
  }
  lock.Unlock();
}

// Lifts the marks of all frames from 10 on, whichever process set them. The freed handler is not
// called, as it ran when the count reached 0.
void FrameRefMapSA::unshieldAll() {
  lock.Lock();
  std::atomic<int32_t>* map = entries();
  for (int32_t i = NB_RESERVED_FRAMES; i < refMapSize; ++i) {
    int32_t v = map[i].load(std::memory_order_relaxed);
    // Word 1 becomes 0, so the frame is free again; nbAvailable has counted it all along.
    if (v == 1) nbFree += 1;
    map[i].store(v & ~1, std::memory_order_relaxed);
  }
  lock.Unlock();
}
