// Pop-up menus driven by a replay script as a user drives them: the entry under the cursor
// when the button is released is the result, with values, titles, lines, sub-menus and
// greyed entries; the pop-up planes are left as they were. The menus run in a fresh process
// (death-test style), since the script is read once, from ZELKO_EVENTS, when input is first
// needed.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/irisgl/fmclient.h"
#include "platform/irisgl/internal.h"
#include "tests/support/png.h"

namespace {

using namespace irisgl::detail;

const std::string Tmp = ZELKO_TEST_TMP;
constexpr int W = 200, H = 150;
constexpr int X = 100, Y = 100;  // where each menu is opened
constexpr int Row = 18;          // entry height: entry i (from 1) lies at Y - Row * (i - 1)

struct Case {
  const char* name;
  bool heldAtOpen;              // the button is down when dopup is called (else a click)
  std::vector<std::string> lines;  // the user's moves until the release
  int32_t want;
};

// Takes in the script until the pointer is at (X, Y) with the button as asked.
void bringPointer(bool held) {
  for (int i = 0; i < 100; ++i) {
    if (valuatorValue(MOUSEX) == X && valuatorValue(MOUSEY) == Y &&
        (valuatorValue(RIGHTMOUSE) != 0) == held)
      return;
    replayStep(false);
  }
  FAIL() << "the script did not bring the pointer";
}

bool readPng(const std::string& path, std::vector<uint8_t>& rgba) {
  int w = 0, h = 0;
  return ReadPngRgba(path, &rgba, &w, &h);
}

void driveTheMenus() {
  // The sub-menu opens beside its entry; its first entry at the entry's height.
  fminit();
  fmfonthandle font = fmscalefont(fmfindfont("DejaVuSans"), 13);
  int width = 0;
  for (const char* t : {"Choose", "One", "Two", "Sub", "Four", "Five"})
    width = std::max(width, int(fmgetstrwidth(font, t)));
  width += 2 * 8 + 14;  // margins and the sub-menu arrow
  int subX = X - width / 2 + width + 4;
  std::string subRow = std::to_string(Y - 2 * Row);

  const std::string shot = Tmp + "/menu.png";
  const Case cases[] = {
      {"dragged to the second entry", true, {"move 100 82", "release RIGHTMOUSE"}, 20},
      {"clicked on the first entry", false, {"press RIGHTMOUSE", "release RIGHTMOUSE"}, 1},
      {"released outside", true, {"move 10 10", "release RIGHTMOUSE"}, -1},
      {"released on the title", true, {"move 100 118", "release RIGHTMOUSE"}, -1},
      {"into the sub-menu",
       true,
       {"move 100 " + subRow, "move " + std::to_string(subX) + " " + subRow,
        "screenshot " + shot, "move " + std::to_string(subX) + " " + std::to_string(Y - 3 * Row),
        "release RIGHTMOUSE"},
       7},
      {"released on the sub-menu's entry", true, {"move 100 " + subRow, "release RIGHTMOUSE"}, -1},
      {"a greyed entry", true, {"move 100 28", "release RIGHTMOUSE"}, -1},
      // The menu waits for input, so "idle" lines pass and the script goes on line by line.
      {"an entry below a line", true, {"move 100 46", "idle", "release RIGHTMOUSE"}, 4},
      {"a move to where the pointer is",
       true,
       {"move 100 100", "idle", "pressure 0.5", "move 100 82", "idle", "release RIGHTMOUSE"},
       20},
      // Last: the end of the script closes the menu.
      {"the script ends with the menu open", true, {"move 100 82"}, -1},
  };
  std::string script;
  for (const Case& c : cases) {
    script += "move 0 0\nmove 100 100\n";
    if (c.heldAtOpen) script += "press RIGHTMOUSE\n";
    for (const std::string& l : c.lines) script += l + "\n";
  }
  std::ofstream(Tmp + "/menus.events") << script;
  setenv("ZELKO_EVENTS", (Tmp + "/menus.events").c_str(), 1);
  unsetenv("DISPLAY");
  irisgl::setScreenSize(W, H);
  prefposition(0, W - 1, 0, H - 1);
  noborder();
  winopen("menus");
  RGBmode();
  singlebuffer();
  gconfig();
  drawmode(PUPDRAW);
  mapcolor(1, 200, 200, 200);
  mapcolor(2, 0, 0, 0);
  mapcolor(3, 255, 255, 0);
  drawmode(NORMALDRAW);
  cpack(0x00404040);
  clear();

  int32_t sub = defpup("A|B %x7");
  int32_t menu = newpup();
  addtopup(menu, "Choose %t|One|Two %x20");
  addtopup(menu, "Sub %m|Four %l|Five|", sub);
  setpup(menu, 5, PUP_GREY);
  auto pupPlane = [] {
    std::vector<uint32_t> p(size_t(W) * H);
    readPacked(Plane::Pup, 0, 0, W, H, p.data());
    return p;
  };
  drawmode(PUPDRAW);
  color(2);
  rectfi(0, 0, 20, 20);  // the program's own drawing in the pop-up planes stays
  drawmode(NORMALDRAW);
  std::vector<uint32_t> before = pupPlane();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bringPointer(c.heldAtOpen);
    EXPECT_EQ(dopup(menu), c.want);
    EXPECT_TRUE(pupPlane() == before) << "the pop-up planes were not restored";
  }

  // While the sub-menu was open the screen showed both menus in the pop-up colours.
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(readPng(shot, rgba));
  int menuPixels = 0, highlight = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    menuPixels += rgba[i] == 200 && rgba[i + 1] == 200 && rgba[i + 2] == 200;
    highlight += rgba[i] == 255 && rgba[i + 1] == 255 && rgba[i + 2] == 0;
  }
  EXPECT_GT(menuPixels, width * 5 * Row / 2);
  EXPECT_GT(highlight, 2 * 10 * (Row - 2));  // the Sub entry and the sub-menu's A
  freepup(menu);
  freepup(sub);
  EXPECT_EQ(dopup(menu), -1);
}

TEST(PopUpMenus, ResultIsTheEntryUnderTheCursorAtRelease) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child's failures reach the parent on its error output, with status 1.
  EXPECT_EXIT(
      {
        ::testing::TestPartResultArray results;
        {
          ::testing::ScopedFakeTestPartResultReporter intercept(
              ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
          driveTheMenus();
        }
        bool failed = false;
        for (int i = 0; i < results.size(); ++i) {
          const ::testing::TestPartResult& r = results.GetTestPartResult(i);
          if (!r.failed()) continue;
          failed = true;
          std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?",
                       r.line_number(), r.message());
        }
        std::exit(failed ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
