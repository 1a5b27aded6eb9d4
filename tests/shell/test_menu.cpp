// Menu rows and items: the state rule, the menu walk and the uniqueness of row names.
#include "shell/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "shell/flex.h"

namespace {

int32_t word = 0;
float real = 0;

MenuFunctionRecord rowOf(uint32_t kind, uint32_t attributes = 0, void* data = nullptr) {
  MenuFunctionRecord row;
  row.Name = "Row";
  row.Kind = kind;
  row.Attributes = attributes;
  row.Data = data;
  return row;
}

MenuItemRecord itemOf(MenuFunctionRecord* row, int16_t titles = 1, uint32_t bits = 0,
                      int32_t own = 0) {
  static const char* names[] = {"a", "b", "c", "d"};
  MenuItemRecord item{};
  item.Function = row;
  item.TitleCount = titles;
  item.Titles = names;
  item.Bits = bits;
  item.OwnValue = own;
  item.Status = 7;  // "not recomputed" shows as 7
  return item;
}

TEST(MenuState, RuleTable) {
  struct Case {
    const char* what;
    uint32_t kind, attributes;
    int32_t value;   // the row's Value
    int32_t data;    // the bound word (or float for MENU_FLOAT, as data / 2)
    uint32_t bits;
    int32_t own;
    int32_t status;  // expected; 7: left alone
  };
  const Case cases[] = {
      {"mask all bits set", MENU_MASK, 0, 0x6, 0x7, 0, 0, 1},
      {"mask one bit missing", MENU_MASK, 0, 0x6, 0x4, 0, 0, 0},
      {"toggle equal to a Value not 1", MENU_TOGGLE, 0, 2, 2, 0, 0, 1},
      {"toggle 1 against Value 2", MENU_TOGGLE, 0, 2, 1, 0, 0, 0},
      {"int equal to the row value", MENU_INT, 0, 3, 3, 0, 0, 1},
      {"int with its own value", MENU_INT, 0, 3, 5, ITEM_OWN_VALUE, 5, 1},
      {"int own value not met by the row value", MENU_INT, 0, 3, 3, ITEM_OWN_VALUE, 5, 0},
      {"int edited by the keypad", MENU_INT, ATTR_EDIT, 3, 3, 0, 0, 7},
      {"timecode as int", MENU_TIMECODE, 0, 9, 9, 0, 0, 1},
      {"float 1.0 equals choice 1", MENU_FLOAT, 0, 1, 2, 0, 0, 1},
      {"float 0.5 never equals an integer", MENU_FLOAT, 0, 0, 1, 0, 0, 0},
      {"float edited keeps its state", MENU_FLOAT, ATTR_EDIT, 1, 2, 0, 0, 7},
      {"button not recomputed", MENU_BUTTON, 0, 0, 0, 0, 0, 7},
      {"colour not recomputed", MENU_COLOR, 0, 0, 0, 0, 0, 7},
  };
  for (const Case& c : cases) {
    MenuFunctionRecord row =
        rowOf(c.kind, c.attributes, c.kind == MENU_FLOAT ? static_cast<void*>(&real) : &word);
    row.Value = c.value;
    word = c.data;
    real = float(c.data) / 2;
    MenuItemRecord item = itemOf(&row, 1, c.bits, c.own);
    MenuItemState(&item, true);
    EXPECT_EQ(item.Status, c.status) << c.what;
  }
}

TEST(MenuState, TitleFollowsTheDataInDrawingWalksOnly) {
  MenuFunctionRecord row = rowOf(MENU_INT, 0, &word);
  row.Value = 0;
  MenuItemRecord item = itemOf(&row, 3);
  word = 2;
  MenuItemState(&item, false);
  EXPECT_EQ(item.TitleCurrent, 0);
  EXPECT_EQ(item.Status, 0);
  MenuItemState(&item, true);
  EXPECT_EQ(item.TitleCurrent, 2);
  EXPECT_EQ(row.Value, 2);
  EXPECT_EQ(item.Status, 1);
  EXPECT_STREQ(MenuCurrentTitle(&item), "c");
  // A value past the titles keeps the title shown.
  word = 3;
  MenuItemState(&item, true);
  EXPECT_EQ(item.TitleCurrent, 2);
  EXPECT_STREQ(MenuCurrentTitle(&item), "c");

  MenuFunctionRecord floats = rowOf(MENU_FLOAT, 0, &real);
  MenuItemRecord f = itemOf(&floats, 3);
  real = -0.9f;
  MenuItemState(&f, true);
  EXPECT_EQ(f.TitleCurrent, 0) << "truncated toward zero";
  real = 1.9f;
  MenuItemState(&f, true);
  EXPECT_EQ(f.TitleCurrent, 1);
}

// Menus laid out by hand in the item array: rows of the engine table stand for the kinds.
class MenuWalkTest : public ::testing::Test {
 protected:
  MenuFunctionRecord box = rowOf(MENU_BUTTON);
  MenuFunctionRecord* end = &MenuMenuFunctions[0];
  MenuFunctionRecord* include = &MenuMenuFunctions[1];
  int next = 0;

  void SetUp() override {
    memset(MenuItems, 0, sizeof MenuItems);
    memset(MenuList, 0, sizeof MenuList);
    FlexMenuListCount = 1;
  }
  // The items name this test's rows, which go with it: no later update walks them.
  void TearDown() override {
    memset(MenuItems, 0, sizeof MenuItems);
    memset(MenuList, 0, sizeof MenuList);
    FlexMenuListCount = 1;
  }
  // Starts a menu; items follow with add().
  int menu() {
    int m = FlexMenuListCount++;
    MenuList[m].First = uint16_t(next);
    MenuList[m].Name = "m";
    return m;
  }
  MenuItemRecord& add(MenuFunctionRecord* row, uint16_t sub = 0, uint16_t aux = 0,
                      int32_t status = 0, uint32_t bits = 0) {
    MenuItemRecord& it = MenuItems[next++];
    it.Function = row;
    it.SubMenu = sub;
    it.SubMenuAux = aux;
    it.Status = status;
    it.Bits = bits;
    it.OwnValue = next - 1;
    return it;
  }
  std::vector<int> walk(int m, bool hidden = false) {
    std::vector<int> seen;
    MenuWalk(m, hidden, [&](int n) {
      seen.push_back(n);
      return true;
    });
    return seen;
  }
};

TEST_F(MenuWalkTest, IncludesSubMenusAndHiddenItems) {
  menu();                       // 1: items 0 to 6
  add(&box);                    // 0
  add(include, 2);              // 1: walks menu 2 in its place
  add(&box, 3, 4, 1);           // 2: state 1 walks menu 3
  add(&box, 3, 4, 0);           // 3: state 0 walks menu 4
  add(&box, 3, 0, 0);           // 4: state 0 and no second menu
  add(&box, 3, 0, 1, ITEM_HIDDEN);  // 5: hidden, its menu too
  add(end);                     // 6
  for (int m = 2; m <= 4; m++) {  // items 7 to 12
    menu();
    add(&box);
    add(end);
  }
  EXPECT_EQ(walk(1), (std::vector<int>{0, 7, 2, 9, 3, 11, 4}));
  EXPECT_EQ(walk(1, true), (std::vector<int>{0, 7, 2, 9, 3, 11, 4, 5, 9}));
  EXPECT_TRUE(walk(0).empty());
  EXPECT_TRUE(walk(FlexMenuListCount).empty());
}

// The menu of an open editor (a keypad or colour picker on a field edited in place) is walked
// once the whole page is, so that it is drawn over the page's later items and takes the picks
// on its own; any other sub-menu, and an editor's while its field is closed, stand in place.
TEST_F(MenuWalkTest, AnOpenEditorsMenuIsWalkedAfterThePage) {
  struct Case {
    const char* name;
    uint32_t kind, attributes;
    int32_t status;
    bool last;
  } cases[] = {
      {"integer field open", MENU_INT, ATTR_EDIT, 1, true},
      {"float field open", MENU_FLOAT, ATTR_EDIT, 1, true},
      {"timecode field open", MENU_TIMECODE, ATTR_EDIT, 1, true},
      {"colour swatch open", MENU_COLOR, ATTR_EDIT, 1, true},
      {"integer field closed", MENU_INT, ATTR_EDIT, 0, false},
      {"integer choice lit", MENU_INT, 0, 1, false},
      {"button lit", MENU_BUTTON, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memset(MenuItems, 0, sizeof MenuItems);
    memset(MenuList, 0, sizeof MenuList);
    FlexMenuListCount = 1;
    next = 0;
    MenuFunctionRecord field = rowOf(c.kind, c.attributes);
    menu();                         // 1: the page, items 0 to 4
    add(&box);                      // 0
    add(include, 2);                // 1: a panel holding the field
    add(&box);                      // 2
    add(&box, 4, 0, 1);             // 3: a lit item showing a panel in its place
    add(end);                       // 4
    menu();                         // 2: items 5 to 7
    add(&field, 3, 0, c.status);    // 5: the field, its editor menu 3
    add(&box);                      // 6
    add(end);                       // 7
    menu();                         // 3: the editor, items 8 to 10
    add(&box);                      // 8
    add(&box);                      // 9
    add(end);                       // 10
    menu();                         // 4: items 11 and 12
    add(&box);                      // 11
    add(end);                       // 12
    const std::vector<int> seen = walk(1);
    if (c.last) {
      EXPECT_EQ(seen, (std::vector<int>{0, 5, 6, 2, 3, 11, 8, 9}));
    } else if (c.status == 1) {
      EXPECT_EQ(seen, (std::vector<int>{0, 5, 8, 9, 6, 2, 3, 11}));
    } else {
      EXPECT_EQ(seen, (std::vector<int>{0, 5, 6, 2, 3, 11}));
    }
    // A walk ended early ends there, the editor unwalked.
    std::vector<int> until;
    MenuWalk(1, false, [&](int n) {
      until.push_back(n);
      return n != 3;
    });
    const auto stop = std::find(seen.begin(), seen.end(), 3);
    ASSERT_NE(stop, seen.end());
    EXPECT_EQ(until, std::vector<int>(seen.begin(), stop + 1));
  }
}

TEST_F(MenuWalkTest, NineteenNestedMenusWalkTheTwentiethIsError350) {
  // Menu k includes menu k + 1; the last holds one box.
  const int depth = 21;
  FlexMenuListCount = 1;
  for (int k = 1; k <= depth; k++) {
    menu();
    if (k < depth) add(include, uint16_t(k + 1));
    else add(&box);
    add(end);
  }
  // Starting at menu 2 nests 19 deep; at menu 1, 20 deep.
  EXPECT_EQ(walk(2).size(), 1u);
  try {
    walk(1);
    FAIL() << "twenty nested menus walked";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 350);
  }
}

TEST(MenuTitles, FormatKinds) {
  struct Case {
    const char* title;
    MenuFormatKind kind;
  };
  const Case cases[] = {
      {"plain", MenuFormatKind::Plain},       {"100%%", MenuFormatKind::Plain},
      {"%d", MenuFormatKind::Integer},       {"%-05.3hd%%", MenuFormatKind::Integer},
      {"%x", MenuFormatKind::Integer},       {"%ld", MenuFormatKind::Invalid},
      {"%.2f", MenuFormatKind::Double},      {"%lf", MenuFormatKind::Double},
      {"%Lf", MenuFormatKind::Invalid},      {"%s", MenuFormatKind::Text},
      {"%n", MenuFormatKind::Invalid},       {"%*d", MenuFormatKind::Invalid},
      {"%1$d", MenuFormatKind::Invalid},     {"%d %d", MenuFormatKind::Invalid},
      {"%", MenuFormatKind::Invalid},        {"%p", MenuFormatKind::Invalid},
      {"%.*s", MenuFormatKind::Invalid},
      // Widths and precisions up to what the title buffer shows; wider ones make it literal.
      {"%199d", MenuFormatKind::Integer},    {"%.199s", MenuFormatKind::Text},
      {"%200d", MenuFormatKind::Invalid},    {"%.200f", MenuFormatKind::Invalid},
      {"%2000000000d", MenuFormatKind::Invalid},
      {"Rate %-099999999999999999999.1f", MenuFormatKind::Invalid},
  };
  for (const Case& c : cases) EXPECT_EQ(MenuTitleFormatKind(c.title), c.kind) << c.title;
}

}  // namespace
