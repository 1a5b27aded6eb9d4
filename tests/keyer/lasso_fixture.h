// A lasso over a viewer on an off-screen 1280 x 1024 screen: a 720 x 486 frame in the frame
// area at zoom 1, and a scripted pen whose position also drives the cursor valuators, as the
// window system's pointer follows a real pen (picking looks there).
#pragma once

#include <gtest/gtest.h>
#include <deque>
#include <memory>
#include <vector>

#include "base/eval.h"
#include "keyer/lasso.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "platform/process/process.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "tests/support/offscreen.h"
#include "zevezazave/frameGeometry.h"

struct PenSample {
  int16_t x, y, raw;  // window position; raw pressure of 1023, 0 when lifted
};

class LassoPen : public PointerTablet {
 public:
  static inline std::deque<PenSample> script;
  static inline PenSample last{0, 0, 0};
  static inline int dryReads = 0;
  static inline bool ranDry = false;
  const char* name() const override { return "Lasso pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    if (!script.empty()) {
      last = script.front();
      script.pop_front();
      dryReads = 0;
    } else if (++dryReads > 1000) {
      // A loop that waits for a press the script never gives ends with one outside the viewer.
      ranDry = true;
      last = {2, 2, 800};
      dryReads = 0;
    } else {
      last.raw = 0;
    }
    setvaluator(MOUSEX, last.x, 0, 1279);
    setvaluator(MOUSEY, last.y, 0, 1023);
    *x = last.x;
    *y = last.y;
    *pressure = last.raw;
    return true;
  }
};

class LassoScreenTest : public ::testing::Test {
 protected:
  static constexpr int ScreenW = 1280, ScreenH = 1024;
  static constexpr int CentreX = 640, CentreY = 600;  // of the frame area

  static void SetUpTestSuite() {
    window = OffscreenWindowOpen(ScreenW, ScreenH, "lasso");
    GraphicsMaxX = ScreenW - 1;
    GraphicsMaxY = ScreenH - 1;
    GraphicsRGB = 1;
    GraphicsPixelAspectRatio = 1;
    MenuFrameCenterX = CentreX;
    MenuFrameCenterY = CentreY;
    frame(720, 486, 0);
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<LassoPen>(); };
    PointerDevice = -1;
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
    viewer = ViewingOpen();
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
    winclose(window);
  }
  void SetUp() override {
    frame(720, 486, 0);
    ViewingSetViewer(viewer);
    VuSetZoom(1);
    VuSetPan(0, 0);
    LassoPen::script.clear();
    LassoPen::last = {0, 0, 0};
    LassoPen::ranDry = false;
    PointerRead();
  }
  void TearDown() override {
    EXPECT_FALSE(LassoPen::ranDry) << "a pointer loop waited past the script";
    irisgl::detail::pushEvent(LEFTCTRLKEY, 0);
    KeyboardCheckStatus();
    for (LassoStruct*& l : made) LassoDeallocate(&l);
    made.clear();
  }

  // The frame geometry: the frame area centred on the menu's frame centre, or with tiles the
  // half-size area that the four quadrants pass through.
  static void frame(int w, int h, int tiles) {
    FrameWidth = int16_t(w);
    FrameHeight = int16_t(h);
    Tiles = tiles;
    const int bw = tiles ? w / 2 : w, bh = tiles ? h / 2 : h;
    FrameBufferX = int16_t(CentreX - bw / 2);
    FrameBufferY = int16_t(CentreY - bh / 2);
    FrameBufferXX = int16_t(FrameBufferX + bw - 1);
    FrameBufferYY = int16_t(FrameBufferY + bh - 1);
    FrameBufferCX = CentreX;
    FrameBufferCY = CentreY;
    FrameBufferWidth = int16_t(bw);
    FrameBufferHeight = int16_t(bh);
    TileInit();
  }

  LassoStruct* lasso(int32_t mode) { return made.emplace_back(LassoAllocate(mode)); }

  static void polygon(std::initializer_list<LassoPoint> points) {
    LassoCurrent->Poly.NbPoints = 0;
    for (const LassoPoint& v : points) LassoCurrent->Poly.Points[LassoCurrent->Poly.NbPoints++] = v;
  }

  // The window point of an image point; pressed unless told otherwise.
  static PenSample at(float x, float y, int16_t raw = 800) {
    int16_t wx = 0, wy = 0;
    ViewingImageToWindow(x, y, &wx, &wy);
    return {wx, wy, raw};
  }
  static PenSample lifted(PenSample s) { return {s.x, s.y, 0}; }
  static void pen(std::initializer_list<PenSample> samples) {
    for (const PenSample& s : samples) LassoPen::script.push_back(s);
  }

  static inline int32_t window = -1;
  static inline Viewer* viewer = nullptr;
  std::vector<LassoStruct*> made;
};
