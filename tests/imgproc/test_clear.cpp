#include <gtest/gtest.h>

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
