// The fill tool in the real zelko: on colour bars entered from the Effects menu's Paint row, a
// closed loop painted in white around part of the green bar, the fill tool chosen on the media
// page, a press inside the loop, and End. The picture saved after the fill is the flood fill
// of the picture saved before it, computed here from the same seed, and End stores it as the
// result clip's frame; nothing outside the loop changes on the canvas; the page matches a
// golden picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/floodfill.h"
#include "tests/program/clip_frames.h"
#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace paint_replay;

class PaintFill : public ProgramRun {};

// An SGI picture as 4-byte pixels with blue, green and red in bytes 1 to 3, as the canvas holds
// them; rows from the bottom.
std::vector<uint8_t> Canvas(const fs::path& path, int32_t* w, int32_t* h) {
  uint32_t sw = 0, sh = 0, channels = 0;
  const std::vector<uint16_t> samples = SgiSamples(path, &sw, &sh, &channels);
  *w = int32_t(sw), *h = int32_t(sh);
  EXPECT_EQ(channels, 3u) << path;
  const size_t n = size_t(sw) * size_t(sh);
  std::vector<uint8_t> pixels(samples.empty() ? 0 : n * 4, 0);
  for (size_t c = 0; c < 3 && c < channels && !samples.empty(); ++c)
    for (size_t i = 0; i < n; ++i) pixels[i * 4 + 3 - c] = uint8_t(samples[c * n + i]);
  return pixels;
}

TEST_F(PaintFill, APressInsideAPaintedLoopFillsItsInsideAndNothingElse) {
  // The loop: one stroke of the 100-pixel brush round a rectangle whose sides stand over the
  // green bar's edges (screen x 550 to 640), closed where it began.
  std::string loop = "pressure 1\nmove 505 560\npress LEFTMOUSE\nidle\n";
  auto side = [&](int x0, int y0, int x1, int y1) {
    for (int i = 1; i <= 18; ++i)
      loop += "move " + std::to_string(x0 + (x1 - x0) * i / 18) + " " + std::to_string(y0 + (y1 - y0) * i / 18) +
              "\nidle\n";
  };
  side(505, 560, 505, 780), side(505, 780, 685, 780), side(685, 780, 685, 560), side(685, 560, 505, 560);
  loop += "pressure 0\nrelease LEFTMOUSE\nidle\n";
  const int seedX = 595, seedY = 670;
  // The media page's tool row, and the Save page's picture item, which takes a typed name.
  const std::string fillTool = PenClick(1185, 284) + PenClick(532, 565) + PenBack();
  auto save = [&](const std::string& name) {
    return PenClick(1114, 157) + PenClick(135, 917) + "key " + name + "\\r\nidle\n" + PenBack();
  };
  auto shot = [&](const std::string& name) { return "move 20 260\nidle\nscreenshot " + (dir_ / name).string() + "\n"; };
  const std::string script = BarsIntoPaint() + loop + save("drawn") + fillTool + shot("drawn.png") +
                             PenClick(seedX, seedY) + save("filled") + shot("filled.png") + PenBack() + PenBack() +
                             PenRename(640, 675, "painted");
  const Outcome run = Start({}, "pressure 0\nidle\n" + script + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("PaintCanvasFillMode"), std::string::npos) << log;
  EXPECT_NE(log.find("\tPaintEnd\n"), std::string::npos) << log;

  // The stored picture: the fill of the drawn one from a pixel the fill changed (any pixel of
  // the region is a seed of the same region), with the shipped range 50 and softness 100 and
  // the white paint colour.
  int32_t w = 0, h = 0, w2 = 0, h2 = 0;
  const std::vector<uint8_t> drawn = Canvas(home_ / "paint/picture/drawn.sgi", &w, &h);
  const std::vector<uint8_t> filled = Canvas(home_ / "paint/picture/filled.sgi", &w2, &h2);
  ASSERT_FALSE(drawn.empty());
  ASSERT_EQ(w, w2);
  ASSERT_EQ(h, h2);
  size_t seed = 0;
  while (seed < drawn.size() && drawn[seed] == filled[seed] && drawn[seed + 1] == filled[seed + 1] &&
         drawn[seed + 2] == filled[seed + 2] && drawn[seed + 3] == filled[seed + 3])
    seed += 4;
  ASSERT_LT(seed, drawn.size()) << "the fill changed nothing";
  std::vector<uint8_t> want = drawn;
  const std::vector<uint8_t> white(drawn.size(), 0xFF);
  int32_t x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  const int32_t sx = int32_t(seed / 4 % size_t(w)), sy = int32_t(seed / 4 / size_t(w));
  p_fillImageRGB(drawn.data(), want.data(), white.data(), sx, sy, w, h, 4, 0, 50, 255, 255, 255, &x0, &y0, &x1, &y1,
                 1.0f, 1, 1, 1);
  size_t differ = 0, region = 0;
  for (size_t i = 0; i < want.size(); i += 4) {
    differ += want[i + 1] != filled[i + 1] || want[i + 2] != filled[i + 2] || want[i + 3] != filled[i + 3];
    region += want[i + 1] != drawn[i + 1] || want[i + 2] != drawn[i + 2] || want[i + 3] != drawn[i + 3];
  }
  EXPECT_EQ(differ, 0u);
  // The inside of the loop: about 80 x 120 pixels of green, well short of the bar's height.
  EXPECT_GT(region, 4000u);
  EXPECT_LT(region, 20000u);
  EXPECT_LT(y1 - y0, 200);

  // End stored the filled picture as frame 1 of the result clip: its three bytes a pixel are
  // bytes 1 to 3 of the canvas pixel.
  const ClipFrames painted = ReadClipFrames(home_, "painted");
  ASSERT_FALSE(painted.frames.empty());
  ASSERT_EQ(painted.width, w);
  ASSERT_EQ(painted.height, h);
  ASSERT_EQ(painted.depth, 3);
  size_t stored = 0;
  for (size_t p = 0; p < size_t(w) * size_t(h); ++p)
    for (size_t c = 0; c < 3; ++c) stored += painted.frames[0][p * 3 + c] != filled[p * 4 + 1 + c];
  EXPECT_EQ(stored, 0u) << "channel values of the stored frame that differ from the filled picture";

  // On the screen: the press turned the inside white and changed nothing outside the loop.
  std::vector<uint8_t> before, after;
  int sw = 0, sh = 0;
  ASSERT_TRUE(ReadPngRgba((dir_ / "drawn.png").string(), &before, &sw, &sh));
  ASSERT_TRUE(ReadPngRgba((dir_ / "filled.png").string(), &after, &sw, &sh));
  auto at = [&](int x, int y) { return (size_t(sh - 1 - y) * size_t(sw) + size_t(x)) * 4; };
  EXPECT_GT(after[at(seedX, seedY)] & after[at(seedX, seedY) + 1] & after[at(seedX, seedY) + 2], 240) << "white";
  EXPECT_LT(before[at(seedX, seedY)], 40) << "green before";
  size_t outside = 0;
  for (int y = 330; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      if (x > 505 && x < 685 && y > 560 && y < 780) continue;
      const size_t i = at(x, y);
      outside += before[i] != after[i] || before[i + 1] != after[i + 1] || before[i + 2] != after[i + 2];
    }
  EXPECT_EQ(outside, 0u);
  EXPECT_LT(GoldenDiffer(dir_ / "filled.png", "paint_fill.png"), size_t(1280 * 1024 / 1000));
}

}  // namespace
