// The disk recorder in the real zelko, headless, with a "Ddr" line naming a simulated A66 on
// a serial line: start-up opens it with its seven commands, the menu's rows stop, play, step
// and locate it while its display asks where it stands, the end row stops it and closes the
// line. The simulator's log holds the bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ddr/a65_sim.h"
#include "tests/program/program_run.h"

namespace {

namespace fs = std::filesystem;

std::string Tap(int x, int y) {
  const std::string at = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  std::string s = at + "press LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) s += at;
  return s + "release LEFTMOUSE\nidle\n";
}

// The commands without the polls of the position, in order.
std::vector<std::string> WithoutWhere(const std::vector<std::string>& commands) {
  std::vector<std::string> out;
  for (const std::string& c : commands)
    if (c != "where") out.push_back(c);
  return out;
}

class DdrA66Program : public ProgramRun {};

TEST_F(DdrA66Program, TheMenuDrivesASerialA66) {
  SimA65 sim;
  ASSERT_FALSE(sim.path().empty());
  sim.setFrame(57);
  const std::string tty = sim.ttyPath(dir_.string());
  sim.releaseLine();
  std::string shell = ReadFile(home_ / "menu/default.shell");
  const std::string anchor = "\tLocation 840, 20\n";
  ASSERT_NE(shell.find(anchor), std::string::npos);
  shell.insert(shell.find(anchor), "\tLocation 1060, 70\n\tTitle Recorder\n\tPushMenu DiskRecorder\n\tBox\n\n");
  WriteFile(home_ / "menu/default.shell", shell);
  {
    std::ofstream cfg(home_ / "cfg/default.cfg", std::ios::app);
    cfg << "Ddr A66, " << tty << ", 0, 1.4, 0, 300\n";
  }
  const fs::path shot = dir_ / "a66.png";
  std::string script = "idle\n" + Click(1160, 90) + "idle\nidle\nidle\nidle\n";
  script += Click(640, 177);                         // Stop
  script += Click(848, 177);                         // >>: play
  script += Click(640, 177);                         // Stop
  script += Click(744, 177);                         // >: a step forward
  script += Click(536, 177);                         // <: a step back
  script += Tap(430, 127) + "key 100\\r\nidle\n";  // the frame field: locate to 100
  for (int i = 0; i < 12; ++i) script += "idle\n";
  script += "move 20 1000\nidle\nscreenshot " + shot.string() + "\n" + Click(1160, 40) + "idle\n" + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("DDR        : A66 on " + tty + " delay 0 Version 1.4 Speed 0 Frames 300\n"), std::string::npos)
      << run.out;
  const std::string bytes = sim.bytes();
  SCOPED_TRACE(bytes);
  // The opening, in its bytes.
  EXPECT_EQ(bytes.rfind("\r\r\r\rdisp frame\rgoto 0\rmode frame\rinput disk\rinterp 0\runfreeze\r", 0), 0u);
  const std::vector<std::string> all = sim.commands();
  const std::vector<std::string> commands = WithoutWhere(all);
  // The rows' commands follow the opening in order; frames cross as they are (version 1.4).
  const std::vector<std::string> rows = {"stop", "play 1", "stop", "jog 1", "jog -1", "goto 100"};
  auto at = commands.begin();
  for (const std::string& r : rows) {
    at = std::find(at, commands.end(), r);
    ASSERT_NE(at, commands.end()) << r;
    ++at;
  }
  // The display asked where the recorder stands, and showed it.
  EXPECT_GE(std::count(all.begin(), all.end(), "where"), 2);
  EXPECT_EQ(sim.frame(), 100);
  // The end row stops the recorder last and closes the line.
  EXPECT_EQ(commands.back(), "stop");
  EXPECT_TRUE(sim.hungUp());
  const std::string log = Log();
  EXPECT_NE(log.find("\t[>]\tDiskRecorderStepForward\n"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(shot));
}

}  // namespace
