// Stroke lists for the list and shape tests: strokes with float points, the order of a list
// with its back links checked, a channel tree as text, and an allocator that fails its k-th
// call and counts the blocks it handed out that are still live.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "channels/channel.h"
#include "paint/alloc.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_undo.h"

namespace stroke_list_test {

// A stroke of `type` with the float points given as x, y pairs.
inline PaintStroke* makeStroke(const char* name, int32_t type, std::vector<float> xy) {
  const int32_t n = int32_t(xy.size() / 2);
  PaintStroke* s = p_createStroke(type, 0, n, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, name, nullptr,
                                  nullptr, nullptr, 2, 0);
  if (s && n > 0) std::copy(xy.begin(), xy.end(), static_cast<float*>(s->data_points));
  return s;
}

inline PaintStroke* appendNew(PaintStroke** list, const char* name, int32_t type = 5,
                              std::vector<float> xy = {0, 0, 10, 0}) {
  PaintStroke* s = makeStroke(name, type, std::move(xy));
  p_appendStroke(list, s);
  return s;
}

// The names in list order; fails the test when a back link or the head's disagrees.
inline std::string order(PaintStroke* list) {
  std::string names;
  const PaintStroke* before = nullptr;
  for (PaintStroke* s = list; s; s = s->next) {
    EXPECT_EQ(s->previous, before) << "back link of " << s->name;
    names += names.empty() ? "" : " ";
    names += s->name;
    before = s;
  }
  return names;
}

inline std::vector<float> points(PaintStroke* s) {
  const float* p = static_cast<const float*>(s->data_points);
  return p ? std::vector<float>(p, p + size_t(s->pointCount) * s->data_points_size)
           : std::vector<float>{};
}

inline void dumpChannel(ChannelStruct* c, std::string& out) {
  char line[200];
  std::snprintf(line, sizeof line, "%s=%g[", ChGetName(c), double(ChGetCurrentValue(c)));
  out += line;
  for (int32_t i = 0; ChKeyStruct* k = ChGetKeyFromIndex(c, i); ++i) {
    std::snprintf(line, sizeof line, "%g:%g ", double(ChKeyGetFrame(k)), double(ChKeyGetValue(k)));
    out += line;
  }
  out += "](";
  for (ChannelStruct* k = ChGetChild(c); k; k = ChGetBrother(k)) dumpChannel(k, out);
  out += ")";
}

inline std::string tree(PaintStroke* s) {
  std::string out;
  if (s->chRoot) dumpChannel(s->chRoot, out);
  return out;
}

// Fails the k-th allocation call (0: none) and keeps the live blocks it handed out.
struct FaultAllocator {
  static inline int32_t failAt = 0, calls = 0;
  static inline std::set<void*> live;

  static void* take(void* block) {
    if (block) live.insert(block);
    return block;
  }
  static bool fails() { return ++calls == failAt; }
  static void* mallocHook(size_t n) { return fails() ? nullptr : take(std::malloc(n)); }
  static void* callocHook(size_t c, size_t n) { return fails() ? nullptr : take(std::calloc(c, n)); }
  static void* reallocHook(void* b, size_t n) {
    if (fails()) return nullptr;
    void* moved = std::realloc(b, n);
    if (moved) {
      live.erase(b);
      live.insert(moved);
    }
    return moved;
  }
  static void freeHook(void* b) {
    live.erase(b);
    std::free(b);
  }

  explicit FaultAllocator(int32_t k) : saved_(p_systemAllocator) {
    failAt = k;
    calls = 0;
    live.clear();
    p_systemAllocator = {mallocHook, callocHook, reallocHook, freeHook};
  }
  ~FaultAllocator() { p_systemAllocator = saved_; }
  FaultAllocator(const FaultAllocator&) = delete;
  FaultAllocator& operator=(const FaultAllocator&) = delete;
  // True once the k-th call was never reached: the operation ran whole.
  static bool ranWhole() { return calls < failAt; }

 private:
  PaintSystemAllocator saved_;
};

// Globals of the stroke lists put back after each test; the undo is emptied on both ends.
class StrokeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    menu_ = paintGeometryMenu;
    autoKey_ = paintGeometryAutoKey;
    frame_ = p_getGeometryFrameNumber();
    paintGeometryMenu = 0;
    paintGeometryAutoKey = 0;
    p_setGeometryFrameNumber(1);
    p_clearUndoBuffer();
  }
  void TearDown() override {
    p_clearUndoBuffer();
    paintGeometryMenu = menu_;
    paintGeometryAutoKey = autoKey_;
    p_setGeometryFrameNumber(frame_);
  }

 private:
  int32_t menu_ = 0, autoKey_ = 0;
  float frame_ = 1;
};

}  // namespace stroke_list_test
