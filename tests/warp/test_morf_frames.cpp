// The morph module's frames and inputs: the pictures each setting reads from the store (the
// needs as one table against the store's reads), reads spared for unchanged frames and by the
// texture cache, slips clamped to the clip, an empty role left alone; and the frame items:
// steps, key jumps, the time line and its marker (also scrubbed by a replay script), the
// length change and playback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/irisgl/calllog.h"
#include "shell/graphics.h"
#include "tests/warp/morf_fixture.h"
#include "warp/morf_frames.h"
#include "warp/morf_texture.h"
#include "tests/support/key_steps.h"
#include "tests/support/replay_pointer.h"

namespace {

class MorfFramesTest : public MorfFixture {
 protected:
  // All three inputs of ten frames, the module entered at frame 3.
  void enterAll() {
    MorfClipSelectValue = 3;
    MorfClipSelectChanged();
    select(10, 10, 10, 2);
    ASSERT_EQ(MorfFrameNumeric.Value, 3);
    served.clear();
  }
  static int32_t F(int32_t i) { return FrontFramePtr[i].No; }
  static int32_t B(int32_t i) { return BackFramePtr[i].No; }
  static int32_t M(int32_t i) { return MatteFramePtr[i].No; }
  static void Forget() { CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1; }
};

// The reads of the front entries, for the frame items' cases (display 0 reads the front only).
std::vector<int32_t> FrontEntries(std::initializer_list<int32_t> indices) {
  std::vector<int32_t> out;
  for (int32_t i : indices) out.push_back(FrontFramePtr[i].No);
  return out;
}

}  // namespace

TEST_F(MorfFramesTest, EachSettingReadsThePicturesItNeeds) {
  enterAll();
  enum Role { Fr, Bk, Mt };
  struct Case {
    const char* name;
    int32_t clipSelect, display, front, back, matte;  // the last three: layer modes
    int32_t frontSlip;
    std::vector<std::pair<Role, int32_t>> reads;  // role and entry, in reading order
    int32_t frontWithMatte;                       // the front-with-matte picture need
  };
  const Case cases[] = {
      {"front shown, a matte selected", 2, 0, 1, 0, 1, 0, {{Fr, 2}}, 0},
      {"meshes only", 3, 4, 1, 1, 1, 0, {}, 0},
      {"front over the colour", 0, 5, 1, 0, 0, 0, {{Fr, 2}}, 0},
      {"back shown, front only", 0, 1, 1, 1, 0, 0, {}, 0},
      {"back shown, front and matte", 2, 1, 1, 1, 1, 0, {}, 0},
      {"back shown, front and back", 1, 1, 1, 1, 0, 0, {{Bk, 2}}, 0},
      {"matte shown, front and back", 1, 2, 1, 1, 1, 0, {}, 0},
      {"matte shown, all three", 3, 2, 1, 1, 1, 0, {{Mt, 2}}, 0},
      {"result, front with matte", 3, 3, 1, 1, 1, 0, {{Fr, 2}, {Mt, 2}, {Bk, 2}}, 1},
      {"result, front layer 2 and matte apart", 3, 3, 2, 2, 1, 0, {{Fr, 2}, {Mt, 2}, {Bk, 2}}, 0},
      {"result, no layers", 3, 3, 0, 0, 0, 0, {}, 0},
      {"result, matte layer alone", 2, 3, 0, 0, 1, 0, {{Mt, 2}}, 0},
      {"result, the back needs its clip", 2, 3, 1, 1, 0, 0, {{Fr, 2}}, 0},
      {"result, the matte needs its clip", 1, 3, 1, 1, 1, 0, {{Fr, 2}, {Bk, 2}}, 0},
      {"slip before the start", 0, 0, 1, 0, 0, -7, {{Fr, 0}}, 0},
      {"slip on the first frame", 0, 0, 1, 0, 0, -2, {{Fr, 0}}, 0},
      {"slip on the last frame", 0, 0, 1, 0, 0, 7, {{Fr, 9}}, 0},
      {"slip past the end", 0, 0, 1, 0, 0, 8, {{Fr, 9}}, 0},
  };
  MorfRecord* r = R();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r->ClipSelect = c.clipSelect, r->DisplayMode = c.display;
    r->FrontLayerMode = c.front, r->BackLayerMode = c.back, r->MatteLayerMode = c.matte;
    r->FrontSlip = c.frontSlip;
    Forget();
    served.clear();
    MorfLoadInputs();
    std::vector<int32_t> want;
    for (const auto& [role, i] : c.reads) want.push_back(role == Fr ? F(i) : role == Bk ? B(i) : M(i));
    EXPECT_EQ(served, want);
    EXPECT_EQ(MorfInputNeeds[MorfNeedFrontMatte], c.frontWithMatte);
    // Without texture-capable graphics no texture is ever needed.
    for (int32_t k = MorfNeedFrontTexture; k <= MorfNeedMatteTexture; ++k) EXPECT_EQ(MorfInputNeeds[k], 0);
    // The same frame again is not read again.
    served.clear();
    MorfLoadInputs();
    EXPECT_TRUE(served.empty());
  }
  // The pictures landed in the module's buffers: front, back and matte.
  r->ClipSelect = 3, r->DisplayMode = 3, r->FrontLayerMode = r->BackLayerMode = r->MatteLayerMode = 1;
  r->FrontSlip = 0;
  Forget();
  MorfLoadInputs();
  EXPECT_EQ(be::get32(FrameA), uint32_t(F(2)));
  EXPECT_EQ(be::get32(FrameB), uint32_t(B(2)));
  EXPECT_EQ(be::get32(FrameC), uint32_t(M(2)));
  EXPECT_EQ(CurrentFrontFrame, F(2));
  EXPECT_EQ(MorfBackInputFrame, B(2));
}

TEST_F(MorfFramesTest, AReadClearsTheFlagsOfTheTexturesMadeFromThePicture) {
  enterAll();
  MorfRecord* r = R();
  struct Case {
    const char* name;
    int32_t display, front, matte;
    std::vector<int32_t> cleared;  // TextureValid flags
  } cases[] = {
      {"front", 0, 1, 0, {0, 1}},
      {"back", 1, 1, 0, {2}},
      {"matte", 2, 1, 1, {1, 3}},
      {"front with matte", 3, 1, 1, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r->DisplayMode = c.display, r->FrontLayerMode = c.front, r->MatteLayerMode = c.matte, r->BackLayerMode = 1;
    Forget();
    std::fill(r->TextureValid, r->TextureValid + 4, 1);
    MorfLoadInputs();
    for (int32_t k = 0; k < 4; ++k)
      EXPECT_EQ(r->TextureValid[k], std::count(c.cleared.begin(), c.cleared.end(), k) ? 0 : 1) << k;
  }
}

TEST_F(MorfFramesTest, ARoleWithoutFramesReadsNothingAndKeepsItsBuffer) {
  enterAll();
  MorfRecord* r = R();
  r->DisplayMode = 3, r->FrontLayerMode = r->BackLayerMode = r->MatteLayerMode = 1;
  int32_t none = 0;
  int32_t* backFrames = BackFrames;
  BackFrames = &none;
  Forget();
  be::put32(FrameB, 0xabcdef);
  MorfBackInputFrame = 77;
  MorfLoadInputs();
  EXPECT_EQ(served, (std::vector<int32_t>{F(2), M(2)}));
  EXPECT_EQ(be::get32(FrameB), 0xabcdefu);
  EXPECT_EQ(MorfBackInputFrame, 77);
  EXPECT_EQ(CurrentBackFrame, -1);
  // Without a matte the front goes alone, not through the front-with-matte path.
  BackFrames = backFrames;
  int32_t* matteFrames = MatteFrames;
  MatteFrames = &none;
  Forget();
  served.clear();
  MorfLoadInputs();
  EXPECT_EQ(served, (std::vector<int32_t>{F(2), B(2)}));
  EXPECT_EQ(MorfInputNeeds[MorfNeedFrontMatte], 0);
  MatteFrames = matteFrames;
}

// The texture-capable graphics: the result display with textures on interaction, a cache over
// a pool of four blocks that holds the inputs of frame 3.
class MorfFramesCapableTest : public MorfFramesTest {
 protected:
  void SetUp() override {
    MorfFramesTest::SetUp();
    if (HasFatalFailure()) return;
    savedVersion = GraphicsVersion;
    GraphicsVersion = 5;
    MorfInit();
    savedBuffers = FrameBuffers, savedTotal = MemoryTotalBuffers, savedPage = FramePageSize;
  }
  void TearDown() override {
    FrameBuffers = savedBuffers, MemoryTotalBuffers = savedTotal, FramePageSize = savedPage;
    MorfTexCache.Count = 0;
    GraphicsVersion = savedVersion;
    MorfInit();
    MorfFramesTest::TearDown();
  }
  // A pool of `buffers` page-sized buffers of which the cache takes all from the first.
  int32_t pool(int32_t buffers, int32_t page, int32_t blockBytes) {
    memory.assign(size_t(buffers) * size_t(page), 0);
    table.resize(size_t(buffers));
    for (int32_t i = 0; i < buffers; ++i) table[size_t(i)] = memory.data() + size_t(i) * size_t(page);
    FrameBuffers = table.data(), MemoryTotalBuffers = int16_t(buffers), FramePageSize = page;
    return MorfTexCacheInit(table[0], blockBytes);
  }
  int32_t savedVersion = 0;
  uint8_t** savedBuffers = nullptr;
  int16_t savedTotal = 0;
  int32_t savedPage = 0;
  std::vector<uint8_t> memory;
  std::vector<uint8_t*> table;
};

TEST_F(MorfFramesCapableTest, CacheHitsReadNothingAndClearTheLoadersFlags) {
  enterAll();
  MorfRecord* r = R();
  r->DisplayMode = 3;
  r->TextureInteract = 1;
  ASSERT_EQ(pool(5, 4096, 4096), 3);
  struct Case {
    const char* name;
    int32_t clipSelect, front, back, matte;
    int32_t key1, key2;            // the entries cached: front (0), back (1), matte (2)
    std::vector<int32_t> cleared;  // TextureValid flags
    size_t reads, readsWithoutCache;
  } cases[] = {
      {"front", 0, 1, 0, 0, 0, 0, {0, 1}, 0, 1},
      {"front with matte", 2, 1, 0, 1, 0, 2, {0, 1, 3}, 0, 2},
      // A front layer 2 takes no texture: its picture is read.
      {"back", 1, 2, 1, 0, 1, 1, {2}, 1, 2},
      {"matte", 2, 2, 0, 1, 2, 2, {1, 3}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r->ClipSelect = c.clipSelect, r->FrontLayerMode = c.front, r->BackLayerMode = c.back, r->MatteLayerMode = c.matte;
    const int32_t entries[3] = {F(2), B(2), M(2)};
    MorfTexCacheInit(table[0], 4096);
    MorfTexCacheTake(entries[c.key1], entries[c.key2]);
    std::fill(r->TextureValid, r->TextureValid + 4, 1);
    served.clear();
    MorfLoadInputs();
    EXPECT_EQ(served.size(), c.reads);
    for (int32_t k : c.cleared) EXPECT_EQ(r->TextureValid[k], 0) << k;
    // Without the entry, every picture is read.
    MorfTexCacheInit(table[0], 4096);
    served.clear();
    MorfLoadInputs();
    EXPECT_EQ(served.size(), c.readsWithoutCache);
  }
  // Textures are not used in any display but the result.
  r->DisplayMode = 0;
  MorfComputeInputNeeds();
  EXPECT_EQ(MorfInputNeeds[MorfNeedFrontTexture], 0);
}

TEST_F(MorfFramesTest, FrameItemsGoWhereTheyShould) {
  MorfClipSelectValue = 0;
  MorfClipSelectChanged();
  select(10);
  MorfRecord* r = R();
  r->DisplayMode = 0;
  ChannelStruct* keyed = r->Anim.Mesh[MorfFrontSrc].Rotation;
  CeSetCurrentChannel(r->ChannelEditor, keyed);
  struct Case {
    const char* name;
    void (*item)();
    int32_t from;
    std::vector<float> keys;
    int32_t to;
  } cases[] = {
      {"first", MorfFirst, 6, {}, 1},
      {"last", MorfLast, 6, {}, 10},
      {"step forward", MorfStepForward, 6, {}, 7},
      {"step forward wraps", MorfStepForward, 10, {}, 1},
      {"step backward", MorfStepBackward, 6, {}, 5},
      {"step backward wraps", MorfStepBackward, 1, {}, 10},
      {"previous key", MorfPreviousKey, 6, {2.5f, 8}, 2},
      {"previous key before 1", MorfPreviousKey, 6, {0.5f, 8}, 10},
      {"previous key: none", MorfPreviousKey, 6, {8}, 6},
      {"next key", MorfNextKey, 6, {2, 8.75f}, 8},
      {"next key after the last", MorfNextKey, 6, {2, 14}, 10},
      {"next key: none", MorfNextKey, 6, {2}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChClear(keyed);
    for (float k : c.keys) ChKey(keyed, k, 1);
    MorfFrameNumeric.Value = c.from;
    MorfGotoFrame(float(c.from));
    MorfLoadInputs();
    served.clear();
    c.item();
    EXPECT_EQ(MorfFrameNumeric.Value, c.to);
    // The inputs of the new frame are loaded; an unchanged frame reads nothing.
    EXPECT_EQ(served, c.to == c.from ? std::vector<int32_t>{} : FrontEntries({c.to - 1}));
    EXPECT_EQ(CeGetCurrentFrame(r->ChannelEditor), float(c.to));
  }
}

TEST_F(MorfFramesTest, KeyJumpsPassKeysBetweenFramesAndSendKeysOutsideToTheLast) {
  // A key outside the frames goes to the last.
  MorfClipSelectValue = 0;
  MorfClipSelectChanged();
  select(10);
  MorfRecord* r = R();
  r->DisplayMode = 0;
  ChannelStruct* keyed = r->Anim.Mesh[MorfFrontSrc].Rotation;
  CeSetCurrentChannel(r->ChannelEditor, keyed);
  keysteps::Expect(
      keysteps::OverTenFrames(true), keyed, MorfPreviousKey, MorfNextKey,
      [](int32_t f) {
        MorfFrameNumeric.Value = f;
        MorfGotoFrame(float(f));
      },
      [] { return MorfFrameNumeric.Value; },
      [&](int32_t last) { EXPECT_EQ(CeGetCurrentFrame(r->ChannelEditor), float(last)); });
}

TEST_F(MorfFramesTest, TheTimeLineFollowsThePenAndClampsAtItsEnds) {
  MorfClipSelectValue = 0;
  MorfClipSelectChanged();
  select(10);
  R()->DisplayMode = 0;
  MenuItemRecord bar{};
  bar.ScreenX = 100;
  bar.Width = 200;
  PickItem = &bar;
  struct Case {
    const char* name;
    int16_t x;
    int32_t frame;
  } cases[] = {
      {"left of the item", 20, 1}, {"the left edge", 100, 1},   {"a third in", 167, 4},
      {"just short of the end", 299, 9}, {"the right edge", 300, 10}, {"right of the item", 600, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MorfFrameNumeric.Value = 5;
    pen({{c.x, 10, 1018}, {c.x, 10, 1018}});
    MorfScrubTimeLine();
    EXPECT_EQ(MorfFrameNumeric.Value, c.frame);
    EXPECT_EQ(CurrentFrontFrame, F(c.frame - 1));
  }
  // With the play lock the pictures wait for the release: one read, of the frame reached.
  R()->PlayLock = 1;
  MorfFrameNumeric.Value = 5;
  MorfLoadInputs();
  served.clear();
  pen({{120, 10, 1018}, {200, 10, 1018}, {250, 10, 1018}});
  MorfScrubTimeLine();
  EXPECT_EQ(served, FrontEntries({6}));
  PickItem = nullptr;
}

// A replayed scrub with "idle" lines between its changes, as a user's session is written: the
// loop lets the script go on while it waits for the pen, so it sees the moves and the release.
// A script that ends with the pen down ends the program, as one that ends while the program
// waits for input does. Each case runs in a process of its own, since the script is read once,
// at the first poll: the suite's set-up polls with ZELKO_EVENTS cleared, so the process is
// handed its script in ZELKO_SCRUB_EVENTS and reads it first; it holds at its first "idle"
// until the scrub's press is read. The pen is the script's mouse, and a loop that never sees
// the release ends its process after a bounded number of reads instead of spinning.
class MorfReplayedScrubTest : public MorfFramesTest {
 protected:
  static void SetUpTestSuite() {
    TakeReplayScriptFrom("ZELKO_SCRUB_EVENTS");
    MorfFramesTest::SetUpTestSuite();
  }
};

TEST_F(MorfReplayedScrubTest, TheScrubSeesTheMovesAndTheRelease) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MorfClipSelectValue = 0;
  MorfClipSelectChanged();
  select(10);
  R()->DisplayMode = 0;
  MenuItemRecord bar{};
  bar.ScreenX = 100;
  bar.Width = 200;
  PickItem = &bar;
  MorfFrameNumeric.Value = 5;
  auto script = [](const char* after) {
    WriteReplayScript("ZELKO_SCRUB_EVENTS", std::string("idle\nmove 120 10\npress LEFTMOUSE\n") + after);
  };
  auto scrub = [] {
    setenv("ZELKO_EVENTS", getenv("ZELKO_SCRUB_EVENTS"), 1);
    // Each pass draws the frame: a few hundred reads are ample, and soon over.
    ScriptedPen::beforeRead = [reads = 0]() mutable {
      if (++reads > 500) {
        std::fprintf(stderr, "[the scrub never ended]\n");
        std::exit(5);
      }
      ScriptedPen::script.push_back({int16_t(getvaluator(MOUSEX)), int16_t(getvaluator(MOUSEY)),
                                     int16_t(getbutton(LEFTMOUSE) ? 1018 : 0)});
    };
    qdevice(LEFTMOUSE);
    short v = 0;
    if (qread(&v) != LEFTMOUSE || v != 1) std::exit(4);
    MorfScrubTimeLine();
  };
  // Frame 7 at 250: three quarters of the way along nine frames.
  script("idle\nmove 200 10\nidle\nmove 250 10\nidle\nrelease LEFTMOUSE\nidle\n");
  EXPECT_EXIT(
      {
        scrub();
        std::fprintf(stderr, "[frame %d, front %d, button %d]\n", int(MorfFrameNumeric.Value),
                     int(CurrentFrontFrame == F(6)), int(getbutton(LEFTMOUSE)));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[frame 7, front 1, button 0\\]");
  script("idle\nmove 200 10\n");
  EXPECT_EXIT(
      {
        scrub();
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "event script ended");
  unsetenv("ZELKO_SCRUB_EVENTS");
  PickItem = nullptr;
}

TEST_F(MorfFramesTest, TheMarkerStandsAtTheFrameAndAtTheLeftForOneFrame) {
  ButtonCanvasLeft = 100, ButtonCanvasRight = 303, ButtonCanvasBottom = 10, ButtonCanvasTop = 30;
  struct Case {
    int32_t frame, frames, x;
  } cases[] = {{1, 10, 100}, {10, 10, 300}, {4, 10, 166}, {1, 1, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames * 100 + c.frame);
    MorfFrameNumeric.Value = c.frame;
    MorfFramesNumeric.Value = c.frames;
    std::vector<irisgl::GLCall> log;
    irisgl::setCallLog(&log);
    MorfDisplayTimeLine();
    irisgl::setCallLog(nullptr);
    auto rect = std::find_if(log.begin(), log.end(), [](const irisgl::GLCall& k) { return k.name == "rectf"; });
    ASSERT_NE(rect, log.end());
    EXPECT_EQ(rect->args, (std::vector<double>{double(c.x), 10, double(c.x + 4), 30}));
  }
}

TEST_F(MorfFramesTest, LoweringTheLengthMovesTheFrameAndReplacesTheRamps) {
  MorfClipSelectValue = 0;
  MorfClipSelectChanged();
  select(10);
  MorfRecord* r = R();
  MorfFrameNumeric.Value = 8;
  ChKey(r->Anim.Dissolve, 4.0f, 1);
  MorfDissolveNumeric.Value = 30;
  MorfSrcInterpNumeric.Value = 60;
  // While the keypad edits, nothing moves.
  MorfFramesNumeric.Value = 5;
  MorfFramesAction(1);
  EXPECT_EQ(MorfFrameNumeric.Value, 8);
  EXPECT_EQ(Keys(r->Anim.Dissolve).size(), 3u);
  served.clear();
  MorfFramesAction(2);
  EXPECT_EQ(MorfFrameNumeric.Value, 5);
  EXPECT_EQ(MorfFrameNumeric.Max, 5);
  EXPECT_EQ(served, FrontEntries({4}));
  for (ChannelStruct* ramp : {r->Anim.Dissolve, r->Anim.Interpolate})
    EXPECT_EQ(Keys(ramp), (std::vector<Key>{{1, 0, 0}, {5, 100, 0}}));
  // Without the dissolve curves the channels take the fields' values.
  EXPECT_EQ(ChGetCurrentValue(r->Anim.Dissolve), 30.0f);
  EXPECT_EQ(ChGetCurrentValue(r->Anim.Interpolate), 60.0f);
  // Raising it keeps the frame and gives the ramps the new length.
  MorfFramesNumeric.Value = 40;
  MorfFramesAction(3);
  EXPECT_EQ(MorfFrameNumeric.Value, 5);
  EXPECT_EQ(MorfFrameNumeric.Max, 40);
  EXPECT_EQ(Keys(r->Anim.Dissolve), (std::vector<Key>{{1, 0, 0}, {40, 100, 0}}));
}

TEST_F(MorfFramesTest, PlaybackRunsOnceToTheEndAndStopsAtAPress) {
  MorfClipSelectValue = 0;
  MorfClipSelectChanged();
  select(6);
  R()->DisplayMode = 0;
  struct Case {
    const char* name;
    void (*item)();
    int32_t from;
    std::vector<int32_t> entries;  // read, in order
    size_t pressAfter;             // reads before the press; 0: none
  } cases[] = {
      {"forward from the last", MorfForward, 6, {1, 2, 3, 4, 5}, 0},
      {"forward from the third", MorfForward, 3, {3, 4, 5}, 0},
      {"backward from the first", MorfBackward, 1, {4, 3, 2, 1, 0}, 0},
      {"backward from the fourth", MorfBackward, 4, {2, 1, 0}, 0},
      {"a press stops forward", MorfForward, 1, {1, 2}, 2},
      {"a press stops backward", MorfBackward, 6, {4}, 1},
  };
  static size_t pressAfter = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MorfFrameNumeric.Value = c.from;
    MorfGotoFrame(float(c.from));
    MorfLoadInputs();
    served.clear();
    pressAfter = c.pressAfter;
    ScriptedPen::beforeRead = [] {
      if (pressAfter && served.size() == pressAfter && ScriptedPen::script.empty()) pen({{10, 10, 1018}});
    };
    c.item();
    ScriptedPen::beforeRead = nullptr;
    ScriptedPen::script.clear();
    std::vector<int32_t> want;
    for (int32_t i : c.entries) want.push_back(F(i));
    EXPECT_EQ(served, want);
    EXPECT_EQ(MorfFrameNumeric.Value, c.entries.back() + 1);
  }
  // With the play lock the frames go by unread; the last is loaded at the end.
  R()->PlayLock = 1;
  MorfFrameNumeric.Value = 2;
  served.clear();
  MorfForward();
  EXPECT_EQ(served, FrontEntries({5}));
}
