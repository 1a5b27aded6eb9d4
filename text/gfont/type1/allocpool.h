// The Type 1 font interpreter's memory pool: every interpreter object, name, string and stack
// array is one block of the current pool. Releasing any of them does nothing; destroying the
// pool returns all of its memory at once.
#pragma once

#include <cstddef>
#include <cstdint>

class BasicAdobeObject;

// One request of the pool, in a doubly linked list in the order of allocation.
class MemBlock {
 public:
  // Without memory, obtains size bytes from the system allocator (ownership 0); with memory,
  // uses the creator's memory and never releases it (ownership 2).
  MemBlock(uint32_t size, void* memory = nullptr);
  ~MemBlock();
  MemBlock(const MemBlock&) = delete;
  MemBlock& operator=(const MemBlock&) = delete;

  MemBlock* SetNext(MemBlock* block);  // both give the former link
  MemBlock* SetPrev(MemBlock* block);
  MemBlock* GetNext() const { return next; }
  MemBlock* GetPrev() const { return previous; }
  void* GetTheBlock() const { return block; }
  uint32_t GetSize() const { return size; }
  int32_t GetOwnership() const { return ownership; }

 private:
  void* block;
  uint32_t size;
  int32_t ownership;
  MemBlock* next;
  MemBlock* previous;
};

class AllocPool {
 public:
  // The bytes a pool may hold, its blocks' records included. Nothing is freed before the pool
  // goes, so a few bytes of font program that loop or grow a stack or string would otherwise
  // take all the memory there is. A real font, its glyphs decoded, holds a few megabytes.
  static constexpr size_t DefaultBudget = size_t{64} << 20;

  explicit AllocPool(size_t budget = DefaultBudget);
  // Destroys the blocks from the last to the first; the current pool stops being current.
  ~AllocPool();
  AllocPool(const AllocPool&) = delete;
  AllocPool& operator=(const AllocPool&) = delete;

  // A block of exactly size bytes appended after the last one; none when the allocator fails,
  // the size does not fit the block's 32-bit size, or the block would take the pool past its
  // budget (the allocation message is printed for the first such request only).
  void* Alloc(size_t size);
  void DeAlloc(void* memory);  // nothing: the memory returns with the pool

  MemBlock* First() const { return first; }
  MemBlock* Last() const { return last; }
  // The bytes counted against the budget: every block and its record.
  size_t Held() const { return held; }
  // Whether a request was refused for the budget; it stays set until the pool goes.
  bool OverBudget() const { return overBudget; }

 private:
  MemBlock* first;
  MemBlock* last;
  size_t budget;
  size_t held = 0;
  bool overBudget = false;
};

// The current pool; every allocation below goes to it.
extern AllocPool* allocPool;

// A new pool made current, or none (with a message) while another pool is current: one
// interpreter's objects never land in another's pool.
AllocPool* NewCurrentPool();

// The allocation functions over the current pool; without one they give none.
char* newCharArray(size_t n);
void deleteCharArray(char* bytes);
BasicAdobeObject** newBasicAdobeObjectPtArray(size_t n);
void deleteBasicAdobeObjectPtArray(BasicAdobeObject** array);
void* PoolAlloc(size_t size);
void PoolDeAlloc(void* memory);
