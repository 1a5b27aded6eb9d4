/*
 * Checks the arguments of each list operation and leaves the work on the elements to the colist
 * templates, which read and update the record's count, data and capacity. Resizing comes first
 * when an element is added, and the new last slot is filled only if that succeeded.
 */
#include "scene/coPointerList.h"

#include <cstdlib>

#include "scene/coListStorage.h"

CoPointerList* CoPointerListAllocate(int32_t growStep) {
  if (growStep < 1) return nullptr;
  auto* list = static_cast<CoPointerList*>(std::malloc(sizeof(CoPointerList)));
  if (!list) return nullptr;
  *list = CoPointerList{0, nullptr, growStep, 0};
  return list;
}

void CoPointerListClear(CoPointerList* list) {
  if (!list) return;
  std::free(list->data);
  list->data = nullptr;
  list->count = 0;
  // Zeroed along with the data pointer, so the emptied list can grow again from nothing.
  list->capacity = 0;
}

void CoPointerListDispose(CoPointerList** list) {
  if (!list || !*list) return;
  CoPointerListClear(*list);
  std::free(*list);
  *list = nullptr;
}

int32_t CoPointerListGetSize(const CoPointerList* list) { return list ? list->count : 0; }

int32_t CoPointerListSetSize(CoPointerList* list, int32_t n) {
  return list ? colist::SetSize(list, n) : 0;
}

void CoPointerListAdd(CoPointerList* list, void* pointer) {
  if (!list || !pointer) return;
  // The resize has already raised the count, so the new slot is count - 1: with 3 elements the
  // count becomes 4 and slot 3 is filled.
  if (colist::SetSize(list, list->count + 1)) list->data[list->count - 1] = pointer;
}

int32_t CoPointerListInsert(CoPointerList* list, void* pointer, int32_t index) {
  if (!list || !pointer || index < 0) return 0;
  if (!colist::SetSize(list, list->count + 1)) return 0;
  list->data[list->count - 1] = pointer;
  // Inserting X at 1 into A, B, C first gives A, B, C, X, then A, X, B, C.
  colist::MoveLastTo(list, pointer, index);
  return 1;
}

int32_t CoPointerListFind(const CoPointerList* list, const void* pointer) {
  if (!list || !pointer) return -1;
  return colist::Find(list, pointer);
}

int32_t CoPointerListRemove(CoPointerList* list, int32_t index) {
  if (!list || index < 0 || index >= list->count) return 0;
  return colist::RemoveAt(list, index);
}

int32_t CoPointerListRemovePtr(CoPointerList* list, const void* pointer) {
  // An absent pointer, a null pointer or a null list makes the search return -1, which the removal
  // rejects with 0.
  return CoPointerListRemove(list, CoPointerListFind(list, pointer));
}

int32_t CoPointerListReplace(CoPointerList* list, int32_t index, void* pointer) {
  if (!list || !pointer || index < 0 || index >= list->count) return 0;
  list->data[index] = pointer;
  return 1;
}

void* CoPointerListGet(const CoPointerList* list, int32_t index) {
  if (!list || index < 0 || index >= list->count) return nullptr;
  return list->data[index];
}

int32_t CoPointerListCompare(const CoPointerList* a, const CoPointerList* b) {
  if (!a || !b) return 0;
  return colist::Compare(a, b);
}
