// The read-ahead ring against a consumer that follows the player's protocol: a stamping
// reader writes each buffer's frame-store number slowly, slot by slot, so that a list handed
// over too early, a frame out of order or a dissolve pair split wrongly shows at once.
// Run under ThreadSanitizer too, where any unordered hand-over is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "desktop/play.h"
#include "edit_fixture.h"
#include "platform/process/process.h"
#include "shell/graphics.h"
#include "zevezazave/frameGeometry.h"
#include "frames/memory.h"

namespace {

constexpr int32_t OutgoingBase = 5000, IncomingBase = 9000;

void stampingReader(PlayFrameList* list, int32_t) {
  ReadFrameReOrderList(list);
  for (int32_t k = 0; k < list->Count; ++k) {
    std::memcpy(list->Frame[k].Buffer, &list->Frame[k].Frame, sizeof(int32_t));
    if (k % 3 == 0) sginap(0);
  }
  ReadFrameOrderList(list);
}

class ReadAhead : public ::testing::Test {
 protected:
  std::vector<uint8_t> pool;
  std::vector<ClipFrame> frames, outgoing, incoming;
  ClipStruct clip{};
  int16_t savedBuffers = 0;
  int32_t savedPage = 0, savedProxy = 0;
  uint8_t* savedFrameA = nullptr;

  void SetUp() override {
    savedBuffers = MemoryTotalBuffers, savedPage = FramePageSize, savedProxy = ProxyByteSizeIO;
    savedFrameA = FrameA;
    MemoryTotalBuffers = 8, FramePageSize = 4096, ProxyByteSizeIO = 256;
    pool.assign(size_t(MemoryTotalBuffers) * size_t(FramePageSize), 0);
    FrameA = pool.data();
    PlayReadListFunction = stampingReader;
    PlayHires = 0;
    PlayEffectiveRate = PlayRefreshRate = 60;
  }
  void TearDown() override {
    KillPlayReadAhead();
    FramesFreeFrameLists(&PlayFrameLists);
    PlayReadListFunction = nullptr;
    PlayReadAheadDir = 1;
    MemoryTotalBuffers = savedBuffers, FramePageSize = savedPage, ProxyByteSizeIO = savedProxy;
    FrameA = savedFrameA;
    ViewClipPtr = nullptr, ViewFramePtr = nullptr, ViewFrames = nullptr;
  }

  // A clip of n frames whose frame k is frame-store frame 100 + k; frames in `dissolves`
  // blend outgoing 5000 + k with incoming 9000 + k.
  void view(int32_t n, std::vector<int32_t> dissolves = {}) {
    frames.resize(size_t(n)), outgoing.resize(size_t(n)), incoming.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
      frames[size_t(k)] = ClipFrame{100 + k, 0, {}, 0, 0};
      outgoing[size_t(k)] = ClipFrame{OutgoingBase + k, 0, {}, 0, 0};
      incoming[size_t(k)] = ClipFrame{IncomingBase + k, 0, {}, 0, 0};
    }
    clip.Frames = n, clip.Frame = frames.data();
    ViewClipPtr = &clip, ViewFramePtr = clip.Frame, ViewFrames = &clip.Frames;
    InitPlayReadAhead(1);
    for (int32_t k : dissolves) {
      PlayDissolveSources[k] = {&outgoing[size_t(k)], &incoming[size_t(k)], 0.25f, 0.75f};
      PlayMixA[k] = 0.25f, PlayMixB[k] = 0.75f;
    }
  }

  static int32_t stamp(const PlayFrameList* list, int32_t slot) {
    int32_t v;
    std::memcpy(&v, list->Frame[slot].Buffer, sizeof v);
    return v;
  }

  // Consumes `count` frames as a play loop does and returns their clip indices, checking
  // that each slot's pixels are those of its frame (or the A then B sources of a dissolve).
  std::vector<int32_t> consume(int32_t count) {
    std::vector<int32_t> seen;
    for (int32_t i = 0; i < count; ++i) {
      PlayFrameList* list = PlayWaitCurrentList();
      int32_t slot = PlayRingWord(PlayReadSlot);
      const int32_t f = list->FrameNo[slot];
      seen.push_back(f);
      if (PlayMixA[f] == 1.0f) {
        EXPECT_EQ(stamp(list, slot), 100 + f) << "frame " << f;
      } else {
        EXPECT_EQ(stamp(list, slot), OutgoingBase + f) << "frame " << f;
        PlayForwardsIncrement();
        list = PlayWaitCurrentList();
        slot = PlayRingWord(PlayReadSlot);
        EXPECT_EQ(list->FrameNo[slot], f);
        EXPECT_EQ(stamp(list, slot), IncomingBase + f) << "frame " << f;
      }
      PlayForwardsIncrement();
    }
    return seen;
  }

  static std::vector<int32_t> expected(int32_t start, int32_t dir, int32_t n, int32_t count) {
    std::vector<int32_t> v;
    for (int32_t i = 0, f = start; i < count; ++i, f = ((f + dir) % n + n) % n) v.push_back(f);
    return v;
  }
};

// A pool too small to give each list of the ring a frame is refused as no ring, where the
// player took lists of no slots and its first step divided by their count. A step, play or
// shuttle then turns the read-ahead to the direction last filled and waits on the ring: with
// no ring each starts the read-ahead, which reports the refusal again or, given room, makes
// the ring, where both read the ring that was not there.
TEST_F(ReadAhead, APoolTooSmallForOneFrameEachListIsRefused) {
  ProxyByteSizeIO = FramePageSize;
  struct Case {
    int16_t buffers;
    bool refused;
  } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buffers << " pool buffers");
    MemoryTotalBuffers = c.buffers;
    if (c.refused) {
      EXPECT_ANY_THROW(view(5));
      EXPECT_EQ(PlayFrameLists, nullptr);
      EXPECT_ANY_THROW(PlayReadAheadRedirect(PlayReadAheadDir.load()));
      EXPECT_ANY_THROW(PlayWaitCurrentList());
      EXPECT_EQ(PlayFrameLists, nullptr);
    } else {
      view(5);
      ASSERT_NE(PlayFrameLists, nullptr);
      EXPECT_GT(PlayFrameLists[0]->Count, 0);
      FramesFreeFrameLists(&PlayFrameLists);
      PlayFrameNumeric.Value = 2;
      EXPECT_EQ(PlayReadAheadRedirect(PlayReadAheadDir.load()), 1);
      ASSERT_NE(PlayFrameLists, nullptr);
      EXPECT_EQ(consume(3), expected(2, PlayReadAheadDir.load(), 5, 3));
      KillPlayReadAhead();
      FramesFreeFrameLists(&PlayFrameLists);
      EXPECT_EQ(PlayWaitCurrentList()->FrameNo[PlayRingWord(PlayReadSlot)], 2);
      KillPlayReadAhead();
    }
    FramesFreeFrameLists(&PlayFrameLists);
  }
}

TEST_F(ReadAhead, FramesComeInOrderBothWays) {
  struct Case {
    const char* name;
    int32_t frames, start, dir;
    std::vector<int32_t> dissolves;
  };
  for (const Case& c : {Case{"OneFrameClip", 1, 0, 1, {}}, Case{"ForwardsWrapping", 37, 30, 1, {}},
                        Case{"BackwardsFromFrameZeroWraps", 23, 0, -1, {}},
                        Case{"DissolvePairsAcrossLists", 31, 2, 1, {4, 9, 10, 11, 12, 19, 20, 21, 22, 23, 30}},
                        Case{"DissolvesBackwards", 31, 12, -1, {1, 2, 3, 9, 10, 11, 29}}}) {
    SCOPED_TRACE(c.name);
    view(c.frames, c.dissolves);
    PlayFrameNumeric.Value = c.start;
    StartPlayReadAhead(c.dir);
    EXPECT_EQ(consume(400), expected(c.start, c.dir, c.frames, 400));
    KillPlayReadAhead();
    EXPECT_EQ(PlayReadAheadPid.load(), -1);
  }
}

// The menu's choice of full frames may change while the ring is filled: its lists are still
// read as proxies, the size they were made for.
TEST_F(ReadAhead, ListsAreReadAtTheSizeTheRingWasMadeFor) {
  static std::atomic<int32_t> fullFrameReads{0};
  view(20);
  PlayReadListFunction = [](PlayFrameList* list, int32_t hires) {
    if (hires) fullFrameReads.fetch_add(1);
    stampingReader(list, hires);
  };
  PlayHires = 1;
  PlayFrameNumeric.Value = 0;
  StartPlayReadAhead(1);
  EXPECT_EQ(consume(60), expected(0, 1, 20, 60));
  KillPlayReadAhead();
  EXPECT_EQ(fullFrameReads.load(), 0);
  PlayHires = 0;
}

TEST_F(ReadAhead, DissolveOnTheLastSlotCarriesItsBHalf) {
  // Ten slots a list: frame 9 starts on the last slot when frames 0..8 are plain.
  view(20, {9});
  ASSERT_EQ(PlayFrameLists[0]->Count, 10);
  PlayFrameNumeric.Value = 0;
  StartPlayReadAhead(1);
  PlayFrameList* first = PlayWaitCurrentList();
  EXPECT_EQ(first->FrameNo[9], 9);
  EXPECT_EQ(stamp(first, 9), OutgoingBase + 9);
  EXPECT_EQ(consume(60), expected(0, 1, 20, 60));
}

// A clip without frames fills every slot with frame 0, so the display reads the tables' one
// spare entry: it must be plain, with no sources, whatever an earlier clip left there.
TEST_F(ReadAhead, WithoutFramesTheSpareEntryIsPlain) {
  struct Case {
    const char* name;
    bool emptyClip;
  };
  for (const Case& c : {Case{"NoClipViewed", false}, Case{"AClipOfNoFrames", true}}) {
    SCOPED_TRACE(c.name);
    view(3, {0});
    ASSERT_EQ(PlayMixA[0], 0.25f);
    clip.Frames = 0;
    if (!c.emptyClip) ViewClipPtr = nullptr, ViewFramePtr = nullptr, ViewFrames = nullptr;
    InitPlayReadAhead(1);
    EXPECT_EQ(PlayMixA[0], 1.0f);
    EXPECT_EQ(PlayMixB[0], 1.0f);
    EXPECT_EQ(PlayDissolveSources[0].outgoing, nullptr);
    EXPECT_EQ(PlayDissolveSources[0].incoming, nullptr);
    PlayFrameNumeric.Value = 0;
    StartPlayReadAhead(1);
    PlayFrameList* list = PlayWaitCurrentList();
    EXPECT_EQ(list->FrameNo[PlayRingWord(PlayReadSlot)], 0);
    KillPlayReadAhead();
  }
}

TEST_F(ReadAhead, RedirectTurnsTheRingOnlyWhenTheDirectionChanges) {
  view(40);
  PlayFrameNumeric.Value = 10;
  StartPlayReadAhead(1);
  consume(5);
  const pid_t pid = PlayReadAheadPid.load();
  EXPECT_EQ(PlayReadAheadRedirect(1), 0);
  EXPECT_EQ(consume(5), expected(15, 1, 40, 5)) << "the ring was left as it was";
  PlayFrameNumeric.Value = 20;
  EXPECT_EQ(PlayReadAheadRedirect(-1), 1);
  EXPECT_EQ(PlayReadAheadPid.load(), pid);
  EXPECT_EQ(consume(50), expected(20, -1, 40, 50));
  EXPECT_EQ(PlayReadAheadRedirect(-1), 0);
}

TEST_F(ReadAhead, KillWithoutAProcessDoesNothing) {
  view(5);
  ASSERT_EQ(PlayReadAheadPid.load(), -1);
  KillPlayReadAhead();
  EXPECT_EQ(PlayReadAheadPid.load(), -1);
  EXPECT_NE(PlayFrameLists, nullptr) << "the ring stays until the next initialisation";
}

TEST_F(ReadAhead, KillReturnsOnlyOnceTheProcessHasEnded) {
  view(30);
  StartPlayReadAhead(1);
  const pid_t pid = PlayReadAheadPid.load();
  consume(3);
  KillPlayReadAhead();
  errno = 0;
  EXPECT_NE(ProcessKill(pid, 0), 0);
  EXPECT_EQ(errno, ESRCH);
  InitPlayReadAhead(0);  // frees the ring the process used
}

TEST_F(ReadAhead, AReadAheadKilledDuringAWaitIsStartedAgain) {
  view(50);
  PlayFrameNumeric.Value = 0;
  StartPlayReadAhead(1);
  consume(2);
  const pid_t first = PlayReadAheadPid.load();
  ASSERT_EQ(ProcessKill(first, SIGKILL), 0);
  // The consumer drains what was read, then waits on a list nobody fills: the wait finds the
  // process gone and starts a new one from the current frame.
  PlayFrameNumeric.Value = 7;
  for (int i = 0; i < 400 && PlayReadAheadPid.load() == first; ++i) consume(1);
  const pid_t second = PlayReadAheadPid.load();
  EXPECT_NE(second, first);
  EXPECT_NE(second, -1);
  EXPECT_EQ(ProcessKill(second, 0), 0);
  // Read before the consumer moves on: the operands of one comparison are evaluated in any order.
  const int32_t next = PlayWaitCurrentList()->FrameNo[PlayRingWord(PlayReadSlot)];
  EXPECT_EQ(consume(30), expected(next, 1, 50, 30));
}

// The frame store's list read runs before the read-ahead hands the list over. A consumer that
// takes the list at the end of that read, uses it up and hands it back must not find it ready
// again: it would be shown a lap late, and its due frames skipped, in every lap after.
TEST_F(ReadAhead, AListIsHandedOverOnceAfterTheFrameStoreRead) {
  static std::atomic<int32_t> readyAfterRead{0};
  static std::atomic<bool> holdFirst{true};
  readyAfterRead = 0, holdFirst = true;
  view(500);
  PlayReadListFunction = [](PlayFrameList* list, int32_t hires) {
    stampingReader(list, hires);
    // The frame store's own read, with no volume open: it fails, prints, and leaves the
    // buffers as they are.
    if (hires) ReadFrameList(list);
    else ReadProxyList(list);
    if (!list->Loaded.load(std::memory_order_acquire)) return;
    readyAfterRead.fetch_add(1);
    // The read-ahead held here, as a pre-empted one is: the consumer takes the list it finds
    // ready and hands it back before the read-ahead goes on.
    if (list == PlayFrameLists[0] && holdFirst.exchange(false))
      while (list->Loaded.load(std::memory_order_acquire)) sginap(0);
  };
  const int32_t n = PlayFrameLists[0]->Rings, s = PlayFrameLists[0]->Count;
  PlayFrameNumeric.Value = 0;
  testing::internal::CaptureStdout();
  StartPlayReadAhead(1);
  const std::vector<int32_t> seen = consume(3 * n * s);
  KillPlayReadAhead();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Error reading frame list"), std::string::npos);
  EXPECT_EQ(readyAfterRead.load(), 0) << "the list was ready before the read-ahead handed it over";
  EXPECT_EQ(seen, expected(0, 1, 500, 3 * n * s));
}

TEST_F(ReadAhead, StepAccumulatorAdvancesAtLeastTheRatio) {
  double acc = 0;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PlayReadAheadStep(1.5, &acc), 2);
  acc = 0;
  EXPECT_EQ(PlayReadAheadStep(1.0, &acc), 1);
  EXPECT_EQ(PlayReadAheadStep(3.0, &acc), 3);
  acc = 0;
  int64_t total = 0;
  for (int i = 0; i < 100; ++i) {
    const int32_t d = PlayReadAheadStep(1.2, &acc);
    EXPECT_GE(d, 1);
    total += d;
  }
  EXPECT_GE(total, 120);
}

// A montage whose transition lacks a source picture for some frames (a shot claiming frames
// its clip does not have, as a stored montage may): the model renders those frames black, and
// the player must show that rendered frame rather than blend sources it does not have.
class PlayMontage : public EditFixture {
 protected:
  std::vector<uint8_t> pool;
  int16_t savedBuffers = 0;
  int32_t savedPage = 0, savedProxy = 0, savedAlpha = 0;
  uint8_t* savedFrameA = nullptr;

  void SetUp() override {
    EditFixture::SetUp();
    savedBuffers = MemoryTotalBuffers, savedPage = FramePageSize, savedProxy = ProxyByteSizeIO;
    savedFrameA = FrameA, savedAlpha = GraphicsAlpha;
    MemoryTotalBuffers = 8, FramePageSize = 4096, ProxyByteSizeIO = 256;
    pool.assign(size_t(MemoryTotalBuffers) * size_t(FramePageSize), 0);
    FrameA = pool.data();
    PlayReadListFunction = [](PlayFrameList* list, int32_t) {
      ReadFrameReOrderList(list);
      ReadFrameOrderList(list);
    };
    PlayHires = 0;
    PlayEffectiveRate = PlayRefreshRate = 60;
    GraphicsAlpha = 1;
    ModelNeighbours.DissolveCompute = [](long j, long len, RenderingModes, ChannelStruct*, float* a, float* b) {
      *b = float(j + 1) / float(len + 1);
      *a = 1.0f - *b;
    };
  }
  void TearDown() override {
    KillPlayReadAhead();
    FramesFreeFrameLists(&PlayFrameLists);
    PlayReadListFunction = nullptr;
    MemoryTotalBuffers = savedBuffers, FramePageSize = savedPage, ProxyByteSizeIO = savedProxy;
    FrameA = savedFrameA, GraphicsAlpha = savedAlpha;
    ViewClipPtr = nullptr, ViewFramePtr = nullptr, ViewFrames = nullptr;
    EditFixture::TearDown();
  }

  // Plays `count` frames as a play loop does and returns their clip indices, checking that
  // each slot asks for the frame-store frame the tables give.
  std::vector<int32_t> consume(int32_t count) {
    std::vector<int32_t> seen;
    for (int32_t i = 0; i < count; ++i) {
      PlayFrameList* list = PlayWaitCurrentList();
      int32_t slot = PlayRingWord(PlayReadSlot);
      const int32_t f = list->FrameNo[slot];
      seen.push_back(f);
      const DissolveFrameInfoStruct& e = PlayDissolveSources[f];
      EXPECT_EQ(list->Frame[slot].Frame, e.outgoing->No) << "frame " << f;
      if (PlayMixA[f] != 1.0f) {
        PlayForwardsIncrement();
        list = PlayWaitCurrentList();
        slot = PlayRingWord(PlayReadSlot);
        EXPECT_EQ(list->FrameNo[slot], f);
        EXPECT_EQ(list->Frame[slot].Frame, e.incoming->No) << "frame " << f;
      }
      PlayForwardsIncrement();
    }
    return seen;
  }
};

TEST_F(PlayMontage, ATransitionFrameWithoutASourcePlaysTheBlackTheModelRendered) {
  struct Shot {
    int clipFrames;
    long in, out;
  };
  struct Case {
    const char* name;
    Shot outgoing, incoming;
    const char* layout;
    std::vector<int32_t> blended, missing;
    int32_t start;
  };
  // Ten slots a list: from frame 2 the third row's frame 9 starts on the last slot.
  for (const Case& c :
       {Case{"OutgoingMissing", {4, 0, 5}, {4, 0, 3}, "A0 A1 A2 T K K B3", {3}, {4, 5}, 0},
        Case{"IncomingMissing", {10, 0, 9}, {4, 2, 5}, "A0 A1 A2 A3 A4 A5 A6 T T K K", {7, 8}, {9}, 0},
        Case{"IncomingMissingOnTheLastSlot", {10, 0, 9}, {4, 2, 5}, "A0 A1 A2 A3 A4 A5 A6 T T K K", {7, 8}, {9}, 2}}) {
    SCOPED_TRACE(c.name);
    MoVSource* a = source('A', c.outgoing.clipFrames);
    MoVSource* b = source('B', c.incoming.clipFrames);
    auto* m = new MoMontage;
    m->ref();
    m->addShot(MoShot(MoClipPointer(a), c.outgoing.in, c.outgoing.out), nullptr);
    MoDissolve d(3, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
    m->addShot(MoShot(MoClipPointer(b), c.incoming.in, c.incoming.out), &d);
    ASSERT_EQ(frames(m), c.layout);
    ClipRecord* rec = m->render(COMPUTE_MISSING);
    ASSERT_EQ(rec->SoftClip, m);
    ViewClipPtr = rec, ViewFramePtr = rec->Frame, ViewFrames = &rec->Frames;
    InitPlayReadAhead(1);
    for (int32_t k : c.blended) EXPECT_NE(PlayMixA[k], 1.0f) << "frame " << k << " still blends";
    for (int32_t k : c.missing) {
      EXPECT_EQ(PlayMixA[k], 1.0f) << "frame " << k;
      EXPECT_EQ(PlayMixB[k], 1.0f) << "frame " << k;
      EXPECT_EQ(PlayDissolveSources[k].outgoing, &rec->Frame[k]) << "frame " << k;
      EXPECT_EQ(PlayDissolveSources[k].incoming, &rec->Frame[k]) << "frame " << k;
      EXPECT_EQ(rec->Frame[k].No, FrameBlack) << "frame " << k;
    }
    ASSERT_EQ(PlayFrameLists[0]->Count, 10);
    PlayFrameNumeric.Value = c.start;
    StartPlayReadAhead(1);
    std::vector<int32_t> inOrder;
    for (int32_t i = 0; i < 3 * rec->Frames; ++i) inOrder.push_back((c.start + i) % rec->Frames);
    EXPECT_EQ(consume(3 * rec->Frames), inOrder);
    KillPlayReadAhead();
    ViewClipPtr = nullptr, ViewFramePtr = nullptr, ViewFrames = nullptr;
    m->unref();
  }
}

}  // namespace
