// The DVE module over the effect modules' file-backed frame store (64 x 48 frames): its eleven
// work buffers and the shape's grids, the module started once per process and put back to its
// first settings for every test, and scripted clip picks.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "dve/dve.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"
#include "render/shape3d.h"
#include "tests/effects/module_fixture.h"

// The kernels' scratch buffer, a frame buffer's size, while it lives.
struct DveScratch {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(FrameBufferSize), 0);
  void* saved = IP_Buffer;
  DveScratch() { IP_Buffer = bytes.data(); }
  ~DveScratch() { IP_Buffer = saved; }
  DveScratch(const DveScratch&) = delete;
  DveScratch& operator=(const DveScratch&) = delete;
};

class DveFixture : public ModuleFixture {
 protected:
  static inline bool started = false;
  // The inputs each scripted pick puts in the roles: front, back, matte and effect frame counts
  // (0 leaves the role empty), and the front's current frame; an empty queue cancels.
  struct Pick {
    int32_t front, back, matte, effect, frontFrame;
  };
  static inline std::deque<Pick> picks;
  static inline std::vector<int16_t> askedMasks;
  static inline DveFixture* self = nullptr;

  void SetUp() override {
    ModuleFixture::SetUp();
    self = this;
    for (auto& b : work) b.assign(size_t(FrameBufferSize), 0);
    grids[0].assign(size_t(FrameWidth) * FrameHeight * 3, 0);
    grids[1].assign(size_t(FrameWidth) * FrameHeight * 3, 0);
    for (int i = 0; i < 11; ++i) *roles()[i] = work[i].data();
    FrameVertice = reinterpret_cast<uint8_t*>(grids[0].data());
    FrameNormal = reinterpret_cast<uint8_t*>(grids[1].data());
    if (!started) {
      DveInit();
      started = true;
    }
    // The shape draws from this test's grids, whether or not the test enters the module.
    Shape3dSetBuffers(DveShape, grids[0].data(), grids[1].data());
    Shape3dTouchPolygons(DveShape);
    picks.clear();
    askedMasks.clear();
    DvePickInputs = [](int16_t* mask, int16_t) -> ClipSet* {
      askedMasks.push_back(*mask);
      return self->scripted(*mask);
    };
    DvePickDestination = [](int16_t mask, int16_t) -> ClipSet* {
      askedMasks.push_back(mask);
      return self->scripted(mask);
    };
    firstSettings();
  }

  void TearDown() override {
    DvePickInputs = ClipSelectInd;
    DvePickDestination = ClipSelect;
    DveBell = ringbell;
    DveActive = 0;
    FrontClipPtr = BackClipPtr = MatteClipPtr = EffectClipPtr = nullptr;
    FrontFrame = 0;
    for (uint8_t** r : roles()) *r = nullptr;
    for (uint8_t** b : {&DveFrontBuffer, &DveFrontMatte, &DveBackBuffer, &DveMatteBuffer, &DveMatteWork,
                        &DveDisplacementSource, &DveResultBuffer, &DveShadowBuffer, &DveShadowWork, &DveViewBuffer,
                        &DveWorkBuffer})
      *b = nullptr;
    FrameVertice = FrameNormal = nullptr;
    firstSettings();
    self = nullptr;
    ModuleFixture::TearDown();
  }

  static std::vector<uint8_t**> roles() {
    return {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI, &FrameJ, &FrameK};
  }

  ClipSet* scripted(int16_t) {
    if (picks.empty()) return nullptr;
    const Pick p = picks.front();
    picks.pop_front();
    FrontClipPtr = p.front ? input(1, p.front) : nullptr;
    BackClipPtr = p.back ? input(2, p.back) : nullptr;
    MatteClipPtr = p.matte ? input(3, p.matte) : nullptr;
    EffectClipPtr = p.effect ? input(4, p.effect) : nullptr;
    FrontFrame = p.frontFrame;
    return &ClipSelectSet;
  }

  // The settings, channels, paths and markers the module starts with.
  static void firstSettings() {
    DveSetMenu = 0, DveDisplacementClip = 0, DveFrontMode = 1, DveBackMode = 1, DveMatteMode = 1;
    DveDisplacementMode = 0, DveLightingMode = 0, DveEdgeMode = 0, DveDisplayMode = 3;
    DveFrontLockFrame = DveBackLockFrame = -1;
    DveAutoKeyMode = 1, DveUpdateMode = 1, DveShadowMode = 0, DveYSnapMode = 0;
    DveFrameNumeric.Value = 1, DveFramesNumeric.Value = 100;
    DveFrameNumeric.Max = DveFramesNumeric.Max = 2147483647;
    DveLastFrontMode = DveLastBackMode = DveLastMatteMode = DveLastEdgeMode = DveLastLightingMode = -1;
    DveApplyingModes = 0;
    DveSelectMask = 0x27;
    DveClipSet = ClipSet{};
    DveLoadedAt = -1;
    DveResultValid = 0;
    DveViewSaved = DveValueDragging = 0;
    // No current channel: nothing for a drag or the trackball to act on.
    DveCurrentChannel = nullptr;
    DveTrackballTarget = 0;
    ChannelStruct* root = CeGetChannel(DveEditor);
    int32_t depth = 0;
    for (ChannelStruct* c = ChGetNext(root, root, &depth); c; c = ChGetNext(root, c, &depth)) {
      // A leaf also gets back the interpolation and extrapolation it was made with.
      if (ChIsGroup(c)) ChClear(c);
      else ChReset(c);
      ChSetSelected(c, 0);
    }
    ChResetToDefault(root);
    for (int i = 0; i < DvePathCount; ++i) {
      ChPathClear(DveMotionPaths[i]);
      ChPathSetClosed(DveMotionPaths[i], 0);
      DvePathModes[i] = 1;
    }
    CeSetCurrentChannel(DveEditor, nullptr);
    CeSetCurrentFrame(DveEditor, 1.0f);
    DveCollapseChannels();
  }

  // A channel of the tree by its full name.
  static ChannelStruct* channel(const char* fullName) {
    ChannelStruct* c = ChGetFromFullName(CeGetChannel(DveEditor), fullName);
    EXPECT_NE(c, nullptr) << fullName;
    return c;
  }
  static int32_t keys(const char* fullName) { return ChGetSize(channel(fullName)); }

  std::vector<uint8_t> work[11];
  std::vector<float> grids[2];
};
