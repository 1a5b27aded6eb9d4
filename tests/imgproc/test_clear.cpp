#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "tests/imgproc/kernel_fixture.h"

TEST(ClearBuffer, FillsEveryPixelInTheLayoutOfItsDepth) {
  const struct {
    int32_t depth;
    std::vector<uint8_t> pixel;  // bytes of one pixel after the fill; empty: untouched
  } cases[] = {
      {24, {0x22, 0x33, 0x44}},
      {32, {0x11, 0x22, 0x33, 0x44}},
      {8, {}},
      {16, {}},
  };
  const int32_t saved = FramePixelSize;
  FramePixelSize = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    std::vector<uint8_t> frame(4 * 5 + 4, 0xEE);
    IP_Clear_Buffer(frame.data(), int32_t(0x11223344), c.depth);
    const size_t bytes = c.pixel.size();
    for (size_t i = 0; i < frame.size(); ++i) {
      const bool inside = i < bytes * 5;
      EXPECT_EQ(frame[i], inside ? c.pixel[i % bytes] : 0xEE) << "byte " << i;
    }
  }
  FramePixelSize = saved;
}

// Frames larger than the caches are filled by streaming stores from the first 16-byte boundary:
// at both depths, from every alignment of the buffer, over one worker or several, every pixel
// holds the colour and the bytes either side of the frame keep theirs.
TEST(ClearBuffer, LargeFramesAtEveryAlignment) {
  const int32_t saved = FramePixelSize;
  FramePixelSize = 3'000'001;
  for (int workers : {1, 3}) {
    Workers pool(workers);
    for (int32_t depth : {24, 32})
      for (size_t shift = 0; shift < 4; ++shift) {
        SCOPED_TRACE(testing::Message() << depth << " bits, shifted " << shift << ", " << workers << " workers");
        const size_t bytes = size_t(depth / 8), n = size_t(FramePixelSize) * bytes;
        std::vector<uint8_t> frame(n + 64, 0xEE);
        IP_Clear_Buffer(frame.data() + shift, int32_t(0x11223344), depth);
        static const uint8_t three[] = {0x22, 0x33, 0x44}, four[] = {0x11, 0x22, 0x33, 0x44};
        const uint8_t* pixel = depth == 24 ? three : four;
        size_t wrong = 0, first = SIZE_MAX;
        for (size_t i = 0; i < frame.size(); ++i) {
          bool inside = i >= shift && i < shift + n;
          if (frame[i] != (inside ? pixel[(i - shift) % bytes] : 0xEE)) {
            ++wrong;
            first = std::min(first, i);
          }
        }
        EXPECT_EQ(wrong, 0u) << "first at byte " << first;
      }
  }
  FramePixelSize = saved;
}
