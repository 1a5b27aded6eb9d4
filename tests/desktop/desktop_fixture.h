// The desktop alone: fresh reels for every test, records made without clip objects, the
// number of the error an operation raised, and keys held.
#pragma once

#include <gtest/gtest.h>

#include "desktop/desktop.h"
#include "desktop/play.h"
#include "base/error.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "shell/cursor.h"
#include "shell/menu.h"
#include "shell/pointer.h"

template <class F>
int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : ERROR_Number;
  }
  return 0;
}

// A key held by the operator for the scope (0: none), as the keyboard reports it now; the
// mask of the last read stays what the test left in it.
struct HeldKey {
  explicit HeldKey(int16_t key) : device(Device(key)) {
    if (device) irisgl::detail::pushEvent(device, 1);
  }
  ~HeldKey() {
    if (device) irisgl::detail::pushEvent(device, 0);
  }
  HeldKey(const HeldKey&) = delete;
  HeldKey& operator=(const HeldKey&) = delete;
  Device device;
};

// The cursor live for one test: CursorChange acts, and `reset` shows the normal glyph 1 with
// 1 also as the previous glyph, so that CursorPrevious tells what was shown before the last
// change. Off again when the test ends.
struct LiveCursor {
  LiveCursor() { reset(); }
  ~LiveCursor() { CursorInitialized = 0; }
  static void reset() {
    CursorInitialized = 1;
    CursorCurrent = CursorPrevious = 1;
  }
};

// One drag of the player's time line, an item 100 pixels wide at the screen's left edge: the
// pen goes from x 0 to `x`.
inline void DragTimeLine(int16_t x) {
  MenuItemRecord line{};
  line.ScreenX = 0, line.Width = 100;
  PickItem = &line;
  PointerX = 0;
  PointerReProcess(x, 400);
  PlayTimeLine();
  PickItem = nullptr;
}

class DesktopFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ReelInit();
    resetRoles();
  }
  void TearDown() override {
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDoDelete(r, int16_t(Reel[r].ClipCount - 1));
    ReelInit();
  }
  static void resetRoles() {
    for (int16_t* c : {&SelectClip, &FrontClip, &BackClip, &MatteClip, &EffectClip, &ViewClip}) *c = -1;
    for (int16_t* r : {&SelectReel, &FrontReel, &BackReel, &MatteReel, &EffectReel, &ViewReel}) *r = -1;
    DestinationReel = 0;
    DestinationClip = -1;
  }
  // `n` records of `frames` black frames each on `reel`, appended.
  static void fill(int16_t reel, int n, int32_t frames = 1) {
    for (int i = 0; i < n; ++i) ReelDoAllocateClip(reel, frames, -1);
  }
};
