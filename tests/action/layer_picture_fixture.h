// Layer pictures over a pool of frame buffers for frames of 8 x 4 pixels: 26 buffers (five
// usable layers) of a chosen size, the kernels' scratch buffer and Action's texture work
// buffer, a current layer list made for each test and everything put back after it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/layerLoad.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/mp.h"
#include "model/clip_desktop.h"
#include "zevezazave/frameGeometry.h"

class LayerPictures {
 public:
  static constexpr int16_t PoolBuffers = 26;
  static constexpr int16_t W = 8, H = 4;
  static constexpr size_t Pixels = size_t(W) * size_t(H);

  // A pool whose buffers have `bytes` each (at least a frame buffer), and a new current list.
  void start(size_t bytes = 128) {
    ActionLayersDispose(&ActionLayers);
    FrameWidth = W, FrameHeight = H, FrameDepth = 3;
    FramePixelSize = int32_t(Pixels), FrameByteSize = int32_t(Pixels * 3), FrameBufferSize = int32_t(Pixels * 4);
    storage.assign(PoolBuffers, std::vector<uint8_t>(std::max(bytes, Pixels * 4), 0));
    table.assign(PoolBuffers, nullptr);
    for (size_t i = 0; i < table.size(); ++i) table[i] = storage[i].data();
    uint8_t** const named[] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
                               &FrameJ, &FrameK, &FrameL, &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
    for (size_t i = 0; i < std::size(named); ++i) *named[i] = table[i];
    FrameBuffers = table.data();
    MemoryTotalBuffers = PoolBuffers;
    savedScratch = IP_Buffer;
    savedTexture = ActionTextureBuffer;
    savedProcessors = ActionLayerProcessors;
    scratch.assign(Pixels * 4, 0);
    texture.assign(Pixels * 4, 0);
    IP_Buffer = scratch.data();
    ActionTextureBuffer = texture.data();
    MpSpanInit();  // the kernels' rows span the whole frame, as after start-up
    ActionLayers = ActionLayersAllocate();
    ASSERT_NE(ActionLayers, nullptr);
    ActionLayersInit(ActionLayers, 1);
    ActionLayerChannelsInit(ActionLayers);
  }

  void stop() {
    ActionLayersDispose(&ActionLayers);
    ActionLayerLongEffects = 1;
    ActionLayerProcessors = savedProcessors;
    ActionCorrectionSnapshot = ActionCorrectionSnapshotOf = nullptr;
    IP_Buffer = savedScratch;
    ActionTextureBuffer = savedTexture;
    MemoryTotalBuffers = 0;
    FrameBuffers = nullptr;
    for (uint8_t** named : {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
                            &FrameJ, &FrameK, &FrameL, &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ})
      *named = nullptr;
  }

  // A desktop clip of n frames whose entries hold the given frame numbers (none: 100, 101 ...).
  ClipRecord* clip(int32_t n, const std::vector<int32_t>& numbers = {}) {
    auto rec = std::make_unique<ClipRecord>();
    std::strcpy(rec->Name, "clip");
    frameEntries.push_back(std::vector<ClipFrame>(size_t(n > 0 ? n : 0)));
    for (int32_t k = 0; k < n; ++k)
      frameEntries.back()[size_t(k)].No = k < int32_t(numbers.size()) ? numbers[size_t(k)] : 100 + k;
    rec->Frames = n;
    rec->Frame = n > 0 ? frameEntries.back().data() : nullptr;
    records.push_back(std::move(rec));
    return records.back().get();
  }
  // Binds slot i to a front and a matte clip and returns it present.
  ActionLayer* present(int16_t i, ClipRecord* front, ClipRecord* matte) {
    ActionLayerRecord(i, front, matte);
    return ActionLayerGetFromIndex(i);
  }

  static uint8_t* pixel32(uint8_t* image, int x, int y) { return image + (size_t(y) * W + size_t(x)) * 4; }
  static uint8_t* pixel24(uint8_t* image, int x, int y) { return image + (size_t(y) * W + size_t(x)) * 3; }

  std::vector<std::vector<uint8_t>> storage;
  std::vector<uint8_t*> table;
  std::vector<uint8_t> scratch, texture;
  void* savedScratch = nullptr;
  uint8_t* savedTexture = nullptr;
  ActionLayerProcessing savedProcessors{};
  std::vector<std::unique_ptr<ClipRecord>> records;
  std::vector<std::vector<ClipFrame>> frameEntries;
};
