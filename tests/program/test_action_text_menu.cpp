// The shipped 3D text page of Action read through the program's tables: every text row has an
// item there, and no two items of it, or of the setup page that opens it, overlap.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "action/action.h"
#include "tests/program/shipped_menu_fixture.h"

namespace {

using ActionTextMenu = ShippedMenuTest;

TEST_F(ActionTextMenu, EveryTextRowIsOnItsPage) {
  const int menu = menuNamed("ActionText3D");
  ASSERT_GE(menu, 0);
  // Several items may share a row and a set keeps each name once, so this shows that a row has an
  // item, not how many.
  std::set<std::string> placed;
  for (const MenuItemRecord* item : items(menu))
    if (item->Function) placed.insert(item->Function->Name);
  int rows = 0;
  for (const MenuFunctionRecord* r = ActionMenuFunctions; r->Kind != MENU_END; ++r) {
    // "ActionTexture" also begins with the ten characters of "ActionText", so the second test is
    // needed to drop those rows.
    if (std::strncmp(r->Name, "ActionText", 10) != 0 || std::strncmp(r->Name, "ActionTexture", 13) == 0) continue;
    ++rows;
    EXPECT_TRUE(placed.count(r->Name)) << r->Name;
  }
  // Without the exact count the loop would pass when no name matched; a text row added to or taken
  // from the table changes this number.
  EXPECT_EQ(rows, 12);
}

TEST_F(ActionTextMenu, NoTwoItemsOfThePagesOverlap) {
  for (const char* name : {"ActionText3D", "ActionSetup"}) {
    const int menu = menuNamed(name);
    ASSERT_GE(menu, 0) << name;
    std::vector<const MenuItemRecord*> boxes;
    for (const MenuItemRecord* item : items(menu))
      if (item->Width > 0 && item->Height > 0) boxes.push_back(item);
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const MenuItemRecord& a = *boxes[i];
        const MenuItemRecord& b = *boxes[j];
        // The comparisons are strict, so boxes that only share an edge pass: with x 100 and width
        // 50 beside x 150, 150 < 150 is false.
        const bool overlap = a.ScreenX < b.ScreenX + b.Width && b.ScreenX < a.ScreenX + a.Width &&
                             a.ScreenY < b.ScreenY + b.Height && b.ScreenY < a.ScreenY + a.Height;
        // Boxes were chosen by size alone, so an item here may have no row to name.
        EXPECT_FALSE(overlap) << name << ": " << (a.Function ? a.Function->Name : "?") << " at " << a.ScreenX
                              << "," << a.ScreenY << " and " << (b.Function ? b.Function->Name : "?") << " at "
                              << b.ScreenX << "," << b.ScreenY;
      }
  }
}

}  // namespace
