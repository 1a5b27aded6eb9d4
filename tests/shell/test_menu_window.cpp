// Title pop-ups and run-time pop-up lists, and the cutting of titles too wide for their item.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/flex.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"

namespace {

MenuItemRecord Column(int16_t y, int16_t current, int16_t count) {
  MenuItemRecord item{};
  item.ScreenY = y;
  item.Height = 40;
  item.TitleCurrent = current;
  item.TitleCount = count;
  return item;
}

TEST(PopUp, ColumnPlacesTheCurrentTitleOnTheItem) {
  struct {
    int16_t y, current;
    int32_t shift;
    int32_t pointerY, index;
  } cases[] = {
      {500, 2, 0, 500 + 5, 2},      // on the item: its own title
      {500, 2, 0, 500 - 40 + 5, 1},  // one row down: the title before
      {500, 2, 0, 500 + 80 + 5, -1}, // above the last title: none
      {500, 0, 0, 500 - 5, -1},      // below the first title: none
      // Near the bottom the column opens upward, starting just above the item.
      {30, 2, 120, 30 + 40 + 5, 0},
      {30, 2, 120, 30 + 120 + 5, 2},
  };
  for (const auto& c : cases) {
    const MenuItemRecord item = Column(c.y, c.current, 4);
    const int32_t shift = MenuPopUpShift(&item);
    EXPECT_EQ(shift, c.shift) << c.y;
    const int32_t index = MenuPopUpIndex(&item, shift, c.pointerY);
    if (c.index == -1) EXPECT_TRUE(index == -1 || index >= item.TitleCount) << c.pointerY;
    else EXPECT_EQ(index, c.index) << c.pointerY;
  }
}

TEST(PopUp, ListsGrowAndClear) {
  MenuFunctionRecord row{"List", MENU_BUTTON, ATTR_TITLE, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  const char* declared[] = {"Declared"};
  MenuItemRecord item{};
  item.Function = &row;
  item.Titles = declared;
  item.TitleCount = 1;
  item.Bits = ITEM_NO_TITLE;
  MenuClearPopup(&item);  // no list yet: nothing changes
  EXPECT_EQ(item.Titles, declared);
  MenuAddPopup(&item, "one");
  EXPECT_EQ(item.TitleCount, 1);
  EXPECT_STREQ(item.Titles[0], "one");  // replaces the declared title
  EXPECT_EQ(item.Bits, uint32_t(ITEM_POPUP_LIST));  // and makes it titled
  MenuAddPopup(&item, "two");
  MenuAddPopup(&item, "three");
  EXPECT_EQ(item.TitleCount, 3);
  EXPECT_STREQ(item.Titles[2], "three");
  MenuClearPopup(&item);
  EXPECT_EQ(item.TitleCount, 1);
  EXPECT_EQ(item.TitleCurrent, 0);
  EXPECT_STREQ(item.Titles[0], "");
  EXPECT_EQ(item.Bits, uint32_t(ITEM_NO_TITLE));
}

// Ten pixels a character.
int32_t Width(fmfonthandle, const char* text) { return int32_t(10 * strlen(text)); }

TEST(TitleCut, TooWideTitlesLoseCharacters) {
  struct {
    const char* title;
    int room;
    uint32_t bits;
    const char* shown;
  } cases[] = {
      {"Render", 60, 0, "Render"},  // exactly as wide as the room
      {"Render", 59, 0, "Rende"},
      {"Render", 59, ITEM_TRUNCATE_LEFT, "...er"},  // "...nder" and "...der" are still too wide
      {"Render", 60, ITEM_TRUNCATE_LEFT, "Render"},
      {"Rendering", 85, ITEM_TRUNCATE_LEFT, "...ering"},
      {"Render", 5, 0, ""},
      {"Render", 5, ITEM_TRUNCATE_LEFT, "..."},
      {"", 0, 0, ""},
  };
  for (const auto& c : cases) {
    char out[MenuTitleSize];
    MenuTruncateTitle(out, sizeof out, c.title, c.room, nullptr, c.bits, Width);
    EXPECT_STREQ(out, c.shown) << c.title << " in " << c.room;
  }
}

}  // namespace
