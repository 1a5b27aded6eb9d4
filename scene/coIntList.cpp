#include "scene/coIntList.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// While count is above 0 the storage holds count / growStep + 1 blocks, so there is always
// a free slot beyond the last integer (Insert relies on it).
int32_t SetSize(CoIntList* list, int32_t n) {
  if (n == list->count) return 1;
  if (n == 0) {
    CoIntListClear(list);
    return 1;
  }
  const int32_t blocks = n / list->growStep + 1;
  if (blocks != list->capacity) {
    const size_t bytes = size_t(list->growStep) * size_t(blocks) * sizeof(int32_t);
    void* storage = list->data ? std::realloc(list->data, bytes) : std::malloc(bytes);
    if (!storage) return 0;
    list->data = static_cast<int32_t*>(storage);
    list->capacity = blocks;
  }
  list->count = n;
  return 1;
}

}  // namespace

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

void CoIntListResetSize(CoIntList* list) {
  if (list) list->count = 0;
}

void CoIntListAdd(CoIntList* list, int32_t value) {
  if (!list) return;
  if (SetSize(list, list->count + 1)) list->data[list->count - 1] = value;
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
  if (index >= 0 && index < list->count) {
    for (int32_t i = list->count - 1; i >= index; --i) list->data[i + 1] = list->data[i];
    list->data[index] = value;
  }
  return 1;
}

int32_t CoIntListFind(const CoIntList* list, int32_t value) {
  if (!list) return CO_INVALID_INDEX;
  for (int32_t i = 0; i < list->count; ++i)
    if (list->data[i] == value) return i;
  return CO_INVALID_INDEX;
}

int32_t CoIntListRemove(CoIntList* list, int32_t index) {
  if (!list || index < 0 || index >= list->count) return 0;
  std::memmove(list->data + index, list->data + index + 1, size_t(list->count - index - 1) * sizeof(int32_t));
  return SetSize(list, list->count - 1);
}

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
  int32_t i = 0;
  for (; i < a->count && i < b->count; ++i)
    if (a->data[i] != b->data[i]) return 0;
  if (a->count == b->count) return 1;
  return a->count < b->count ? 2 : 3;
}
