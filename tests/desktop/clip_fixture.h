// The clip model over the real desktop reels and a real frame reference map in a private
// arena; data frames are kept in memory. Every frame's count can be compared with the
// desktop entries that hold it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "desktop/desktop.h"
#include "model/libclip.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameRefMapSA.h"

class ClipFixture : public ArenaFixture {
 protected:
  static constexpr int32_t Frames = 120;
  static inline FrameRefMapSA* map = nullptr;
  static inline std::map<int32_t, std::vector<uint8_t>> data;
  static inline int32_t frameBytes = 64;

  void SetUp() override {
    ArenaFixture::SetUp();
    arena = std::make_unique<SharedArena>(arenaName().c_str());
    ASSERT_TRUE(arena->IsAttached());
    map = FrameRefMapSA::initMap(Frames, arena.get());
    ASSERT_NE(map, nullptr);
    data.clear();
    ReelInit();
    ModelNeighbourHooks& m = ModelNeighbours;
    m = ModelNeighbourHooks{};
    m.incFrameRef = [](int32_t f) { map->incRef(f); };
    m.decFrameRef = [](int32_t f) { map->decRef(f); };
    m.allocFreeFrame = [] { return map->allocFreeFrame(); };
    m.WriteDataFrame = [](const void* b, int32_t f) {
      auto* p = static_cast<const uint8_t*>(b);
      data[f].assign(p, p + frameBytes);
      return int32_t(0);
    };
    m.ReadDataFrame = [](void* b, int32_t f) {
      auto it = data.find(f);
      if (it == data.end()) return int32_t(-1);
      std::copy(it->second.begin(), it->second.end(), static_cast<uint8_t*>(b));
      return int32_t(0);
    };
    m.FrameByteSize = &frameBytes;
    DesktopWireModelHooks(m);
  }
  void TearDown() override {
    // The clips a test leaves on the reels go before the next test's ReelInit forgets them.
    // A record on the model's working reel belongs to its soft clip: the cached black and
    // unavailable sources keep theirs for the run, and freed here, a later test read it.
    for (int16_t r = 0; r < ReelCount; ++r)
      for (int16_t c = 0; c < Reel[r].ClipCount;)
        if (r == ReelHidden && Clip[r][c]->SoftClip) ++c;
        else ClipDoDelete(r, c);
    ModelNeighbours = ModelNeighbourHooks{};
    map->freeArena(arena.get());
    map->~FrameRefMapSA();
    arena->Free(map);
    map = nullptr;
  }

  // Entries of all desktop records holding each frame, by frame number (the reserved frames
  // below 10 count none). A table rather than a map: the random model test counts them
  // after every step.
  static std::vector<int32_t> holderCounts() {
    std::vector<int32_t> n(size_t(Frames), 0);
    for (int r = 0; r < ReelCount; ++r)
      for (int c = 0; c < Reel[r].ClipCount; ++c)
        for (int32_t i = 0; i < Clip[r][c]->Frames; ++i)
          if (const int32_t f = Clip[r][c]->Frame[i].No; f >= 10) {
            if (size_t(f) >= n.size()) n.resize(size_t(f) + 1, 0);
            ++n[size_t(f)];
          }
    return n;
  }
  // Entries of all desktop records holding each frame above the reserved ones.
  static std::map<int32_t, int32_t> holders() {
    std::map<int32_t, int32_t> h;
    const std::vector<int32_t> n = holderCounts();
    for (size_t f = 0; f < n.size(); ++f)
      if (n[f]) h[int32_t(f)] = n[f];
    return h;
  }
  // Fails naming the first frame whose count differs from its holders.
  static void expectCountsMatchHolders() {
    const std::vector<int32_t> n = holderCounts();
    for (int32_t f = 10; f < Frames; ++f) {
      const int32_t ref = map->getRef(f);
      if (ref != n[size_t(f)]) {
        ASSERT_EQ(ref, n[size_t(f)]) << "frame " << f;
      }
    }
  }
  static int32_t clipsOnDesktop() {
    int32_t n = 0;
    for (const ReelRecord& reel : Reel) n += reel.ClipCount;
    return n;
  }
  // A source on reel 18 holding `n` newly taken frames.
  static MoVSource* sourceOf(int n) {
    auto* s = new MoVSource;
    ClipRecord* rec = s->allocateClip(ReelHidden, n, -1, 1);
    for (int i = 0; i < n; ++i) rec->Frame[i].No = map->allocFreeFrame();
    return s;
  }

  std::unique_ptr<SharedArena> arena;
};
