#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "model/mo_clip.h"

namespace {

// A clip without desktop record whose mark, length and track count are set directly.
class DescribedClip : public MoClip {
 public:
  DescribedClip(int32_t frozenMark, int32_t frames, int32_t tracks) {
    frozen = frozenMark;
    length = frames;
    nbTracks = tracks;
  }
  // The track count only shows in the description: no track is held to let go.
  ~DescribedClip() override { nbTracks = 0; }
};

// The description as the formatter put it, kept as the reference of the hand-made one.
std::string formerDescription(int32_t frozen, const char* kind, long frames, int32_t tracks) {
  char text[256];
  std::snprintf(text, sizeof text, "%s%s - %ld %s", frozen ? "*" : "", kind, frames, tracks ? " - A" : "");
  return text;
}

TEST(MoClipDescription, MatchesTheFormattedTextAndIsCutToItsBuffer) {
  const std::string longKind(300, 'k');
  const std::string almostFull(250, 'n');  // the length's digits cross the end of the buffer
  struct Case {
    int32_t frozen;
    std::string kind;
    int32_t frames;
    int32_t tracks;
  };
  const Case cases[] = {
      {0, "Clip", 0, 0},
      {1, "Clip", 100, 0},
      {0, "00:00:40:00", 20, 1},
      {3, "Soft Edit", -7, 2},
      {0, "", INT32_MAX, 0},
      {1, "TimeWarp", INT32_MIN, 1},
      {0, longKind, 5, 1},
      {1, almostFull, 123456, 1},
      {0, std::string(251, 'e'), 9, 1},
  };
  for (const Case& c : cases) {
    DescribedClip clip(c.frozen, c.frames, c.tracks);
    const std::string expected = formerDescription(c.frozen, c.kind.c_str(), c.frames, c.tracks);
    EXPECT_EQ(clip.constructDescription(c.kind.c_str()), expected) << c.kind.size() << " " << c.frames;
  }
  EXPECT_EQ(std::string(DescribedClip(0, 0, 0).constructDescription(longKind.c_str())).size(), 255u);
}

}  // namespace
