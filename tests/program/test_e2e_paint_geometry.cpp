// The Graphics page of paint in the real zelko: geometry strokes drawn with the pen, tacked and
// processed into the frames.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/program/clip_frames.h"
#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace paint_replay;

// With Regenerate on (true) or off.
class PaintGeometry : public ProgramRun, public testing::WithParamInterface<bool> {};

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

// The Graphics button of the paint page opens the Graphics page; with Regenerate on and off,
// two lines drawn with the pen (Add again between them, since a new stroke goes on to Edit)
// show on the canvas as drawn. Tack paints the selected line, the second, into the frame; the
// first stays a stroke, and Process paints it into every frame of the clip from the current
// one. After paint ends the stored frame 1 holds both lines, the later frames the first alone.
// The tacked canvas matches a golden picture.
TEST_P(PaintGeometry, TwoLinesDrawnWithThePenAreTackedAndProcessed) {
  const std::string graphics = PenClick(996, 37), regenerate = PenClick(328, 37);
  const std::string line1 = PenDrag(350, 700, 650, 750), line2 = PenDrag(400, 450, 900, 550);
  const std::string add = PenClick(80, 77), tack = PenClick(90, 37), process = PenClick(199, 37);
  const std::string toPaint = PenClick(1160, 37);
  // Points along each line, a quarter, half and three quarters of the way.
  const std::array<std::array<int, 4>, 2> lines = {std::array{350, 700, 650, 750}, std::array{400, 450, 900, 550}};
  const bool regen = GetParam();
  const Outcome run = Start(
      {}, "pressure 0\nidle\n" + BarsIntoPaint() + graphics + (regen ? regenerate : "") + Shot(dir_ / "entered.png") +
              line1 + add + line2 + Shot(dir_ / "drawn.png") + tack + Shot(dir_ / "tacked.png") + process +
              Shot(dir_ / "processed.png") + toPaint + PenBack() + PenBack() + PenRename(640, 675, "painted") +
              ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "stdout").find("Paint Graphics : unknown type"), std::string::npos);

  std::vector<uint8_t> entered, drawn, tacked, processed;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba((dir_ / "entered.png").string(), &entered, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "drawn.png").string(), &drawn, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "tacked.png").string(), &tacked, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "processed.png").string(), &processed, &w, &h));
  const ClipFrames painted = ReadClipFrames(home_, "painted");
  ASSERT_EQ(painted.frames.size(), 3u);
  ASSERT_EQ(painted.depth, 3);
  // The stored frames (rows from the bottom, RGB) as the screenshots' rows (from the top, RGBA).
  std::vector<std::vector<uint8_t>> stored;
  const size_t fw = size_t(painted.width), fh = size_t(painted.height);
  for (const std::vector<uint8_t>& f : painted.frames) {
    std::vector<uint8_t> rgba(fw * fh * 4);
    for (size_t r = 0; r < fh; ++r)
      for (size_t x = 0; x < fw; ++x)
        for (size_t c = 0; c < 3; ++c) rgba[(r * fw + x) * 4 + c] = f[((fh - 1 - r) * fw + x) * 3 + c];
    stored.push_back(std::move(rgba));
  }
  // The canvas shows the frame at zoom 1 from screen (280, 357).
  auto frame = [&](size_t f, int x, int y) { return WhiteNear(stored[f], painted.width, painted.height, x - 280, y - 357); };
  for (size_t l = 0; l < lines.size(); ++l)
    for (int k = 1; k <= 3; ++k) {
      const auto& [x0, y0, x1, y1] = lines[l];
      const int x = x0 + (x1 - x0) * k / 4, y = y0 + (y1 - y0) * k / 4;
      SCOPED_TRACE(testing::Message() << "line " << l + 1 << " at " << x << "," << y);
      EXPECT_FALSE(WhiteNear(entered, w, h, x, y));
      // The second line, new, is selected for editing: its transform widget's centre knob,
      // drawn inverting, stands on its middle.
      if (l == 0 || k != 2) {
        EXPECT_TRUE(WhiteNear(drawn, w, h, x, y));
      }
      EXPECT_TRUE(WhiteNear(tacked, w, h, x, y));
      EXPECT_EQ(WhiteNear(processed, w, h, x, y), l == 0) << "processing ends on the last frame";
      EXPECT_TRUE(frame(0, x, y)) << "frame 1";
      for (size_t f = 1; f < 3; ++f) EXPECT_EQ(frame(f, x, y), l == 0) << "frame " << f + 1;
    }
  if (regen) {
    EXPECT_LT(GoldenDiffer(dir_ / "tacked.png", "paint_geometry_tacked.png"), size_t(1280 * 1024 / 1000));
  }
}

INSTANTIATE_TEST_SUITE_P(Regenerate, PaintGeometry, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "On" : "Off"; });

}  // namespace
