// The disk recorder in the real zelko, headless, with a "Ddr" line naming a simulated A60 on
// a pseudo-terminal: start-up opens the recorder, the menu's rows step and locate it while
// its display polls the position, the end row closes the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ddr/a60_sim.h"
#include "tests/shell/main/program_run.h"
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
  shell.insert(shell.find(anchor), "\tLocation 1060, 70\n\tTitle Recorder\n\tChangeMenu DiskRecorder\n\n");
  WriteFile(home_ / "menu/default.shell", shell);
  {
    std::ofstream cfg(home_ / "cfg/default.cfg", std::ios::app);
    cfg << "Ddr A60, " << sim.path() << ", 0, 1, 0, 300\n";
  }
  const fs::path shot = dir_ / "recorder.png";
  std::string script = "idle\n" + Click(1160, 90) + "idle\nidle\nidle\nidle\nidle\n" + Click(744, 177) +
                       Tap(430, 127) + "key 100\\r\nidle\n";
  for (int i = 0; i < 8; ++i) script += "idle\n";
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
  // The end row loops off and stops in one message and closes the line.
  const Bytes end = {0x09, 0x58, 0, 0, 0, 0x10, 0, 0, 0};
  EXPECT_EQ(messages.back(), end);
  EXPECT_TRUE(sim.hungUp());
  EXPECT_EQ(run.out.find("** framing error"), std::string::npos);
  EXPECT_EQ(run.out.find("** no reply"), std::string::npos);

  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba(shot.string(), &rgba, &w, &h));
  EXPECT_EQ(w, 1280);
}

}  // namespace
