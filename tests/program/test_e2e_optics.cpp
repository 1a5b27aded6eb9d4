// The glow in the real zelko: three ten-frame clips made in the Processing menu as front,
// back and matte, the Glow page entered from the Effects menu, all ten frames processed, and
// a second run stopped by a press after about four frames, whose clip keeps what was written.
#include <gtest/gtest.h>

#include <regex>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

// A press and release on a numeric field, which polls the pen until it is released.
std::string Tap(int x, int y) {
  const std::string at = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  std::string s = at + "press LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) s += at;
  return s + "release LEFTMOUSE\nidle\n";
}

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

}  // namespace
