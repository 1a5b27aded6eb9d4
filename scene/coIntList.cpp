/*
 * Guards its calls against null lists and bad indices, then leaves the storage work to the colist
 * templates. Adding and removing go through colist::SetSize, which keeps data, count and capacity
 * in step; clearing frees the data directly. Because the count can also be reset alone, a count of
 * 0 does not prove that data is null.
 */
#include "scene/coIntList.h"

#include <cstdio>
#include <cstdlib>

#include "scene/coListStorage.h"

CoIntList* CoIntListAllocate(int32_t growStep) {
  auto* list = static_cast<CoIntList*>(std::malloc(sizeof(CoIntList)));
  if (!list) return nullptr;
  *list = CoIntList{0, nullptr, growStep, 0};
  return list;
}

void CoIntListClear(CoIntList* list) {
  if (!list) return;
  std::free(list->data);
  list->data = nullptr;
  list->count = 0;
  list->capacity = 0;
}

void CoIntListDispose(CoIntList** list) {
  if (!list || !*list) return;
  CoIntListClear(*list);
  std::free(*list);
  *list = nullptr;
}

int32_t CoIntListGetSize(const CoIntList* list) { return list ? list->count : 0; }

// Capacity still describes the old storage afterwards. With a grow step of 4 and 3 blocks held,
// the next add needs 1 / 4 + 1 = 1 block, so it reallocates down to 4 slots.
void CoIntListResetSize(CoIntList* list) {
  if (list) list->count = 0;
}

void CoIntListAdd(CoIntList* list, int32_t value) {
  if (!list) return;
  if (colist::SetSize(list, list->count + 1)) list->data[list->count - 1] = value;
}

int32_t CoIntListAddUnique(CoIntList* list, int32_t value) {
  if (!list || CoIntListFind(list, value) != CO_INVALID_INDEX) return 0;
  CoIntListAdd(list, value);
  return 1;
}

int32_t CoIntListInsert(CoIntList* list, int32_t value, int32_t index) {
  if (!list || index == -1) return 0;
  const int32_t before = list->count;
  CoIntListAdd(list, value);
  if (list->count == before) return 1;  // not grown: the value is not stored
  // Inserting 6 at index 1 of {5, 7, 9} first gives {5, 7, 9, 6}, then {5, 6, 7, 9}. The shift
  // writes one slot past the count, which the storage rule always leaves free.
  colist::MoveLastTo(list, value, index);
  return 1;
}

int32_t CoIntListFind(const CoIntList* list, int32_t value) {
  if (!list) return CO_INVALID_INDEX;
  return colist::Find(list, value);
}

int32_t CoIntListRemove(CoIntList* list, int32_t index) {
  if (!list || index < 0 || index >= list->count) return 0;
  return colist::RemoveAt(list, index);
}

// A value that is not held gives index -1, which the range check in CoIntListRemove turns into 0.
// Of several equal values the first goes.
int32_t CoIntListRemovePtr(CoIntList* list, int32_t value) { return CoIntListRemove(list, CoIntListFind(list, value)); }

int32_t CoIntListReplace(CoIntList* list, int32_t index, int32_t value) {
  if (!list || index < 0 || index >= list->count) return 0;
  list->data[index] = value;
  return 1;
}

int32_t CoIntListGet(const CoIntList* list, int32_t index) {
  if (!list || index < 0 || index >= list->count) return 0;
  return list->data[index];
}

void CoIntListPrint(const CoIntList* list, const char* label) {
  if (!list) {
    std::printf("CoIntListPrint: no list\n");
    return;
  }
  std::printf("%s: n %d :", label ? label : "", list->count);
  for (int32_t i = 0; i < list->count; ++i) std::printf(" %d", list->data[i]);
  std::printf("\n");
}

int32_t CoIntListCompare(const CoIntList* a, const CoIntList* b) {
  if (!a || !b) return 0;
  return colist::Compare(a, b);
}
