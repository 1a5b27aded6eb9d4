// A transport's Previous Key and Next Key over an effect of 10 frames, as the modules' tests
// check them: three presses from a start frame over keys between two frames, beyond the int
// range, before frame 1 and past the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "channels/channel.h"

namespace keysteps {

struct Case {
  const char* name;
  std::vector<float> keys;
  bool next;
  int32_t from;
  std::vector<int32_t> want;  // the frame after each press
};

// Keys are truncated into 1..10, and Next Key moves on past a key just after the frame. With
// `outsideToLast`, a previous key before frame 1 and a next key past the end both go to frame
// 10 instead of the nearer end.
inline std::vector<Case> OverTenFrames(bool outsideToLast = false) {
  const std::vector<int32_t> below = outsideToLast ? std::vector<int32_t>{10, 5, 10} : std::vector<int32_t>{1, 1, 1};
  return {
      {"a key just after the frame is passed", {1, 6.7f, 9}, true, 3, {6, 7, 9}},
      {"previous over a key between frames", {1, 6.7f, 9}, false, 9, {6, 1, 1}},
      {"a key beyond the int range", {1, 1e10f}, true, 2, {10, 10, 10}},
      {"a key below the int range", {-1e10f, 5}, false, 5, below},
      {"a key before frame 1", {0.5f, 5}, false, 5, below},
      {"a key past the end", {1, 12.5f}, true, 4, {10, 10, 10}},
  };
}

// Keys `channel` at each case's frames (after `clear`), puts the current frame at the case's
// start, presses three times and compares the frames; `after` gets the last frame for a
// module's own check.
inline void Expect(const std::vector<Case>& cases, ChannelStruct* channel, void (*previous)(), void (*next)(),
                   const std::function<void(int32_t)>& setFrame, const std::function<int32_t()>& frame,
                   const std::function<void(int32_t)>& after = {}, void (*clear)(ChannelStruct*) = ChClear) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear(channel);
    for (float k : c.keys) ChKey(channel, k, 1);
    setFrame(c.from);
    std::vector<int32_t> got;
    for (size_t press = 0; press < c.want.size(); ++press) {
      (c.next ? next : previous)();
      got.push_back(frame());
    }
    EXPECT_EQ(got, c.want);
    if (after) after(c.want.back());
  }
}

}  // namespace keysteps
