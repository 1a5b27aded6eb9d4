// The colour picker on the pages whose picture or reels leave no room for its left layout: a
// pick of the page's swatch draws the picker beside the picture (a module's page) or right of
// the reels' buttons (the processing page), and leaves the picture as it was.
#include <gtest/gtest.h>

#include <string>

#include "tests/program/effects_replay.h"
#include "tests/program/morph_replay.h"
#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace effects_replay;

class PickerLayouts : public ProgramRun {};

std::string Shot(const fs::path& file) { return "move 20 1000\nidle\nidle\nidle\nscreenshot " + file.string() + "\n"; }

// Places by the buttons' centres in default.action, default.paint and default.batch.
const std::string SurfacePage = Click(625, 249) + Click(423, 211);

TEST_F(PickerLayouts, TheSwatchShowsThePickerClearOfThePicture) {
  // The red slider's inside, from the top of the screen: x 1025..1074 and 820..969 up the
  // screen beside the picture, x 1080..1129 and 815..934 up right of the reels.
  struct Slider {
    int x0, x1, y0, y1;
  };
  const Slider side = {1026, 1073, 1023 - 968, 1023 - 821}, right = {1081, 1128, 1023 - 933, 1023 - 816};
  struct Case {
    const char* name;
    std::string to, swatch, back;
    Slider slider;
    bool picture;  // a module's picture centred on the screen
  };
  const Case cases[] = {
      {"action", ToDesktop + Bars + ToAction + SurfacePage, Click(577, 211), Back + Back + Back + Back, side, true},
      {"paint", paint_replay::BarsIntoPaint(false), Click(926, 260), Click(1160, 37) + Back, side, true},
      {"batch", ToDesktop + ToEffects + Click(750, 111) + Reel2 + Click(790, 173), Click(279, 135), Back + Back, side,
       true},
      {"processing", ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0, Click(105, 149), Back, right, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = (dir_ / (std::string(c.name) + ".png")).string(),
                      picked = (dir_ / (std::string(c.name) + "_picked.png")).string();
    const Outcome run = Start({}, "idle\n" + c.to + Shot(page) + c.swatch + Shot(picked) + c.back + ExitHotKey);
    ASSERT_EQ(run.status, 0) << run.err;
    const Slider& s = c.slider;
    const long inside = long(s.x1 - s.x0 + 1) * long(s.y1 - s.y0 + 1);
    EXPECT_GT(CountPngDiffer(page, picked, s.x0, s.y0, s.x1, s.y1), inside * 9 / 10) << "no slider\n" << Log();
    // The 720 x 486 frame about the frame centre (640, 600).
    if (c.picture) {
      EXPECT_EQ(CountPngDiffer(page, picked, 280, 1023 - 842, 999, 1023 - 357), 0) << "over the picture";
    }
  }
}

}  // namespace
