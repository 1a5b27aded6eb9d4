// Helpers of the tests that read and write pictures: a picture file made sample by sample,
// and the error a call reports.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "platform/image/image.h"

namespace paint_test {

// A run-length picture file of the given dimension and channels whose sample (x, y, c) is
// value(x, y, c), with the header's spare word given.
template <typename Value>
void writePicture(const std::string& path, uint32_t dim, uint32_t w, uint32_t h, uint32_t z,
                  Value value, uint32_t spare = 0) {
  IMAGE* im = iopen(path.c_str(), "w", RLE(1), dim, w, h, z);
  ASSERT_NE(im, nullptr);
  im->spare = spare;
  std::vector<uint16_t> row(w);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t c = 0; c < z; ++c) {
      for (uint32_t x = 0; x < w; ++x) row[x] = value(x, y, c);
      putrow(im, row.data(), y, c);
    }
  ASSERT_EQ(iclose(im), 0);
}

// The error a call reports: its number and text; -1 when it returned.
template <typename F>
std::pair<int32_t, std::string> reported(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return {e.number, ERROR_Buffer};
  }
  return {-1, ""};
}

}  // namespace paint_test
