// The colour module over the effect modules' file-backed frame store (64 x 48 frames that
// carry their numbers): its ten work buffers, the module started once per process and put
// back to a neutral state for every test, and a log of the picture stages it runs.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "colour/colour.h"
#include "colour/corrRender.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"
#include "shell/menu_dispatch.h"
#include "tests/effects/module_fixture.h"

class ColourFixture : public ModuleFixture {
 protected:
  static inline std::vector<int32_t> stages;
  static inline bool started = false;

  void SetUp() override {
    ModuleFixture::SetUp();
    for (auto& b : work) b.assign(size_t(FrameBufferSize), 0);
    scratch.assign(size_t(FrameBufferSize), 0);
    uint8_t** roles[10] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI, &FrameJ};
    for (int i = 0; i < 10; ++i) *roles[i] = work[i].data();
    savedIpBuffer = IP_Buffer;
    IP_Buffer = scratch.data();
    if (!started) {
      ColourInit();
      started = true;
    }
    // The correction files' frame size, as the module's start sets it (file tests change it).
    CorrSetCurrentResolution(FrameWidth, FrameHeight);
    ColourStackDepth = 0;
    ColourIndirect = 0;
    ColourCalledIndirect = 0;
    ColourShowResultFunction = nullptr;
    ColourCurrent = ColourContext{};
    ColourCurrent.correction = ColourCorrection;
    CorrReset(ColourCorrection);
    CorrSetAutoKey(ColourCorrection, 0);
    ColourAutoKeyMode = 0;
    ColourSelectMode = 0;
    ColourView = 3;
    ColourFrame.Value = 1;
    ColourFrames.Value = 1;
    ColourValuesFromCorrection();
    stages.clear();
    ColourStageWatch = [](int32_t s) { stages.push_back(s); };
  }

  void TearDown() override {
    ColourStageWatch = nullptr;
    while (ColourStackDepth > 0) ColourPopContext();
    ColourIndirect = 0;
    std::free(ColourSetupPath);
    ColourSetupPath = nullptr;
    CorrDispose(&ColourBackup);
    IP_Buffer = savedIpBuffer;
    uint8_t** roles[10] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI, &FrameJ};
    for (uint8_t** r : roles) *r = nullptr;
    ColourCurrent = ColourContext{};
    ColourCurrent.correction = ColourCorrection;
    FrontClipPtr = BackClipPtr = MatteClipPtr = nullptr;
    FrontFrame = 0;
    MenuDispatch = MenuDispatchHooks();
    ModuleFixture::TearDown();
  }

  bool ran(int32_t stage) const {
    for (int32_t s : stages)
      if (s == stage) return true;
    return false;
  }

public:
  // A 24-bit picture of the frame size from a seed: every byte a value of a simple hash.
  static std::vector<uint8_t> Picture(uint32_t seed) {
    std::vector<uint8_t> p(size_t(FrameBufferSize), 0);
    uint32_t v = seed * 2654435761u + 1;
    for (int32_t i = 0; i < FrameByteSize; ++i) {
      v = v * 1103515245u + 12345u;
      p[size_t(i)] = uint8_t(v >> 16);
    }
    return p;
  }
protected:
  // A matte whose first byte of every pixel is m(x, y).
  template <class F>
  static std::vector<uint8_t> Matte(F m) {
    std::vector<uint8_t> p(size_t(FrameBufferSize), 0);
    for (int32_t y = 0; y < FrameHeight; ++y)
      for (int32_t x = 0; x < FrameWidth; ++x) {
        uint8_t* px = &p[size_t(y * FrameWidth + x) * 3];
        px[0] = px[1] = px[2] = uint8_t(m(x, y));
      }
    return p;
  }

  std::vector<uint8_t> work[10];
  std::vector<uint8_t> scratch;
  void* savedIpBuffer = nullptr;
};
