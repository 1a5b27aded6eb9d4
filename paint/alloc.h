// The paint engine's allocation: wrappers of the standard allocation functions that, while
// Debug is on, keep every live block in a fixed table and report on standard output a free of
// a block never recorded and a full table; and a pool that hands out blocks from the
// auxiliary buffers of the frame-buffer memory.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int PaintPointerTableSize = 4096;

void* p_malloc(size_t size);
void* p_calloc(size_t count, size_t size);
void* p_realloc(void* block, size_t size);
char* p_strdup(const char* string);  // null for a null string
// Frees the block *address holds and sets *address to null; nothing for a null address or a
// null pointer.
void p_free(void** address);
template <typename T>
void p_free(T** address) {
  if (!address) return;
  void* block = (void*)*address;
  p_free(&block);
  *address = nullptr;
}

void p_initPointerTable();
void p_addPointer(void* block);
void p_removePointer(void* block);

// The standard functions behind the wrappers, so that a test can make them fail.
struct PaintSystemAllocator {
  void* (*malloc)(size_t size);
  void* (*calloc)(size_t count, size_t size);
  void* (*realloc)(void* block, size_t size);
  void (*free)(void* block);
};
extern PaintSystemAllocator p_systemAllocator;

// The auxiliary pool: count x size bytes from base, handed out front to back and dropped as a
// whole. Its byte counts are 64-bit, as a pool of many frame buffers passes 2 GB.
void p_initAuxMem(int32_t count, int32_t size, void* base);
int64_t p_queryFreeAuxMem();
void p_freeAllAuxMem();
// 1 with the next `size` bytes in *block, or 0 with a null *block when fewer are left (or the
// size is negative).
int32_t p_getAuxMem(int64_t size, void** block);
template <typename T>
int32_t p_getAuxMem(int64_t size, T** block) {
  void* got = nullptr;
  const int32_t ok = p_getAuxMem(size, &got);
  *block = static_cast<T*>(got);
  return ok;
}
