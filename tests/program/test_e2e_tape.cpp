// The Tape menu in the real zelko: reached from Menu files, it shows the configured tapes
// and the current one's settings.
#include <gtest/gtest.h>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

class TapeMenu : public ProgramRun {};

TEST_F(TapeMenu, ShowsTheConfiguredTapeAndItsSettings) {
  std::ofstream(home_ / "cfg/default.cfg", std::ios::app)
      << "Tape ZELKO, Frames file, " << (dir_ / "frames.tape").string() << ", 65536\n"
      << "Tape tar, Archive drive, /dev/nst0, 131072\n";
  const fs::path files = dir_ / "files.png", shot = dir_ / "tape.png";
  const std::string script = "idle\n" + Click(1160, 40) + "move 20 1000\nidle\nscreenshot " + files.string() +
                             "\nidle\n" + Click(940, 100) + "move 20 1000\nidle\nscreenshot " + shot.string() +
                             "\nidle\n" + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("TAPE       : Format ZELKO Device " + (dir_ / "frames.tape").string() +
                         " Block Size 65536\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("TAPE       : Format TAR Device /dev/nst0 Block Size 131072\n"), std::string::npos);
  ASSERT_TRUE(fs::exists(files)) << run.err;
  ASSERT_TRUE(fs::exists(shot)) << run.err;
  // The Tape menu is another screen than Menu files: the pick of its button changed it.
  EXPECT_NE(ReadFile(files), ReadFile(shot));
}

}  // namespace
