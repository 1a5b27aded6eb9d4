// Video frames in memory for the video-tape coder, as a deck records and plays them back.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "cliplib/videoTapeCoding.h"

// Frames kept in memory in the order they were appended; reading walks them from the first.
struct MemFrames : VideoTapeFrames {
  explicit MemFrames(size_t bytes) : bytes(bytes) {}
  int32_t appendFrame(const uint8_t* b) override {
    if (limit >= 0 && int32_t(frames.size()) >= limit) return 0;
    frames.emplace_back(b, b + bytes);
    return 1;
  }
  int32_t nextFrame(uint8_t* b) override {
    if (cursor >= frames.size()) return 0;
    std::memcpy(b, frames[cursor++].data(), bytes);
    return 1;
  }
  size_t bytes;
  std::vector<std::vector<uint8_t>> frames;
  size_t cursor = 0;
  int32_t limit = -1;  // frames the store has room for, -1 without end
};
