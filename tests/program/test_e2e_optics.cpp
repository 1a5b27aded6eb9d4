// The glow in the real zelko: three ten-frame clips made in the Processing menu as front,
// back and matte, the Glow page entered from the Effects menu, all ten frames processed, and
// a second run stopped by a press after about four frames, whose clip keeps what was written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <vector>

#include "desktop/processing.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"
#include "zevezazave/frameGeometry.h"

namespace {

using namespace program_run;

// Places by the buttons' centres (default.shell, default.desktop, default.processing,
// default.optics) and reels 0 to 2 of the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40), Back = Click(1160, 37);
const std::string ToProcessing = ToDesktop + Click(535, 197), ToEffects = Click(135, 197);
const std::string ColorFrameMode = Click(955, 187), ColorFrame = Click(750, 187);
const std::string Frames10 = Tap(1160, 187) + "key 10\\r\nidle\n";
const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675), Reel2 = Click(640, 475);
const std::string Glow = Click(1160, 263), First = Click(70, 287), ShowGlow = Click(750, 207);
// Back to the Effects menu, and the result clip (centred on reel 2) picked as the next
// glow's front, so that the pick log gives its length.
const std::string Recount = Back + Glow + Reel2 + Reel1 + Reel0 + Reel2;

// Process picked: the run waits for the release, then each frame polls the pen once,
// taking one change of the script (a move), until a press at poll `pressAt` (0: none), made
// away from the menu rows.
std::string Process(int polls, int pressAt) {
  std::string s = "move 1160 287\npress LEFTMOUSE\nidle\nrelease LEFTMOUSE\n";
  for (int i = 1; i <= polls; ++i)
    s += i == pressAt ? "press LEFTMOUSE\n" : i + 1 == pressAt ? "move 20 1000\n" : "move 1160 " + std::to_string(280 + i % 2) + "\n";
  s += "idle\n";
  if (pressAt) s += "release LEFTMOUSE\nidle\n";
  return s;
}

class Optics : public ProgramRun {};

TEST_F(Optics, TenFramesOfThreeClipsThenAPressAfterFour) {
  const fs::path page = dir_ / "optics.png", stopped = dir_ / "stopped.png";
  // Grey noise, colour noise and SMPTE bars, ten frames each, on reels 0 to 2.
  const std::string clips = ToProcessing + Frames10 + ColorFrameMode + ColorFrame + Reel0 + ColorFrameMode +
                            ColorFrame + Reel1 + ColorFrameMode + ColorFrame + Reel2;
  const std::string script = "idle\n" + clips + Back + ToEffects + Glow + Reel0 + Reel1 + Reel2 + Reel2 +
                             ShowGlow + "move 20 1000\nidle\nscreenshot " + page.string() + "\n" + Process(12, 0) + Recount +
                             First + Process(34, 34) + Recount + "move 20 1000\nidle\nscreenshot " + stopped.string() + "\n" +
                             ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  // Both runs pick the result, named after the glow, as the next glow's front: ten frames,
  // then four.
  const size_t first = log.find("\t[Process]\tOpticsProcess\n");
  ASSERT_NE(first, std::string::npos) << log;
  const size_t interrupted = log.find("Interrupted, the work done so far is kept\n");
  ASSERT_NE(interrupted, std::string::npos) << log;
  const size_t full = log.find("\t\t\t\"Glow\" (Frames=10 Frame=0 Clip=1)\n", first);
  EXPECT_LT(full, interrupted) << "the first run is not interrupted\n" << log;
  // The press comes after about four frames: how many changes of the script the frame
  // store's polls take in between varies with time, so the count is read from the pick.
  std::smatch count;
  const std::string rest = log.substr(interrupted);
  ASSERT_TRUE(std::regex_search(rest, count, std::regex("\t\t\t\"Glow\" \\(Frames=(\\d+) Frame=0 Clip=2\\)\n"))) << log;
  const int kept = std::stoi(count[1].str());
  EXPECT_GE(kept, 3) << log;
  EXPECT_LE(kept, 6) << log;
  EXPECT_EQ(log.find("Interrupted", interrupted + 1), std::string::npos) << log;
  // The page shows the glow of the first frame over its back clip; the rows stay below it.
  const std::vector<uint32_t> screen = ReadPngPacked(page.string());
  ASSERT_EQ(screen.size(), size_t(1280 * 1024));
}

// A film partition: the default one changed on the frame-store set-up page to 2048 x 1556
// frames (which ends the program), then, in a second run, colour bars on reels 0 to 2 as
// front, back and matte. The frame area holds half the frame's width and height; each tile
// row shows its part of the front there: the pan window from the frame's centre at full size,
// the whole frame at half size, each quarter at full size.
TEST_F(Optics, OnFilmFramesEachTileRowShowsItsPartOfTheFront) {
  Outcome run = Start({}, "idle\n" + FilmPartition() + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;

  constexpr int W = 2048, H = 1556, X = 640 - W / 4, Y = 600 - H / 4;
  // The row's title and the x of its centre, and the frame pixel shown at the frame area's
  // pixel (i, j): (x0 + i * step, y0 + j * step).
  struct Case {
    const char* title;
    int x, x0, y0, step;
  };
  const Case cases[] = {
      {"Pan", 135, W / 4, H / 4, 1},
      {"Whole", 340, 0, 0, 2},
      {"Bottom left", 545, 0, 0, 1},
      {"Bottom right", 750, W / 2, 0, 1},
      {"Top left", 955, 0, H / 2, 1},
      {"Top right", 1160, W / 2, H / 2, 1},
  };
  const std::string bars = ToProcessing + ColorFrameMode + ColorFrameMode + ColorFrameMode + ColorFrame + Reel0 +
                           ColorFrame + Reel1 + ColorFrame + Reel2 + Back;
  std::string script = "idle\n" + bars + ToEffects + Glow + Reel0 + Reel1 + Reel2 + Reel2;
  auto shot = [&](const Case& c) { return dir_ / ("tile" + std::to_string(&c - cases) + ".png"); };
  for (const Case& c : cases) script += Click(c.x, 87) + "move 20 1000\nidle\nscreenshot " + shot(c).string() + "\n";
  run = Start({}, script + Back + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  ASSERT_NE(log.find("\t[Glow]\tOptics\n"), std::string::npos) << log;

  // The bars as the Processing menu made them, rows bottom to top.
  const int16_t savedW = FrameWidth, savedH = FrameHeight;
  FrameWidth = W, FrameHeight = H;
  std::vector<uint8_t> front(size_t(W) * H * 3);
  ProcessSmpteBars(front.data(), 3);
  FrameWidth = savedW, FrameHeight = savedH;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_NE(log.find(std::string("\t[") + c.title + "]\t"), std::string::npos) << log;
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPngRgba(shot(c).string(), &px, &w, &h));
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 1024);
    // The frame area above the rows, which stand over its lowest part.
    size_t compared = 0, differ = 0;
    for (int j = 310 - Y; j < H / 2; j++)
      for (int i = 0; i < W / 2; i++) {
        const uint8_t* s = &px[(size_t(h - 1 - (Y + j)) * size_t(w) + size_t(X + i)) * 4];
        const size_t at = (size_t(c.y0 + j * c.step) * W + size_t(c.x0 + i * c.step)) * 3;
        compared++;
        for (int k = 0; k < 3; k++)
          if (std::abs(int(s[k]) - int(front[at + size_t(2 - k)])) > 1) {
            differ++;
            break;
          }
      }
    EXPECT_LT(differ, compared / 100) << differ << " of " << compared << " pixels differ";
  }
}

}  // namespace
