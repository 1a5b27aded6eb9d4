// The stabilizer module started once per process over an off-screen 640 x 720 screen, a
// 256 x 192 frame, a pool of seventeen auxiliary buffers one after the other, clips whose
// entries name frame-store numbers from 1000 up (read and written through recording hooks),
// scripted clip picks and a scripted pen. Its screen stays open to the end of the program:
// the suites that use it come last in the test program, as closing an off-screen screen on
// which outlines were drawn in the pop-up planes does not come back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "base/eval.h"
#include "desktop/desktop.h"
#include "frames/memory.h"
#include "platform/irisgl/internal.h"
#include "platform/process/process.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "stabilizer/stabMenus.h"
#include "stabilizer/stabilizer.h"
#include "zevezazave/frameGeometry.h"

namespace stab_test {

struct PenSample {
  int16_t x, y, raw;
};

class StabPen : public PointerTablet {
 public:
  static inline std::deque<PenSample> script;
  static inline PenSample last{0, 0, 0};
  const char* name() const override { return "Scripted pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    if (!script.empty()) {
      last = script.front();
      script.pop_front();
    } else {
      last.raw = 0;
    }
    *x = last.x, *y = last.y, *pressure = last.raw;
    return true;
  }
};

class StabModule : public ::testing::Test {
 protected:
  static constexpr int W = 256, H = 192;
  static constexpr uint64_t P = uint64_t(W) * H;

  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(640, 720);
    prefposition(0, 639, 0, 719);
    noborder();
    window = winopen("stabilizer");
    RGBmode();
    doublebuffer();
    gconfig();
    GraphicsMaxX = 639, GraphicsMaxY = 719;
    GraphicsRGB = 1;
    GraphicsPixelAspectRatio = 1;
    MenuFrameCenterX = 320, MenuFrameCenterY = 517;
    FrameWidth = W, FrameHeight = H;
    FrameByteSize = int32_t(P * 3);
    Tiles = 0;
    FrameBufferX = 320 - W / 2, FrameBufferY = 517 - H / 2;
    FrameBufferXX = int16_t(FrameBufferX + W - 1), FrameBufferYY = int16_t(FrameBufferY + H - 1);
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<StabPen>(); };
    PointerDevice = -1;
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
    pool.assign(size_t(MemoryNamedBuffers) * 4 * P, 0);
    uint8_t** named[MemoryNamedBuffers] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF,
                                           &FrameG, &FrameH, &FrameI, &FrameJ, &FrameK, &FrameL,
                                           &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
    for (int i = 0; i < MemoryNamedBuffers; ++i) *named[i] = pool.data() + size_t(i) * 4 * P;
    StabilizerInit();
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
    winclose(window);
  }

  void SetUp() override {
    ReelInit();
    ModelNeighbours = ModelNeighbourHooks{};
    DesktopWireModelHooks(ModelNeighbours);
    ModelNeighbours.ReadFrame = [](int32_t no, void* b) {
      served.push_back(no);
      std::memcpy(b, &no, sizeof no);
    };
    ModelNeighbours.WriteFrame = [](int32_t no, void*) { written.push_back(no); };
    ModelNeighbours.allocFreeFrame = [] { return nextFree++; };
    served.clear(), written.clear(), picks.clear(), asked.clear();
    nextFree = 5000;
    DestinationReel = 5, DestinationClip = -1;
    StabilizerPickClips = [](int16_t roles, int16_t flags) -> ClipSet* {
      asked.push_back({roles, flags});
      if (picks.empty()) return nullptr;
      void (*pick)() = picks.front();
      picks.pop_front();
      pick();
      return &ClipSelectSet;
    };
    StabilizerClipSet = StabilizerCompClipSet = ClipSet{};
    StabilizerModuleMode = 0;
    StabPen::script.clear();
    StabPen::last = {0, 0, 0};
    PointerRead();
    ctx = StabilizerContext;
    ASSERT_NE(ctx, nullptr);
    stabReset(ctx);
    for (int i = 0; i < ctx->nbTrackers; ++i) stabSetState(ctx, i, i == 0);
    ctx->currentTrack = 0, ctx->menuPage = 1, ctx->autoKey = 1;
    StabilizerView = 0;
    StabilizerProcessing = 0;
  }

  void TearDown() override {
    for (Device d : {Device(LEFTCTRLKEY), Device(LEFTALTKEY), Device(48)}) irisgl::detail::pushEvent(d, 0);
    KeyboardCheckStatus();
    getbutton(Device(48));
    StabilizerPickClips = ClipSelect;
    FrontClipPtr = BackClipPtr = MatteClipPtr = nullptr;
    FrontFrames = BackFrames = MatteFrames = nullptr;
    FrontFrame = BackFrame = 0;
    stabFlush(ctx, StabFlushAll);
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
    ModelNeighbours = ModelNeighbourHooks{};
    StabilizerCurrent = nullptr;
  }


 public:
  // A clip on the reel of n entries showing frames 1000, 1001, ...
  static ClipRecord* clip(int16_t reel, int32_t n) {
    ClipRecord* rec = ReelDoAllocateClip(reel, n, -1);
    for (int32_t i = 0; i < n; ++i) rec->Frame[i].No = 1000 + i;
    return rec;
  }
 protected:
  // Puts a front clip of n frames in place and enters stabilise mode at its first frame.
  void enterStabilising(int32_t n) {
    FrontClipPtr = clip(1, n);
    FrontFrames = &FrontClipPtr->Frames;
    FrontFrame = 0;
    stStart(0);
    ASSERT_EQ(StabilizerCurrent, ctx);
    // The first drawing places the picture in the viewer's window.
    ViewingDraw(1);
  }

  // The window point of an image point, pressed with the pen.
  static PenSample at(float x, float y) {
    int16_t wx = 0, wy = 0;
    ViewingImageToWindow(x, y, &wx, &wy);
    return {wx, wy, 800};
  }
  // A press at `from` as the dispatcher reads it, the moves, then the release; fn runs the drag.
  template <typename F>
  static void drag(PenSample from, std::initializer_list<PenSample> to, F fn) {
    StabPen::script.push_back(from);
    PointerRead();
    for (const PenSample& s : to) StabPen::script.push_back(s);
    fn();
    StabPen::script.clear();
    PointerRead();
  }
  static void hold(Device d, bool down) {
    irisgl::detail::pushEvent(d, down ? 1 : 0);
    KeyboardCheckStatus();
  }
  static int32_t errorOf(void (*fn)()) {
    try {
      fn();
    } catch (const ErrorUnwind& e) {
      return e.number ? e.number : ERROR_Number;
    }
    return 0;
  }

  struct Asked {
    int16_t roles, flags;
    bool operator==(const Asked&) const = default;
  };
  static inline std::vector<int32_t> served, written;
  static inline std::deque<void (*)()> picks;
  static inline std::vector<Asked> asked;
  static inline int32_t nextFree = 5000;
  static inline int32_t window = -1;
  static inline std::vector<uint8_t> pool;
  StabStruct* ctx = nullptr;
};

}  // namespace stab_test
