// The DVE's input corrections: the correction menu's arguments for each input, the frame it
// returns at, the resets, and the sub-setups a saved setup carries.
#include <filesystem>
#include <fstream>

#include "colour/corr.h"
#include "desktop/desktop.h"
#include "frames/memory.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "shell/menu.h"
#include "tests/dve/colour_capture.h"
#include "tests/dve/dve_fixture.h"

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

  // A sub-setup that cannot be written (a folder in its place) fails the save.
  std::filesystem::create_directories(subSetup("stuck", ".m.") + "/inside");
  EXPECT_NE(save("stuck"), 0);
  EXPECT_TRUE(std::ifstream(dir.path + "/stuck.dve").good()) << "the setup itself is written";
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

}  // namespace
