// A scripted pen for the tests of the pointer flows and the canvas dispatch: the shell's
// pointer reads its samples from the test's script (an empty script reads as the pen up where
// it last was), on a small off-screen window; the pauses of the pointer and the stroke loop
// pass at once.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "paint/canvas_loop.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"
#include "tests/paint/keep.h"
#include "tests/support/offscreen.h"

namespace paint_test {

struct PenSample {
  int16_t x, y, raw;  // raw pressure of 1000 is full
};

class ScriptedPen : public PointerTablet {
 public:
  static inline std::deque<PenSample> script;
  static inline PenSample last{0, 0, 0};
  const char* name() const override { return "Scripted pen"; }
  int16_t maxPressure() override { return 1000; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    PenSample s{last.x, last.y, 0};
    if (!script.empty()) {
      s = script.front();
      script.pop_front();
    }
    last = s;
    *x = s.x, *y = s.y, *pressure = s.raw;
    return true;
  }
};

// The shell's pointer opens the scripted pen and its pauses pass at once; PointerInit after.
inline void UseScriptedPen() {
  PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<ScriptedPen>(); };
  PointerDevice = -1;
  PointerNap = [](long) { return sginap(0); };
}

// An off-screen window of its own and the scripted pen, for a whole test suite; closed again
// with the window.
inline int32_t OpenPenWindow(int width, int height, const char* name) {
  const int32_t gid = OffscreenWindowOpen(width, height, name);
  UseScriptedPen();
  PointerInit();
  return gid;
}
inline void ClosePenWindow(int32_t gid) {
  PointerUnInit();
  PointerNap = sginap;
  winclose(gid);
}

class PenFixture : public ::testing::Test {
 protected:
  Keep<int32_t> kk{KeyboardStatus}, ksp{PointerSpacing};
  Keep<int32_t (*)()> kf{PointerFlowFunction};
  Keep<long (*)(long)> knap{PaintCanvasNap};

  static void SetUpTestSuite() { gid_ = OpenPenWindow(400, 300, "pen"); }
  static void TearDownTestSuite() { ClosePenWindow(gid_); }
  void SetUp() override {
    ScriptedPen::script.clear();
    ScriptedPen::last = {0, 0, 0};
    PointerSpacing = 0;
    KeyboardStatus = 0;
    PaintCanvasNap = [](long) { return 0L; };
  }
  static inline int32_t gid_ = 0;
};

}  // namespace paint_test
