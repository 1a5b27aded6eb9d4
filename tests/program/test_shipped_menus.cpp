// The shipped menu description files read through the program's own tables survive a save
// and a second reading unchanged: every row they name exists, and the writer keeps it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "action/action.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "program/program.h"
#include "shell/library.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "tests/shell/menu_dump.h"
#include "tests/program/shipped_menu_fixture.h"
#include "cliplib/cliplib.h"
#include "dve/composite.h"
#include "colour/colour.h"
#include "text/text.h"
#include "dve/dve.h"
#include "effects/cropbox.h"
#include "effects/effects.h"
#include "effects/module.h"
#include "effects/timewarp.h"
#include "keyer/difference.h"
#include "keyer/keyer.h"
#include "desktop/desktop.h"
#include "imagefiles/imagefiles.h"
#include <set>
#include <functional>

#include "shell/viewer.h"
#include "shell/menu_draw.h"
#include "platform/irisgl/fmclient.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& dir, const std::string& base) {
  snprintf(MenuDirectory, sizeof MenuDirectory, "%s", dir.c_str());
  snprintf(FlexDefault, sizeof FlexDefault, "%s", base.c_str());
  EvalReset();
  FlexRead("menu");
  return dumpMenus();
}

// The shipped menus read in place through the program's tables, on a 1280 x 1024 screen.
void ReadShippedMenus() {
  ProgramWireModules();
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  FlexScreenQuery = [](int32_t* w, int32_t* h, int32_t* mm) {
    *w = 1280;
    *h = 1024;
    *mm = 340;
  };
  snprintf(LutFileName, sizeof LutFileName, "1.0");
  GraphicsGamma = 1.0f;
  snprintf(MenuExtension, sizeof MenuExtension, "menu");
  Read(ZELKO_SOURCE_PATH("/home/menu"), "default");
}

TEST(ShippedMenus, SurviveSaveAndRead) {
  ProgramWireModules();
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  FlexScreenQuery = [](int32_t* w, int32_t* h, int32_t* mm) {
    *w = 1280;
    *h = 1024;
    *mm = 340;
  };
  snprintf(LutFileName, sizeof LutFileName, "1.0");
  GraphicsGamma = 1.0f;
  snprintf(MenuExtension, sizeof MenuExtension, "menu");
  const std::string dir = std::string(ZELKO_TEST_TMP) + "/menu";
  fs::remove_all(dir);
  fs::copy(ZELKO_SOURCE_PATH("/home/menu"), dir, fs::copy_options::recursive);

  const std::string first = Read(dir, "default");
  EXPECT_GT(FlexMenuListCount, 2);
  MenuSave("saved");
  EXPECT_TRUE(fs::exists(dir + "/saved.menu"));
  EXPECT_TRUE(fs::exists(dir + "/saved.shell")) << "menus of an included file go to their own file";
  EXPECT_EQ(Read(dir, "saved"), first);
}

// The rows of `table` the menus read do not place, but those in `unplaced`.
std::vector<std::string> Unplaced(const MenuFunctionRecord* table, const std::set<std::string>& placed,
                                  const std::set<std::string>& unplaced = {}) {
  std::vector<std::string> missing;
  for (const MenuFunctionRecord* r = table; r->Kind != MENU_END; ++r)
    if (!placed.count(r->Name) && !unplaced.count(r->Name)) missing.push_back(r->Name);
  return missing;
}

// The rows of the named page of the menus read, its included menus too (none: no such page).
std::set<std::string> RowsOfPage(const char* page) {
  int menu = 0;
  for (int m = 1; m < FlexMenuListCount; m++)
    if (MenuList[m].Name && std::string(MenuList[m].Name) == page) menu = m;
  std::set<std::string> rows;
  if (!menu) return rows;
  MenuWalk(menu, true, [&](int n) {
    if (MenuItems[n].Function) rows.insert(MenuItems[n].Function->Name);
    return true;
  });
  return rows;
}

// Every clip-management row stands in the shipped menus, and the entry list has an item of
// every column for each line position (100 up) and each tile (0 up) the list area can show.
TEST(ShippedMenus, PlaceEveryClipManagementRowAndTheWholeEntryList) {
  ReadShippedMenus();
  std::set<std::string> placed;
  std::set<std::pair<std::string, int32_t>> numbered;
  for (int i = 0; i < FlexMenuItemCount; i++)
    if (MenuItems[i].Function) {
      placed.insert(MenuItems[i].Function->Name);
      if (MenuItems[i].Bits & ITEM_OWN_VALUE) numbered.insert({MenuItems[i].Function->Name, MenuItems[i].OwnValue});
    }
  EXPECT_EQ(Unplaced(clipMgtMenuFunctions, placed), std::vector<std::string>{});
  // 32 lines of 25 pixels fit between y 1010 and 221; a 1280-pixel screen shows 4 rows of 4 tiles.
  for (const char* column : {"ClipMgtEntryBackground", "ClipMgtEntrySelectedFlag", "ClipMgtEntryInfo",
                             "ClipMgtEntryName", "ClipMgtEntryPop"}) {
    for (int32_t n = 100; n < 132; n++) EXPECT_TRUE(numbered.count({column, n})) << column << " " << n;
    for (int32_t n = 0; n < 16; n++) EXPECT_TRUE(numbered.count({column, n})) << column << " tile " << n;
  }
  for (int32_t n = 0; n < 16; n++) EXPECT_TRUE(numbered.count({"ClipMgtEntrySlate", n})) << n;
  for (const char* menu : {"ClipMgt", "ClipMgtArchive", "ClipMgtSaveNameEdit", "EditKeyboard", "EditKeyboardReels",
                           "ClipMgtLoad", "ClipMgtRemove", "ClipMgtArchiveLoad", "ClipMgtCopy"}) {
    bool found = false;
    for (int m = 1; m < FlexMenuListCount; m++) found = found || (MenuList[m].Name && std::string(MenuList[m].Name) == menu);
    EXPECT_TRUE(found) << menu;
  }
}

// The names of the rows the shipped menus place.
std::set<std::string> PlacedRows() {
  ReadShippedMenus();
  std::set<std::string> placed;
  for (int i = 0; i < FlexMenuItemCount; i++)
    if (MenuItems[i].Function) placed.insert(MenuItems[i].Function->Name);
  return placed;
}

// Every row of the 3D DVE stands in the shipped menus, on its own page or its setup page.
TEST(ShippedMenus, PlaceEveryDveRow) {
  const std::set<std::string> placed = PlacedRows();
  EXPECT_EQ(Unplaced(DveMenuFunctions, placed), std::vector<std::string>{});
}

// Every row of the layer composite stands in the shipped menus, its entry on the Effects menu.
TEST(ShippedMenus, PlaceEveryLayerCompositeRow) {
  const std::set<std::string> placed = PlacedRows();
  EXPECT_EQ(Unplaced(CompositeMenuFunctions, placed), std::vector<std::string>{});
  EXPECT_TRUE(RowsOfPage("Effects").count("CompEffects"));
}

// Every row of Action stands in the shipped menus, its entry on the Effects menu, but the flag
// another module's call sets and the page selector of the node panels.
TEST(ShippedMenus, PlaceEveryActionRow) {
  const std::set<std::string> placed = PlacedRows();
  const std::set<std::string> unplaced = {"ActionCalledIndirect", "ActionSetMenu"};
  EXPECT_EQ(Unplaced(ActionMenuFunctions, placed, unplaced), std::vector<std::string>{});
  EXPECT_TRUE(RowsOfPage("Effects").count("ActionEffects"));
}

// Every row of the difference matte stands in the shipped menus.
TEST(ShippedMenus, PlaceEveryDifferenceRow) {
  const std::set<std::string> placed = PlacedRows();
  EXPECT_EQ(Unplaced(DifferenceMenuFunctions, placed), std::vector<std::string>{});
}

// Every row of the colour module stands in the shipped menus but the two flags that only
// another module's call sets.
TEST(ShippedMenus, PlaceEveryColourRow) {
  const std::set<std::string> placed = PlacedRows();
  const std::set<std::string> unplaced = {"ColourCalledIndirect", "ColourDoIndirectResult"};
  EXPECT_EQ(Unplaced(ColourMenuFunctions, placed, unplaced), std::vector<std::string>{});
}

// Every row of the keyer stands in the shipped menus but the flag that only another module's
// call sets and each component's "Low" row, whose flag the component's "High" row shows.
TEST(ShippedMenus, PlaceEveryKeyerRow) {
  const std::set<std::string> placed = PlacedRows();
  for (MenuFunctionRecord* r = KeyMenuFunctions; r->Kind != MENU_END; ++r) {
    const std::string name = r->Name;
    const bool low = name.size() > 3 && name.compare(name.size() - 3, 3, "Low") == 0;
    EXPECT_TRUE(placed.count(name) || low || name == "KeyerCalledIndirect") << name;
  }
}

// Every row of the text module stands in the shipped menus, and the Effects menu enters it.
TEST(ShippedMenus, PlaceEveryTextRow) {
  const std::set<std::string> placed = PlacedRows();
  EXPECT_EQ(Unplaced(TextMenuFunctions, placed), std::vector<std::string>{});
}

// Every row of the timewarp stands in the shipped menus but the flags nothing else reads or only
// the module sets (the page, the constant speed, the two trail curves, the reverse), the front
// view, which the result item's second title shows, and the soft edit's frames field.
TEST(ShippedMenus, PlaceEveryTimewarpRow) {
  const std::set<std::string> placed = PlacedRows();
  const std::set<std::string> unplaced = {"TimewarpOn",        "TimewarpSetMenu",   "TimewarpPreCurve",
                                          "TimewarpPostCurve", "TimewarpReverse",   "TimewarpShowFront",
                                          "TimewarpSoftFrames"};
  EXPECT_EQ(Unplaced(TimewarpMenuFunctions, placed, unplaced), std::vector<std::string>{});
}

// Every row of the effects framework stands in the shipped menus: the key steps, the channel
// editor's mode, views, framing, reset, copy, paste and undo are on the pages that show it.
TEST(ShippedMenus, PlaceEveryModuleRow) {
  const std::set<std::string> placed = PlacedRows();
  EXPECT_EQ(Unplaced(ModuleMenuFunctions, placed), std::vector<std::string>{});
}

// Every row of the crop box stands in the shipped menus but the overlay's erase, which the rows
// that leave the box's picture run themselves.
TEST(ShippedMenus, PlaceEveryCropBoxRow) {
  const std::set<std::string> placed = PlacedRows();
  EXPECT_EQ(Unplaced(CropBoxMenuFunctions, placed, {"CropBoxClear"}), std::vector<std::string>{});
}

// Every row of the mix and dissolve modules stands in the shipped menus but the flags only the
// modules set or nothing reads (the quick flag, the page selectors, the cross-fade's show flags,
// the real-time lamp). The settings of the Editing menu's dissolve stand on the Editing menu.
TEST(ShippedMenus, PlaceEveryDissolveRow) {
  const std::set<std::string> placed = PlacedRows();
  const std::set<std::string> unplaced = {"MixOn",           "MixSetMenu",         "DissolveSetMenu",
                                          "ShowCrossFadeTrail", "ShowCrossFadeLength", "RealTimeProcess"};
  EXPECT_EQ(Unplaced(DissolveMenuFunctions, placed, unplaced), std::vector<std::string>{});
  const std::set<std::string> onEditing = RowsOfPage("Editing");
  for (const char* row : {"CrossFadeType", "QuickDissolveRate", "CrossFadeTrail", "DissolveQuickType",
                          "DissolveQuickFrameMode", "DissolveQuickFieldMode"})
    EXPECT_TRUE(onEditing.count(row)) << row;
}

// Items shown only while their value is the one bound (a frames-or-fields pair) alternate: one
// of them is drawn at a time, and a pick on it gives the other. They stand on one rectangle, so
// the item drawn covers the one the pick left, which is no longer drawn.
TEST(ShippedMenus, AlternatesStandOnOneRectangle) {
  ReadShippedMenus();
  for (int m = 1; m < FlexMenuListCount; m++) {
    std::vector<const MenuItemRecord*> alternates;
    MenuWalk(m, true, [&](int n) {
      const MenuFunctionRecord* row = MenuItems[n].Function;
      if (MenuKindIsValue(row->Kind) && (row->Attributes & ATTR_ACTIVE_ONLY) && row->Data)
        alternates.push_back(&MenuItems[n]);
      return true;
    });
    for (size_t i = 0; i < alternates.size(); i++)
      for (size_t j = i + 1; j < alternates.size(); j++) {
        const MenuItemRecord &a = *alternates[i], &b = *alternates[j];
        if (a.Function->Data != b.Function->Data) continue;
        EXPECT_TRUE(MenuAlternatesOnOnePlace(a, b)) << MenuList[m].Name << ": " << a.Function->Name << " and "
                                                    << b.Function->Name;
      }
  }
}

// A setup row (its first action starts the file library) opens a browser: without one a typed
// name and Enter load, save or remove nothing and say nothing. The Fonts page lists its files
// itself.
TEST(ShippedMenus, EverySetupRowOpensABrowser) {
  ReadShippedMenus();
  int rows = 0;
  for (int m = 1; m < FlexMenuListCount; m++) {
    if (MenuList[m].Name && std::string(MenuList[m].Name) == "Fonts") continue;
    MenuWalk(m, true, [&](int n) {
      const MenuItemRecord& item = MenuItems[n];
      if (!item.Function || item.Function->Action.Plain != LibraryFileInit) return true;
      ++rows;
      EXPECT_TRUE(item.Bits & ITEM_PUSH) << (MenuList[m].Name ? MenuList[m].Name : "?") << ": "
                                         << item.Function->Name;
      return true;
    });
  }
  EXPECT_GT(rows, 20);
}


// A press is dispatched on every pass of the main loop while it is held: an item that opens or
// goes back to a menu without waiting for the release must not lie over anything that menu
// picks, or the same press runs that item too.
TEST(ShippedMenus, AHeldPressRunsNothingInTheMenuItOpens) {
  ReadShippedMenus();
  MenuWireEngineRows();
  auto describe = [](int menu, int n) {
    const MenuItemRecord& item = MenuItems[n];
    return std::string(MenuList[menu].Name ? MenuList[menu].Name : "?") + ": " + item.Function->Name +
           " (" + (item.TitleCount ? item.Titles[0] : "") + ")";
  };
  // The items a menu shows (and picks) when it is opened, in the state the reading left.
  auto shown = [](int menu) {
    std::vector<int> out;
    MenuWalk(menu, false, [&](int n) {
      MenuItemRecord* item = &MenuItems[n];
      if (MenuKindIsValue(item->Function->Kind)) MenuItemState(item, false);
      out.push_back(n);
      return true;
    });
    return out;
  };
  // "Confirm" is picked only while a confirmation waits, when no menu is opened.
  auto pickable = [](MenuItemRecord* item) {
    const MenuFunctionRecord* row = item->Function;
    if (!row->Pick || row->Pick == MenuPickConfirm || row->Kind == MENU_VIDEO) return false;
    if (!MenuKindIsValue(row->Kind)) return true;
    if (item->Status == 0 && (row->Attributes & ATTR_ACTIVE_ONLY)) return false;
    return row->Kind == MENU_MASK || !(item->Bits & ITEM_NO_TITLE);
  };
  // A label ("Box" without a menu to open) takes a press and does nothing with it.
  auto acts = [](const MenuItemRecord& item) {
    const MenuFunctionRecord* row = item.Function;
    return row->Action || row->SecondAction || row->Data || item.TitleCount > 1 ||
           (item.Bits & (ITEM_PUSH | ITEM_POP | ITEM_CONDITIONAL)) || (row->Kind == MENU_CHANGE && item.SubMenu);
  };
  std::vector<std::vector<int>> items(FlexMenuListCount);
  for (int m = 1; m < FlexMenuListCount; m++) items[m] = shown(m);
  // The menus that push each menu: where its items that go back lead.
  std::vector<std::set<int>> callers(FlexMenuListCount);
  for (int m = 1; m < FlexMenuListCount; m++)
    for (int n : items[m])
      if ((MenuItems[n].Bits & ITEM_PUSH) && MenuItems[n].SubMenuPush > 0 &&
          MenuItems[n].SubMenuPush < FlexMenuListCount)
        callers[MenuItems[n].SubMenuPush].insert(m);
  std::set<std::string> found;
  for (int m = 1; m < FlexMenuListCount; m++)
    for (int n : items[m]) {
      MenuItemRecord& item = MenuItems[n];
      const MenuFunctionRecord* row = item.Function;
      if ((row->Attributes & ATTR_WAIT_RELEASE) || !pickable(&item)) continue;
      std::set<int> targets;
      const bool pushes = row->Kind == MENU_BUTTON || row->Kind == MENU_TEXT ||
                          row->Kind == MENU_STRING || row->Kind == MENU_TOGGLE || row->Kind == MENU_MASK;
      if (pushes && (item.Bits & ITEM_PUSH)) targets.insert(item.SubMenuPush);
      if (row->Kind == MENU_CHANGE && item.SubMenu) targets.insert(item.SubMenu);
      if ((item.Bits & ITEM_POP) && row->Kind != MENU_CHANGE) targets.insert(callers[m].begin(), callers[m].end());
      for (int t : targets) {
        if (t < 1 || t >= FlexMenuListCount || t == m) continue;
        for (int k : items[t]) {
          if (!pickable(&MenuItems[k]) || !acts(MenuItems[k]) || !MenuItemsOverlap(item, MenuItems[k])) continue;
          found.insert(describe(m, n) + " opens " + describe(t, k));
        }
      }
    }
  for (const std::string& f : found) ADD_FAILURE() << f;
}

// Whether an item puts something on the screen: a picture, a display function or a title.
bool ItemDraws(const MenuItemRecord& item) {
  const MenuFunctionRecord* row = item.Function;
  if (row->Kind == MENU_VIDEO || row->Display) return true;
  if (!(row->Attributes & ATTR_TITLE)) return false;
  return !(MenuKindIsValue(row->Kind) && row->Kind != MENU_MASK && (item.Bits & ITEM_NO_TITLE));
}

// An item as a failure names it: its row, first title, place and size.
std::string DescribeItem(const MenuItemRecord& item) {
  return std::string(item.Function->Name) + " (" + (item.TitleCount ? item.Titles[0] : "") + " " +
         std::to_string(item.ScreenX) + "," + std::to_string(item.ScreenY) + " " + std::to_string(item.Width) + "x" +
         std::to_string(item.Height) + ")";
}

// Two items of one menu that share pixels: the one drawn later covers part of the other, and a
// press there lands in both. Each menu is walked as it opens after the reading, in each layout
// of the desktop reels (the reels standing up reach to 33 pixels below the top of the screen);
// only items that draw something count.
TEST(ShippedMenus, NoTwoItemsOfAMenuOverlap) {
  ReadShippedMenus();
  MenuWireEngineRows();
  // The clip list moves these to each line or tile while it draws or picks them: the file
  // places them all at the list's origin.
  const std::set<std::string> placedByTheList = {
      "ClipMgtEntryBackground", "ClipMgtEntrySelectedFlag", "ClipMgtEntrySlate",
      "ClipMgtEntryInfo",       "ClipMgtEntryName",         "ClipMgtEntryDescription",
      "ClipMgtEntryCreationDate", "ClipMgtEntryPop",        "ClipMgtEntryOutline"};
  // Layouts that overlap on purpose: an item of `under` with one of `over`, in `menu` (null:
  // wherever they meet). Alternates must stand on exactly the same rectangle.
  struct Overlap {
    const char* menu;
    std::set<std::string> under, over;
    bool sameRectangle;
  };
  const std::set<std::string> slotRows = {"BrivoLoad", "BrivoSame", "BrivoEdit"};
  const std::set<std::string> controlRows = {"BrivoPup",   "BrivoInt",     "BrivoFloat",
                                             "BrivoColor", "BrivoBoolean", "BrivoString"};
  const std::vector<Overlap> allowed = {
      // A plug-in slot draws one of its setup buttons, by the slot's state.
      {nullptr, slotRows, slotRows, true},
      // A plug-in control draws the control of its parameter's type.
      {nullptr, controlRows, controlRows, true},
      // The scroll bar's slider is drawn on the bar.
      {nullptr, {"ClipMgtScrollbar"}, {"ClipMgtScrollbarSlider"}, true},
      // The keypad's keys and its typed text stand on its panel.
      {"Keypad",
       {"Box"},
       {"Numeric", "NumericEnter", "NumericAdd", "NumericSubtract", "NumericNegate", "NumericClear",
        "NumericEvaluate"},
       false},
      // The right and bottom swipe strips meet in the corner.
      {nullptr, {"MenuSwipeX"}, {"MenuSwipeY"}, false},
      // The player's picture spans the screen's width, under the right swipe strip.
      {"Play", {"PlayDisplay"}, {"MenuSwipeX"}, false},
      // The canvas fills the page under the palette panel and its buttons.
      {"Paint",
       {"PaintCanvas"},
       {"Palette", "PaletteBox", "PaletteGraduatedBox", "PaintColor", "WipeColor", "WipeMedium", "Wipe", "Cancell"},
       false},
      // Paint's sub-pages show their message box in the strip the palette takes on the main
      // page, which the canvas leaves free between the rows and the picture.
      {"PaintBrushPage", {"PaintCanvas"}, {"Message"}, false},
      {"PaintGraphicsPage", {"PaintCanvas"}, {"Message"}, false},
      {"PaintAnimationPage", {"PaintCanvas"}, {"Message"}, false},
      {"PaintCutPastePage", {"PaintCanvas"}, {"Message"}, false},
      // The picture's item reaches down behind the show row: the picture is drawn well above
      // it, and the row, listed first, is picked first.
      {"MorphOptions",
       {"MorfDisplay"},
       {"MorfShowFront", "MorfShowBack", "MorfShowMatte", "MorfShowResult", "MorfShowMeshes", "MorfShowFrontSrc",
        "MorfShowFrontDst", "MorfShowBackSrc", "MorfShowBackDst", "MorfShowAuto"},
       false},
  };
  const auto draws = ItemDraws;
  const auto describe = DescribeItem;
  struct Layout {
    int32_t reelMenu;
    const char* name;
  };
  const Layout layouts[] = {{1, "reels across"}, {0, "reels up"}};
  const int32_t savedReelMenu = ReelMenu;
  // Each overlap found, with the layouts it is found in.
  std::map<std::string, std::string> found;
  for (const Layout& layout : layouts) {
    ReelMenu = layout.reelMenu;
    for (int m = 1; m < FlexMenuListCount; m++) {
      const std::string menu = MenuList[m].Name ? MenuList[m].Name : "?";
      std::vector<const MenuItemRecord*> items;
      MenuWalk(m, false, [&](int n) {
        MenuItemRecord* item = &MenuItems[n];
        if (MenuKindIsValue(item->Function->Kind)) MenuItemState(item, false);
        if (draws(*item) && item->Width > 0 && item->Height > 0 && !placedByTheList.count(item->Function->Name))
          items.push_back(item);
        return true;
      });
      for (size_t i = 0; i < items.size(); i++)
        for (size_t j = i + 1; j < items.size(); j++) {
          const MenuItemRecord &a = *items[i], &b = *items[j];
          if (!MenuItemsOverlap(a, b)) continue;
          const bool same =
              a.ScreenX == b.ScreenX && a.ScreenY == b.ScreenY && a.Width == b.Width && a.Height == b.Height;
          const std::string na = a.Function->Name, nb = b.Function->Name;
          bool ok = MenuAlternatesOnOnePlace(a, b);
          for (const Overlap& o : allowed)
            ok = ok || ((!o.menu || menu == o.menu) && (!o.sameRectangle || same) &&
                        ((o.under.count(na) && o.over.count(nb)) || (o.under.count(nb) && o.over.count(na))));
          if (ok) continue;
          std::string& in = found[menu + ": " + describe(a) + " and " + describe(b)];
          if (in.find(layout.name) == std::string::npos) in += std::string(in.empty() ? "" : ", ") + layout.name;
        }
    }
  }
  ReelMenu = savedReelMenu;
  for (const auto& [overlap, in] : found) ADD_FAILURE() << overlap << " (" << in << ")";
}


// The desktop's notes stand while their state holds: a result to play or delete, a clip pick
// pending, a place pick pending. Each shows its text, and with all of them up nothing of the
// page is covered, in either layout of the reels.
TEST(ShippedMenus, TheDesktopNotesStandWhileTheirPickIsPending) {
  ReadShippedMenus();
  MenuWireEngineRows();
  int desktop = -1;
  for (int m = 1; m < FlexMenuListCount; m++)
    if (MenuList[m].Name && std::string(MenuList[m].Name) == "Desktop") desktop = m;
  ASSERT_GT(desktop, 0);
  const int32_t saved[] = {ClipPlayResultEnable, ClipSelectFlag, ReelSelectFlag, ReelMenu};
  const struct Case {
    int32_t result, clip, place;
    std::set<std::string> shown;
  } cases[] = {
      {0, 0, 0, {}},
      {1, 0, 0, {"Result"}},
      {0, 1, 0, {"Pick a clip"}},
      {0, 0, 1, {"Pick a place"}},
      {1, 1, 1, {"Result", "Pick a clip", "Pick a place"}},
  };
  const std::set<std::string> notes = {"Result", "Pick a clip", "Pick a place"};
  for (const Case& c : cases)
    for (int32_t layout : {1, 0}) {
      SCOPED_TRACE(std::to_string(c.result) + std::to_string(c.clip) + std::to_string(c.place) + " layout " +
                   std::to_string(layout));
      ClipPlayResultEnable = c.result;
      ClipSelectFlag = c.clip;
      ReelSelectFlag = c.place;
      ReelMenu = layout;
      std::vector<const MenuItemRecord*> drawn;
      std::set<std::string> shown;
      MenuWalk(desktop, false, [&](int n) {
        MenuItemRecord* item = &MenuItems[n];
        if (MenuKindIsValue(item->Function->Kind)) MenuItemState(item, false);
        if (ItemDraws(*item) && item->Width > 0 && item->Height > 0) {
          drawn.push_back(item);
          if (item->TitleCount && notes.count(item->Titles[0])) shown.insert(item->Titles[0]);
        }
        return true;
      });
      EXPECT_EQ(shown, c.shown);
      for (const MenuItemRecord* a : drawn) {
        if (!a->TitleCount || !notes.count(a->Titles[0])) continue;
        for (const MenuItemRecord* b : drawn)
          if (a != b && a->ScreenX < b->ScreenX + b->Width && b->ScreenX < a->ScreenX + a->Width &&
              a->ScreenY < b->ScreenY + b->Height && b->ScreenY < a->ScreenY + a->Height)
            ADD_FAILURE() << DescribeItem(*a) << " covers " << DescribeItem(*b);
      }
    }
  ClipPlayResultEnable = saved[0];
  ClipSelectFlag = saved[1];
  ReelSelectFlag = saved[2];
  ReelMenu = saved[3];
}

// The Image page's file buttons share one file-name buffer, which holds a whole path after a
// load: each title still says what its button does.
TEST(ShippedMenus, TheImageFileButtonsShowTheirVerbWithALongFileName) {
  ReadShippedMenus();
  MenuWireEngineRows();
  const std::string saved = ImageFileName;
  snprintf(ImageFileName, sizeof ImageFileName, "%s",
           "/home/someone/projects/a_long_project_name/images/plates/shot_0420_plate_v12.0001.sgi");
  const auto eightEach = [](fmfonthandle, const char* text) { return int32_t(strlen(text)) * 8; };
  const struct Case {
    const char* row;
    const char* verb;
  } cases[] = {{"ImageLoad", "Import"}, {"ImageSave", "Export"}, {"ImageRemove", "Remove"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    int found = 0;
    for (int n = 0; n < FlexMenuItemCount; n++) {
      const MenuItemRecord& item = MenuItems[n];
      if (!item.Function || std::string(item.Function->Name) != c.row || !item.TitleCount) continue;
      ++found;
      char title[MenuTitleSize], shown[MenuTitleSize + 4];
      MenuFormatTitleText(title, sizeof title, &item, ImageFileName);
      MenuTruncateTitle(shown, sizeof shown, title, item.Width - item.TitleX - 10, nullptr, item.Bits, eightEach);
      EXPECT_EQ(std::string(shown).rfind(c.verb, 0), 0u) << DescribeItem(item) << " shows \"" << shown << "\"";
    }
    EXPECT_GT(found, 0);
  }
  snprintf(ImageFileName, sizeof ImageFileName, "%s", saved.c_str());
}

// A Confirm item's frame draws its border on the item's outer pixels: the title stands inside
// it, clear of the border lines.
TEST(ShippedMenus, ConfirmTitlesStandInsideTheirFrame) {
  ReadShippedMenus();
  MenuWireEngineRows();
  int checked = 0;
  for (int m = 1; m < FlexMenuListCount; m++) {
    const std::string menu = MenuList[m].Name ? MenuList[m].Name : "?";
    MenuWalk(m, true, [&](int n) {
      const MenuItemRecord& item = MenuItems[n];
      if (std::string(item.Function->Name) != "Confirm") return true;
      ++checked;
      EXPECT_TRUE(item.TitleX >= 3 && item.TitleY >= 3 && item.TitleY + 12 <= item.Height)
          << menu << ": " << DescribeItem(item) << " title at " << item.TitleX << "," << item.TitleY;
      return true;
    });
  }
  EXPECT_GT(checked, 40);
}

// An editor menu (the colour picker, the keypad) as each page that opens it shows it: the
// pages are found by walking up from every item that opens it through the items that show
// its menu, each in the state that shows it; for each page, the editor's items and the
// page's other items that the walk draws.
struct EditorOnAPage {
  std::string name;
  std::vector<const MenuItemRecord*> editor, page;
};
std::vector<EditorOnAPage> EditorPages(int editor) {
  // The menu each item stands in, and the items that show each menu in their place, with the
  // state that shows it (-1: always).
  std::vector<int> menuOf(static_cast<size_t>(FlexMenuItemCount), 0);
  for (int m = 1; m < FlexMenuListCount; m++)
    for (int n = MenuList[m].First; n >= 0 && n < FlexMenuItemCount && MenuItems[n].Function; n++) {
      menuOf[size_t(n)] = m;
      if (MenuItems[n].Function->Kind == MENU_END) break;
    }
  std::vector<std::vector<std::pair<int, int>>> shownBy(static_cast<size_t>(FlexMenuListCount));
  std::vector<int> openers;
  for (int n = 0; n < FlexMenuItemCount; n++) {
    const MenuItemRecord& item = MenuItems[n];
    if (!item.Function || item.Function->Kind == MENU_END || item.Function->Kind == MENU_CHANGE) continue;
    const bool include = item.Function->Kind == MENU_INCLUDE;
    if (item.SubMenu > 0 && item.SubMenu < FlexMenuListCount) shownBy[size_t(item.SubMenu)].push_back({n, include ? -1 : 1});
    if (!include && item.SubMenuAux > 0 && item.SubMenuAux < FlexMenuListCount)
      shownBy[size_t(item.SubMenuAux)].push_back({n, 0});
    // The editor's own keys name it to be drawn again after a pick. One opener of a menu
    // shows the editor as any other of that menu does.
    if (item.SubMenu == editor && (item.Function->Attributes & ATTR_EDIT) &&
        std::none_of(openers.begin(), openers.end(), [&](int o) { return menuOf[size_t(o)] == menuOf[size_t(n)]; }))
      openers.push_back(n);
  }
  struct Page {
    int menu;
    std::map<int, int> forced;
  };
  std::vector<Page> pages;
  // A page reached twice from one opener is walked once, and a menu shown from a menu it
  // shows is not climbed round again.
  std::set<std::pair<int, std::map<int, int>>> reached;
  std::vector<int> path;
  std::function<void(int, std::map<int, int>)> climb = [&](int menu, std::map<int, int> forced) {
    if (shownBy[size_t(menu)].empty() || path.size() >= size_t(MenuWalkDepthMax)) {
      if (reached.insert({menu, forced}).second) pages.push_back({menu, forced});
      return;
    }
    path.push_back(menu);
    for (const auto& [n, status] : shownBy[size_t(menu)]) {
      const int up = menuOf[size_t(n)];
      if (std::find(path.begin(), path.end(), up) != path.end()) continue;
      std::map<int, int> next = forced;
      if (status >= 0) next[n] = status;
      climb(up, next);
    }
    path.pop_back();
  };
  for (int opener : openers) climb(menuOf[size_t(opener)], {{opener, 1}});
  std::vector<EditorOnAPage> out;
  for (const Page& page : pages) {
    EditorOnAPage shown{MenuList[page.menu].Name ? MenuList[page.menu].Name : "?", {}, {}};
    std::vector<std::pair<int, int>> restore;
    MenuWalk(page.menu, false, [&](int n) {
      MenuItemRecord* item = &MenuItems[n];
      if (MenuKindIsValue(item->Function->Kind)) MenuItemState(item, false);
      if (const auto f = page.forced.find(n); f != page.forced.end()) {
        restore.push_back({n, item->Status});
        item->Status = int16_t(f->second);
      }
      if (ItemDraws(*item) && item->Width > 0 && item->Height > 0)
        (menuOf[size_t(n)] == editor ? shown.editor : shown.page).push_back(item);
      return true;
    });
    for (const auto& [n, status] : restore) MenuItems[n].Status = int16_t(status);
    out.push_back(shown);
  }
  return out;
}

// A module whose page narrows the picture draws it through its own display; the picture's
// pick is the viewer's either way. The paint canvas and the reels' clips are pictures too.
bool IsPicture(const MenuItemRecord& item) {
  const std::string name = item.Function->Name;
  return item.Function->Kind == MENU_VIDEO || item.Function->Display == ViewingDisplay ||
         item.Function->Pick == ViewingMenuPickBuffer || name == "PaintCanvas" || name == "Reel";
}

// The colour picker's layouts: over the page's left, beside a centred picture, right of the reels.
const char* const ColourPickers[] = {"ColorPicker", "ColorPickerSide", "ColorPickerRight"};

int MenuNumber(const char* name) {
  for (int m = 1; m < FlexMenuListCount; m++)
    if (MenuList[m].Name && std::string(MenuList[m].Name) == name) return m;
  return 0;
}

// The colour picker opens over the page whose swatch calls it, in one of three layouts: over
// the page's left (ColorPicker), beside a module's picture centred on the screen
// (ColorPickerSide), or in the column right of the reels' buttons (ColorPickerRight). On every
// page a swatch opens it from, the picker covers none of the page's items but its pictures.
// Over the left, only the sliders and their values stand over a picture; beside it or right
// of the reels, nothing of the picker covers the centred frame (a 720 x 486 frame about the
// frame centre of default.menu), which is all a viewer's window shows of its picture. Every
// colour swatch of such a page that a pick edits opens a picker too, or its pick shows
// nothing, and so does every other swatch.
TEST(ShippedMenus, TheColourPickerCoversNothingOfThePagesThatOpenIt) {
  ReadShippedMenus();
  MenuWireEngineRows();
  const int left = MenuNumber(ColourPickers[0]);
  ASSERT_GT(left, 0);
  std::set<int> pickers;
  for (const char* name : ColourPickers) pickers.insert(MenuNumber(name));
  ASSERT_EQ(pickers.size(), std::size(ColourPickers));
  ASSERT_FALSE(pickers.count(0));
  std::set<std::string> overThePicture;
  for (const char c : std::string("RGBYUVHLS")) {
    overThePicture.insert(std::string("ColorPickerSlider") + c);
    overThePicture.insert(std::string("ColorPicker") + c);
  }
  MenuItemRecord frame{};
  frame.ScreenX = 640 - 360;
  frame.ScreenY = 600 - 243;
  frame.Width = 720;
  frame.Height = 486;
  std::set<std::string> found, walked;
  for (const int picker : pickers) {
    const std::vector<EditorOnAPage> pages = EditorPages(picker);
    ASSERT_FALSE(pages.empty()) << MenuList[picker].Name;
    for (const EditorOnAPage& page : pages) {
      walked.insert(page.name);
      const std::string at = page.name + " (" + MenuList[picker].Name + ")";
      EXPECT_FALSE(page.editor.empty()) << at << ": the walk shows no colour picker";
      for (const MenuItemRecord* q : page.page) {
        const MenuFunctionRecord* row = q->Function;
        if (row->Kind == MENU_COLOR && (row->Attributes & ATTR_EDIT) && !pickers.count(q->SubMenu))
          found.insert(at + ": " + DescribeItem(*q) + " opens no colour picker");
      }
      for (const MenuItemRecord* p : page.editor) {
        if (picker != left && MenuItemsOverlap(*p, frame))
          found.insert(at + ": " + DescribeItem(*p) + " covers the frame");
        for (const MenuItemRecord* q : page.page) {
          if (!MenuItemsOverlap(*p, *q)) continue;
          if (IsPicture(*q) && (picker != left || overThePicture.count(p->Function->Name))) continue;
          found.insert(at + ": " + DescribeItem(*p) + " covers " + DescribeItem(*q));
        }
      }
    }
  }
  for (const char* page : {"Text", "ActionSurfacePage", "Paint", "StabilizerPage", "Batch", "Processing"})
    EXPECT_TRUE(walked.count(page)) << "a swatch of " << page << " opens a picker";
  for (int n = 0; n < FlexMenuItemCount; n++) {
    const MenuItemRecord& item = MenuItems[n];
    const MenuFunctionRecord* row = item.Function;
    if (row && row->Kind == MENU_COLOR && (row->Attributes & ATTR_EDIT) && !pickers.count(item.SubMenu))
      found.insert(DescribeItem(item) + " opens no colour picker");
  }
  for (const std::string& f : found) ADD_FAILURE() << f;
}

// A value item whose title shows its value (a frame count, a colour picker's values) is no
// choice, and neither is a picker's Pick: each is drawn alike whatever its value, where a value
// equal to the item's choice would otherwise draw it as picked.
TEST(ShippedMenus, NoValueShownInItsTitleDrawsAsPicked) {
  ReadShippedMenus();
  MenuWireEngineRows();
  const std::set<std::string> pickers(std::begin(ColourPickers), std::end(ColourPickers));
  int picks = 0;
  for (int m = 1; m < FlexMenuListCount; m++)
    for (int n = MenuList[m].First; n >= 0 && n < FlexMenuItemCount && MenuItems[n].Function; n++) {
      const MenuItemRecord& item = MenuItems[n];
      const MenuFunctionRecord* row = item.Function;
      if (row->Kind == MENU_END) break;
      if (row->Kind != MENU_INT && row->Kind != MENU_FLOAT && row->Kind != MENU_TIMECODE) continue;
      if ((row->Attributes & ATTR_EDIT) || (item.Bits & ITEM_OWN_VALUE) || row->Display || item.TitleCount != 1)
        continue;
      const bool pick = pickers.count(MenuList[m].Name) && std::string(row->Name) == "ColorPickerPickColor";
      if (!pick && !std::strchr(item.Titles[0], '%')) continue;
      picks += pick;
      EXPECT_EQ(item.ActiveColor, item.InActiveColor) << MenuList[m].Name << ": " << DescribeItem(item);
    }
  EXPECT_EQ(picks, int(std::size(ColourPickers))) << "the pickers' Pick";
}

// Every numeric field edited in place shows the keypad while it is open, and the keypad
// stands clear of the picture of every page that opens it, which a module redraws while a
// value is typed; it is drawn over the page's buttons.
TEST(ShippedMenus, EveryNumericFieldOpensTheKeypadClearOfThePicture) {
  ReadShippedMenus();
  MenuWireEngineRows();
  const int keypad = MenuNumber("Keypad");
  ASSERT_GT(keypad, 0);
  std::set<std::string> found;
  for (int n = 0; n < FlexMenuItemCount; n++) {
    const MenuItemRecord& item = MenuItems[n];
    const MenuFunctionRecord* row = item.Function;
    if (!row || !(row->Attributes & ATTR_EDIT) || item.SubMenu == keypad) continue;
    if (row->Kind != MENU_INT && row->Kind != MENU_FLOAT && row->Kind != MENU_TIMECODE) continue;
    // The colour picker's sliders are dragged; a value is typed into the field beside each.
    if (std::string(row->Name).rfind("ColorPickerSlider", 0) == 0) continue;
    found.insert(DescribeItem(item) + " opens no keypad");
  }
  const std::vector<EditorOnAPage> pages = EditorPages(keypad);
  EXPECT_GT(pages.size(), 50u);
  for (const EditorOnAPage& page : pages) {
    EXPECT_FALSE(page.editor.empty()) << page.name << ": the walk shows no keypad";
    for (const MenuItemRecord* p : page.editor)
      for (const MenuItemRecord* q : page.page)
        if (MenuItemsOverlap(*p, *q) && IsPicture(*q))
          found.insert(page.name + ": " + DescribeItem(*p) + " covers " + DescribeItem(*q));
  }
  for (const std::string& f : found) ADD_FAILURE() << f;
}

// Every menu that lists a directory pages through it, so that a file past the first page can
// be seen and picked; one opened by an edit row also shows the name field and its Enter, so
// that a new name can be typed and Return takes it.
class FileBrowsers : public ShippedMenuTest {};

TEST_F(FileBrowsers, PageAndTakeATypedName) {
  std::map<std::string, std::set<std::string>> browsers;
  std::set<std::string> openedToEdit;
  for (int m = 1; m < FlexMenuListCount; ++m) {
    if (!MenuList[m].Name) continue;
    std::set<std::string> rows;
    for (const MenuItemRecord* item : items(m)) rows.insert(item->Function->Name);
    if (rows.count("FileBrowse") || rows.count("FileTitle") || rows.count("DirTitle"))
      browsers[MenuList[m].Name] = rows;
  }
  for (int n = 0; n < FlexMenuItemCount; ++n) {
    const MenuItemRecord& item = MenuItems[n];
    if (!item.Function || !(item.Bits & ITEM_PUSH) || !(item.Function->Attributes & ATTR_EDIT)) continue;
    if (item.SubMenuPush > 0 && item.SubMenuPush < FlexMenuListCount && MenuList[item.SubMenuPush].Name)
      openedToEdit.insert(MenuList[item.SubMenuPush].Name);
  }
  for (const char* b : {"MenuSets", "AudioBrowse", "OMFBrowse", "ClipMgtBrowse", "EDLBrowse", "SetupBrowse",
                        "ImageBrowse", "Fonts"})
    EXPECT_TRUE(browsers.count(b)) << b << " lists no directory";
  EXPECT_TRUE(openedToEdit.count("MenuSets")) << "Save and Remove of the menu files edit a name";
  struct Rule {
    const char* what;
    bool editOnly;
    std::vector<const char*> rows;
  };
  const Rule rules[] = {
      {"a file list", false, {"FirstPage", "UpPage", "DownPage", "LastPage"}},
      {"a file list opened by an edit row", true, {"KeyboardInput", "EnterKeyboard"}},
  };
  for (const auto& [menu, rows] : browsers)
    for (const Rule& rule : rules) {
      if (rule.editOnly && !openedToEdit.count(menu)) continue;
      for (const char* row : rule.rows) EXPECT_TRUE(rows.count(row)) << menu << ", " << rule.what << ", has no " << row;
    }
}

// The Desktop menu's name fields as the operator types into them: each shows the text being
// typed, printed as the item's button prints its title (font, offset, room, the item's
// truncation); the longest desktop name shows whole, and a clip name typed in the narrow
// Rename item keeps its end, where the typing goes on, in view.
class DesktopNameFields : public ShippedMenuTest {
 protected:
  // The title as the item's button prints it.
  static std::string Shown(const MenuItemRecord& item, const char* title) {
    int font = 0, offset = 0;
    const MenuButtonEntry& button = MenuButtons[item.InActiveButton];
    for (int32_t i = 0; button.Shape && i < button.Length;) {
      const int16_t code = button.Shape[i];
      if (code < 0 || code > SHAPE_PATTERN) break;
      const int16_t* a = button.Shape + i + 1;
      if (code == SHAPE_FONT) font = a[0];
      if (code == SHAPE_NAMEAT) offset = a[0] >= 0 ? a[0] : item.Width + a[0];
      i += 1 + MenuShapeArguments[code];
    }
    const fmfonthandle handle = fmscalefont(fmfindfont(MenuFonts[font].Name), MenuFonts[font].Size);
    EXPECT_TRUE(handle != nullptr) << MenuFonts[font].Name;
    char out[MenuTitleSize + 4];
    MenuTruncateTitle(out, sizeof out, title, item.Width - item.TitleX - offset, handle, item.Bits);
    return out;
  }
};

TEST_F(DesktopNameFields, ShowWhatIsTypedAndTheLongestDesktopNameWhole) {
  fminit();
  const int desktop = menuNamed("Desktop");
  ASSERT_GT(desktop, 0);
  // As long as the fields keep (64 and 63 characters), in wide capitals and digits.
  std::string longest;
  for (int i = 0; i < 64; ++i) longest += "WMHNOQDG0123456789"[i % 18];
  const struct Case {
    const char* row;
    std::string text;
    bool whole;  // else its end
  } cases[] = {
      {"DesktopName", longest, true},
      {"DesktopName", "Spot 12", true},
      {"ChangeClipName", "shot 4", true},
      {"ChangeClipName", longest.substr(0, 63), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " \"" + c.text + "\"");
    const MenuItemRecord* item = nullptr;
    for (const MenuItemRecord* i : items(desktop))
      if (std::string(i->Function->Name) == c.row) item = i;
    ASSERT_NE(item, nullptr);
    char title[MenuTitleSize];
    MenuFormatTitleText(title, sizeof title, item, c.text.c_str());
    if (std::string(title).find(c.text) == std::string::npos) {
      ADD_FAILURE() << "the title \"" << title << "\" shows no text";
      continue;
    }
    const std::string shown = Shown(*item, title);
    if (c.whole) {
      EXPECT_EQ(shown, title) << "in " << item->Width << " pixels";
    } else {
      const std::string end = c.text.substr(c.text.size() - 8);
      ASSERT_GE(shown.size(), end.size());
      EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << "\"" << shown << "\" in " << item->Width << " pixels";
    }
  }
}

// A name typed on a keyboard overlay is taken by Return or Enter, whose change function may
// raise ("CLIP LIBRARY ALREADY EXISTS."). The overlay stays shown through the error, so it must
// carry a box of its own: the box of the page under it is not on the screen, and a text for
// the overlay is drawn in no other menu's box.
class KeyboardOverlays : public ShippedMenuTest {
 protected:
  void SetUp() override {
    ShippedMenuTest::SetUp();
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    MessageDrawBox = [](const char* text) { Drawn.push_back(text); };
    MessageCurrentMenu = [] { return int32_t(MenuCurrent); };
    MessageClear();
  }
  void TearDown() override {
    ErrorHooks = hooks_;
    ErrorOk = errorOk_;
    MessageDrawBox = drawBox_;
    MessageCurrentMenu = currentMenu_;
    MessageBoxMenu = MessageMenu = -1;
    MessageClear();
    MenuCurrent = current_;
    MenuStackPointer = stack_;
  }
  static inline std::vector<std::string> Drawn;
  const ErrorRestoreHooks hooks_ = ErrorHooks;
  const int32_t errorOk_ = ErrorOk;
  void (*const drawBox_)(const char*) = MessageDrawBox;
  int32_t (*const currentMenu_)() = MessageCurrentMenu;
  const int16_t current_ = MenuCurrent;
  const int16_t stack_ = MenuStackPointer;
};

TEST_F(KeyboardOverlays, ShowTheErrorTheirEnterRaises) {
  ASSERT_NO_FATAL_FAILURE(OpenScreen());
  const struct Case {
    const char* overlay;
    const char* opener;  // the page whose row or action pushes it
    const char* error;
  } cases[] = {
      {"EditKeyboardReels", "ClipMgt", "CLIP LIBRARY ALREADY EXISTS."},
      {"EditKeyboard", "ClipMgt", "CANNOT RENAME DEFAULT CLIP LIBRARY."},
      {"EditKeyboard", "ClipMgtArchive", "CLIP LIBRARY ALREADY EXISTS."},
      {"ClipMgtSaveNameEdit", "ClipMgt", "CLIP LIBRARY ALREADY EXISTS."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.overlay) + " over " + c.opener);
    const int overlay = menuNamed(c.overlay), opener = menuNamed(c.opener);
    ASSERT_GT(overlay, 0);
    ASSERT_GT(opener, 0);
    const MenuItemRecord* box = itemNamed(overlay, "Message");
    EXPECT_NE(box, nullptr) << "no box of its own";
    // The opener's box was the last placed; the overlay is pushed on it and drawn.
    MenuCurrent = int16_t(opener);
    MessageBoxMenu = opener;
    MessageMenu = -1;
    PushMenuByName(c.overlay);
    ASSERT_EQ(MenuCurrent, overlay);
    MenuDisplay();
    Drawn.clear();
    // The change function raises; the main loop's recovery redraws the page and shows it.
    try {
      Error(710, c.error);
    } catch (const ErrorUnwind&) {
    }
    ErrorHooks.menuErrorReset = MenuErrorReset;
    ErrorHooks.menuDisplay = MenuDisplay;
    ErrorOk = 1;
    ErrorHandler();
    EXPECT_EQ(MenuCurrent, overlay);
    EXPECT_EQ(MessageBoxMenu, overlay);
    EXPECT_EQ(Drawn, std::vector<std::string>{c.error});
    if (box) {
      EXPECT_EQ(MessageX, box->ScreenX);
      EXPECT_EQ(MessageY, box->ScreenY);
    }
    PushMenu(-1);
    EXPECT_EQ(MenuCurrent, opener);
    MessageClear();
  }
}

// A question waits for the Confirm item of the page on screen; any other pick answers no. Each
// row that asks one does so on a page holding a Confirm item: its own page, or, for a row whose
// item opens a file browser, the browser, where a file's pick runs the row's callback.
class ConfirmingRows : public ShippedMenuTest {};

TEST_F(ConfirmingRows, AskOnAPageThatHoldsAConfirmItem) {
  const struct Case {
    const char* row;
    bool onThePageItOpens;
  } cases[] = {
      {"OCMLoadArchivesConfirm", false},  // loading the archives of a tape
      {"OMFSave", false},                 // replacing an existing file
      {"EDLLoad", true},                  // an overlap or a gap in the list it builds
      {"PaintEnd", false},                // discarding, or keeping the current frame only
      {"ColourEnd", false},               // cancelling the edit
      {"KeyEnd", false},                  // cancelling the edit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    int asked = 0;
    for (int m = 1; m < FlexMenuListCount; ++m) {
      const MenuItemRecord* item = itemNamed(m, c.row);
      if (!item) continue;
      ++asked;
      int page = m;
      if (c.onThePageItOpens) {
        ASSERT_TRUE(item->Bits & ITEM_PUSH) << MenuList[m].Name;
        page = item->SubMenuPush;
        ASSERT_GT(page, 0) << MenuList[m].Name;
      }
      EXPECT_NE(itemNamed(page, "Confirm"), nullptr)
          << MenuList[page].Name << " (from " << MenuList[m].Name << ") has no Confirm item: every answer is a no";
    }
    EXPECT_GT(asked, 0) << "no page places the row";
  }
}

// A question's text says how it is answered. One that waits for the Confirm item names neither
// the Y and N keys, which that wait does not read, nor a second pick of the item, which asks
// again and answers the first question no; one that waits for the Y or N key says so. Each fits
// the 800-pixel message box, in its font, with a name of 12 characters in it.
TEST_F(ConfirmingRows, QuestionTextsSayHowTheyAreAnswered) {
  MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  fminit();
  const fmfonthandle found = fmfindfont(MenuFonts[0].Name);
  ASSERT_TRUE(found != nullptr) << MenuFonts[0].Name;
  const fmfonthandle font = fmscalefont(found, MenuFonts[0].Size);
  ASSERT_TRUE(font != nullptr);
  const struct Case {
    int number;
    bool keys;  // else the Confirm item
  } cases[] = {
      {4, true},     {5, true},     {6, true},     {13, true},    {494, true},  // start-up, video dump
      {9, false},    {61, false},   {143, false},  {144, false},  {151, false},
      {621, false},  {685, false},  {785, false},
  };
  for (const Case& c : cases) {
    char text[512];
    std::snprintf(text, sizeof text, MessageText(c.number), "shot_042_v12");
    SCOPED_TRACE(std::to_string(c.number) + " \"" + text + "\"");
    const std::string t = text;
    ASSERT_EQ(t.find("UNKNOWN"), std::string::npos);
    if (c.keys) {
      EXPECT_NE(t.find("(Y/N)"), std::string::npos) << "answered by the Y or N key only";
    } else {
      EXPECT_EQ(t.find("Y/N"), std::string::npos) << "the keys answer nothing";
      EXPECT_EQ(t.find("again"), std::string::npos) << "a second pick answers no";
    }
    EXPECT_LE(fmgetstrwidth(font, text), 800 - 10);
  }
}

// An item that pops its menu, picked, leaves its page: on a later entry it is drawn as it was
// on the first. One on a choice row would leave the row's value set, and so be drawn lit on
// every entry after the first.
TEST(ShippedMenus, AnItemThatLeavesItsPageIsNotLitOnTheNextEntry) {
  ReadShippedMenus();
  MenuWireEngineRows();
  int popping = 0;
  for (int n = 0; n < FlexMenuItemCount; n++) {
    MenuItemRecord& item = MenuItems[n];
    if (!item.Function || !(item.Bits & ITEM_POP)) continue;
    ++popping;
    const MenuFunctionRecord& row = *item.Function;
    if (row.Kind != MENU_INT || !row.Data || (row.Attributes & ATTR_EDIT)) continue;
    // The pick leaves the row's data at the item's value.
    int32_t* data = static_cast<int32_t*>(row.Data);
    const int32_t saved = *data;
    *data = MenuChoiceValue(&item);
    MenuItemState(&item, false);
    EXPECT_EQ(item.Status, 0) << DescribeItem(item) << " is drawn lit on the next entry";
    *data = saved;
  }
  EXPECT_GT(popping, 50);
}

// Every row of the file browser stands in the shipped menus but the timecode, duration and
// creation columns, which the scan never fills, and the browse-or-titles choice, which only a
// page of title lists uses. The setup browser every effect page opens shows its directory and
// the name filter.
TEST(ShippedMenus, PlaceEveryLibraryRow) {
  const std::set<std::string> placed = PlacedRows();
  const std::set<std::string> unplaced = {"TimeCode", "Duration", "Created", "Browse", "Titles"};
  EXPECT_EQ(Unplaced(LibraryMenuFunctions, placed, unplaced), std::vector<std::string>{});
  const std::set<std::string> onSetups = RowsOfPage("SetupBrowse");
  for (const char* row : {"CurrentDirectory", "LibraryFilter", "LibraryFilterActive", "FileBrowse", "KeyboardInput",
                          "EnterKeyboard"})
    EXPECT_TRUE(onSetups.count(row)) << row;
}

// Every pointer row stands in the shipped menus but the rate, whose value nothing reads; the
// pen's pressure threshold is on the first page.
TEST(ShippedMenus, PlaceEveryPointerRow) {
  const std::set<std::string> placed = PlacedRows();
  EXPECT_EQ(Unplaced(PointerMenuFunctions, placed, {"PointerRate"}), std::vector<std::string>{});
  EXPECT_TRUE(RowsOfPage("Main").count("PointerThreshold"));
}

// The tile-mode choices stand on the glow's page, which draws film frames in the chosen mode.
// The filter's viewer draws the whole frame at its own zoom and pan, so they are not offered
// there. "Tile" only displays whether the frames are tiled.
TEST(ShippedMenus, PlaceEveryTileRow) {
  ReadShippedMenus();
  const std::set<std::string> rows = RowsOfPage("Optics");
  ASSERT_FALSE(rows.empty());
  for (MenuFunctionRecord* r = TileMenuFunctions; r->Kind != MENU_END; ++r)
    if (std::string(r->Name) != "Tile") {
      EXPECT_TRUE(rows.count(r->Name)) << r->Name;
    }
}

}  // namespace
