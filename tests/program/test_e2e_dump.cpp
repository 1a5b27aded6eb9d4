// The video dump menu in the real zelko: reached from Menu files, it shows the dump's rows
// around the frame area; without a Galileo board the dump rows stay inactive and the back
// row returns to Main.
#include <gtest/gtest.h>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

class DumpMenu : public ProgramRun {};

TEST_F(DumpMenu, ShowsTheDumpRowsAndGoesBack) {
  const fs::path files = dir_ / "files.png", shot = dir_ / "dump.png", back = dir_ / "back.png";
  const std::string script = "idle\n" + Click(1160, 40) + "move 20 1000\nidle\nscreenshot " + files.string() +
                             "\nidle\n" + Click(940, 240) + "move 20 1000\nidle\nscreenshot " + shot.string() +
                             "\nidle\n" + Click(1160, 40) + "move 20 1000\nidle\nscreenshot " + back.string() +
                             "\nidle\n" + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(fs::exists(shot)) << run.err;
  ASSERT_TRUE(fs::exists(back)) << run.err;
  EXPECT_TRUE(ReadFile(files) != ReadFile(shot)) << "the dump menu is a screen of its own";
  EXPECT_TRUE(ReadFile(shot) != ReadFile(back)) << "Back leaves it";
  const std::string log = Log();
  EXPECT_EQ(log.find("DumpClipOut("), std::string::npos) << "the inactive dump rows do nothing: " << log;
}

}  // namespace
