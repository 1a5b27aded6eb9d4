// The text module's renders off screen on the effect modules' 64 x 48 frame store: a layer stack
// over the frame area with the drawing kit (glyphs drawn as their boxes), a grey background,
// the result and scratch frames and the software accumulator, the channel editor, the
// resource texts, and a pen whose interrupt a test decides.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/message.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/calllog.h"
#include "shell/graphics.h"
#include "tests/effects/module_fixture.h"
#include "tests/text/doc/txgen_fixture.h"
#include "text/text.h"
#include "zevezazave/frameGeometry.h"

// The scripted pen, whose interrupt answers what the test asks.
class InterruptPen : public ScriptedPen {
 public:
  static inline std::function<bool()> interrupts;
  bool interrupt() override { return interrupts && interrupts(); }
};

class TextRenderFixture : public ModuleFixture {
 protected:
  static void SetUpTestSuite() {
    ModuleFixture::SetUpTestSuite();
    PointerUnInit();
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<InterruptPen>(); };
    PointerInit();
    static const bool texts = [] {
      ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
      MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
      return true;
    }();
    (void)texts;
  }

  void SetUp() override {
    ModuleFixture::SetUp();
    for (auto* b : {&back, &result, &scratch}) b->assign(size_t(FramePageSize), 0);
    accumulator.assign(size_t(FramePixelSize) * 4, 0);
    saved = {IP_Buffer, IP_AcbufBuffer, GraphicsRead24, GraphicsAcbuf, GraphicsScreenAspectRatio};
    IP_Buffer = scratch.data();
    IP_AcbufBuffer = accumulator.data();
    GraphicsRead24 = 1;
    GraphicsAcbuf = 0;
    // One world unit a pixel across and up the frame.
    GraphicsScreenAspectRatio = float(FrameWidth) / float(FrameHeight);
    std::fill(back.begin(), back.begin() + FrameByteSize, uint8_t(Grey));
    textBackFrame = back.data();
    textResultFrame = result.data();
    scope.emplace(FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
    ASSERT_NE(scope->gen, nullptr);
    textGen = scope->gen;
    TextChannelEditorInit();
    TxgSetChannelEditor(textChannelEditor);
    textAALevel.Value = 1, textFieldMode = 0, textShowResult = 0, textResultShown = 0;
    textFrame.Value = 1, textFrames.Value = 10, textFrame.Max = 10, textUpdateMode = 1;
    FrontFramePtr = nullptr, FrontFrames = nullptr;
    InterruptPen::interrupts = nullptr;
  }

  void TearDown() override {
    irisgl::setCallLog(nullptr);
    InterruptPen::interrupts = nullptr;
    TxgSetChannelEditor(nullptr);  // the stack, freed later, must not reach the freed editor
    CeDispose(&textChannelEditor);
    scope.reset();
    textGen = nullptr;
    textBackFrame = textResultFrame = nullptr;
    FrontFramePtr = nullptr, FrontFrames = nullptr;
    IP_Buffer = saved.buffer, IP_AcbufBuffer = saved.accumulator, GraphicsRead24 = saved.read24;
    GraphicsAcbuf = saved.acbuf, GraphicsScreenAspectRatio = saved.aspect;
    textAALevel.Value = 1, textFieldMode = 0;
    ModuleFixture::TearDown();
  }

  // A title of the drawing kit's boxes at size 10, moved by a fraction of a pixel so that its
  // edges cross pixels.
  TxDoc* title(const char* text = "ABC") {
    TxDoc* doc = scope->Add(text);
    ChSetValue(doc->xfm.translationX, -14.37f);
    ChSetValue(doc->xfm.translationY, 0.62f);
    return doc;
  }

  std::vector<uint8_t> render() {
    std::vector<uint8_t> out(size_t(FramePageSize), 0);
    TextRenderFrame(out.data());
    out.resize(size_t(FrameByteSize));
    return out;
  }

  // The glyphs the kit rendered.
  static size_t renders() {
    return size_t(std::count_if(txtest::DrawLog().begin(), txtest::DrawLog().end(),
                                [](const std::string& s) { return s.rfind("render ", 0) == 0; }));
  }
  // Pixel (x, y) of a 24-bit picture (bytes B, G, R).
  static const uint8_t* at24(const uint8_t* picture, int32_t x, int32_t y) {
    return picture + (size_t(y) * size_t(FrameWidth) + size_t(x)) * 3;
  }
  // The first column of row y brighter than the background by half the title's step, or -1.
  static int32_t edge(const uint8_t* picture, int32_t y) {
    for (int32_t x = 0; x < FrameWidth; ++x)
      if (at24(picture, x, y)[1] > (Grey + 255) / 2) return x;
    return -1;
  }

  static constexpr int Grey = 0x80;
  static constexpr int32_t Row = 20;  // a row through the title
  std::optional<txtest::GenScope> scope;
  txtest::DrawingKit kit;
  std::vector<uint8_t> back, result, scratch;
  std::vector<int32_t> accumulator;
  struct {
    void* buffer;
    int32_t* accumulator;
    int32_t read24, acbuf;
    float aspect;
  } saved{};
  std::vector<irisgl::GLCall> calls;
};
