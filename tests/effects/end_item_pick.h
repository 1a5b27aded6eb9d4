// A module's End item picked through the real dispatcher as the shipped menus carry it: two
// titles ("Done", "Cancel") and PopMenu. The picks are scripted: the End item with a title
// chosen from its pop-up, then, when that title asks, the answer: the Confirm item or another
// one. The pen gives the confirmation's wait the new press it waits for.
#pragma once

#include <deque>
#include <string>

#include "base/error.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "tests/effects/module_fixture.h"

struct EndItemPick {
  enum Answer { NotAsked, Confirmed, Refused };

  // Picks the End item whose row is `row` with `title` chosen. Returns whether the pick was
  // abandoned, as the main loop takes an error unwind.
  static bool pick(MenuFunctionRecord* row, int16_t title, Answer answer) {
    static MenuFunctionRecord other{"Other", MENU_BUTTON, 0, nullptr, +[] {}, nullptr, 0, nullptr, nullptr, nullptr};
    MenuWireEngineRows();
    MenuFunctionRecord* confirmRow = nullptr;
    for (MenuFunctionRecord* r = MenuMenuFunctions; r->Name[0]; ++r)
      if (std::string(r->Name) == "Confirm") confirmRow = r;
    MenuItems[EndItem] = MenuItemRecord{};
    MenuItems[EndItem].Function = row;
    MenuItems[EndItem].TitleCount = 2;
    MenuItems[EndItem].Bits = ITEM_POP;
    MenuItems[OtherItem] = MenuItemRecord{};
    MenuItems[OtherItem].Function = &other;
    MenuItems[ConfirmItem] = MenuItemRecord{};
    MenuItems[ConfirmItem].Function = confirmRow;

    chosen() = title;
    picks() = {EndItem};
    if (answer != NotAsked) picks().push_back(answer == Confirmed ? ConfirmItem : OtherItem);
    const MenuDispatchHooks saved = MenuDispatch;
    MenuDispatch.pick = [] {
      if (picks().empty()) return int16_t(-1);
      const int16_t n = picks().front();
      picks().pop_front();
      return n;
    };
    MenuDispatch.popUp = [] { PickItem->TitleCurrent = chosen(); };
    MenuDispatch.redisplay = [] {};
    MenuDispatch.waitOff = [] {};
    ScriptedPen::script = {{10, 10, 0}, {10, 10, 1018}};  // lifted, then the answer's press

    bool abandoned = false;
    try {
      MenuCheckCommon(0);
    } catch (const ErrorUnwind&) {
      abandoned = true;
    }
    EXPECT_TRUE(picks().empty()) << "the confirmation was not asked as expected";
    MenuDispatch = saved;
    ScriptedPen::script.clear();
    PickItem = nullptr;
    PickFunction = nullptr;
    for (int16_t n : {EndItem, OtherItem, ConfirmItem}) MenuItems[n] = MenuItemRecord{};
    return abandoned;
  }

 private:
  static constexpr int16_t EndItem = MenuItemsMax - 6, OtherItem = MenuItemsMax - 5, ConfirmItem = MenuItemsMax - 4;
  static int16_t& chosen() {
    static int16_t title = 0;
    return title;
  }
  static std::deque<int16_t>& picks() {
    static std::deque<int16_t> queue;
    return queue;
  }
};
