// What the SCSI and GIO driver tests share: frame geometry of 720-pixel video frames, the
// error texts, a field buffer for the QuickFrame, and the drivers' records freed again.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ddr/oscon.h"
#include "ddr/scsi_drivers.h"
#include "ddr/transfer.h"
#include "base/error.h"
#include "vtr/video.h"
#include "zevezazave/frameGeometry.h"
#include "frames/memory.h"

namespace scsi_test {

template <typename F>
int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : ERROR_Number;
  }
  return 0;
}
template <typename F>
int32_t FatalOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.fatal ? e.number : -1;
  }
  return 0;
}

// Bytes of frame k: a pattern that differs from line to line and frame to frame.
inline std::vector<uint8_t> Pattern(int32_t k, size_t bytes) {
  std::vector<uint8_t> v(bytes);
  for (size_t i = 0; i < bytes; ++i) v[i] = uint8_t(k * 37 + i * 5 + i / 1440 * 3 + 1);
  return v;
}

inline std::string Tmp(const std::string& name) { return std::string(ZELKO_TEST_TMP) + "/" + name; }

// The frame store's geometry of one video standard: 720 x 576 (0) or 720 x 486 (1) at 3 bytes
// a pixel; the transfer buffers hold 4 bytes a pixel.
class ScsiDrivers : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    saved_ = {FrameWidth, FrameHeight, FrameDepth, FrameByteSize, FrameBufferSize, VideoStandard, FrameQ};
    geometry(0);
  }
  void TearDown() override {
    for (auto& [r, strings] : made_) {
      for (char* s : strings) std::free(s);
      ScsiDriverFree(r);
    }
    made_.clear();
    FrameWidth = saved_.width;
    FrameHeight = saved_.height;
    FrameDepth = saved_.depth;
    FrameByteSize = saved_.bytes;
    FrameBufferSize = saved_.buffer;
    VideoStandard = saved_.standard;
    FrameQ = saved_.q;
  }
  void geometry(int32_t standard, int16_t height = 0) {
    VideoStandard = standard;
    FrameWidth = 720;
    FrameHeight = height ? height : standard == 1 ? 486 : 576;
    FrameDepth = 3;
    FrameByteSize = int32_t(FrameWidth) * FrameHeight * 3;
    FrameBufferSize = int32_t(FrameWidth) * FrameHeight * 4;
    fields_.assign(size_t(FrameBufferSize), 0);
    FrameQ = fields_.data();
  }
  size_t bufferBytes() const { return size_t(FrameWidth) * FrameHeight * 4; }
  // Keeps a record an Init made, with the texts it owns, to be freed at the end.
  ScsiFunctionStruct* keep(ScsiFunctionStruct* r, std::vector<char*> strings = {}) {
    made_.push_back({r, strings});
    return r;
  }
  // A configured name in a buffer of the front end's size.
  char* name(const char* text) {
    names_.emplace_back(TransferNameSize, '\0');
    std::snprintf(names_.back().data(), TransferNameSize, "%s", text);
    return names_.back().data();
  }

  struct Saved {
    int16_t width, height, depth;
    int32_t bytes, buffer, standard;
    uint8_t* q;
  } saved_{};
  std::vector<uint8_t> fields_;
  std::vector<std::pair<ScsiFunctionStruct*, std::vector<char*>>> made_;
  std::vector<std::vector<char>> names_;
};

}  // namespace scsi_test
