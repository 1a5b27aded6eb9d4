/*
 * Drives the shared reference map of a partition's frames: allocation, counts, shields and the
 * free and available totals. The fixture makes an arena per test, places maps in it and collects
 * the frames reported as freed in a file-level vector. Fixed sequences come first, then random
 * operations compared with a simple model and list calls compared with single calls. At the end
 * several processes allocate from one map at once, and a map too large for the arena is refused.
 */
#include "zevezazave/frameRefMapSA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "fixtures.h"

namespace {

// The handler is a plain function with no context argument, so what it records has to live at file
// level. Tests clear it before a step whose freed frames they check.
std::vector<int32_t> freed;
void onFreed(int32_t frame) { freed.push_back(frame); }

// Owns the arena and the maps built in it. Maps made through newMap are taken down by TearDown, so
// a test must not free them itself.
class FrameRefMapTest : public ArenaFixture {
 protected:
  void SetUp() override {
    ArenaFixture::SetUp();
    name = arenaName();
    arena = std::make_unique<SharedArena>(name.c_str());
    ASSERT_TRUE(arena->IsAttached());
    freed.clear();
    FrameRefMapSA::installFrameFreedHandler(onFreed);
  }
  // The handler goes first, so taking the maps down reports nothing. Each map then gives back what
  // it holds in the arena, is destroyed by hand because it was built in arena memory, and has its
  // own block freed last.
  void TearDown() override {
    FrameRefMapSA::installFrameFreedHandler(nullptr);
    for (FrameRefMapSA* m : maps) {
      m->freeArena(arena.get());
      m->~FrameRefMapSA();
      arena->Free(m);
    }
  }
  FrameRefMapSA* newMap(int32_t frames) {
    FrameRefMapSA* m = FrameRefMapSA::initMap(frames, arena.get());
    EXPECT_NE(m, nullptr);
    maps.push_back(m);
    return m;
  }
  // Returns what f wrote to standard error. Google Test allows one capture of a stream at a time,
  // so f must not start another.
  std::string quietStderr(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
  }
  std::string name;
  std::unique_ptr<SharedArena> arena;
  std::vector<FrameRefMapSA*> maps;
};

TEST_F(FrameRefMapTest, NewMapAllocatesRoundRobinAfterTheReservedFrames) {
  FrameRefMapSA* m = newMap(100);
  // Of 100 frames the first 10 are reserved, which leaves 90.
  EXPECT_EQ(m->getNbFreeFrames(), 90);
  EXPECT_EQ(m->getNbAvailableFrames(), 90);
  for (int f = 0; f < 10; ++f) EXPECT_EQ(m->getRef(f), 1) << f;
  for (int f = 0; f < 100; ++f) EXPECT_EQ(m->isShielded(f), f < 10) << "only the reserved frames start shielded: " << f;
  EXPECT_EQ(m->allocFreeFrame(), 10);
  EXPECT_EQ(m->allocFreeFrame(), 11);
  EXPECT_EQ(m->allocFreeFrame(), 12);
  // Frame 10 is free again but lies behind the last allocation, so the next call still moves on to
  // 13.
  EXPECT_EQ(m->decRef(10), 0);
  EXPECT_EQ(freed, std::vector<int32_t>{10});
  EXPECT_EQ(m->allocFreeFrame(), 13) << "allocation goes on after the last one";
  for (int f = 14; f < 100; ++f) ASSERT_EQ(m->allocFreeFrame(), f);
  EXPECT_EQ(m->allocFreeFrame(), 10) << "frame 10 comes back once the scan wraps";
  EXPECT_EQ(m->allocFreeFrame(), -1) << "every frame from 10 up is referenced";
  EXPECT_EQ(m->getNbFreeFrames(), 0);
}

TEST_F(FrameRefMapTest, ShieldReferenceAndReservedFrameRules) {
  FrameRefMapSA* m = newMap(40);
  int32_t f = m->allocFreeFrame();
  m->shield(f);
  EXPECT_EQ(m->decRef(f), 0);
  EXPECT_EQ(freed, std::vector<int32_t>{f});
  // 40 frames less 10 reserved leave 30, and f counts among them because its last reference is
  // gone.
  EXPECT_EQ(m->getNbAvailableFrames(), 30);
  EXPECT_EQ(m->getNbFreeFrames(), 29) << "a shielded frame is available but not free";
  EXPECT_TRUE(m->isShielded(f)) << "the shield outlives the last reference";
  // Uses up the 29 other frames; the shielded one must be passed over even when it is the last one
  // left.
  for (int i = 0; i < 29; ++i) EXPECT_NE(m->allocFreeFrame(), f);
  EXPECT_EQ(m->allocFreeFrame(), -1);
  m->unshieldAll();
  EXPECT_FALSE(m->isShielded(f));
  EXPECT_EQ(m->getNbFreeFrames(), 1);
  EXPECT_EQ(m->allocFreeFrame(), f);

  // The list form references free frames; the single form refuses them.
  FrameRefMapSA* n = newMap(40);
  const int32_t list[] = {20, 21, 21};
  n->incRef(list, 3);
  // The repeat in {20, 21, 21} counts twice on frame 21, while the totals fall by only two frames,
  // from 30 to 28.
  EXPECT_EQ(n->getRef(20), 1);
  EXPECT_EQ(n->getRef(21), 2);
  EXPECT_EQ(n->getNbFreeFrames(), 28);
  EXPECT_EQ(n->getNbAvailableFrames(), 28);
  std::string msg = quietStderr([&] { EXPECT_EQ(n->incRef(22), -1); });
  EXPECT_EQ(msg, "Invalid reference count of 0 at refMap[22].\n");
  EXPECT_EQ(n->getRef(22), 0);
  msg = quietStderr([&] { n->incRef(40); });
  EXPECT_EQ(msg, "Frame number 40 out of range 0-39.\n");
  EXPECT_EQ(n->incRef(21), 3);
  freed.clear();
  EXPECT_EQ(n->decRef(5), 1) << "reserved frames stay at 1";
  EXPECT_EQ(n->getRef(5), 1);
  EXPECT_TRUE(freed.empty());
  const int32_t shieldList[] = {30, 31};
  // Shielding two unreferenced frames takes them from the free total, 28 to 26, and leaves the
  // available total at 28.
  n->shield(shieldList, 2);
  EXPECT_EQ(n->getNbFreeFrames(), 26);
  EXPECT_EQ(n->getNbAvailableFrames(), 28);
}

TEST_F(FrameRefMapTest, RandomOperationsAgreeWithASmallModel) {
  constexpr int32_t kFrames = 60;
  FrameRefMapSA* m = newMap(kFrames);
  std::vector<int32_t> count(kFrames, 0);
  std::vector<bool> shielded(kFrames, false);
  // Starting at -1 makes the model look at frame 0 first, so after skipping the reserved frames
  // its first allocation is 10, like the map's.
  int32_t last = -1;
  // A fixed seed repeats the same operations on each run, so a step number in a failure message
  // can be reached again.
  std::mt19937 rng(1234);
  testing::internal::CaptureStderr();
  for (int step = 0; step < 20000; ++step) {
    int32_t f = int32_t(rng() % kFrames);
    switch (rng() % 6) {
      case 0: {  // allocation: the first free frame after the last one
        int32_t expect = -1;
        for (int32_t k = 1; k <= kFrames; ++k) {
          // k runs up to kFrames, so the frame allocated last is looked at too, but after all the
          // others.
          int32_t i = (last + k + kFrames) % kFrames;
          if (i >= 10 && count[i] == 0 && !shielded[i]) { expect = i; break; }
        }
        ASSERT_EQ(m->allocFreeFrame(), expect) << step;
        // A failed allocation leaves the position where it was, so the next scan starts from the
        // same place.
        if (expect >= 0) { count[expect] = 1; last = expect; }
        break;
      }
      case 1:
        if (f >= 10 && count[f] > 0) { ASSERT_EQ(m->incRef(f), ++count[f]); }
        break;
      case 2: {
        const int32_t one[] = {f};
        // The list form takes a frame whose count is 0 as well; on a reserved frame the model
        // expects no change.
        m->incRef(one, 1);
        if (f >= 10) count[f]++;
        break;
      }
      case 3:
        if (f >= 10 && count[f] > 0) { ASSERT_EQ(m->decRef(f), --count[f]); }
        break;
      case 4: {
        const int32_t one[] = {f};
        m->shield(one, 1);
        if (f >= 10) shielded[f] = true;
        break;
      }
      case 5:
        // Clears the shields in about one step of 120, which gives them time to pile up and starve
        // the allocator.
        if (rng() % 20 == 0) {
          m->unshieldAll();
          std::fill(shielded.begin(), shielded.end(), false);
        }
        break;
    }
    // The totals are counted afresh from the model after each step, so a total that drifts from
    // the counts shows at the step that caused it.
    int32_t nFree = 0, nAvail = 0;
    for (int32_t i = 10; i < kFrames; ++i) {
      nAvail += count[i] == 0;
      nFree += count[i] == 0 && !shielded[i];
      ASSERT_EQ(m->getRef(i), count[i]) << "frame " << i << " at step " << step;
      ASSERT_EQ(m->isShielded(i), bool(shielded[i])) << "frame " << i << " at step " << step;
    }
    ASSERT_EQ(m->getNbFreeFrames(), nFree) << step;
    ASSERT_EQ(m->getNbAvailableFrames(), nAvail) << step;
  }
  testing::internal::GetCapturedStderr();
}

// A list of frames taken or dropped under one hold of the lock gives the counts, messages
// and freed frames that one call per frame gives, over lists with repeats, unreferenced and
// reserved frames.
TEST_F(FrameRefMapTest, ListsOfFramesCountAsOneCallPerFrame) {
  constexpr int32_t kFrames = 40;
  FrameRefMapSA* lists = newMap(kFrames);
  FrameRefMapSA* single = newMap(kFrames);
  // Both maps start alike: frames 10 to 29 have one reference, 30 to 39 none.
  for (FrameRefMapSA* m : {lists, single})
    for (int32_t k = 0; k < 20; ++k) m->allocFreeFrame();
  std::mt19937 rng(8);
  for (int step = 0; step < 300; ++step) {
    // Lists of 0 to 11 frames, drawn from the whole range, so empty lists, repeats and reserved
    // frames come up.
    std::vector<int32_t> frames(rng() % 12);
    for (auto& f : frames) f = int32_t(rng() % kFrames);
    const bool take = rng() % 2 == 0;
    testing::internal::CaptureStderr();
    freed.clear();
    // incReferenced refuses unreferenced frames as the single incRef does, unlike the list form of
    // incRef, which takes them.
    if (take) lists->incReferenced(frames.data(), int32_t(frames.size()));
    else lists->decRef(frames.data(), int32_t(frames.size()));
    // Both maps report to the same vector, so the list call's frames are copied before the single
    // calls run.
    const std::vector<int32_t> listFreed = freed;
    const std::string listMessages = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    freed.clear();
    for (int32_t f : frames) take ? single->incRef(f) : single->decRef(f);
    ASSERT_EQ(testing::internal::GetCapturedStderr(), listMessages) << step;
    ASSERT_EQ(freed, listFreed) << step;
    for (int32_t i = 0; i < kFrames; ++i) ASSERT_EQ(lists->getRef(i), single->getRef(i)) << "frame " << i << " at step " << step;
    ASSERT_EQ(lists->getNbFreeFrames(), single->getNbFreeFrames()) << step;
    ASSERT_EQ(lists->getNbAvailableFrames(), single->getNbAvailableFrames()) << step;
  }
}

TEST_F(FrameRefMapTest, ConcurrentAllocatorsInSeveralProcessesNeverShareAFrame) {
  constexpr int32_t kFrames = 3000;
  constexpr int kProcs = 4;
  FrameRefMapSA* m = newMap(kFrames);
  // Each process records what it got in its own row of a table in the arena.
  auto* got = static_cast<int32_t*>(arena->Malloc(sizeof(int32_t) * kProcs * kFrames));
  ASSERT_NE(got, nullptr);
  // -1 marks a cell no process filled, since frame numbers are never negative.
  std::fill(got, got + kProcs * kFrames, -1);
  // The children attach the arena for themselves, perhaps at another address, so they get offsets
  // rather than pointers.
  uint64_t mapAt = usoffset(arena->Handle(), m), gotAt = usoffset(arena->Handle(), got);
  int ok = InChildren(kProcs, [&](int me) {
    SharedArena mine(name.c_str());
    auto* map = static_cast<FrameRefMapSA*>(usaddr(mine.Handle(), mapAt, sizeof(FrameRefMapSA)));
    auto* row = static_cast<int32_t*>(usaddr(mine.Handle(), gotAt, sizeof(int32_t) * kProcs * kFrames)) + me * kFrames;
    // Runs until the map is used up. How many frames each process gets is left open; the sum is
    // checked below.
    for (int n = 0;; ++n) {
      int32_t f = map->allocFreeFrame();
      if (f < 0) break;
      row[n] = f;
      if (n % 7 == 0 && map->getRef(f) != 1) return 1;
    }
    return 0;
  });
  EXPECT_EQ(ok, kProcs);
  std::set<int32_t> all;
  size_t total = 0;
  for (int i = 0; i < kProcs * kFrames; ++i) {
    if (got[i] < 0) continue;
    ++total;
    EXPECT_TRUE(all.insert(got[i]).second) << "frame " << got[i] << " handed out twice";
  }
  // 3000 frames less the 10 reserved: together with the check for repeats, this shows that no
  // frame was lost either.
  EXPECT_EQ(total, size_t(kFrames - 10));
  EXPECT_EQ(m->getNbFreeFrames(), 0);
  arena->Free(got);
}

TEST_F(FrameRefMapTest, MapThatDoesNotFitTheArenaIsNull) {
  EXPECT_EQ(FrameRefMapSA::initMap(0x01000000 / 4, arena.get()), nullptr);
}

}  // namespace
