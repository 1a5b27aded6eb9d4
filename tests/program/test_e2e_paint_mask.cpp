// The mask controls in the real zelko: colour bars entered from the Effects menu's Paint row,
// the mask page opened, mask drawing switched on, a stroke painted into the mask, the mask
// saved, reversed and saved again, and End. The mask saved after the reversal is the inverse of
// the painted one; the mask page with the reversed mask over the frame matches a golden picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace paint_replay;

class PaintMask : public ProgramRun {};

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
  const std::vector<uint16_t> painted = SgiSamples(home_ / "paint/mask/painted.sgi", &w, &h);
  const std::vector<uint16_t> reversed = SgiSamples(home_ / "paint/mask/reversed.sgi", &w2, &h2);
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
