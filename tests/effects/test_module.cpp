// The effect-module framework over the real desktop and a frame store whose frames carry
// their numbers: which frames each navigation or run reads, renders and writes, the result
// clip a run leaves, and the navigation and keypad behaviour of the channel editor.
#include <cstring>
#include <string>
#include <vector>

#include "channels/chEdit.h"
#include "channels/channel.h"
#include "effects/module.h"
#include "shell/base/error.h"
#include "shell/pointer.h"
#include "tests/desktop/clip_fixture.h"

namespace {

constexpr int32_t Bytes = 16;

// A two-input module with one animated parameter.
class ModuleTest : public ClipFixture {
 protected:
  static inline std::vector<int32_t> reads, writes, renders, saves;
  static inline int pressAtRender = -1;
  static inline int32_t checkAnswer = 1;
  static inline uint8_t frame[5][Bytes];
  static inline uint8_t* frameBuffer[5];
  ModuleInfoStruct info;
  ModuleParamRecord param{{{0}, {0}, {0}, 1}, nullptr};
  ChannelStruct* root = nullptr;

  void SetUp() override {
    ClipFixture::SetUp();
    reads.clear(), writes.clear(), renders.clear(), saves.clear();
    pressAtRender = -1;
    checkAnswer = 1;
    ModuleFrameNumeric = {{1}, {1}, {10000}, 1};
    ModuleFramesNumeric = {{10}, {1}, {10000}, 1};
    for (int i = 0; i < 5; ++i) {
      frameBuffer[i] = frame[i];
      ModuleNeighbours.Frame[i] = &frameBuffer[i];
    }
    ModelNeighbours.ReadFrame = [](int32_t no, void* b) {
      reads.push_back(no);
      std::memcpy(b, &no, sizeof no);
    };
    ModelNeighbours.WriteFrame = [](int32_t no, void* b) {
      int32_t v;
      std::memcpy(&v, b, sizeof v);
      writes.push_back(v);
      (void)no;
    };
    info = ModuleInfoStruct{};
    info.name = "Test";
    info.quick = 1;
    info.render = [](int32_t f, int32_t) {
      renders.push_back(f);
      std::memcpy(ModuleInfo->result, ModuleInfo->buffer[0], Bytes);
      if (pressAtRender == f) PointerReProcess(0, 0);
    };
    info.save = [](int32_t index, ClipFrame*) { saves.push_back(index); };
    ModuleInit(&info, 3);
    DestinationReel = 5;
    DestinationClip = -1;
  }
  void TearDown() override {
    ReProcess = 0;
    ModuleNeighbours = ModuleNeighbourHooks{};
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
    ClipFixture::TearDown();
  }

  // An input clip on a reel whose frames are numbered base, base + 1, ...
  ClipRecord* input(int16_t reel, int32_t n, int32_t base) {
    ClipRecord* rec = ReelDoAllocateClip(reel, n, -1);
    for (int32_t i = 0; i < n; ++i) rec->Frame[i].No = base + i;
    return rec;
  }
  void enter(int32_t n1, int32_t n2) {
    info.clip[0] = input(1, n1, 100);
    info.clip[1] = input(2, n2, 200);
    ModuleSetup(&info);
  }
};

TEST_F(ModuleTest, InitPlacesTheSharedBuffers) {
  EXPECT_EQ(info.buffer[0], frame[0]);
  EXPECT_EQ(info.buffer[1], frame[1]);
  EXPECT_EQ(info.buffer[2], nullptr);
  EXPECT_EQ(info.buffer[3], nullptr);
  EXPECT_EQ(info.result, frame[4]);
}

TEST_F(ModuleTest, SetupCountsAndClampsTheCurrentFrame) {
  struct Case {
    int32_t n1, n2, frontFrame, frames, current;
  };
  for (const Case& k : {Case{20, 30, 0, 30, 1}, Case{30, 20, 4, 30, 5}, Case{10, 30, 40, 30, 30}}) {
    info.frontFrame = k.frontFrame;
    enter(k.n1, k.n2);
    EXPECT_EQ(ModuleFramesNumeric.Value, k.frames) << k.n1 << " " << k.n2;
    EXPECT_EQ(ModuleFrameNumeric.Max, k.frames);
    EXPECT_EQ(ModuleFrameNumeric.Value, k.current);
  }
}

TEST_F(ModuleTest, LoadingFollowsDisplaySlipsAndTheCache) {
  struct Case {
    const char* name;
    int32_t display, slip1, frame;
    std::vector<int32_t> reads;
    std::vector<int32_t> renders;
  };
  const std::vector<Case> cases = {
      {"SlipBeforeTheStartReadsTheFirst", 2, -5, 3, {200}, {}},
      {"SlipPastTheEndReadsTheLast", 2, 50, 3, {209}, {}},
      {"Input2Only", 2, 0, 4, {203}, {}},
      {"ResultReadsAllAndRenders", 15, 0, 4, {103, 203}, {4}},
  };
  for (const Case& k : cases) {
    info.display = k.display;
    info.slip[1] = k.slip1;
    for (int32_t& l : info.loaded) l = -1;
    enter(10, 10);
    reads.clear(), renders.clear();
    ModuleFrameNumeric.Value = k.frame;
    ModuleFrameChanged();
    ModuleCurrentFrame();
    EXPECT_EQ(reads, k.reads) << k.name;
    EXPECT_EQ(renders, k.renders) << k.name;
    // The same frame again reads nothing.
    reads.clear();
    ModuleFrameChanged();
    EXPECT_TRUE(reads.empty()) << k.name;
  }
}

TEST_F(ModuleTest, LoadFrameHookReplacesTheReading) {
  static std::vector<int32_t> asked;
  asked.clear();
  info.loadFrame = [](int32_t index) { asked.push_back(index); };
  info.slip[1] = -5;
  enter(10, 10);
  ModuleLoadFrames(7);
  EXPECT_TRUE(reads.empty());
  EXPECT_EQ(asked, std::vector<int32_t>{6});
}

TEST_F(ModuleTest, ProcessWritesEveryFrameIntoANewClip) {
  struct Case {
    const char* name;
    int32_t quick, current;
    int32_t check;
    std::vector<int32_t> renders;
  };
  for (const Case& k : {Case{"QuickFromOne", 1, 3, 1, {1, 2, 3, 4}}, Case{"InteractiveFromCurrent", 0, 3, 1, {3, 4}},
                        Case{"CheckZeroStillWrites", 1, 1, 0, {}}}) {
    info.quick = k.quick;
    checkAnswer = k.check;
    info.check = [](int32_t) { return checkAnswer; };
    enter(4, 4);
    ModuleFrameNumeric.Value = k.current;
    reads.clear(), writes.clear(), renders.clear(), saves.clear();
    ModuleProcess();
    EXPECT_EQ(renders, k.renders) << k.name;
    const int32_t s = k.quick ? 1 : k.current;
    std::vector<int32_t> expected, indices;
    for (int32_t f = s; f <= 4; ++f) {
      expected.push_back(k.check ? 100 + f - 1 : 0);
      indices.push_back(f - 1);
    }
    // A check of 0 writes the result as it stands: nothing was rendered into it.
    if (!k.check) std::fill(expected.begin(), expected.end(), *reinterpret_cast<int32_t*>(frame[4]));
    EXPECT_EQ(writes, expected) << k.name;
    EXPECT_EQ(saves, indices) << k.name;
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, int32_t(expected.size())) << k.name;
    EXPECT_EQ(ModuleProcessMode, 0);
    EXPECT_EQ(ModuleFrameNumeric.Value, 4);
  }
}

TEST_F(ModuleTest, PressDuringProcessKeepsTheFramesDoneAndRaisesError5) {
  enter(6, 6);
  pressAtRender = 3;
  int32_t error = 0;
  try {
    ModuleProcess();
  } catch (const ErrorUnwind& e) {
    error = e.number ? e.number : ERROR_Number;
  }
  EXPECT_EQ(error, 5);
  EXPECT_EQ(renders, (std::vector<int32_t>{1, 2, 3}));
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 3);
  EXPECT_EQ(ModuleProcessMode, 0);
}

TEST_F(ModuleTest, StepsAndKeysStayInsideTheClip) {
  info.display = 2;
  enter(10, 10);
  struct Case {
    const char* name;
    void (*op)();
    int32_t from, to;
  };
  for (const Case& k : {Case{"StepBackAtOne", ModuleStepBackward, 1, 1}, Case{"StepForwardAtN", ModuleStepForward, 10, 10},
                        Case{"StepForward", ModuleStepForward, 4, 5}, Case{"First", ModuleFirst, 7, 1},
                        Case{"Last", ModuleLast, 2, 10}}) {
    ModuleFrameNumeric.Value = k.from;
    k.op();
    EXPECT_EQ(ModuleFrameNumeric.Value, k.to) << k.name;
  }
}

TEST_F(ModuleTest, KeyEventsNeedTheirBuffers) {
  info.display = 2;
  info.result = nullptr;
  enter(4, 4);
  ModuleKeyEvent(149);  // F4 without a result
  EXPECT_EQ(info.display, 2);
  ModuleKeyEvent(146);
  EXPECT_EQ(info.display, 1);
  ModuleKeyEvent(148);  // F3: input 3 has no buffer
  EXPECT_EQ(info.display, 1);
}

TEST_F(ModuleTest, LettersChooseEditModesOnTheChannelPageOnly) {
  enter(4, 4);
  info.setMenu = 0;
  ModuleKeyPress('p');
  EXPECT_EQ(info.editMode, 0);
  info.setMenu = 1;
  for (auto [key, mode] : std::vector<std::pair<char, int32_t>>{{'P', 9}, {'a', 1}, {'z', 10}, {'q', 10}}) {
    ModuleKeyPress(key);
    EXPECT_EQ(info.editMode, mode) << key;
    EXPECT_EQ(ModuleEditMode, mode) << key;
  }
}

}  // namespace
