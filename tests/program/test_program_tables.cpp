// The program's lists of the modules' configuration functions and menu tables, and the
// shipped home read through them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cliplib/cliplib.h"
#include "imgproc/ip.h"
#include "base/neighbours.h"
#include "base/config.h"
#include "base/home.h"
#include "shell/flex.h"
#include "shell/menu.h"
#include "shell/graphics.h"
#include "program/program.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "vtr/vtr.h"
#include "frames/frames.h"
#include "tests/support/file_environment.h"

namespace {

class ProgramTablesEnv : public ::testing::Environment {
 public:
  void SetUp() override { ProgramWireModules(); }
};
const auto* const Wired = ZELKO_FILE_ENVIRONMENT(new ProgramTablesEnv);

TEST(ProgramTables, ShippedDefaultConfigurationReads) {
  setenv("ZELKO_CONFIG", ZELKO_SOURCE_PATH("/home/cfg"), 1);
  testing::internal::CaptureStderr();
  ConfigParse();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ConfigOk, 1);
}

TEST(ProgramTables, EveryConfigurationFunctionInOrder) {
  int count = 0;
  while (ConfigFunctions[count]) ++count;
  EXPECT_EQ(count, 33);
  EXPECT_EQ(ConfigFunctions[0], MemoryConfig);
  EXPECT_EQ(ConfigFunctions[4], GraphicsConfig);
  EXPECT_EQ(ConfigFunctions[6], MenuConfig);
  EXPECT_EQ(ConfigFunctions[25], PointerConfig);
  EXPECT_EQ(ConfigFunctions[32], clipMgtConfig);
}

TEST(ProgramTables, RowNamesAreUniqueIgnoringCaseAcrossAllTables) {
  int tables = 0;
  for (MenuFunctionRecord* const* t = FlexFunctionsList; *t; t++) tables++;
  EXPECT_EQ(tables, 58);
  EXPECT_EQ(MenuCheckRowNames(), 0);
  // A second name in another case is found.
  const char* saved = MenuMenuFunctions[6].Name;
  MenuMenuFunctions[6].Name = "CONFIRM";
  EXPECT_EQ(MenuCheckRowNames(), 1);
  MenuMenuFunctions[6].Name = saved;
  for (MenuFunctionRecord* const* t = FlexFunctionsList; *t; t++) {
    MenuFunctionRecord* row = *t;
    while (row->Name[0]) row++;
    EXPECT_EQ(row->Kind, MENU_END) << "every table ends with an End row";
  }
}

}  // namespace

namespace {

// The gamma set-up reads LUT files through the image files' reader, which the program wires.
TEST(ProgramTables, GammaSetUpReadsLutFilesThroughTheImageFiles) {
  const std::string dir = ZELKO_TEST_TMP;
  std::string ramp = "LUT: 3 256\n";
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) ramp += std::to_string(c == 1 ? 255 - i : i) + "\n";
  std::FILE* f = std::fopen((dir + "/wired.lut").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(ramp.c_str(), f);
  std::fclose(f);
  ASSERT_EQ(GraphicsConfig(("Lut " + dir + ",lut").c_str()), 1);
  ASSERT_EQ(GraphicsConfig("Gamma wired"), 1);
  GraphicsCalculateGamma();
  EXPECT_EQ(GraphicsGammaRampR[10], 10);
  EXPECT_EQ(GraphicsGammaRampG[10], 245);
  ASSERT_EQ(GraphicsConfig("Gamma 1.0"), 1);
}

TEST(ProgramTables, KernelsReadTheVideoAndGraphicsStateOfTheirOwners) {
  EXPECT_EQ(BaseNeighbours.VideoFieldDominance, &VideoFieldDominance);
  EXPECT_EQ(BaseNeighbours.VideoBufferY, &VideoBufferY);
  EXPECT_EQ(IpNeighbours.GraphicsAcbuf, &GraphicsAcbuf);
  EXPECT_EQ(IpNeighbours.GraphicsAlpha, &GraphicsAlpha);
  EXPECT_EQ(IpNeighbours.TileCurrent, &TileCurrent);
  EXPECT_EQ(IpNeighbours.TileMarginYY, &TileMarginYY);
  EXPECT_EQ(IpNeighbours.lrectwriteBufferAt, &lrectwriteBufferAt);
  EXPECT_EQ(IpNeighbours.lrectreadBuffer, &lrectreadBuffer);
}

}  // namespace
