// The reference counts of a partition's frames, shared in the arena by every attached
// process. One word per frame: 2 x count + shield mark. Frames 0 to 9 hold the partition's
// data frames and are fixed at one reference, shielded.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/arena/arena.h"
#include "zevezazave/spinLock.h"
#include "zevezazave/volumeHeader.h"

class SharedArena;

typedef void (*FrameFreedHandler)(int32_t frameNb);

class FrameRefMapSA {
 public:
  // A new map in the arena; null when the arena has no room for it.
  static FrameRefMapSA* initMap(int32_t nbFrames, SharedArena* arena);
  // A new map of nbFrames frames holding the counts and shields of `from`'s first frames;
  // shields past the new end go, frames past the old end are free. Null without room (then
  // *noRoom, when given, is set), or when a frame past the new end is referenced (its count
  // has nowhere to go).
  static FrameRefMapSA* initMapFrom(FrameRefMapSA& from, int32_t nbFrames, SharedArena* arena,
                                    bool* noRoom = nullptr);

  // A map's words and where its allocation goes on, copied into process memory: the counts
  // outlive the map while it is freed to make room for a map of another size.
  struct Counts {
    std::vector<int32_t> words;
    int32_t lastAlloc = -1;
  };
  // Taken under the map's lock.
  Counts copyCounts();
  // As above, from a copy.
  static FrameRefMapSA* initMapFrom(const Counts& from, int32_t nbFrames, SharedArena* arena,
                                    bool* noRoom = nullptr);
  FrameRefMapSA(std::atomic<int32_t>* entries, int32_t nbFrames, SharedArena* arena);
  ~FrameRefMapSA();
  void freeArena(SharedArena* arena);

  // The handler of this process, called under the map's lock when a count drops to 0.
  static void installFrameFreedHandler(FrameFreedHandler handler);

  int32_t getNbFreeFrames() const { return nbFree.load(std::memory_order_relaxed); }
  int32_t getNbAvailableFrames() const { return nbAvailable.load(std::memory_order_relaxed); }
  int32_t getNbFrames() const { return refMapSize; }

  int32_t allocFreeFrame();
  int32_t getRef(int32_t frameNb) const;
  // True when the frame's shield mark is set (always for the reserved frames): at a count
  // of 0 it stays out of allocation until the shields are lifted.
  bool isShielded(int32_t frameNb) const;
  int32_t incRef(int32_t frameNb);
  void incRef(const int32_t* frames, int32_t n);
  // Each frame as incRef(frameNb) takes it, under one hold of the lock.
  void incReferenced(const int32_t* frames, int32_t n);
  int32_t decRef(int32_t frameNb);
  void decRef(const int32_t* frames, int32_t n);
  void shield(int32_t frameNb);
  void shield(const int32_t* frames, int32_t n);
  void unshieldAll();

 private:
  std::atomic<int32_t>* entries() const { return refMap.get(size_t(refMapSize)); }
  bool inRange(int32_t frameNb) const { return (frameNb >= 0 && frameNb < refMapSize) || outOfRange(frameNb); }
  bool outOfRange(int32_t frameNb) const;  // reports the frame; false
  int32_t _incRef(std::atomic<int32_t>* map, int32_t frameNb, bool needReferenced);
  int32_t _decRef(std::atomic<int32_t>* map, int32_t frameNb);
  void _shield(std::atomic<int32_t>* map, int32_t frameNb, bool needReferenced);
  // The map of nbFrames frames holding word(0 .. oldSize - 1) of another, as initMapFrom.
  template <class Word>
  static FrameRefMapSA* carry(int32_t oldSize, Word word, int32_t oldLastAlloc, int32_t nbFrames,
                              SharedArena* arena, bool* noRoom);

  SpinLock lock;
  ArenaPtr<std::atomic<int32_t>> refMap;
  int32_t refMapSize;
  std::atomic<int32_t> nbFree;
  std::atomic<int32_t> nbAvailable;
  int32_t lastAlloc = -1;
};
