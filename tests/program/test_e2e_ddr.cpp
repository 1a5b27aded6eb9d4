// The disk recorder in the real zelko, headless, with a "Ddr" line naming a simulated A60 on
// a pseudo-terminal: start-up opens the recorder, the menu's rows step and locate it while
// its display polls the position, the end row closes the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ddr/a60_sim.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

namespace fs = std::filesystem;

// A press and release on a numeric field: the field polls the pen until it is released, so
// the pen stays still for a few polls instead of an "idle" line.
std::string Tap(int x, int y) {
  const std::string at = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  std::string s = at + "press LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) s += at;
  return s + "release LEFTMOUSE\nidle\n";
}

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> withOpcode(const std::vector<Bytes>& messages, uint8_t op) {
  std::vector<Bytes> out;
  for (const Bytes& m : messages)
    if (m.size() >= 5 && m[1] == op) out.push_back(m);
  return out;
}

class DdrProgram : public ProgramRun {};

TEST_F(DdrProgram, StartUpOpensTheRecorderAndTheMenuDrivesIt) {
  SimA60 sim;
  ASSERT_FALSE(sim.path().empty());
  sim.setFields(2 * 57);
  sim.releaseLine();
  // Main gets a button into the recorder's menu, the video board being absent.
  std::string shell = ReadFile(home_ / "menu/default.shell");
  const std::string anchor = "\tLocation 840, 20\n";
  ASSERT_NE(shell.find(anchor), std::string::npos);
  shell.insert(shell.find(anchor), "\tLocation 1060, 70\n\tTitle Recorder\n\tPushMenu DiskRecorder\n\tBox\n\n");
  WriteFile(home_ / "menu/default.shell", shell);
  {
    std::ofstream cfg(home_ / "cfg/default.cfg", std::ios::app);
    cfg << "Ddr A60, " << sim.path() << ", 0, 1, 0, 300\n";
  }
  const fs::path shot = dir_ / "recorder.png", popup = dir_ / "popup.png", before = dir_ / "before.png";
  std::string script = "idle\n" + Click(1160, 90) + "idle\nidle\nidle\nidle\nidle\n" + Click(744, 177) +
                       Tap(430, 127) + "key 100\\r\nidle\n";
  for (int i = 0; i < 8; ++i) script += "idle\n";
  // A shuttle across the picture: a quarter of the video width to the right, held, then
  // back to the press point, then released.
  script += "screenshot " + before.string() + "\nmove 640 500\npress LEFTMOUSE\n";
  for (int i = 0; i < 30; ++i) script += "move 820 500\n";
  for (int i = 0; i < 30; ++i) script += "move 640 500\n";
  script += "release LEFTMOUSE\nidle\nidle\n";
  // The recorder pop-up, shown while it is held open.
  script += "move 640 897\npress LEFTMOUSE\nidle\nmove 640 899\nidle\nscreenshot " + popup.string() +
            "\nmove 640 897\nidle\nrelease LEFTMOUSE\nidle\n";
  script += "move 20 1000\nidle\nscreenshot " + shot.string() + "\n" + Click(1160, 40) + "idle\n" + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("DDR        : A60 on " + sim.path() + " delay 0 Version 1 Speed 0 Frames 300\n"),
            std::string::npos)
      << run.out;
  const std::vector<Bytes> messages = sim.messages();
  ASSERT_FALSE(messages.empty());
  // The step: a stop and a step of two fields in one message; the locate to frame 100.
  const Bytes step = {0x09, 0x10, 0, 0, 0, 0x92, 0x02, 0, 0};
  const Bytes locate = {0x05, 0x12, 0xC8, 0, 0};
  EXPECT_EQ(std::count(messages.begin(), messages.end(), step), 1);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), locate), 1);
  // The display polls the position while it is up; the simulator stood at field 114, then
  // stepped and located.
  EXPECT_GE(withOpcode(messages, 0x00).size(), 2u);
  EXPECT_EQ(sim.fields(), 200);
  // The shuttle: normal play, one command while the pen is held, then the stop at the
  // press point and the stops on release.
  const std::vector<Bytes> plays = withOpcode(messages, 0x17);
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0], (Bytes{0x05, 0x17, 0xE8, 0x03, 0x00}));
  EXPECT_EQ(plays[1], (Bytes{0x05, 0x17, 0x00, 0x00, 0x00}));
  const auto stopped = std::find(messages.begin(), messages.end(), plays[1]);
  EXPECT_GE(std::count(stopped, messages.end(), Bytes{0x05, 0x10, 0, 0, 0}), 4);
  // The end row loops off and stops in one message and closes the line.
  const Bytes end = {0x09, 0x58, 0, 0, 0, 0x10, 0, 0, 0};
  EXPECT_EQ(messages.back(), end);
  EXPECT_TRUE(sim.hungUp());
  EXPECT_EQ(run.out.find("** framing error"), std::string::npos);
  EXPECT_EQ(run.out.find("** no reply"), std::string::npos);

  // The pop-up lists the recorder and "No DDR selected" above its item; releasing on the
  // item keeps the selection; the end row returns to Main.
  const std::string log = Log();
  EXPECT_NE(log.find("\t[DDR: " + sim.path() + "]\tDiskRecorderName(0)\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("No previous menu"), std::string::npos) << log;
  std::vector<uint8_t> open, closed, start;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba(before.string(), &start, &w, &h));
  ASSERT_TRUE(ReadPngRgba(popup.string(), &open, &w, &h));
  ASSERT_TRUE(ReadPngRgba(shot.string(), &closed, &w, &h));
  ASSERT_EQ(w, 1280);
  size_t differ = 0, picture = 0;
  for (int y = h - 950; y < h - 916; ++y)
    for (int x = 280; x < 1000; ++x) {
      const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
      differ += open[i] != closed[i] || open[i + 1] != closed[i + 1] || open[i + 2] != closed[i + 2];
    }
  for (int y = h - 700; y < h - 300; ++y)
    for (int x = 400; x < 900; ++x) {
      const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
      picture += start[i] != closed[i] || start[i + 1] != closed[i + 1] || start[i + 2] != closed[i + 2];
    }
  EXPECT_GT(differ, 300u) << "the pop-up list above the recorder item";
  EXPECT_EQ(picture, 0u) << "the picture's item is drawn released after the shuttle";
}

}  // namespace

namespace {

// A recorder line that cannot be opened is reported; the program starts without it.
TEST_F(DdrProgram, ARecorderThatCannotBeOpenedIsReportedAndStartUpGoesOn) {
  {
    std::ofstream cfg(home_ / "cfg/default.cfg", std::ios::app);
    cfg << "Ddr A60, /nonexistent/ttyd7, 0, 1, 0, 300\n";
  }
  Outcome run = Start({}, "idle\n" + ExitHotKey);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(Log().find("UNIX : No such file or directory. /nonexistent/ttyd7\n"), std::string::npos) << Log();
  // The modules after the recorders were set up (the processors are counted later).
  EXPECT_NE(run.out.find("PROCESSORS : "), std::string::npos) << run.out;
}

}  // namespace

namespace {

// The video dump page offers the recorder once the video board has enabled the recorder
// menus: its button opens the recorder's page. Without the board the button is not live and
// the page stays.
TEST_F(DdrProgram, TheVideoDumpPageOpensTheRecorderOnceTheBoardEnablesIt) {
  const struct Case {
    const char* name;
    bool board;
  } cases[] = {{"board", true}, {"noboard", false}};
  const std::string cfg = ReadFile(home_ / "cfg/default.cfg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimA60 sim;
    ASSERT_FALSE(sim.path().empty());
    sim.setFields(2 * 57);
    sim.releaseLine();
    fs::remove(home_ / ".log");
    WriteFile(home_ / "cfg/default.cfg", cfg + (c.board ? "Video GALILEO, PARALLEL1, 0\n" : "") + "Ddr A60, " +
                                             sim.path() + ", 0, 1, 0, 300\n");
    const fs::path shot = dir_ / (std::string(c.name) + ".png");
    // Main > Menu files > Video dump > Disk recorder.
    const std::string script = "idle\n" + Click(1160, 40) + Click(940, 290) + Click(1040, 180) + "idle\nidle\n" +
                               "screenshot " + shot.string() + "\n" + ExitHotKey;
    Outcome run = Start({}, script);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Log().find("\t[Disk recorder]\tDiskRecorder\n") != std::string::npos, c.board) << Log();
    // The recorder's page shows its black picture across the middle of the screen, where the
    // video dump page shows its own background.
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPngRgba(shot.string(), &px, &w, &h));
    ASSERT_EQ(w, 1280);
    size_t black = 0, all = 0;
    for (int y = h - 700; y < h - 400; ++y)
      for (int x = 300; x < 980; ++x, ++all) {
        const size_t k = (size_t(y) * size_t(w) + size_t(x)) * 4;
        black += px[k] == 0 && px[k + 1] == 0 && px[k + 2] == 0;
      }
    if (c.board) {
      EXPECT_GT(black, all * 9 / 10) << "the recorder's page is not up";
    } else {
      EXPECT_LT(black, all / 10) << "the recorder's page opened without the board";
    }
  }
}

}  // namespace
