// The stabilizer's shipped menus: the Effects menu enters them, the clip picks lead to the
// module's page, every row of the module's table is placed, and each tracker's page button and fields show only through the flag of
// that tracker.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "stabilizer/stabMenus.h"
#include "stabilizer/stabilizer.h"
#include "tests/program/shipped_menu_fixture.h"

namespace {

using StabilizerMenu = ShippedMenuTest;

TEST_F(StabilizerMenu, TheEffectsMenuEntersItAndEveryRowIsPlaced) {
  const int effects = menuNamed("Effects"), stabilizer = menuNamed("Stabilizer");
  ASSERT_GT(effects, 0);
  ASSERT_GT(stabilizer, 0);
  int entries = 0;
  for (const MenuItemRecord* it : items(effects))
    if (it->SubMenuPush == stabilizer) {
      ++entries;
      EXPECT_EQ(it->ScreenX, 450);
      EXPECT_EQ(it->ScreenY, 170);
    }
  EXPECT_EQ(entries, 1);
  // The picks lead to the module's page.
  const int page = menuNamed("StabilizerPage");
  ASSERT_GT(page, 0);
  for (const MenuItemRecord* it : items(stabilizer)) {
    const std::string name = it->Function->Name;
    if (name == "StabilizerSelect" || name == "StabilizerSame") {
      EXPECT_EQ(it->SubMenuPush, page) << name;
    }
  }
  std::set<std::string> placed;
  for (int i = 0; i < FlexMenuItemCount; i++)
    if (MenuItems[i].Function) placed.insert(MenuItems[i].Function->Name);
  for (const MenuFunctionRecord* r = StabilizerMenuFunctions; r->Kind != MENU_END; ++r)
    EXPECT_TRUE(placed.count(r->Name)) << r->Name;
}

TEST_F(StabilizerMenu, TrackerPagesShowThroughTheirTrackersFlags) {
  std::map<std::string, const MenuItemRecord*> rows;
  for (const MenuItemRecord* it : items(menuNamed("StabilizerPage"))) rows[it->Function->Name] = it;
  for (int n = 1; n <= 4; ++n) {
    const std::string flag = "StabilizerShowTracker" + std::to_string(n);
    ASSERT_TRUE(rows.count(flag)) << flag;
    const int buttons = menuNamed(("StabilizerPageButton" + std::to_string(n)).c_str());
    EXPECT_EQ(rows[flag]->SubMenu, buttons) << flag;
    const std::vector<const MenuItemRecord*> page = items(buttons);
    ASSERT_EQ(page.size(), 1u) << flag;
    EXPECT_STREQ(page[0]->Function->Name, "StabilizerSetMenu");
    EXPECT_EQ(MenuChoiceValue(page[0]), n);
    const int fields = menuNamed(("StabilizerTracker" + std::to_string(n - 1)).c_str());
    EXPECT_EQ(page[0]->SubMenu, fields);
    for (const MenuItemRecord* it : items(fields))
      EXPECT_EQ(std::string(it->Function->Name).back(), char('0' + n - 1)) << it->Function->Name;
  }
}

// Every item of a menu and of each menu its items show in place (not those they open).
std::vector<const MenuItemRecord*> ShownItems(int menu, std::set<int>& walked) {
  std::vector<const MenuItemRecord*> shown;
  std::function<void(int)> walk = [&](int menu) {
    if (menu < 1 || menu >= FlexMenuListCount || !walked.insert(menu).second) return;
    for (int n = MenuList[menu].First; n >= 0 && n < FlexMenuItemCount; ++n) {
      const MenuItemRecord& it = MenuItems[n];
      if (!it.Function || it.Function->Kind == MENU_END) break;
      const uint32_t kind = it.Function->Kind;
      if (kind != MENU_INCLUDE && !(it.Bits & ITEM_HIDDEN)) shown.push_back(&it);
      if (kind == MENU_INCLUDE || it.SubMenuAux || (kind & (MENU_TOGGLE | MENU_INT | MENU_MASK))) {
        // The keypad a field opens is drawn over the page.
        if (kind == MENU_INCLUDE || !(it.Function->Attributes & ATTR_EDIT)) walk(it.SubMenu);
        walk(it.SubMenuAux);
      }
    }
  };
  walk(menu);
  return shown;
}

bool Apart(const MenuItemRecord* a, const MenuItemRecord* b) {
  return a->ScreenX >= b->ScreenX + b->Width || b->ScreenX >= a->ScreenX + a->Width ||
         a->ScreenY >= b->ScreenY + b->Height || b->ScreenY >= a->ScreenY + a->Height;
}

std::string Named(const MenuItemRecord* it) {
  return std::string(it->Function->Name) + " (" + (it->TitleCount ? it->Titles[0] : "") + ")";
}

// The page's message box covers nothing of the page, of whichever panel it shows (editor,
// settings, trackers, debug), nor of the rows those panels show in turn.
TEST_F(StabilizerMenu, ItsMessageBoxCoversNoRowOfAnyPanel) {
  const int page = menuNamed("StabilizerPage");
  ASSERT_GT(page, 0);
  std::set<int> walked;
  const std::vector<const MenuItemRecord*> shown = ShownItems(page, walked);
  EXPECT_GT(walked.size(), 10u);
  const MenuItemRecord* box = nullptr;
  for (const MenuItemRecord* it : shown)
    if (std::string(it->Function->Name) == "Message") box = it;
  ASSERT_NE(box, nullptr);
  for (const MenuItemRecord* it : shown) {
    if (it == box) continue;
    EXPECT_TRUE(Apart(it, box)) << Named(it);
  }
}

// The rows a result writer shows (Auto, Apply, Play) lie on no row of the page or of any of
// its panels, but for the one they stand in for.
TEST_F(StabilizerMenu, TheProcessRowsCoverNoOtherRow) {
  const int page = menuNamed("StabilizerPage"), rows = menuNamed("StabilizerProcessRows");
  ASSERT_GT(rows, 0);
  std::set<int> walked = {rows};
  const std::vector<const MenuItemRecord*> shown = ShownItems(page, walked);
  const std::vector<const MenuItemRecord*> process = items(rows);
  ASSERT_EQ(process.size(), 3u);
  for (const MenuItemRecord* row : process)
    for (const MenuItemRecord* it : shown) {
      if (std::string(it->Function->Name) == "StabilizerShowProcess") continue;
      EXPECT_TRUE(Apart(row, it)) << Named(row) << " on " << Named(it);
    }
}

// The curve editor's setting rows show the value they hold, one title a value cycled in place,
// as the other curve-editor pages do: every edit mode 0 to 11, and each interpolation and
// extrapolation type, the default hermite interpolation (2) among them.
TEST_F(StabilizerMenu, EditorSettingRowsShowTheirValuesTitle) {
  struct Case {
    const char* row;
    int32_t* data;
    std::vector<std::string> titles;
  } cases[] = {
      {"StabilizerEditMode",
       &StabilizerEditMode,
       {"Edit : move", "Edit : add", "Edit : delete", "Edit : select", "Edit : break", "Edit : unify", "Edit : offset",
        "Edit : scale time", "Edit : scale value", "Edit : pan", "Edit : zoom", "Edit : frame"}},
      {"StabilizerInterpType", &StabilizerInterpType, {"Interp : constant", "Interp : linear", "Interp : hermite"}},
      {"StabilizerExtrapType", &StabilizerExtrapType, {"Extrap : constant", "Extrap : linear", "Extrap : cycle"}},
  };
  const int page = menuNamed("StabilizerEditorPage");
  ASSERT_GT(page, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    MenuItemRecord* item = nullptr;
    for (const MenuItemRecord* it : items(page))
      if (std::string(it->Function->Name) == c.row) item = const_cast<MenuItemRecord*>(it);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Bits & ITEM_NO_POPUP);
    ASSERT_EQ(item->TitleCount, int(c.titles.size()));
    const int32_t kept = *c.data;
    for (size_t v = 0; v < c.titles.size(); ++v) {
      *c.data = int32_t(v);
      MenuItemState(item, true);
      EXPECT_EQ(std::string(MenuCurrentTitle(item)), c.titles[v]) << "value " << v;
    }
    *c.data = kept;
    MenuItemState(item, true);
  }
}

}  // namespace
