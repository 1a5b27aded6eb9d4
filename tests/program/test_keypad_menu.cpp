// The shipped keypad over a page: a click on a numeric field that stands under it opens the
// keypad, which the menus draw over the page and whose keys take the clicks, though page items
// stand under them; a redraw of the field leaves the keypad whole, and Return closes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/irisgl/gl.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "tests/program/shipped_menu_fixture.h"
#include "tests/support/png.h"

namespace {

bool Inside(const MenuItemRecord& outer, int x, int y) {
  return x >= outer.ScreenX && x < outer.ScreenX + outer.Width && y >= outer.ScreenY && y < outer.ScreenY + outer.Height;
}

class KeypadOverAPage : public ShippedMenuTest {
 protected:
  void SetUp() override {
    ShippedMenuTest::SetUp();
    hooks_ = MenuDispatch;
  }
  void TearDown() override {
    NumericEnd();
    MenuDispatch = hooks_;
  }
  // The screen's pixels, RGBA rows from the top.
  static std::vector<uint8_t> Shot(const char* name) {
    const std::string path = std::string(ZELKO_TEST_TMP) + "/" + name;
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(irisgl::screenshot(path.c_str()));
    EXPECT_TRUE(ReadPngRgba(path, &px, &w, &h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 1024);
    std::remove(path.c_str());
    return px;
  }
  // Whether two screens show the same pixels inside the item.
  static bool SameIn(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const MenuItemRecord& it) {
    if (a.size() != b.size() || a.size() != size_t(1280) * 1024 * 4) return false;
    for (int y = it.ScreenY; y < it.ScreenY + it.Height; ++y)
      for (int x = it.ScreenX; x < it.ScreenX + it.Width; ++x) {
        const size_t at = (size_t(1023 - y) * 1280 + size_t(x)) * 4;
        if (memcmp(&a[at], &b[at], 3) != 0) return false;
      }
    return true;
  }
  MenuDispatchHooks hooks_;
};

TEST_F(KeypadOverAPage, DrawnOverThePageItTakesTheClicksOnItsKeys) {
  const int keypad = menuNamed("Keypad");
  ASSERT_GT(keypad, 0);
  const std::vector<const MenuItemRecord*> keys = items(keypad);
  const MenuItemRecord* seven = nullptr;
  for (const MenuItemRecord* k : keys)
    if (k->TitleCount && !strcmp(k->Titles[0], "7")) seven = k;
  ASSERT_NE(seven, nullptr);
  // A page whose own numeric field opens the keypad and stands under it, with a later item
  // of the page under the key 7.
  int page = -1;
  const MenuItemRecord* field = nullptr;
  const MenuItemRecord* under = nullptr;
  for (int m = 1; m < FlexMenuListCount && !under; ++m) {
    if (m == keypad) continue;
    const MenuItemRecord* f = nullptr;
    for (const MenuItemRecord* it : items(m)) {
      if (it->Bits & ITEM_HIDDEN) continue;
      if (!f && it->SubMenu == keypad && MenuItemsOverlap(*it, *keys.front())) f = it;
      else if (f && Inside(*it, seven->ScreenX + seven->Width / 2, seven->ScreenY + seven->Height / 2)) under = it;
      if (under) break;
    }
    if (under) page = m, field = f;
  }
  ASSERT_NE(under, nullptr) << "no page has an item under the keypad";
  SCOPED_TRACE(std::string(MenuList[page].Name) + ": " + field->Function->Name + " opens it over " +
               under->Function->Name);

  ASSERT_NO_FATAL_FAILURE(OpenScreen());
  MenuCurrent = int16_t(page);
  MenuDisplay();
  clickItem(field, "");
  ASSERT_TRUE(NumericShown());
  const std::vector<uint8_t> open = Shot("keypad_open.png");

  // The key 7 over the page's item: the click types the digit.
  clickItem(seven, "");
  EXPECT_STREQ(NumericString, "7");
  EXPECT_TRUE(NumericShown());
  EXPECT_EQ(MenuCurrent, page);

  // The field redrawn under the keypad leaves it as it was drawn, but for the typed text.
  NumericClear();
  MenuUpdate(field->Function->Data, 1);
  const std::vector<uint8_t> updated = Shot("keypad_updated.png");
  for (const MenuItemRecord* k : keys) {
    if (k->Function == &NumericMenuFunctions[0]) continue;  // the typed text
    EXPECT_TRUE(SameIn(open, updated, *k)) << k->Function->Name << " " << (k->TitleCount ? k->Titles[0] : "");
  }

  // Return closes the keypad; the page is drawn without it.
  ASSERT_NE(NumericInputFunction, nullptr);
  NumericInputFunction('\r');
  EXPECT_FALSE(NumericShown());
  EXPECT_EQ(field->Status, 0);
  MenuDisplay();
  const std::vector<uint8_t> closed = Shot("keypad_closed.png");
  EXPECT_FALSE(SameIn(open, closed, *seven));
}

}  // namespace
