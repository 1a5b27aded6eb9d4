// The growable array of untyped pointers of the scene-graph library: the parents and children
// of every node, a database's node store, selection paths, the scene file's kind registry and
// pending links, and the lists the node kinds keep. The twin of CoIntList, with the same
// record shape and growth. The list owns only its storage, never what the pointers point at;
// a null pointer is never stored. Every operation accepts a null list and then does nothing.
#pragma once

#include <cstdint>

struct CoPointerList {
  int32_t count;
  void** data;        // null while nothing is allocated
  int32_t growStep;   // slots by which the storage grows or shrinks, at least 1
  int32_t capacity;   // grow-step blocks allocated
};

// A new empty list, or null when memory is exhausted.
CoPointerList* CoPointerListAllocate(int32_t growStep);
// Count 0, storage freed; the grow step stays.
void CoPointerListClear(CoPointerList* list);
// Clears the list, frees it and sets the handle to null.
void CoPointerListDispose(CoPointerList** list);
int32_t CoPointerListGetSize(const CoPointerList* list);
// Appends; nothing for a null pointer or when the storage cannot grow.
void CoPointerListAdd(CoPointerList* list, void* pointer);
// Inserts at index (appends at or beyond the count); 0 for a null pointer, a negative index
// or storage that cannot grow, else 1.
int32_t CoPointerListInsert(CoPointerList* list, void* pointer, int32_t index);
// Index of the first element equal to the pointer, or -1 (also for a null pointer).
int32_t CoPointerListFind(const CoPointerList* list, const void* pointer);
// 0 for an index outside 0..count-1, else 1 once removed.
int32_t CoPointerListRemove(CoPointerList* list, int32_t index);
// Removes the first element equal to the pointer; 0 when absent.
int32_t CoPointerListRemovePtr(CoPointerList* list, const void* pointer);
// 0 for a null pointer or an index outside 0..count-1, else 1 once stored.
int32_t CoPointerListReplace(CoPointerList* list, int32_t index, void* pointer);
// The element at index; null outside 0..count-1.
void* CoPointerListGet(const CoPointerList* list, int32_t index);
// 0 when either is null or the common prefix differs; 1 equal, 2 a is a prefix of b, 3 b of a.
int32_t CoPointerListCompare(const CoPointerList* a, const CoPointerList* b);
// Resizes to n elements (new ones uninitialised), the storage following the block rule; 1 on
// success, 0 when memory is exhausted (the list unchanged) or n is negative.
int32_t CoPointerListSetSize(CoPointerList* list, int32_t n);
