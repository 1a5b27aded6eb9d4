// Menus as their user sees them in the real zelko. The colour-correction menu keeps the panels
// beside its picture when an edit redraws the picture, entered from its own module, lent to
// paint's colour correction or to the DVE's input corrections; the DVE's Correct buttons open
// it and its Done comes back to the DVE's page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

// Places by the buttons' centres (default.shell, default.desktop, default.processing,
// default.colour, default.dve) and reels 0 to 2 of the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40), Back = Click(1160, 37);
const std::string ToProcessing = ToDesktop + Click(535, 197), ToEffects = Click(135, 197);
const std::string ColorFrameMode = Click(955, 187), ColorFrame = Click(750, 187);
const std::string Frames3 = Tap(1160, 187) + "key 3\\r\nidle\n";
const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675), Reel2 = Click(640, 475);
// Two three-frame clips of noise on reels 0 and 1.
const std::string TwoClips =
    ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0 + ColorFrameMode + ColorFrame + Reel1 + Back;
// The colour menu's Negative switch, at the foot of its basics panel (x 1010 to 1269, y 335
// to 368), and its Done.
const std::string Negative = Click(1140, 352), ColourDone = Click(1160, 37);

struct Screen {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  // Whether pixel (x, y), counted from the bottom left as the menus place items, differs.
  bool Differs(const Screen& o, int x, int y) const {
    const size_t at = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(px[at + c]) - int(o.px[at + c])) > 8) return true;
    return false;
  }
};

Screen Read(const fs::path& file) {
  Screen s;
  EXPECT_TRUE(ReadPngRgba(file.string(), &s.px, &s.w, &s.h)) << file;
  return s;
}

// The pixels of the colour menu's two columns of panels (x 10 to 269 and 1010 to 1269, y 335
// to 1009) that differ between two screenshots: in the left column, in the right one outside
// the Negative switch, and in it.
struct PanelChange {
  size_t left = 0, right = 0, negative = 0;
};
PanelChange ComparePanels(const fs::path& beforeFile, const fs::path& afterFile) {
  const Screen before = Read(beforeFile), after = Read(afterFile);
  PanelChange n;
  if (before.w != 1280 || before.h != 1024 || after.w != before.w || after.h != before.h) {
    ADD_FAILURE() << "screenshots of another size";
    return n;
  }
  for (int x0 : {10, 1010})
    for (int y = 335; y < 1010; ++y)
      for (int x = x0; x < x0 + 260; ++x)
        if (before.Differs(after, x, y)) ++(x0 == 10 ? n.left : y < 369 ? n.negative : n.right);
  return n;
}

class MenuDisplay : public ProgramRun {
 protected:
  std::string Shot(const std::string& name) {
    return "move 5 5\nidle\nidle\nscreenshot " + (dir_ / name).string() + "\n";
  }
  // Negative switched on (by `click`) between two screenshots.
  std::string NegativeShots(const std::string& click = Negative) {
    return Shot("before.png") + click + Shot("after.png");
  }
  void ExpectPanelsKept() {
    const PanelChange n = ComparePanels(dir_ / "before.png", dir_ / "after.png");
    EXPECT_EQ(n.left + n.right, 0u) << "the panels beside the picture changed";
    EXPECT_GT(n.negative, 2000u) << "the Negative switch does not show on";
  }
};

TEST_F(MenuDisplay, TheColourModulesPanelsStayWhenAnEditRedrawsThePicture) {
  const std::string script = "idle\n" + TwoClips + ToEffects + Click(955, 263) + Reel0 + Reel2 + NegativeShots() +
                             ColourDone + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(Log().find("\tColourNegative(ON)\n"), std::string::npos) << Log();
  ExpectPanelsKept();
}

TEST_F(MenuDisplay, TheColourMenuLentToPaintKeepsItsPanels) {
  using namespace paint_replay;
  // Set-up, its colour-correction page, Edit target; Done and its confirmation after.
  const std::string editTarget = PenClick(1012, 37) + PenClick(717, 917) + PenClick(423, 697);
  const std::string script = BarsIntoPaint() + editTarget + NegativeShots(PenClick(1140, 352)) + PenClick(1160, 37) +
                             PenClick(940, 37) + PenBack() + PenBack() + PenBack();
  const Outcome run = Start({}, "pressure 0\nidle\n" + script + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(Log().find("\tColourNegative(ON)\n"), std::string::npos) << Log();
  ExpectPanelsKept();
  EXPECT_LT(GoldenDiffer(dir_ / "after.png", "menu_display_colour_from_paint.png"), size_t(1280 * 1024 / 1000));
}

// Each Correct button of the DVE's set-up page opens the colour menu on its input, and Done
// returns to the page as it was.
TEST_F(MenuDisplay, TheDvesCorrectButtonsOpenTheColourMenuAndDoneReturns) {
  const std::string setupPage = Click(581, 97);
  const std::string correct[3] = {Click(115, 97), Click(269, 97), Click(423, 97)};
  std::string script = "idle\n" + TwoClips + ToEffects + Click(545, 225) + Reel0 + Reel1 + Reel0 + Reel2 + setupPage +
                       Shot("page.png") + correct[0] + NegativeShots() + ColourDone + Shot("returned.png");
  for (int i : {1, 2}) script += correct[i] + Shot("input" + std::to_string(i) + ".png") + ColourDone;
  const Outcome run = Start({}, script + Back + Back + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  for (const char* opened : {"\tDveCorrectFront\n", "\tDveCorrectBack\n", "\tDveCorrectMatte\n"}) {
    const size_t at = log.find(opened);
    ASSERT_NE(at, std::string::npos) << opened << log;
    const size_t next = log.find('\n', at + 1);
    EXPECT_EQ(log.compare(log.find('\t', next), 8, "\tColour\n"), 0) << opened << " opens no colour menu\n" << log;
  }
  ExpectPanelsKept();
  // The colour menu on the back and on the matte, their Negative switches off; the front over
  // the back and matte had a matte readout in its swatch.
  for (int i : {1, 2}) {
    const PanelChange n = ComparePanels(dir_ / "before.png", dir_ / ("input" + std::to_string(i) + ".png"));
    EXPECT_EQ(n.right, 0u) << i;
    EXPECT_EQ(n.negative, 0u) << i;
  }
  const Screen page = Read(dir_ / "page.png"), returned = Read(dir_ / "returned.png");
  ASSERT_EQ(page.px.size(), returned.px.size());
  size_t changed = 0;
  for (int y = 0; y < page.h; ++y)
    for (int x = 0; x < page.w; ++x) changed += page.Differs(returned, x, y);
  EXPECT_EQ(changed, 0u) << "the DVE's page after Done";
}

}  // namespace
