// Growth of the geometry library's malloc'd arrays.
#pragma once

#include <cstdint>
#include <cstdlib>

// Enlarges an array to hold at least `needed` entries, by `step` at a time or by what is
// missing when that is more. false when the memory could not be had (the array is kept).
template <typename T>
bool geGrowArray(T*& array, int32_t& capacity, int32_t needed, int32_t step) {
  if (needed <= capacity) return true;
  int64_t grown = int64_t(capacity) + step;
  if (grown < needed) grown = needed;
  if (grown > INT32_MAX) grown = INT32_MAX;
  void* p = realloc(array, size_t(grown) * sizeof(T));
  if (!p) return false;
  array = static_cast<T*>(p);
  capacity = int32_t(grown);
  return true;
}
