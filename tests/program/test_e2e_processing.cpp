// The Processing menu in the real zelko: a clip of colour bars made at a picked place, its
// negative made from a front pick, both on the reels as the operator sees them.
#include <gtest/gtest.h>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

// Places of the menus by their buttons' centres (default.shell, default.desktop and
// default.processing), and reels 0 to 2 of the layout across the screen.
const std::string ToProcessing = Click(1160, 40) + Click(940, 40) + Click(535, 197);
const std::string ColorFrameMode = Click(955, 187), ColorFrame = Click(750, 187), Negative = Click(1160, 263);
const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675), Reel2 = Click(640, 475);

class Processing : public ProgramRun {};

TEST_F(Processing, BarsAndTheirNegativeOnTheReels) {
  const fs::path shot = dir_ / "processing.png";
  // Three steps of the mode give SMPTE bars at 75 %; Negative asks again after its clip, and
  // a press on the empty reel 2 ends it.
  const std::string script = "idle\n" + ToProcessing + ColorFrameMode + ColorFrameMode + ColorFrameMode +
                             ColorFrame + Reel0 + Negative + Reel0 + Reel1 + Reel2 + "move 20 1000\nidle\n" +
                             "screenshot " + shot.string() + "\n" + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[SMPTE bars 75 %]\tColorFrameMode(3)\n"), std::string::npos) << log;
  // The negative's front pick finds the one-frame bars clip at the start of reel 0.
  const size_t negative = log.find("\t[Negative]\tNegative\n");
  ASSERT_NE(negative, std::string::npos) << log;
  EXPECT_NE(log.find("\t\t\t\"\" (Frames=1 Frame=0 Clip=0)\n", negative), std::string::npos) << log;
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(ReadPngRgba(shot.string(), &rgba, &w, &h));
  EXPECT_EQ(w, 1280);
}

// The Effects and Format menus are reached from the Desktop menu and lead back to it.
TEST_F(Processing, EffectsAndFormatMenus) {
  const fs::path effects = dir_ / "effects.png", format = dir_ / "format.png";
  const std::string toDesktop = Click(1160, 40) + Click(940, 40), back = Click(1160, 37);
  const std::string script = "idle\n" + toDesktop + Click(135, 197) + "move 20 1000\nidle\nscreenshot " +
                             effects.string() + "\n" + back + Click(335, 197) + "move 20 1000\nidle\nscreenshot " +
                             format.string() + "\n" + back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  for (const char* menu : {"\tEffects\n", "\tFormat\n"}) EXPECT_NE(log.find(menu), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(effects));
  EXPECT_TRUE(fs::exists(format));
}

}  // namespace
