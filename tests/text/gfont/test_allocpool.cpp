// The interpreter's memory pool: one block per request in allocation order, nothing released
// before the pool goes, the blocks released last to first, supplied memory left alone, and
// one current pool at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/text/gfont/type1_fixtures.h"
#include "text/gfont/type1/adobeobject.h"
#include "text/gfont/type1/allocpool.h"
#include "text/gfont/type1/interpreter.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its header ships with clang only).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*onMalloc)(const volatile void*, size_t), void (*onFree)(const volatile void*));
#define ZELKO_FREE_HOOK 1
#endif

namespace {

std::vector<MemBlock*> Blocks(const AllocPool& pool) {
  std::vector<MemBlock*> blocks;
  for (MemBlock* b = pool.First(); b; b = b->GetNext()) blocks.push_back(b);
  return blocks;
}

TEST(AllocPool, KeepsOneBlockOfExactlyTheSizeOfEachRequestInOrder) {
  AllocPool pool;
  EXPECT_EQ(pool.First(), nullptr);
  EXPECT_EQ(pool.Last(), nullptr);
  const size_t sizes[] = {1, 0, 24, 4096, 3};
  std::vector<void*> memory;
  for (size_t size : sizes) {
    memory.push_back(pool.Alloc(size));
    ASSERT_NE(memory.back(), nullptr);
  }
  std::vector<MemBlock*> blocks = Blocks(pool);
  ASSERT_EQ(blocks.size(), std::size(sizes));
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(blocks[i]->GetSize(), sizes[i]);
    EXPECT_EQ(blocks[i]->GetTheBlock(), memory[i]);
    EXPECT_EQ(blocks[i]->GetOwnership(), 0);
    EXPECT_EQ(blocks[i]->GetPrev(), i ? blocks[i - 1] : nullptr);
  }
  EXPECT_EQ(pool.Last(), blocks.back());
  // Releasing returns nothing: the memory stays usable until the pool goes.
  for (void* m : memory) pool.DeAlloc(m);
  EXPECT_EQ(Blocks(pool).size(), std::size(sizes));
  std::memset(memory[3], 0x5a, 4096);
}

TEST(AllocPool, RefusesARequestBeyondTheBlockSize) {
  AllocPool pool;
  testing::internal::CaptureStdout();
  EXPECT_EQ(pool.Alloc(size_t(UINT32_MAX) + 1), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Font interpreter: Memory allocation error\n");
  EXPECT_EQ(pool.First(), nullptr);
}

TEST(AllocPool, RefusesWhatWouldTakeItPastItsBudgetWithOneMessage) {
  // Each block counts with its record.
  const size_t one = 100 + sizeof(MemBlock);
  AllocPool pool(2 * one);
  ASSERT_NE(pool.Alloc(100), nullptr);
  EXPECT_EQ(pool.Held(), one);
  EXPECT_FALSE(pool.OverBudget());
  testing::internal::CaptureStdout();
  EXPECT_EQ(pool.Alloc(101), nullptr);
  EXPECT_EQ(pool.Alloc(size_t(UINT32_MAX)), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Font interpreter: Memory allocation error\n");
  EXPECT_TRUE(pool.OverBudget());
  EXPECT_EQ(Blocks(pool).size(), 1u);
  // A request that meets the budget exactly is still granted.
  EXPECT_NE(pool.Alloc(100), nullptr);
  EXPECT_EQ(pool.Held(), 2 * one);
}

TEST(MemBlock, SetNextAndSetPrevGiveTheFormerLinks) {
  char a[8], b[8], c[8];
  MemBlock x(8, a), y(8, b), z(8, c);
  EXPECT_EQ(x.SetNext(&y), nullptr);
  EXPECT_EQ(x.SetNext(&z), &y);
  EXPECT_EQ(x.GetNext(), &z);
  EXPECT_EQ(z.SetPrev(&x), nullptr);
  EXPECT_EQ(z.SetPrev(&y), &x);
  EXPECT_EQ(z.GetPrev(), &y);
}

TEST(MemBlock, LeavesMemorySuppliedByItsCreatorAlone) {
  // Were the block to release it, the sanitizer would report a free of memory it never gave.
  std::vector<char> own(32, 'k');
  {
    MemBlock block(32, own.data());
    EXPECT_EQ(block.GetOwnership(), 2);
    EXPECT_EQ(block.GetTheBlock(), own.data());
  }
  EXPECT_EQ(std::string(own.begin(), own.end()), std::string(32, 'k'));
  char onStack[16] = "supplied";
  { MemBlock block(16, onStack); }
  EXPECT_STREQ(onStack, "supplied");
}

#ifdef ZELKO_FREE_HOOK
// The hook stays installed for the process; it notes frees only while a test listens, into
// fixed storage (allocating inside a free hook would call it again).
const void* freedBlocks[64];
int freedCount = -1;
void NoteMalloc(const volatile void*, size_t) {}
void NoteFree(const volatile void* p) {
  if (freedCount >= 0 && freedCount < 64) freedBlocks[freedCount++] = const_cast<const void*>(p);
}
#endif

TEST(AllocPool, ReleasesItsBlocksFromTheLastToTheFirst) {
#ifndef ZELKO_FREE_HOOK
  GTEST_SKIP() << "the order of release is seen through the sanitizer's free hook";
#else
  AllocPool* pool = new AllocPool;
  std::vector<const void*> memory;
  for (size_t size : {16, 32, 48, 64}) memory.push_back(pool->Alloc(size));
  static bool installed = __sanitizer_install_malloc_and_free_hooks(NoteMalloc, NoteFree) == 1;
  ASSERT_TRUE(installed);
  freedCount = 0;
  delete pool;
  int count = freedCount;
  freedCount = -1;
  std::vector<const void*> released;
  for (int i = 0; i < count; ++i) {
    if (std::find(memory.begin(), memory.end(), freedBlocks[i]) != memory.end()) released.push_back(freedBlocks[i]);
  }
  EXPECT_EQ(released, std::vector<const void*>(memory.rbegin(), memory.rend()));
#endif
}

TEST(AllocPool, OnlyOnePoolIsCurrentAtATime) {
  ASSERT_EQ(allocPool, nullptr);
  AllocPool* first = NewCurrentPool();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(allocPool, first);
  testing::internal::CaptureStdout();
  EXPECT_EQ(NewCurrentPool(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Font interpreter: a memory pool is already in use\n");
  EXPECT_EQ(allocPool, first);
  delete first;
  EXPECT_EQ(allocPool, nullptr);
  AllocPool* second = NewCurrentPool();
  EXPECT_NE(second, nullptr);
  delete second;
}

TEST(AllocPool, ASecondInterpreterIsRefusedWhileTheFirstHoldsThePool) {
  FontInterpreter* first = FontInterpreter::Create();
  ASSERT_NE(first, nullptr);
  AllocPool* pool = allocPool;
  ASSERT_NE(pool, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(FontInterpreter::Create(), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(allocPool, pool) << "the first interpreter's pool stays current";
  delete first;
  EXPECT_EQ(allocPool, nullptr);
}

TEST(AllocPool, WithoutACurrentPoolNothingIsAllocated) {
  ASSERT_EQ(allocPool, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(newCharArray(8), nullptr);
  EXPECT_EQ(newBasicAdobeObjectPtArray(2), nullptr);
  EXPECT_EQ(BasicAdobeObject::AllocString("x"), nullptr);
  // The new-expression gives none and constructs nothing.
  EXPECT_EQ(new Int(5), nullptr);
  std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Font interpreter: Memory allocation error\n"), std::string::npos);
}

using PoolAllocation = PoolTest;

TEST_F(PoolAllocation, ObjectsNamesAndArraysAreBlocksOfTheCurrentPool) {
  char* bytes = newCharArray(10);
  BasicAdobeObject** slots = newBasicAdobeObjectPtArray(3);
  char* copy = BasicAdobeObject::AllocString("Encoding");
  Int* number = new Int(7);
  ASSERT_TRUE(bytes && slots && copy && number);
  std::vector<MemBlock*> blocks = Blocks(*pool);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0]->GetSize(), 10u);
  EXPECT_EQ(blocks[1]->GetSize(), 3 * sizeof(BasicAdobeObject*));
  EXPECT_EQ(blocks[2]->GetSize(), std::strlen("Encoding") + 1);
  EXPECT_STREQ(copy, "Encoding");
  EXPECT_EQ(blocks[3]->GetTheBlock(), static_cast<void*>(number));
  EXPECT_EQ(blocks[3]->GetSize(), sizeof(Int));
  // Destroying and releasing return nothing; the pool keeps every block.
  delete number;
  deleteCharArray(bytes);
  deleteBasicAdobeObjectPtArray(slots);
  BasicAdobeObject::DeAllocString(copy);
  EXPECT_EQ(Blocks(*pool).size(), 4u);
  // A name given to an object is a block of its own.
  Int* named = new Int(1, "count");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(Blocks(*pool).size(), 6u);
  EXPECT_STREQ(named->getName(), "count");
}

}  // namespace
