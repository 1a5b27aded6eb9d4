// The shipped deck menu read through the program's own tables: each row it places is the
// deck module's row, placed once and inside the screen, and the desktop enters it for capture
// and for output. The video dump menu's rows are picked where they are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/eval.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "program/program.h"
#include "tests/program/shipped_menu_fixture.h"
#include "shell/menu.h"
#include "platform/irisgl/gl.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "vtr/videodump.h"
#include "vtr/vtr.h"

namespace fs = std::filesystem;

namespace {

class DeckMenu : public ShippedMenuTest {};

TEST_F(DeckMenu, PlacesEveryShownRowOfTheDeckTableOnceOnTheScreen) {
  const int vtr = menuNamed("Vtr");
  ASSERT_GT(vtr, 0);
  std::map<std::string, int> placed;
  for (const MenuItemRecord* it : items(vtr)) {
    const MenuFunctionRecord* row = it->Function;
    if (std::string(row->Name) == "Box" || std::string(row->Name) == "Message") continue;
    ++placed[row->Name];
    // The row is the deck module's own, not a row of the same name elsewhere.
    const MenuFunctionRecord* own = nullptr;
    for (const MenuFunctionRecord* r = VtrMenuFunctions; r->Kind != MENU_END; ++r)
      if (std::string(r->Name) == row->Name) own = r;
    EXPECT_EQ(row, own) << row->Name;
    EXPECT_GE(it->ScreenX, 0) << row->Name;
    EXPECT_GE(it->ScreenY, 0) << row->Name;
    EXPECT_LE(it->ScreenX + it->Width, 1280) << row->Name;
    EXPECT_LE(it->ScreenY + it->Height, 1024) << row->Name;
  }
  // Rows the menu engine keeps without an item: the hidden dump process choices, the
  // engineering row and the device flag that menu descriptions test; the entries are on the
  // desktop.
  const std::vector<std::string> unplaced = {"VtrEngineering",        "VtrDevice",
                                             "VtrInputSelect",        "VtrOutputSelect",
                                             "VtrDumpInProcessSelect", "VtrDumpOutProcessSelect"};
  for (const MenuFunctionRecord* r = VtrMenuFunctions; r->Kind != MENU_END; ++r) {
    const bool shown = std::find(unplaced.begin(), unplaced.end(), r->Name) == unplaced.end();
    EXPECT_EQ(placed[r->Name], shown ? 1 : 0) << r->Name;
  }
}

// The deck menu shows its messages in a box of its own that covers none of its rows (without
// one, they would show where the menu shown before placed its box, over the toggles at the
// bottom left).
TEST_F(DeckMenu, ShowsItsMessagesInABoxOfItsOwnClearOfItsRows) {
  const int vtr = menuNamed("Vtr");
  ASSERT_GT(vtr, 0);
  const MenuItemRecord* box = nullptr;
  for (const MenuItemRecord* it : items(vtr))
    if (std::string(it->Function->Name) == "Message") box = it;
  ASSERT_NE(box, nullptr);
  for (const MenuItemRecord* it : items(vtr)) {
    if (it == box || (it->Bits & ITEM_HIDDEN)) continue;
    const bool apart = it->ScreenX >= box->ScreenX + box->Width || box->ScreenX >= it->ScreenX + it->Width ||
                       it->ScreenY >= box->ScreenY + box->Height || box->ScreenY >= it->ScreenY + it->Height;
    EXPECT_TRUE(apart) << it->Function->Name;
  }
}

// The deck's timecode readout, in the deck menu and in the video-tape archive's menu, is not a
// choice: no value it shows, 0 included, draws its fields as selected.
TEST_F(DeckMenu, TheTimecodeReadoutNeverShowsAsSelected) {
  for (const char* menu : {"Vtr", "ClipMgtVtrDevice"}) {
    SCOPED_TRACE(menu);
    const int at = menuNamed(menu);
    ASSERT_GT(at, 0);
    int seen = 0;
    for (const MenuItemRecord* shown : items(at)) {
      auto* it = const_cast<MenuItemRecord*>(shown);
      const std::string name = it->Function->Name;
      if (name != "VtrHours" && name != "VtrMinutes" && name != "VtrSeconds" && name != "VtrFrames") continue;
      ++seen;
      for (int32_t value : {0, 1, 29, -1}) {  // -1: the position unknown
        *static_cast<int32_t*>(it->Function->Data) = value;
        MenuItemState(it, true);
        EXPECT_EQ(it->Status, 0) << name << " at " << value;
      }
      *static_cast<int32_t*>(it->Function->Data) = 0;
    }
    EXPECT_EQ(seen, 4);
  }
}

TEST_F(DeckMenu, TheDesktopEntersItForCaptureAndForOutput) {
  const int vtr = menuNamed("Vtr");
  const int desktop = menuNamed("Desktop");
  ASSERT_GT(vtr, 0);
  ASSERT_GT(desktop, 0);
  std::map<std::string, const MenuItemRecord*> rows;
  for (const MenuItemRecord* it : items(desktop)) rows[it->Function->Name] = it;
  for (const char* name : {"VtrInputSelect", "VtrOutputSelect"}) {
    ASSERT_TRUE(rows.count(name)) << name;
    EXPECT_EQ(rows[name]->SubMenuPush, vtr) << name;
    EXPECT_TRUE(rows[name]->Bits & ITEM_PUSH) << name;
  }
}

// The video dump menu drawn on the screen: a click at the centre of each of its items reaches
// the item's row. Toggles and choices store their value, a frame field takes the keys typed
// after the click, and burn-in runs.
class VideoDumpMenu : public ShippedMenuTest {
 protected:
  void SetUp() override {
    ShippedMenuTest::SetUp();
    menu_ = menuNamed("VideoDump");
    ASSERT_GT(menu_, 0);
    hooks_ = MenuDispatch;
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    MenuCurrent = int16_t(menu_);
    MenuDisplay();
  }
  void TearDown() override {
    NumericEnd();
    MenuDispatch = hooks_;
  }
  const MenuItemRecord* item(const char* name) const { return itemNamed(menu_, name); }
  static void click(const MenuItemRecord* it, const char* keys) { clickItem(it, keys); }
  int menu_ = -1;
  MenuDispatchHooks hooks_;
};

int BurnRuns = 0;

TEST_F(VideoDumpMenu, EachRowTakesAClickAtItsItem) {
  const struct {
    const char* name;
    const char* keys;
    int32_t* value;
    int32_t before, after;
  } cases[] = {
      {"D1Dither", "", &D1Dither, 0, 1},
      {"DumpDisplayOption", "", &DumpDisplayOption, 0, 1},  // the pop-up's second title
      {"D1DitherValue", "5\r", &D1DitherValueNumeric.Value, 1, 5},
      {"BurnTCHeight", "50\r", &BurnTCHeightNumeric.Value, 80, 50},
      {"BurnTCLeft", "7\r", &BurnTCLeftNumeric.Value, 100, 7},
      {"BurnTCBottom", "9\r", &BurnTCBottomNumeric.Value, 20, 9},
      {"DumpClipInFrame", "12\r", &DumpClipInFrameNumeric.Value, 0, 12},
      {"DumpClipInFrames", "3\r", &DumpClipInFramesNumeric.Value, 1, 3},
      {"DumpClipOutFrame", "30\r", nullptr, 0, 30},  // the recorder's start frame
      {"BurnTC", "", &BurnRuns, 0, 1},
  };
  MenuDispatch.popUp = [] {
    PickItem->TitleCurrent = 1;
    PickItem->Function->Value = 1;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MenuItemRecord* it = item(c.name);
    ASSERT_NE(it, nullptr);
    MenuFunctionRecord* row = it->Function;
    ASSERT_TRUE(c.value || row->Data);
    int32_t* const value = c.value ? c.value : &static_cast<NumericRecord*>(row->Data)->Value;
    const auto action = row->Action;
    if (c.value == &BurnRuns) row->Action.Plain = [] { ++BurnRuns; };
    *value = c.before;
    click(it, c.keys);
    EXPECT_EQ(*value, c.after);
    *value = c.before;
    row->Action = action;
    NumericEnd();
  }
}

// The dump's question (whether to go past the recorder's last frame) and its errors are shown
// in a box of the page's own, clear of its rows.
TEST_F(VideoDumpMenu, ShowsItsQuestionAndErrorsInABoxOfItsOwn) {
  const MenuItemRecord* box = item("Message");
  ASSERT_NE(box, nullptr);
  for (const MenuItemRecord* it : items(menu_)) {
    if (it == box || (it->Bits & ITEM_HIDDEN)) continue;
    const bool apart = it->ScreenX >= box->ScreenX + box->Width || box->ScreenX >= it->ScreenX + it->Width ||
                       it->ScreenY >= box->ScreenY + box->Height || box->ScreenY >= it->ScreenY + it->Height;
    EXPECT_TRUE(apart) << it->Function->Name;
  }
}

}  // namespace
