// Random sequences of allocations, moves, growths and deletions on the real desktop with a
// real reference map, checked against a small model after every step: the order of every
// reel, each frame's count equal to the entries that hold it, and no role left pointing
// into a record or frame array that moved or went away.
#include <algorithm>
#include <random>
#include <set>

#include "clip_fixture.h"
#include "desktop/reelclip_roles.h"

namespace {

using DesktopModel = ClipFixture;

struct Model {
  std::vector<ClipStruct*> reel[ReelCount];

  static int16_t insertAt(size_t count, int16_t position) {
    return count == 0 || position < 0 || position >= int16_t(count) ? int16_t(count) : int16_t(position + 1);
  }
  void allocate(int16_t r, int16_t position, ClipStruct* rec) {
    reel[r].insert(reel[r].begin() + insertAt(reel[r].size(), position), rec);
  }
  void move(int16_t from, int16_t index, int16_t to, int16_t position) {
    ClipStruct* rec = reel[from][size_t(index)];
    int16_t at = insertAt(reel[to].size(), position);
    if (from == to && at > index) --at;
    reel[from].erase(reel[from].begin() + index);
    reel[to].insert(reel[to].begin() + at, rec);
  }
};

TEST_F(DesktopModel, RandomSequencesKeepCountsAndRoles) {
  // No clip chosen for any role, as the desktop starts, whatever an earlier test chose.
  for (const DesktopRole& role : DesktopRoles) {
    *role.clipPtr = nullptr;
    *role.framePtr = nullptr;
    *role.frames = nullptr;
  }
  std::mt19937 rng(20261215);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  Model model;
  std::set<ClipStruct*> live;
  auto takeFrame = [&](ClipFrame& entry) {
    // A fresh frame, or the reuse of a frame some entry already holds.
    std::vector<int32_t> held;
    const std::vector<int32_t> counts = holderCounts();
    for (size_t f = 0; f < counts.size(); ++f)
      if (counts[f]) held.push_back(int32_t(f));
    if (!held.empty() && pick(3) == 0) {
      entry.No = clipstore::incFrameRef(held[size_t(pick(int(held.size())))]);
    } else {
      const int32_t f = map->allocFreeFrame();
      if (f != -1) entry.No = f;
    }
  };
  for (int step = 0; step < 3000; ++step) {
    const int op = pick(10);
    const int16_t r = int16_t(pick(ReelCount));
    if (op < 3) {
      const int16_t position = int16_t(pick(int(model.reel[r].size()) + 3) - 1);
      const int32_t frames = pick(4);
      ClipStruct* rec = ReelDoAllocateClip(r, frames, position);
      for (int32_t i = 0; i < frames; ++i) takeFrame(rec->Frame[i]);
      model.allocate(r, position, rec);
      live.insert(rec);
    } else if (op < 5 && !model.reel[r].empty()) {
      const int16_t index = int16_t(pick(int(model.reel[r].size())));
      const int16_t to = int16_t(pick(ReelCount));
      const int16_t position = int16_t(pick(int(model.reel[to].size()) + 3) - 1);
      ASSERT_EQ(ClipDoMove(r, index, to, position), model.reel[r][size_t(index)]) << step;
      model.move(r, index, to, position);
    } else if (op < 7 && !model.reel[r].empty()) {
      ClipStruct* rec = model.reel[r][size_t(pick(int(model.reel[r].size())))];
      const int32_t n = 1 + pick(30);
      ClipAllocateFrames(rec, n);
      for (int32_t i = rec->Frames - n; i < rec->Frames; ++i) takeFrame(rec->Frame[i]);
    } else if (op < 8 && !model.reel[r].empty()) {
      const int16_t index = int16_t(pick(int(model.reel[r].size())));
      live.erase(model.reel[r][size_t(index)]);
      ClipDoDelete(r, index);
      model.reel[r].erase(model.reel[r].begin() + index);
    } else if (!model.reel[r].empty()) {
      const int16_t index = int16_t(pick(int(model.reel[r].size())));
      DesktopRoleFill(DesktopRoles[pick(DesktopRoleCount)], r, index, 0);
    }
    for (int16_t k = 0; k < ReelCount; ++k) {
      ASSERT_EQ(Reel[k].ClipCount, int16_t(model.reel[k].size())) << step;
      ASSERT_TRUE(std::equal(model.reel[k].begin(), model.reel[k].end(), Clip[k])) << step << " reel " << k;
    }
    ASSERT_NO_FATAL_FAILURE(expectCountsMatchHolders()) << step;
    for (const DesktopRole& role : DesktopRoles) {
      ClipStruct* rec = *role.clipPtr;
      if (!rec) {
        ASSERT_EQ(*role.framePtr == nullptr, *role.frames == nullptr) << step;
        continue;
      }
      ASSERT_TRUE(live.count(rec)) << step;
      ASSERT_EQ(*role.framePtr, rec->Frame) << step;
      ASSERT_EQ(*role.frames, &rec->Frames) << step;
    }
  }
}

}  // namespace
