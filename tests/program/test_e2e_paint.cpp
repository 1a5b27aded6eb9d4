// The paint module's start in the real zelko on the shipped home: the home configures every
// paint library and ships its directory, and the program starts and leaves cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "platform/image/image.h"
#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

class PaintStartUp : public ProgramRun {};

using namespace paint_replay;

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
  Outcome run = Start({}, "idle\n" + FilmPartition() + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;

  std::string stroke = "pressure 1\nmove 300 500\npress LEFTMOUSE\nidle\n";
  for (int x = 310; x <= 700; x += 10) stroke += "move " + std::to_string(x) + " 500\nidle\n";
  stroke += "pressure 0\nrelease LEFTMOUSE\nidle\n";
  // The pointer is parked below the canvas, where no paint cursor follows it.
  auto shot = [&](const std::string& name) { return "move 20 260\nidle\nscreenshot " + (dir_ / name).string() + "\n"; };
  const std::string frames = PenClick(416, 157) + PenClick(332, 157);
  // A pen pressure in the script's first lines: the program reads the script's pen as a tablet.
  run = Start({}, "pressure 0\nidle\n" + BarsIntoPaint() + shot("entered.png") + stroke + shot("stroke.png") + frames +
                      shot("back.png") + PenBack() + shot("stored.png") + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Paint]\tPaintSelect\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[End]\tPaintEnd\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("No previous menu"), std::string::npos) << log;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;

  // The stroke: 100-pixel dabs of the paint colour (white) along y 500 from x 300 to 700, each
  // laid over the last, so that away from the ends the colour is reached; the canvas elsewhere
  // as it was entered; back from frame 2 the painted frame again.
  EXPECT_EQ(CountWhiteStroke(dir_), (StrokeCounts{.read = true}));
  EXPECT_LT(GoldenDiffer(dir_ / "stroke.png", "paint_stroke.png"), size_t(1280 * 1024 / 1000));
}

// Painting with the mouse: without a pen the left button presses at a fifth of full pressure,
// so a stroke across the bars lightens them toward the paint colour (white) along its path
// without reaching it, and leaves the rest of the canvas as it was. The brush loop samples the
// mouse between the script's steps as it does the pen.
TEST_F(PaintStartUp, AMouseStrokeLaysTheLeftButtonsPressureAlongItsPath) {
  std::string stroke = "move 300 500\npress LEFTMOUSE\nidle\n";
  for (int x = 310; x <= 700; x += 10) stroke += "move " + std::to_string(x) + " 500\nidle\n";
  stroke += "release LEFTMOUSE\nidle\n";
  auto shot = [&](const std::string& name) { return "move 20 260\nidle\nscreenshot " + (dir_ / name).string() + "\n"; };
  const Outcome run = Start({}, "idle\n" + BarsIntoPaint(false) + shot("entered.png") + stroke +
                                    shot("stroke.png") + Click(1160, 37) + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(Log().find("\t[Paint]\tPaintSelect\n"), std::string::npos) << Log();

  ShotPair s;
  ASSERT_TRUE(ReadShotPair(dir_ / "entered.png", dir_ / "stroke.png", s));
  // Along the path's middle every pixel not white already is lighter, and none is white.
  size_t middle = 0, lighter = 0, white = 0, changed = 0;
  for (int x = 380; x <= 620; ++x)
    for (int y = 490; y <= 510; ++y) {
      const size_t i = s.at(x, y);
      if (s.before[i] >= 250 && s.before[i + 1] >= 250 && s.before[i + 2] >= 250) continue;
      ++middle;
      int gain = 0;
      bool darker = false;
      for (int c = 0; c < 3; ++c) {
        gain += s.after[i + c] - s.before[i + c];
        darker |= s.after[i + c] < s.before[i + c];
      }
      lighter += gain > 0 && !darker;
      white += s.after[i] >= 250 && s.after[i + 1] >= 250 && s.after[i + 2] >= 250;
    }
  // Away from the band round the path the canvas and the rows are as they were.
  for (int y = 330; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      if (y >= 440 && y <= 560 && x >= 240 && x <= 760) continue;
      changed += std::memcmp(&s.before[s.at(x, y)], &s.after[s.at(x, y)], 3) != 0;
    }
  EXPECT_GT(middle, 3000u);
  EXPECT_EQ(lighter, middle);
  EXPECT_EQ(white, 0u);
  EXPECT_EQ(changed, 0u);
}

// The library pages: a geometry with a cut-out paste loaded, the canvas and the geometry saved,
// both wiped by loading a blank picture and an empty geometry, then loaded back. The canvas
// saved again equals the first picture, the geometry saved again carries the same strokes and
// the same paste picture.
TEST_F(PaintStartUp, LibraryPagesSaveAndLoadAPictureAndGeometryWithAPaste) {
  const fs::path pictures = home_ / "paint/picture", geometry = home_ / "paint/geometry", cutouts = home_ / "paint/cutout";
  auto picture = [](const fs::path& path, uint32_t w, uint32_t h, uint32_t dim, uint32_t z, int seed) {
    IMAGE* im = iopen(path.c_str(), "w", RLE(1), dim, w, h, z);
    ASSERT_NE(im, nullptr);
    std::vector<uint16_t> row(w);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t c = 0; c < z; ++c) {
        for (uint32_t x = 0; x < w; ++x) row[x] = uint16_t(seed < 0 ? 90 : (x / 4 + y / 3 + c * 60 + uint32_t(seed)) & 0xFF);
        putrow(im, row.data(), y, c);
      }
    ASSERT_EQ(iclose(im), 0);
  };
  picture(pictures / "wipe.sgi", 2048, 1556, 3, 3, -1);
  picture(cutouts / "withpaste.blob.sgi", 40, 30, 4, 4, 7);
  WriteFile(geometry / "withpaste.geom",
            "64255 4\n{\n   name 'cut'\n   type 6\n   paste_prefix_name withpaste\n   paste_name blob\n}\n");
  WriteFile(geometry / "empty.geom", "64255 4\n");

  // The Load and Save buttons of the paint menu open their pages; on a page the Picture and
  // Geometry items open the browser, which takes a typed name; Back returns to the canvas.
  const std::string load = PenClick(1030, 157), save = PenClick(1114, 157), pageBack = PenClick(1160, 37);
  auto named = [&](int x, int y, const std::string& name) { return PenClick(x, y) + "key " + name + "\\r\nidle\n"; };
  auto pictureItem = [&](const std::string& name) { return named(135, 917, name); };
  auto geometryItem = [&](const std::string& name) { return named(135, 873, name); };
  auto shot = [&](const std::string& name) { return "move 20 1000\nidle\nscreenshot " + (dir_ / name).string() + "\n"; };
  const std::string script = BarsIntoPaint() + load + geometryItem("withpaste") + pageBack +
                             shot("entered.png") + save + pictureItem("bars") + geometryItem("kept") + pageBack +
                             load + pictureItem("wipe") + geometryItem("empty") + pageBack + shot("wiped.png") + load +
                             pictureItem("bars") + geometryItem("kept") + pageBack + shot("loaded.png") + save +
                             pictureItem("again") + geometryItem("again") + pageBack + PenBack();
  const Outcome run = Start({}, "pressure 0\nidle\n" + script + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("]\tSaveGeometry\n"), std::string::npos) << log;
  EXPECT_NE(log.find("PaintLoadPage\n"), std::string::npos) << log;

  // The picture: saved, wiped, loaded and saved again without a change.
  const std::string first = ReadFile(pictures / "bars.sgi"), again = ReadFile(pictures / "again.sgi");
  ASSERT_GT(first.size(), 512u);
  EXPECT_EQ(again, first);
  EXPECT_NE(ReadFile(pictures / "wipe.sgi"), first);
  std::vector<uint8_t> wiped, loaded, entered;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba((dir_ / "entered.png").string(), &entered, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "wiped.png").string(), &wiped, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "loaded.png").string(), &loaded, &w, &h));
  // The canvas, above the rows (y from the bottom).
  auto canvasDiffers = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (int y = 210; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t at = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
        n += a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2];
      }
    return n;
  };
  EXPECT_GT(canvasDiffers(wiped, entered), 0u);
  EXPECT_EQ(canvasDiffers(loaded, entered), 0u) << "the canvas shows the saved picture again";

  // The geometry: the same strokes under the other name, and one paste picture each, alike.
  auto strokes = [&](const std::string& name) {
    std::istringstream in(ReadFile(geometry / (name + ".geom")));
    std::string line, out;
    while (std::getline(in, line))
      if (line.find("paste_prefix_name") == std::string::npos) out += line + "\n";
    return out;
  };
  EXPECT_NE(strokes("kept").find("paste_name blob"), std::string::npos) << strokes("kept");
  EXPECT_EQ(strokes("again"), strokes("kept"));
  const std::string paste = ReadFile(cutouts / "kept.blob.sgi");
  EXPECT_GT(paste.size(), 512u);
  EXPECT_EQ(ReadFile(cutouts / "again.blob.sgi"), paste);
}

}  // namespace
