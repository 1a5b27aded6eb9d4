// The palette in the real zelko: colour bars entered from the Effects menu's Paint row; two
// colours picked from the bars with Ctrl and laid side by side in the palette area with the
// brush, their soft edges mixing; a click on the mix picks it and a stroke lays it on the
// canvas. The canvas then holds the picked palette pixel, and the page matches a golden
// picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace paint_replay;

class PaintPalette : public ProgramRun {};

std::string Move(int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y) + "\nidle\n"; }

// A pen stroke along y from x0 to x1.
std::string Stroke(int x0, int x1, int y) {
  std::string s = "pressure 1\n" + Move(x0, y) + "press LEFTMOUSE\nidle\n";
  for (int x = x0 + 10; x <= x1; x += 10) s += Move(x, y);
  return s + "pressure 0\nrelease LEFTMOUSE\nidle\n";
}

// Ctrl held while the pen clicks on the canvas: the colour under the pen becomes the paint
// colour.
std::string CtrlPick(int x, int y) { return "press LEFTCTRLKEY\n" + PenClick(x, y) + "release LEFTCTRLKEY\nidle\n"; }

TEST_F(PaintPalette, TwoColoursMixedInThePalettePickedAndPaintedOnTheCanvas) {
  // The bars of a video frame: red at x 775, blue at 865, grey at 320 (y 480 to 840).
  const std::string mix = CtrlPick(775, 700) + Stroke(60, 260, 260) + CtrlPick(865, 700) + Stroke(300, 500, 260);
  const std::string pickMix = PenClick(280, 260);
  const std::string paint = Stroke(300, 400, 700);
  const fs::path shot = dir_ / "palette.png";
  const Outcome run = Start({}, "pressure 0\nidle\n" + BarsIntoPaint() + mix + pickMix + paint + Move(20, 1000) +
                                    "screenshot " + shot.string() + "\n" + PenBack() + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tPalette\n"), std::string::npos) << log;

  std::vector<uint8_t> s;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba(shot.string(), &s, &w, &h));
  auto at = [&](int x, int y) {
    const size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
    return std::vector<int>{s[i], s[i + 1], s[i + 2]};
  };
  // Both colours lie in the palette, and where their edges meet a mix of the two.
  const std::vector<int> red = at(150, 260), blue = at(410, 260), picked = at(280, 260);
  EXPECT_GT(red[0], 150);
  EXPECT_LT(red[2], 60);
  EXPECT_GT(blue[2], 150);
  EXPECT_LT(blue[0], 60);
  EXPECT_GT(picked[0], 20);
  EXPECT_GT(picked[2], 20);
  EXPECT_NE(picked, red);
  EXPECT_NE(picked, blue);
  // The middle of the canvas stroke holds the picked pixel.
  EXPECT_EQ(at(350, 700), picked);
  EXPECT_LT(GoldenDiffer(shot, "paint_palette.png"), size_t(1280 * 1024 / 1000));
}

}  // namespace
