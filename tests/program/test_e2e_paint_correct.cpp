// A buffer colour correction in the real zelko: colour bars entered into paint, the set-up's
// colour-correction page, the target picture's correction edited in the colour menu (Negative),
// left with Done and its save confirmed. Back on the paint page the canvas shows the bars
// negated, the setup is saved under the picture's name, and the page matches a golden picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using paint_replay::BarsIntoPaint;
using paint_replay::PenBack;
using paint_replay::PenClick;

class PaintCorrectReplay : public ProgramRun {};

TEST_F(PaintCorrectReplay, TheTargetsCorrectionEditedInTheColourMenuCorrectsTheCanvas) {
  auto shot = [&](const std::string& name) { return "move 20 260\nidle\nscreenshot " + (dir_ / name).string() + "\n"; };
  const std::string toCorrectionPage = PenClick(1185, 236) + PenClick(717, 917);
  const std::string editTarget = PenClick(423, 697);
  const std::string negative = PenClick(1140, 352), done = PenClick(1160, 37), confirm = PenClick(940, 37);
  const std::string script = BarsIntoPaint() + shot("bars.png") + toCorrectionPage + shot("page.png") + editTarget +
                             negative + shot("colour.png") + done + confirm + PenBack() + PenBack() +
                             shot("corrected.png") + PenBack();
  const Outcome run = Start({}, "pressure 0\nidle\n" + script + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tPaintCorrectDest\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tColourEnd\n"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(home_ / "setups/PaintTarget.correct")) << log;

  // Across the canvas every sampled pixel of the bars is negated.
  ShotPair s;  // the bars, then corrected
  ASSERT_TRUE(ReadShotPair(dir_ / "bars.png", dir_ / "corrected.png", s));
  size_t sampled = 0, negated = 0;
  for (int x = 300; x <= 980; x += 20)
    for (int y = 400; y <= 800; y += 50) {
      ++sampled;
      bool all = true;
      for (int c = 0; c < 3; ++c) all = all && std::abs(int(s.after[s.at(x, y) + c]) - (255 - s.before[s.at(x, y) + c])) <= 2;
      negated += all;
    }
  EXPECT_EQ(negated, sampled);
  EXPECT_LT(GoldenDiffer(dir_ / "corrected.png", "paint_correct_target.png"), size_t(1280 * 1024 / 1000));
}

}  // namespace
