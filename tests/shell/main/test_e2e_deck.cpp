// The deck menu in the real zelko, headless, with a "Vtr" line naming the simulated 9-pin
// deck on a pseudo-terminal and the first video board: the desktop's capture button picks the
// destination and enters the menu, whose picture area and readout show, and its end row
// leaves it.
#include <gtest/gtest.h>

#include <string>

#include "tests/shell/main/program_run.h"
#include "tests/vtr/sony_deck.h"

namespace {

namespace fs = std::filesystem;

class DeckProgram : public ProgramRun {};

TEST_F(DeckProgram, TheDesktopEntersTheDeckMenuAndItsEndLeavesIt) {
  SimSonyDeck deck(0);
  ASSERT_FALSE(deck.path().empty());
  deck.setPosition(1, 0, 0, 0);
  {
    std::ofstream cfg(home_ / "cfg/default.cfg", std::ios::app);
    cfg << "Video SIRIUS, SMPTEYUV, 0\n";
    cfg << "Vtr SONY, Studio deck, SMPTEYUV, HOUSE, SMPTEYUV, HOUSE, " << deck.path()
        << ", AUTO, 0, 0, 25, 2, 0, 0\n";
  }
  const fs::path shot = dir_ / "deck.png";
  // The desktop, "Capture from deck", then a place on the first reel for the destination.
  std::string script = "idle\n" + Click(1160, 40) + Click(940, 40) + Click(535, 157) + Click(640, 875);
  for (int i = 0; i < 10; ++i) script += "idle\n";
  script += "move 20 1000\nidle\nscreenshot " + shot.string() + "\n" + Click(1160, 40) + "idle\n" + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("VtrInputSelect"), std::string::npos) << log;
  EXPECT_NE(log.find("VtrEnd"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(shot));
  // The deck was spoken to: its status and timecode were asked for.
  bool asked = false;
  for (const auto& m : deck.commands())
    if (m.size() >= 2 && m[0] == 0x61 && m[1] == 0x0C) asked = true;
  EXPECT_TRUE(asked);
}

}  // namespace
