// The shipped menu of the video-tape archive's deck, read through the program's own tables:
// its rows are the deck module's, placed inside the screen without overlapping beside a box for
// its messages, and drawn it shows the deck's picture, name, timecode and the transfer's record
// fields.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "base/eval.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "program/program.h"
#include "tests/program/shipped_menu_fixture.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "vtr/vtr.h"

namespace {

class ClipMgtVtrMenu : public ShippedMenuTest {};

TEST_F(ClipMgtVtrMenu, ShowsTheDecksRowsApartInsideTheScreen) {
  const int menu = menuNamed("ClipMgtVtrDevice");
  ASSERT_GT(menu, 0);
  const std::vector<const MenuItemRecord*> all = items(menu);
  std::vector<std::string> names;
  for (const MenuItemRecord* it : all) {
    const MenuFunctionRecord* row = it->Function;
    names.push_back(row->Name);
    EXPECT_GE(it->ScreenX, 0) << row->Name;
    EXPECT_GE(it->ScreenY, 0) << row->Name;
    EXPECT_LE(it->ScreenX + it->Width, 1280) << row->Name;
    EXPECT_LE(it->ScreenY + it->Height, 1024) << row->Name;
    if (std::string(row->Name) == "Box" || std::string(row->Name) == "Message") continue;
    const MenuFunctionRecord* own = nullptr;
    for (const MenuFunctionRecord* r = VtrMenuFunctions; r->Kind != MENU_END; ++r)
      if (std::string(r->Name) == row->Name) own = r;
    EXPECT_EQ(row, own) << row->Name;
  }
  // The deck work's messages ("Accessing ...") show in a box of the page's own.
  for (const char* want :
       {"VtrDisplay", "VtrName", "VtrHours", "VtrRecInHours", "VtrRecOutFrames", "VtrRecDurFrames", "Message"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
  // No two items cover each other.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      const MenuItemRecord &a = *all[i], &b = *all[j];
      const bool apart = a.ScreenX + a.Width <= b.ScreenX || b.ScreenX + b.Width <= a.ScreenX ||
                         a.ScreenY + a.Height <= b.ScreenY || b.ScreenY + b.Height <= a.ScreenY;
      EXPECT_TRUE(apart) << a.Function->Name << " and " << b.Function->Name;
    }
}

TEST_F(ClipMgtVtrMenu, DrawsOnTheScreen) {
  const int menu = menuNamed("ClipMgtVtrDevice");
  ASSERT_GT(menu, 0);
  ASSERT_NO_FATAL_FAILURE(OpenScreen());
  VtrRecInHoursNumeric.head.Value = 0;
  VtrRecInMinutesNumeric.head.Value = 5;
  VtrRecOutMinutesNumeric.head.Value = 5;
  VtrRecOutSecondsNumeric.head.Value = 18;
  VtrRecOutFramesNumeric.head.Value = 3;
  VtrRecDurSecondsNumeric.head.Value = 18;
  VtrRecDurFramesNumeric.head.Value = 3;
  MenuCurrent = int16_t(menu);
  MenuDisplay();
  const std::string shot = std::string(ZELKO_TEST_TMP) + "/clipmgtvtr.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  if (const char* keep = getenv("ZELKO_KEEP_SCREENSHOT")) std::rename(shot.c_str(), keep);
}

}  // namespace
