// The shipped Batch page read with the other menus through the program's tables: every row of
// the module has an item on the page or on one of its panels, and the items of the page, with
// each panel in its place, neither overlap nor leave the screen or stand under the viewer.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "action/batch.h"
#include "shell/viewer.h"
#include "tests/program/shipped_menu_fixture.h"

namespace {

class BatchMenu : public ShippedMenuTest {
 protected:
  // The page's own items, none of its panels: the walk enters a panel only while its tab
  // is lit, and a fresh read lights none.
  std::vector<const MenuItemRecord*> page() {
    const int menu = menuNamed("Batch");
    EXPECT_GE(menu, 0);
    for (const MenuItemRecord* item : items(menu)) EXPECT_EQ(item->Status, 0) << item->Function->Name;
    return items(menu);
  }
  // The panels that the page's items open in place; the keypad a field opens is drawn over
  // the page.
  std::vector<int> panels() {
    std::vector<int> out;
    for (const MenuItemRecord* item : page())
      if (item->SubMenu && !(item->Function->Attributes & ATTR_EDIT)) out.push_back(item->SubMenu);
    return out;
  }
};

// Rows of the table that are no menu items.
const std::set<std::string> NotOnThePage = {
    "Batch",          // the Effects menu's entry into the module
    "BatchLoadType",  // nothing reads it yet
};

TEST_F(BatchMenu, EveryRowHasAnItemOnThePageOrAPanel) {
  std::set<std::string> placed;
  for (const MenuItemRecord* item : page()) placed.insert(item->Function->Name);
  const std::vector<int> tabs = panels();
  EXPECT_EQ(tabs.size(), 12u);
  for (int panel : tabs) {
    EXPECT_GT(items(panel).size(), 0u) << MenuList[panel].Name;
    for (const MenuItemRecord* item : items(panel)) placed.insert(item->Function->Name);
  }
  for (const MenuFunctionRecord* r = BatchMenuFunctions; r->Kind != MENU_END; ++r) {
    if (NotOnThePage.count(r->Name)) EXPECT_FALSE(placed.count(r->Name)) << r->Name;
    else EXPECT_TRUE(placed.count(r->Name)) << r->Name;
  }
  // The clip loads and a double click on a port open the reels of the clip page.
  EXPECT_GE(menuNamed("ClipSelect"), 0);
}

TEST_F(BatchMenu, NoTwoItemsOverlapAndNoneLeavesTheScreenOrStandsUnderTheViewer) {
  const std::vector<const MenuItemRecord*> always = page();
  std::vector<std::vector<const MenuItemRecord*>> views = {always};
  for (int panel : panels()) {
    views.push_back(always);
    for (const MenuItemRecord* item : items(panel)) views.back().push_back(item);
  }
  for (const std::vector<const MenuItemRecord*>& view : views) {
    std::vector<const MenuItemRecord*> boxes;
    for (const MenuItemRecord* item : view)
      if (item->Width > 0 && item->Height > 0) boxes.push_back(item);
    for (size_t i = 0; i < boxes.size(); ++i) {
      const MenuItemRecord& a = *boxes[i];
      const std::string name = a.Function->Name;
      EXPECT_TRUE(a.ScreenX >= 0 && a.ScreenY >= 0 && a.ScreenX + a.Width <= 1280 && a.ScreenY + a.Height <= 1024)
          << name << " at " << a.ScreenX << "," << a.ScreenY;
      // The viewer draws across the whole width of the screen above its bottom.
      if (name != "BatchDisplay") {
        EXPECT_LE(a.ScreenY + a.Height, ViewingLayoutBottom[1]) << name;
      }
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const MenuItemRecord& b = *boxes[j];
        const bool overlap = a.ScreenX < b.ScreenX + b.Width && b.ScreenX < a.ScreenX + a.Width &&
                             a.ScreenY < b.ScreenY + b.Height && b.ScreenY < a.ScreenY + a.Height;
        EXPECT_FALSE(overlap) << name << " at " << a.ScreenX << "," << a.ScreenY << " and " << b.Function->Name
                              << " at " << b.ScreenX << "," << b.ScreenY;
      }
    }
  }
}

// Each tab holds the code of a node kind, the one a current node of that kind shows (the clip
// slots the front port's), and opens the panel of that kind's rows.
TEST_F(BatchMenu, EachTabOpensThePanelOfItsNodeKind) {
  const std::vector<std::pair<int32_t, const char*>> kinds = {
      {BATCH_QUICK_COMPOSITE, "BatchQCompType"}, {BATCH_POSTERISE, "BatchPostLevel"},
      {BATCH_OUTPUT, "BatchOutputStart"},        {BATCH_LOGIC_OP, "BatchLogicOpType"},
      {BATCH_KEYER, "BatchKeyType"},             {BATCH_FLIP, "BatchFlipType"},
      {BATCH_FILTER, "BatchFilterSetupLoad"},    {BATCH_COLOURED, "BatchColour"},
      {BATCH_CC, "BatchClip2ToggleHide"},        {BATCH_AUTO_MATTE, "BatchAutoGain"},
      {BATCH_ACTION, "BatchActionSetupSaveAs"},  {BATCH_FRONT_CLIP, "BatchClip4Offset"}};
  for (const auto& [kind, row] : kinds) {
    int tabs = 0;
    for (const MenuItemRecord* item : page()) {
      if (!item->SubMenu || !(item->Bits & ITEM_OWN_VALUE) || item->OwnValue != kind) continue;
      ++tabs;
      EXPECT_STREQ(item->Function->Name, "BatchSubMenu");
      bool holds = false;
      for (const MenuItemRecord* on : items(item->SubMenu)) holds |= std::string(on->Function->Name) == row;
      EXPECT_TRUE(holds) << kind << " " << row;
    }
    EXPECT_EQ(tabs, 1) << kind;
  }
}

// A multi-title item shows the row's value as a title index: each has a title for every
// value its row takes.
TEST_F(BatchMenu, TitledChoicesHaveATitleForEveryValue) {
  const std::vector<std::pair<const char*, int>> choices = {
      {"BatchNodeType", 13},     {"BatchSelectType", 4},  {"Batch2ClickProcessType", 3},
      {"Batch2ClickClipType", 4}, {"BatchLogicOpType", 5}, {"BatchColourType", 7},
      {"BatchFlipType", 3},      {"BatchPostType", 3},    {"BatchQCompType", 3},
      {"BatchKeyType", 2},       {"BatchEditType", 2},    {"BatchMoveType", 2}};
  std::vector<const MenuItemRecord*> all = page();
  for (int panel : panels())
    for (const MenuItemRecord* item : items(panel)) all.push_back(item);
  for (const auto& [row, titles] : choices) {
    int found = 0;
    for (const MenuItemRecord* item : all)
      if (std::string(item->Function->Name) == row) {
        ++found;
        EXPECT_EQ(item->TitleCount, titles) << row;
      }
    EXPECT_EQ(found, 1) << row;
  }
}

}  // namespace
