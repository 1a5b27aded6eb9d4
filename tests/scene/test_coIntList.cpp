/*
 * Checks the growing list of integers: how its storage follows the count, what each operation does
 * at the edges, and what null lists give. Most tests build a list through a small owning handle,
 * change it with the list functions and read it back as a vector, so that order and contents are
 * compared in one step. The storage tests also look at the capacity field directly.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "scene/coIntList.h"

namespace {

// Owns one list from construction to destruction, so a failed assertion that leaves the test early
// still frees it.
struct ListHandle {
  CoIntList* list;
  explicit ListHandle(std::initializer_list<int32_t> values, int32_t step = 5) : list(CoIntListAllocate(step)) {
    for (int32_t v : values) CoIntListAdd(list, v);
  }
  ~ListHandle() { CoIntListDispose(&list); }
  std::vector<int32_t> values() const {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < CoIntListGetSize(list); ++i) v.push_back(CoIntListGet(list, i));
    return v;
  }
};

TEST(CoIntList, StorageGrowsAndShrinksByTheStep) {
  ListHandle h({1, 2, 3, 4});
  // The capacity counts blocks of step integers, not slots. It is count / step + 1 while the list
  // holds anything: 4 / 5 + 1 = 1 block, and 5 / 5 + 1 = 2.
  EXPECT_EQ(h.list->capacity, 1);  // 5 slots
  CoIntListAdd(h.list, 5);
  EXPECT_EQ(h.list->capacity, 2);  // 10 slots at 5 integers
  EXPECT_EQ(CoIntListRemove(h.list, 4), 1);
  EXPECT_EQ(h.list->capacity, 1);
  EXPECT_EQ(h.values(), (std::vector<int32_t>{1, 2, 3, 4}));
  // The soft edit's step of 3: counts 1-2 in 3 slots, 3-5 in 6.
  ListHandle s({7, 8}, 3);
  EXPECT_EQ(s.list->capacity, 1);
  CoIntListAdd(s.list, 9);
  EXPECT_EQ(s.list->capacity, 2);
}

TEST(CoIntList, InsertAtEveryPlace) {
  struct Case {
    // Index 3 is the end of the list and appends. An index beyond it, such as 7, appends too,
    // while a negative one is refused and changes nothing.
    int32_t index;
    int32_t result;
    std::vector<int32_t> after;
  } cases[] = {
      {0, 1, {9, 1, 2, 3}}, {1, 1, {1, 9, 2, 3}}, {3, 1, {1, 2, 3, 9}}, {7, 1, {1, 2, 3, 9}}, {-1, 0, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    ListHandle h({1, 2, 3});
    EXPECT_EQ(CoIntListInsert(h.list, 9, c.index), c.result);
    EXPECT_EQ(h.values(), c.after);
  }
  // Shifting past a block boundary keeps every integer.
  ListHandle full({1, 2, 3, 4});
  // The fifth integer needs the second block, so the storage grows in the same call that shifts
  // the others.
  CoIntListInsert(full.list, 0, 0);
  EXPECT_EQ(full.values(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST(CoIntList, RemoveFindReplaceGetRefuseWhatIsNotThere) {
  ListHandle h({4, 5, 4});
  EXPECT_EQ(CoIntListFind(h.list, 4), 0);
  EXPECT_EQ(CoIntListFind(h.list, 6), CO_INVALID_INDEX);
  EXPECT_EQ(CoIntListRemove(h.list, 3), 0);
  EXPECT_EQ(CoIntListRemove(h.list, -1), 0);
  // The index of a value that was not found can be passed straight on, as it is refused like any
  // other outside the list.
  EXPECT_EQ(CoIntListReplace(h.list, CoIntListFind(h.list, 6), 1), 0);
  EXPECT_EQ(CoIntListGet(h.list, 3), 0);
  EXPECT_EQ(CoIntListReplace(h.list, 2, 8), 1);
  // Goes by value and removes the first match: 4, 5, 8 becomes 5, 8.
  EXPECT_EQ(CoIntListRemovePtr(h.list, 4), 1);
  EXPECT_EQ(h.values(), (std::vector<int32_t>{5, 8}));
  EXPECT_EQ(CoIntListRemovePtr(h.list, 6), 0);
  EXPECT_EQ(CoIntListAddUnique(h.list, 5), 0);
  EXPECT_EQ(CoIntListGetSize(h.list), 2);
  EXPECT_EQ(CoIntListAddUnique(h.list, 6), 1);
  EXPECT_EQ(h.values(), (std::vector<int32_t>{5, 8, 6}));

  ListHandle one({3});
  EXPECT_EQ(CoIntListRemove(one.list, 0), 1);
  // Removing the last integer gives the storage back, while resetting the size below keeps it for
  // reuse.
  EXPECT_EQ(one.list->data, nullptr);
  EXPECT_EQ(one.list->capacity, 0);
  ListHandle reset({3, 4});
  CoIntListResetSize(reset.list);
  EXPECT_EQ(CoIntListGetSize(reset.list), 0);
  EXPECT_NE(reset.list->data, nullptr);
}

TEST(CoIntList, NullListsAndHandles) {
  // Adding, clearing and resetting return nothing, so for these the test is that they come back at
  // all.
  CoIntList* none = nullptr;
  CoIntListAdd(none, 1);
  CoIntListClear(none);
  CoIntListResetSize(none);
  EXPECT_EQ(CoIntListGetSize(none), 0);
  EXPECT_EQ(CoIntListFind(none, 1), CO_INVALID_INDEX);
  EXPECT_EQ(CoIntListInsert(none, 1, 0), 0);
  EXPECT_EQ(CoIntListAddUnique(none, 1), 0);
  EXPECT_EQ(CoIntListGet(none, 0), 0);
  CoIntListDispose(&none);
  CoIntListDispose(nullptr);
  CoIntList* list = CoIntListAllocate(3);
  CoIntListDispose(&list);
  EXPECT_EQ(list, nullptr);
}

TEST(CoIntList, Compare) {
  ListHandle a({1, 2}), b({1, 2, 3}), c({1, 5}), e1({}), e2({});
  // The result is 1 for equal lists, 2 when the first is the beginning of the second, 3 for the
  // reverse and 0 when they differ. A null list counts as different.
  EXPECT_EQ(CoIntListCompare(a.list, b.list), 2);
  EXPECT_EQ(CoIntListCompare(b.list, a.list), 3);
  EXPECT_EQ(CoIntListCompare(a.list, c.list), 0);
  EXPECT_EQ(CoIntListCompare(e1.list, e2.list), 1);
  EXPECT_EQ(CoIntListCompare(a.list, nullptr), 0);
}

TEST(CoIntList, Print) {
  ListHandle e({}), h({3, -4});
  testing::internal::CaptureStdout();
  CoIntListPrint(e.list, "empty");
  CoIntListPrint(h.list, "two");
  CoIntListPrint(nullptr, "none");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "empty: n 0 :\ntwo: n 2 : 3 -4\nCoIntListPrint: no list\n");
}

}  // namespace
