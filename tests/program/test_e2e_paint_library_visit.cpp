// A visit to a library page in the real zelko: colour bars entered from the Effects menu's
// Paint row, a stroke painted, the Load page opened over the canvas and left again, a second
// visit that opens a library item's file list from it, and End. The paint page after each
// visit shows the stroke as it was before; the page after the visits matches a golden picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using paint_replay::BarsIntoPaint;
using paint_replay::PenBack;
using paint_replay::PenClick;

class PaintLibraryVisit : public ProgramRun {};

// Pixels of the canvas (screen rows 206 and up) that differ between two screenshots.
size_t CanvasDiffer(const fs::path& a, const fs::path& b) {
  std::vector<uint8_t> pa, pb;
  int w = 0, h = 0, w2 = 0, h2 = 0;
  if (!ReadPngRgba(a.string(), &pa, &w, &h) || !ReadPngRgba(b.string(), &pb, &w2, &h2) || w != w2 || h != h2)
    return size_t(-1);
  size_t differ = 0;
  for (int y = 0; y < h - 206; y++)  // the picture's first row is the top of the screen
    for (int x = 0; x < w; x++) {
      const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
      if (pa[i] != pb[i] || pa[i + 1] != pb[i + 1] || pa[i + 2] != pb[i + 2]) differ++;
    }
  return differ;
}

TEST_F(PaintLibraryVisit, TheStrokeOnTheCanvasOutlivesTheLoadPage) {
  std::string stroke = "pressure 1\nmove 300 500\npress LEFTMOUSE\nidle\n";
  for (int x = 310; x <= 700; x += 10) stroke += "move " + std::to_string(x) + " " + std::to_string(500 + x / 10) + "\nidle\n";
  stroke += "pressure 0\nrelease LEFTMOUSE\nidle\n";
  auto shot = [&](const std::string& name) { return "move 20 260\nidle\nscreenshot " + (dir_ / name).string() + "\n"; };
  const std::string loadPage = PenClick(1030, 157);
  // The picture item's file list, left with Cancel.
  const std::string pictureList = PenClick(135, 917) + shot("list.png") + PenClick(1160, 37);
  const std::string script = BarsIntoPaint() + shot("bars.png") + stroke + shot("painted.png") + loadPage +
                             shot("load.png") + PenBack() + shot("back.png") + loadPage + pictureList + PenBack() +
                             shot("again.png") + PenBack();
  const Outcome run = Start({}, "pressure 0\nidle\n" + script + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
  EXPECT_GT(CanvasDiffer(dir_ / "bars.png", dir_ / "painted.png"), 1000u) << "the stroke is painted";
  EXPECT_EQ(CanvasDiffer(dir_ / "painted.png", dir_ / "back.png"), 0u) << "after the Load page";
  EXPECT_EQ(CanvasDiffer(dir_ / "painted.png", dir_ / "again.png"), 0u) << "after a file list of the page";
  EXPECT_LT(GoldenDiffer(dir_ / "again.png", "paint_library_visit.png"), size_t(1280 * 1024 / 1000));
}

}  // namespace
