// The composite module over the effect modules' file-backed frame store (64 x 48 frames): its
// seventeen pool buffers, the mesh arrays, the scratch and accumulation buffers, the module
// started once per process and put back to its first settings for every test, and scripted
// clip picks.
#pragma once

#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "dve/composite.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "render/render.h"
#include "shell/graphics.h"
#include "tests/effects/module_fixture.h"

class CompositeFixture : public ModuleFixture {
 protected:
  static inline bool started = false;
  // The clips a scripted pick puts in the roles: front, back and matte frame counts (0 leaves
  // the role empty) and the front's current frame; an empty queue cancels.
  struct Pick {
    int32_t front, back, matte, frontFrame;
  };
  static inline std::deque<Pick> picks;
  static inline std::vector<int16_t> askedMasks;
  static inline CompositeFixture* self = nullptr;
  // Each channel of the module and its interpolation when the module was started.
  static inline std::vector<std::pair<ChannelStruct*, int32_t>> firstInterpolations;

  CompositeFixture() { StoreFrames = 200; }

  void SetUp() override {
    ModuleFixture::SetUp();
    self = this;
    for (auto& b : work) b.assign(size_t(FrameBufferSize), 0);
    scratch.assign(size_t(FrameBufferSize), 0);
    grids[0].assign(size_t(FrameWidth) * FrameHeight * 3, 0);
    grids[1].assign(size_t(FrameWidth) * FrameHeight * 3, 0);
    std::vector<uint8_t**> r = roles();
    for (size_t i = 0; i < r.size(); ++i) *r[i] = work[i].data();
    FrameVertice = reinterpret_cast<uint8_t*>(grids[0].data());
    FrameNormal = reinterpret_cast<uint8_t*>(grids[1].data());
    savedScratch = IP_Buffer;
    IP_Buffer = scratch.data();
    accumulator.assign(size_t(FrameWidth) * FrameHeight * 4, 0);
    savedAccumulator = IP_AcbufBuffer;
    IP_AcbufBuffer = accumulator.data();
    savedRead24 = GraphicsRead24;
    GraphicsRead24 = 1;
    savedHooks = RenderNeighbours;
    RenderNeighbours.FrameVertice = &FrameVertice;
    RenderNeighbours.FrameNormal = &FrameNormal;
    savedAlpha = GraphicsAlpha;
    GraphicsAlpha = 0;
    if (!started) {
      CompositeInit();
      started = true;
      ChannelStruct* root = CeGetChannel(CompEditor);
      int32_t depth = 0;
      for (ChannelStruct* c = ChGetNext(root, root, &depth); c; c = ChGetNext(root, c, &depth))
        firstInterpolations.emplace_back(c, ChGetInterpType(c));
    }
    // The context works on this test's buffers, as after an entry.
    RenderSetBuffers(CompositeRender, FrameA, FrameC, FrameD, FrameB, FrameE, FrameG, FrameH);
    picks.clear();
    askedMasks.clear();
    CompPickClips = [](int16_t mask, int16_t) -> ClipSet* {
      askedMasks.push_back(mask);
      return self->scripted(mask);
    };
    firstSettings();
  }

  void TearDown() override {
    CompPickClips = ClipSelect;
    CompActive = 0;
    CompositeRender->renderType = 0;
    FrontClipPtr = BackClipPtr = MatteClipPtr = nullptr;
    FrontFrame = 0;
    for (uint8_t** r : roles()) *r = nullptr;
    FrameVertice = FrameNormal = nullptr;
    IP_Buffer = savedScratch;
    IP_AcbufBuffer = savedAccumulator;
    GraphicsRead24 = savedRead24;
    RenderNeighbours = savedHooks;
    GraphicsAlpha = savedAlpha;
    RenderSetBuffers(CompositeRender, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    CompFrontBuffer = CompPatchBuffer = CompBackBuffer = CompMatteBuffer = CompWorkBufferE = nullptr;
    CompResultBuffer = CompWorkBufferG = CompFFTBuffer = CompCorrectionBuffer = CompViewerBuffer = nullptr;
    firstSettings();
    self = nullptr;
    ModuleFixture::TearDown();
  }

  static std::vector<uint8_t**> roles() {
    return {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
            &FrameJ, &FrameK, &FrameL, &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
  }

  ClipSet* scripted(int16_t mask) {
    if (picks.empty()) return nullptr;
    const Pick p = picks.front();
    picks.pop_front();
    if (mask & 1) FrontClipPtr = p.front ? input(1, p.front) : nullptr;
    if (mask & 2) BackClipPtr = p.back ? input(2, p.back) : nullptr;
    if (mask & 4) MatteClipPtr = p.matte ? input(3, p.matte) : nullptr;
    FrontFrame = p.frontFrame;
    return &ClipSelectSet;
  }

  // Picks the three clips and enters, the current frame `frontFrame` + 1.
  void enterWith(int32_t front, int32_t back, int32_t matte, int32_t frontFrame = 0) {
    picks.push_back({front, back, matte, frontFrame});
    CompSelect();
    served.clear();
  }

  // The settings, channels, paths and markers the module starts with.
  static void firstSettings() {
    CompSetMenu = 0, CompDisplayMode = 3, CompFrontMode = 1, CompBackMode = 1, CompMatteMode = 1;
    CompFrontLockFrame = CompBackLockFrame = -1;
    CompEdgeMode = CompFieldMode = CompShadowMode = CompBlendingMode = 0;
    CompClippingMode = 1, CompAutoKeyMode = 1, CompUpdateMode = 1, CompPlayLock = 1;
    CompTranslationMode = 1, CompRotationMode = CompScalingMode = 0;
    CompTranslationModeInvert = CompRotationModeInvert = CompScalingModeInvert = 0;
    CompGridMode = CompGridSnap = CompSafeActionMode = CompSafeTitleMode = 0;
    CompInterpType = 2, CompExtrapType = 0, CompChannelMode = 0;
    CompFrameNumeric.Value = 1, CompFramesNumeric.Value = 100;
    CompFrameNumeric.Max = CompFramesNumeric.Max = 2147483647;
    CompAALevelNumeric.Value = 1, CompSoftnessNumeric.Value = 1, CompQuickResolutionNumeric.Value = 10;
    CompGridSizeNumeric.Value = 50, CompYGridSizeNumeric.Value = 1;
    for (int32_t& m : CompPrevModes) m = -1;
    CompLastFrontFrame = CompLastBackFrame = -1000;
    CompApplyingModes = 0, CompProcessing = 0;
    CompResultValid = CompResultSaved = 0, CompRenderLevel = 0;
    CompClipSet = ClipSet{};
    CompFrontCorrection = CompBackCorrection = CompMatteCorrection = nullptr;
    // The render context takes the layer modes too: a loaded setup left its own there.
    CompSetRenderModes();
    ChannelStruct* root = CeGetChannel(CompEditor);
    int32_t depth = 0;
    for (ChannelStruct* c = ChGetNext(root, root, &depth); c; c = ChGetNext(root, c, &depth)) {
      ChClear(c);
      ChSetSelected(c, 0);
    }
    // Tracking makes the tracker channels linear: every channel takes its first interpolation.
    for (const auto& [c, type] : firstInterpolations) ChSetInterpType(c, type);
    ChResetToDefault(root);
    for (int i = 0; i < 2; ++i) {
      ChPathClear(CompPaths[i]);
      ChPathSetClosed(CompPaths[i], 0);
      CompPathModes[i] = 1;
    }
    CompCurrentPath = 0;
    CeSetCurrentChannel(CompEditor, nullptr);
    CeSetCurrentFrame(CompEditor, 1.0f);
    CompCollapseChannels();
  }

  static ChannelStruct* channel(const char* fullName) {
    ChannelStruct* c = ChGetFromFullName(CeGetChannel(CompEditor), fullName);
    EXPECT_NE(c, nullptr) << fullName;
    return c;
  }
  static float valueOf(const char* fullName) { return ChGetCurrentValue(channel(fullName)); }
  static int32_t keys(const char* fullName) { return ChGetSize(channel(fullName)); }

  // The input frame numbers (1-based entries) of a role's clip that the store served.
  static std::vector<int32_t> entriesServed(const ClipStruct* clip) {
    std::vector<int32_t> out;
    for (int32_t no : served)
      for (int32_t i = 0; clip && i < clip->Frames; ++i)
        if (clip->Frame[i].No == no) out.push_back(i + 1);
    return out;
  }

  std::vector<uint8_t> work[17];
  std::vector<uint8_t> scratch;
  std::vector<float> grids[2];
  std::vector<int32_t> accumulator;
  void* savedScratch = nullptr;
  int32_t* savedAccumulator = nullptr;
  int32_t savedRead24 = 0, savedAlpha = 0;
  RenderNeighbourHooks savedHooks;
};
