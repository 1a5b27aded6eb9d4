// The Accom recorder in the real zelko, headless, with a "Ddr" line naming the simulated
// panel on a pseudo-terminal through a "/dev/tty" name: start-up opens the line, the menu's
// transport rows and frame field press the panel's keys, the end row closes the line.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "tests/ddr/accom_sim.h"
#include "tests/program/program_run.h"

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

class DdrAccomProgram : public ProgramRun {};

TEST_F(DdrAccomProgram, TheMenuDrivesTheAccomPanel) {
  SimAccom sim;
  ASSERT_FALSE(sim.path().empty());
  sim.releaseLine();
  // A short name, so that the recorder's line shows it whole.
  char lineDir[] = "/tmp/zacXXXXXX";
  ASSERT_NE(mkdtemp(lineDir), nullptr);
  const fs::path port = fs::path(lineDir) / "dev/ttyd2";
  fs::create_directories(port.parent_path());
  fs::create_symlink(sim.path(), port);
  // Main gets a button into the recorder's menu, the video board being absent.
  std::string shell = ReadFile(home_ / "menu/default.shell");
  const std::string anchor = "\tLocation 840, 20\n";
  ASSERT_NE(shell.find(anchor), std::string::npos);
  shell.insert(shell.find(anchor), "\tLocation 1060, 70\n\tTitle Recorder\n\tPushMenu DiskRecorder\n\tBox\n\n");
  WriteFile(home_ / "menu/default.shell", shell);
  {
    std::ofstream cfg(home_ / "cfg/default.cfg", std::ios::app);
    cfg << "Ddr ACCOM, " << port.string() << ", 0, 1, 0, 300\n";
  }
  const fs::path shot = dir_ / "accom.png";
  std::string script = "idle\n" + Click(1160, 90) + "idle\nidle\nidle\n";
  script += Click(640, 177) + "idle\n";
  script += Click(848, 177) + "idle\n";
  script += Click(744, 177) + "idle\n";
  script += Click(536, 177) + "idle\n";
  script += Tap(430, 127) + "key 100\\r\nidle\nidle\nidle\n";
  script += "move 20 1000\nidle\nscreenshot " + shot.string() + "\n" + Click(1160, 40) + "idle\n" + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("DDR        : ACCOM on " + port.string() + " delay 0 Version 1 Speed 0 Frames 300\n"),
            std::string::npos)
      << run.out;
  // The program has ended: once the sim has seen the line close, it has every key.
  ASSERT_TRUE(sim.waitHangUp());
  // The stop row stops, and stops again as it sets up the record window; then play, a step
  // forward, a step back, the frame typed and the go-to key; the end row stops once more.
  // The panel cannot report its position, so the display's polling presses nothing.
  EXPECT_EQ(sim.keyText(), "K1F U1F K1F U1F K20 U20 K16 U16 K14 U14 K30 K34 K34 K27 U27 K1F U1F");
  EXPECT_EQ(sim.stray(), 0) << sim.bytes();
  // The end row closes the line.
  EXPECT_TRUE(sim.hungUp());
  EXPECT_TRUE(fs::exists(shot));
  fs::remove_all(lineDir);
}

}  // namespace
