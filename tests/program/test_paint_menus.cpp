// The shipped paint menus read through the program's tables: every paint row but the status
// rows has an item, and on no paint page do two items overlap (the canvas under the palette and
// the rows aside).
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "paint/paint.h"
#include "tests/program/shipped_menu_fixture.h"

namespace {

// Rows that other items or the module set, never placed themselves.
const std::set<std::string> StatusRows = {"BrushMenu",       "Swipe3Y",         "SwipeY",
                                          "paintGeometryTypeStatus", "paintGeometryEditSubType",
                                          "PaintGridLockTypeStatus", "PaintCanvasMode", "PaintSetupMode",
                                          "PaintDisplayMenu"};

const char* const PaintPages[] = {"Paint",          "PaintBrushPage",          "PaintGraphicsPage",
                                  "PaintMaskPage",  "PaintAnimationPage",      "PaintLoadPage",
                                  "PaintSavePage",  "PaintRemovePage",         "PaintMediaPage",
                                  "PaintCutPastePage", "PaintGeometryMorePage", "PaintSetupPage",
                                  "PaintSetupPrefPage", "PaintSetupRenderingPage", "PaintSetupGridGuidePage",
                                  "PaintSetupCCPage",   "PaintSetupFlipbookPage",  "PaintGrabPage"};

using PaintMenus = ShippedMenuTest;

TEST_F(PaintMenus, EveryRowButTheStatusRowsHasAnItem) {
  std::set<const MenuFunctionRecord*> placed;
  for (int i = 0; i < FlexMenuItemCount; ++i)
    if (MenuItems[i].Function) placed.insert(MenuItems[i].Function);
  int rows = 0;
  for (const MenuFunctionRecord* r = PaintMenuFunctions; r->Name[0]; ++r, ++rows) {
    if (StatusRows.count(r->Name)) {
      EXPECT_FALSE(placed.count(r)) << r->Name << " is a status row";
    } else {
      EXPECT_TRUE(placed.count(r)) << r->Name << " has no item";
    }
  }
  EXPECT_GT(rows, 300);
}

TEST_F(PaintMenus, NoTwoItemsOfAPageOverlap) {
  for (const char* name : PaintPages) {
    const int menu = menuNamed(name);
    ASSERT_GE(menu, 0) << name;
    std::vector<const MenuItemRecord*> boxes;
    for (const MenuItemRecord* item : items(menu)) {
      // The canvas lies under the palette and the editors beside it, which are picked first.
      if (item->Function && !std::strcmp(item->Function->Name, "PaintCanvas")) continue;
      if (item->Width <= 0 || item->Height <= 0) continue;
      boxes.push_back(item);
    }
    EXPECT_GT(boxes.size(), 3u) << name;
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const MenuItemRecord& a = *boxes[i];
        const MenuItemRecord& b = *boxes[j];
        const bool overlap = a.ScreenX < b.ScreenX + b.Width && b.ScreenX < a.ScreenX + a.Width &&
                             a.ScreenY < b.ScreenY + b.Height && b.ScreenY < a.ScreenY + a.Height;
        EXPECT_FALSE(overlap) << name << ": " << (a.Function ? a.Function->Name : "?") << " at " << a.ScreenX
                              << "," << a.ScreenY << " and " << (b.Function ? b.Function->Name : "?") << " at "
                              << b.ScreenX << "," << b.ScreenY;
      }
  }
}

}  // namespace
