// The shipped paint menus read through the program's tables: every paint row but the status
// rows has an item, on no paint page do two items overlap (the canvas under the palette and
// the rows aside), and paint's longer messages fit the message box of the page they show on.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/message.h"
#include "paint/entry.h"
#include "paint/paint.h"
#include "platform/irisgl/fmclient.h"
#include "tests/program/shipped_menu_fixture.h"

namespace {

// Rows that other items or the module set, never placed themselves.
const std::set<std::string> StatusRows = {"BrushMenu",       "Swipe3Y",         "SwipeY",
                                          "paintGeometryTypeStatus", "paintGeometryEditSubType",
                                          "PaintGridLockTypeStatus", "PaintCanvasMode", "PaintSetupMode",
                                          "PaintDisplayMenu", "paintGeometryEditType"};

const char* const PaintPages[] = {"Paint",          "PaintBrushPage",          "PaintGraphicsPage",
                                  "PaintMaskPage",  "PaintAnimationPage",      "PaintLoadPage",
                                  "PaintSavePage",  "PaintRemovePage",         "PaintMediaPage",
                                  "PaintCutPastePage", "PaintGeometryMorePage", "PaintSetupPage",
                                  "PaintSetupPrefPage", "PaintSetupRenderingPage", "PaintSetupGridGuidePage",
                                  "PaintSetupCCPage",   "PaintSetupFlipbookPage",  "PaintGrabPage"};

class PaintMenus : public ShippedMenuTest {
 protected:
  // The messages read and `font` opened as the Message items draw: font 0 at its size (call it
  // under ASSERT_NO_FATAL_FAILURE).
  void openMessageFont() {
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    fminit();
    const fmfonthandle found = fmfindfont(MenuFonts[0].Name);
    ASSERT_TRUE(found != nullptr) << MenuFonts[0].Name;
    font = fmscalefont(found, MenuFonts[0].Size);
    ASSERT_TRUE(font != nullptr);
  }
  // The menu's (last) Message item, or nullptr.
  static const MenuItemRecord* messageItem(int menu) {
    const MenuItemRecord* box = nullptr;
    for (const MenuItemRecord* item : items(menu))
      if (item->Function && !std::strcmp(item->Function->Name, "Message")) box = item;
    return box;
  }

  fmfonthandle font = nullptr;
};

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
                             a.ScreenY < b.ScreenY + b.Height && b.ScreenY < a.ScreenY + a.Height &&
                             !MenuAlternatesOnOnePlace(a, b);
        EXPECT_FALSE(overlap) << name << ": " << (a.Function ? a.Function->Name : "?") << " at " << a.ScreenX
                              << "," << a.ScreenY << " and " << (b.Function ? b.Function->Name : "?") << " at "
                              << b.ScreenX << "," << b.ScreenY;
      }
  }
}

// Each text, with large sample values, against the room MenuTruncateTitle leaves it in the
// Message item of its page: the item's width less its title offset, in the box's font 0.
TEST_F(PaintMenus, PaintsLongerMessagesFitTheBoxOfTheirPage) {
  ASSERT_NO_FATAL_FAILURE(openMessageFont());
  const std::string setup = "shot042_grade_master";  // 20 characters
  const struct Case {
    const char* page;
    bool error;
    int number;
    std::string text;
  } cases[] = {
      {"PaintGeometryMorePage", false, 151, MessageText(151)},
      {"PaintSetupCCPage", false, 143, std::string(MessageText(143))},
      {"Paint", true, 398, ErrorText(398)},
      {"Paint", false, 148, MessageText(148)},
      {"PaintGraphicsPage", false, 148, MessageText(148)},
      {"PaintCutPastePage", false, 148, MessageText(148)},
      {"Paint", false, 154, MessageText(154)},
      {"Paint", false, 149, MessageText(149)},
      {"Paint", false, 153, MessageText(153)},
      {"Paint", false, 122, MessageText(122)},
      {"Paint", false, 147, MessageText(147)},
      {"Paint", false, 140, MessageText(140)},
  };
  for (const Case& c : cases) {
    char shown[512];
    switch (c.number) {
      case 143: std::snprintf(shown, sizeof shown, c.text.c_str(), setup.c_str()); break;
      case 148: std::snprintf(shown, sizeof shown, c.text.c_str(), 2000, 1999, 59, 59); break;
      case 140: std::snprintf(shown, sizeof shown, c.text.c_str(), 1200, 45000); break;
      default: std::snprintf(shown, sizeof shown, "%s", c.text.c_str());
    }
    SCOPED_TRACE(std::string(c.error ? "error " : "message ") + std::to_string(c.number) + " \"" + shown + "\"");
    ASSERT_EQ(std::string(shown).find("UNKNOWN"), std::string::npos);
    const int menu = menuNamed(c.page);
    ASSERT_GE(menu, 0) << c.page;
    const MenuItemRecord* box = messageItem(menu);
    ASSERT_NE(box, nullptr) << c.page;
    EXPECT_LE(fmgetstrwidth(font, shown), box->Width - box->TitleX) << c.page << " box of " << box->Width;
  }
}

// The pages of the brush editor, the graphics, their animation and cut and paste show
// paint's messages too: each page's Message item leaves room, in font 0, for every paint text
// that takes no value, and for a brush load or save with a path of 50 characters.
TEST_F(PaintMenus, TheNarrowPagesBoxesTakePaintsTexts) {
  ASSERT_NO_FATAL_FAILURE(openMessageFont());
  // Paint's texts without a value, found by their prefix, and those shown with a path.
  std::vector<std::string> texts;
  for (int n = 1; n < 1000; ++n) {
    const std::string message = MessageText(n), error = ErrorText(n);
    for (const std::string& t : {message, error})
      if ((t.rfind("Paint : ", 0) == 0 || t.rfind("PAINT : ", 0) == 0) && t.find('%') == std::string::npos)
        texts.push_back(t);
  }
  ASSERT_GT(texts.size(), 10u);
  const std::string path = "/home/anna/zelko-home/paint/brush/soft_round_0042";  // 50 characters
  for (const int n : {129, 138, 363, 364}) {
    char shown[512];
    std::snprintf(shown, sizeof shown, MessageText(n), path.c_str());
    texts.push_back(shown);
  }
  for (const char* page : {"PaintBrushPage", "PaintGraphicsPage", "PaintAnimationPage", "PaintCutPastePage"}) {
    const int menu = menuNamed(page);
    ASSERT_GE(menu, 0) << page;
    const MenuItemRecord* box = messageItem(menu);
    ASSERT_NE(box, nullptr) << page;
    for (const std::string& t : texts)
      EXPECT_LE(fmgetstrwidth(font, t.c_str()), box->Width - box->TitleX) << page << " box of " << box->Width
                                                                            << ": \"" << t << "\"";
  }
}

// The End item offers paint's four ends, in the order of their variants, by a pop-up of its
// titles: a pick that cycled them would run the next end at once. Its first title, the one
// shown and logged, is "End"; each fits the item in the box's font.
TEST_F(PaintMenus, TheEndItemOffersTheFourEndsInTheOrderOfTheirVariants) {
  ASSERT_NO_FATAL_FAILURE(openMessageFont());
  const int menu = menuNamed("Paint");
  ASSERT_GE(menu, 0);
  const MenuItemRecord* end = itemNamed(menu, "PaintEnd");
  ASSERT_NE(end, nullptr);
  ASSERT_EQ(end->TitleCount, 4);
  EXPECT_FALSE(end->Bits & ITEM_NO_POPUP);
  EXPECT_STREQ(end->Titles[PaintEndStore], "End");
  const struct Case {
    int16_t variant;
    const char* says;
  } cases[] = {
      {PaintEndStore, "End"},
      {PaintEndDiscard, "Discard"},
      {PaintEndKeepCurrent, "Keep frame"},
      {PaintEndKeepStored, "Keep stored"},
  };
  for (const Case& c : cases) {
    const char* title = end->Titles[c.variant];
    SCOPED_TRACE(std::to_string(c.variant) + " \"" + title + "\"");
    EXPECT_NE(std::string(title).find(c.says), std::string::npos);
    EXPECT_LE(fmgetstrwidth(font, title), end->Width - 2 * end->TitleX - 8);
  }
}

// Every title the media page's items show, the auto-paint choices cycled in place among them,
// fits its item with the margin it is drawn at on either side (8 pixels in font 0).
TEST_F(PaintMenus, TheMediaPagesTitlesFitTheirItems) {
  ASSERT_NO_FATAL_FAILURE(openMessageFont());
  const int menu = menuNamed("PaintMediaPage");
  ASSERT_GE(menu, 0);
  int titles = 0;
  for (const MenuItemRecord* item : items(menu))
    for (int t = 0; t < item->TitleCount; ++t) {
      const char* title = item->Titles[t];
      if (!title || std::strchr(title, '%')) continue;
      ++titles;
      EXPECT_LE(fmgetstrwidth(font, title) + 2 * 8, item->Width - item->TitleX)
          << item->Function->Name << " \"" << title << "\" in " << item->Width;
    }
  EXPECT_GT(titles, 10);
  const MenuItemRecord* user = itemNamed(menu, "PaintAutoUser");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->TitleCount, 2);
}

}  // namespace
