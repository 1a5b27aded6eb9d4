// The layer composite in the real zelko: two three-frame clips made in the Processing menu are
// picked from the Effects menu's Layer composite page; the grid and the safe title frame are
// switched on and the layer's translation is dragged in the result view with the channel
// editor's move mode; a setup is saved and loaded back from the Setup page. The screenshots
// show the picture with its overlays beside the channel editor, and the Setup page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/program/effects_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace effects_replay;

// Places by the buttons' centres in default.composite and the processing page.
const std::string Composite = Click(135, 187);
const std::string Grid = Click(649, 211), SetupPage = Click(753, 97), SetupBack = Click(1160, 37);
const std::string SafeTitle = Click(810, 249), Save = Click(224, 287), Load = Click(100, 287);

std::string Shot(const fs::path& file) { return "move 20 1000\nidle\nscreenshot " + file.string() + "\n"; }

// A press in the picture at (x, y) dragged right by 40 pixels in steps, each place held.
std::string DragInPicture(int x, int y) {
  std::string s = "move " + std::to_string(x) + " " + std::to_string(y) + "\nidle\npress LEFTMOUSE\nidle\n";
  for (int dx = 10; dx <= 40; dx += 10) s += "move " + std::to_string(x + dx) + " " + std::to_string(y) + "\nidle\n";
  return s + "release LEFTMOUSE\nidle\n";
}

// The setup browser's name field: typed, then Enter.
std::string Named(const std::string& name) { return "key " + name + "\\r\nidle\n"; }

class CompositeMenu : public ProgramRun {};

TEST_F(CompositeMenu, TwoClipsShowTheLayerWithItsOverlaysAndASetupGoesRoundTrip) {
  const fs::path result = dir_ / "composite.png", setup = dir_ / "composite_setup.png",
                 moved = dir_ / "composite_moved.png";
  const std::string clips =
      ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0 + ColorFrameMode + ColorFrame + Reel1;
  const std::string script = "idle\n" + clips + Back + ToEffects + Composite + Reel0 + Reel1 + Reel0 + Reel2 +
                             Grid + Shot(result) + SetupPage + SafeTitle + Save + Named("round") +
                             Shot(setup) + Load + Named("round") + SetupBack +
                             DragInPicture(641, 601) + Shot(moved) + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tCompEffects\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tCompGrid"), std::string::npos) << log;
  EXPECT_NE(log.find("\tCompSave"), std::string::npos) << log;
  EXPECT_NE(log.find("\tCompLoad"), std::string::npos) << log;
  EXPECT_NE(log.find("CompEnd"), std::string::npos) << log;
  // The layer's red X arrow starts at the picture's centre, and stands 40 pixels further right after
  // the drag (the picture is shown 1:1).
  const auto redCentre = [](const fs::path& file) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(ReadPngRgba(file.string(), &px, &w, &h)) << file;
    double sum = 0;
    int n = 0;
    for (int y = 0; y < h * 2 / 3; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        if (p[0] == 255 && p[1] == 0 && p[2] == 0) sum += x, ++n;
      }
    return n ? sum / n : -1.0;
  };
  const double before = redCentre(result), after = redCentre(moved);
  ASSERT_GT(before, 0);
  EXPECT_NEAR(before, 700, 15);  // the arrow from 640 to 720 and its label
  EXPECT_NEAR(after - before, 40, 3);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba(setup.string(), &px, &w, &h));
}

}  // namespace
