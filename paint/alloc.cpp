/*
 * Each wrapper calls through p_systemAllocator and, under Debug, notes the outcome in one shared
 * pointer table that sets itself up on first use. The auxiliary pool is separate state:
 * p_initAuxMem sets a byte count and an address, p_getAuxMem moves both, and p_freeAllAuxMem
 * zeroes them.
 */
#include "paint/alloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/home.h"

PaintSystemAllocator p_systemAllocator = {
    [](size_t size) { return std::malloc(size); },
    [](size_t count, size_t size) { return std::calloc(count, size); },
    [](void* block, size_t size) { return std::realloc(block, size); },
    [](void* block) { std::free(block); }};

namespace {

struct PointerEntry {
  void* address;
  // Marks the slot as taken; the address cannot, since a recorded null result has a null address
  // too.
  int32_t used;
};
PointerEntry pointerTable[PaintPointerTableSize];
int32_t pointerTableInitialised = 0;

void initialiseOnce() {
  if (!pointerTableInitialised) p_initPointerTable();
}

// Under Debug, records a block a wrapper hands out, a null result included.
void* record(void* block) {
  if (Debug) {
    initialiseOnce();
    p_addPointer(block);
  }
  return block;
}

// The pool's free bytes and next address, both 0 when no pool is set.
int64_t auxFree = 0;
uintptr_t auxNext = 0;

}  // namespace

void p_initPointerTable() {
  pointerTableInitialised = 1;
  for (PointerEntry& e : pointerTable) e = {nullptr, 0};
}

void p_addPointer(void* block) {
  for (PointerEntry& e : pointerTable)
    if (!e.used) {
      e = {block, 1};
      return;
    }
  // The block is still handed out, so freeing it later reports it as not found.
  std::printf("ERROR: table overflow %d\n", PaintPointerTableSize);
}

void p_removePointer(void* block) {
  for (PointerEntry& e : pointerTable)
    if (e.address == block) {
      e = {nullptr, 0};
      return;
    }
  std::printf("ERROR: Can't find pointer %llu\n", (unsigned long long)uintptr_t(block));
}

void* p_malloc(size_t size) { return record(p_systemAllocator.malloc(size)); }

void* p_calloc(size_t count, size_t size) { return record(p_systemAllocator.calloc(count, size)); }

void* p_realloc(void* block, size_t size) {
  void* moved = p_systemAllocator.realloc(block, size);
  if (Debug) {
    initialiseOnce();
    // A failed resize leaves the old block live, so it stays recorded.
    if (moved || size == 0) {
      // Removing a recorded block first opens a slot for the new entry, so the resize fits even in
      // a full table.
      if (block) p_removePointer(block);
      p_addPointer(moved);
    }
  }
  return moved;
}

char* p_strdup(const char* string) {
  if (!string) return nullptr;
  const size_t size = std::strlen(string) + 1;
  char* copy = static_cast<char*>(p_systemAllocator.malloc(size));
  if (copy) std::memcpy(copy, string, size);
  return static_cast<char*>(record(copy));
}

void p_free(void** address) {
  if (!address || !*address) return;
  if (Debug) {
    initialiseOnce();
    p_removePointer(*address);
  }
  p_systemAllocator.free(*address);
  *address = nullptr;
}

void p_initAuxMem(int32_t count, int32_t size, void* base) {
  // Widened before multiplying: 3000 x 1000000 gives 3000000000, beyond a signed 32-bit value. A
  // count or size of 0 or less gives an empty pool.
  auxFree = count > 0 && size > 0 ? int64_t(count) * size : 0;
  auxNext = uintptr_t(base);
}

int64_t p_queryFreeAuxMem() { return auxFree; }

void p_freeAllAuxMem() {
  auxFree = 0;
  auxNext = 0;
}

// A pool of 400 bytes asked for 150 returns the base and keeps 250; a request for 300 then fails
// and leaves those 250 available. Size 0 succeeds without moving the address.
int32_t p_getAuxMem(int64_t size, void** block) {
  if (size < 0 || auxFree < size) {
    *block = nullptr;
    return 0;
  }
  auxFree -= size;
  *block = reinterpret_cast<void*>(auxNext);
  auxNext += uintptr_t(size);
  return 1;
}
