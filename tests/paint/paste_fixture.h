// The paste state of a test: the paste and save lists empty at the start and released at the
// end, the name counter and the texture-name pool as they were, and a tracked allocator that
// can be made to fail its n-th call.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "paint/alloc.h"
#include "paint/paste.h"
#include "tests/paint/keep.h"

namespace paste_test {

using paint_test::Keep;

// The allocator's calls (malloc and calloc alike) counted; the call numbered failAt fails.
inline int allocCalls = 0;
inline int allocFailAt = 0;
inline bool failNow() { return ++allocCalls == allocFailAt; }

class PasteState : public ::testing::Test {
 protected:
  Keep<int32_t> knumber{paintPasteNumber}, kcounter{paintTextureNameCounter},
      kfree{paintTextureNameFreeCount};
  Keep<PaintSystemAllocator> kalloc{p_systemAllocator};

  void SetUp() override {
    releaseAll();
    std::memcpy(savedFree_, paintTextureNameFree, sizeof savedFree_);
  }
  void TearDown() override {
    p_systemAllocator = saved_;
    releaseAll();
    std::memcpy(paintTextureNameFree, savedFree_, sizeof savedFree_);
  }
  static void releaseAll() {
    p_deleteAllPaste();
    p_copyAllPasteToSave();  // the save list becomes a copy of the empty list
    paintCurrentPaste = nullptr;
  }
  // From the next call on, the n-th call of the allocator fails (0: none fails).
  void failAllocation(int n) {
    allocCalls = 0;
    allocFailAt = n;
    p_systemAllocator.malloc = [](size_t size) -> void* {
      return failNow() ? nullptr : std::malloc(size);
    };
    p_systemAllocator.calloc = [](size_t count, size_t size) -> void* {
      return failNow() ? nullptr : std::calloc(count, size);
    };
  }
  void allocateNormally() { p_systemAllocator = saved_; }

  // The names of a list, members in brackets.
  static std::string names(const PaintPaste* list) {
    std::string out;
    for (const PaintPaste* p = list; p; p = p->next) {
      if (!out.empty()) out += " ";
      out += p->name ? p->name : "?";
      if (p->members) {
        out += "[";
        for (const PaintPaste* m = p->members; m; m = m->next)
          out += std::string(m->name) + (m->next ? " " : "");
        out += "]";
      }
    }
    return out;
  }
  // A single paste of w x h pixels whose bytes count up from `seed`.
  static PaintPaste* filled(const char* name, int32_t w, int32_t h, uint8_t seed = 1) {
    PaintPaste* p = p_addPaste(0, 0, w, h, 4, PaintPasteSingle, name);
    if (p)
      for (int32_t i = 0; i < w * h * 4; ++i) p->data[i] = uint8_t(seed + i);
    return p;
  }

  PaintSystemAllocator saved_ = p_systemAllocator;
  int32_t savedFree_[PaintTextureNameLimit] = {};
};

}  // namespace paste_test
