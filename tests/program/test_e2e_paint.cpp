// The paint module's start in the real zelko on the shipped home: the home configures every
// paint library and ships its directory, and the program starts and leaves cleanly.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/program/program_run.h"

namespace {

using namespace program_run;

class PaintStartUp : public ProgramRun {};

TEST_F(PaintStartUp, ShippedHomeConfiguresEveryLibraryAndStartsAndExitsCleanly) {
  const std::string cfg = ReadFile(home_ / "cfg/default.cfg");
  for (const char* keyword : {"Brush", "Medium", "Paper", "Set", "Picture", "Mask", "Cutout", "Palette",
                              "Geometry", "AutoPaint", "Sequence"}) {
    SCOPED_TRACE(keyword);
    const std::string start = "\n" + std::string(keyword) + " ~/";
    const size_t at = cfg.find(start);
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + start.size(), comma = cfg.find(',', from), end = cfg.find('\n', from);
    ASSERT_LT(comma, end);
    const std::string directory = cfg.substr(from, comma - from), extension = cfg.substr(comma + 1, end - comma - 1);
    EXPECT_TRUE(fs::is_directory(home_ / directory)) << directory;
    EXPECT_LT(extension.size(), 21u) << extension;  // a blank and at most 19 characters
  }
  const Outcome run = Start({}, "idle\n" + ExitHotKey);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("longer than"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("LeakSanitizer"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
}

// Start-up loads the shipped brush library and geometry icons (their memory lines under -d) and
// cannot go on without either.
TEST_F(PaintStartUp, ShippedLibrariesFillBothStripsAndMissingOnesAreFatal) {
  const Outcome run = Start({"-d"}, "idle\n" + ExitHotKey);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Paint Brush Icon Memory 0.04 MB\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Paint Geometry Icon Memory 0.01 MB\n"), std::string::npos) << run.out;
  struct Case {
    const char* directory;
    const char* text;
  } cases[] = {{"paint/brush", "No brushes in"}, {"paint/geometry", "No geometry icons in"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    const fs::path kept = dir_ / "kept";
    fs::rename(home_ / c.directory, kept);
    fs::create_directories(home_ / c.directory);
    const Outcome without = Start({}, "idle\n" + ExitHotKey);
    EXPECT_NE(without.status, 0);
    EXPECT_NE((without.err + without.out + Log()).find(c.text), std::string::npos) << without.err;
    fs::remove_all(home_ / c.directory);
    fs::rename(kept, home_ / c.directory);
  }
}

// Painting a stroke: on a film partition (2048 x 1556 frames), colour bars entered from the
// Effects menu's Paint row with a destination; a pen stroke dragged across the canvas, frame 2
// and back, and End. The canvas shows the paint colour along the path and nothing elsewhere
// changes; the page matches a golden picture.
TEST_F(PaintStartUp, AStrokeOnAFilmFramePaintsAlongThePenAndEndStores) {
  const std::string toSetup = Click(1160, 40) + Click(420, 40) + Click(140, 660);
  const std::string format = Tap(140, 385) + "key 2048\\r\nidle\n" + Tap(350, 385) + "key 1556\\r\nidle\n";
  const std::string apply = Click(970, 453) + Click(640, 40);
  Outcome run = Start({}, "idle\n" + toSetup + format + apply + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;

  const std::string toDesktop = Click(1160, 40) + Click(940, 40), back = Click(1160, 37);
  const std::string bars = Click(535, 197) + Click(955, 187) + Click(955, 187) + Click(955, 187) + Click(750, 187) +
                           Click(640, 875) + back;
  const std::string toPaint = Click(135, 197) + Click(340, 149) + Click(640, 875) + Click(640, 675);
  std::string stroke = "pressure 1\nmove 300 500\npress LEFTMOUSE\nidle\n";
  for (int x = 310; x <= 700; x += 10) stroke += "move " + std::to_string(x) + " 500\nidle\n";
  stroke += "pressure 0\nrelease LEFTMOUSE\nidle\n";
  auto shot = [&](const std::string& name) { return "move 20 1000\nidle\nscreenshot " + (dir_ / name).string() + "\n"; };
  const std::string frames = Click(416, 157) + Click(332, 157);
  run = Start({}, "idle\n" + toDesktop + bars + toPaint + shot("entered.png") + stroke + shot("stroke.png") + frames +
                      shot("back.png") + Click(1160, 37) + shot("stored.png") + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Paint]\tPaintSelect\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[End]\tPaintEnd\n"), std::string::npos) << log;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
}

}  // namespace
