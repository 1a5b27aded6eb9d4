// The colour module in the real zelko: two three-frame clips made in the Processing menu are
// entered as front and back (select mode "front, back") from the Effects menu; the page,
// showing the corrected result, matches a golden picture, and Process writes all three
// frames into a clip on the destination reel. A second run samples a pixel, drags the
// master gain, shows the balance, levels and curves panels with the sample's marks, saves
// the setup from the file browser and processes the last two frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "colour/corr.h"
#include "colour/corrFile.h"
#include "tests/program/effects_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace effects_replay;

// Places by the buttons' centres in default.colour and the processing page.
const std::string FrontAndBack = Click(955, 225), Colour = Click(955, 263);

// The Process button, the pen then polled `polls` times.
std::string Process(int polls) { return ProcessAt(1175, 207, polls); }

class ColourMenu : public ProgramRun {};

// The width and height of the coloured pixels (channels spread by more than 64) in the colour
// menu's hue-shift corner, below the Reset basics row (x 10 to 269, y 330 to 479, counted from
// the bottom left): the extent of the hue-shift disc.
std::pair<int, int> HueShiftExtent(const fs::path& shot) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!ReadPngRgba(shot.string(), &px, &w, &h) || w != 1280 || h != 1024) {
    ADD_FAILURE() << shot << " is no 1280 x 1024 screenshot";
    return {0, 0};
  }
  int x0 = w, x1 = -1, y0 = h, y1 = -1;
  for (int y = 330; y < 480; ++y)
    for (int x = 10; x < 270; ++x) {
      const uint8_t* p = &px[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
      if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) <= 64) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  return {x1 - x0 + 1, y1 - y0 + 1};
}

TEST_F(ColourMenu, TwoClipsInFrontAndBackModeProcessIntoAThreeFrameClip) {
  const fs::path page = dir_ / "colour.png";
  const std::string clips =
      ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0 + ColorFrameMode + ColorFrame + Reel1;
  const std::string script = "idle\n" + clips + Back + ToEffects + FrontAndBack + Colour + Reel0 + Reel1 + Reel2 +
                             "move 20 1000\nidle\nscreenshot " + page.string() + "\n" + Process(6) + Back +
                             Colour + Reel2 + Reel2 + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tColourSelectMode"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Process]\tColourProcess\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Done]\tColourEnd\n"), std::string::npos) << log;
  // The result, picked as the next front, holds the three frames processed.
  EXPECT_NE(log.find("(Frames=3 Frame=0"), std::string::npos) << log;

  // The hue-shift disc is round: as wide as it is high.
  const auto [discW, discH] = HueShiftExtent(page);
  EXPECT_GT(discH, 80) << "no hue-shift disc";
  EXPECT_LE(std::abs(discW - discH), 1) << "the hue-shift disc is " << discW << " x " << discH;

  const size_t differ = GoldenDiffer(page, "colour_page.png");
  EXPECT_LT(differ, size_t(1280 * 1024 / 1000)) << differ << " pixels differ";
}

// Places of the page's panel buttons and the front swatch (default.colour). The loops that
// sample and drag poll the pen: no "idle" while it is held, and each place is held over a
// few polls.
const std::string Balance = Click(525, 127), Levels = Click(640, 127), Curves = Click(755, 127);
const std::string SampleFront = Click(140, 940);
// The setup's Save row opens the file browser, where a typed name and Enter save.
const std::string SaveSetup = Click(225, 167);

std::string Shot(const fs::path& path) { return "move 5 5\nidle\nscreenshot " + path.string() + "\n"; }

TEST_F(ColourMenu, SampleDragThePanelsAndProcessTwoFrames) {
  const fs::path balance = dir_ / "balance.png", levels = dir_ / "levels.png", curves = dir_ / "curves.png";
  const std::string clip = ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0;
  std::string sample =
      SampleFront + "move 640 600\npress LEFTMOUSE\n";
  for (const char* at : {"640 600", "641 600", "642 601"})
    for (int i = 0; i < 5; ++i) sample += std::string("move ") + at + "\n";
  sample += "release LEFTMOUSE\nidle\n";
  std::string drag = "move 1140 912\npress LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) drag += "move 1140 912\n";
  for (int x = 1145; x <= 1200; x += 5) drag += "move " + std::to_string(x) + " 912\n";
  drag += "release LEFTMOUSE\nidle\n";
  const std::string script = "idle\n" + clip + Back + ToEffects + Colour + Reel0 + Reel2 + "move 20 1000\nidle\n" +
                             sample + drag + Balance + Shot(balance) + Levels + Shot(levels) + Curves + Shot(curves) +
                             SaveSetup + "key warm\\r\nidle\n" + Tap(815, 207) + "key 2\\r\nidle\n" + Process(4) + Back +
                             Colour + Reel2 + Reel2 + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tColourSampleFront\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tColourBrightness"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Process]\tColourProcess\n"), std::string::npos) << log;
  EXPECT_NE(log.find("(Frames=2 Frame=0"), std::string::npos) << log;
  // The setup saved holds the gain the drag left and reads back equal: written again from
  // what was read, it is the same text but for its creation date.
  const fs::path setup = home_ / "setups/warm.correct", again = dir_ / "again.correct";
  ASSERT_TRUE(fs::exists(setup)) << log;
  EXPECT_TRUE(fs::exists(home_ / "setups/warm.correct.p"));
  const size_t shown = log.find("[Brightness ");
  ASSERT_NE(shown, std::string::npos) << log;
  const float gain = std::strtof(log.c_str() + shown + 12, nullptr);
  EXPECT_NE(gain, 100.0f) << "the drag moved the gain";
  CorrSetCurrentResolution(720, 486);
  Correction* saved = CorrAllocate("saved");
  ASSERT_NE(saved, nullptr);
  const int32_t read = CorrReadFile(setup.c_str(), saved);
  const float readGain = CorrGetBrightness(saved, 0);
  const int32_t written = read ? CorrSaveFile(again.c_str(), saved) : 0;
  CorrDispose(&saved);
  ASSERT_EQ(read, 1);
  EXPECT_FLOAT_EQ(readGain, gain);
  ASSERT_EQ(written, 1);
  auto undated = [](const fs::path& path) {
    std::string text = ReadFile(path);
    const size_t date = text.find("\nCreationDate ");
    if (date != std::string::npos) text.erase(date, text.find('\n', date + 1) - date);
    return text;
  };
  EXPECT_EQ(undated(again), undated(setup));
  for (const auto& [shot, golden] : {std::pair{balance, "colour_balance.png"}, std::pair{levels, "colour_levels.png"},
                                     std::pair{curves, "colour_curves.png"}}) {
    const size_t differ = GoldenDiffer(shot, golden);
    EXPECT_LT(differ, size_t(1280 * 1024 / 1000)) << golden << ": " << differ << " pixels differ";
  }
}

}  // namespace
