// The primitive types of the Graphics page in the real zelko: each type chosen from the strip of
// the More page and drawn with the pen, all of them tacked into the frame and the frame stored
// when paint ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program/clip_frames.h"
#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace paint_replay;

class PaintPrimitives : public ProgramRun {};

std::string Shot(const fs::path& path) { return "move 20 260\nidle\nscreenshot " + path.string() + "\n"; }
std::string Move(int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y) + "\nidle\n"; }
// A click of the pen once it has come to (x, y).
std::string Point(int x, int y) { return Move(x, y) + PenClick(x, y); }

// The canvas shows the 720 x 486 frame at zoom 1 with its bottom left pixel at screen (280, 357),
// y counted from the bottom of the screen.
constexpr int CanvasX = 280, CanvasY = 357, FrameW = 720, FrameH = 486;

// A point of the screen, y from the bottom, and whether a stroke covers it.
struct Probe {
  int x, y;
  bool covered;
};

struct Primitive {
  const char* name;
  int icon;           // x of its icon in the strip of the More page
  std::string drawn;  // the pen drawing it on the canvas
  std::vector<Probe> probes;
};

// Every channel of an RGB pixel above 240.
bool White(const uint8_t* p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; }

// Each primitive type of the strip (the line has a replay of its own; text needs a typed text)
// drawn in the solid draw type with the white paint colour, Regenerate off, so that the canvas
// shows the quick display: probes inside each shape are white on the screen before and after
// tacking and in the stored frame; probes inside the shape's box but outside the shape (the
// corners of a circle, beside a triangle's slope) and the frame far from every shape keep the
// colour bars. The fill floods the black of the bars. The tacked page matches a golden picture.
TEST_F(PaintPrimitives, EachTypeOfTheStripIsDrawnTackedAndStoredInTheFrame) {
  const std::string graphics = PenClick(996, 37), more = PenClick(1251, 117), moreBack = PenClick(1160, 37);
  const std::string all = PenClick(530, 77), tack = PenClick(90, 37), toPaint = PenClick(1160, 37);
  const std::vector<Primitive> primitives = {
      {"rectangle", 92, PenDrag(300, 780, 380, 700), {{340, 740, true}, {310, 710, true}, {390, 740, false}}},
      {"circle", 125, PenDrag(480, 760, 520, 760), {{480, 760, true}, {505, 760, true}, {514, 794, false}}},
      {"ellipse", 159, PenDrag(640, 760, 700, 760) + Move(640, 790) + PenClick(640, 790),
       {{640, 760, true}, {690, 760, true}, {640, 783, true}, {695, 787, false}}},
      {"triangle", 193, PenDrag(800, 700, 900, 700) + Move(850, 800) + PenClick(850, 800),
       {{850, 730, true}, {810, 705, true}, {812, 790, false}, {888, 790, false}}},
      {"polygon", 228,
       Point(320, 560) + Point(440, 560) + Point(440, 620) + Point(380, 660) + Point(320, 620) + Point(20, 260),
       {{360, 585, true}, {330, 570, true}, {330, 655, false}}},
      {"fill", 261, Point(950, 600), {{930, 580, true}, {990, 830, true}, {700, 400, true}, {900, 600, false}}},
  };
  std::string script = "pressure 0\nidle\n" + BarsIntoPaint() + graphics;
  for (const Primitive& p : primitives) script += more + PenClick(p.icon, 917) + moreBack + p.drawn;
  script += Shot(dir_ / "drawn.png") + all + tack + Shot(dir_ / "tacked.png") + toPaint + PenBack() + PenBack() +
            PenRename(640, 875, "bars") + PenRename(640, 675, "painted");
  const Outcome run = Start({}, script + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;

  std::vector<uint8_t> drawn, tacked;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba((dir_ / "drawn.png").string(), &drawn, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "tacked.png").string(), &tacked, &w, &h));
  auto screen = [&](const std::vector<uint8_t>& shot, int x, int y) { return &shot[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4]; };

  const ClipFrames bars = ReadClipFrames(home_, "bars"), painted = ReadClipFrames(home_, "painted");
  ASSERT_FALSE(bars.frames.empty());
  ASSERT_FALSE(painted.frames.empty());
  ASSERT_EQ(painted.width, FrameW);
  ASSERT_EQ(painted.height, FrameH);
  // The frames run from the bottom row, as the screen's y.
  auto frame = [&](const ClipFrames& c, int x, int y) {
    const int i = x - CanvasX, j = y - CanvasY;
    return &c.frames[0][(size_t(j) * size_t(c.width) + size_t(i)) * size_t(c.depth)];
  };
  auto same = [&](int x, int y) {
    const uint8_t *a = frame(painted, x, y), *b = frame(bars, x, y);
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
  };
  for (const Primitive& p : primitives)
    for (const Probe& q : p.probes) {
      SCOPED_TRACE(testing::Message() << p.name << " at " << q.x << "," << q.y);
      EXPECT_EQ(White(screen(drawn, q.x, q.y)), q.covered) << "drawn";
      EXPECT_EQ(White(screen(tacked, q.x, q.y)), q.covered) << "tacked";
      if (q.covered)
        EXPECT_TRUE(White(frame(painted, q.x, q.y))) << "stored";
      else
        EXPECT_TRUE(same(q.x, q.y)) << "stored";
    }
  // Away from the shapes the stored frame is the colour bars.
  for (const auto& [x, y] : {std::pair{290, 820}, std::pair{600, 700}, std::pair{600, 420}, std::pair{450, 400}})
    EXPECT_TRUE(same(x, y)) << x << "," << y;
  EXPECT_LT(GoldenDiffer(dir_ / "tacked.png", "paint_primitives_tacked.png"), size_t(1280 * 1024 / 1000));
}

}  // namespace
