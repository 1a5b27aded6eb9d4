// The EDL menu in the real zelko, headless, on a volume whose recovery gives one clip of 50
// frames: an EDL of two events whose sources lie in that clip is loaded from the Editing
// menu, the destination reel is chosen, and the list is assembled; the destination reel's
// last clip is the assembled one, named after the EDL, starting at its record in and as long
// as its record.
#include <gtest/gtest.h>

#include <string>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

// Places by their buttons' centres: default.shell and default.desktop to the desktop, the
// Editing menu (default.editing), the EDL menu and its file list and the capture menu
// (default.edl), and reels 0 and 1 of the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40);
const std::string RecoverAllFrames = Click(1175, 237) + Click(1175, 237) + Click(975, 237) + Click(640, 875);
const std::string ToEditing = Click(735, 197), ToEdl = Click(955, 111);
const std::string LoadFirstFile = Click(1120, 897) + Click(1075, 535) + Click(1175, 37);
const std::string CaptureMenu = Click(1120, 117), Assemble = Click(340, 301);
const std::string Reel1 = Click(640, 675), Back = Click(1160, 37), EditingBack = Click(1160, 37);
const std::string TimecodeLabels = Click(975, 77) + Click(975, 77) + Click(975, 77), GotoPick = Click(975, 197);

class EdlMenu : public ProgramRun {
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

TEST_F(EdlMenu, AssemblesAListWhoseSourcesAreOnTheDesktop) {
  SmallVolume();
  WriteFile(home_ / "edl/assembly.edl",
            "TITLE: ASSEMBLY\n\n"
            "001  001      V     C        00:00:00:00 00:00:00:10 01:00:00:00 01:00:00:10\n"
            "002  002      V     C        00:00:01:00 00:00:01:15 01:00:00:10 01:00:00:25\n");
  const std::string script = "idle\n" + ToDesktop + RecoverAllFrames + ToEditing + ToEdl + Click(1120, 897) + Click(1075, 500) + Shot("browse.png") + Click(1175, 37) +
                             Shot("edl.png") + CaptureMenu + Shot("prompt.png") + Reel1 + Shot("capture.png") + Assemble + Reel1 +
                             Shot("assembled.png") + Back + EditingBack + TimecodeLabels + GotoPick + Reel1 +
                             Shot("desktop.png") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  const size_t assemble = log.find("EDLAssemble");
  ASSERT_NE(assemble, std::string::npos) << log;
  // The pick after the assembly lands on reel 1's centred clip, the last one: the assembly,
  // named after the EDL and as long as its record.
  const size_t pick = log.find("\t[Goto]\tGoto\n", assemble);
  ASSERT_NE(pick, std::string::npos) << log;
  EXPECT_NE(log.find("\"assembly\" (Frames=25 ", pick), std::string::npos) << log;
  // The capture asks for its destination reel in the menu it goes back to, and the capture
  // menu opened by the pick starts with an empty box.
  EXPECT_GT(MessageLetters(dir_ / "prompt.png"), 100u);
  EXPECT_EQ(MessageLetters(dir_ / "capture.png"), 0u);
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(ReadPngRgba((dir_ / "edl.png").string(), &rgba, &w, &h));
  EXPECT_EQ(w, 1280);
}

// A dissolve event reads its two sources through whole frame-store blocks: a 720 x 486
// frame is not a whole number of blocks, so a frame-sized buffer would be overrun and the
// program killed. The recovery holds every frame of the volume, so the dissolve's first new
// frame finds the store full: the assembly stops with that message and the program goes on.
TEST_F(EdlMenu, AssemblingADissolveReadsItsSourcesAndGoesOn) {
  SmallVolume();
  WriteFile(home_ / "edl/assembly.edl",
            "TITLE: ASSEMBLY\n\n"
            "001  001      V     C        00:00:00:00 00:00:00:10 01:00:00:00 01:00:00:10\n"
            "002  001      V     C        00:00:00:10 00:00:00:10 01:00:00:10 01:00:00:10\n"
            "002  001      V     D    005 00:00:01:00 00:00:01:15 01:00:00:10 01:00:00:25\n");
  const std::string script = "idle\n" + ToDesktop + RecoverAllFrames + ToEditing + ToEdl + Click(1120, 897) +
                             Click(1075, 500) + Click(1175, 37) + CaptureMenu + Reel1 + Assemble + Reel1 + Back +
                             EditingBack + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  const size_t assemble = log.find("EDLAssemble");
  ASSERT_NE(assemble, std::string::npos) << log;
  EXPECT_NE(log.find("\t[Back]\tEDLVtrUnInit\n", assemble), std::string::npos) << log;
}

// Auto-Capture is a click on "Capture": its press is still held when the capture starts, and
// with a mouse a held button is a stop. Every source is on the desktop, so the capture walks
// the whole list without a deck.
TEST_F(EdlMenu, TheClickOnCaptureDoesNotStopIt) {
  SmallVolume();
  WriteFile(home_ / "edl/assembly.edl",
            "TITLE: ASSEMBLY\n\n"
            "001  001      V     C        00:00:00:00 00:00:00:10 01:00:00:00 01:00:00:10\n"
            "002  002      V     C        00:00:01:00 00:00:01:15 01:00:00:10 01:00:00:25\n");
  const std::string script = "idle\n" + ToDesktop + RecoverAllFrames + ToEditing + ToEdl + Click(1120, 897) +
                             Click(1075, 500) + Click(1175, 37) + CaptureMenu + Reel1 + Click(135, 301) + Back +
                             EditingBack + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  const size_t capture = log.find("EDLCapture");
  ASSERT_NE(capture, std::string::npos) << log;
  // An interrupt raises its error, which the log holds.
  EXPECT_EQ(log.find("Interrupted", capture), std::string::npos) << log;
}

}  // namespace
