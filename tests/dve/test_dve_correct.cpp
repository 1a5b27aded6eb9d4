// The DVE's input corrections: the correction menu's arguments for each input, the frame it
// returns at, the resets, and the sub-setups a saved setup carries.
#include <filesystem>
#include <fstream>

#include "base/error.h"
#include "colour/corr.h"
#include "desktop/desktop.h"
#include "dve/input_frames.h"
#include "frames/memory.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "shell/menu.h"
#include "tests/dve/colour_capture.h"
#include "tests/dve/dve_fixture.h"
#include "tests/dve/text_files.h"
#include "tests/support/error_text.h"

namespace {

class DveCorrectTest : public DveFixture {
 protected:
  std::filesystem::path cwd;

  void SetUp() override {
    DveFixture::SetUp();
    cwd = std::filesystem::current_path();
    std::snprintf(DveDirectory, sizeof DveDirectory, "%s", dir.path.c_str());
    DveColourEntry = captureColour;
    colourCalls.clear();
    PickFunction = &row;
  }
  void TearDown() override {
    // A removal rescans the library, which moves the process into the scratch folder that
    // goes when the test ends: back where the test began.
    std::filesystem::current_path(cwd);
    PickFunction = nullptr;
    DveColourEntry = ColourIndirectCall;
    DveDisposeCorrections();
    DveDirectory[0] = 0;
    if (DveActive) DveEnd();
    DveFixture::TearDown();
  }
  void enterWith(int32_t front, int32_t back, int32_t matte) {
    picks.push_back({front, back, matte, 0, 0});
    DveSelect();
  }
  ColourCall correct(int32_t input) {
    row.Value = input;
    DveCorrect();
    return colourCalls.back();
  }
  static int32_t save(const char* name) {
    char buffer[LibraryPathSize];
    std::snprintf(buffer, sizeof buffer, "%s", name);
    return errorOf([&] { DveSave(buffer); });
  }
  static int32_t load(const char* name) {
    char buffer[LibraryPathSize];
    std::snprintf(buffer, sizeof buffer, "%s", name);
    return errorOf([&] { DveLoad(buffer); });
  }
  std::string subSetup(const char* name, const char* suffix) const {
    return dir.path + "/" + name + ".dve" + suffix + ColourExtension;
  }

  MenuFunctionRecord row{};
};

TEST_F(DveCorrectTest, EachInputHandsTheMenuItsPictureLoadersAndBuffers) {
  enterWith(30, 30, 30);
  DveFrameNumeric.Value = 4, DveFramesNumeric.Value = 30, DveAutoKeyMode = 1;
  uint8_t* const tail[7] = {DveWorkBuffer, DveViewBuffer, DveMatteWork, DveShadowWork, FrameO, FrameP, FrameQ};
  struct Case {
    const char* name;
    int32_t input, backMode, matteMode;
    const char* correction;
    uint8_t *picture, *back, *matte;
    ColourLoader loaders[3];
    int32_t invert;
  } cases[] = {
      {"front alone with back mode 0", 0, 0, 1, "DveFront", DveFrontBuffer, nullptr, nullptr,
       {DveLoadFront, nullptr, nullptr}, 0},
      {"front over the back through the inverted matte", 0, 1, 2, "DveFront", DveFrontBuffer, DveBackBuffer,
       DveMatteBuffer, {DveLoadFront, DveLoadBackCB2, DveLoadMatte}, 1},
      {"front over the back through the matte", 0, 2, 1, "DveFront", DveFrontBuffer, DveBackBuffer, DveMatteBuffer,
       {DveLoadFront, DveLoadBackCB2, DveLoadMatte}, 0},
      {"back", 1, 1, 2, "DveBack", DveBackBuffer, nullptr, nullptr, {DveLoadBackFrame, nullptr, nullptr}, 0},
      {"matte", 2, 1, 2, "DveMatte", DveMatteBuffer, nullptr, nullptr, {DveLoadMatte, nullptr, nullptr}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DveBackMode = k.backMode, DveMatteMode = k.matteMode;
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = 7;
    const ColourCall c = correct(k.input);
    ASSERT_NE(c.c, nullptr);
    EXPECT_STREQ(c.c->name, k.correction);
    EXPECT_EQ(c.front, k.picture);
    EXPECT_EQ(c.back, k.back);
    EXPECT_EQ(c.matte, k.matte);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.loaders[i], k.loaders[i]) << i;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(c.t[i], tail[i]) << i;
    EXPECT_EQ(c.sink, &DveResultWrite);
    EXPECT_EQ(c.frame, 4);
    EXPECT_EQ(c.frames, 30);
    EXPECT_EQ(c.autoKey, 1);
    EXPECT_EQ(c.backup, 0);
    if (k.input == 0) {
      EXPECT_EQ(DveFrontCorrection->invertMatte, k.invert);
    }
    // The inputs the correction touches are read again.
    const int32_t* const markers[3] = {&CurrentFrontFrame, &CurrentBackFrame, &CurrentMatteFrame};
    EXPECT_EQ(*markers[k.input], -1);
    if (k.back) {
      EXPECT_EQ(CurrentBackFrame, -1);
    }
  }
  EXPECT_EQ(colourCalls.size(), std::size(cases)) << "one correction per input, made once";

  // The return: at frame 12 of 30 the DVE is at 12; past the frame count it keeps its frame.
  ColourEndCallback end = colourCalls.back().end;
  ASSERT_NE(end, nullptr);
  end(12, nullptr);
  EXPECT_EQ(DveFrameNumeric.Value, 12);
  end(40, nullptr);
  EXPECT_EQ(DveFrameNumeric.Value, 12);
}

TEST_F(DveCorrectTest, AResetDisposesOnlyAnExistingCorrectionAndAnotherSaveDropsItsSubSetup) {
  // Without a correction the reset asks nothing and leaves nothing.
  row.Value = 1;
  DveCorrectReset();
  EXPECT_EQ(DveBackCorrection, nullptr);

  ASSERT_NE(DveCorrection(1), nullptr);
  ASSERT_NE(DveCorrection(2), nullptr);
  ASSERT_EQ(save("graded"), 0);
  EXPECT_TRUE(std::ifstream(subSetup("graded", ".b.")).good());
  EXPECT_TRUE(std::ifstream(subSetup("graded", ".m.")).good());
  EXPECT_FALSE(std::ifstream(subSetup("graded", ".f.")).good());
  DveDisposeCorrections();
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = 3;
  ASSERT_EQ(load("graded"), 0);
  ASSERT_NE(DveBackCorrection, nullptr);
  ASSERT_NE(DveMatteCorrection, nullptr);
  EXPECT_EQ(DveFrontCorrection, nullptr);

  // A reset of the back, then a save over the setup: its sub-setup is gone, the matte's stays.
  CurrentBackFrame = 3;
  DveDisposeBackCorrection();
  EXPECT_EQ(DveBackCorrection, nullptr);
  irisgl::detail::pushEvent(LEFTALTKEY, 1);  // Alt: overwritten without asking
  ASSERT_EQ(save("graded"), 0);
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  EXPECT_FALSE(std::ifstream(subSetup("graded", ".b.")).good());
  EXPECT_TRUE(std::ifstream(subSetup("graded", ".m.")).good());
  DveDisposeCorrections();
  ASSERT_EQ(load("graded"), 0);
  EXPECT_EQ(DveBackCorrection, nullptr);
  EXPECT_NE(DveMatteCorrection, nullptr);

  // A sub-setup that cannot be written (a folder in its place) fails the save, and the setup
  // goes in place only with its sub-setups.
  std::filesystem::create_directories(subSetup("stuck", ".m.") + "/inside");
  EXPECT_NE(save("stuck"), 0);
  EXPECT_FALSE(std::ifstream(dir.path + "/stuck.dve").good()) << "no setup without its sub-setups";
  EXPECT_FALSE(std::ifstream(subSetup("stuck", ".b.")).good()) << "no sub-setup of a failed save";
  std::filesystem::remove_all(subSetup("stuck", ".m."));

  // Removing the setup takes its sub-setups along.
  char name[LibraryPathSize] = "graded";
  Library = &DveLibraryRemove;
  irisgl::detail::pushEvent(LEFTALTKEY, 1);
  EXPECT_EQ(errorOf([&] { DveRemove(name); }), 0);
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  Library = nullptr;
  EXPECT_FALSE(std::ifstream(subSetup("graded", ".m.")).good());
  EXPECT_FALSE(std::ifstream(dir.path + "/graded.dve").good());
}

// The removal asks before anything goes: declined, the setup keeps its old companions and
// its sub-setups; accepted, all of them go.
TEST_F(DveCorrectTest, ADeclinedRemovalKeepsTheCompanionsAndSubSetups) {
  ASSERT_NE(DveCorrection(0), nullptr);
  ASSERT_NE(DveCorrection(2), nullptr);
  ASSERT_EQ(save("graded"), 0);
  const std::string setup = dir.path + "/graded.dve";
  for (const char* suffix : {".channel", ".motionpath"}) std::ofstream(setup + suffix) << "kept\n";
  const std::string files[] = {setup, setup + ".channel", setup + ".motionpath", subSetup("graded", ".f."),
                               subSetup("graded", ".m.")};
  char name[LibraryPathSize] = "graded";
  Library = &DveLibraryRemove;
  pen({{1, 1, 0}, {1, 1, 800}, {1, 1, 0}});  // a press on no item declines
  EXPECT_EQ(errorOf([&] { DveRemove(name); }), 10);
  for (const std::string& f : files) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  irisgl::detail::pushEvent(LEFTALTKEY, 1);  // Alt: removed without asking
  EXPECT_EQ(errorOf([&] { DveRemove(name); }), 0);
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  Library = nullptr;
  for (const std::string& f : files) EXPECT_FALSE(std::filesystem::exists(f)) << f;
}

// Like the real menu: it reads the inputs through the loaders it was lent at the frame it starts
// on, then returns; the user steps and leaves later (leaveMenu).
struct LentToMenu {
  uint8_t *front, *back, *matte;
  ColourLoader loaders[3];
  ColourEndCallback end;
} lentToMenu;
void menuReadsAndReturns(Correction*, uint8_t* front, uint8_t* back, uint8_t* matte, uint8_t*, uint8_t*, uint8_t*,
                         uint8_t*, uint8_t*, uint8_t*, uint8_t*, ColourLoader lf, ColourLoader lb, ColourLoader lm,
                         ColourSink, ColourEndCallback end, int32_t frame, int32_t, int32_t, int32_t,
                         ColourShowResult, void*) {
  lentToMenu = {front, back, matte, {lf, lb, lm}, end};
  uint8_t* const buffers[3] = {front, back, matte};
  for (int i = 0; i < 3; ++i)
    if (lentToMenu.loaders[i]) lentToMenu.loaders[i](frame, buffers[i]);
}
// The user leaves the menu at `frame`, having stepped there (the menu reading every input it was
// lent at that frame) or not.
void leaveMenu(int32_t frame, bool stepped) {
  uint8_t* const buffers[3] = {lentToMenu.front, lentToMenu.back, lentToMenu.matte};
  for (int i = 0; i < 3 && stepped; ++i)
    if (lentToMenu.loaders[i]) lentToMenu.loaders[i](frame, buffers[i]);
  lentToMenu.end(frame, nullptr);
}

// Whatever frame the user leaves the menu at, the corrected input in the DVE's buffer is the
// corrected frame, and stays so when the DVE next loads that frame (as a process starting there
// does), whichever input's menu ran and whichever loaders it was lent.
TEST_F(DveCorrectTest, TheInputComesBackCorrectedAtTheFrameTheMenuIsLeftAt) {
  DveScratch scratch;
  enterWith(10, 10, 10);
  ASSERT_TRUE(DveActive);
  DveColourEntry = menuReadsAndReturns;
  struct Case {
    const char* name;
    int32_t input, backMode, matteMode, corrected, leftAt;
  } cases[] = {
      {"back, left where it began", 1, 1, 1, 1, 1},
      {"back, stepped", 1, 1, 1, 1, 5},
      {"front alone, stepped", 0, 0, 1, 0, 5},
      {"front over the back, stepped: the front", 0, 1, 1, 0, 5},
      {"front over the back, stepped: the matte", 0, 1, 1, 2, 5},
      {"front over the back, stepped: the back", 0, 1, 1, 1, 5},
      {"matte, stepped", 2, 1, 1, 2, 5},
  };
  const ClipRecord* const clips[3] = {FrontClipPtr, BackClipPtr, MatteClipPtr};
  uint8_t* const buffers[3] = {DveFrontBuffer, DveBackBuffer, DveMatteBuffer};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DveBackMode = k.backMode, DveMatteMode = k.matteMode;
    DveFrameNumeric.Value = 1, DveFramesNumeric.Value = 10;
    Correction* c = DveCorrection(k.corrected);
    CorrSetOffset(c, 0, 60);
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    DveLoadFrame(1);
    row.Value = k.input;
    DveCorrect();
    leaveMenu(k.leftAt, k.leftAt != 1);
    ASSERT_EQ(DveFrameNumeric.Value, k.leftAt);

    std::vector<uint8_t> want(static_cast<size_t>(FrameBufferSize)), work(want.size());
    int32_t none = -1;
    InputReadFrame(clips[k.corrected], k.leftAt, want.data(), none);
    const std::vector<uint8_t> raw = want;
    InputCorrect(c, want.data(), k.leftAt, work.data());
    ASSERT_NE(want, raw);
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + FrameByteSize, buffers[k.corrected]));
    DveSetFrame(float(k.leftAt), 1);
    DveLoadFrame(k.leftAt);
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + FrameByteSize, buffers[k.corrected])) << "loaded again";
    DveDisposeCorrections();
  }
}

// A sub-setup that is there but does not read brings no correction back, default or half-read:
// the input stays uncorrected, the file stays as it was, and the load reports it once the setup
// is in; the other inputs' sub-setups load as usual.
TEST_F(DveCorrectTest, ASubSetupThatDoesNotReadLeavesItsInputUncorrectedAndIsReported) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  Correction* front = DveCorrection(0);
  CorrSetOffset(front, 0, 60);
  CorrSetGamma(front, 0, 2.0f);
  CorrSetNegative(front, 1);
  CorrSetOffset(DveCorrection(2), 0, 30);
  ASSERT_EQ(save("graded"), 0);
  const std::string good = readFile(subSetup("graded", ".f."));
  const size_t negative = good.find("Negative yes"), end = good.rfind("End");
  ASSERT_NE(negative, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  struct Case {
    const char* name;
    std::string text;  // the damaged sub-setup; none for a folder in its place
    bool folder;
  } cases[] = {
      {"empty", "", false},
      {"foreign text", "hello\n", false},
      {"a folder in its place", "", true},
      {"a bad value part way", good.substr(0, negative) + "RedRewire 9\n" + good.substr(negative), false},
      {"no End", good.substr(0, end), false},
  };
  const std::string setup = dir.path + "/graded.dve";
  const std::string kept = readFile(setup), matte = readFile(subSetup("graded", ".m."));
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string name = "damaged" + std::to_string(n++);
    writeFile(dir.path + "/" + name + ".dve", kept);
    writeFile(subSetup(name.c_str(), ".m."), matte);
    const std::string file = subSetup(name.c_str(), ".f.");
    if (k.folder) std::filesystem::create_directories(file + "/inside");
    else writeFile(file, k.text);

    DveDisposeCorrections();
    EXPECT_EQ(load(name.c_str()), 434);
    EXPECT_EQ(std::string(ERROR_Buffer),
              error_text::Held("DVE : The correction setup " + file + " cannot be read, its input is left uncorrected"));
    EXPECT_EQ(errorOf(DveReportUnreadCorrection), 0) << "reported once";
    EXPECT_EQ(DveFrontCorrection, nullptr);
    ASSERT_NE(DveMatteCorrection, nullptr);
    CorrSetCurrentFrame(DveMatteCorrection, 1);
    EXPECT_FLOAT_EQ(CorrGetOffset(DveMatteCorrection, 0), 30.0f);
    if (k.folder) EXPECT_TRUE(std::filesystem::is_directory(file + "/inside"));
    else EXPECT_EQ(readFile(file), k.text);
  }
  // A load whose sub-setups all read has nothing to report.
  DveDisposeCorrections();
  EXPECT_EQ(load("graded"), 0);
  ASSERT_NE(DveFrontCorrection, nullptr);
  CorrSetCurrentFrame(DveFrontCorrection, 1);
  EXPECT_FLOAT_EQ(CorrGetOffset(DveFrontCorrection, 0), 60.0f);
  EXPECT_EQ(errorOf(DveReportUnreadCorrection), 0);
}

}  // namespace
