/*
 * Serves the interpreter's memory from one global pool that keeps each block until the pool itself
 * is destroyed. The array functions pass through PoolAlloc to the current pool, whose Alloc checks
 * the budget, appends a block record to its list and returns the block's memory. NewCurrentPool
 * has to run first, because without a current pool requests give nullptr.
 */
#include "text/gfont/type1/allocpool.h"

#include <cstdio>
#include <cstdlib>
#include <new>

AllocPool* allocPool = nullptr;

namespace {

void ReportAllocationError() {
  std::fputs("Font interpreter: Memory allocation error\n", stdout);
  std::fflush(stdout);
}

}  // namespace

MemBlock::MemBlock(uint32_t size, void* memory)
    : block(memory), size(size), ownership(memory ? 2 : 0), next(nullptr), previous(nullptr) {
  if (!memory) {
    // A block of 0 bytes still gets memory of its own, so that it can be told apart from none.
    block = std::malloc(size ? size : 1);
    if (!block) ReportAllocationError();
  }
}

MemBlock::~MemBlock() {
  if (ownership == 0 && block) std::free(block);
}

MemBlock* MemBlock::SetNext(MemBlock* b) {
  MemBlock* former = next;
  next = b;
  return former;
}

MemBlock* MemBlock::SetPrev(MemBlock* b) {
  MemBlock* former = previous;
  previous = b;
  return former;
}

AllocPool::AllocPool(size_t limit) : first(nullptr), last(nullptr), budget(limit) {}

AllocPool::~AllocPool() {
  while (last) {
    MemBlock* prev = last->GetPrev();
    delete last;
    last = prev;
  }
  first = nullptr;
  // Destroying a pool that is not the current one leaves the global pointer alone.
  if (allocPool == this) allocPool = nullptr;
}

void* AllocPool::Alloc(size_t size) {
  if (size > UINT32_MAX) {
    ReportAllocationError();
    return nullptr;
  }
  const size_t charge = size + sizeof(MemBlock);
  // The first test keeps budget - charge from wrapping below zero, and the subtraction avoids a
  // sum that could overflow. With a budget of 1000, a charge of 300 passes while held is at most
  // 700.
  if (charge > budget || held > budget - charge) {
    // Every later request of a font program that ran this far is refused too: one message.
    if (!overBudget) ReportAllocationError();
    overBudget = true;
    return nullptr;
  }
  MemBlock* b = new (std::nothrow) MemBlock(static_cast<uint32_t>(size));
  if (!b) {
    ReportAllocationError();
    return nullptr;
  }
  if (!b->GetTheBlock()) {
    // The constructor has already printed the message, and the record is not in the list yet.
    delete b;
    return nullptr;
  }
  if (last) {
    last->SetNext(b);
    b->SetPrev(last);
  } else {
    first = b;
  }
  last = b;
  held += charge;
  return b->GetTheBlock();
}

void AllocPool::DeAlloc(void*) {}

AllocPool* NewCurrentPool() {
  if (allocPool) {
    std::fputs("Font interpreter: a memory pool is already in use\n", stdout);
    std::fflush(stdout);
    return nullptr;
  }
  allocPool = new AllocPool;
  return allocPool;
}

void* PoolAlloc(size_t size) {
  if (!allocPool) {
    ReportAllocationError();
    return nullptr;
  }
  return allocPool->Alloc(size);
}

void PoolDeAlloc(void* memory) {
  if (allocPool) allocPool->DeAlloc(memory);
}

char* newCharArray(size_t n) { return static_cast<char*>(PoolAlloc(n)); }

void deleteCharArray(char* bytes) { PoolDeAlloc(bytes); }

BasicAdobeObject** newBasicAdobeObjectPtArray(size_t n) {
  // The product must not wrap: with 8-byte pointers, 2^61 entries would multiply to 0 and yield a
  // tiny block.
  if (n > SIZE_MAX / sizeof(BasicAdobeObject*)) {
    ReportAllocationError();
    return nullptr;
  }
  return static_cast<BasicAdobeObject**>(PoolAlloc(n * sizeof(BasicAdobeObject*)));
}

void deleteBasicAdobeObjectPtArray(BasicAdobeObject** array) { PoolDeAlloc(array); }
