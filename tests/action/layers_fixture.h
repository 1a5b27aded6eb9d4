// One Action layer list over a small pool of frame buffers (8 x 4 pixels, 26 buffers: five
// usable layers), made current for each test and freed after it; desktop clips without clip
// objects for the tests that only need a slot to be present.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "action/actionLayer.h"
#include "frames/memory.h"
#include "model/clip_desktop.h"
#include "zevezazave/frameGeometry.h"

// The pool and the current list, for any test fixture.
class LayerPool {
 public:
  static constexpr int16_t PoolBuffers = 26;

  ~LayerPool() { release(); }
  void release() {
    ActionLayersDispose(&ActionLayers);
    ActionLayerLongEffects = 1;
    MemoryTotalBuffers = 0;
    FrameBuffers = nullptr;
    for (uint8_t** named : Named()) *named = nullptr;
  }

  static std::vector<uint8_t**> Named() {
    return {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
            &FrameJ, &FrameK, &FrameL, &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
  }

  // A pool of n buffers, the named ones first as the frame store lays them out, and a new
  // current list over it.
  void pool(int16_t n) {
    ActionLayersDispose(&ActionLayers);
    FrameWidth = 8, FrameHeight = 4, FrameDepth = 3;
    FramePixelSize = 32, FrameByteSize = 96, FrameBufferSize = 128;
    storage.assign(size_t(n), std::vector<uint8_t>(size_t(FrameBufferSize), 0));
    table.assign(size_t(n), nullptr);
    for (int16_t i = 0; i < n; ++i) table[size_t(i)] = storage[size_t(i)].data();
    const std::vector<uint8_t**> named = Named();
    for (size_t i = 0; i < named.size(); ++i) *named[i] = i < table.size() ? table[i] : nullptr;
    FrameBuffers = table.data();
    MemoryTotalBuffers = n;
    ActionLayers = ActionLayersAllocate();
    if (!ActionLayers) return;
    ActionLayersInit(ActionLayers, 1);
    ActionLayerChannelsInit(ActionLayers);
  }

  static ActionLayer& slot(int16_t i) { return ActionLayers->Layers[i]; }

  std::vector<std::vector<uint8_t>> storage;
  std::vector<uint8_t*> table;
};

class LayersFixture : public ::testing::Test, protected LayerPool {
 protected:
  void SetUp() override { pool(PoolBuffers); }
  void TearDown() override { release(); }

  // A desktop clip record with no clip object behind it.
  ClipRecord* clip(const char* name) {
    auto rec = std::make_unique<ClipRecord>();
    std::strncpy(rec->Name, name, sizeof rec->Name - 1);
    rec->Frames = 10;
    clips.push_back(std::move(rec));
    return clips.back().get();
  }
  // Binds slot i to a new front and matte and gives both identities.
  ActionLayer* present(int16_t i) {
    ActionLayerRecord(i, clip("front"), clip("matte"));
    ActionLayer* layer = ActionLayerGetFromIndex(i);
    if (layer) {
      layer->Front.ClipID = c_PbUId{7, 100 + i, 1};
      layer->Matte.ClipID = c_PbUId{7, 200 + i, 2};
    }
    return layer;
  }

  std::vector<std::unique_ptr<ClipRecord>> clips;
};
