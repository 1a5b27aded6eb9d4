// A stroke with its channel tree at its defaults for the stroke tests, freed at the end of the test, and a
// guard that puts a global back.
#pragma once

#include "paint/alloc.h"
#include "paint/stroke.h"
#include "paint/stroke_channels.h"

template <typename T>
class Restore {
 public:
  explicit Restore(T& v) : v_(v), old_(v) {}
  ~Restore() { v_ = old_; }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& v_;
  T old_;
};

class TestStroke {
 public:
  explicit TestStroke(const char* name = "stroke", uint8_t type = 5) {
    s.name = p_strdup(name);
    s.type = type;
    p_allocateStrokeChannels(&s);
    p_setStrokeChannelDefaults(&s);
    p_setStrokeChannelClipping(&s);
    ChResetToDefault(s.chRoot);  // as the live settings would: an untransformed stroke
  }
  ~TestStroke() {
    p_disposeStrokeChannels(&s);
    p_free(&s.name);
  }
  TestStroke(const TestStroke&) = delete;
  TestStroke& operator=(const TestStroke&) = delete;
  PaintStroke* operator->() { return &s; }
  PaintStroke* get() { return &s; }

  PaintStroke s;
};
