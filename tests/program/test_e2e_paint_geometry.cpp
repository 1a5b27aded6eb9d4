// The Graphics page of paint in the real zelko: geometry strokes drawn with the pen, tacked and
// processed into the frames.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace paint_replay;

class PaintGeometry : public ProgramRun {};

std::string Shot(const fs::path& path) { return "move 20 260\nidle\nscreenshot " + path.string() + "\n"; }

// A white pixel (every channel above 240) within 2 pixels of (x, y), y counted from the bottom.
bool WhiteNear(const std::vector<uint8_t>& p, int w, int h, int x, int y) {
  for (int v = y - 2; v <= y + 2; ++v)
    for (int u = x - 2; u <= x + 2; ++u) {
      const uint8_t* q = &p[(size_t(h - 1 - v) * size_t(w) + size_t(u)) * 4];
      if (q[0] > 240 && q[1] > 240 && q[2] > 240) return true;
    }
  return false;
}

// The Graphics button of the paint page opens the Graphics page; with Regenerate on, two lines
// drawn with the pen (Add again between them, since a new stroke goes on to Edit) show on the
// canvas as drawn, Tack paints both selected lines into the frame, and Process runs over the
// clip's frames. The tacked canvas matches a golden picture.
TEST_F(PaintGeometry, TwoLinesDrawnWithThePenAreTackedAndProcessed) {
  const std::string graphics = PenClick(794, 37), regenerate = PenClick(328, 37);
  const std::string line1 = PenDrag(350, 700, 650, 750), line2 = PenDrag(400, 450, 900, 550);
  const std::string add = PenClick(80, 77), tack = PenClick(90, 37), process = PenClick(199, 37);
  const Outcome run =
      Start({}, "pressure 0\nidle\n" + BarsIntoPaint() + graphics + regenerate + Shot(dir_ / "entered.png") + line1 +
                    add + line2 + Shot(dir_ / "drawn.png") + tack + Shot(dir_ / "tacked.png") + process +
                    Shot(dir_ / "processed.png") + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "stdout").find("Paint Graphics : unknown type"), std::string::npos);

  std::vector<uint8_t> entered, drawn, tacked;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba((dir_ / "entered.png").string(), &entered, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "drawn.png").string(), &drawn, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "tacked.png").string(), &tacked, &w, &h));
  // Points along each line, a quarter, half and three quarters of the way.
  for (const auto& [x0, y0, x1, y1] : {std::array{350, 700, 650, 750}, std::array{400, 450, 900, 550}})
    for (int k = 1; k <= 3; ++k) {
      const int x = x0 + (x1 - x0) * k / 4, y = y0 + (y1 - y0) * k / 4;
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_FALSE(WhiteNear(entered, w, h, x, y));
      EXPECT_TRUE(WhiteNear(drawn, w, h, x, y));
      EXPECT_TRUE(WhiteNear(tacked, w, h, x, y));
    }
  EXPECT_LT(GoldenDiffer(dir_ / "tacked.png", "paint_geometry_tacked.png"), size_t(1280 * 1024 / 1000));
}

}  // namespace
