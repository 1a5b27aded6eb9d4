// The message and help items of the menus: where their boxes are and how their rows read.
#include <gtest/gtest.h>

#include <vector>

#include "base/message.h"
#include "shell/flex.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"

namespace {

// Points the global MenuItem at a local item, runs the message and help display functions on it,
// and checks that each copied the item's place and look into its own globals. It then checks the
// rows of the two function tables that bind those displays to menus.
TEST(MessageRows, DrawingTheBoxItemsRecordsTheirPlace) {
  MenuItemRecord item = {};
  item.TitleX = 4;
  item.TitleY = 6;
  item.InActiveButton = 3;
  item.InActiveColor = 12;
  item.ScreenX = 300;
  item.ScreenY = 20;
  item.Width = 400;
  item.Height = 40;
  item.Icon = 7;
  item.Bits = ITEM_NO_TITLE;
  MenuItemRecord* saved = MenuItem;
  MenuItem = &item;
  MessageDisplayInit();
  // Moving the item between the calls shows that the message box keeps its own 300 while help
  // records 900.
  item.ScreenX = 900;
  HelpDisplayInit();
  // Restored before the checks, so MenuItem does not keep pointing at a local.
  MenuItem = saved;
  EXPECT_EQ((std::vector<int>{MessageX, MessageY, MessageWidth, MessageHeight, MessageTitleX,
                              MessageTitleY, MessageButton, MessageColor, MessageIcon, MessageBits}),
            (std::vector<int>{300, 20, 400, 40, 4, 6, 3, 12, 7, int(ITEM_NO_TITLE)}));
  EXPECT_EQ((std::vector<int>{HelpX, HelpY, HelpWidth, HelpHeight, HelpTitleX, HelpTitleY,
                              HelpButton, HelpColor, HelpIcon}),
            (std::vector<int>{900, 20, 400, 40, 4, 6, 3, 12, 7}));

  EXPECT_STREQ(MessageMenuFunctions[0].Name, "Message");
  EXPECT_EQ(MessageMenuFunctions[0].Display, MessageDisplayInit);
  // A MENU_END row closes each table.
  EXPECT_EQ(MessageMenuFunctions[1].Kind, uint32_t(MENU_END));
  EXPECT_EQ(HelpMenuFunctions[0].Attributes, 0x6000u);
  EXPECT_EQ(HelpMenuFunctions[1].Attributes, 0x6213u);
  EXPECT_EQ(HelpMenuFunctions[1].Kind, uint32_t(MENU_INT));
  EXPECT_EQ(HelpMenuFunctions[1].Data, &HelpMode);
  EXPECT_EQ(HelpMenuFunctions[1].Pick, MenuPickRect);  // picked by its rectangle
  EXPECT_EQ(HelpMenuFunctions[2].Kind, uint32_t(MENU_END));
}
}  // namespace
