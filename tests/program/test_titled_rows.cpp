// Shipped items with several titles: each title stands for a state or variant its row runs.
#include <set>
#include <string>
#include <utility>

#include "tests/program/shipped_menu_fixture.h"
#include "paint/canvas_dispatch.h"

namespace {

class TitledRows : public ShippedMenuTest {
 protected:
  static MenuItemRecord* only(const char* menu, const char* row) {
    const int m = menuNamed(menu);
    if (m < 0) return nullptr;
    return const_cast<MenuItemRecord*>(itemNamed(m, row));
  }
};

// An End row whose code tells its titles apart carries a title for every variant it runs and
// offers them by a pop-up (a cycling End would run the next variant at once).
TEST_F(TitledRows, EndItemsCarryATitleForEveryVariantTheirRowRuns) {
  const struct Case {
    const char* menu;
    const char* row;
    int variants;
    const char* first;  // the plain leave, which a click and the logs take
  } cases[] = {
      {"Action", "ActionEnd", 2, "Done"},         {"Keyer", "KeyEnd", 2, "Done"},
      {"Colour", "ColourEnd", 2, "Done"},         {"DissolveEdit", "DissolveEnd", 2, "Done"},
      {"TimewarpEdit", "TimewarpEnd", 2, "Back"}, {"Paint", "PaintEnd", 4, "End"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.menu) + " " + c.row);
    const MenuItemRecord* end = only(c.menu, c.row);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->TitleCount, c.variants);
    EXPECT_FALSE(end->Bits & ITEM_NO_POPUP);
    ASSERT_GE(end->TitleCount, 1);
    EXPECT_STREQ(end->Titles[0], c.first);
  }
}

// The geometry pointer mode takes 0 add, 2 edit, 3 select, 8 copy, 9 pop and 10 push only. A
// titled item stores its title index as the mode, so every value any shipped item of the mode
// can set is one of those, and together the items still reach all six.
TEST_F(TitledRows, EveryValueAGeometryModeItemSetsIsAPointerMode) {
  const std::set<int32_t> modes = {0, 2, 3, 8, 9, 10};
  std::set<int32_t> reached;
  for (int m = 1; m < FlexMenuListCount; ++m)
    for (const MenuItemRecord* it : items(m)) {
      if (it->Function->Data != &paintGeometryEditType) continue;
      SCOPED_TRACE(std::string(MenuList[m].Name) + " " + it->Function->Name);
      if (it->TitleCount > 1) {
        for (int t = 0; t < it->TitleCount; ++t) {
          EXPECT_TRUE(modes.count(t)) << "title " << t << " \"" << it->Titles[t] << "\" sets no mode";
          reached.insert(t);
        }
      } else {
        EXPECT_TRUE(modes.count(it->Function->Value)) << "sets " << it->Function->Value;
        reached.insert(it->Function->Value);
      }
    }
  EXPECT_EQ(reached, modes);
}

// A toggle with an off and an on title: the state it is left in after a pick is the title
// chosen from its pop-up, or the other state when it cycles.
TEST_F(TitledRows, ATitledToggleTakesTheStateOfTheTitleChosen) {
  static int16_t picked = -1;
  static int16_t chosen = 0;
  // The hooks and the pick come back however the test ends.
  struct Restore {
    MenuDispatchHooks saved = MenuDispatch;
    ~Restore() {
      MenuDispatch = saved;
      PickItem = nullptr;
      PickFunction = nullptr;
    }
  } restore;
  MenuDispatch.pick = [] { return std::exchange(picked, int16_t(-1)); };
  // As the pop-up leaves the row when released over title `chosen`: the value moves only
  // when the pointer lands on a title other than the one the row holds.
  MenuDispatch.popUp = [] {
    if (chosen != PickFunction->Value) PickFunction->Value = chosen;
    PickItem->TitleCurrent = int16_t(PickFunction->Value);
  };
  MenuDispatch.redisplay = [] {};
  MenuDispatch.updateItem = [](MenuItemRecord*, int32_t) {};
  MenuDispatch.update = [](const void*, int32_t) {};
  MenuDispatch.log = [] {};
  MenuDispatch.waitOff = [] {};
  MenuDispatch.clearStatus = [] {};
  const struct Case {
    const char* menu;
    const char* row;
  } cases[] = {
      {"DiskRecorder", "DiskRecorderPreviewWindow"}, {"DiskRecorder", "DiskRecorderRepeat"},
      {"DiskRecorder", "DdrAllFrames"},              {"Vtr", "VtrAudioCapture"},
      {"Vtr", "VtrAudioDump"},                       {"Vtr", "VtrAudioA1"},
      {"Vtr", "VtrAudioA2"},                         {"Vtr", "VtrStopOnExit"},
      {"Difference", "DifferenceClipSelect"},        {"ColourLevelsPanel", "ColourHistoEditMode"},
  };
  for (const Case& c : cases)
    for (int32_t before : {0, 1})
      for (int16_t title : {0, 1}) {
        SCOPED_TRACE(std::string(c.row) + " from " + std::to_string(before) + " choosing " +
                     std::to_string(title));
        MenuItemRecord* item = only(c.menu, c.row);
        ASSERT_NE(item, nullptr);
        MenuFunctionRecord* row = item->Function;
        ASSERT_EQ(row->Kind, uint32_t(MENU_TOGGLE));
        ASSERT_EQ(item->TitleCount, 2);
        const MenuAction action = row->Action;
        row->Action = MenuAction();  // the state is checked, not the device behind it
        int32_t* data = static_cast<int32_t*>(row->Data);
        const int32_t kept = *data;
        *data = before;
        MenuItemState(item, true);  // as drawn: the title shows the state
        EXPECT_EQ(item->TitleCurrent, before);
        const bool cycles = item->Bits & ITEM_NO_POPUP;
        chosen = cycles ? int16_t(1 - before) : title;
        picked = int16_t(item - MenuItems);
        MenuCheckCommon(0);
        const int32_t after = *data;
        *data = kept;
        row->Action = action;
        EXPECT_EQ(after, chosen) << "\"" << item->Titles[chosen] << "\" chosen, \""
                                 << item->Titles[after & 1] << "\" set";
      }
}

}  // namespace
