// The 3D DVE in the real zelko: two three-frame clips made in the Processing menu are picked
// from the Effects menu's 3D DVE row (front, back, matte, destination); the result view shows
// the picture over the back beside the channel editor; Process renders the three frames into a
// new clip on the destination reel. The screenshots show the page before and after the run.
// In the result view a press on the object's icon drags the object, and the setup made so goes
// to the setup browser and back.
#include <gtest/gtest.h>

#include <set>

#include "tests/program/effects_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace effects_replay;

// Places by the buttons' centres in default.dve and the processing page.
const std::string Dve = Click(545, 225), Process = Click(1100, 287);

const std::string SetupPage = Click(581, 97), SetupBack = Click(1160, 37), EditorToggle = Click(725, 97);
const std::string Save = Click(224, 287), Load = Click(100, 287);

std::string Shot(const fs::path& file) { return "move 20 1000\nidle\nidle\nidle\nscreenshot " + file.string() + "\n"; }

// A press in the picture at (x, y) dragged right by 40 pixels in steps, each place held.
std::string DragInPicture(int x, int y) {
  std::string s = "move " + std::to_string(x) + " " + std::to_string(y) + "\nidle\npress LEFTMOUSE\nidle\n";
  for (int dx = 10; dx <= 40; dx += 10) s += "move " + std::to_string(x + dx) + " " + std::to_string(y) + "\nidle\n";
  return s + "release LEFTMOUSE\nidle\n";
}

// The setup browser's name field: typed, then Enter.
std::string Named(const std::string& name) { return "key " + name + "\\r\nidle\n"; }

// The rightmost column of pure red pixels (the end of the object icon's X arrow and its label)
// in the upper two thirds of a screenshot; -1 without any. Where the icon's lines cross the
// camera's interest icon, some of its red is covered, so its ends are what is measured.
int RightmostRed(const fs::path& file) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  EXPECT_TRUE(ReadPngRgba(file.string(), &px, &w, &h)) << file;
  int right = -1;
  for (int y = 0; y < h * 2 / 3; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      if (p[0] == 255 && p[1] == 0 && p[2] == 0) right = std::max(right, x);
    }
  return right;
}

// The distinct colours in the screenshot's rectangle x0..x1, y0..y1 (rows from the top): the
// noise pictures of the clips hold thousands, a flat fill or an empty panel a handful.
int Colours(const fs::path& file, int x0, int y0, int x1, int y1) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  EXPECT_TRUE(ReadPngRgba(file.string(), &px, &w, &h)) << file;
  std::set<uint32_t> seen;
  for (int y = y0; y <= y1 && y < h; ++y)
    for (int x = x0; x <= x1 && x < w; ++x) {
      const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      seen.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  return int(seen.size());
}

class DveMenu : public ProgramRun {};

TEST_F(DveMenu, TwoClipsShowTheResultAndProcessWritesANewClip) {
  const fs::path result = dir_ / "dve.png", processed = dir_ / "dve_processed.png",
                 hidden = dir_ / "dve_editor_hidden.png", shownAgain = dir_ / "dve_editor_shown_again.png";
  const std::string clips =
      ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0 + ColorFrameMode + ColorFrame + Reel1;
  const std::string script = "idle\n" + clips + Back + ToEffects + Dve + Reel0 + Reel1 + Reel0 + Reel2 +
                             Shot(result) + Process + Shot(processed) + EditorToggle + Shot(hidden) + EditorToggle +
                             Shot(shownAgain) + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tDveSelect"), std::string::npos) << log;
  EXPECT_NE(log.find("\tDveProcess"), std::string::npos) << log;
  EXPECT_NE(log.find("DveEnd"), std::string::npos) << log;
  // The time line's marker (rows 946 to 957 of the screen), at the first frame before the run
  // and at the last after it.
  const auto marker = [](const fs::path& file) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(ReadPngRgba(file.string(), &px, &w, &h)) << file;
    int right = -1;
    for (int y = 946; y < 958 && y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        if (p[0] > 200 && p[1] > 150 && p[2] < 100) right = std::max(right, x);
      }
    return right;
  };
  const int before = marker(result), after = marker(processed);
  EXPECT_GE(before, 0);
  EXPECT_LT(before, 100);
  EXPECT_GT(after, 1150);
  // The channel editor's item (screen x 810 to 1269, rows 10 to 703): its track canvas grey fills
  // most of it while the editor is shown, beside the picture and not under it; "Editor : hidden"
  // leaves the item empty. The picture (screen x 280 to 999, rows 181 to 666) is wider than the
  // column left of the editor (x 0 to 799): shown, the editor takes the picture's right part;
  // hidden, the whole picture shows, its right part too. The toggle works both ways.
  const int area = 441 * 671;
  const struct {
    const fs::path& shot;
    bool shown;
  } states[] = {{result, true}, {hidden, false}, {shownAgain, true}};
  for (const auto& k : states) {
    SCOPED_TRACE(k.shot.filename().string());
    const int grey = CountPngPixels(k.shot.string(), 820, 20, 1260, 690, 120, 120, 120), right = Colours(k.shot, 800, 200, 999, 640);
    if (k.shown) {
      EXPECT_GT(grey, area / 2);
      EXPECT_LT(right, 100);
    } else {
      EXPECT_EQ(grey, 0);
      EXPECT_GT(right, 10000);
    }
  }
}

TEST_F(DveMenu, APressOnTheObjectIconDragsTheObjectAndTheSetupGoesRoundTrip) {
  const fs::path before = dir_ / "dve_object.png", moved = dir_ / "dve_object_moved.png",
                 loaded = dir_ / "dve_setup_loaded.png";
  const std::string clips =
      ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0 + ColorFrameMode + ColorFrame + Reel1;
  const std::string script = "idle\n" + clips + Back + ToEffects + Dve + Reel0 + Reel1 + Reel0 + Reel2 +
                             Shot(before) + DragInPicture(641, 601) + Shot(moved) + SetupPage + Save +
                             Named("round") + Load + Named("round") + SetupBack + Shot(loaded) + Back +
                             ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tDveSave"), std::string::npos) << log;
  EXPECT_NE(log.find("\tDveLoad"), std::string::npos) << log;
  const std::string setup = ReadFile(home_ / "setups" / "round.dve");
  EXPECT_EQ(setup.rfind("Module 3VEvideri\n", 0), 0u) << setup.substr(0, 200);
  EXPECT_NE(setup.find("\nPath translation\n\tDimension 3\n\tClosed no\n\tSize 1\n"), std::string::npos)
      << "the drag keyed the object's path";
  // The icon's red X arrow starts at the picture's centre (640) and ends with its label 80
  // pixels on; it stands 40 pixels further right after the drag, and the loaded setup keeps it
  // there.
  const int start = RightmostRed(before), after = RightmostRed(moved);
  EXPECT_NEAR(start, 747, 6);
  EXPECT_NEAR(after - start, 40, 3);
  EXPECT_EQ(RightmostRed(loaded), after);
}

}  // namespace
