// The Action module on an off-screen window with 64 x 48 frames and a small frame-buffer
// pool: the module started once per process and its settings put back for every test, desktop
// clips that are plain records (no clip objects), and scripted clip picks that leave clips in
// the desktop roles as the desktop's pick would.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/setup.h"
#include "desktop/desktop.h"
#include "frames/memory.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "tests/support/offscreen.h"
#include "zevezazave/frameGeometry.h"

class ActionFixture : public ::testing::Test {
 protected:
  // What a scripted pick leaves in the roles: frame counts of front, back and matte (-1 leaves
  // the role as it is) and the front's current frame. An empty queue cancels.
  struct Pick {
    int32_t front, back, matte, frontFrame;
  };
  static inline std::deque<Pick> picks;
  static inline std::vector<std::pair<int16_t, int16_t>> asked;  // (mask, flags)
  static inline std::vector<std::unique_ptr<ClipRecord>> clips;
  static inline std::vector<uint8_t*> pool;
  static inline std::vector<std::vector<uint8_t>> poolBytes;

  static void SetUpTestSuite() {
    OffscreenWindowOpen(640, 480, "action");
    GraphicsMaxX = 639;
    GraphicsMaxY = 479;
    Geometry();
    static bool started = false;
    if (!started) {
      ActionInit();
      started = true;
    }
  }

  // The frame size and the screen's frame area every test of this file works with; other
  // fixtures of the program set their own.
  static void Geometry() {
    FrameWidth = 64;
    FrameHeight = 48;
    FrameBufferX = 100, FrameBufferXX = 163, FrameBufferY = 200, FrameBufferYY = 247;
    UsePool(20);
  }

  // The first n of 32 frame buffers of one 64 x 48 frame of four bytes a pixel each, named
  // entries included: a layer's picture is read whole (for a node's icon). The buffers live as
  // long as the program, as the pool's do.
  static void UsePool(int16_t n) {
    if (poolBytes.empty()) {
      poolBytes.assign(32, std::vector<uint8_t>(size_t(64) * 48 * 4, 0));
      for (std::vector<uint8_t>& bytes : poolBytes) pool.push_back(bytes.data());
    }
    FrameBuffers = pool.data();
    MemoryTotalBuffers = n;
    uint8_t** named[] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
                         &FrameJ, &FrameK};
    for (size_t i = 0; i < std::size(named); ++i) *named[i] = pool[i];
  }

  // The module's own layer list, built again as start-up builds it when another fixture of
  // the program gave it up.
  static void ModuleLayers() {
    if (ActionLayers != nullptr) return;
    ActionLayers = ActionLayersAllocate();
    ActionLayersInit(ActionLayers, 1);
    ChSetFather(ActionLayerChannelsInit(ActionLayers), CoNodeGetChannel(CoEditorGetRoot(ActionEditor)));
  }

  void SetUp() override {
    Geometry();
    ModuleLayers();
    picks.clear();
    asked.clear();
    ActionPickClips = [](int16_t mask, int16_t flags) -> int32_t {
      asked.emplace_back(mask, flags);
      if (picks.empty()) return 0;
      const Pick p = picks.front();
      picks.pop_front();
      if (p.front >= 0) FrontClipPtr = NewClip(p.front);
      if (p.back >= 0) BackClipPtr = NewClip(p.back);
      if (p.matte >= 0) MatteClipPtr = NewClip(p.matte);
      FrontFrame = p.frontFrame;
      return 1;
    };
    Tiles = 0;
    ActionSettingsReset(&ActionCurrentSettings);
    ActionSettingsApply(&ActionCurrentSettings);
    ActionLayersInit(ActionLayers, 1);
    CoEditorDoDeleteAll(ActionEditor, 0);
  }

  void TearDown() override {
    FrontClipPtr = BackClipPtr = MatteClipPtr = nullptr;
    FrontFrame = 0;
    Tiles = 0;
    ActionCurrentSettings.Indirect = 0;
    ActionCalledIndirect = 0;
    GraphicsMultiSampleEnable = 0;
    ActionLayersInit(ActionLayers, 1);
    CoEditorDoDeleteAll(ActionEditor, 0);
    clips.clear();
  }

  static ClipRecord* NewClip(int32_t frames) {
    clips.push_back(std::make_unique<ClipRecord>());
    ClipRecord* clip = clips.back().get();
    clip->Frames = frames;
    std::snprintf(clip->Name, sizeof clip->Name, "clip%zu", clips.size());
    return clip;
  }

  static CoDatabase* Scene() { return CoEditorGetDatabase(ActionEditor); }
};
