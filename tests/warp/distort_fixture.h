// The distort module entered over the effect modules' file-backed frame store, on a 1280 x
// 1024 screen with the frame area centred at (640, 600): frames of 720 x 486 are shown whole,
// frames of 2048 x 1556 as their bottom-left quarter in the half-size frame area. The nine work
// buffers belong to the fixture; the front clip has one frame.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frames/frames.h"
#include "frames/memory.h"
#include "platform/irisgl/calllog.h"
#include "shell/tile.h"
#include "tests/effects/module_fixture.h"
#include "warp/distort.h"
#include "warp/warp.h"
#include "warp/warp_anim.h"

class DistortFixture : public ModuleFixture {
 protected:
  DistortFixture(int16_t width, int16_t height) {
    StoreWidth = width, StoreHeight = height;
    StoreFrames = 20;
  }

  static void SetUpTestSuite() {
    ModuleFixture::SetUpTestSuite();
    winclose(window);
    irisgl::setScreenSize(1280, 1024);
    prefposition(0, 1279, 0, 1023);
    noborder();
    window = winopen("distort");
    RGBmode();
    doublebuffer();
    gconfig();
    GraphicsMaxX = 1279;
    GraphicsMaxY = 1023;
  }
  static void TearDownTestSuite() {
    ModuleFixture::TearDownTestSuite();
    GraphicsMaxX = W - 1;
    GraphicsMaxY = H - 1;
  }

  void SetUp() override {
    ModuleFixture::SetUp();
    if (HasFatalFailure()) return;
    ScreenMAX_X = 1279, ScreenMAX_Y = 1023;
    MenuFrameCenterX = 640, MenuFrameCenterY = 600;
    Tiles = 0;
    FramesSetGeometry(1);
    TileInit();
    uint8_t** roles[] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI};
    for (size_t i = 0; i < std::size(roles); ++i) {
      work[i].assign(FrameTransferSize(), 0);
      *roles[i] = work[i].data();
    }
    static bool started = false;
    if (!started) {
      DistortInit();
      started = true;
    }
    static DistortFixture* self;
    self = this;
    DistortPickClips = [](int16_t, int16_t) -> ClipSet* {
      ClipRecord* front = self->input(1, 1);
      CurrentFrontFrame = -1;
      FrontClipPtr = front;
      FrontFrames = &front->Frames;
      FrontFramePtr = front->Frame;
      FrontFrame = 0;
      return &ClipSelectSet;
    };
    DistortSelect();
    DistortDefineState = 2;
  }

  void TearDown() override {
    WarpDelete(DistortWarp);
    DistortWarp = nullptr;
    ChClear(DistortTimeChannel);
    DistortPickClips = ClipSelect;
    CurrentFrontFrame = -1;
    FrontClipPtr = nullptr, FrontFrames = nullptr, FrontFramePtr = nullptr;
    for (uint8_t** r : {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI}) *r = nullptr;
    Tiles = 0;
    ModuleFixture::TearDown();
  }

  // The entry of map column i, row j.
  static size_t at(int32_t i, int32_t j) { return size_t(j) * size_t(FrameWidth) + size_t(i); }
  // A screen point of the frame area, from its corner.
  static float sx(float i) { return float(FrameBufferX) + i; }
  static float sy(float j) { return float(FrameBufferY) + j; }

  // The times the bell rang while f ran.
  static int bells(const std::function<void()>& f) {
    std::vector<irisgl::GLCall> log;
    irisgl::setCallLog(&log);
    f();
    irisgl::setCallLog(nullptr);
    int n = 0;
    for (const irisgl::GLCall& c : log) n += std::string(c.name) == "ringbell";
    return n;
  }

  std::vector<uint8_t> work[9];
};
