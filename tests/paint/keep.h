// Sets a global for the length of a test and puts the old value back.
#pragma once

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

}  // namespace paint_test
