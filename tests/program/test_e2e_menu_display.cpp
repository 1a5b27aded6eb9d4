// Menus as their user sees them in the real zelko. The colour-correction menu keeps the panels
// beside its picture when an edit redraws the picture, entered from its own module, lent to
// paint's colour correction or to the DVE's input corrections; the Correct buttons of the DVE
// and the composite and the keyer's Edit correction open it and its Done comes back to their
// page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/program/paint_replay.h"
#include "tests/program/effects_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace effects_replay;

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
 public:
  using ProgramRun::Log;
  using ProgramRun::Start;
  const fs::path& Dir() const { return dir_; }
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
  const std::string editTarget = PenClick(1185, 236) + PenClick(717, 917) + PenClick(423, 697);
  const std::string script = BarsIntoPaint() + editTarget + NegativeShots(PenClick(1140, 352)) + PenClick(1160, 37) +
                             PenClick(940, 37) + PenBack() + PenBack() + PenBack();
  const Outcome run = Start({}, "pressure 0\nidle\n" + script + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(Log().find("\tColourNegative(ON)\n"), std::string::npos) << Log();
  ExpectPanelsKept();
  EXPECT_LT(GoldenDiffer(dir_ / "after.png", "menu_display_colour_from_paint.png"), size_t(1280 * 1024 / 1000));
}

// Each Correct button of an effect's set-up page opens the colour menu on its input, and Done
// returns to the page as it was: `module` picks the effect on the effects page, `setupPage`
// opens the page, and each button is clicked where it stands and logs its row. The first input
// is negated with the colour menu's panels looked at, and `beforeDone` runs before its Done.
struct CorrectButton {
  std::string click, row;
};
void CorrectButtonsOpenTheColourMenu(MenuDisplay& t, const std::string& module, const std::string& setupPage,
                                     const std::vector<CorrectButton>& buttons, const std::string& beforeDone = "") {
  std::string script = "idle\n" + TwoClips + ToEffects + module + Reel0 + Reel1 + Reel0 + Reel2 + setupPage +
                       t.Shot("page.png") + buttons[0].click + t.NegativeShots() + beforeDone + ColourDone +
                       t.Shot("returned.png");
  for (size_t i = 1; i < buttons.size(); ++i)
    script += buttons[i].click + t.Shot("input" + std::to_string(i) + ".png") + ColourDone;
  const Outcome run = t.Start({}, script + Back + Back + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = t.Log();
  for (const CorrectButton& button : buttons) {
    const std::string opened = "\t" + button.row + "\n";
    const size_t at = log.find(opened);
    ASSERT_NE(at, std::string::npos) << opened << log;
    const size_t next = log.find('\n', at + 1);
    EXPECT_EQ(log.compare(log.find('\t', next), 8, "\tColour\n"), 0) << opened << " opens no colour menu\n" << log;
  }
  t.ExpectPanelsKept();
  // The colour menu on the further inputs, their Negative switches off; the front over the
  // back and matte had a matte readout in its swatch.
  const fs::path& dir = t.Dir();
  for (size_t i = 1; i < buttons.size(); ++i) {
    const PanelChange n = ComparePanels(dir / "before.png", dir / ("input" + std::to_string(i) + ".png"));
    EXPECT_EQ(n.right, 0u) << i;
    EXPECT_EQ(n.negative, 0u) << i;
  }
  const Screen page = Read(dir / "page.png"), returned = Read(dir / "returned.png");
  ASSERT_EQ(page.px.size(), returned.px.size());
  size_t changed = 0;
  for (int y = 0; y < page.h; ++y)
    for (int x = 0; x < page.w; ++x) changed += page.Differs(returned, x, y);
  EXPECT_EQ(changed, 0u) << "the set-up page after Done";
}

// The front, back and matte buttons of the DVE's and the composite's set-up pages, in a row.
std::vector<CorrectButton> ThreeInputs(const std::string& rows) {
  return {{Click(115, 97), rows + "Front"}, {Click(269, 97), rows + "Back"}, {Click(423, 97), rows + "Matte"}};
}

TEST_F(MenuDisplay, TheDvesCorrectButtonsOpenTheColourMenuAndDoneReturns) {
  CorrectButtonsOpenTheColourMenu(*this, Click(545, 225), Click(581, 97), ThreeInputs("DveCorrect"));
}

TEST_F(MenuDisplay, TheCompositesCorrectButtonsOpenTheColourMenuAndDoneReturns) {
  CorrectButtonsOpenTheColourMenu(*this, Click(135, 187), Click(753, 97), ThreeInputs("CompCorrect"));
}

// The keyer's front page with its correction switched on; Edit correction opens the colour
// menu on the front. Negative is switched off again before Done, so that the viewer shows the
// front as before.
TEST_F(MenuDisplay, TheKeyersEditCorrectionOpensTheColourMenuAndDoneReturns) {
  const std::string frontPage = Click(350, 192), correctFront = Click(1140, 902);
  CorrectButtonsOpenTheColourMenu(*this, Click(750, 187), frontPage + correctFront,
                                  {{Click(1140, 862), "KeyCallCorrectFront"}}, Negative);
  EXPECT_LT(GoldenDiffer(dir_ / "returned.png", "menu_display_key_correction_done.png"), size_t(1280 * 1024 / 1000));
}

}  // namespace
