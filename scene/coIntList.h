// The growable array of 32-bit integers of the scene-graph library: child indices of
// selection paths, collected layer numbers, node numbers while a scene file is read, and the
// soft edit's per-transition offsets. Every operation accepts a null list and then does
// nothing.
#pragma once

#include <cstdint>

constexpr int32_t CO_INVALID_INDEX = -1;

struct CoIntList {
  int32_t count;
  int32_t* data;      // null while nothing is allocated
  int32_t growStep;   // slots by which the storage grows or shrinks, at least 1
  int32_t capacity;   // grow-step blocks allocated
};

// A new empty list, or null when memory is exhausted.
CoIntList* CoIntListAllocate(int32_t growStep);
void CoIntListClear(CoIntList* list);
// Clears the list, frees it and sets the handle to null.
void CoIntListDispose(CoIntList** list);
int32_t CoIntListGetSize(const CoIntList* list);
// Count 0; the storage stays until the next resize.
void CoIntListResetSize(CoIntList* list);
void CoIntListAdd(CoIntList* list, int32_t value);
// 0 when the value is already held, else adds it and returns 1.
int32_t CoIntListAddUnique(CoIntList* list, int32_t value);
// Inserts at index (appends at or beyond the count); 0 for a null list or index -1.
int32_t CoIntListInsert(CoIntList* list, int32_t value, int32_t index);
// Index of the first integer equal to the value, or CO_INVALID_INDEX.
int32_t CoIntListFind(const CoIntList* list, int32_t value);
// 0 for an index outside 0..count-1, else 1 once removed.
int32_t CoIntListRemove(CoIntList* list, int32_t index);
int32_t CoIntListRemovePtr(CoIntList* list, int32_t value);
int32_t CoIntListReplace(CoIntList* list, int32_t index, int32_t value);
// 0 for a null list or an index outside 0..count-1.
int32_t CoIntListGet(const CoIntList* list, int32_t index);
void CoIntListPrint(const CoIntList* list, const char* label);
// 0 when either is null or the common prefix differs; 1 equal, 2 a is a prefix of b, 3 b of a.
int32_t CoIntListCompare(const CoIntList* a, const CoIntList* b);
