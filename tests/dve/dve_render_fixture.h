// The DVE drawn off screen: the module entered on the 64 x 48 store, the front and back pictures
// and the accumulators a test fills, the call log, and a frame shown in quarters on a frame area
// of half its size.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "imgproc/ip.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/calllog.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "tests/dve/dve_fixture.h"
#include "zevezazave/frameGeometry.h"

class DveRenderFixture : public DveFixture {
 protected:
  void SetUp() override {
    DveFixture::SetUp();
    scratch.emplace();
    accumulator.assign(size_t(FramePixelSize) * 4, 0);
    savedAccumulator = IP_AcbufBuffer;
    IP_AcbufBuffer = accumulator.data();
    Dve(0);
    DveActive = 1;
    DveDisplayMode = 3;
    DveMatteMode = 1;
    DveFrontMode = 1;
    DveShadowMode = 0;
    DveLightingMode = 0;
    DveClippingMode = 0;
    DveAALevelNumeric.Value = 1;
    DveSoftnessNumeric.Value = 1;
    DveLinetestMode = 0;
    DveFieldMode = 0;
    DveBlendingMode = 0;
    GraphicsAcbuf = 0;
    savedAspect = GraphicsScreenAspectRatio;
  }
  void TearDown() override {
    GraphicsScreenAspectRatio = savedAspect;
    irisgl::setCallLog(nullptr);
    IP_AcbufBuffer = savedAccumulator;
    GraphicsAcbuf = 0;
    DveAALevelNumeric.Value = 1;
    DveSoftnessNumeric.Value = 1;
    DveLinetestMode = 0;
    DveFieldMode = 0;
    DveShadowMode = 0;
    DveLightingMode = 0;
    DveBlendingMode = 0;
    DveRenderLevel = -1;
    scratch.reset();
    DveFixture::TearDown();
  }

  // A front whose colour and alpha vary smoothly over the picture, over a back of other colours.
  void scene() {
    fill32(DveFrontMatte, [](int32_t x, int32_t y) {
      return std::array<uint8_t, 4>{uint8_t(19 + 3 * x + y), uint8_t(x * 4), uint8_t(y * 5),
                                    uint8_t(200 - x)};
    });
    fill24(DveBackBuffer, [](int32_t x, int32_t y) {
      return std::array<uint8_t, 3>{uint8_t(30 + y), uint8_t(250 - x * 3), uint8_t(x + y)};
    });
  }
  // Front over back of the scene: front x alpha + back x (1 - alpha).
  std::vector<uint8_t> frontOverBack() {
    std::vector<uint8_t> out = picture();
    for (int32_t y = 0; y < FrameHeight; ++y)
      for (int32_t x = 0; x < FrameWidth; ++x) {
        const uint8_t* f = at32(DveFrontMatte, x, y);
        const uint8_t* b = at24(DveBackBuffer, x, y);
        uint8_t* o = at24(out.data(), x, y);
        const double a = f[0] / 255.0;
        for (int k = 0; k < 3; ++k) o[k] = uint8_t(std::lround(f[1 + k] * a + b[k] * (1 - a)));
      }
    return out;
  }

  // The camera that shows the flat, centred picture pixel for pixel: the screen's aspect that of
  // the frame, and the eye at the distance where the frame's height fills the field of view.
  // The vertices sit on the pixel centres, the outer ones on the picture's edges, where the
  // rasteriser leaves the top row and the right column undrawn; a picture larger by 1/8192
  // (the outer vertices 1/256 pixel further out) draws them too.
  void pixelForPixel() {
    GraphicsScreenAspectRatio = float(FrameWidth) / float(FrameHeight);
    // The projection takes the field of view in tenths of a degree, truncated.
    const double tenths = std::trunc(13041.0 / double(ChGetCurrentValue(channel("camera/focal"))));
    const double halfAngle = tenths / 20.0 * M_PI / 180.0;
    ChSetValue(channel("camera/position/z"), float(FrameHeight * 0.5 / std::tan(halfAngle) / (1 + 1.0 / 8192)));
  }

  // Pixel (x, y) of a 24-bit picture (bytes B, G, R) and of a 32-bit one (A, B, G, R).
  static uint8_t* at24(uint8_t* picture, int32_t x, int32_t y) {
    return picture + (size_t(y) * size_t(FrameWidth) + size_t(x)) * 3;
  }
  static uint8_t* at32(uint8_t* picture, int32_t x, int32_t y) {
    return picture + (size_t(y) * size_t(FrameWidth) + size_t(x)) * 4;
  }
  // Fills every pixel of a 24-bit picture from f(x, y) -> (b, g, r).
  template <class F>
  static void fill24(uint8_t* picture, F f) {
    for (int32_t y = 0; y < FrameHeight; ++y)
      for (int32_t x = 0; x < FrameWidth; ++x) {
        const auto [b, g, r] = f(x, y);
        uint8_t* p = at24(picture, x, y);
        p[0] = b, p[1] = g, p[2] = r;
      }
  }
  // Fills every pixel of a 32-bit picture from f(x, y) -> (a, b, g, r).
  template <class F>
  static void fill32(uint8_t* picture, F f) {
    for (int32_t y = 0; y < FrameHeight; ++y)
      for (int32_t x = 0; x < FrameWidth; ++x) {
        const auto [a, b, g, r] = f(x, y);
        uint8_t* p = at32(picture, x, y);
        p[0] = a, p[1] = b, p[2] = g, p[3] = r;
      }
  }
  // The largest difference of two 24-bit pictures' channels.
  static int maxDifference(const uint8_t* a, const uint8_t* b) {
    int worst = 0;
    for (int32_t i = 0; i < FrameByteSize; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
  }
  std::vector<uint8_t> picture() const { return std::vector<uint8_t>(size_t(FrameBufferSize), 0); }

  void record() {
    calls.clear();
    irisgl::setCallLog(&calls);
  }
  void stop() { irisgl::setCallLog(nullptr); }
  size_t count(const char* name) const {
    size_t n = 0;
    for (const auto& c : calls) n += c.name == name;
    return n;
  }
  std::vector<irisgl::GLCall> named(const char* name) const {
    std::vector<irisgl::GLCall> out;
    for (const auto& c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }

  std::vector<irisgl::GLCall> calls;
  std::vector<int32_t> accumulator;
  int32_t* savedAccumulator = nullptr;
  float savedAspect = 1;
  std::optional<DveScratch> scratch;  // made once the store gives the frame size
};

// The frame shown in quarters: a frame area of half the frame's size at the screen's centre,
// the quadrant offsets of the tiled transfers, put back as they were at the end.
struct QuarterScreen {
  int32_t tiles = Tiles;
  int16_t x = FrameBufferX, y = FrameBufferY, xx = FrameBufferXX, yy = FrameBufferYY, cx = FrameBufferCX,
          cy = FrameBufferCY, w = FrameBufferWidth, h = FrameBufferHeight;
  QuarterScreen() {
    Tiles = 2;
    FrameBufferWidth = int16_t(FrameWidth / 2), FrameBufferHeight = int16_t(FrameHeight / 2);
    FrameBufferX = int16_t(320 - FrameBufferWidth / 2), FrameBufferY = int16_t(240 - FrameBufferHeight / 2);
    FrameBufferXX = int16_t(FrameBufferX + FrameBufferWidth - 1);
    FrameBufferYY = int16_t(FrameBufferY + FrameBufferHeight - 1);
    FrameBufferCX = int16_t(FrameBufferX + FrameWidth / 4), FrameBufferCY = int16_t(FrameBufferY + FrameHeight / 4);
    TileInit();
  }
  ~QuarterScreen() {
    Tiles = tiles;
    FrameBufferX = x, FrameBufferY = y, FrameBufferXX = xx, FrameBufferYY = yy, FrameBufferCX = cx,
    FrameBufferCY = cy, FrameBufferWidth = w, FrameBufferHeight = h;
  }
  QuarterScreen(const QuarterScreen&) = delete;
  QuarterScreen& operator=(const QuarterScreen&) = delete;
};
