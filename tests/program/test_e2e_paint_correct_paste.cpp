// A paste's colour correction in the real zelko: on colour bars a rectangle over the green and
// magenta bars is cut into a paste; from the paint page the set-up's colour-correction page
// opens its correction ("Edit paste"), the colour menu shows the paste alone and makes it
// Negative, Done and the save confirmed. The geometry page then shows the paste negated over
// the bars, and once tacked and stored by End, the result clip's frame holds the bars with
// exactly the cut rectangle negated. The page matches a golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/program/clip_frames.h"
#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace paint_replay;

class PaintCorrectPasteReplay : public ProgramRun {};

TEST_F(PaintCorrectPasteReplay, TheSelectedPastesCorrectionIsShownAndStored) {
  auto shot = [&](const std::string& name) { return "move 20 260\nidle\nscreenshot " + (dir_ / name).string() + "\n"; };
  const std::string back = PenClick(1160, 37);
  // Graphics, Regenerate, Cut and paste; the area from (560, 560) to (700, 660) cut.
  const std::string cut = PenClick(996, 37) + PenClick(328, 37) + PenClick(1012, 37) + PenClick(110, 157) +
                          PenDrag(560, 560, 700, 660) + back + back;
  const std::string editPaste = PenClick(1185, 236) + PenClick(717, 917) + PenClick(1039, 697);
  const std::string negative = PenClick(1140, 352), done = PenClick(1160, 37), confirm = PenClick(940, 37);
  // The geometry page, All, Tack, back to paint, End, and the clips named for the clip calls.
  const std::string graphics = PenClick(996, 37), tack = PenClick(530, 77) + PenClick(90, 37);
  const std::string script = BarsIntoPaint() + shot("bars.png") + cut + editPaste + shot("colour.png") + negative +
                             done + confirm + back + back + graphics + shot("corrected.png") + tack + back +
                             PenBack() + PenBack() + PenRename(640, 875, "bars") + PenRename(640, 675, "painted");
  const Outcome run = Start({}, "pressure 0\nidle\n" + script + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tPaintCorrectPaste\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tColourEnd\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tPaintEnd\n"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(home_ / "setups/Paste.correct")) << log;

  std::vector<uint8_t> bars, colour, corrected;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba((dir_ / "bars.png").string(), &bars, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "colour.png").string(), &colour, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "corrected.png").string(), &corrected, &w, &h));
  auto at = [&](int x, int y) { return (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4; };
  auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
  // The colour menu shows the paste alone, at its place: the bars inside it, black around it.
  // On the geometry page the selected paste shows its handle square at its middle (630, 610)
  // and its transform widget, a 100-pixel square round (680, 661) with the move knob's arm to
  // its right: the samples leave them out.
  auto onHandle = [](int x, int y) { return std::abs(x - 630) <= 6 && std::abs(y - 610) <= 6; };
  auto onWidget = [](int x, int y) { return x >= 625 && x <= 785 && y >= 606 && y <= 716; };
  size_t wrongMenu = 0, wrongInside = 0, wrongOutside = 0, seen = 0;
  for (int y = 580; y <= 640; y += 4)
    for (int x = 580; x <= 680; x += 4)
      for (int c = 0; c < 3; ++c) {
        wrongMenu += !near(colour[at(x, y) + c], bars[at(x, y) + c]);
        if (!onHandle(x, y)) wrongInside += !near(corrected[at(x, y) + c], 255 - bars[at(x, y) + c]);
      }
  EXPECT_EQ(wrongMenu, 0u) << "channel values of the paste in the colour menu short of the bars";
  EXPECT_EQ(colour[at(400, 450)] | colour[at(400, 450) + 1] | colour[at(400, 450) + 2], 0) << "black around";
  // On the geometry page the paste is negated and the bars round it are as they were.
  EXPECT_EQ(wrongInside, 0u) << "channel values of the paste on the canvas not negated";
  for (int y = 400; y <= 800; y += 20)
    for (int x = 300; x <= 980; x += 20) {
      if ((x >= 540 && x <= 720 && y >= 540 && y <= 680) || onWidget(x, y)) continue;
      ++seen;
      for (int c = 0; c < 3; ++c) wrongOutside += !near(corrected[at(x, y) + c], bars[at(x, y) + c]);
    }
  EXPECT_EQ(wrongOutside, 0u) << "of " << seen << " pixels outside the paste";

  // The stored frame: every pixel is the bars' or their negative, and the negated ones fill
  // the cut rectangle (141 x 101 screen pixels at zoom 1, its border aside) and nothing else.
  const ClipFrames source = ReadClipFrames(home_, "bars"), painted = ReadClipFrames(home_, "painted");
  ASSERT_FALSE(source.frames.empty());
  ASSERT_FALSE(painted.frames.empty());
  ASSERT_EQ(painted.frames[0].size(), source.frames[0].size());
  const std::vector<uint8_t>& in = source.frames[0];
  const std::vector<uint8_t>& out = painted.frames[0];
  size_t negated = 0;
  std::vector<std::pair<int, int>> edge;  // pixels that are neither
  int x0 = painted.width, y0 = painted.height, x1 = -1, y1 = -1;
  for (int y = 0; y < painted.height; ++y)
    for (int x = 0; x < painted.width; ++x) {
      const size_t p = (size_t(y) * size_t(painted.width) + size_t(x)) * 3;
      bool same = true, inverse = true;
      for (size_t c = 0; c < 3; ++c) {
        same = same && near(out[p + c], in[p + c]);
        inverse = inverse && near(out[p + c], 255 - in[p + c]);
      }
      if (same) continue;
      if (!inverse) {
        edge.push_back({x, y});
        continue;
      }
      ++negated;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  // The rectangle's border mixes the two (the paste's soft edge): only the ring round the
  // negated pixels is neither.
  size_t offRing = 0;
  for (const auto& [x, y] : edge) {
    const bool ring = x >= x0 - 1 && x <= x1 + 1 && y >= y0 - 1 && y <= y1 + 1 &&
                      (x == x0 - 1 || x == x1 + 1 || y == y0 - 1 || y == y1 + 1);
    offRing += !ring;
  }
  EXPECT_EQ(offRing, 0u) << "of " << edge.size() << " pixels neither the bars nor their negative";
  EXPECT_NEAR(x1 - x0 + 1, 141, 2);
  EXPECT_NEAR(y1 - y0 + 1, 101, 2);
  EXPECT_EQ(negated, size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1));
  EXPECT_LT(GoldenDiffer(dir_ / "corrected.png", "paint_correct_paste.png"), size_t(1280 * 1024 / 1000));
}

}  // namespace
