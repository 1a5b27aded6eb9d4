// The storage rule shared by CoIntList and CoPointerList: while count is above 0 the storage
// holds growStep x (count / growStep + 1) elements, so there is always a free slot beyond the
// last one, and it is reallocated only when that block count changes; at count 0 it is freed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace colist {

// Resizes to n elements; 1 on success, 0 when the storage cannot be had (the list unchanged),
// for a negative n or a grow step below 1.
template <typename List>
int32_t SetSize(List* list, int32_t n) {
  using Element = std::remove_pointer_t<decltype(list->data)>;
  if (n == list->count) return 1;
  if (n < 0 || list->growStep < 1) return 0;
  if (n == 0) {
    std::free(list->data);
    list->data = nullptr;
    list->count = 0;
    list->capacity = 0;
    return 1;
  }
  const int32_t blocks = n / list->growStep + 1;
  if (blocks != list->capacity) {
    const size_t bytes = size_t(list->growStep) * size_t(blocks) * sizeof(Element);
    void* storage = list->data ? std::realloc(list->data, bytes) : std::malloc(bytes);
    if (!storage) return 0;
    list->data = static_cast<Element*>(storage);
    list->capacity = blocks;
  }
  list->count = n;
  return 1;
}

// Moves the elements from index up by one into the spare slot and stores the value at index;
// the value was just appended, so count already includes it.
template <typename List, typename Value>
void MoveLastTo(List* list, Value value, int32_t index) {
  if (index < 0 || index >= list->count) return;
  for (int32_t i = list->count - 1; i >= index; --i) list->data[i + 1] = list->data[i];
  list->data[index] = value;
}

// Closes the gap at index (0..count-1) and shrinks by one.
template <typename List>
int32_t RemoveAt(List* list, int32_t index) {
  std::memmove(list->data + index, list->data + index + 1,
               size_t(list->count - index - 1) * sizeof(*list->data));
  return SetSize(list, list->count - 1);
}

template <typename List, typename Value>
int32_t Find(const List* list, Value value) {
  for (int32_t i = 0; i < list->count; ++i)
    if (list->data[i] == value) return i;
  return -1;
}

// 0 when the common prefix differs; 1 equal, 2 a is a prefix of b, 3 b of a.
template <typename List>
int32_t Compare(const List* a, const List* b) {
  int32_t i = 0;
  for (; i < a->count && i < b->count; ++i)
    if (a->data[i] != b->data[i]) return 0;
  if (a->count == b->count) return 1;
  return a->count < b->count ? 2 : 3;
}

}  // namespace colist
