// The video front end's globals set back to their start values, the screen geometry the
// picture is placed by, and the monitor program's record and state files in the test's
// scratch folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/vl/vl.h"
#include "base/error.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "vtr/video.h"
#include "vtr/vtr.h"
#include "zevezazave/frameGeometry.h"

inline void VideoResetGlobals() {
  VideoDevice = -1;
  VideoDeviceAddress = 0;
  VideoStandard = 1;
  VideoMonitorSync = 2;
  VideoFieldDominance = 0;
  VideoHiresRate = -1;
  VideoInputFormat = VideoOutputFormat = 6;
  VideoInSync = VideoOutSync = 2;
  VideoFrameRate = 29.97f;
  VideoOutputStatus = 0;
  VideoOutputBlank = 1;
  VideoDroppedFrame = VideoDisplayedFrame = VideoInterFrameTime = 0;
  VideoSiriusMenu = 0;
  VideoHiresRateCustom[0] = 0;
  VideoNeighbours = VideoNeighbourHooks{};
}

// The arguments of each run of the monitor program, from its record file.
inline std::vector<std::vector<std::string>> MonitorRuns(const std::string& log) {
  std::ifstream f(log, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> args;
  std::string arg;
  for (char c : all) {
    if (c == '\n' && arg.empty()) {
      runs.push_back(args);
      args.clear();
    } else if (c == '\0') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += c;
    }
  }
  return runs;
}

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VideoResetGlobals();
    vl::sim::reset();
    log_ = std::string(ZELKO_TEST_TMP) + "/setmon.log";
    state_ = std::string(ZELKO_TEST_TMP) + "/setmon.state";
    std::remove(log_.c_str());
    std::remove(state_.c_str());
    setenv("ZELKO_SETMON_LOG", log_.c_str(), 1);
    setenv("ZELKO_SETMON_STATE", state_.c_str(), 1);
    unsetenv("ZELKO_SETMON");
    unsetenv("DISPLAY");
    GraphicsMaxX = 1279;
    GraphicsMaxY = 1023;
    MenuFrameCenterX = 640;
    MenuFrameCenterY = 511;
    FrameDepth = 3;
  }
  // No board is left chosen for the tests that follow in the same process.
  void TearDown() override { VideoResetGlobals(); }
  std::vector<std::vector<std::string>> runs() const { return MonitorRuns(log_); }
  std::string log_, state_;
};

// Runs f and gives the number of the error it raised (0: none).
template <typename F>
int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : ERROR_Number;
  }
  return 0;
}
