// The deck menu in the real zelko, headless, with a "Vtr" line naming the simulated 9-pin
// deck on a pseudo-terminal and the first video board: the desktop's capture button picks the
// destination and enters the menu, whose picture area and readout show, and its end row
// leaves it; entered for the output of a clip of the desktop, its output button lays the clip
// on tape through the insert edit, and the live video and the readout show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program/program_run.h"
#include "tests/support/png.h"
#include "platform/vl/vl.h"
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

// A colour-bar picture for the board's input.
void Bars(const fs::path& ppm, int w, int h) {
  std::ofstream f(ppm, std::ios::binary);
  f << "P6\n" << w << " " << h << "\n255\n";
  static const uint8_t bars[7][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                     {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.write(reinterpret_cast<const char*>(bars[x * 7 / w]), 3);
}

// A tap on screen pixel (x, y): the pointer read that takes in the press (its position
// first, then the buttons) takes in the release too, as a quick click of a user's pen, so
// that a row which watches the pen while it runs does not see it still down. A click that
// holds the pen until the program is idle stops such a row.
std::string Tap(int x, int y) {
  const std::string at = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  return at + "press LEFTMOUSE\n" + at + at + "release LEFTMOUSE\nidle\n";
}

TEST_F(DeckProgram, TheOutputButtonLaysTheFrontClipOnTapeAndTheLiveVideoShows) {
  SimSonyDeck deck(1);
  ASSERT_FALSE(deck.path().empty());
  deck.setPosition(1, 0, 0, 0);
  {
    const auto cfg = home_ / "cfg/default.cfg";
    std::string text = ReadFile(cfg);
    // 61 MB hold the 10 data frames and 50 picture frames: recovering every frame gives a
    // clip of 50 frames.
    const std::string from = "ZevezAzave ~/volume/zelko0, Main, 4096";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "ZevezAzave ~/volume/zelko0, Main, 61");
    // The screen runs at the video frame rate, so that each retrace sends one frame.
    text += "Video SIRIUS, SMPTEYUV, 0\nHiRes 30HZF\n";
    text += "Vtr SONY, Studio deck, SMPTEYUV, HOUSE, SMPTEYUV, HOUSE, " + deck.path() +
            ", AUTO, 0, 0, 25, 2, 0, 0\n";
    WriteFile(cfg, text);
  }
  // The deck's picture reaches the board as colour bars. The board's retrace counter moves
  // only as the program waits for it, whatever time its frames take, and the deck's tape
  // moves by that counter: every run lays the clip down the same way.
  Bars(dir_ / "bars.ppm", 720, 486);
  const fs::path retraces = dir_ / "retraces";
  vl::sim::SteppedCounter counter(retraces.string());
  ASSERT_TRUE(counter.ok());
  deck.setClock([&counter] { return counter.periods(); });
  WriteFile(dir_ / "board", "frame " + (dir_ / "bars.ppm").string() + "\nstepped " + retraces.string() + "\n");
  setenv("ZELKO_VIDEO_BOARD", (dir_ / "board").c_str(), 1);
  setenv("ZELKO_SETMON_STATE", (dir_ / "setmon.state").c_str(), 1);
  const fs::path cued = dir_ / "cued.png", output = dir_ / "output.png";
  // The desktop, a clip of every frame, "Output to deck" with that clip as the front clip.
  // In the deck menu: play in takes the deck's timecode (play out follows by the clip's
  // count), then the output button: the deck is cued to the in point less its pre-roll, the
  // edit rolls and the clip goes out a frame a retrace.
  std::string script = "idle\n" + Click(1160, 40) + Click(940, 40) + Click(1175, 237) + Click(1175, 237) +
                       Click(975, 237) + Click(640, 875) + Click(735, 157) + Click(640, 875);
  for (int i = 0; i < 5; ++i) script += "idle\n";
  script += Click(1170, 817);
  for (int i = 0; i < 5; ++i) script += "idle\n";
  script += "move 20 1000\nidle\nscreenshot " + cued.string() + "\n" + Tap(952, 127);
  for (int i = 0; i < 10; ++i) script += "idle\n";
  script += "move 20 1000\nidle\nscreenshot " + output.string() + "\n" + Click(1160, 40) + "idle\n" + ExitHotKey;
  const Outcome run = Start({}, script);
  unsetenv("ZELKO_VIDEO_BOARD");
  unsetenv("ZELKO_SETMON_STATE");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("VtrOutputSelect"), std::string::npos) << log;
  EXPECT_NE(log.find("VtrPlayInEntry"), std::string::npos) << log;
  EXPECT_NE(log.find("VtrOutputEdit"), std::string::npos) << log;
  ASSERT_TRUE(fs::exists(cued));
  ASSERT_TRUE(fs::exists(output));
  // One pre-roll, at the in point the row took, 01:00:00:00 (30 frames a second), rolled into
  // one edit with no frame late; done, the deck is parked one frame before play out.
  EXPECT_EQ(log.find("Edit aborted"), std::string::npos) << log;
  EXPECT_EQ(deck.cueIns(), std::vector<int64_t>{108000}) << log;
  EXPECT_EQ(deck.autoEdits(), 1) << log;
  EXPECT_EQ(deck.position(), 108000 + 49) << log;
  EXPECT_GT(counter.periods(), 50) << "the program stepped the counter";
  // The live video area shows the deck's picture: the bars, white at the left, blue at the
  // right (rows from the top of the picture).
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba(output.string(), &px, &w, &h));
  auto at = [&](int x, int y) { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; };
  EXPECT_GT(at(320, 400)[0], 150);
  EXPECT_GT(at(320, 400)[2], 150);
  EXPECT_LT(at(980, 400)[0], 60);
  EXPECT_GT(at(980, 400)[2], 150);
}

}  // namespace
