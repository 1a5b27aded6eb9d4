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
  AllocPool();
  // Destroys the blocks from the last to the first; the current pool stops being current.
  ~AllocPool();
  AllocPool(const AllocPool&) = delete;
  AllocPool& operator=(const AllocPool&) = delete;

  // A block of exactly size bytes appended after the last one; none when the allocator fails
  // or the size does not fit the block's 32-bit size.
  void* Alloc(size_t size);
  void DeAlloc(void* memory);  // nothing: the memory returns with the pool

  MemBlock* First() const { return first; }
  MemBlock* Last() const { return last; }

 private:
  MemBlock* first;
  MemBlock* last;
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
