// The mask controls in the real zelko: colour bars entered from the Effects menu's Paint row,
// the mask page opened, mask drawing switched on, a stroke painted into the mask, the mask
// saved, reversed and saved again, and End. The mask saved after the reversal is the inverse of
// the painted one; the mask page with the reversed mask over the frame matches a golden picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/image/image.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

class PaintMask : public ProgramRun {};

std::string PenClick(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) +
         "\npressure 1\npress LEFTMOUSE\nidle\npressure 0\nrelease LEFTMOUSE\nidle\n";
}
std::string PenTap(int x, int y) {
  const std::string at = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  std::string s = at + "pressure 1\npress LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) s += at;
  return s + "pressure 0\nrelease LEFTMOUSE\nidle\n";
}
std::string PenBack() { return PenClick(1160, 37); }
// To the desktop, a colour-bars clip of three frames, and into paint on it with a destination.
std::string BarsIntoPaint() {
  const std::string toDesktop = PenClick(1160, 40) + PenClick(940, 40);
  const std::string bars = PenClick(535, 197) + PenClick(955, 187) + PenClick(955, 187) + PenClick(955, 187) +
                           PenTap(1160, 187) + "key 3\\r\nidle\n" + PenClick(750, 187) + PenClick(640, 875) + PenBack();
  const std::string toPaint = PenClick(135, 197) + PenClick(340, 149) + PenClick(640, 875) + PenClick(640, 675);
  return toDesktop + bars + toPaint;
}

// The channels of an SGI picture, channel after channel, row after row.
std::vector<uint16_t> Samples(const fs::path& path, uint32_t* w, uint32_t* h) {
  std::vector<uint16_t> all;
  IMAGE* im = iopen(path.c_str(), "r", 0, 0, 0, 0, 0);
  if (!im) {
    ADD_FAILURE() << "cannot open " << path;
    return all;
  }
  *w = im->xsize, *h = im->ysize;
  std::vector<uint16_t> row(im->xsize);
  for (uint32_t c = 0; c < im->zsize; ++c)
    for (uint32_t y = 0; y < im->ysize; ++y) {
      getrow(im, row.data(), y, c);
      all.insert(all.end(), row.begin(), row.end());
    }
  iclose(im);
  return all;
}

TEST_F(PaintMask, AStrokeIntoTheMaskReversedSavesTheInverseMask) {
  const std::string maskPage = PenClick(1245, 77), maskDraw = PenClick(95, 157), reverse = PenClick(387, 157);
  const std::string save = PenClick(1114, 157);
  auto saveMask = [&](const std::string& name) {
    return PenBack() + save + PenClick(335, 917) + "key " + name + "\\r\nidle\n" + PenBack() + maskPage;
  };
  std::string stroke = "pressure 1\nmove 300 500\npress LEFTMOUSE\nidle\n";
  for (int x = 310; x <= 700; x += 10) stroke += "move " + std::to_string(x) + " 500\nidle\n";
  stroke += "pressure 0\nrelease LEFTMOUSE\nidle\n";
  auto shot = [&](const std::string& name) { return "move 20 260\nidle\nscreenshot " + (dir_ / name).string() + "\n"; };
  const std::string script = BarsIntoPaint() + maskPage + maskDraw + stroke + saveMask("painted") + reverse +
                             saveMask("reversed") + shot("reversed.png") + PenBack() + PenBack();
  const Outcome run = Start({}, "pressure 0\nidle\n" + script + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tMaskDraw(1)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tReverseMask\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tPaintEnd\n"), std::string::npos) << log;

  uint32_t w = 0, h = 0, w2 = 0, h2 = 0;
  const std::vector<uint16_t> painted = Samples(home_ / "paint/mask/painted.sgi", &w, &h);
  const std::vector<uint16_t> reversed = Samples(home_ / "paint/mask/reversed.sgi", &w2, &h2);
  ASSERT_FALSE(painted.empty());
  ASSERT_EQ(painted.size(), reversed.size());
  EXPECT_EQ(w, w2);
  EXPECT_EQ(h, h2);
  size_t set = 0, clear = 0, notInverse = 0;
  for (size_t i = 0; i < painted.size(); ++i) {
    set += painted[i] == 255;
    clear += painted[i] == 0;
    notInverse += reversed[i] != 255 - painted[i];
  }
  EXPECT_GT(set, 0u) << "the stroke is in the mask";
  EXPECT_GT(clear, 0u) << "the mask is clear away from the stroke";
  EXPECT_EQ(notInverse, 0u);
  EXPECT_LT(GoldenDiffer(dir_ / "reversed.png", "paint_mask_reversed.png"), size_t(1280 * 1024 / 1000));
}

}  // namespace
