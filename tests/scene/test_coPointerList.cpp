/*
 * Checks a growable list of pointers whose storage comes in blocks of a fixed grow step.
 * ListHandle builds a list from given values, reads it back through the list's own calls and
 * disposes of it at the end of its scope. The tests cover storage as it grows and shrinks, edits
 * at valid and refused places, searching, comparing, and calls on null lists. The pointers serve
 * as identities: they are compared, not followed.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "scene/coPointerList.h"

namespace {

int cells[8];
void* const A = &cells[0];
void* const B = &cells[1];
void* const C = &cells[2];
void* const X = &cells[3];

// Owns its list, so it must not be copied: two handles on one list would both dispose of it.
struct ListHandle {
  CoPointerList* list;
  explicit ListHandle(std::initializer_list<void*> values, int32_t step = 5)
      : list(CoPointerListAllocate(step)) {
    for (void* v : values) CoPointerListAdd(list, v);
  }
  ~ListHandle() { CoPointerListDispose(&list); }
  std::vector<void*> values() const {
    std::vector<void*> v;
    for (int32_t i = 0; i < CoPointerListGetSize(list); ++i) v.push_back(CoPointerListGet(list, i));
    return v;
  }
};

TEST(CoPointerList, StorageFollowsTheBlockRule) {
  ListHandle h({});
  // Slots held (grow step x blocks) after each addition, then after each removal.
  const int32_t grown[] = {5, 5, 5, 5, 10, 10};
  // The second block arrives with the fifth pointer, not the sixth: the block count is size / 5 +
  // 1, so 4 pointers hold 5 slots and 5 pointers hold 10.
  for (int32_t i = 0; i < 6; ++i) {
    CoPointerListAdd(h.list, &cells[i]);
    EXPECT_EQ(h.list->growStep * h.list->capacity, grown[i]) << "after adding " << i + 1;
  }
  // The same rule runs backwards, with 5 pointers left holding 10 slots and 4 left holding 5,
  // except that an empty list keeps no block at all.
  const int32_t shrunk[] = {10, 5, 5, 5, 5, 0};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(CoPointerListRemove(h.list, 0), 1);
    EXPECT_EQ(h.list->growStep * h.list->capacity, shrunk[i]) << "after removing " << i + 1;
  }
  EXPECT_EQ(h.list->data, nullptr);
  // Removing from the front kept the order of what was left at every step.
  ListHandle k({A, B, C, X, A});
  CoPointerListRemove(k.list, 0);
  EXPECT_EQ(k.values(), (std::vector<void*>{B, C, X, A}));
}

TEST(CoPointerList, InsertRemoveReplaceAtEveryPlace) {
  struct Case {
    const char* what;
    // A plain function pointer accepts CoPointerListRemove itself as well as lambdas that capture
    // nothing, so one table drives all three operations. An insert past the end, as at 7, appends,
    // while remove and replace need an index already in use.
    int32_t (*op)(CoPointerList*, int32_t);
    int32_t index;
    int32_t result;
    std::vector<void*> after;
  } cases[] = {
      {"insert", [](CoPointerList* l, int32_t i) { return CoPointerListInsert(l, X, i); }, 0, 1, {X, A, B, C}},
      {"insert", [](CoPointerList* l, int32_t i) { return CoPointerListInsert(l, X, i); }, 1, 1, {A, X, B, C}},
      {"insert", [](CoPointerList* l, int32_t i) { return CoPointerListInsert(l, X, i); }, 3, 1, {A, B, C, X}},
      {"insert", [](CoPointerList* l, int32_t i) { return CoPointerListInsert(l, X, i); }, 7, 1, {A, B, C, X}},
      {"insert", [](CoPointerList* l, int32_t i) { return CoPointerListInsert(l, X, i); }, -1, 0, {A, B, C}},
      {"insert", [](CoPointerList* l, int32_t i) { return CoPointerListInsert(l, X, i); }, -2, 0, {A, B, C}},
      {"insert null", [](CoPointerList* l, int32_t i) { return CoPointerListInsert(l, nullptr, i); }, 0, 0, {A, B, C}},
      {"remove", CoPointerListRemove, 1, 1, {A, C}},
      {"remove", CoPointerListRemove, 3, 0, {A, B, C}},
      {"remove", CoPointerListRemove, -1, 0, {A, B, C}},
      {"replace", [](CoPointerList* l, int32_t i) { return CoPointerListReplace(l, i, X); }, 2, 1, {A, B, X}},
      {"replace", [](CoPointerList* l, int32_t i) { return CoPointerListReplace(l, i, X); }, 3, 0, {A, B, C}},
      {"replace", [](CoPointerList* l, int32_t i) { return CoPointerListReplace(l, i, X); }, -1, 0, {A, B, C}},
      {"replace null", [](CoPointerList* l, int32_t i) { return CoPointerListReplace(l, i, nullptr); }, 0, 0, {A, B, C}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " at " << c.index);
    ListHandle h({A, B, C});
    EXPECT_EQ(c.op(h.list, c.index), c.result);
    // The contents are compared after refusals too, since a result of 0 must leave the list as it
    // was.
    EXPECT_EQ(h.values(), c.after);
  }
  // Shifting across a block boundary keeps every pointer.
  ListHandle full({A, B, C, X});
  EXPECT_EQ(CoPointerListInsert(full.list, C, 0), 1);
  EXPECT_EQ(full.values(), (std::vector<void*>{C, A, B, C, X}));
}

TEST(CoPointerList, FindGetAndNullPointers) {
  ListHandle h({A, B, A});
  EXPECT_EQ(CoPointerListFind(h.list, A), 0);
  EXPECT_EQ(CoPointerListFind(h.list, C), -1);
  EXPECT_EQ(CoPointerListFind(h.list, nullptr), -1);
  EXPECT_EQ(CoPointerListGet(h.list, -1), nullptr);
  EXPECT_EQ(CoPointerListGet(h.list, 3), nullptr);
  CoPointerListAdd(h.list, nullptr);
  // Null is not stored, so the null that Get returns for a bad index can't be mistaken for an
  // entry.
  EXPECT_EQ(CoPointerListGetSize(h.list), 3);
  EXPECT_EQ(CoPointerListRemovePtr(h.list, C), 0);
  // Removes the first match and leaves the duplicate: A, B, A becomes B, A.
  EXPECT_EQ(CoPointerListRemovePtr(h.list, A), 1);
  EXPECT_EQ(h.values(), (std::vector<void*>{B, A}));
  EXPECT_EQ(CoPointerListSetSize(h.list, -1), 0);
  EXPECT_EQ(h.values(), (std::vector<void*>{B, A}));
  ListHandle empty({});
  EXPECT_EQ(CoPointerListFind(empty.list, A), -1);
}

TEST(CoPointerList, Compare) {
  ListHandle ab({A, B}), abc({A, B, C}), ac({A, C}), e1({}), e2({}), a({A});
  struct Case {
    const CoPointerList* a;
    const CoPointerList* b;
    // 0 for lists that differ or are null, 1 for equal ones, 2 when the first is the beginning of
    // the second and 3 for the reverse. An empty list counts as the beginning of a longer one,
    // hence 2 for e1 against a.
    int32_t result;
  } cases[] = {
      {ab.list, abc.list, 2}, {abc.list, ab.list, 3}, {ab.list, ac.list, 0}, {e1.list, e2.list, 1},
      {e1.list, a.list, 2},   {ab.list, ab.list, 1},  {ab.list, nullptr, 0}, {nullptr, ab.list, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CoPointerListCompare(c.a, c.b), c.result);
}

TEST(CoPointerList, NullListsAndHandles) {
  CoPointerList* none = nullptr;
  CoPointerListAdd(none, A);
  CoPointerListClear(none);
  EXPECT_EQ(CoPointerListGetSize(none), 0);
  EXPECT_EQ(CoPointerListInsert(none, A, 0), 0);
  EXPECT_EQ(CoPointerListFind(none, A), -1);
  EXPECT_EQ(CoPointerListRemove(none, 0), 0);
  EXPECT_EQ(CoPointerListRemovePtr(none, A), 0);
  EXPECT_EQ(CoPointerListReplace(none, 0, A), 0);
  EXPECT_EQ(CoPointerListGet(none, 0), nullptr);
  EXPECT_EQ(CoPointerListSetSize(none, 1), 0);
  CoPointerListDispose(&none);
  CoPointerListDispose(nullptr);
  EXPECT_EQ(CoPointerListAllocate(0), nullptr);
  CoPointerList* list = CoPointerListAllocate(5);
  CoPointerListAdd(list, A);
  CoPointerListClear(list);
  // Clearing gives up the blocks but keeps the grow step.
  EXPECT_EQ(list->growStep, 5);
  EXPECT_EQ(list->capacity, 0);
  CoPointerListDispose(&list);
  EXPECT_EQ(list, nullptr);
  // The first call set the pointer to null, so this one finds no list to release.
  CoPointerListDispose(&list);
}

}  // namespace
