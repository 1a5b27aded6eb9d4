// The Editing menu and the soft edit in the real zelko, headless, on a volume whose recovery
// gives one clip of 50 frames: a splice of that clip with itself at its centred frame makes a
// montage of two shots on reel 1; the player opens on it, the soft edit is switched on, the
// cut is trimmed with the hot keys and the player is left; reel 1 then holds the trimmed
// montage in the spliced clip's place. The curve editors a menu's own row opens (the Editing
// menu's dissolve edit, the Timewarp menu's edit) leave that menu deaf to their viewer's keys
// and to the soft edit's.
#include <gtest/gtest.h>

#include <string>

#include "tests/program/effects_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using effects_replay::ColorFrame;
using effects_replay::ColorFrameMode;
using effects_replay::Frames3;
using effects_replay::ToEffects;
using effects_replay::ToProcessing;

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
  // Pixels that differ between two screenshots of this run; every one when they cannot be read.
  size_t Differ(const std::string& a, const std::string& b) {
    ShotPair s;
    const ::testing::AssertionResult read = ReadShotPair(dir_ / a, dir_ / b, s);
    if (!read) {
      ADD_FAILURE() << read.message();
      return size_t(-1);
    }
    size_t n = 0;
    for (size_t i = 0; i < s.before.size(); i += 4)
      n += s.before[i] != s.after[i] || s.before[i + 1] != s.after[i + 1] || s.before[i + 2] != s.after[i + 2];
    return n;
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

// Three-frame colour clips on reels 1 and 0, then back on the desktop.
const std::string ColourClips = ToProcessing + Frames3 + ColorFrameMode + ColorFrameMode + ColorFrame + Reel1 +
                                ColorFrameMode + ColorFrame + Reel0 + EditingBack;
// The soft edit's play key, then the viewer's zoom (Ctrl held, the up arrow).
const std::string EditorKeys = "key l\nidle\npress LEFTCTRLKEY\nidle\npress UPARROWKEY\nidle\n"
                               "release UPARROWKEY\nidle\nrelease LEFTCTRLKEY\nidle\n";

struct CurveEditor {
  const char* name;
  std::string toMenu;        // from the desktop to the menu the editor is opened from
  std::string editAndLeave;  // the editor opened onto reel 2, and left
  const char* left;          // the log line of the row that leaves it
};
const CurveEditor CurveEditors[] = {
    // A dissolve of reel 0 into reel 1 onto reel 2, then Dissolve edit onto reel 2, and Done.
    {"dissolve edit", ToEditing + Click(135, 225) + Reel0 + Reel1 + Reel2, Click(545, 225) + Reel2 + EditingBack,
     "\t[Done]\tDissolveEnd\n"},
    // A timewarp of reel 0 onto reel 2, then Edit onto reel 2, and Back.
    {"timewarp edit", ToEffects + Click(347, 225) + Reel0 + Reel2, Click(552, 301) + Reel2 + EditingBack,
     "\t[Back]\tTimewarpEnd\n"},
};

// The keys change nothing on the menu, before the editor is opened as after it is left: the
// viewer is not zoomed over the menu, and there is no player for the play key to run.
TEST_F(SoftEdit, TheMenuACurveEditorIsLeftForListensToNoneOfItsKeys) {
  for (const CurveEditor& e : CurveEditors) {
    SCOPED_TRACE(e.name);
    // Each editor in a directory of its own making: a fresh home and volume, no shots before.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy(fs::path(ZELKO_SOURCE_DIR) / "home", home_, fs::copy_options::recursive);
    const std::string script = "idle\n" + ColourClips + e.toMenu + Shot("before.png") + EditorKeys +
                               Shot("before_keys.png") + e.editAndLeave + Shot("after.png") + EditorKeys +
                               Shot("after_keys.png") + ExitHotKey;
    const Outcome run = Start({}, script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(Log().find(e.left), std::string::npos) << Log();
    EXPECT_EQ(Differ("before.png", "before_keys.png"), 0u);
    EXPECT_EQ(Differ("after.png", "after_keys.png"), 0u);
  }
}

}  // namespace
