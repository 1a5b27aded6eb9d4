// What the warp tests share: a map of the test's own with its colours and record, and the
// injected allocation failure switched off after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "warp/warp_anim.h"
#include "warp/warp_map.h"

namespace warpfix {

// A record over a map and colours that the test owns.
struct Map {
  std::vector<WarpEntry> entries;
  std::vector<uint32_t> colours;
  Warp* warp = nullptr;
  Map(int32_t w, int32_t h) : entries(size_t(w) * size_t(h), WarpEntry{-1, -1}), colours(size_t(w) * size_t(h), 0) {
    warp = WarpNew(w, h, colours.data(), entries.data());
  }
  ~Map() { WarpDelete(warp); }
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;
  int32_t width() const { return warp->width; }
  WarpEntry& at(int32_t i, int32_t j) { return entries[size_t(j) * size_t(warp->width) + size_t(i)]; }
  // Every entry set to (x, y) of the function of (i, j).
  template <class F>
  void fill(F f) {
    for (int32_t j = 0; j < warp->height; ++j)
      for (int32_t i = 0; i < warp->width; ++i) at(i, j) = f(i, j);
  }
};

class WarpTest : public ::testing::Test {
 protected:
  void TearDown() override { WarpFailAllocation(0); }
};

}  // namespace warpfix
