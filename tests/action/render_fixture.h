// Action rendering off screen: the module's fixture with whole 64 x 48 frame buffers for the
// result, the back and the kernels, a back picture a test can recognise, the graphics call
// log, a scripted pen whose presses and interrupt requests a test queues, and a desktop whose
// frame store is a counter that a test can run dry, with the frames written and the
// disk-recorder calls recorded.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "action/layerLoad.h"
#include "action/process.h"
#include "action/render.h"
#include "base/error.h"
#include "base/message.h"
#include "ddr/ddr_process.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "model/clip_desktop.h"
#include "platform/irisgl/calllog.h"
#include "scene/coSurface.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "tests/action/action_fixture.h"
#include "tests/support/test_tmp.h"

// The pen: queued samples (raw pressure 1018 is pressed), then released; each interrupt
// request asked answers the next queued flag, then no.
class ActionPen : public PointerTablet {
 public:
  struct Sample {
    int16_t x, y, raw;
  };
  static inline std::deque<Sample> samples;
  static inline std::deque<bool> interrupts;
  static inline std::function<bool()> interruptNow;  // when set, answers instead of the queue
  static inline int32_t interruptAsks = 0;
  static inline Sample last{0, 0, 0};
  const char* name() const override { return "Action pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    last.raw = 0;
    if (!samples.empty()) {
      last = samples.front();
      samples.pop_front();
    }
    *x = last.x, *y = last.y, *pressure = last.raw;
    return true;
  }
  bool interrupt() override {
    ++interruptAsks;
    if (interruptNow) return interruptNow();
    if (interrupts.empty()) return false;
    const bool answer = interrupts.front();
    interrupts.pop_front();
    return answer;
  }
};

class ActionRenderFixture : public ActionFixture {
 protected:
  struct Ddr {
    char kind;  // 'B' begin, 'R' record, 'E' end
    int32_t value;
    bool operator==(const Ddr&) const = default;
  };
  static inline std::vector<Ddr> ddr;
  static inline std::vector<std::vector<uint8_t>> stored;  // frames written, in order
  static inline int32_t freeFrames = 0;                    // what the store has left
  static inline std::vector<int32_t> layerLoads;           // frames the layers were brought to
  static inline std::vector<std::string> messages;         // progress shown, one a frame

  static void SetUpTestSuite() {
    ActionFixture::SetUpTestSuite();
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<ActionPen>(); };
    PointerDevice = -1;
    PointerNap = [](long) { return 0L; };
    PointerInit();
    MessageRead((std::string(ZELKO_SOURCE_DIR) + "/home/bin/res/message.res").c_str());
  }
  static void TearDownTestSuite() { PointerUnInit(); }

  void SetUp() override {
    ActionFixture::SetUp();
    saved = {FramePixelSize, FrameByteSize, FrameBufferSize};
    FramePixelSize = FrameWidth * FrameHeight;
    FrameByteSize = FramePixelSize * 3;
    FrameBufferSize = FramePixelSize * 4;
    if (CoSurfaceGetState() == nullptr) {
      static std::vector<float> grid(size_t(FramePixelSize) * 3);
      CoSurfaceInitialize(FrameWidth, FrameHeight, reinterpret_cast<float(*)[3]>(grid.data()),
                          reinterpret_cast<float(*)[3]>(grid.data()));
    }
    // Whole frame buffers for the layers, which the renders now build pictures in; a matte's
    // buffer also holds the layer's shadow behind the frame.
    largePool.assign(32, std::vector<uint8_t>(size_t(FrameBufferSize) * 2, 0));
    largeTable.clear();
    for (std::vector<uint8_t>& bytes : largePool) largeTable.push_back(bytes.data());
    FrameBuffers = largeTable.data();
    uint8_t** named[] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
                         &FrameJ, &FrameK};
    for (size_t i = 0; i < std::size(named); ++i) *named[i] = largeTable[i];
    ActionLayersInit(ActionLayers, 1);
    result.assign(size_t(FrameBufferSize), 0);
    back.assign(size_t(FrameBufferSize), 0);
    work.assign(size_t(FrameBufferSize), 0);
    accumulator.assign(size_t(FramePixelSize) * 4, 0);
    savedResult = ActionResultBuffer, savedWork = IP_Buffer, savedAccumulator = IP_AcbufBuffer;
    ActionResultBuffer = result.data();
    IP_Buffer = work.data();
    IP_AcbufBuffer = accumulator.data();
    // A back of a different colour at every pixel: every column, row and channel shows.
    for (int32_t y = 0; y < FrameHeight; ++y)
      for (int32_t x = 0; x < FrameWidth; ++x) {
        uint8_t* p = back.data() + (size_t(y) * size_t(FrameWidth) + size_t(x)) * 3;
        p[0] = uint8_t(3 * x + 1), p[1] = uint8_t(5 * y + 2), p[2] = uint8_t(x * y + 7);
      }
    ActionLayers->Back.Buffer = back.data();
    ActionLayers->BackMode = 1;
    ActionLayers->BackIs32Bit = 0;
    GraphicsAcbuf = 0;
    ActionResultKind = 0;

    ActionPen::samples.clear();
    ActionPen::interrupts.clear();
    ActionPen::interruptNow = nullptr;
    ActionPen::interruptAsks = 0;
    ActionPen::last = {0, 0, 0};
    ReProcess = 0;
    PointerRead();

    ddr.clear(), stored.clear(), layerLoads.clear(), messages.clear();
    freeFrames = 1000;
    ReelInit();
    ModelNeighbours = ModelNeighbourHooks{};
    DesktopWireModelHooks(ModelNeighbours);
    ModelNeighbours.allocFreeFrame = [] { return freeFrames > 0 ? 100 + --freeFrames : -1; };
    ModelNeighbours.WriteFrame = [](int32_t, void* buffer) {
      const auto* b = static_cast<const uint8_t*>(buffer);
      stored.emplace_back(b, b + FrameByteSize);
    };
    DdrProcessWatch.Begin = [] { ddr.push_back({'B', 0}); };
    DdrProcessWatch.RecordFrame = [](void*, int32_t f) { ddr.push_back({'R', f}); };
    DdrProcessWatch.End = [](int32_t, int32_t n) { ddr.push_back({'E', n}); };
    DestinationReel = 5;
    DestinationClip = -1;
    DestinationClipPtr = nullptr;

    ActionServices = ActionFrameServices{};
    ActionServices.channelEditorUpdate = [] {
      if (std::strncmp(MessageBuffer, "Action : ", 9) == 0) messages.emplace_back(MessageBuffer);
    };
  }

  void TearDown() override {
    if (watching) {
      ActionLayerProcessors = savedProcessors;
      ActionLayersUsed = savedUsed;
      watching = false;
    }
    irisgl::setCallLog(nullptr);
    ActionServices = ActionFrameServices{};
    ActionPen::samples.clear();
    ActionPen::interrupts.clear();
    ActionPen::interruptNow = nullptr;
    ReProcess = 0;
    DdrProcessWatch = DdrProcessWatchers{};
    for (int16_t r = 0; r < ReelCount; ++r)
      while (ReelClipCount(r)) ClipDelete(r, int16_t(ReelClipCount(r) - 1));
    ModelNeighbours = ModelNeighbourHooks{};
    DestinationClipPtr = nullptr;
    ActionResultBuffer = savedResult, IP_Buffer = savedWork, IP_AcbufBuffer = savedAccumulator;
    GraphicsAcbuf = 0;
    ActionResultInvalidate();
    CoEditorSetCurrentFrame(ActionEditor, 0.0f);
    UsePool(20);
    ActionFixture::TearDown();
    FramePixelSize = saved[0], FrameByteSize = saved[1], FrameBufferSize = saved[2];
  }

  // Layer 1 tells every frame it is brought to: its front and matte come from outside (so
  // every load gives a new picture, read from no store), and keying
  // its front records the frame. Without the module's layer-use list every layer is loaded,
  // whatever the scene shows.
  void WatchLayerLoads() {
    watching = true;
    savedUsed = ActionLayersUsed;
    savedProcessors = ActionLayerProcessors;
    ActionLayersUsed = nullptr;
    ActionLayerRecord(1, NewClip(10), NewClip(10));
    ActionLayer& layer = ActionLayers->Layers[1];
    layer.Front.External = layer.Matte.External = 1;
    ActionLayerProcessors.keyFront = [](int16_t, int32_t frame, int32_t) { layerLoads.push_back(frame); };
  }

  // The back as the result holds it: its 24-bit frame.
  std::vector<uint8_t> BackFrame() const { return {back.begin(), back.begin() + FrameByteSize}; }
  std::vector<uint8_t> ResultFrame() const { return {result.begin(), result.begin() + FrameByteSize}; }

  void Record() {
    calls.clear();
    irisgl::setCallLog(&calls);
  }
  std::vector<irisgl::GLCall> Named(const char* name) const {
    std::vector<irisgl::GLCall> out;
    for (const auto& c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }

  static int32_t ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const ErrorUnwind& e) {
      return e.number;
    }
    return 0;
  }

  std::vector<uint8_t> result, back, work;
  std::vector<std::vector<uint8_t>> largePool;
  std::vector<uint8_t*> largeTable;
  bool watching = false;
  CoIntList* savedUsed = nullptr;
  ActionLayerProcessing savedProcessors{};
  std::vector<int32_t> accumulator;
  std::vector<irisgl::GLCall> calls;
  std::array<int32_t, 3> saved{};
  uint8_t* savedResult = nullptr;
  void* savedWork = nullptr;
  int32_t* savedAccumulator = nullptr;
};
