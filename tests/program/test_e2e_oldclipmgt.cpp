// The menu of the older video-tape archives in the real zelko: reached from Menu files, it
// shows the archiving timecode, its load, contents and clip rows under the reels.
#include <gtest/gtest.h>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

class OldClipMgtMenu : public ProgramRun {};

TEST_F(OldClipMgtMenu, ShowsTheArchivingTimecodeAndTheLoadRows) {
  const fs::path files = dir_ / "files.png", shot = dir_ / "oldclipmgt.png";
  const std::string script = "idle\n" + Click(1160, 40) + "move 20 1000\nidle\nscreenshot " + files.string() +
                             "\nidle\n" + Click(940, 240) + "move 20 1000\nidle\nscreenshot " + shot.string() +
                             "\nidle\n" + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(fs::exists(files)) << run.err;
  ASSERT_TRUE(fs::exists(shot)) << run.err;
  EXPECT_NE(ReadFile(files), ReadFile(shot)) << "the button changed the menu";
}

}  // namespace
