// Sets a global for the length of a test and puts the old value back.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace paint_test {

template <typename T>
class Keep {
 public:
  explicit Keep(T& v) : v_(v), old_(v) {}
  ~Keep() { v_ = old_; }
  Keep(const Keep&) = delete;
  Keep& operator=(const Keep&) = delete;

 private:
  T& v_;
  T old_;
};

// The same for a global array (a name buffer, a table of records).
template <typename T, size_t N>
class Keep<T[N]> {
 public:
  explicit Keep(T (&v)[N]) : v_(v) { std::copy(v, v + N, old_.begin()); }
  ~Keep() { std::copy(old_.begin(), old_.end(), v_); }
  Keep(const Keep&) = delete;
  Keep& operator=(const Keep&) = delete;

 private:
  T (&v_)[N];
  std::array<T, N> old_;
};

}  // namespace paint_test
