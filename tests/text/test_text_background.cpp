// The text module's background frame over the effect modules' file-backed frame store, whose
// frames carry their numbers: entry n of the front clip, its last entry past its end, no read
// of the frame read last, and nothing at all for a clip without frames.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bytes/bigendian.h"
#include "shell/graphics.h"
#include "tests/effects/module_fixture.h"
#include "text/text.h"

namespace {

class TextBackground : public ModuleFixture {};

TEST_F(TextBackground, EntriesAreClampedToTheClipAndTheFrameReadLastIsNotReadAgain) {
  ClipRecord* clip = input(1, 3);
  std::vector<uint8_t> back(size_t(FramePageSize), 0);
  const int32_t savedRead24 = GraphicsRead24;
  GraphicsRead24 = 1;
  textBackFrame = back.data();
  FrontFramePtr = clip->Frame;
  int32_t count = 3;
  FrontFrames = &count;
  CurrentFrontFrame = -1;
  auto shown = [&] { return int32_t(be::get32(back.data())); };

  struct {
    int32_t n, entry;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}, {9, 2}, {0, 0}, {-4, 0}};
  for (const auto& c : cases) {
    CurrentFrontFrame = -1;
    TextLoadBackground(c.n);
    EXPECT_EQ(shown(), no(clip, c.entry)) << c.n;
    EXPECT_EQ(CurrentFrontFrame, no(clip, c.entry)) << c.n;
  }
  // The frame read last stays as the buffer holds it: no second read.
  TextLoadBackground(3);
  be::put32(back.data(), 0xDEADu);
  TextLoadBackground(7);
  EXPECT_EQ(shown(), 0xDEAD);
  // A clip without frames reads nothing and leaves the frame read last.
  count = 0;
  const int32_t last = CurrentFrontFrame;
  TextLoadBackground(1);
  EXPECT_EQ(shown(), 0xDEAD);
  EXPECT_EQ(CurrentFrontFrame, last);

  FrontFrames = nullptr;
  FrontFramePtr = nullptr;
  textBackFrame = nullptr;
  GraphicsRead24 = savedRead24;
}

}  // namespace
