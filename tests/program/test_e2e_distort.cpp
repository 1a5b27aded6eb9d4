// The distort module in the real zelko: a clip of colour bars made from the Processing menu is
// entered as the front from the Effects menu's Distort row, a destination picked on the next
// reel. The page shows the front frame through the identity warp, and its rows match a golden
// picture; every row the page names is one of the module's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "desktop/processing.h"
#include "tests/program/clip_frames.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"
#include "warp/warp.h"
#include "zevezazave/frameGeometry.h"

namespace {

using namespace program_run;

// Places by the buttons' centres (default.shell, default.desktop, default.processing and
// default.distort); reels 0 and 1 of the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40), Back = Click(1160, 37);
const std::string Bars = Click(535, 197) + Click(955, 187) + Click(955, 187) + Click(955, 187) + Click(750, 187) +
                         Click(640, 875) + Back;
const std::string ToDistort = Click(135, 197) + Click(135, 149) + Click(640, 875) + Click(640, 675);

// The frame area of the default partition's 720 x 486 frames on the 1280 x 1024 screen.
constexpr int FrameW = 720, FrameH = 486, FrameX = 280, FrameY = 357;

class DistortPage : public ProgramRun {
 protected:
  std::string Shot(const std::string& name) { return "move 20 1000\nidle\nscreenshot " + (dir_ / name).string() + "\n"; }
};

TEST_F(DistortPage, EntryShowsTheFrontThroughTheIdentityWarp) {
  const std::string timing = Click(1178, 77) + Shot("timing.png") + Click(1160, 37);
  const std::string script = "idle\n" + ToDesktop + Bars + ToDistort + Shot("distort.png") + timing + Back +
                             Shot("effects.png") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Distort]\tDistort\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Timing curve]\tBox\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Back]\tDistortEnd\n"), std::string::npos) << log;

  // The bars as the Processing menu made them, rows bottom to top.
  FrameWidth = FrameW, FrameHeight = FrameH;
  std::vector<uint8_t> bars(size_t(FrameW) * FrameH * 3);
  ProcessSmpteBars(bars.data(), 3);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba((dir_ / "distort.png").string(), &px, &w, &h));
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 1024);
  // Each shown pixel within 1 level of its frame pixel; where the texture's bilinear
  // magnification meets a bar's edge, within the range of the pixel and its eight neighbours.
  size_t exact = 0, outside = 0;
  for (int j = 0; j < FrameH; j++)
    for (int i = 0; i < FrameW; i++) {
      const uint8_t* s = &px[(size_t(h - 1 - (FrameY + j)) * size_t(w) + size_t(FrameX + i)) * 4];
      bool same = true, between = true;
      for (int c = 0; c < 3; c++) {
        const int got = s[c];
        int lo = 255, hi = 0;
        for (int dj = -1; dj <= 1; dj++)
          for (int di = -1; di <= 1; di++) {
            const int ii = std::clamp(i + di, 0, FrameW - 1), jj = std::clamp(j + dj, 0, FrameH - 1);
            const int v = bars[(size_t(jj) * FrameW + size_t(ii)) * 3 + size_t(2 - c)];
            lo = std::min(lo, v), hi = std::max(hi, v);
            if (di == 0 && dj == 0 && std::abs(got - v) > 1) same = false;
          }
        if (got < lo - 1 || got > hi + 1) between = false;
      }
      exact += same;
      if (!between && outside++ < 5) ADD_FAILURE() << "pixel " << i << ", " << j;
    }
  EXPECT_EQ(outside, 0u);
  EXPECT_GT(exact, size_t(FrameW) * FrameH * 99 / 100);

  // The rows below the picture against the golden page.
  const fs::path want = fs::path(ZELKO_SOURCE_DIR) / "tests/shell/data/distort_page.png";
  if (getenv("ZELKO_UPDATE_GOLDEN")) fs::copy_file(dir_ / "distort.png", want, fs::copy_options::overwrite_existing);
  std::vector<uint8_t> ref;
  int gw = 0, gh = 0;
  ASSERT_TRUE(ReadPngRgba(want.string(), &ref, &gw, &gh));
  ASSERT_EQ(gw, w);
  ASSERT_EQ(gh, h);
  size_t differ = 0;
  for (int y = h - 206; y < h; y++)
    for (int x = 0; x < w; x++) {
      const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 4;
      for (int c = 0; c < 3; c++)
        if (std::abs(int(px[at + c]) - int(ref[at + c])) > 16) {
          differ++;
          break;
        }
    }
  EXPECT_LT(differ, size_t(1280 * 206 / 1000)) << differ << " pixels differ";
}

// A film partition: the default one changed on the frame-store set-up page to 2048 x 1556
// frames (which ends the program), then, in a second run, colour bars entered in the module.
// The frame is larger than the screen: the picture shows its bottom-left quarter at full
// size, in the half-size frame area below which the rows stand.
TEST_F(DistortPage, AFilmFrameShowsItsBottomLeftQuarter) {
  Outcome run = Start({}, "idle\n" + FilmPartition() + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  run = Start({}, "idle\n" + ToDesktop + Bars + ToDistort + Shot("film.png") + Back + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  ASSERT_NE(log.find("\t[Distort]\tDistort\n"), std::string::npos) << log;

  constexpr int W = 2048, H = 1556, X = 640 - W / 4, Y = 600 - H / 4;
  FrameWidth = W, FrameHeight = H;
  std::vector<uint8_t> bars(size_t(W) * H * 3);
  ProcessSmpteBars(bars.data(), 3);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba((dir_ / "film.png").string(), &px, &w, &h));
  size_t differ = 0;
  for (int j = 0; j < H / 2; j++)
    for (int i = 0; i < W / 2; i++) {
      const uint8_t* s = &px[(size_t(h - 1 - (Y + j)) * size_t(w) + size_t(X + i)) * 4];
      for (int c = 0; c < 3; c++)
        if (std::abs(int(s[c]) - int(bars[(size_t(j) * W + size_t(i)) * 3 + size_t(2 - c)])) > 1) {
          differ++;
          break;
        }
    }
  EXPECT_LT(differ, size_t(W / 2 * H / 2 / 100)) << differ << " pixels differ";
}

// A press at (x0, y0) in the picture dragged to (x1, y1) in steps, each place held.
std::string Drag(int x0, int y0, int x1, int y1) {
  std::string s = "move " + std::to_string(x0) + " " + std::to_string(y0) + "\nidle\npress LEFTMOUSE\nidle\n";
  for (int i = 1; i <= 8; i++)
    s += "move " + std::to_string(x0 + (x1 - x0) * i / 8) + " " + std::to_string(y0 + (y1 - y0) * i / 8) + "\nidle\n";
  return s + "release LEFTMOUSE\nidle\n";
}

// Ten frames of the bars: a circle of radius 100 drawn as shape 1, the identity keyed at
// frame 1 and, at frame 10, the picture inside the circle dragged 40 pixels to the right and
// keyed; then the clip rendered from frame 1. The page with its time line and the result on
// the desktop match golden pictures; the clip holds ten frames, the first the bars, the last
// the bars shifted inside the circle.
TEST_F(DistortPage, AShapeDraggedAndKeyedRendersAClip) {
  const std::string frames10 = Tap(990, 157) + "key 10\\r\nidle\n";
  const std::string define1 = Click(98, 117), key = Click(98, 77), process = Click(698, 77);
  const std::string first = Click(80, 157), last = Click(668, 157);
  // The frame area's centre is (640, 600); the drag starts inside the circle, away from its
  // handles (the centre and the point where the pen was lifted).
  // The desktop's Goto with frame 10 on the result clip (reel 1), ended by a press away
  // from the reels.
  const std::string toFrame10 =
      Tap(1175, 197) + "key 10\\r\nidle\n" + Click(975, 197) + Click(640, 675) + Click(150, 340);
  const std::string edit = define1 + Drag(640, 600, 740, 600) + key + last + Drag(610, 560, 650, 560) + key;
  const std::string script = "idle\n" + ToDesktop + Bars + ToDistort + frames10 + edit + Shot("keyed.png") + first +
                             process + Shot("processed.png") + Back + Back + toFrame10 + Shot("desktop.png") +
                             RenameClip(640, 875, "bars") + RenameClip(640, 675, "distorted") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Define 1]\tDistortDefine1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Process]\tDistortProcess\n"), std::string::npos) << log;

  for (auto [shot, golden] : {std::pair{"keyed.png", "distort_keyed.png"}, std::pair{"desktop.png", "distort_desktop.png"}}) {
    const size_t differ = GoldenDiffer(dir_ / shot, golden);
    EXPECT_LT(differ, size_t(1280 * 1024 / 1000)) << shot << ": " << differ << " pixels differ";
  }

  const ClipFrames bars = ReadClipFrames(home_, "bars"), distorted = ReadClipFrames(home_, "distorted");
  ASSERT_FALSE(bars.frames.empty()) << log;
  ASSERT_EQ(distorted.frames.size(), 10u) << log;
  const int W = bars.width, H = bars.height;
  ASSERT_EQ(W, FrameW);
  // A pixel of a frame; the rows compared lie symmetric about the circle's centre row.
  const auto pixel = [&](const std::vector<uint8_t>& f, int i, int j) { return &f[(size_t(j) * W + size_t(i)) * 3]; };
  size_t same1 = 0, shifted = 0, checked = 0;
  // The circle's centre is frame pixel (360, 243) from the bottom: rows within 40 of it, the
  // columns 30 to 60 right of it, inside the flat top of the weights.
  for (int j = H - 1 - 243 - 40; j <= H - 1 - 243 + 40; j += 4)
    for (int i = 360 - 30; i <= 360 + 30; i += 3) {
      ++checked;
      same1 += std::equal(pixel(distorted.frames[0], i, j), pixel(distorted.frames[0], i, j) + 3, pixel(bars.frames[0], i, j));
      const uint8_t* got = pixel(distorted.frames[9], i, j);
      const uint8_t* want = pixel(bars.frames[0], i - 40, j);
      bool near = true;
      for (int c = 0; c < 3; c++) near = near && std::abs(int(got[c]) - int(want[c])) <= 2;
      shifted += near;
    }
  EXPECT_GT(same1, checked * 95 / 100);
  EXPECT_GT(shifted, checked * 90 / 100);
  EXPECT_NE(distorted.frames[9], distorted.frames[0]);
}

// Every row the page names is a row of the module's table.
TEST(DistortPageRows, AreAllInTheModulesTable) {
  std::set<std::string> rows;
  for (const MenuFunctionRecord* r = DistortMenuFunctions; r->Kind != MENU_END; ++r) rows.insert(r->Name);
  const std::set<std::string> shell = {"Message", "Confirm", "Box"};
  const std::set<std::string> keywords = {"Menu", "Button", "Active", "InActive", "Size", "Location", "AbsLocation",
                                          "TextAt", "Title", "NoPopUp", "PushMenu", "PopMenu", "End"};
  std::ifstream in(fs::path(ZELKO_SOURCE_DIR) / "home/menu/default.distort");
  std::string line;
  size_t named = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word[0] == '#' || keywords.count(word) || shell.count(word)) continue;
    EXPECT_TRUE(rows.count(word)) << word;
    named++;
  }
  EXPECT_EQ(named, 38u);
}

}  // namespace
