// The Editing menu and the soft edit in the real zelko, headless, on a volume whose recovery
// gives one clip of 50 frames: a splice of that clip with itself at its centred frame makes a
// montage of two shots on reel 1; the player opens on it, the soft edit is switched on, the
// cut is trimmed with the hot keys and the player is left; reel 1 then holds the trimmed
// montage in the spliced clip's place.
#include <gtest/gtest.h>

#include <string>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

// Places by their buttons' centres: default.shell and default.desktop to the desktop, the
// Editing menu (default.editing), the player of reel 1 and its soft-edit button and exit
// (default.play), and reels 0 to 2 of the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40);
const std::string RecoverAllFrames = Click(1175, 237) + Click(1175, 237) + Click(975, 237) + Click(640, 875);
const std::string ToEditing = Click(735, 197), Splice = Click(750, 263), EditingBack = Click(1160, 37);
const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675), Reel2 = Click(640, 475);
const std::string PlayerOfReel1 = Click(1005, 581), SoftEditOn = Click(960, 37), ClosePlayer = Click(1175, 37);
const std::string GotoPick = Click(975, 197);

class SoftEdit : public ProgramRun {
 protected:
  void SmallVolume() {
    const auto cfg = home_ / "cfg/default.cfg";
    std::string text = ReadFile(cfg);
    const std::string from = "ZevezAzave ~/volume/zelko0, Main, 4096";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "ZevezAzave ~/volume/zelko0, Main, 61");
    WriteFile(cfg, text);
  }
  std::string Shot(const std::string& name) {
    return "move 20 1000\nidle\nscreenshot " + (dir_ / name).string() + "\n";
  }
};

TEST_F(SoftEdit, TrimsASplicedMontageWithHotKeysAndLeavesItInPlace) {
  SmallVolume();
  // The splice asks again after its result; a pick on the empty reel 2 ends it.
  const std::string script = "idle\n" + ToDesktop + RecoverAllFrames + ToEditing + Shot("editing.png") + Splice +
                             Reel0 + Reel0 + Reel1 + Reel2 + EditingBack + PlayerOfReel1 + SoftEditOn +
                             Shot("softedit.png") + "key OOOi\nidle\n" + Shot("trimmed.png") + ClosePlayer +
                             GotoPick + Reel1 + Reel2 + Shot("desktop.png") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  // The splice of the 50-frame clip at its frame 0 with itself from frame 0: one frame, a cut,
  // then 50 frames, made on reel 1 and centred just after the cut.
  const size_t splice = log.find("\t[Splice]\tSplice\n");
  ASSERT_NE(splice, std::string::npos) << log;
  EXPECT_NE(log.find("\t\t\t\"\" (Frames=50 Frame=0 Clip=0)\n", splice), std::string::npos) << log;
  EXPECT_NE(log.find("[Soft edit]\tSoftEditButtonOn(ON)"), std::string::npos) << log;
  // Three frames added to the outgoing shot and one taken from the incoming one: 53 frames,
  // still the first and only clip of reel 1.
  const size_t pick = log.find("\t[Goto]\tGoto\n");
  ASSERT_NE(pick, std::string::npos) << log;
  EXPECT_NE(log.find("\t\t\t\"\" (Frames=53 Frame=", pick), std::string::npos) << log;
  EXPECT_NE(log.find(" Clip=0)\n", pick), std::string::npos) << log;
  EXPECT_EQ(log.find("\t[]\tReel(1)\n\t\t\t\"\" (Frames=51", pick), std::string::npos) << log;
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(ReadPngRgba((dir_ / "softedit.png").string(), &rgba, &w, &h));
  EXPECT_EQ(w, 1280);
}

}  // namespace
