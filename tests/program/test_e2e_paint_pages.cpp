// The paint pages in the real zelko: colour bars entered from the Effects menu's Paint row, then
// each page opened and left again (graphics with its cut-and-paste and further settings, the
// library with its grab page, the media page, the set-up page and each of its pages); every
// page matches a golden picture. A stroke painted after the visit lies along the pen and stays
// when the frame is left and taken again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace paint_replay;

class PaintPages : public ProgramRun {};

TEST_F(PaintPages, EveryPageOpensAndLeavesAndAStrokeAfterwardsIsStored) {
  // The pointer is parked below the canvas, where no paint cursor follows it.
  auto shot = [&](const std::string& name) { return "move 20 260\nidle\nscreenshot " + (dir_ / name).string() + "\n"; };
  const std::string back = PenClick(1160, 37);
  struct Page {
    const char* name;
    std::string open, close;
  } pages[] = {
      {"paint", "", ""},
      {"graphics", PenClick(996, 37), ""},
      {"cut_paste", PenClick(1012, 37), back},
      {"graphics_more", PenClick(1251, 117), back + back},
      {"load", PenClick(1030, 157), ""},
      {"grab", PenClick(965, 977), back + back},
      {"media", PenClick(1185, 284), back},
      {"setup", PenClick(1185, 236), ""},
      {"setup_preferences", PenClick(135, 917), back},
      {"setup_rendering", PenClick(329, 917), back},
      {"setup_grid_guides", PenClick(523, 917), back},
      {"setup_colour_correction", PenClick(717, 917), back},
      {"setup_flipbook", PenClick(911, 917), back + back},
  };
  std::string visit;
  for (const Page& p : pages) visit += p.open + shot(std::string(p.name) + ".png") + p.close;

  std::string stroke = "pressure 1\nmove 300 500\npress LEFTMOUSE\nidle\n";
  for (int x = 310; x <= 700; x += 10) stroke += "move " + std::to_string(x) + " 500\nidle\n";
  stroke += "pressure 0\nrelease LEFTMOUSE\nidle\n";
  const std::string frames = PenClick(416, 157) + PenClick(332, 157);
  const Outcome run = Start({}, "pressure 0\nidle\n" + BarsIntoPaint() + visit + shot("entered.png") + stroke +
                                    shot("stroke.png") + frames + shot("back.png") + PenBack() + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
  const std::string log = Log();
  EXPECT_EQ(log.find("No previous menu"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[End]\tPaintEnd\n"), std::string::npos) << log;

  for (const Page& p : pages) {
    SCOPED_TRACE(p.name);
    const std::string file = std::string(p.name) + ".png";
    EXPECT_LT(GoldenDiffer(dir_ / file, "paint_page_" + file), size_t(1280 * 1024 / 1000));
  }

  // The stroke lays the paint colour (white) along y 500 from x 300 to 700 and nothing else
  // changes; back from frame 2 the painted frame again.
  EXPECT_EQ(CountWhiteStroke(dir_), (StrokeCounts{.read = true}));
}

}  // namespace
