// The difference matte in the real zelko: two three-frame clips made in the Processing menu
// are picked as front and back from the Effects menu, the luma tolerance is sampled by
// dragging over the difference picture, and Process writes the matte of the three frames into
// a clip on the destination reel; the page matches a golden picture. On the shipped page drawn
// through the program's tables, the input mode takes a click at its item.
#include <gtest/gtest.h>

#include <string>

#include "keyer/difference.h"
#include "platform/irisgl/gl.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "tests/program/effects_replay.h"
#include "tests/program/program_run.h"
#include "tests/program/shipped_menu_fixture.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace effects_replay;

// Places by the buttons' centres in default.diff and the processing page.
const std::string Difference = Click(340, 187), ShowDifference = Click(955, 211);

// The luma sampling button, then a drag over the picture; each place is held over a few polls
// of the sampling loop.
std::string SampleLuma() {
  std::string s = Click(827, 148) + "move 600 600\npress LEFTMOUSE\n";
  for (const char* at : {"600 600", "640 620", "700 650", "720 660"})
    for (int i = 0; i < 5; ++i) s += std::string("move ") + at + "\n";
  return s + "release LEFTMOUSE\nidle\n";
}

// The Process button, the pen then polled `polls` times.
std::string Process(int polls) { return ProcessAt(1160, 287, polls); }

class DifferenceMenu : public ProgramRun {};

TEST_F(DifferenceMenu, TwoClipsSampleAToleranceAndProcessIntoAThreeFrameClip) {
  const fs::path page = dir_ / "difference.png";
  const std::string clips =
      ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0 + ColorFrameMode + ColorFrame + Reel1;
  const std::string script = "idle\n" + clips + Back + ToEffects + Difference + Reel0 + Reel1 + Reel2 +
                             ShowDifference + SampleLuma() + "move 20 1000\nidle\nscreenshot " + page.string() + "\n" +
                             Process(6) + Back + Difference + Reel2 + Reel2 + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tDifferenceSelect\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tDifferenceSampleTolY\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Process]\tDifferenceProcess\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Back]\tDifferenceEnd\n"), std::string::npos) << log;
  // The result on reel 2, picked as the next front, holds the three frames processed.
  const size_t picked = log.rfind("\tReel(2)\n");
  ASSERT_NE(picked, std::string::npos) << log;
  const std::string next = log.substr(picked, log.find('\n', log.find('\n', picked) + 1) - picked);
  EXPECT_NE(next.find("(Frames=3 Frame=0"), std::string::npos) << next;

  const size_t differ = GoldenDiffer(page, "difference_page.png");
  EXPECT_LT(differ, size_t(1280 * 1024 / 1000)) << differ << " pixels differ";
}

// The input mode's item, clicked where it is drawn, goes from "Front and back" to "With
// background" and back, and the desktop is asked for the clips of the mode shown.
using DifferencePage = ShippedMenuTest;

TEST_F(DifferencePage, TheInputModeTakesAClickAtItsItem) {
  const int page = menuNamed("Difference");
  ASSERT_GT(page, 0);
  const MenuItemRecord* mode = nullptr;
  for (const MenuItemRecord* it : items(page))
    if (std::string(it->Function->Name) == "DifferenceClipSelect") mode = it;
  ASSERT_NE(mode, nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenScreen());
  const int32_t keptMode = DifferenceInputMode;
  const int16_t keptMask = DifferenceClipSelectMask;
  DifferenceInputMode = 0;
  MenuCurrent = int16_t(page);
  MenuDisplay();
  const struct {
    int32_t mode;
    int16_t mask;
    const char* title;
  } steps[] = {{1, 0x27, "With background"}, {0, 0x23, "Front and back"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.title);
    setvaluator(MOUSEX, int16_t(mode->ScreenX + mode->Width / 2), 0, 1279);
    setvaluator(MOUSEY, int16_t(mode->ScreenY + mode->Height / 2), 0, 1023);
    EXPECT_EQ(MenuCheckCommon(0), MenuHandled);
    EXPECT_EQ(DifferenceInputMode, s.mode);
    EXPECT_EQ(DifferenceClipSelectMask, s.mask);
    EXPECT_STREQ(mode->Titles[mode->TitleCurrent], s.title);
  }
  DifferenceInputMode = keptMode;
  DifferenceClipSelectMask = keptMask;
}

}  // namespace
