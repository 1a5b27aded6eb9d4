// Cutting and moving a piece of the canvas in the real zelko: on colour bars, the cut-and-paste
// page's rectangle tool cuts an area dragged over the green and magenta bars into a paste; the
// paste stroke placed over it is picked by its move knob and dragged away, and the piece shows
// at its new place while the bars under the old one stay. The moved piece matches a golden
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

class PaintPickCut : public ProgramRun {};

TEST_F(PaintPickCut, ARectangleCutIsPickedAndDraggedAcrossTheCanvas) {
  auto shot = [&](const std::string& name) { return "move 20 260\nidle\nscreenshot " + (dir_ / name).string() + "\n"; };
  const std::string back = PenClick(1160, 37);
  // Graphics, Regenerate (the strokes are drawn again after each drag), Cut and paste.
  const std::string cutPastePage = PenClick(996, 37) + PenClick(328, 37) + PenClick(1012, 37);
  // The area from (560, 560) to (700, 660) is cut. The new paste is selected for editing with
  // its transform widget 50 pixels up and right of its middle; the move knob, 50 pixels right
  // of the widget, is dragged 200 right and 150 down.
  const std::string cut = PenClick(110, 157) + PenDrag(560, 560, 700, 660);
  const std::string move = PenDrag(730, 661, 930, 511);
  const Outcome run = Start({}, "pressure 0\nidle\n" + BarsIntoPaint() + cutPastePage + shot("before.png") + cut +
                                    shot("cut.png") + move + shot("moved.png") + back + back + PenBack() +
                                    ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;

  std::vector<uint8_t> before, cutShot, moved;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba((dir_ / "before.png").string(), &before, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "cut.png").string(), &cutShot, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "moved.png").string(), &moved, &w, &h));
  auto at = [&](int x, int y) { return (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4; };
  auto same = [&](const std::vector<uint8_t>& a, int ax, int ay, const std::vector<uint8_t>& b, int bx, int by) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(a[at(ax, ay) + c]) - int(b[at(bx, by) + c])) > 8) return false;
    return true;
  };
  // The paste's handle square at its middle, drawn over the piece, is left out of the samples.
  auto onHandle = [](int x, int y, int mx, int my) { return std::abs(x - mx) <= 6 && std::abs(y - my) <= 6; };
  // Inside the cut area, its edges left out: the piece lies where it was taken, then 200 right
  // and 150 down, pixel for pixel (the green and magenta step unblurred); the bars under the
  // old place stay.
  size_t misplaced = 0, lost = 0, seen = 0;
  for (int y = 580; y <= 640; y += 4)
    for (int x = 580; x <= 680; x += 4) {
      ++seen;
      if (!onHandle(x, y, 630, 610)) misplaced += !same(moved, x + 200, y - 150, before, x, y);
      lost += !same(moved, x, y, before, x, y);
    }
  EXPECT_EQ(misplaced, 0u) << "of " << seen;
  EXPECT_EQ(lost, 0u) << "of " << seen;
  // Before the drag the piece covers its own area exactly.
  size_t shifted = 0;
  for (int y = 580; y <= 640; y += 4)
    for (int x = 580; x <= 680; x += 4)
      if (!onHandle(x, y, 630, 610)) shifted += !same(cutShot, x, y, before, x, y);
  EXPECT_EQ(shifted, 0u);
  // The new paste shows its transform widget, a 100-pixel square round (680, 661) with the move
  // knob's arm to its right, and the widget follows the drag.
  auto widgetPixels = [&](const std::vector<uint8_t>& shot, int cx, int cy) {
    size_t n = 0;
    for (int d = -40; d <= 40; ++d)
      for (auto [x, y] : {std::pair{cx + d, cy + 50}, std::pair{cx + d, cy - 50}, std::pair{cx - 50, cy + d},
                          std::pair{cx + 50 + d / 2 + 25, cy}})
        n += !same(shot, x, y, before, x, y);
    return n;
  };
  EXPECT_GT(widgetPixels(cutShot, 680, 661), 200u);
  EXPECT_GT(widgetPixels(moved, 880, 511), 200u);
  EXPECT_LT(GoldenDiffer(dir_ / "moved.png", "paint_pick_cut_moved.png"), size_t(1280 * 1024 / 1000));
}

}  // namespace
